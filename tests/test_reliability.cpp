// Damaged Project images: the checked load reports them and never crashes,
// hangs or allocates hugely. Replays every input the fuzzer has found.
#include "data/embedded.h"
#include "project/project.h"
#include "support/gl_context.h"
#include "support/run_command.h"

#include <gtest/gtest.h>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// brimlight-tool validate PATH, ended after 60 s. In a sanitizer build a
// sanitizer report exits 86, apart from the tool's own codes.
CommandRun runValidate(const std::string& path) {
    return runCommand("ASAN_OPTIONS=detect_leaks=0:exitcode=86 "
                      "UBSAN_OPTIONS=print_stacktrace=1:exitcode=86 timeout 60 " +
                      std::string(TOOL_PATH) + " validate '" + path + "' 2>&1");
}

StreamDiagnostics loadChecked(const uint8_t* data, size_t size) {
    useOffscreenContext();
    StreamDiagnostics diag;
    ProjectStream stream = makeStream(data, size, &diag);
    ProjectLists lists;
    loadProject(stream, lists);
    // A damaged load is released as completely as a whole one.
    releaseProject(lists);
    return diag;
}

}  // namespace

TEST(FuzzRegressions, EveryInputIsReportedWithoutACrash) {
    const std::filesystem::path dir = std::filesystem::path(TEST_SOURCE_DIR) / "fuzz_regressions";
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (!entry.is_regular_file() || name[0] == '.') continue;
        const CommandRun run = runValidate(entry.path().string());
        ASSERT_TRUE(run.exited) << name << ": killed by a signal\n" << run.output;
        EXPECT_TRUE(run.code == 0 || run.code == 1) << name << ": exit " << run.code << "\n"
                                                    << run.output;
        if (run.code == 1) {
            EXPECT_NE(run.output.find(" section"), std::string::npos) << name << ": " << run.output;
        }
    }
}

// Every cut of the loading show, a complete image of every section, is an
// error that names a section and a byte offset.
TEST(DamagedImages, EveryTruncationOfTheLoadingShowIsAnError) {
    const EmbeddedImage image = embeddedLoadingProject();
    const StreamDiagnostics whole = loadChecked(image.data, image.size);
    ASSERT_FALSE(whole.failed) << whole.error;
    ASSERT_EQ(whole.sections.size(), 5u);

    std::vector<size_t> cuts;
    for (const SectionRange& s : whole.sections)
        for (size_t at : {s.begin, s.begin + 1, s.end - 1})
            if (at < image.size) cuts.push_back(at);
    for (size_t at = 7; at < image.size; at += 131) cuts.push_back(at);
    cuts.push_back(image.size - 1);
    for (size_t at : cuts) {
        const StreamDiagnostics diag = loadChecked(image.data, at);
        EXPECT_TRUE(diag.failed) << "cut at " << at;
        EXPECT_NE(diag.error.find(" section"), std::string::npos) << at << ": " << diag.error;
        EXPECT_NE(diag.error.find("byte"), std::string::npos) << at << ": " << diag.error;
    }
}

// validate's statistics line counts what the loading show is made of.
TEST(ToolValidate, StatisticsCountEffectsOperatorsAndObjects) {
    const CommandRun run = runValidate("@loading");
    ASSERT_EQ(run.code, 0) << run.output;
    const size_t at = run.output.find("statistics: effects: WorldRender 1; texture operators: ");
    ASSERT_NE(at, std::string::npos) << run.output;
    const std::string line = run.output.substr(at, run.output.find('\n', at) - at);
    EXPECT_NE(line.find("MakeTexture "), std::string::npos) << line;
    EXPECT_NE(line.find("; scene objects: "), std::string::npos) << line;
    EXPECT_NE(line.find("; world objects: "), std::string::npos) << line;
    EXPECT_NE(line.find("SceneInstance "), std::string::npos) << line;
}
