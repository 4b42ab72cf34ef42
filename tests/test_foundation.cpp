// Dispatcher numbers, capture sizes, math and the generator.
#include "anim/math.h"
#include "anim/random.h"
#include "platform/gl.h"
#include "shell/app.h"
#include "shell/shell.h"
#include "support/gl_context.h"
#include "support/play_events.h"
#include "timeline/capture.h"
#include "timeline/event.h"

#include <gtest/gtest.h>
#include <cmath>

// Small inputs with results worked out by hand pin down the arithmetic that playback rests on, and
// single events are then played to see what they do to the shell and the window. Events are built
// in place and go through playEvents, with a Playback carrying what has to last from one frame to
// the next. The tests that play events or run the main loop need the offscreen context first. The
// shell, the timeline and the generator are globals, so a test sets the parts it depends on before
// using them.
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
    struct Case {
        int width, height;
        float aspect;
        int left, top, right, bottom;
    } cases[] = {
        {800, 600, 4.0f / 3.0f, 0, 75, 800, 525},
        {1280, 720, 16.0f / 9.0f, 0, 0, 1280, 720},
        {1600, 800, 2.0f, 89, 0, 1511, 800},
    };
    // Start and end rectangles are equal, so only the window mapping counts. At 800x600 on 4:3 the
    // picture is 450 rows high with 75 above it, hence 75 to 525. At 1600x800 on 2:1 it is about
    // 1422 columns wide with 88.9 on each side, hence 89 to 1511.
    for (const Case& c : cases) {
        EffectFrame f = computeEffectFrame(bandEvent(100, 200, band, band), 150, c.width,
                                           c.height, c.aspect);
        EXPECT_EQ(int32_t(f.left), c.left) << c.width;
        EXPECT_EQ(int32_t(f.top), c.top) << c.width;
        EXPECT_EQ(int32_t(f.right), c.right) << c.width;
        EXPECT_EQ(int32_t(f.bottom), c.bottom) << c.width;
        // The aspect comes from the band's virtual size, 799 - 0 by 524 - 74, and is the same in
        // every window.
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
        EffectFrame f = computeEffectFrame(
            bandEvent(100, 200, {0, c.topFrom, 799, 524}, {0, c.topTo, 799, 524}), 150, c.width,
            c.height, c.aspect);
        EXPECT_EQ(int32_t(f.top), c.top) << c.width << " " << c.topFrom;
    }
}

TEST(Dispatcher, ProgressAndMovingRectangle) {
    // A rectangle of no width moves from 0 to 400, so its left edge alone shows the interpolation:
    // half way is 200.
    Event e = bandEvent(100, 200, {0, 74, 0, 524}, {400, 74, 400, 524});
    EXPECT_EQ(float(computeEffectFrame(e, 100, 800, 600, 16.0f / 9.0f).progress), 0.0f);
    EXPECT_EQ(float(computeEffectFrame(e, 200, 800, 600, 16.0f / 9.0f).progress), 1.0f);
    EffectFrame half = computeEffectFrame(e, 150, 799, 600, 16.0f / 9.0f);
    EXPECT_EQ(int32_t(half.left), 200);  // virtual 200 on a 799-wide window
    // The frame is byte-packed: compare copies, not references to its fields.
    EXPECT_EQ(int32_t(half.timeMs), 1500);
    EXPECT_EQ(int32_t(half.startTime), 100);
    // Start equals end here, so elapsed time over length would be 0/0; progress has to come out as
    // 0.
    Event instant = bandEvent(50, 50, {0, 74, 799, 524}, {0, 74, 799, 524});
    EXPECT_EQ(float(computeEffectFrame(instant, 50, 800, 600, 4.0f / 3.0f).progress), 0.0f);
}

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
    // The steps share one Playback, so their order matters. Both ends of the span draw. continuing
    // is 1 only if the previous step drew the event too: the gap at 201 makes the first 200 a
    // fresh start, and the second 200 continues it.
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
        // lastFrame still holds an older frame when the handler was not called.
        if (s.called) {
            EXPECT_EQ(lastFrame.continuing, s.continuing) << s.clock;
        }
    }
}

