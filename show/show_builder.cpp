/*
 * Collects the named declarations and events of a show and turns them into a Project image.
 * Recipes, Scenes and Worlds are numbered by their position in their container, and the name maps
 * hold that number for later lookups. A lookup works at once on what has been declared so far, and
 * a miss throws with the place of use and the closest known name. Events and selection lists
 * gather in call order until build() copies everything into records and writes the sections. The
 * time and spelling helpers serve the error messages.
 */
#include "show_builder.h"

#include <algorithm>
#include <vector>
#include <cstdio>
#include <stdexcept>

ShowBuilder::ShowBuilder(std::string picturesDir) : picturesDir(std::move(picturesDir)) {}

// Callers pass the container's size before they append, which is the index the new entry will get.
// They claim the name first, so a throw here leaves the container as it was. emplace does not
// overwrite, so the first declaration keeps its number.
static void claimName(std::map<std::string, int>& names, const std::string& name, int value,
                      const char* kind) {
    if (name.empty()) throw std::invalid_argument(std::string(kind) + " without a name");
    if (!names.emplace(name, value).second)
        throw std::invalid_argument(std::string(kind) + " " + name + " is declared twice");
}

Recipe& ShowBuilder::recipe(const std::string& name, int size) {
    // Finds the exponent with 32 << exponent equal to size. 256 gives 3. 300 stops at 4, which is
    // 512, and is refused, as is 2048, which stops at 5, or 16, which stays at 0.
    int exponent = 0;
    while ((32 << exponent) < size && exponent < 5) ++exponent;
    if ((32 << exponent) != size)
        throw std::invalid_argument("texture " + name + ": size " + std::to_string(size) +
                                    " is not a power of two from 32 to 1024");
    if (recipes.size() >= 255) throw std::invalid_argument("more than 255 texture recipes");
    claimName(recipeNames, name, int(recipes.size()), "recipe");
    // recipes is a deque because callers keep the returned reference while they declare more.
    // Appending to a deque leaves references to its elements valid, where a vector could move
    // them. The same holds for scenes and worlds.
    recipes.emplace_back(*this, int(recipes.size()), exponent, name);
    return recipes.back();
}

SceneBuilder& ShowBuilder::scene(const std::string& name, bool colourFromWorld) {
    // World objects name Scenes with a signed byte.
    if (scenes.size() >= 128) throw std::invalid_argument("more than 128 Scenes");
    claimName(sceneNames, name, int(scenes.size()), "Scene");
    // The Scene keeps a reference to this ShowBuilder for its texture and selection lookups, so
    // the builder must stay at the same address while Scenes are in use.
    scenes.emplace_back(*this, int(scenes.size()), colourFromWorld, name);
    return scenes.back();
}

WorldBuilder& ShowBuilder::world(const std::string& name) {
    // WorldInstance objects name Worlds with a signed byte.
    if (worlds.size() >= 128) throw std::invalid_argument("more than 128 Worlds");
    claimName(worldNames, name, int(worlds.size()), "World");
    worlds.emplace_back(*this, int(worlds.size()), name);
    return worlds.back();
}

int ShowBuilder::selectionList(std::vector<SelectionStep> steps) {
    if (selectionLists.size() >= 255) throw std::invalid_argument("more than 255 selection lists");
    if (steps.empty() || steps.size() > 255)
        throw std::invalid_argument("a selection list holds 1..255 steps");
    selectionLists.push_back(std::move(steps));
    return int(selectionLists.size()) - 1;
}

// A step limit is a step index, or -1 for all steps, so a list of 3 steps accepts -1 to 2. The
// list index is tested first because the second test reads selectionLists[list].
void ShowBuilder::checkSelection(int list, int stepLimit) const {
    if (list < 0 || size_t(list) >= selectionLists.size())
        throw std::invalid_argument("selection list " + std::to_string(list) + " does not exist");
    if (stepLimit < -1 || stepLimit >= int(selectionLists[list].size()))
        throw std::invalid_argument("step limit " + std::to_string(stepLimit) +
                                    " is beyond selection list " + std::to_string(list));
}

