// brimlight-tool render: frame-exact output, ranges, usage, missing ffmpeg.
#include "author/event_writer.h"
#include "author/project_writer.h"
#include "support/temp_path.h"
#include "support/run_command.h"
#include "timeline/event.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

// The three parts are joined into one shell line, so env may be plain assignments
// (PATH=/nonexistent) or whole commands that end in a semicolon (ulimit -f 4;), and args may carry
// shell syntax of its own. The closing 2>&1 folds stderr into the output, which lets the tests
// search error messages, but it binds only to the last command on the line.
static int runTool(const std::string& args, std::string* output, const std::string& env = "") {
    CommandRun run = runCommand(env + " " + std::string(TOOL_PATH) + " " + args + " 2>&1");
    *output = std::move(run.output);
    return run.code;
}

// A file that cannot be opened reads as an empty string, so two missing files compare equal. Check
// the exit code or the size before trusting a comparison.
static std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A Project without state across frames: a clear colour that changes every
// hundredth, with a moving square drawn by a second clear in its rectangle.
static std::string statelessProject() {
    std::vector<EventRecord> events;
    // One event per hundredth, t = 0 to 299, so the show ends at 2.99 s. Tests that ask for later
    // times or for the last frame depend on this length.
    for (int t = 0; t < 300; ++t) {
        EventRecord e;
        // Start and end are the same clock, so each event covers a single hundredth and no clear
        // carries into the next one.
        e.start = e.end = t;
        e.type = ClearBuffers;
        // The first two values follow the clock: t = 100 gives 100 and 188, t = 150 gives 150 and
        // 26. Both repeat after 256 hundredths, so t = 256 has the values of t = 0; compare frames
        // less than 2.56 s apart when they must differ.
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
    // 1.5 s falls on a whole frame at both rates, frame 90 at 60 fps and frame 36 at 24 fps, so no
    // rounding enters and both runs draw clock 150.
    ASSERT_EQ(runTool("render " + project + " --time 1.5 --fps 60 --size 64x48 -o " + a, &out), 0) << out;
    ASSERT_EQ(runTool("render " + project + " --time 1.5 --fps 24 --size 64x48 -o " + b, &out), 0) << out;
    // Without this, two empty or missing files would satisfy the equality below.
    EXPECT_FALSE(slurp(a).empty());
    EXPECT_EQ(slurp(a), slurp(b));
    const std::string c = tempPath("c.png");
    ASSERT_EQ(runTool("render " + project + " --time 1.0 --fps 60 --size 64x48 -o " + c, &out), 0);
    // Guards against a renderer that ignores --time: it would pass the equality above with one
    // constant picture.
    EXPECT_NE(slurp(a), slurp(c));
    // --time picks the nearest frame at --fps: at 10 fps, 1.06 s is the frame
    // of 1.1 s and 1.04 s that of 1.0 s.
    for (const auto& [time, frame] : {std::pair{"1.06", "1.1"}, {"1.04", "1.0"}}) {
        const std::string given = tempPath("given.png"), nearest = tempPath("nearest.png");
        ASSERT_EQ(runTool("render " + project + " --time " + time + " --fps 10 --size 32x32 -o " + given, &out), 0);
        ASSERT_EQ(runTool("render " + project + " --time " + frame + " --fps 10 --size 32x32 -o " + nearest, &out), 0);
        // The two times pin the rounding from both sides. At 10 fps they are frames 10.6 and 10.4;
        // cutting off the fraction would fail the first, always rounding up would fail the second.
        EXPECT_EQ(slurp(given), slurp(nearest)) << time;
    }
}

TEST(RenderTool, RangeWritesEveryFrame) {
    const std::string project = statelessProject();
    const std::string dir = tempPath("range");
    // Frames left by an earlier run would be included in the file count below.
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
    // The number in the name counts from the start of the range, not from the start of the show:
    // the frame of 1.0 s is f-000 and that of 2.0 s is f-010.
    EXPECT_TRUE(std::filesystem::exists(dir + "/f-010.png"));
    // The files are encoded side by side; each holds its own frame, byte for
    // byte what a single-frame render writes.
    for (int k : {0, 3, 7, 10}) {
        const std::string single = tempPath("single.png");
        char time[16], name[16];
        // For k = 7 this gives the time 1.7 and the name /f-007.png, the same frame reached once
        // by --time and once by its place in the range.
        std::snprintf(time, sizeof time, "%.1f", 1 + k / 10.0);
        std::snprintf(name, sizeof name, "/f-%03d.png", k);
        ASSERT_EQ(runTool("render " + project + " --time " + time + " --fps 10 --size 32x32 -o " +
                              single, &out), 0) << out;
        EXPECT_EQ(slurp(dir + name), slurp(single)) << k;
    }
    // A file that cannot be written (a folder holds its name) fails the
    // render, named in the message.
    const std::string blocked = tempPath("blocked");
    // The folder takes the name of the frame at 1.5 s, in the middle of the range, so the frames
    // around it can be written and only this one fails.
    std::filesystem::create_directories(blocked + "/f-005.png");
    EXPECT_NE(runTool("render " + project + " --from 1 --to 2 --fps 10 --size 32x32 -o " +
                          blocked + "/f-%03d.png", &out), 0);
    EXPECT_NE(out.find("cannot write " + blocked + "/f-005.png"), std::string::npos) << out;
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
        // Exit code 2 stands for a command line that is wrong in itself and comes with the usage
        // text. A well-formed command that cannot be carried out, like the missing project below,
        // exits with 1.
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
    // The same empty PATH as for the video above: a still picture must not depend on ffmpeg being
    // found.
    EXPECT_EQ(runTool("render " + project + " --time 1 --size 32x32 -o " + png, &out,
                      "PATH=/nonexistent"),
              0)
        << out;
    // A load trace asked for and not written is a failure, not silence.
    EXPECT_EQ(runTool("validate " + project, &out, "BRIMLIGHT_LOAD_TRACE=/nonexistent/trace.txt"), 1)
        << out;
    EXPECT_NE(out.find("cannot write the load trace /nonexistent/trace.txt"), std::string::npos) << out;
}

// An ffmpeg that stops reading: the frames cannot all be sent, the command
// names why and leaves no video.
TEST(RenderTool, AVideoWhoseFramesCannotBeSentLeavesNoFile) {
    const std::string project = statelessProject();
    const std::string bin = tempPath("quitting-ffmpeg");
    std::filesystem::create_directories(bin);
    const std::string script = "#!/bin/sh\nexit 0\n";
    writeFile(bin + "/ffmpeg", std::vector<uint8_t>(script.begin(), script.end()));
    std::filesystem::permissions(bin + "/ffmpeg", std::filesystem::perms(0755));
    const std::string video = tempPath("unsent.mp4");
    std::filesystem::remove(video);
    std::string out;
    EXPECT_EQ(runTool("render " + project + " --from 0 --to 2 --fps 25 --size 64x48 -o " + video, &out,
                      "PATH=" + bin + ":$PATH"),
              1)
        << out;
    EXPECT_NE(out.find("cannot send frames to ffmpeg"), std::string::npos) << out;
    EXPECT_FALSE(std::filesystem::exists(video));
}

TEST(RenderTool, VideoAndBench) {
    const std::string project = statelessProject();
    const std::string video = tempPath("clip.mp4");
    std::string out;
    // Needs a real ffmpeg on the PATH. It is an ASSERT because file_size below throws when the
    // file does not exist.
    ASSERT_EQ(runTool("render " + project + " --from 0 --to 1 --fps 25 --size 64x48 -o " + video, &out), 0) << out;
    EXPECT_GT(std::filesystem::file_size(video), 100u);
    // The same mode as a PNG output.
    EXPECT_EQ(std::filesystem::status(video).permissions() & std::filesystem::perms::all,
              std::filesystem::perms(0644));
    ASSERT_EQ(runTool("render " + project + " --bench --fps 25 --size 64x48", &out), 0) << out;
    EXPECT_NE(out.find("median"), std::string::npos);
    EXPECT_NE(out.find("p99"), std::string::npos);
}

// Hostile command lines: each fails with its exit code and a message that
// names the problem, writes nothing and takes no more than the load.
TEST(ToolCommandLine, HostileArgumentsFailWithAMessage) {
    const std::string project = statelessProject();  // ends at 2.99 s
    const std::string dir = tempPath("hostile-out");
    std::filesystem::create_directories(dir);
    const std::string fifo = tempPath("hostile-fifo");  // no writer: reading it would block
    // mkfifo fails when the name already exists, so a pipe left by an earlier run has to go first.
    std::filesystem::remove(fifo);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::string args;
        int code;
        const char* message;
    };
    // Code 2 marks arguments that are wrong whatever the project holds, code 1 a request that this
    // file or project cannot meet. The width 4294968096 is 2^32 + 800, which would pass as 800 if
    // cut to 32 bits. The time 1e30 is beyond any 64-bit integer, so it must be refused before a
    // conversion to one. The range 1 to 5 starts inside the show and is still refused as a whole.
    const Case cases[] = {
        {"validate " + dir, 1, "is a directory"},
        {"events " + dir, 1, "is a directory"},
        {"validate /dev/zero", 1, "is not a regular file"},
        {"validate " + fifo, 1, "is not a regular file"},
        {"validate " + project + " --bogus", 2, "unknown option --bogus"},
        {"validate --bogus " + project, 2, "unknown option --bogus"},
        {"world " + project + " --world 0 --world 1", 2, "--world is given twice"},
        {"render " + project + " --time 1 --time 2 -o " + dir + "/a.png", 2, "given twice"},
        {"render " + project + " --time 1 -o " + dir + "/a.jpg", 2, "must end in .png or .mp4"},
        {"render " + project + " --time 1 -o " + dir + "/a.xyz", 2, "must end in .png or .mp4"},
        {"render " + project + " --time 1 --size 4294968096x600 -o " + dir + "/a.png", 2,
         "--size wants"},
        {"render " + project + " --time 1 --size 800x99999999999 -o " + dir + "/a.png", 2,
         "--size wants"},
        {"render " + project + " --time 1e15 -o " + dir + "/a.png", 1, "past the end"},
        {"render " + project + " --time 1e30 -o " + dir + "/a.png", 1, "past the end"},
        {"render " + project + " --time 4 -o " + dir + "/a.png", 1, "past the end"},
        {"render " + project + " --from 4 --to 5 -o " + dir + "/f-%d.png", 1, "past the end"},
        {"render " + project + " --from 1 --to 5 -o " + dir + "/f-%d.png", 1, "past the end"},
        {"particles " + project + " --time 1e9", 1, "past the end"},
        {"particles " + project + " --time 1 --fps 1001", 2, "at most 1000"},
        {"render " + project + " --time 1 --fps 1001 -o " + dir + "/a.png", 2, "at most 1000"},
    };
    std::string out;
    for (const Case& c : cases) {
        EXPECT_EQ(runTool(c.args, &out), c.code) << c.args << "\n" << out;
        EXPECT_NE(out.find(c.message), std::string::npos) << c.args << "\n" << out;
    }
    // This has to come before the next render, which puts end.png into the same folder.
    EXPECT_TRUE(std::filesystem::is_empty(dir));
    // The last frame of the show still renders.
    EXPECT_EQ(runTool("render " + project + " --time 2.99 --size 32x32 -o " + dir + "/end.png", &out),
              0)
        << out;
}