// The capture side is the smallest power of two not below the window side; an exact 256 stays 256.
TEST(Shell, CaptureSizes) {
    struct Case {
        int window, capture;
    } cases[] = {{1280, 2048}, {720, 1024}, {640, 1024}, {480, 512}, {256, 256}, {200, 256},
                 {800, 1024}, {600, 1024}};
    for (const Case& c : cases) EXPECT_EQ(captureSizeFor(c.window), c.capture) << c.window;
}

TEST(Shell, DemoClock) {
    EXPECT_EQ(demoClockFromSeconds(1.2349), 123);
    EXPECT_EQ(demoClockFromSeconds(1.2351), 124);
    EXPECT_EQ(demoClockFromSeconds(0.125), 12);  // ties to even
    // Milliseconds are cut, not rounded: 19 ms gives 1, while the seconds version rounds to
    // nearest. In the next line the unsigned difference 5 - 0xFFFFFFF0 wraps to 21 ms, which gives
    // 2.
    EXPECT_EQ(demoClockFromMilliseconds(1019, 1000), 1);
    EXPECT_EQ(demoClockFromMilliseconds(5, 0xFFFFFFF0u), 2);  // wraps like timeGetTime
}

TEST(Random, SequenceAfterSeedOne) {
    seedRandom(1);
    // These are the values rand() of the Visual C++ runtime gives after srand(1), so one extra
    // draw anywhere would shift all that follow.
    const int expected[] = {41, 18467, 6334, 26500, 19169};
    for (int v : expected) EXPECT_EQ(nextRandom(), v);
    randomState.state = 1;
    for (int i = 0; i < 1000; ++i) {
        float r = randomSigned();
        EXPECT_GE(r, -0.5f);
        EXPECT_LE(r, 0.5f);
    }
}

static void expectPoint(Vector3 p, float x, float y, float z) {
    // The tolerance is needed because the cosine of a float pi/2 is about -4e-8, not 0.
    EXPECT_NEAR(p.x, x, 1e-6);
    EXPECT_NEAR(p.y, y, 1e-6);
    EXPECT_NEAR(p.z, z, 1e-6);
}

TEST(Math, Rotations) {
    const float pi = 3.14159265f;
    // An axis of no length gives the exact identity, whatever the angle.
    Matrix4 id = matrixFromAxisAngle({0, 0, 0}, 1.0f);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(id.m[i], matrixIdentity().m[i]);
    expectPoint(transformPoint(matrixFromAxisAngle({0, 0, 1}, pi / 2), {1, 0, 0}), 0, 1, 0);
    Quaternion q{0, 0, std::sin(pi / 4), std::cos(pi / 4)};
    // The quaternion for 90 degrees about z takes x to -y, while the axis-angle matrix above takes
    // x to +y. The two turn opposite ways and can't be swapped for each other.
    expectPoint(transformPoint(matrixFromQuaternion(q), {1, 0, 0}), 0, -1, 0);
    expectPoint(transformPoint(matrixFromTRS({1, 0, 0}, {0, 0, 0, 1}, {2, 2, 2}), {1, 0, 0}), 3,
                0, 0);
    // Scale first, then rotate, then translate: x stretched by 2 turns to -y.
    expectPoint(transformPoint(matrixFromTRS({1, 0, 0}, q, {2, 1, 1}), {1, 0, 0}), 1, -2, 0);
    // y is stretched to 3, turned to +x, then moved by 1 in z. Turning before scaling would leave
    // x at 1.
    expectPoint(transformPoint(matrixFromTRS({0, 0, 1}, q, {1, 3, 1}), {0, 1, 0}), 3, 0, 1);
}

TEST(Math, InverseAndEdgeCases) {
    Matrix4 m = matrixTranslation(1, 2, 3);
    ASSERT_TRUE(matrixInverse(m));
    EXPECT_EQ(m.m[3], -1.0f);
    EXPECT_EQ(m.m[7], -2.0f);
    EXPECT_EQ(m.m[11], -3.0f);
    Matrix4 r = matrixMultiply(matrixFromAxisAngle({1, 2, 3}, 0.7f), matrixScaling(2, 3, 4));
    Matrix4 inv = r;
    ASSERT_TRUE(matrixInverse(inv));
    Matrix4 product = matrixMultiply(r, inv);
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(product.m[i], matrixIdentity().m[i], 1e-5);
    Matrix4 singular{};
    EXPECT_FALSE(matrixInverse(singular));  // zero pivot: guarded
    Vector3 zero = vectorNormalize({0, 0, 0});
    EXPECT_EQ(zero.x, 0.0f);
}

