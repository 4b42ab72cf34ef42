// The show's frame-to-frame state is one value: a copy of it is a snapshot,
// and assigning the copy back replays the frames that followed it.
#include "data/embedded.h"
#include "platform/gl.h"
#include "project/project.h"
#include "shell/app.h"
#include "shell/shell.h"
#include "support/gl_context.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

constexpr int W = 320, H = 240;

ProjectLists& mainShow() {
    static ProjectLists* show = [] {
        useOffscreenContext(W, H);
        auto* lists = new ProjectLists;
        EmbeddedImage main = embeddedMainProject();
        loadProjectImage(main.data, main.size, *lists);
        return lists;
    }();
    useOffscreenContext(W, H);
    return *show;
}

// The frames at from, from + step, ... up to to (hundredths of a second).
std::vector<std::vector<uint8_t>> play(ProjectLists& show, int32_t from, int32_t to, int32_t step) {
    std::vector<std::vector<uint8_t>> frames;
    for (int32_t clock = from; clock <= to; clock += step) {
        drawShowFrame(clock, show);
        frames.push_back(readFramebuffer(W, H));
    }
    return frames;
}

}  // namespace

// A copy taken mid-show and assigned back replays the frames after it, and
// the copy taken at the start replays the show's beginning: particles,
// emitter clocks, kept camera, capture areas, event flags and generator all
// travel in it. Around 40 s the fountains spawn and the captured frames are
// redrawn.
TEST(Playback, AssigningACopyBackReplaysTheFramesAfterIt) {
    ProjectLists& show = mainShow();
    const Playback start = show.playback;
    const auto opening = play(show, 0, 400, 40);
    play(show, 500, 4000, 100);
    const Playback middle = show.playback;
    const auto after = play(show, 4010, 4400, 30);
    play(show, 4430, 5200, 70);

    show.playback = middle;
    EXPECT_TRUE(play(show, 4010, 4400, 30) == after);
    show.playback = start;
    EXPECT_TRUE(play(show, 0, 400, 40) == opening);
}

// The start copy is what a fresh load leaves: after a restart the show
// plays exactly as a second load of the same image does.
TEST(Playback, TheStartCopyIsAFreshLoad) {
    ProjectLists& show = mainShow();
    const Playback start = show.playback;
    play(show, 0, 4500, 100);
    show.playback = start;
    ProjectLists again;
    EmbeddedImage main = embeddedMainProject();
    loadProjectImage(main.data, main.size, again);
    const auto fresh = play(again, 0, 4500, 90);
    releaseProject(again);
    EXPECT_TRUE(play(show, 0, 4500, 90) == fresh);
}
