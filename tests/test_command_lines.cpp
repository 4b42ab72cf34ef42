// The command lines of every binary the build makes: help, usage, where
// outputs go and what the commands say about their input.
#include "support/temp_path.h"
#include "support/run_command.h"

#include <gtest/gtest.h>
#include <png.h>


#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// stdout, and stderr too when asked.
CommandRun run(const std::string& command, bool withStderr = false) {
    return runCommand(command + (withStderr ? " 2>&1" : " 2>/dev/null"));
}

const std::string tool = TOOL_PATH;

std::vector<uint8_t> readRgba(const std::string& path, int& width, int& height) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    std::vector<uint8_t> pixels;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return pixels;
    image.format = PNG_FORMAT_RGBA;
    width = int(image.width);
    height = int(image.height);
    pixels.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) pixels.clear();
    return pixels;
}

}  // namespace

// -h and --help print the usage on stdout and exit 0, before any other
// argument is looked at (and without opening a window or writing a file).
TEST(CommandLines, EveryBinaryAndCommandAnswersHelp) {
    const std::string commands[] = {
        std::string(PLAYER_PATH),
        tool,
        tool + " events",
        tool + " validate",
        tool + " export",
        tool + " meshes",
        tool + " textures",
        tool + " world",
        tool + " render",
        tool + " render @main --time",  // the flag would otherwise be --time's value
        tool + " play",
        tool + " particles",
        SOUNDTRACK_BUILD_PATH,
        SOUNDTRACK_BUILD_PATH " /tmp/never-written",
        PICTURE_BUILD_PATH,
        SHOW_BUILD_PATH,
    };
    for (const std::string& command : commands)
        for (const char* flag : {"-h", "--help"}) {
            const CommandRun r = run(command + " " + flag);
            EXPECT_EQ(r.code, 0) << command << " " << flag;
            EXPECT_NE(r.output.find("usage"), std::string::npos) << command << " " << flag << ":\n"
                                                              << r.output;
        }
    EXPECT_FALSE(std::filesystem::exists("--help"));
    EXPECT_FALSE(std::filesystem::exists("/tmp/never-written"));

    const CommandRun bench = run(std::string(BENCH_PATH) + " --help");
    EXPECT_EQ(bench.code, 0);
    EXPECT_NE(bench.output.find("--texture_threads"), std::string::npos) << bench.output;
    EXPECT_NE(bench.output.find("--benchmark_filter"), std::string::npos) << bench.output;
}

TEST(CommandLines, BadUsageStillExitsTwo) {
    EXPECT_EQ(run(std::string(PLAYER_PATH) + " --bogus").code, 2);
    EXPECT_EQ(run(tool + " render").code, 2);
    EXPECT_EQ(run(PICTURE_BUILD_PATH).code, 2);
    EXPECT_EQ(run(SOUNDTRACK_BUILD_PATH).code, 2);
}

