// The event dispatcher: the band's letterboxing, progress and moving
// rectangles, active spans; EndShow through the shell's dispatch and the
// window-filling ClearBuffers.
#include "platform/gl.h"
#include "shell/engine.h"
#include "shell/shell.h"
#include "support/gl_context.h"
#include "support/play_events.h"
#include "timeline/event.h"

#include <gtest/gtest.h>
#include <cmath>

// Drives the event dispatcher at chosen clock values and checks the frame it hands to effect
// handlers. Two tests call computeEffectFrame directly, for the mapping from virtual rows and
// columns to pixels and for progress; the others make an offscreen context current and go through
// playEvents or the dispatch functions. Playback carries the active flags from one call to the
// next, so the order of calls decides whether an event counts as continuing.
static Event bandEvent(int start, int end, EventRect from, EventRect to) {
    Event e{};
    e.start = start;
    e.end = end;
    e.startRect = from;
    e.endRect = to;
    return e;
}

TEST(Dispatcher, LetterboxingMapsTheBand) {
    const EventRect band{0, 74, 799, 524};
    // Expected pixel edges. At 4:3, 800x600 keeps 450 of its 600 rows, leaving 75 above and below.
    // At 2:1, 1600x800 keeps 800 * 16/9 = 1422.2 columns, leaving 88.9 on either side, so the
    // edges round to 89 and 1511.
    struct Case {
        int width, height;
        float aspect;
        int left, top, right, bottom;
    } cases[] = {
        {800, 600, 4.0f / 3.0f, 0, 75, 800, 525},
        {1280, 720, 16.0f / 9.0f, 0, 0, 1280, 720},
        {1600, 800, 2.0f, 89, 0, 1511, 800},
    };
    for (const Case& c : cases) {
        EffectFrame f = computeEffectFrame(bandEvent(100, 200, band, band), 150, c.width,
                                           c.height, c.aspect);
        EXPECT_EQ(int32_t(f.left), c.left) << c.width;
        EXPECT_EQ(int32_t(f.top), c.top) << c.width;
        EXPECT_EQ(int32_t(f.right), c.right) << c.width;
        EXPECT_EQ(int32_t(f.bottom), c.bottom) << c.width;
        // Taken from the virtual rectangle, 799 by 450, so it is the same for all three windows.
        EXPECT_FLOAT_EQ(float(f.aspect), 799.0f / 450.0f);
    }
    // Scale and offset stay double: on a 4:3 monitor scaleY is 0.7500000019
    // and offsetY 74.9999994, so rows just below a half round down.
    struct NearHalf {
        int width, height;
        float aspect;
        int topFrom, topTo, top;  // virtual top at progress 0 and 1, pixel top at 0.5
    } nearHalves[] = {
        {800, 600, 4.0f / 3.0f, 74, 75, 75},  // virtual row 0.5: 75.4999999
        {800, 600, 4.0f / 3.0f, 75, 76, 76},  // row 1.5: 76.4999999
        {1680, 1050, 1.6f, 194, 194, 305},    // row 120: 304.5000000045
    };
    for (const NearHalf& c : nearHalves) {
        // Clock 150 in 100..200 is progress 0.5, so tops 74 and 75 meet at 74.5, half a row into
        // the band. In the 1680x1050 case 945 rows are drawn below a bar of 52.5, and row 120
        // lands at 52.5 + 120 * 945 / 450 = 304.5.
        EffectFrame f = computeEffectFrame(
            bandEvent(100, 200, {0, c.topFrom, 799, 524}, {0, c.topTo, 799, 524}), 150, c.width,
            c.height, c.aspect);
        EXPECT_EQ(int32_t(f.top), c.top) << c.width << " " << c.topFrom;
    }
}

