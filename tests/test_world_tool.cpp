// brimlight-tool world: the evaluated camera and objects as JSON, and its
// exit codes.
#include "author/project_writer.h"
#include "author/name_map.h"
#include "author/world_writer.h"
#include "support/temp_path.h"
#include "support/run_command.h"
#include "tool/json.h"
#include "world/world.h"

#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

namespace {

// Drops stderr, so output holds only what the command prints as its answer; tests that check an
// error message call runCommand themselves with 2>&1.
CommandRun tool(const std::string& arguments) {
    return runCommand(std::string(TOOL_PATH) + " " + arguments + " 2>/dev/null");
}

// The numbers of the JSON array that follows "key": at or after from.
std::vector<float> numbersAfter(const std::string& json, const std::string& key, size_t from = 0) {
    // A missing key and a value that isn't a number both come back as an empty vector, so
    // comparing with a non-empty list fails in either case.
    std::vector<float> values;
    size_t at = json.find("\"" + key + "\": ", from);
    if (at == std::string::npos) return values;
    // Skips the key, its two quotes, the colon and the space, which leaves at on the first
    // character of the value.
    at += key.size() + 4;
    // A bare number is read too and gives a vector of one, so scalars such as "roll" use the same
    // helper as arrays.
    const bool array = json[at] == '[';
    const char* p = json.c_str() + at + (array ? 1 : 0);
    while (true) {
        char* end = nullptr;
        const float v = std::strtof(p, &end);
        // strtof leaves end at p when it finds no number, which ends the loop on null or on an
        // empty array.
        if (end == p) break;
        values.push_back(v);
        p = end;
        if (!array || *p != ',') break;
        ++p;
    }
    return values;
}

// Only the World section is filled; the rest of the image stays as a default ProjectImage has it.
// The returned path goes straight into the tool's arguments.
std::string writeImage(const std::string& name, const std::vector<WorldRecord>& worlds) {
    ProjectImage image;
    writeWorldSection(image.worlds, worlds);
    const std::string path = tempPath(name);
    writeFile(path, assembleProject(image));
    return path;
}

// The World most tests here read: id 3, cameras 2 and 4, clip 6, object 11 and its child 12. The
// expected numbers in the tests follow from these tracks, so a change here means changing them
// too.
WorldRecord sampleWorld() {
    WorldRecord w;
    w.id = 3;
    CameraRecord c;
    c.cameraId = 2;
    c.eyeX = linearTrack(0, 10);
    c.eyeY = constantTrack(1);
    c.targetZ = constantTrack(-5);
    c.roll = constantTrack(12);
    // Copied once the shared tracks are set, so camera 4 differs from camera 2 only in its id and
    // its own field of view. Camera 2 sets none, and the test expects 45 for it.
    CameraRecord fixed = c;
    fixed.cameraId = 4;
    fixed.fieldOfView = constantTrack(70);
    w.cameras = {c, fixed};
    w.clipIds = {6};
    WorldObjectRecord o;
    o.id = 11;
    o.type = SceneInstance;
    o.flags = transformFlags(true, true, false);
    // Two bytes hold this value exactly (0x3DCD), so it survives the image unchanged; 0.1f would
    // come back as this number and fail an exact comparison.
    o.position[1] = 0.10009765625f;  // a pf2 value
    o.scale[0] = 2;
    // One entry for the single id in clipIds: these are the object's tracks for clip 6.
    o.clips.resize(1);
    o.clips[0].positionX = linearTrack(0, 4);
    // Beyond the range of a colour channel on purpose: the test expects 255 in the output.
    o.clips[0].colourG = constantTrack(400);
    o.clips[0].nestedClip = constantTrack(2);
    o.clips[0].nestedTime = constantTrack(0.5f);
    WorldObjectRecord child;
    child.id = 12;
    child.parentId = 11;
    child.clips.resize(1);
    w.objects = {o, child};
    return w;
}

}  // namespace

