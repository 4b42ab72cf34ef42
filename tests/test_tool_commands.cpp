// brimlight-tool's commands on damaged and embedded images.
#include "author/byte_writer.h"
#include "author/event_writer.h"
#include "author/project_writer.h"
#include "format/event_format.h"
#include "project/project.h"
#include "support/gl_context.h"
#include "support/run_command.h"
#include "support/temp_path.h"
#include "texgen/texture.h"
#include "timeline/event.h"
#include "timeline/event_section.h"
#include "world/particles.h"
#include "world/world.h"

#include <gtest/gtest.h>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <string>

// brimlight-tool validate on images cut at each section boundary.
static int runTool(const std::string& args, std::string* output) {
    // Standard error is joined to standard output, so the tests can search one string for reports
    // and error messages alike.
    CommandRun run = runCommand(std::string(TOOL_PATH) + " " + args + " 2>&1");
    *output = std::move(run.output);
    return run.code;
}

TEST(ToolValidate, TruncatedImagesNameTheSection) {
    ProjectImage image;
    EventRecord r;
    r.type = ClearBuffers;
    r.end = 100;
    r.params = clearBuffersParams(1, 2, 3, 4, true, true);
    // The other sections stay empty and take one byte each, so the event section begins at byte 4.
    writeEventSection(image.events, {r, r});
    std::vector<uint8_t> bytes = assembleProject(image);
    const std::string path = tempPath("truncated.prj");
    std::string out;
    writeFile(path, bytes);
    EXPECT_EQ(runTool("validate " + path, &out), 0) << out;

    // Lengths 0 to 3 stop before the byte of the section named, and 5 splits the two-byte event
    // count. The sum is 4 section bytes, the count, event 0 with its 22-byte header and 6
    // parameter bytes, then 10 bytes of event 1's header. The last cut removes just the final
    // parameter byte of event 1.
    struct Cut {
        size_t length;
        const char* section;
    } cuts[] = {{0, "texture section"},        {1, "selection-list section"},
                {2, "scene section"},          {3, "world section"},
                {5, "event section"},          {4 + 2 + 22 + 6 + 10, "event section, event 1"},
                {bytes.size() - 1, "event section, event 1"}};
    for (const Cut& c : cuts) {
        writeFile(path, std::vector<uint8_t>(bytes.begin(), bytes.begin() + c.length));
        EXPECT_EQ(runTool("validate " + path, &out), 1) << c.length;
        EXPECT_NE(out.find(c.section), std::string::npos) << c.length << ": " << out;
        // A record cut off is not counted: only event 0 was read whole.
        if (std::string(c.section) == "event section, event 1") {
            EXPECT_NE(out.find("1 records"), std::string::npos) << c.length << ": " << out;
            EXPECT_NE(out.find("effects: ClearBuffers 1;"), std::string::npos) << c.length << ": " << out;
        }
    }
    // An image must end exactly where its event section does; one extra byte is enough to fail it.
    std::vector<uint8_t> longer = bytes;
    longer.push_back(0);
    writeFile(path, longer);
    EXPECT_EQ(runTool("validate " + path, &out), 1);
    EXPECT_NE(out.find("follow the event section"), std::string::npos) << out;
}

TEST(ToolCommands, UsageAndEmbeddedImages) {
    std::string out;
    // Exit code 2 means the command line itself was wrong: no command, no image or an unknown
    // command. Code 1 means the command was understood but its image could not be found or did not
    // pass.
    EXPECT_EQ(runTool("", &out), 2);
    EXPECT_EQ(runTool("validate", &out), 2);
    EXPECT_EQ(runTool("frobnicate @main", &out), 2);
    EXPECT_EQ(runTool("validate @nothing", &out), 1);
    EXPECT_EQ(runTool("validate /nonexistent/file.prj", &out), 1);
    EXPECT_NE(out.find("cannot open"), std::string::npos);
    EXPECT_EQ(runTool("validate @main", &out), 0) << out;
    EXPECT_EQ(runTool("validate @loading", &out), 0) << out;
    EXPECT_EQ(runTool("events @main", &out), 0) << out;
    EXPECT_NE(out.find("EndShow"), std::string::npos);
    // With the map of names linked in: names beside ids, the score's call of each event.
    EXPECT_NE(out.find(" world=0:space camera=0:approach clip=0:main "), std::string::npos) << out;
    EXPECT_NE(out.find("<- endShow show/main_timeline.cpp:"), std::string::npos) << out;
    const std::string dir = tempPath("export");
    EXPECT_EQ(runTool("export " + dir, &out), 0) << out;
    // Opened at its end, so tellg gives the file's size. It gives -1 if the open failed, so this
    // one check catches both a missing and an empty export.
    std::ifstream main(dir + "/main.prj", std::ios::binary | std::ios::ate);
    EXPECT_GT(main.tellg(), 0);
}
