// Small Project images made to cost the checked load hours or gigabytes, or
// to make frames that never end: validate refuses each with a message.
// With BRIM_WRITE_HOSTILE_DIR set, the images are also written there (how
// tests/fuzz_regressions/hostile-*.prj were made).
#include "author/effect_writer.h"
#include "author/event_writer.h"
#include "author/project_writer.h"
#include "author/scene_writer.h"
#include "author/texture_writer.h"
#include "author/world_writer.h"
#include "platform/jpeg_decoder.h"
#include "support/temp_path.h"
#include "support/run_command.h"
#include "timeline/screen_params.h"
#include "world/isosurface.h"
#include "world/world.h"

#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

// Builds a table of named project images and feeds them one at a time to the command-line tool,
// checking its exit code and its text. Small helpers make the records, and a table entry's
// function uses them to fill one section of an empty image. The first test then assembles that
// image to bytes, writes a temporary file and runs the tool on it in a separate process, so a
// crash or hang there can't take the tests down. The later tests reuse the same material: one
// moves an event of a refused image until it passes, the other runs a stored copy of the first
// image under a memory limit.
struct Hostile {
    const char* name;
    std::function<void(ProjectImage&)> build;
    const char* message;  // part of the error validate gives
};

std::vector<TextureRecipe> recipes(int count, const TextureCommandRecord& cmd, int perRecipe) {
    // The extra parentheses matter: with a single pair this line would declare a function taking a
    // parameter named count. Neither count nor perRecipe may be negative, since the cast to size_t
    // would turn it into an enormous length.
    std::vector<TextureRecipe> all((size_t(count)));
    for (int i = 0; i < count; ++i) {
        all[size_t(i)].sizeExponent = 5;
        all[size_t(i)].textureId = i;
        all[size_t(i)].commands.assign(size_t(perRecipe), cmd);
    }
    return all;
}

// 65,535 shapes of the largest size.
TextureCommandRecord hugeScatter() {
    return textureCommand(TextureOp::ScatterShapes, 0, {255, 255, 1, 255, 0, 255, 255, 1});
}

void sphereThen(ProjectImage& image, std::vector<ObjectRecord> operators) {
    SceneRecord scene;
    // The sphere comes first so that the operators have a mesh to work on. It is object 0 of scene
    // 0, which makes the first operator object 1, the place the out-of-memory test looks for.
    scene.objects.push_back(primitiveObject(ObjectType::Sphere, 1, 255, 255));
    for (ObjectRecord& o : operators) scene.objects.push_back(o);
    writeSceneSection(image.scenes, {scene});
}

// Fields not set here keep the record's defaults. The callers pass -1 as parentId for an object
// without a parent, and -1 as refId where it refers to nothing.
WorldObjectRecord worldObject(int id, int parentId, int type, int refId) {
    WorldObjectRecord o;
    o.id = id;
    o.parentId = parentId;
    o.type = type;
    o.refId = refId;
    return o;
}

// count events of one costly type over the same second, at their largest.
std::vector<EventRecord> manyEvents(int count, int type) {
    const BlendLook look = blendLook({255, 255, 255, 255}, {255, 255, 255, 255}, blendOne, blendOne);
    std::vector<uint8_t> params = feedbackParams(look, 0, 255, 255);
    // Any type but MosaicCells gets the feedback parameters above, so a new type may be passed
    // only if it reads that layout.
    if (type == MosaicCells)
        params = mosaicCellsParams({8192, 1, 255, 1.0f, 1.0f, 0.5f, 0, 255, 0, blendOne, blendZero, 0});
    // The capture takes index 0, so the result holds count + 1 events and the costly ones start at
    // index 1. EventsOneAfterTheOtherAreFramesApart relies on this when it moves events[2].
    std::vector<EventRecord> events = {effectEvent(CaptureScreen, 0, 100, 0, captureScreenParams(0))};
    for (int k = 0; k < count; ++k) events.push_back(effectEvent(type, 0, 100, 1, params));
    return events;
}

