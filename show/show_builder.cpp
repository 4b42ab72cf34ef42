/*
 * Gathers a show's score in memory, then checks it and turns it into a Project image. Declaring
 * calls give each name an index and remember its score line; the lookups turn names back into ids
 * and record that they were used. add() keeps events and the calls that made them in two parallel
 * vectors. build() runs the checks that need the complete score before it writes any section, so
 * the whole score has to be made first. warnings() and names() then read the same tables, and
 * names() relies on the event order build() writes.
 */
#include "show_builder.h"

#include <algorithm>
#include <vector>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

ShowBuilder::ShowBuilder(std::string picturesDir) : picturesDir(std::move(picturesDir)) {}

// value is the index the new element is about to take, so a declaration calls this before its
// emplace_back, while size() still equals that index. Names are compared within the one map passed
// in, so a Scene and a World may share a name.
static void claimName(std::map<std::string, int>& names, const std::string& name, int value,
                      const char* kind) {
    if (name.empty()) throw std::invalid_argument(std::string(kind) + " without a name");
    // emplace leaves an existing entry untouched and reports false, so a second declaration cannot
    // redirect the first one's name.
    if (!names.emplace(name, value).second)
        throw std::invalid_argument(std::string(kind) + " " + name + " is declared twice");
}

std::string scoreLine(const Where& where) {
    // The folder and the file: "show/main_timeline.cpp", not the whole path.
    const std::string file = where.file_name();
    size_t cut = file.rfind('/');
    // The second search starts just left of the last slash to find the one before the folder:
    // "/src/show/a.cpp" is cut to "show/a.cpp". With a single slash inside, as in "show/a.cpp",
    // nothing is found and the text stays whole. The cut > 0 test keeps cut - 1 from wrapping
    // round.
    if (cut != std::string::npos && cut > 0) cut = file.rfind('/', cut - 1);
    return (cut == std::string::npos ? file : file.substr(cut + 1)) + ":" +
           std::to_string(where.line());
}

// helper must not be null here, as it is appended to a string; add() puts "add" in its place for
// events made outside a helper.
std::string ShowBuilder::callPlace(const Call& c) {
    return scoreLine(c.where) + ": " + c.helper + " at " + timeText(c.at);
}

Recipe& ShowBuilder::recipe(const std::string& name, int size, Where where) {
    // The exponent counts doublings of 32, stopping at 5 (1024). Size 256 gives 3; size 100 stops
    // at 2, where 128 differs from 100, and is refused. Zero and negative sizes stop at 0 and fail
    // the same comparison, as does anything above 1024.
    int exponent = 0;
    while ((32 << exponent) < size && exponent < 5) ++exponent;
    if ((32 << exponent) != size)
        throw std::invalid_argument(scoreLine(where) + ": texture " + name + ": size " +
                                    std::to_string(size) + " is not a power of two from 32 to 1024");
    if (recipes.size() >= 255) throw std::invalid_argument("more than 255 texture recipes");
    claimName(recipeNames, name, int(recipes.size()), "recipe");
    recipes.emplace_back(*this, int(recipes.size()), exponent, name);
    // Recipes, Scenes and Worlds are kept in deques, whose emplace_back leaves references to
    // earlier elements valid. A score can therefore hold on to a returned reference while it
    // declares more; a vector would break that.
    return recipes.back();
}

SceneBuilder& ShowBuilder::scene(const std::string& name, bool colourFromWorld, Where where) {
    // World objects name Scenes with a signed byte.
    if (scenes.size() >= 128) throw std::invalid_argument("more than 128 Scenes");
    claimName(sceneNames, name, int(scenes.size()), "Scene");
    // Grows in step with scenes, so the index stored in sceneNames finds both the builder and its
    // score line.
    sceneWhere.push_back(scoreLine(where));
    scenes.emplace_back(*this, int(scenes.size()), colourFromWorld, name);
    return scenes.back();
}

WorldBuilder& ShowBuilder::world(const std::string& name, Where where) {
    // WorldInstance objects name Worlds with a signed byte.
    if (worlds.size() >= 128) throw std::invalid_argument("more than 128 Worlds");
    claimName(worldNames, name, int(worlds.size()), "World");
    worldWhere.push_back(scoreLine(where));
    worlds.emplace_back(*this, int(worlds.size()), name);
    return worlds.back();
}

int ShowBuilder::selectionList(std::vector<SelectionStep> steps) {
    if (selectionLists.size() >= 255) throw std::invalid_argument("more than 255 selection lists");
    if (steps.empty() || steps.size() > 255)
        throw std::invalid_argument("a selection list holds 1..255 steps");
    // Lists are only appended, so an index handed out earlier keeps its meaning.
    selectionLists.push_back(std::move(steps));
    return int(selectionLists.size()) - 1;
}

