#include "show_builder.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

ShowBuilder::ShowBuilder(std::string picturesDir) : picturesDir(std::move(picturesDir)) {}

static void claimName(std::map<std::string, int>& names, const std::string& name, int value,
                      const char* kind) {
    if (name.empty()) throw std::invalid_argument(std::string(kind) + " without a name");
    if (!names.emplace(name, value).second)
        throw std::invalid_argument(std::string(kind) + " " + name + " is declared twice");
}

Recipe& ShowBuilder::recipe(const std::string& name, int size) {
    int exponent = 0;
    while ((32 << exponent) < size && exponent < 5) ++exponent;
    if ((32 << exponent) != size)
        throw std::invalid_argument("texture " + name + ": size " + std::to_string(size) +
                                    " is not a power of two from 32 to 1024");
    if (recipes.size() >= 255) throw std::invalid_argument("more than 255 texture recipes");
    claimName(recipeNames, name, int(recipes.size()), "recipe");
    recipes.emplace_back(*this, int(recipes.size()), exponent);
    return recipes.back();
}

SceneBuilder& ShowBuilder::scene(const std::string& name, bool colourFromWorld) {
    // World objects name Scenes with a signed byte.
    if (scenes.size() >= 128) throw std::invalid_argument("more than 128 Scenes");
    claimName(sceneNames, name, int(scenes.size()), "Scene");
    scenes.emplace_back(*this, int(scenes.size()), colourFromWorld);
    return scenes.back();
}

WorldBuilder& ShowBuilder::world(const std::string& name) {
    // WorldInstance objects name Worlds with a signed byte.
    if (worlds.size() >= 128) throw std::invalid_argument("more than 128 Worlds");
    claimName(worldNames, name, int(worlds.size()), "World");
    worlds.emplace_back(*this, int(worlds.size()));
    return worlds.back();
}

int ShowBuilder::selectionList(std::vector<SelectionStep> steps) {
    if (selectionLists.size() >= 255) throw std::invalid_argument("more than 255 selection lists");
    if (steps.empty() || steps.size() > 255)
        throw std::invalid_argument("a selection list holds 1..255 steps");
    selectionLists.push_back(std::move(steps));
    return int(selectionLists.size()) - 1;
}

void ShowBuilder::checkSelection(int list, int stepLimit) const {
    if (list < 0 || size_t(list) >= selectionLists.size())
        throw std::invalid_argument("selection list " + std::to_string(list) + " does not exist");
    if (stepLimit < -1 || stepLimit >= int(selectionLists[list].size()))
        throw std::invalid_argument("step limit " + std::to_string(stepLimit) +
                                    " is beyond selection list " + std::to_string(list));
}

void ShowBuilder::textSheet(const std::string& name, int size, const TextLook& look,
                            const std::vector<std::string>& lines) {
    Recipe& r = recipe(name, size);
    for (size_t i = 0; i < lines.size(); ++i)
        r.centredText(0, lines[i], look).exportAs(0, name + "/" + std::to_string(i));
}

void ShowBuilder::registerTexture(const std::string& name, TexRef ref) {
    if (!textures.emplace(name, ref).second)
        throw std::invalid_argument("texture " + name + " is exported twice");
}

TexRef ShowBuilder::texture(const std::string& name) const {
    auto it = textures.find(name);
    if (it == textures.end()) throw std::invalid_argument("no texture exported as " + name);
    return it->second;
}

int ShowBuilder::sceneId(const std::string& name) const {
    auto it = sceneNames.find(name);
    if (it == sceneNames.end()) throw std::invalid_argument("no Scene named " + name);
    return scenes[it->second].id();
}

int ShowBuilder::worldId(const std::string& name) const {
    auto it = worldNames.find(name);
    if (it == worldNames.end()) throw std::invalid_argument("no World named " + name);
    return worlds[it->second].id();
}

WorldBuilder& ShowBuilder::worldBuilder(int id) {
    for (WorldBuilder& w : worlds)
        if (w.id() == id) return w;
    throw std::invalid_argument("no World with id " + std::to_string(id));
}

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
    if (bytes.size() < 4 || bytes[0] != 0xFF || bytes[1] != 0xD8)
        throw std::runtime_error("picture " + name + " is not a JPEG file");
    return pictures.emplace(name, std::move(bytes)).first->second;
}

EventRecord& ShowBuilder::add(EventRecord e) {
    if (e.start < 0 || e.end > 0xFFFF || e.end < e.start)
        throw std::invalid_argument("event of type " + std::to_string(e.type) + " spans " +
                                    std::to_string(e.start) + ".." + std::to_string(e.end));
    if (e.track < 0 || e.track > 255) throw std::invalid_argument("tracks are 0..255");
    events.push_back(std::move(e));
    return events.back();
}

ProjectImage ShowBuilder::build() const {
    ProjectImage image;
    std::vector<TextureRecipe> recipeRecords;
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
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const EventRecord& a, const EventRecord& b) { return a.track < b.track; });
    writeEventSection(image.events, ordered);
    return image;
}
