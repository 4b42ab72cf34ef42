// What the tool tells its user: ids and names given on its command line,
// and the progress bar it draws on a terminal.
#include "tool/names.h"
#include "tool/progress.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Numbers over the whole id range are ids; one past either end is taken
// for a name, which without a map of names is refused.
TEST(ToolNames, NumbersInTheIdRangeAreIds) {
    const ImageNames none{false, {}, "build/x.names", "no file"};
    struct Case {
        const char* text;
        bool isId;
    } cases[] = {{"0", true},       {"-32768", true}, {"65535", true},
                 {"-32769", false}, {"65536", false}, {"12a", false}};
    for (const Case& c : cases) {
        int id = -1;
        std::string error;
        EXPECT_EQ(resolveId(none, NameKind::world, c.text, -1, id, &error), c.isId) << c.text;
        if (c.isId) {
            EXPECT_EQ(std::to_string(id), c.text);
        } else {
            EXPECT_NE(error.find("no file"), std::string::npos) << error;
        }
    }
}

// A name nothing is near lists the names there are when they are few (at
// most twelve), and not when there are more.
TEST(ToolNames, UnknownNameListsUpToTwelveNames) {
    for (int count : {12, 13}) {
        ImageNames names;
        names.present = true;
        for (int i = 0; i < count; ++i) {
            NamedThing t;
            t.kind = NameKind::texture;
            t.id = i;
            t.name = "t" + std::to_string(i);
            names.map.things.push_back(t);
        }
        int id = -1;
        std::string error;
        EXPECT_FALSE(resolveId(names, NameKind::texture, "somethingelse", -1, id, &error));
        EXPECT_EQ(error.find("did you mean"), std::string::npos) << error;
        const bool listed = error.find("t0, t1, t2") != std::string::npos;
        EXPECT_EQ(listed, count == 12) << error;
        if (count == 12) {
            EXPECT_NE(error.find(", t11)"), std::string::npos) << error;
        }
    }
}

// On a terminal the bar is 30 wide, filled in proportion to what is done.
TEST(ToolProgress, TerminalBarFillsInProportion) {
    struct Case {
        int done;
        const char* bar;
    } cases[] = {{0, "[                              ] 0/30 frames"},
                 {10, "[##########                    ] 10/30 frames"},
                 {30, "[##############################] 30/30 frames"}};
    for (const Case& c : cases) {
        Progress p = startProgress("frames");
        p.terminal = true;
        testing::internal::CaptureStderr();
        updateProgress(p, c.done, 30);
        const std::string text = testing::internal::GetCapturedStderr();
        EXPECT_EQ(text.rfind(std::string("\r") + c.bar, 0), 0u) << text;
    }
}

}  // namespace
