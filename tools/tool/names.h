// The map of names show-build writes beside an image (see
// author/name_map.h), as the tool finds it: for a file IMAGE the file
// beside it with ".names" in place of its extension (build/show/main.prj:
// build/show/main.names); for @main and @loading the maps embedded in the
// tool with them. A map made for other bytes than the image's is not used.
#pragma once

#include "author/name_map.h"

#include <cstdint>
#include <string>
#include <vector>

struct ImageNames {
    bool present = false;
    NameMap map;
    std::string source;  // where the map came from, or was looked for
    std::string why;     // when absent: why ("no file", "made for another image")
};

// "build/show/main.names" for "build/show/main.prj".
std::string namesPathFor(const std::string& image);
ImageNames findImageNames(const std::string& image, const std::vector<uint8_t>& bytes);

// text is an id, or a name the map holds (cameras and clips: of World
// world). False with a message naming the nearest name, or saying there is
// no map, otherwise.
bool resolveId(const ImageNames& names, NameKind kind, const std::string& text, int world,
               int& id, std::string* error);
// The name of an id, "" when the map has none.
std::string nameOf(const ImageNames& names, NameKind kind, int id, int world = -1, int sub = 0);
// "flash show/main_timeline.cpp:88" for event index, "" when unknown.
std::string eventOrigin(const ImageNames& names, int index);