static std::vector<std::string> filesIn(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    // Directory iteration has no fixed order, so the names are sorted to compare with a literal
    // list. Subfolders are listed too, but not what they contain.
    std::sort(names.begin(), names.end());
    return names;
}

// Outputs appear whole or not at all: a symlink at the destination is
// replaced (its target untouched), a write that fails leaves no file and
// names the reason, SIGTERM during a video stops ffmpeg and leaves nothing.
TEST(ToolOutputs, WrittenWholeOrNotAtAll) {
    const std::string dir = tempPath("outputs");
    std::filesystem::create_directories(dir);
    {
        // The temporary stream closes at the end of the statement, so the text is on disk before
        // the export runs.
        std::ofstream(dir + "/target") << "keep";
        std::filesystem::create_symlink("target", dir + "/main.prj");
        std::string out;
        ASSERT_EQ(runTool("export " + dir, &out), 0) << out;
        EXPECT_EQ(slurp(dir + "/target"), "keep");
        EXPECT_FALSE(std::filesystem::is_symlink(dir + "/main.prj"));
        // The later blocks create their folders inside dir, and filesIn would list those as well,
        // so this check belongs before them.
        EXPECT_EQ(filesIn(dir),
                  (std::vector<std::string>{"loading.prj", "main.prj", "soundtrack.mp3", "target"}));
    }
    {
        // A file-size limit stands in for a full disk.
        const std::string full = dir + "/full";
        std::filesystem::create_directories(full);
        std::string out;
        // Passing the limit raises SIGXFSZ, which by default kills the process. With the signal
        // ignored, a setting the tool inherits from the shell, the write fails with "File too
        // large" instead and the tool can report it.
        EXPECT_EQ(runTool("export " + full, &out, "ulimit -f 2000; trap '' XFSZ;"), 1) << out;
        EXPECT_NE(out.find("cannot write " + full + "/soundtrack.mp3: File too large"),
                  std::string::npos)
            << out;
        // Files finished before the failure stay; only the one that did not fit is absent, with no
        // partial or temporary file beside it.
        EXPECT_EQ(filesIn(full), (std::vector<std::string>{"loading.prj", "main.prj"}));
        const std::string frames = dir + "/frames";
        std::filesystem::create_directories(frames);
        // The picture is a single colour but still too big: 2000 x 2000 RGB pixels are 12 million
        // bytes, and deflate shrinks at most about 1032 to 1, leaving over 11 KB against a limit
        // of four blocks. The project is written by the test process itself, outside that limit.
        EXPECT_EQ(runTool("render " + statelessProject() + " --time 1 --size 2000x2000 -o " +
                              frames + "/big.png",
                          &out, "ulimit -f 4; trap '' XFSZ;"),
                  1)
            << out;
        EXPECT_NE(out.find("cannot write " + frames + "/big.png: File too large"), std::string::npos)
            << out;
        EXPECT_TRUE(std::filesystem::is_empty(frames));
    }
    {
        const std::string video = dir + "/video";
        std::filesystem::create_directories(video);
        // Long enough that the signal comes mid-render.
        std::string out;
        // The tool runs in the background so the shell can signal it, and wait then yields 128 +
        // 15 = 143 for SIGTERM. The pattern [f]fmpeg matches a running ffmpeg but not its own text
        // in the shell's command line. The final colon makes the whole line return 0, so the
        // tool's status is read from the echoed text.
        const int code = runTool(
            "render @main --size 640x360 -o " + video + "/show.mp4 & pid=$!; sleep 4; kill -TERM $pid; "
            "wait $pid; echo exit $?; pgrep -f '[f]fmpeg .*" + video + "/' >/dev/null && echo ffmpeg left; :",
            &out, "");
        EXPECT_EQ(code, 0);
        EXPECT_NE(out.find("exit 143"), std::string::npos) << out;
        EXPECT_EQ(out.find("ffmpeg left"), std::string::npos) << out;
        // The message is evaluated only when the check fails, and then the folder has at least one
        // entry, so index 0 exists.
        EXPECT_TRUE(std::filesystem::is_empty(video)) << filesIn(video)[0];
    }
}