TEST(ToolWorld, PrintsTheEvaluatedCameraAndObjects) {
    const std::string path = writeImage("tool_world.prj", {sampleWorld()});
    CommandRun r = tool("world " + path + " --world 3 --camera 2 --camera-time 0.25 --clip 6 --time 0.5");
    ASSERT_EQ(r.code, 0) << r.output;
    // Camera time runs from 0 to 1 along the track: a quarter of the way from 0 to 10 is 2.5.
    EXPECT_EQ(numbersAfter(r.output, "eye"), (std::vector<float>{2.5f, 1, 0}));
    EXPECT_EQ(numbersAfter(r.output, "target"), (std::vector<float>{0, 0, -5}));
    EXPECT_EQ(numbersAfter(r.output, "up"), (std::vector<float>{0, 1, 0}));
    EXPECT_EQ(numbersAfter(r.output, "roll"), (std::vector<float>{12}));
    EXPECT_EQ(numbersAfter(r.output, "fieldOfView"), (std::vector<float>{45}));

    const size_t first = r.output.find("\"id\": 11");
    ASSERT_NE(first, std::string::npos) << r.output;
    // Half way along the clip's track from 0 to 4 gives x = 2. The clip has no track for y, which
    // keeps its loaded value.
    EXPECT_EQ(numbersAfter(r.output, "position", first), (std::vector<float>{2, 0.10009765625f, 0}));
    // Nine significant digits are enough to tell any two floats apart; the comma shows that the
    // printed number ends there.
    EXPECT_NE(r.output.find("0.100097656,"), std::string::npos);  // reads back exactly
    EXPECT_EQ(numbersAfter(r.output, "scale", first), (std::vector<float>{2, 1, 1}));
    EXPECT_EQ(numbersAfter(r.output, "rotation", first), (std::vector<float>{0, 0, 0, 1}));
    EXPECT_EQ(numbersAfter(r.output, "colour", first), (std::vector<float>{255, 255, 255, 255}));
    EXPECT_EQ(numbersAfter(r.output, "nestedClip", first), (std::vector<float>{2}));
    EXPECT_EQ(numbersAfter(r.output, "nestedTime", first), (std::vector<float>{0.5f}));
    const std::vector<float> m = numbersAfter(r.output, "localMatrix", first);
    ASSERT_EQ(m.size(), 16u);
    EXPECT_EQ(m[0], 2.0f);  // row-major: scale x, then translation in 3, 7, 11
    EXPECT_EQ(m[3], 2.0f);
    EXPECT_EQ(m[7], 0.10009765625f);
    EXPECT_EQ(m[15], 1.0f);
    EXPECT_NE(r.output.find("\"id\": 12"), std::string::npos);

    // Without a clip the objects are as loaded; a camera with its own field
    // of view keeps it.
    CommandRun loaded = tool("world " + path + " --world 3 --camera 4 --camera-time 1");
    ASSERT_EQ(loaded.code, 0);
    EXPECT_EQ(numbersAfter(loaded.output, "fieldOfView"), (std::vector<float>{70}));
    EXPECT_EQ(numbersAfter(loaded.output, "eye"), (std::vector<float>{10, 1, 0}));
    // Searched from the start of the output, so this is object 11, with x at 0 because no clip
    // moves it.
    EXPECT_EQ(numbersAfter(loaded.output, "position"), (std::vector<float>{0, 0.10009765625f, 0}));
    EXPECT_EQ(loaded.output.find("\"clip\""), std::string::npos);
}