void ShowBuilder::textSheet(const std::string& name, int size, const TextLook& look,
                            const std::vector<std::string>& lines) {
    // A sheet takes one of the 255 recipes however many lines it holds. Each line is exported
    // before the next one is added.
    Recipe& r = recipe(name, size);
    for (size_t i = 0; i < lines.size(); ++i)
        r.centredText(0, lines[i], look).exportAs(0, name + "/" + std::to_string(i));
}

void ShowBuilder::registerTexture(const std::string& name, TexRef ref) {
    // Exported textures have their own map, apart from recipeNames, so a recipe and its export may
    // share a name.
    if (!textures.emplace(name, ref).second)
        throw std::invalid_argument("texture " + name + " is exported twice");
}

template <class Map>
static std::vector<std::string> namesOf(const Map& map) {
    std::vector<std::string> names;
    // The maps are sorted by name, so the list is too, and nearestName settles ties in favour of
    // the alphabetically first name.
    for (const auto& entry : map) names.push_back(entry.first);
    return names;
}

TexRef ShowBuilder::texture(const std::string& name, const std::string& place) const {
    auto it = textures.find(name);
    if (it == textures.end())
        throw std::invalid_argument(
            unknownNameMessage("texture exported as", name, place, namesOf(textures)));
    return it->second;
}

int ShowBuilder::sceneId(const std::string& name, const std::string& place) const {
    auto it = sceneNames.find(name);
    if (it == sceneNames.end())
        throw std::invalid_argument(unknownNameMessage("Scene named", name, place, namesOf(sceneNames)));
    // The map gives the position in the deque, and the id is then asked of the Scene itself.
    return scenes[it->second].id();
}

int ShowBuilder::worldId(const std::string& name, const std::string& place) const {
    auto it = worldNames.find(name);
    if (it == worldNames.end())
        throw std::invalid_argument(unknownNameMessage("World named", name, place, namesOf(worldNames)));
    return worlds[it->second].id();
}

std::string timeText(Time t) {
    char text[96];
    const Time sinceOrigin = t - BeatGrid::originHundredths;
    // Times before the origin are handled apart because integer division rounds toward zero and
    // the remainders would be negative.
    if (sinceOrigin < 0) {
        std::snprintf(text, sizeof text, "before bar 0 (%.2f s)", t / 100.0);
        return text;
    }
    const int barNumber = sinceOrigin / BeatGrid::barHundredths;
    const Time inBar = sinceOrigin % BeatGrid::barHundredths;
    const int beatNumber = inBar / BeatGrid::beatHundredths;
    // % and / bind equally and run left to right, so this takes the time left within the beat and
    // then counts whole sixteenths in it.
    const int sixteenth = inBar % BeatGrid::beatHundredths / BeatGrid::sixteenthHundredths;
    const Time rest = inBar % BeatGrid::sixteenthHundredths;
    // n is where the next piece starts. snprintf returns the full length it wanted, so the pieces
    // must fit in text together; grow the buffer if a longer piece is added.
    int n = std::snprintf(text, sizeof text, "bar %d", barNumber);
    // A unit is printed when it or a smaller one is not zero, so the text reads "bar 3 beat 0
    // sixteenth 1" with no gap, while a time right on the bar shows only the bar.
    if (beatNumber || sixteenth || rest) n += std::snprintf(text + n, sizeof text - n, " beat %d", beatNumber);
    if (sixteenth || rest) n += std::snprintf(text + n, sizeof text - n, " sixteenth %d", sixteenth);
    if (rest) n += std::snprintf(text + n, sizeof text - n, " + %d/100 s", rest);
    std::snprintf(text + n, sizeof text - n, " (%.2f s)", t / 100.0);
    return text;
}

std::string eventPlace(Span s) { return "an event at " + timeText(s.from); }

