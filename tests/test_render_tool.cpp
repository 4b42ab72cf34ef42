// brimlight-tool render: frame-exact output, ranges, usage, missing ffmpeg.
#include "author/event_writer.h"
#include "author/project_writer.h"
#include "timeline/event.h"
#include "support/temp_path.h"

#include <gtest/gtest.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

static int runTool(const std::string& args, std::string* output, const std::string& env = "") {
    std::string command = env + " " + std::string(TOOL_PATH) + " " + args + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    char buffer[512];
    output->clear();
    while (fgets(buffer, sizeof buffer, pipe)) *output += buffer;
    return WEXITSTATUS(pclose(pipe));
}

static std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A Project without state across frames: a clear colour that changes every
// hundredth, with a moving square drawn by a second clear in its rectangle.
static std::string statelessProject() {
    std::vector<EventRecord> events;
    for (int t = 0; t < 300; ++t) {
        EventRecord e;
        e.start = e.end = t;
        e.type = ClearBuffers;
        e.params = clearBuffersParams(t % 256, (t * 7) % 256, 90, 255, true, true);
        events.push_back(e);
    }
    ProjectImage image;
    writeEventSection(image.events, events);
    std::string path = tempPath("stateless.prj");
    writeFile(path, assembleProject(image));
    return path;
}

TEST(RenderTool, SameClockSameFrameAtAnyFrameRate) {
    const std::string project = statelessProject();
    const std::string a = tempPath("a.png"), b = tempPath("b.png");
    std::string out;
    ASSERT_EQ(runTool("render " + project + " --time 1.5 --fps 60 --size 64x48 -o " + a, &out), 0) << out;
    ASSERT_EQ(runTool("render " + project + " --time 1.5 --fps 24 --size 64x48 -o " + b, &out), 0) << out;
    EXPECT_FALSE(slurp(a).empty());
    EXPECT_EQ(slurp(a), slurp(b));
    const std::string c = tempPath("c.png");
    ASSERT_EQ(runTool("render " + project + " --time 1.0 --fps 60 --size 64x48 -o " + c, &out), 0);
    EXPECT_NE(slurp(a), slurp(c));
}

TEST(RenderTool, RangeWritesEveryFrame) {
    const std::string project = statelessProject();
    const std::string dir = tempPath("range");
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::string out;
    ASSERT_EQ(runTool("render " + project + " --from 1 --to 2 --fps 10 --size 32x32 -o " + dir +
                          "/f-%03d.png",
                      &out),
              0)
        << out;
    int files = 0;
    for (auto& entry : std::filesystem::directory_iterator(dir)) files += entry.is_regular_file();
    EXPECT_EQ(files, 11);  // frames at 1.0, 1.1, ..., 2.0 s
    EXPECT_TRUE(std::filesystem::exists(dir + "/f-010.png"));
    // The files are encoded side by side; each holds its own frame, byte for
    // byte what a single-frame render writes.
    for (int k : {0, 3, 7, 10}) {
        const std::string single = tempPath("single.png");
        char time[16], name[16];
        std::snprintf(time, sizeof time, "%.1f", 1 + k / 10.0);
        std::snprintf(name, sizeof name, "/f-%03d.png", k);
        ASSERT_EQ(runTool("render " + project + " --time " + time + " --fps 10 --size 32x32 -o " +
                              single, &out), 0) << out;
        EXPECT_EQ(slurp(dir + name), slurp(single)) << k;
    }
    // A file that cannot be written fails the render, named in the message.
    EXPECT_NE(runTool("render " + project + " --from 1 --to 2 --fps 10 --size 32x32 -o " + dir +
                          "/missing/f-%03d.png", &out), 0);
    EXPECT_NE(out.find("cannot write " + dir + "/missing/f-000.png"), std::string::npos) << out;
}

TEST(RenderTool, BadArgumentsAndMissingFfmpeg) {
    const std::string project = statelessProject();
    std::string out;
    const char* bad[] = {
        "render",
        "render " ,
        "render @main --time 1",                       // no -o
        "render @main --time x -o f.png",              // not a number
        "render @main --time 1 --from 0 --to 1 -o f.png",
        "render @main --from 2 --to 1 -o f-%d.png",
        "render @main --from 0 --to 1 -o frames.png",  // a range needs a pattern
        "render @main --from 0 --to 1 -o f-%s.png",    // only integer conversions
        "render @main --size 12 --time 1 -o f.png",
        "render @main --aspect wide --time 1 -o f.png",
        "render @main --fps 0 --time 1 -o f.png",
        "render @main --colour red --time 1 -o f.png",
    };
    for (const char* args : bad) {
        EXPECT_EQ(runTool(args, &out), 2) << args;
        EXPECT_NE(out.find("usage: brimlight-tool render"), std::string::npos) << args;
    }
    EXPECT_EQ(runTool("render /nonexistent.prj --time 1 -o f.png", &out), 1);
    const std::string video = tempPath("v.mp4");
    EXPECT_EQ(runTool("render " + project + " --time 1 --size 32x32 -o " + video, &out,
                      "PATH=/nonexistent"),
              1);
    EXPECT_NE(out.find("ffmpeg is not installed"), std::string::npos) << out;
    const std::string png = tempPath("still.png");
    EXPECT_EQ(runTool("render " + project + " --time 1 --size 32x32 -o " + png, &out,
                      "PATH=/nonexistent"),
              0)
        << out;
}

TEST(RenderTool, VideoAndBench) {
    const std::string project = statelessProject();
    const std::string video = tempPath("clip.mp4");
    std::string out;
    ASSERT_EQ(runTool("render " + project + " --from 0 --to 1 --fps 25 --size 64x48 -o " + video, &out), 0) << out;
    EXPECT_GT(std::filesystem::file_size(video), 100u);
    ASSERT_EQ(runTool("render " + project + " --bench --fps 25 --size 64x48", &out), 0) << out;
    EXPECT_NE(out.find("median"), std::string::npos);
    EXPECT_NE(out.find("p99"), std::string::npos);
}
