// The command lines of every binary the build makes: help, usage, where
// outputs go and what the commands say about their input.
#include "support/temp_path.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

struct CommandRun {
    int code;
    std::string out;  // stdout, and stderr too when asked
};

CommandRun run(const std::string& command, bool withStderr = false) {
    const std::string line = command + (withStderr ? " 2>&1" : " 2>/dev/null");
    FILE* pipe = popen(line.c_str(), "r");
    CommandRun r{-1, ""};
    if (!pipe) return r;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) r.out.append(buffer, n);
    const int status = pclose(pipe);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

const std::string tool = TOOL_PATH;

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
        SOUNDTRACK_BUILD_PATH,
        SOUNDTRACK_BUILD_PATH " /tmp/never-written",
        PICTURE_BUILD_PATH,
        SHOW_BUILD_PATH,
    };
    for (const std::string& command : commands)
        for (const char* flag : {"-h", "--help"}) {
            const CommandRun r = run(command + " " + flag);
            EXPECT_EQ(r.code, 0) << command << " " << flag;
            EXPECT_NE(r.out.find("usage"), std::string::npos) << command << " " << flag << ":\n"
                                                              << r.out;
        }
    EXPECT_FALSE(std::filesystem::exists("--help"));
    EXPECT_FALSE(std::filesystem::exists("/tmp/never-written"));

    const CommandRun bench = run(std::string(BENCH_PATH) + " --help");
    EXPECT_EQ(bench.code, 0);
    EXPECT_NE(bench.out.find("--texture_threads"), std::string::npos) << bench.out;
    EXPECT_NE(bench.out.find("--benchmark_filter"), std::string::npos) << bench.out;
}

TEST(CommandLines, BadUsageStillExitsTwo) {
    EXPECT_EQ(run(std::string(PLAYER_PATH) + " --bogus").code, 2);
    EXPECT_EQ(run(tool + " render").code, 2);
    EXPECT_EQ(run(PICTURE_BUILD_PATH).code, 2);
    EXPECT_EQ(run(SOUNDTRACK_BUILD_PATH).code, 2);
}

TEST(CommandLines, AnUnknownSoloTrackListsTheTracks) {
    const CommandRun r = run(SOUNDTRACK_BUILD_PATH " " + tempPath("solo") + " --solo nosuch", true);
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.out.find("no track named 'nosuch'"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("kick"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("lead"), std::string::npos) << r.out;
}