void ShowBuilder::checkSelection(int list, int stepLimit) const {
    if (list < 0 || size_t(list) >= selectionLists.size())
        throw std::invalid_argument("selection list " + std::to_string(list) + " does not exist");
    // Valid limits run from -1 to the last step's index: -1..3 for a list of four. The size is
    // cast to int because comparing -1 with an unsigned size would make it huge and refuse it.
    if (stepLimit < -1 || stepLimit >= int(selectionLists[list].size()))
        throw std::invalid_argument("step limit " + std::to_string(stepLimit) +
                                    " is beyond selection list " + std::to_string(list));
}

void ShowBuilder::textSheet(const std::string& name, int size, const TextLook& look,
                            const std::vector<std::string>& lines, Where where) {
    // where is passed on explicitly; left to its default it would name this line instead of the
    // score's line.
    Recipe& r = recipe(name, size, where);
    for (size_t i = 0; i < lines.size(); ++i)
        r.centredText(0, lines[i], look).exportAs(0, name + "/" + std::to_string(i), false, where);
}

void ShowBuilder::registerTexture(const std::string& name, TexRef ref, const Where& where) {
    // The map is shared by all recipes, so an exported name must be unique across the show, not
    // just within its recipe.
    if (!textures.emplace(name, ref).second)
        throw std::invalid_argument(scoreLine(where) + ": texture " + name + " is exported twice");
    textureWhere[name] = scoreLine(where);
}

template <class Map>
static std::vector<std::string> namesOf(const Map& map) {
    std::vector<std::string> names;
    for (const auto& entry : map) names.push_back(entry.first);
    return names;
}

TexRef ShowBuilder::texture(const std::string& name, const std::string& place) const {
    auto it = textures.find(name);
    if (it == textures.end())
        throw std::invalid_argument(
            unknownNameMessage("texture exported as", name, place, namesOf(textures)));
    // The used sets are mutable so that a const lookup can record the use; warnings() reports the
    // names that never got here. A failed lookup throws first and marks nothing.
    usedTextures.insert(name);
    return it->second;
}

int ShowBuilder::sceneId(const std::string& name, const std::string& place) const {
    auto it = sceneNames.find(name);
    if (it == sceneNames.end())
        throw std::invalid_argument(unknownNameMessage("Scene named", name, place, namesOf(sceneNames)));
    usedScenes.insert(name);
    return scenes[it->second].id();
}

int ShowBuilder::worldId(const std::string& name, const std::string& place) const {
    auto it = worldNames.find(name);
    if (it == worldNames.end())
        throw std::invalid_argument(unknownNameMessage("World named", name, place, namesOf(worldNames)));
    usedWorlds.insert(name);
    return worlds[it->second].id();
}

std::string timeText(Time t) {
    char text[96];
    const Time sinceOrigin = t - BeatGrid::originHundredths;
    // Times before the grid's origin are handled apart because integer division rounds toward
    // zero: a time slightly before the origin would otherwise be shown as bar 0.
    if (sinceOrigin < 0) {
        std::snprintf(text, sizeof text, "before bar 0 (%.2f s)", t / 100.0);
        return text;
    }
    const int barNumber = sinceOrigin / BeatGrid::barHundredths;
    const Time inBar = sinceOrigin % BeatGrid::barHundredths;
    const int beatNumber = inBar / BeatGrid::beatHundredths;
    const int sixteenth = inBar % BeatGrid::beatHundredths / BeatGrid::sixteenthHundredths;
    const Time rest = inBar % BeatGrid::sixteenthHundredths;
    int n = std::snprintf(text, sizeof text, "bar %d", barNumber);
    // A part is printed when it or any finer part is nonzero, so a position is never ambiguous: 4
    // hundredths into bar 3 reads "bar 3 beat 0 sixteenth 0 + 4/100 s", while the bar's start is
    // just "bar 3". n tracks where the next piece is appended.
    if (beatNumber || sixteenth || rest) n += std::snprintf(text + n, sizeof text - n, " beat %d", beatNumber);
    if (sixteenth || rest) n += std::snprintf(text + n, sizeof text - n, " sixteenth %d", sixteenth);
    if (rest) n += std::snprintf(text + n, sizeof text - n, " + %d/100 s", rest);
    std::snprintf(text + n, sizeof text - n, " (%.2f s)", t / 100.0);
    return text;
}

std::string unknownNameMessage(const std::string& what, const std::string& name,
                               const std::string& place, const std::vector<std::string>& known) {
    std::string message = (place.empty() ? "" : place + ": ") + "no " + what + " " + name;
    const std::string nearest = nearestName(name, known);
    // An empty answer from nearestName leaves the hint off.
    if (!nearest.empty()) message += " (did you mean " + nearest + "?)";
    return message;
}

