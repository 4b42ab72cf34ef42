/*
 * Turns a name map into tab-separated text and back, and searches it. nameMapText and parseNameMap
 * must stay mirror images: both take the record tag from kindTags, put a World number before the
 * id of cameras and clips, and put a sub-id after the id of textures. The two find functions scan
 * the list in order and return pointers into the map, valid only until its things change.
 * nearestName works on a separate list of candidates.
 */
#include "author/name_map.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace {

// In the order of NameKind: writing indexes this table by the kind, and parsing turns the position
// found back into the kind. These are the tags of the file format; the words in nameKindWord are
// separate and differ in case.
const char* const kindTags[] = {"texture", "scene", "world", "camera", "clip"};

// Keeps empty fields, so n tabs give n + 1 fields: "a", tab, tab, "b" yields "a", "" and "b". Even
// an empty line gives one field, which is why the parser can read f[0] without a test.
std::vector<std::string> splitTabs(const std::string& line) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        const size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string::npos ? tab : tab - start));
        if (tab == std::string::npos) return fields;
        start = tab + 1;
    }
}

// Sets out only on success. The whole text must be used up, so "12x" fails, and the limit of a
// million either way also rejects the clamped result strtol gives for numbers too large for a
// long.
bool toInt(const std::string& text, int& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (*end || v < -1000000 || v > 1000000) return false;
    out = int(v);
    return true;
}

}  // namespace

// FNV-1a: the byte is mixed in before the multiplication, which wraps at 64 bits. Empty input
// returns the starting value.
uint64_t imageHash(const uint8_t* data, size_t size) {
    uint64_t h = 0xcbf29ce484222325ull;
    for (size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 0x100000001b3ull;
    return h;
}

const char* nameKindWord(NameKind kind) {
    static const char* const words[] = {"texture", "Scene", "World", "camera", "clip"};
    return words[int(kind)];
}

std::string nameMapText(const NameMap& map) {
    std::ostringstream out;
    char hash[32];
    std::snprintf(hash, sizeof hash, "%016" PRIx64, map.imageHash);
    out << "brimlight-names 1\nimage\t" << map.imageSize << '\t' << hash << '\n';
    for (const NamedThing& t : map.things) {
        out << kindTags[int(t.kind)] << '\t';
        if (t.kind == NameKind::camera || t.kind == NameKind::clip) out << t.world << '\t';
        out << t.id << '\t';
        if (t.kind == NameKind::texture) out << t.sub << '\t';
        out << t.name << '\t' << t.where << '\n';
    }
    // The index repeats the record's position, which lets the parser notice a missing or reordered
    // event line.
    for (size_t i = 0; i < map.events.size(); ++i)
        out << "event\t" << i << '\t' << map.events[i].helper << '\t' << map.events[i].where << '\n';
    return out.str();
}

// Clears map first, and on failure leaves in it the records read up to the bad line. error is
// written only on failure, but then without a null test.
bool parseNameMap(const std::string& text, NameMap& map, std::string* error) {
    map = NameMap{};
    std::istringstream in(text);
    std::string line;
    int number = 0;
    auto fail = [&](const std::string& why) {
        *error = "line " + std::to_string(number) + ": " + why;
        return false;
    };
    while (std::getline(in, line)) {
        ++number;
        if (number == 1) {
            if (line != "brimlight-names 1") return fail("not a name map");
            continue;
        }
        if (line.empty()) continue;
        const std::vector<std::string> f = splitTabs(line);
        if (f[0] == "image") {
            if (f.size() != 3) return fail("an image line holds a size and a hash");
            map.imageSize = std::strtoull(f[1].c_str(), nullptr, 10);
            map.imageHash = std::strtoull(f[2].c_str(), nullptr, 16);
            continue;
        }
        if (f[0] == "event") {
            int index = 0;
            // The index must equal the number of events read so far: after events 0 and 1, only 2
            // is accepted.
            if (f.size() != 4 || !toInt(f[1], index) || index != int(map.events.size()))
                return fail("an event line holds the next index, a helper and a place");
            map.events.push_back({f[2], f[3]});
            continue;
        }
        const auto tag = std::find(std::begin(kindTags), std::end(kindTags), f[0]);
        if (tag == std::end(kindTags)) return fail("unknown record " + f[0]);
        NamedThing t;
        t.kind = NameKind(tag - std::begin(kindTags));
        const bool inWorld = t.kind == NameKind::camera || t.kind == NameKind::clip;
        // The bools add 0 or 1. A scene or world line has 4 fields (tag, id, name, place); a
        // texture, camera or clip line has 5.
        const size_t fields = 4 + inWorld + (t.kind == NameKind::texture);
        size_t k = 1;
        // The count is tested first so that the later f[k++] stay in range. k steps over the
        // optional fields: for a camera the World is f[1], the id f[2], the name f[3] and the
        // place f[4].
        if (f.size() != fields || (inWorld && !toInt(f[k++], t.world)) || !toInt(f[k++], t.id) ||
            (t.kind == NameKind::texture && !toInt(f[k++], t.sub)))
            return fail("a " + f[0] + " line holds " + std::to_string(fields) + " fields");
        t.name = f[k++];
        t.where = f[k];
        map.things.push_back(std::move(t));
    }
    if (number == 0) return fail("empty");
    return true;
}

// The first match wins, and a negative world matches things of any World.
const NamedThing* findNamed(const NameMap& map, NameKind kind, const std::string& name, int world) {
    for (const NamedThing& t : map.things)
        if (t.kind == kind && t.name == name && (world < 0 || t.world == world)) return &t;
    return nullptr;
}

// Unlike in findNamed, world is compared exactly: -1 finds only things that belong to no World, so
// a camera or clip needs its World number here.
const NamedThing* findById(const NameMap& map, NameKind kind, int id, int world, int sub) {
    for (const NamedThing& t : map.things)
        if (t.kind == kind && t.id == id && t.world == world && t.sub == sub) return &t;
    return nullptr;
}

std::string nearestName(const std::string& name, const std::vector<std::string>& known) {
    // Edit distance with swapped neighbours as one edit ("spcae" is one from "space").
    auto distance = [](const std::string& a, const std::string& b) {
        std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
        for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
        for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
        for (size_t i = 1; i <= a.size(); ++i)
            for (size_t j = 1; j <= b.size(); ++j) {
                // d[i][j] is the cost of turning the first i letters of a into the first j of b:
                // the cheapest of a deletion, an insertion and a substitution, which is free when
                // the letters agree.
                d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1,
                                    d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
                if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                    d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
            }
        return d[a.size()][b.size()];
    };
    std::string best;
    // One more than the edits allowed, as the test below is strict. A name of 5 letters starts at
    // 2 and accepts 1 edit; one of 9 starts at 4 and accepts 3. Names under 3 letters still get
    // one edit, and among equals the first known name stays.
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