// With the map of names show-build writes (embedded with @main), Worlds,
// cameras and clips go by name as the score calls them; a wrong name is
// answered with the nearest one, and the output names what it shows.
TEST(ToolWorld, NamesWhereIdsGo) {
    const CommandRun named = tool("world @main --world space --camera orbit --camera-time 0.5 --clip main --time 0.5");
    ASSERT_EQ(named.code, 0) << named.output;
    const CommandRun byId = tool("world @main --world 0 --camera 1 --camera-time 0.5 --clip 0 --time 0.5");
    // Compares the whole output, so a name has to lead to exactly what its id leads to.
    EXPECT_EQ(named.output, byId.output);
    EXPECT_NE(named.output.find("\"world\": 0, \"name\": \"space\","), std::string::npos) << named.output;
    EXPECT_NE(named.output.find("\"clip\": {\"id\": 0, \"name\": \"main\","), std::string::npos);
    // The message goes to stderr, which tool() would throw away.
    const CommandRun typo = runCommand(std::string(TOOL_PATH) + " world @main --world spcae 2>&1");
    EXPECT_EQ(typo.code, 1);
    EXPECT_EQ(typo.output, "brimlight-tool: no World named spcae (did you mean space?)\n");
    const CommandRun clip = runCommand(std::string(TOOL_PATH) + " world @main --world space --clip mian --time 0 2>&1");
    EXPECT_EQ(clip.output, "brimlight-tool: no clip named mian in World space (did you mean main?)\n");

    // Beside a file: a map made for another image, and a device, are no map.
    const std::string path = writeImage("tool_world_names.prj", {sampleWorld()});
    // Same stem as the image, which is where the tool looks for the names of a file.
    const std::string namesPath = tempPath("tool_world_names.names");
    NameMap other;
    // Can't match the real image's size, so the map is refused although its entry for World 3 is
    // the very name asked for below.
    other.imageSize = 1;
    other.things.push_back({NameKind::world, -1, 3, 0, "space", "show/x.cpp:1"});
    const std::string otherText = nameMapText(other);
    const std::string otherPath = tempPath("other.names");
    writeFile(otherPath, std::vector<uint8_t>(otherText.begin(), otherText.end()));
    const struct Case {
        std::string make, why;
    } cases[] = {
        {"cp " + otherPath + " " + namesPath, "was made for another image (rebuild to make both)"},
        {"ln -sf /dev/zero " + namesPath, "is not a map of names (not a file, or too large)"},
    };
    for (const Case& c : cases) {
        // cp writes through an existing link, so one left to /dev/zero by an interrupted run would
        // swallow the copy and stay in place.
        std::remove(namesPath.c_str());
        ASSERT_EQ(std::system(c.make.c_str()), 0) << c.make;
        const CommandRun r = runCommand(std::string(TOOL_PATH) + " world " + path + " --world space 2>&1");
        EXPECT_EQ(r.code, 1);
        EXPECT_NE(r.output.find(namesPath + " " + c.why + ", so Worlds go by their ids"), std::string::npos) << r.output;
    }
    std::remove(namesPath.c_str());
}

// Code 2 is for a malformed command line, 1 for a well-formed request that can't be met (unknown
// id, damaged or absent image), 0 for success.
TEST(ToolWorld, ExitCodes) {
    const std::string path = writeImage("tool_world_codes.prj", {sampleWorld()});
    ProjectImage damaged;
    writeWorldSection(damaged.worlds, {sampleWorld()});
    // Cut before assembling, so the file is put together as usual around a World section that
    // stops half way.
    damaged.worlds.bytes.resize(damaged.worlds.bytes.size() / 2);
    const std::string broken = tempPath("tool_world_broken.prj");
    std::vector<uint8_t> bytes = assembleProject(damaged);
    writeFile(broken, bytes);
    // A camera without its time, or a time without its clip, counts as a malformed command line,
    // even though the ids exist.
    struct Case {
        std::string arguments;
        int code;
    } cases[] = {
        {"", 2},
        {path, 2},
        {path + " --world", 2},
        {path + " --world x", 1},  // a name, and no map of names beside the image
        {path + " --world 3 --camera 2", 2},
        {path + " --world 3 --time 0.5", 2},
        {path + " --world 3 --clip 6 --time soon", 2},
        {path + " --world 3 --bogus 1", 2},
        {path + " --world 9", 1},
        {path + " --world 3 --camera 7 --camera-time 0", 1},
        {path + " --world 3 --clip 1 --time 0", 1},
        {broken + " --world 3", 1},
        {tempPath("no-such-file.prj") + " --world 3", 1},
        {path + " --world 3", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(tool("world " + c.arguments).code, c.code) << c.arguments;
}

// Every command spells values one way: floats that read back exactly, null
// where JSON has no number, strings that stay one valid string.
TEST(ToolJson, OneSpellingOfEachValue) {
    const float inf = std::numeric_limits<float>::infinity();
    for (float v : {std::numeric_limits<float>::quiet_NaN(), inf, -inf})
        EXPECT_EQ(jsonNumber(v), "null");
    // Compared with == after parsing, so a spelling that loses even the last bit fails.
    for (float v : {0.1f, -3.0e-38f, 16777216.0f, 1.0f / 3})
        EXPECT_EQ(std::strtof(jsonNumber(v).c_str(), nullptr), v);
    EXPECT_EQ(jsonVector({1, inf, 0.5f}), "[1, null, 0.5]");
    // The quote and the backslash are escaped, while the newline is dropped.
    EXPECT_EQ(jsonString("a\"b\\c\nd"), "\"a\\\"b\\\\cd\"");
}