std::string nearestName(const std::string& name, const std::vector<std::string>& known) {
    // Edit distance with swapped neighbours as one edit ("spcae" is one from "space").
    auto distance = [](const std::string& a, const std::string& b) {
        // d[i][j] is the cost of turning the first i letters of a into the first j letters of b.
        // The extra row and column stand for empty prefixes.
        std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
        for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
        for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
        for (size_t i = 1; i <= a.size(); ++i)
            for (size_t j = 1; j <= b.size(); ++j) {
                d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1,
                                    d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
                // For "spcae" and "space" this applies at i = 4, j = 4, where "ca" meets "ac":
                // d[2][2] + 1 makes 1. As two replacements it would cost 2, too far for a
                // five-letter name to get a suggestion.
                if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                    d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
            }
        return d[a.size()][b.size()];
    };
    std::string best;
    // Starts one above the allowed distance because the test below is strict. Five letters allow 1
    // edit and nine allow 3; even the shortest names allow 1. On a tie the earlier name stays.
    size_t bestDistance = std::max<size_t>(1, name.size() / 3) + 1;
    for (const std::string& k : known) {
        const size_t d = distance(name, k);
        if (d < bestDistance) {
            bestDistance = d;
            best = k;
        }
    }
    return best;
}

std::string unknownNameMessage(const std::string& what, const std::string& name,
                               const std::string& place, const std::vector<std::string>& known) {
    std::string message = "no " + what + " " + name;
    if (!place.empty()) message += " in " + place;
    const std::string nearest = nearestName(name, known);
    if (!nearest.empty()) message += " (did you mean " + nearest + "?)";
    return message;
}

WorldBuilder& ShowBuilder::worldBuilder(int id) {
    for (WorldBuilder& w : worlds)
        if (w.id() == id) return w;
    throw std::invalid_argument("no World with id " + std::to_string(id));
}

// Each picture is read from disk once and kept. Map entries do not move when others are added, so
// the returned reference stays good as more pictures load.
const std::vector<uint8_t>& ShowBuilder::picture(const std::string& name) {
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
    // FF D8 are the two bytes that open a JPEG file. The size is tested first so that a short or
    // empty file is not indexed.
    if (bytes.size() < 4 || bytes[0] != 0xFF || bytes[1] != 0xD8)
        throw std::runtime_error("picture " + name + " is not a JPEG file");
    return pictures.emplace(name, std::move(bytes)).first->second;
}

EventRecord& ShowBuilder::add(EventRecord e) {
    // These three tests bound both ends: since end may not come before start, start cannot pass
    // 0xFFFF either.
    if (e.start < 0 || e.end > 0xFFFF || e.end < e.start)
        throw std::invalid_argument(std::string("a ") + eventKindName(e.type) + " event spans " +
                                    timeText(e.start) + " to " + timeText(e.end) +
                                    "; events run from 0 to 655.35 s, and end after they start");
    if (e.track < 0 || e.track > 255) throw std::invalid_argument("tracks are 0..255");
    events.push_back(std::move(e));
    // events is a vector, so the returned reference holds only until the next add. Finish changing
    // an event before adding another.
    return events.back();
}

// Works on copies and leaves the builder unchanged. Camera requests are checked before any section
// is written, so a missing camera stops the build early.
ProjectImage ShowBuilder::build() const {
    for (const CameraRequest& r : cameraRequests)
        for (const WorldBuilder& w : worlds)
            if (w.id() == r.world) w.checkCamera(r.camera, r.place);
    ProjectImage image;
    std::vector<TextureRecipe> recipeRecords;
    // Records go out in declaration order, here and for Scenes and Worlds, which keeps their
    // positions equal to the numbers handed out when they were declared.
    for (const Recipe& r : recipes) recipeRecords.push_back(r.commands());
    writeTextureSection(image.textures, recipeRecords);
    writeSelectionListSection(image.selectionLists, selectionLists);
    std::vector<SceneRecord> sceneRecords;
    for (const SceneBuilder& s : scenes) sceneRecords.push_back(s.scene());
    writeSceneSection(image.scenes, sceneRecords);
    std::vector<WorldRecord> worldRecords;
    for (const WorldBuilder& w : worlds) worldRecords.push_back(w.finished());
    writeWorldSection(image.worlds, worldRecords);
    std::vector<EventRecord> ordered = events;
    // The sort must be stable: events on tracks 2, 0, 2 become 0, 2, 2 with the two on track 2
    // still in the order they were added, which is the order they draw in.
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const EventRecord& a, const EventRecord& b) { return a.track < b.track; });
    writeEventSection(image.events, ordered);
    return image;
}