// The list is built once, on the first call, but an entry's build function runs only when a test
// calls it, so the images don't exist side by side.
const std::vector<Hostile>& hostileImages() {
    static const std::vector<Hostile> all = {
        {"smooth-subdivided-sphere",
         [](ProjectImage& image) {
             // The subdivision stands before Smooth so that the smoothing has the denser mesh to
             // go over.
             sphereThen(image, {refinementObject(ObjectType::SubdivideLinear, 1, 2),
                                refinementObject(ObjectType::Smooth, 1, 255)});
         },
         "mesh refinement work"},
        {"four-smooth-records",
         [](ProjectImage& image) {
             // A lighter subdivision than above, with the smoothing split over four records: the
             // cost has to be added up across objects.
             std::vector<ObjectRecord> ops = {refinementObject(ObjectType::SubdivideLinear, 1, 1)};
             for (int k = 0; k < 4; ++k) ops.push_back(refinementObject(ObjectType::Smooth, 1, 255));
             sphereThen(image, ops);
         },
         "mesh refinement work"},
        {"one-huge-scatter",
         [](ProjectImage& image) { writeTextureSection(image.textures, recipes(1, hugeScatter(), 1)); },
         "texture work"},
        {"twenty-huge-scatters",
         [](ProjectImage& image) { writeTextureSection(image.textures, recipes(1, hugeScatter(), 20)); },
         "texture work"},
        {"many-blurs",
         [](ProjectImage& image) {
             // 255 recipes of 255 blurs make 65,025 commands, so many moderate operations must
             // count as much as a few huge ones.
             writeTextureSection(image.textures,
                                 recipes(255, textureCommand(TextureOp::Blur, 0, {1, 8}), 255));
         },
         "texture work"},
        // Large rounded rectangles cost about 6 times a plain pixel operation:
        // counted as one, 1,270 of them passed after 36 s of work.
        {"round-rects",
         [](ProjectImage& image) {
             writeTextureSection(image.textures,
                                 recipes(5, textureCommand(TextureOp::RoundRect, 0, {255, 255, 255, 255, 255}), 254));
         },
         "texture work"},
        {"kept-textures",
         [](ProjectImage& image) {
             // A single recipe asks for 255 textures here, while large-textures spreads them one
             // to a recipe.
             writeTextureSection(image.textures, recipes(1, makeTextureCommand(0, 0, true), 255));
         },
         "memory"},
        // 1024 x 1024 textures: under the old count of 4 MiB each, 124 of
        // them passed and held over 1 GB.
        {"large-textures",
         [](ProjectImage& image) {
             // At 4 MiB each, 124 textures came to 496 MiB; holding over 1 GB means that each
             // really took more than 8 MB.
             writeTextureSection(image.textures, recipes(124, makeTextureCommand(0, 0), 1));
         },
         "memory"},
        {"many-isosurfaces",
         [](ProjectImage& image) {
             IsoParams p{};
             // Speed 30 gives a range of 30 * 0.0392 = 1.18, far above the 0.1 a draw must reach,
             // so the number of events is what should be refused, not a motion that can't be
             // drawn.
             p.speedA = p.speedB = p.speedE = p.speedF = 30;
             p.amplitudeC = p.amplitudeD = p.amplitudeG = p.amplitudeH = 100;
             p.strengthScale = 200;
             p.solid = 1;
             p.slabRate = 10;
             p.slabStep = 1;
             std::vector<EventRecord> events;
             for (int k = 0; k < 200; ++k)
                 events.push_back(effectEvent(Isosurface, 0, 100, 0, isosurfaceParams(p)));
             writeEventSection(image.events, events);
         },
         "isosurface preparations"},
        {"damaged-jpeg",
         [](ProjectImage& image) {
             std::vector<uint8_t> rgba(64 * 64 * 4, 200);
             // A step of 7 shares no factor with the 4 bytes of a pixel, so the changes move
             // through all the channels. This detail gives the encoder plenty to store, which
             // keeps the middle of the file within the picture data. The product wraps to a byte:
             // at i = 14, 434 becomes 178.
             for (size_t i = 0; i < rgba.size(); i += 7) rgba[i] = uint8_t(i * 31);
             std::vector<uint8_t> jpeg = encodeJpeg(rgba.data(), 64, 64, 90);
             jpeg.resize(jpeg.size() / 2);  // cut inside the entropy-coded data
             TextureRecipe recipe;
             recipe.commands = {jpegImageCommand(0, jpeg), makeTextureCommand(0, 0)};
             writeTextureSection(image.textures, {recipe});
         },
         "JPEG data is damaged"},
        {"nested-worlds",
         [](ProjectImage& image) {
             std::vector<WorldRecord> worlds(40);
             for (int w = 0; w < 40; ++w) {
                 worlds[size_t(w)].id = w;
                 // Two instances of the next World at every level double the count: World 39 is
                 // reached 2^39 times, about 550 billion, from only 78 objects. The last World
                 // stays empty, so the nesting ends. The 40 levels also exceed the depth refused
                 // in deep-world-nesting, yet the text expected here is about the object count.
                 if (w + 1 < 40)
                     for (int k = 0; k < 2; ++k)
                         worlds[size_t(w)].objects.push_back(worldObject(k, -1, WorldInstance, w + 1));
             }
             writeWorldSection(image.worlds, worlds);
         },
         "objects a frame"},
        // Deeper than GL's attribute or matrix stack: every push past it was
        // ignored and its pop left the wrong state for everything after.
        {"deep-world-nesting",
         [](ProjectImage& image) {
             std::vector<WorldRecord> worlds(14);
             for (int w = 0; w < 14; ++w) {
                 worlds[size_t(w)].id = w;
                 // One instance per level keeps the object count tiny, so depth alone is at fault.
                 // World 0 counts as the first level, hence 14 levels from 13 instances.
                 if (w + 1 < 14) worlds[size_t(w)].objects.push_back(worldObject(0, -1, WorldInstance, w + 1));
             }
             writeWorldSection(image.worlds, worlds);
         },
         "World 0 nests Worlds 14 levels deep"},
        {"deep-object-chain",
         [](ProjectImage& image) {
             WorldRecord world;
             // An id unlike the World's index, 0, shows that the message names the id.
             world.id = 3;
             // Object 0 gets parent -1 and is the root; each later one hangs below the one before
             // it, so object 31 sits at level 32.
             for (int k = 0; k < 32; ++k) world.objects.push_back(worldObject(k, k - 1, Group, -1));
             writeWorldSection(image.worlds, {world});
         },
         "World 3 draws objects 32 levels deep"},
        // Frames that validate used to pass and that then ran for minutes.
        {"glow-events",
         [](ProjectImage& image) { writeEventSection(image.events, manyEvents(100, ContrastGlow)); },
         "frame work"},
        {"mosaic-events",
         [](ProjectImage& image) { writeEventSection(image.events, manyEvents(100, MosaicCells)); },
         "frame work"},
        {"two-overlapping-blurs",
         [](ProjectImage& image) { writeEventSection(image.events, manyEvents(2, BlurPasses)); },
         "frame at 0.00 s"},
        {"emitter-rate-track",
         [](ProjectImage& image) {
             WorldRecord world;
             world.clipIds = {0};
             WorldObjectRecord emitter = worldObject(1, -1, BoxEmitter, -1);
             // One clip entry to match the single id in clipIds. The excessive rate is only in
             // this clip's track, so the image also needs the WorldAnimate event below to play it.
             emitter.clips.resize(1);
             emitter.clips[0].rate = constantTrack(1e8f);
             world.objects.push_back(emitter);
             writeWorldSection(image.worlds, {world});
             writeEventSection(image.events,
                               {effectEvent(WorldAnimate, 0, 100, 0, worldAnimateParams(0, 0, 0, 1))});
         },
         "a step would spawn more than"},
        {"emitter-rate",
         [](ProjectImage& image) {
             WorldRecord world;
             WorldObjectRecord emitter = worldObject(1, -1, BoxEmitter, -1);
             // A float this large can't count down by ones: 30,000,000 - 1 rounds back to
             // 30,000,000, so a loop taking off one per particle would not end. No event is needed
             // for the refusal.
             emitter.emitter.rate = 3e7f;  // an accumulator past 2^24
             world.objects.push_back(emitter);
             writeWorldSection(image.worlds, {world});
         },
         "particles in one step"},
        {"reused-parent-id",
         [](ProjectImage& image) {
             WorldRecord world;
             world.objects.push_back(worldObject(5, -1, Group, -1));
             // Parent 5 now names twelve objects at once, among them the object that asks. A
             // lookup that settles on one of these eleven leads back to id 5 for ever and never
             // gets to the first object, whose parent is -1.
             for (int k = 0; k < 11; ++k) world.objects.push_back(worldObject(5, 5, Group, -1));
             writeWorldSection(image.worlds, {world});
         },
         "parent chain never ends"},
    };
    return all;
}

