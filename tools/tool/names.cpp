/*
 * Finds the map of names that goes with an image and answers lookups in both directions, from a
 * name to an id and from an id to a name. findImageNames reads the map from the tool itself or
 * from a file, and accepts it only if its recorded size and hash fit the image's bytes. The other
 * functions take the resulting ImageNames and test present before they use the map. A missing map
 * is not an error in itself: ids still work, and the stored reason is shown only when a name was
 * asked for.
 */
#include "tool/names.h"

#include "tool/tool.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

// The maps of the embedded images (tool_names.S, made by the build).
extern "C" const char brimMainNames[], brimMainNamesEnd[];
// The end symbols mark where the text stops, so the strings are built from a pair of addresses and
// need no closing zero.
extern "C" const char brimLoadingNames[], brimLoadingNamesEnd[];

std::string namesPathFor(const std::string& image) {
    const size_t slash = image.rfind('/');
    const size_t dot = image.rfind('.');
    // A dot counts only inside the last path component and not as its first character. In
    // "a.b/main" the dot at 1 lies before the slash at 3, so the result is "a.b/main.names";
    // "build/.prj" keeps its whole name too.
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
    return (hasExtension ? image.substr(0, dot) : image) + ".names";
}

// Each early return leaves present false and puts the reason in why; only the last step sets
// present.
ImageNames findImageNames(const std::string& image, const std::vector<uint8_t>& bytes) {
    ImageNames names;
    std::string text;
    if (image == "@main" || image == "@loading") {
        names.source = "the names embedded with " + image;
        text = image == "@main" ? std::string(brimMainNames, brimMainNamesEnd)
                                : std::string(brimLoadingNames, brimLoadingNamesEnd);
    } else {
        names.source = namesPathFor(image);
        struct stat info {};
        if (stat(names.source.c_str(), &info) != 0) {
            names.why = "there is no " + names.source;
            return names;
        }
        // A map holds a line per name and event: far below this (and a
        // device such as /dev/zero is none).
        if (!S_ISREG(info.st_mode) || info.st_size > (off_t(16) << 20)) {
            names.why = names.source + " is not a map of names (not a file, or too large)";
            return names;
        }
        std::ifstream in(names.source, std::ios::binary);
        if (!in) {
            names.why = "cannot read " + names.source;
            return names;
        }
        std::ostringstream all;
        all << in.rdbuf();
        text = all.str();
    }
    std::string error;
    if (!parseNameMap(text, names.map, &error)) {
        names.why = names.source + " is not a map of names (" + error + ")";
        return names;
    }
    // The sizes are compared first, so the hash is worked out only when they agree.
    if (names.map.imageSize != bytes.size() ||
        names.map.imageHash != imageHash(bytes.data(), bytes.size())) {
        names.why = names.source + " was made for another image (rebuild to make both)";
        return names;
    }
    names.present = true;
    return names;
}

bool resolveId(const ImageNames& names, NameKind kind, const std::string& text, int world,
               int& id, std::string* error) {
    // Numbers are tried before names, so a name that reads as a number in range can't be reached
    // by name. Empty text is kept out because strtol would consume nothing and it would pass as id
    // 0.
    if (!text.empty()) {
        char* end = nullptr;
        // strtol sets errno on overflow but does not clear it on success, so an old value would
        // spoil the test.
        errno = 0;
        const long v = std::strtol(text.c_str(), &end, 10);
        // The whole text must be the number, within the signed and unsigned 16-bit ranges
        // together. "12a" stops at the a and "70000" is too large, so both are looked up as names.
        if (!*end && !errno && v >= -32768 && v <= 65535) {
            id = int(v);
            return true;
        }
    }
    const std::string what = nameKindWord(kind);
    if (!names.present) {
        *error = "no " + what + " " + text + ": " + names.why + ", so " + what +
                 "s go by their ids";
        return false;
    }
    const bool inWorld = kind == NameKind::camera || kind == NameKind::clip;
    if (const NamedThing* t = findNamed(names.map, kind, text, inWorld ? world : -1)) {
        id = t->id;
        return true;
    }
    // Gathers the names that would have been accepted, limited to the same World for cameras and
    // clips, so the hint does not offer one that would fail again.
    std::vector<std::string> known;
    for (const NamedThing& t : names.map.things)
        if (t.kind == kind && (!inWorld || t.world == world)) known.push_back(t.name);
    *error = "no " + what + " named " + text;
    if (inWorld) {
        const std::string worldName = nameOf(names, NameKind::world, world);
        *error += " in World " + (worldName.empty() ? std::to_string(world) : worldName);
    }
    // A close match is offered alone. Without one the names are listed, but only up to 12 of them,
    // to keep the message short.
    const std::string nearest = nearestName(text, known);
    if (!nearest.empty()) {
        *error += " (did you mean " + nearest + "?)";
    } else if (!known.empty() && known.size() <= 12) {
        *error += " (the " + what + "s: ";
        for (size_t i = 0; i < known.size(); ++i) *error += (i ? ", " : "") + known[i];
        *error += ")";
    }
    return false;
}

std::string nameOf(const ImageNames& names, NameKind kind, int id, int world, int sub) {
    // A map rejected for its size or hash is still stored in names.map, so present has to be
    // tested before looking anything up.
    if (!names.present) return "";
    const NamedThing* t = findById(names.map, kind, id, world, sub);
    return t ? t->name : "";
}

std::string eventOrigin(const ImageNames& names, int index) {
    // The negative test comes before the cast to size_t, and an index past the end is treated as
    // unknown as well.
    if (!names.present || index < 0 || size_t(index) >= names.map.events.size()) return "";
    const EventOrigin& o = names.map.events[size_t(index)];
    return o.helper + " " + o.where;
}