WorldBuilder& ShowBuilder::worldBuilder(int id) {
    for (WorldBuilder& w : worlds)
        if (w.id() == id) return w;
    throw std::invalid_argument("no World with id " + std::to_string(id));
}

const std::vector<uint8_t>& ShowBuilder::picture(const std::string& name) {
    // Each picture is read from disk once. Later calls return the stored bytes, and since map
    // entries stay put, the reference survives loading other pictures.
    auto it = pictures.find(name);
    if (it != pictures.end()) return it->second;
    const std::string path = picturesDir + "/" + name + ".jpg";
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) throw std::runtime_error("picture " + name + " was not made (" + path + ")");
    std::vector<uint8_t> bytes;
    uint8_t buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
    std::fclose(f);
    // A JPEG file starts with the bytes FF D8; checking here stops a wrong or empty file before
    // its bytes are handed out.
    if (bytes.size() < 4 || bytes[0] != 0xFF || bytes[1] != 0xD8)
        throw std::runtime_error("picture " + name + " is not a JPEG file");
    return pictures.emplace(name, std::move(bytes)).first->second;
}

EventRecord& ShowBuilder::add(EventRecord e, Where where) {
    // Times are checked by build(), once the show's end is known.
    if (e.track < 0 || e.track > 255)
        throw std::invalid_argument(callPlace(current.helper ? current : Call{"add", where, e.start}) +
                                    ": tracks are 0..255");
    // Must stay paired with the push below: build() and names() use origins[i] for events[i].
    // Inside a helper the origin is the outer call, so an event made by a nested helper is
    // reported under the name the score wrote.
    origins.push_back(current.helper ? current : Call{"add", where, e.start});
    events.push_back(std::move(e));
    // The reference points into a vector, so it holds only until the next add(). Changes made
    // through it are still covered by build()'s time checks.
    return events.back();
}

// The order build() writes the events in: by track, then as added.
static std::vector<size_t> writtenOrder(const std::vector<EventRecord>& events) {
    std::vector<size_t> order(events.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    // The sort has to be stable to keep events of one track in the order added: tracks 5, 2, 5, 2
    // give the indices 1, 3, 0, 2.
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return events[a].track < events[b].track; });
    return order;
}

// Returns null for an unknown id, but build() dereferences the result directly, so camera and
// render requests must hold ids of declared Worlds.
static const WorldBuilder* worldById(const std::deque<WorldBuilder>& worlds, int id) {
    for (const WorldBuilder& w : worlds)
        if (w.id() == id) return &w;
    return nullptr;
}

ProjectImage ShowBuilder::build() const {
    for (const CameraRequest& r : cameraRequests) worldById(worlds, r.world)->checkCamera(r.camera, r.place);
    for (const CameraRequest& r : renderRequests) {
        const WorldBuilder& w = *worldById(worlds, r.world);
        if (!w.drawsSomething())
            throw std::invalid_argument(r.place + ": World " + w.name() +
                                        " places no Scene, World or emitter, so nothing is drawn");
    }
    // The show ends at its first EndShow; the soundtrack at its length.
    Time showEnd = -1;
    size_t showEndIndex = 0;
    for (size_t i = 0; i < events.size(); ++i)
        if (events[i].type == EndShow && (showEnd < 0 || events[i].start < showEnd)) {
            // The index is kept so that messages can name the endShow that set the limit. Of
            // several, the earliest start wins, whatever its track.
            showEnd = events[i].start;
            showEndIndex = i;
        }
    for (size_t i = 0; i < events.size(); ++i) {
        const EventRecord& e = events[i];
        const std::string place = callPlace(origins[i]);
        // Only the start counts: with the end at 1000, an event starting at 999 may run past it,
        // but one starting at 1000 is refused. EndShow events are exempt, or the one that sets the
        // end would refuse itself.
        if (showEnd >= 0 && e.type != EndShow && e.start >= showEnd)
            throw std::invalid_argument(place + " is after the show's end (" + timeText(showEnd) +
                                        ", the endShow at " + scoreLine(origins[showEndIndex].where) +
                                        ")");
        if (soundtrackLength > 0 && e.start >= soundtrackLength)
            throw std::invalid_argument(place + " is after the soundtrack's end (" +
                                        timeText(soundtrackLength) + ")");
        // end is the last hundredth included, so an event of one hundredth has end equal to start,
        // and the message adds 1 to show where it stops. The upper bound 0xFFFF is 65535
        // hundredths, or 655.35 s.
        if (e.start < 0 || e.end > 0xFFFF || e.end < e.start)
            throw std::invalid_argument(place + ": its event would run from " + timeText(e.start) +
                                        " to " + timeText(e.end + 1) +
                                        "; events run from 0 to 655.35 s");
    }
    for (const WorldBuilder& w : worlds)
        for (int clip = 0; clip < w.clipCount(); ++clip)
            if (!playedClips.count({w.id(), clip})) {
                // The hint is sought only among this World's clips that are played, since those
                // are the names the score did use.
                std::vector<std::string> played;
                for (int other = 0; other < w.clipCount(); ++other)
                    if (playedClips.count({w.id(), other})) played.push_back(w.clipName(other));
                std::string message = w.clipWhere(clip) + ": clip " + w.clipName(clip) +
                                      " of World " + w.name() +
                                      " is never played: no play, animate, render or nested clip names it";
                const std::string nearest = nearestName(w.clipName(clip), played);
                if (!nearest.empty()) message += " (did you mean " + nearest + "?)";
                throw std::invalid_argument(message);
            }
    ProjectImage image;
    std::vector<TextureRecipe> recipeRecords;
    // Records are pushed in declaration order, so each one's position equals the index its builder
    // was given. Reordering them would make references by id point at the wrong record.
    for (const Recipe& r : recipes) recipeRecords.push_back(r.commands());
    writeTextureSection(image.textures, recipeRecords);
    writeSelectionListSection(image.selectionLists, selectionLists);
    std::vector<SceneRecord> sceneRecords;
    for (const SceneBuilder& s : scenes) sceneRecords.push_back(s.scene());
    writeSceneSection(image.scenes, sceneRecords);
    std::vector<WorldRecord> worldRecords;
    for (const WorldBuilder& w : worlds) worldRecords.push_back(w.finished());
    writeWorldSection(image.worlds, worldRecords);
    std::vector<EventRecord> ordered;
    for (size_t i : writtenOrder(events)) ordered.push_back(events[i]);
    writeEventSection(image.events, ordered);
    return image;
}