CommandRun runTool(const std::string& arguments) {
    // If the time runs out, timeout exits with 124, so a check that starts the costly work itself
    // fails the test for exit code 1 instead of hanging it. Standard error is merged in because
    // the messages are searched in the output. The arguments go through a shell, so callers quote
    // their paths.
    return runCommand("timeout 120 " + std::string(TOOL_PATH) + " " + arguments + " 2>&1");
}

}  // namespace

TEST(HostileImages, ValidateRefusesEachWithTheBudgetOrLimitItBreaks) {
    const char* keep = std::getenv("BRIM_WRITE_HOSTILE_DIR");
    for (const Hostile& h : hostileImages()) {
        ProjectImage image;
        h.build(image);
        const std::vector<uint8_t> bytes = assembleProject(image);
        const std::string path = tempPath(std::string(h.name) + ".prj");
        writeFile(path, bytes);
        // The stored copies take their names from the table: OutOfMemoryIsReportedWithThePlace
        // opens hostile-smooth-subdivided-sphere.prj, so renaming that entry means renaming the
        // file and the path there.
        if (keep) writeFile(std::string(keep) + "/hostile-" + h.name + ".prj", bytes);
        const CommandRun run = runTool("validate '" + path + "'");
        // EXPECT rather than ASSERT, so one image that gets through doesn't hide the results of
        // those after it.
        EXPECT_EQ(run.code, 1) << h.name << " (" << bytes.size() << " bytes)\n" << run.output;
        EXPECT_NE(run.output.find(h.message), std::string::npos) << h.name << "\n" << run.output;
    }
}

