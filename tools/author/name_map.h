// The map of a Project image's names: which texture, Scene, World, camera
// and clip each name stands for, and which line of the score made each
// event. show-build writes one beside every image; brimlight-tool reads it
// to take names where it takes ids and to say where an event came from.
//
// Text, one record a line, fields separated by tabs:
//   brimlight-names 1
//   image   SIZE HASH                   (the image it was made for: bytes, FNV-1a 64 in hex)
//   texture ID SUB NAME WHERE
//   scene   ID NAME WHERE
//   world   ID NAME WHERE
//   camera  WORLD ID NAME WHERE
//   clip    WORLD ID NAME WHERE
//   event   INDEX HELPER WHERE          (INDEX in the event section's order)
// WHERE is the score's "file:line".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class NameKind { texture, scene, world, camera, clip };

struct NamedThing {
    NameKind kind = NameKind::texture;
    int world = -1;  // cameras and clips: the World they belong to
    int id = 0, sub = 0;
    std::string name, where;
};

struct EventOrigin {
    std::string helper;  // the score's call: "flash", "textCard", "play", ...
    std::string where;   // "show/main_timeline.cpp:88"
};

struct NameMap {
    uint64_t imageSize = 0, imageHash = 0;
    std::vector<NamedThing> things;
    std::vector<EventOrigin> events;  // by event index
};

uint64_t imageHash(const uint8_t* data, size_t size);
std::string nameMapText(const NameMap& map);
// False with a message (naming the line) for text that is not a name map.
bool parseNameMap(const std::string& text, NameMap& map, std::string* error);
// The thing of kind called name (of World world for cameras and clips), or null.
const NamedThing* findNamed(const NameMap& map, NameKind kind, const std::string& name, int world = -1);
const NamedThing* findById(const NameMap& map, NameKind kind, int id, int world = -1, int sub = 0);
const char* nameKindWord(NameKind kind);  // "texture", "Scene", "World", "camera", "clip"

// The known name closest to name in edits (at most a third of its letters
// changed), or "" when none is that close.
std::string nearestName(const std::string& name, const std::vector<std::string>& known);