std::vector<std::string> ShowBuilder::warnings() const {
    std::vector<std::string> out = cardWarnings;
    auto unused = [&](const std::string& where, const char* kind, const std::string& name) {
        // The exemption goes by name alone, so one keepUnused covers a texture, a Scene and a
        // World that share the name.
        if (keptUnused.count(name)) return;
        out.push_back(where + ": " + kind + " " + name + " is declared but nothing uses it (remove it, or "
                      "show.keepUnused(\"" + name + "\") if it is kept on purpose)");
    };
    for (const auto& [name, where] : textureWhere)
        if (!usedTextures.count(name)) unused(where, "texture", name);
    for (const auto& [name, index] : sceneNames)
        if (!usedScenes.count(name)) unused(sceneWhere[size_t(index)], "Scene", name);
    for (const auto& [name, index] : worldNames)
        if (!usedWorlds.count(name)) unused(worldWhere[size_t(index)], "World", name);
    // In the order of the score: by file, then by line.
    auto key = [](const std::string& w) {
        const size_t colon = w.find(':');
        return std::make_pair(w.substr(0, colon), std::atoi(w.c_str() + colon + 1));
    };
    std::stable_sort(out.begin(), out.end(),
                     [&](const std::string& a, const std::string& b) { return key(a) < key(b); });
    return out;
}

NameMap ShowBuilder::names(const std::vector<uint8_t>& imageBytes) const {
    NameMap map;
    map.imageSize = imageBytes.size();
    // Size and hash tie the map to one particular image, so imageBytes should come from a build()
    // of this same score with nothing added since.
    map.imageHash = imageHash(imageBytes.data(), imageBytes.size());
    for (const auto& [name, ref] : textures)
        map.things.push_back({NameKind::texture, -1, ref.id, ref.sub, name, textureWhere.at(name)});
    for (const auto& [name, index] : sceneNames)
        map.things.push_back({NameKind::scene, -1, scenes[size_t(index)].id(), 0, name, sceneWhere[size_t(index)]});
    for (const auto& [name, index] : worldNames) {
        const WorldBuilder& w = worlds[size_t(index)];
        map.things.push_back({NameKind::world, -1, w.id(), 0, name, worldWhere[size_t(index)]});
        // Cameras and clips carry their World's id in the second field, as their numbers have
        // meaning only within that World; textures, Scenes and Worlds have -1 there.
        for (const auto& [camera, cameraName, where] : w.cameraNames())
            map.things.push_back({NameKind::camera, w.id(), camera, 0, cameraName, where});
        for (int clip = 0; clip < w.clipCount(); ++clip)
            map.things.push_back({NameKind::clip, w.id(), clip, 0, w.clipName(clip), w.clipWhere(clip)});
    }
    // Uses the same ordering as build(), so entry k here describes the k-th event written to the
    // image.
    for (size_t i : writtenOrder(events))
        map.events.push_back({origins[i].helper, scoreLine(origins[i].where)});
    return map;
}