// Work adds up only over events active at the same clock: the two blurs of
// two-overlapping-blurs one after the other pass.
TEST(HostileImages, EventsOneAfterTheOtherAreFramesApart) {
    ProjectImage image;
    std::vector<EventRecord> events = manyEvents(2, BlurPasses);
    // The first blur ends at 100; starting at 101 keeps the two apart even if an event is still
    // active at its end.
    events[2].start = 101;
    events[2].end = 200;
    writeEventSection(image.events, events);
    const std::string path = tempPath("blurs-apart.prj");
    writeFile(path, assembleProject(image));
    const CommandRun run = runTool("validate '" + path + "'");
    EXPECT_EQ(run.code, 0) << run.output;
}

// Out of memory is exit 1 with the place, not an abort: the subdivided
// sphere needs about 650 MB, more than a 900 MB address space leaves.
TEST(HostileImages, OutOfMemoryIsReportedWithThePlace) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's shadow memory needs more address space than the limit";
#endif
    const std::string image =
        std::string(TEST_SOURCE_DIR) + "/fuzz_regressions/hostile-smooth-subdivided-sphere.prj";
    // ulimit counts in KiB and holds for the shell that sets it and its children, so it must stand
    // in the same command line as the tool; runTool has no place for it.
    const CommandRun run = runCommand("ulimit -v 900000; " + std::string(TOOL_PATH) +
                                      " validate '" + image + "' 2>&1");
    // Checked first and fatally, because an exit code means something only if the process ended by
    // itself.
    ASSERT_TRUE(run.exited) << run.output;
    EXPECT_EQ(run.code, 1) << run.output;
    // Object 1 is the subdivision, so memory runs out there, before Smooth at object 2 is reached.
    EXPECT_NE(run.output.find("out of memory in the scene section, scene 0 object 1"),
              std::string::npos)
        << run.output;
}