TEST(Dispatcher, ProgressAndMovingRectangle) {
    Event e = bandEvent(100, 200, {0, 74, 0, 524}, {400, 74, 400, 524});
    EXPECT_EQ(float(computeEffectFrame(e, 100, 800, 600, 16.0f / 9.0f).progress), 0.0f);
    EXPECT_EQ(float(computeEffectFrame(e, 200, 800, 600, 16.0f / 9.0f).progress), 1.0f);
    EffectFrame half = computeEffectFrame(e, 150, 799, 600, 16.0f / 9.0f);
    EXPECT_EQ(int32_t(half.left), 200);  // virtual 200 on a 799-wide window
    // The frame is byte-packed: compare copies, not references to its fields.
    EXPECT_EQ(int32_t(half.timeMs), 1500);
    EXPECT_EQ(int32_t(half.startTime), 100);
    // A span of zero length has nothing to divide by; progress must come out as 0.
    Event instant = bandEvent(50, 50, {0, 74, 799, 524}, {0, 74, 799, 524});
    EXPECT_EQ(float(computeEffectFrame(instant, 50, 800, 600, 4.0f / 3.0f).progress), 0.0f);
}

// The handler leaves its results in these statics. lastFrame keeps its old value when no call is
// made, so it may be read only after a step that called the handler.
static int calls;
static EffectFrame lastFrame;
static void recordingHandler(const EffectFrame& f, uint8_t*) {
    ++calls;
    lastFrame = f;
}

TEST(Dispatcher, ActiveSpanAndContinuing) {
    useOffscreenContext();
    Event e = bandEvent(100, 200, {0, 74, 799, 524}, {0, 74, 799, 524});
    e.handler = recordingHandler;
    // Both ends of the span are inclusive. Step 201 leaves it, so the next call at 200 starts
    // afresh with continuing 0, and repeating 200 gives 1.
    struct Step {
        int clock;
        bool called;
        int continuing;
    } steps[] = {{99, false, 0}, {100, true, 0}, {150, true, 1}, {201, false, 0},
                 {200, true, 0}, {200, true, 1}};
    Playback state;
    for (const Step& s : steps) {
        calls = 0;
        playEvents(s.clock, &e, 1, state);
        EXPECT_EQ(calls, s.called ? 1 : 0) << s.clock;
        if (s.called) {
            EXPECT_EQ(lastFrame.continuing, s.continuing) << s.clock;
        }
    }
}

// EndShow only tells the dispatcher's caller; the shell's dispatch turns it
// into the end of the show, once.
TEST(Timeline, EndShowEndsTheShowThroughTheShell) {
    useOffscreenContext(64, 48);
    Event e{};
    e.start = 0;
    e.end = 100;
    e.type = EndShow;
    e.startRect = e.endRect = {0, 74, 799, 524};
    e.handler = effectTable[EndShow];
    shell.input = InputState{};
    Playback state;
    state.timeline.eventActive.resize(1);
    uint8_t* active = state.timeline.eventActive.data();
    EXPECT_TRUE(dispatchEvents(10, &e, active, 1, state.timeline, state.world));
    EXPECT_FALSE(shell.input.quitRequested);
    // Past its end the event reports nothing. This also takes it out of its span, so the shell's
    // dispatch below meets it as newly started.
    EXPECT_FALSE(dispatchEvents(200, &e, active, 1, state.timeline, state.world));
    dispatchShowEvents(10, &e, state.timeline.eventActive.data(), 1, state);
    EXPECT_TRUE(shell.input.quitRequested);
    shell.input = InputState{};
}

TEST(Timeline, ClearBuffersFillsTheWindow) {
    useOffscreenContext(64, 48);
    uint8_t red[6] = {255, 0, 0, 255, 1, 1};
    Event e{};
    e.start = 0;
    e.end = 100;
    e.type = ClearBuffers;
    e.startRect = e.endRect = {0, 74, 799, 524};
    e.params = red;
    e.handler = effectTable[ClearBuffers];
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    Playback state;
    playEvents(10, &e, 1, state);
    std::vector<uint8_t> pixels = readFramebuffer(64, 48);
    // At 4:3 a 16:9 picture in 64x48 is 36 rows high, with bars of 6 rows. Rows 0 and 47 would lie
    // in those bars, so red in the corners shows that the clear ignores the event's rectangle.
    for (int y : {0, 47})
        for (int x : {0, 63}) {
            const uint8_t* p = &pixels[(y * 64 + x) * 4];
            EXPECT_EQ(p[0], 255);
            EXPECT_EQ(p[1], 0);
        }
    // The clear colour is restored with the attributes afterwards.
    GLfloat colour[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, colour);
    EXPECT_EQ(colour[0], 0.0f);
}