TEST(Math, SlerpAndBlend) {
    // Neither input has unit length, yet both ends must come out normalised.
    Quaternion a{0, 0, 0, 2}, b{0, 2, 0, 0};
    Quaternion s0 = quaternionSlerp(a, b, 0), s1 = quaternionSlerp(a, b, 1);
    EXPECT_FLOAT_EQ(s0.w, 1.0f);
    EXPECT_FLOAT_EQ(s1.y, 1.0f);
    Quaternion c{0, 0, 0, 1}, d{0, 0.3f, 0, 0.95f};  // closer than 1 radian: linear
    Quaternion h = quaternionSlerp(c, d, 0.5f);
    Quaternion lin = quaternionNormalize({0, 0.15f, 0, 0.975f});
    EXPECT_FLOAT_EQ(h.y, lin.y);
    Quaternion same = quaternionSlerp(c, c, 0.3f);  // dot rounding above 1 stays finite
    EXPECT_FALSE(std::isnan(same.w));
    // A negative dot product is taken as it is, not turned to the short way:
    // half way from 0 to 240 degrees about z is 120 degrees.
    const float s120 = std::sqrt(3.0f) / 2;
    Quaternion far = quaternionSlerp(c, {0, 0, s120, -0.5f}, 0.5f);
    // The short way round would give z = -0.5 and w = 0.866 instead.
    EXPECT_NEAR(far.z, s120, 1e-6);
    EXPECT_NEAR(far.w, 0.5f, 1e-6);
    // The four weights sum to 1, so equal control points must give back their own value for any t.
    for (float t : {0.0f, 0.3f, 1.0f}) EXPECT_NEAR(bsplineBlend(5, 5, 5, 5, t), 5.0f, 1e-5);
    // Each control point's own weight: (1-t)^3, 3t^3-6t^2+4, -3t^3+3t^2+3t+1, t^3 (sixths).
    const float t = 0.25f;
    // A single control point of 6 cancels the division by six and leaves its bare weight. At t =
    // 0.25 the four weights all differ, so swapped points would show.
    EXPECT_NEAR(bsplineBlend(6, 0, 0, 0, t), 0.421875f, 1e-6);
    EXPECT_NEAR(bsplineBlend(0, 6, 0, 0, t), 3.671875f, 1e-6);
    EXPECT_NEAR(bsplineBlend(0, 0, 6, 0, t), 1.890625f, 1e-6);
    EXPECT_NEAR(bsplineBlend(0, 0, 0, 6, t), 0.015625f, 1e-6);
}

// EndShow only tells the timeline; the shell's dispatch turns it into the
// end of the show, once.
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
    playEvents(10, &e, 1, state);
    EXPECT_TRUE(timeline.showEnded);
    EXPECT_FALSE(shell.input.quitRequested);
    // Cleared by hand so that the dispatch below has to raise it again itself, then turn it into
    // the quit request and clear it.
    timeline.showEnded = false;
    dispatchShowEvents(10, &e, state.timeline.eventActive.data(), 1, state);
    EXPECT_TRUE(shell.input.quitRequested);
    EXPECT_FALSE(timeline.showEnded);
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
    // A black window means that red can only come from the event, and this is also the clear
    // colour expected back at the end.
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    Playback state;
    playEvents(10, &e, 1, state);
    std::vector<uint8_t> pixels = readFramebuffer(64, 48);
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

TEST(Shell, EscapeTappedBetweenFramesEndsTheMainLoop) {
    useOffscreenContext(64, 48);
    // Press and release arrived in one pump: the key is up, the press is kept.
    shell.settings.music = 0;
    shell.input = InputState{};
    // Only the press is set, not a held key. A loop that looked at held keys alone would hang here
    // rather than fail.
    shell.input.keyPressed[VK_ESCAPE_] = true;
    runMainLoop();  // returns instead of looping for ever
    EXPECT_TRUE(shell.input.quitRequested);
    shell.input = InputState{};
}
