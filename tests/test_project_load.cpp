// The load sequence: the loading display's gate and repaints while a
// Project loads, Escape cancelling it.
#include "author/project_writer.h"
#include "project/project.h"
#include "shell/loading_display.h"
#include "shell/shell.h"
#include "support/gl_context.h"
#include "timeline/event.h"

#include <gtest/gtest.h>

static uint32_t fakeNow = 0;
static int loadingFrames = 0;
static int32_t loadingFrameMs = -1;
static void countFrame(const EffectFrame& f, uint8_t*) {
    ++loadingFrames;
    loadingFrameMs = f.timeMs;
}

// A loading show of one event that counts its frames, shown by the loading
// display on the fake clock; the load's state is reset when it goes.
struct CountingLoadingShow {
    Event show{};
    ProjectLists loading;
    CountingLoadingShow() {
        useOffscreenContext(64, 48);
        show.end = 1000;
        show.handler = countFrame;
        loading.events = &show;
        loading.eventCount = 1;
        loading.playback.timeline.eventActive.assign(1, 0);
        loadState.loadingShow = &loading;
        loadState.loadingDisplayOn = true;
        loadState.clock = [] { return fakeNow; };
    }
    ~CountingLoadingShow() { loadState = LoadState{}; }
};

TEST(LoadSequence, ProgressGateAndFirstRepaint) {
    CountingLoadingShow display;

    // A load starts with the gate open: its first report repaints.
    fakeNow = 5000;
    std::vector<uint8_t> image = assembleProject(ProjectImage{});
    ProjectStream s = makeStream(image.data(), image.size());
    ProjectLists lists;
    loadProjectWithDisplay(s, lists);
    loadingFrames = 0;
    reportLoadProgress(0.1f);
    EXPECT_EQ(loadingFrames, 1);
    fakeNow += 100;
    reportLoadProgress(0.2f);
    EXPECT_EQ(loadingFrames, 1);  // 100 ms after the repaint: gated
    fakeNow += 1;
    reportLoadProgress(0.2996f);
    EXPECT_EQ(loadingFrames, 2);  // 101 ms: repaints
    // The loading show's ten seconds follow the progress, to the nearest hundredth.
    EXPECT_EQ(loadingFrameMs, 3000);

    loadState.loadingDisplayOn = false;
    fakeNow += 1000;
    reportLoadProgress(0.4f);
    EXPECT_EQ(loadingFrames, 2);  // the loading show's own load shows nothing
}

// A fake window-event queue: pendingEvents events wait; the last one, with
// escapeLast, is an Escape press.
static int pendingEvents = 0;
static bool escapeLast = false;
static int pumpFakeQueue(InputState& input, int maxEvents) {
    int handled = 0;
    while (pendingEvents > 0 && (maxEvents < 0 || handled < maxEvents)) {
        --pendingEvents;
        ++handled;
        if (pendingEvents == 0 && escapeLast) input.keyPressed[VK_ESCAPE_] = true;
    }
    return handled;
}

// Drives reports every 10 ms for loadMs of fake time; returns the frames drawn.
static int framesOfLoad(int loadMs) {
    loadingFrames = 0;
    fakeNow = 20000;
    loadState.lastDisplayTime = fakeNow - 101;  // as loadProject opens the gate
    for (int t = 0; t < loadMs; t += 10, fakeNow += 10) reportLoadProgress(float(t) / loadMs);
    return loadingFrames;
}

TEST(LoadSequence, PendingEventsDoNotStarveTheLoadingFrames) {
    CountingLoadingShow display;
    loadState.pumpEvents = pumpFakeQueue;
    for (int n : {2, 5, 11}) {
        pendingEvents = 10;  // what a window that has just opened holds
        EXPECT_GE(framesOfLoad(n * 100), n - 1) << n;
        EXPECT_EQ(pendingEvents, 0) << n;
    }
}

// Escape cancels the load (the player then ends); the display answers so
// as soon as it sees the key, even behind other pending events.
TEST(LoadSequence, EscapeCancelsTheLoad) {
    useOffscreenContext(64, 48);
    loadState.loadingDisplayOn = true;
    loadState.clock = [] { return fakeNow; };
    loadState.pumpEvents = pumpFakeQueue;
    pendingEvents = 10;
    escapeLast = true;
    fakeNow = 20000;
    loadState.lastDisplayTime = fakeNow - 101;
    EXPECT_FALSE(reportLoadProgress(0.5f));  // one gated report
    EXPECT_EQ(pendingEvents, 0);
    escapeLast = false;

    // A tap counts as well as a hold.
    shell.input = InputState{};
    shell.input.keyPressed[VK_ESCAPE_] = true;
    EXPECT_FALSE(reportLoadProgress(0.5f));

    // While the display is off nothing cancels.
    loadState.loadingDisplayOn = false;
    EXPECT_TRUE(reportLoadProgress(0.5f));
    shell.input = InputState{};
    loadState = LoadState{};
}