TEST(CommandLines, AnUnknownSoloTrackListsTheTracks) {
    const CommandRun r = run(SOUNDTRACK_BUILD_PATH " " + tempPath("solo") + " --solo nosuch --wav " +
                                 tempPath("solo.wav"), true);
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.output.find("no track named 'nosuch'"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("kick"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("lead"), std::string::npos) << r.output;
    // A solo is not encoded: without --wav it would render for nothing.
    const CommandRun lost = run(SOUNDTRACK_BUILD_PATH " " + tempPath("solo") + " --solo lead", true);
    EXPECT_EQ(lost.code, 2);
    EXPECT_NE(lost.output.find("--solo, --raw and --dry write only the --wav FILE"), std::string::npos)
        << lost.output;
}

// A range into a folder that does not exist yet: the folder is made, every
// frame up to and including --to's is written, and off a terminal progress
// comes as lines on stderr.
TEST(CommandLines, RenderMakesItsFolderAndReportsProgress) {
    const std::string dir = tempPath("frames-not-made-yet") + "/deeper";
    const CommandRun r =
        run("BRIMLIGHT_PROGRESS_INTERVAL=0 " + tool +
                " render @loading --from 0 --to 0.5 --fps 10 --size 64x48 -o " + dir + "/f-%03d.png",
            true);
    ASSERT_EQ(r.code, 0) << r.output;
    for (int k = 0; k <= 5; ++k) {
        char name[32];
        std::snprintf(name, sizeof name, "/f-%03d.png", k);
        EXPECT_TRUE(std::filesystem::exists(dir + name)) << name;
    }
    EXPECT_FALSE(std::filesystem::exists(dir + "/f-006.png"));
    EXPECT_NE(r.output.find("brimlight-tool: 6/6 frames, show time 0.50 s"), std::string::npos)
        << r.output;
}

TEST(CommandLines, ToolOutputsSayWhatTheyAre) {
    const CommandRun events = run(tool + " events @loading");
    ASSERT_EQ(events.code, 0);
    EXPECT_EQ(events.output.substr(0, events.output.find("\n")).find("start"), 1u) << events.output;
    EXPECT_NE(events.output.find("type"), std::string::npos);

    // A file that is no Project image says so first, with no section table.
    const std::string text = tempPath("notes.txt");
    std::ofstream(text) << "These are some notes, not a Project image at all.\n";
    const CommandRun notes = run(tool + " validate " + text, true);
    EXPECT_EQ(notes.code, 1);
    EXPECT_EQ(notes.output.find("brimlight-tool: " + text + " is not a Project image"), 0u)
        << notes.output;
    EXPECT_EQ(notes.output.find("records"), std::string::npos) << notes.output;

    const std::string exported = tempPath("exported");
    const CommandRun exportRun = run(tool + " export " + exported);
    EXPECT_EQ(exportRun.code, 0);
    EXPECT_NE(exportRun.output.find("wrote " + exported + "/main.prj ("), std::string::npos)
        << exportRun.output;
    EXPECT_NE(exportRun.output.find("soundtrack.mp3"), std::string::npos) << exportRun.output;
    // Damage past the first record is damage, not another kind of file.
    const CommandRun truncated =
        run("head -c 3000 " + exported + "/main.prj > " + exported + "/cut.prj && " + tool +
                " validate " + exported + "/cut.prj",
            true);
    EXPECT_EQ(truncated.code, 1);
    EXPECT_EQ(truncated.output.find("is not a Project image"), std::string::npos) << truncated.output;
    EXPECT_NE(truncated.output.find("truncated"), std::string::npos) << truncated.output;

    const CommandRun meshes = run(tool + " meshes @main " + tempPath("meshes"));
    EXPECT_EQ(meshes.code, 0);
    EXPECT_NE(meshes.output.find(" meshes of "), std::string::npos) << meshes.output;
}

// particles plays the Project as render does, so the same time and rate give
// the same records, byte for byte.
TEST(CommandLines, ParticlesPrintsEveryEmitterAfterPlaying) {
    const std::string command = tool + " particles @main --time 20 --fps 10 --size 64x48";
    const CommandRun first = run(command), second = run(command);
    ASSERT_EQ(first.code, 0);
    EXPECT_EQ(first.output, second.output);
    for (const char* key : {"\"randomState\": ", "\"worlds\": [", "\"emitters\": [",
                            "\"stepClock\": ", "\"alive\": 1", "\"velocity\": [", "\"life\": ",
                            "\"startColour\": [", "\"size\": ", "\"spinRate\": ",
                            "\"framesPlayed\": 201"})
        EXPECT_NE(first.output.find(key), std::string::npos) << key;

    EXPECT_EQ(run(tool + " particles @main").code, 2);
    EXPECT_EQ(run(tool + " particles @main --time 1 --fps 0").code, 2);
    EXPECT_EQ(run(tool + " particles @main --time -1").code, 2);
    EXPECT_EQ(run(tool + " particles " + tempPath("missing.prj") + " --time 1").code, 1);
}

// --msaa draws with several samples per pixel; the effects that capture the
// frame and draw it again copy the resolved picture, so a frame full of
// them differs from the one without multisampling only at edges.
TEST(CommandLines, MultisampledFramesAndTheirCaptures) {
    // ZoomEcho, its capture and the World under it at 22 s.
    const std::string plain = tempPath("msaa-0.png"), sampled = tempPath("msaa-4.png");
    ASSERT_EQ(run(tool + " render @main --time 22 --fps 20 --size 200x150 -o " + plain).code, 0);
    ASSERT_EQ(run(tool + " render @main --time 22 --fps 20 --size 200x150 --msaa 4 -o " + sampled)
                  .code,
              0);
    int w0 = 0, h0 = 0, w4 = 0, h4 = 0;
    const std::vector<uint8_t> a = readRgba(plain, w0, h0), b = readRgba(sampled, w4, h4);
    ASSERT_FALSE(a.empty());
    ASSERT_EQ(a.size(), b.size());
    long total = 0, differing = 0;
    for (size_t i = 0; i < a.size(); i += 4) {
        const int d = std::abs(a[i] - b[i]) + std::abs(a[i + 1] - b[i + 1]) + std::abs(a[i + 2] - b[i + 2]);
        total += d;
        differing += d > 24;
    }
    const long pixels = long(a.size() / 4);
    EXPECT_GT(differing, 0) << "multisampling changed no edge";
    EXPECT_LT(differing, pixels / 5) << "more than edges differ: a capture read nothing?";
    EXPECT_LT(double(total) / pixels, 12.0);

    // One rule for the sample count in every command: a whole number of
    // 0, 2, 4, 8 or 16 (play checks it before it opens a window).
    for (const char* samples : {"3", "64", "1", "4.0", "04"}) {
        SCOPED_TRACE(samples);
        EXPECT_EQ(run(tool + " render @main --time 1 --msaa " + samples + " -o " + tempPath("x.png")).code, 2);
        EXPECT_EQ(run(tool + " play @main --msaa " + samples).code, 2);
    }
}

// --aniso 0 keeps the texture filtering exactly as without it; 16 sharpens
// the city's slanted walls (llvmpipe offers the extension); bad degrees are
// refused by render and play alike.
TEST(CommandLines, AnisotropicFilteringIsASetting) {
    const std::string plain = tempPath("aniso-none.png"), off = tempPath("aniso-0.png"),
                      on = tempPath("aniso-16.png");
    const std::string frame = tool + " render @main --time 31 --fps 10 --size 200x150";
    ASSERT_EQ(run(frame + " -o " + plain).code, 0);
    ASSERT_EQ(run(frame + " --aniso 0 -o " + off).code, 0);
    ASSERT_EQ(run(frame + " --aniso 16 -o " + on).code, 0);
    int w = 0, h = 0;
    const std::vector<uint8_t> a = readRgba(plain, w, h), b = readRgba(off, w, h), c = readRgba(on, w, h);
    ASSERT_FALSE(a.empty());
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c) << "16x anisotropic filtering changed nothing on the city";
    for (const char* degree : {"3", "32", "x"}) {
        SCOPED_TRACE(degree);
        EXPECT_EQ(run(tool + " render @main --time 1 --aniso " + degree + " -o " + tempPath("x.png")).code, 2);
        EXPECT_EQ(run(tool + " play @main --aniso " + degree).code, 2);
    }
}

// The folders soundtrack-build writes into are made before the render.
TEST(CommandLines, SoundtrackBuildMakesItsFolders) {
    const std::string dir = tempPath("soundtrack-folders");
    const CommandRun r = run(SOUNDTRACK_BUILD_PATH " " + dir + "/out --dry --solo kick --wav " +
                                 dir + "/deeper/kick.wav",
                             true);
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_TRUE(std::filesystem::is_directory(dir + "/out"));
    EXPECT_GT(std::filesystem::file_size(dir + "/deeper/kick.wav"), 44u);
}
