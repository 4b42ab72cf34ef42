// Screen-space effects: image quad, capture and feedback, mosaic cells, wave
// grid and grid warp. Numbers first, then each effect drawn over a known
// picture and compared with a stored reference image.
#include "anim/random.h"
#include "author/effect_writer.h"
#include "author/event_writer.h"
#include "platform/gl.h"
#include "project/project.h"
#include "support/gl_context.h"
#include "support/play_events.h"
#include "support/reference_image.h"
#include "texgen/texture.h"
#include "timeline/effect_table_entries.h"
#include "timeline/event.h"
#include "timeline/event_section.h"
#include "timeline/grid_warp.h"
#include "timeline/screen_params.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

constexpr int W = 800, H = 600;
// The band rectangle of the virtual canvas maps to these pixels at 800 x 600
// on a 4:3 monitor.
constexpr int bandLeft = 0, bandTop = 75, bandRight = 800, bandBottom = 525;

using Image = std::vector<uint8_t>;  // RGBA, top row first

// A picture with smooth gradients, hard edges and fine detail, so shifts,
// zooms and blurs all show.
Image knownPicture() {
    Image image(size_t(W) * H * 4);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            double r = 40 + 200.0 * x / (W - 1), g = 40 + 200.0 * y / (H - 1);
            double b = 128 + 100 * std::sin(x * 0.05) * std::cos(y * 0.04);
            if (((x / 50) + (y / 50)) % 2) r *= 0.7, g *= 0.7, b *= 0.7;
            const double d = std::hypot(x - 400.0, y - 300.0);
            if (d > 80 && d < 95) r = g = b = 255;
            if ((x + y) % 60 < 3) r = g = b = 0;
            uint8_t* p = &image[(size_t(y) * W + x) * 4];
            p[0] = uint8_t(r), p[1] = uint8_t(g), p[2] = uint8_t(b), p[3] = 255;
        }
    return image;
}

// Gradients only: the capture coordinates address the picture to about a
// pixel, which a smooth picture tolerates and hard edges would not.
Image smoothPicture() {
    Image image(size_t(W) * H * 4);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            uint8_t* p = &image[(size_t(y) * W + x) * 4];
            p[0] = uint8_t(20 + 220 * x / (W - 1)), p[1] = uint8_t(20 + 220 * y / (H - 1));
            p[2] = 100, p[3] = 255;
        }
    return image;
}

void drawImage(const Image& image) {
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
    Image bottomUp(image.size());
    const size_t row = size_t(W) * 4;
    for (int y = 0; y < H; ++y)
        std::memcpy(&bottomUp[(H - 1 - y) * row], &image[y * row], row);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // The lower-left corner of the window as the raster position.
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glRasterPos2f(-1, -1);
    glDrawPixels(W, H, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    glPopAttrib();
}

void fillScreen(uint8_t r, uint8_t g, uint8_t b) {
    glClearColor(r / 255.0f, g / 255.0f, b / 255.0f, 1);
    glClearDepth(1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glClearColor(0, 0, 0, 0);
}

const uint8_t* pixelAt(const Image& image, int x, int y) {
    return &image[(size_t(y) * W + x) * 4];
}

// Mean absolute RGB difference over a pixel rectangle.
double meanDifference(const Image& a, const Image& b, int left = 0, int top = 0, int right = W,
                      int bottom = H) {
    double sum = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            for (int c = 0; c < 3; ++c) sum += std::abs(pixelAt(a, x, y)[c] - pixelAt(b, x, y)[c]);
    return sum / (3.0 * (right - left) * (bottom - top));
}

// Events go through the writer and the event section reader, as in a Project.
Event* loadEvents(const std::vector<EventRecord>& records, TextureNode* textures = nullptr) {
    ByteWriter w;
    writeEventSection(w, records);
    StreamDiagnostics diag;
    ProjectStream s = makeStream(w.bytes.data(), w.bytes.size(), &diag);
    Event* events = nullptr;
    EXPECT_EQ(readEventSection(s, &events, nullptr, nullptr, textures, 0), int(records.size()));
    EXPECT_FALSE(diag.failed) << diag.error;
    return events;
}

// The show state the events of these tests draw with.
Playback state;

// Draws the events at clock 50 of their 0..100 span (progress 0.5).
void play(const std::vector<EventRecord>& records, TextureNode* textures = nullptr,
          int clock = 50) {
    Event* events = loadEvents(records, textures);
    playEvents(clock, events, int(records.size()), state);
}

EventRecord event(int type, std::vector<uint8_t> params, int track = 1,
                  EventRect rect = fullBand) {
    EventRecord e = effectEvent(type, 0, 100, track, std::move(params));
    e.startRect = e.endRect = rect;
    return e;
}

// A virtual rectangle that lands on (about) these pixels at 800 x 600, 4:3.
EventRect pixelRect(int left, int top, int right, int bottom) {
    auto x = [](int px) { return int(std::lrint(px * 799.0 / 800.0)); };
    return {x(left), top - 1, x(right), bottom - 1};
}

const Rgba white{255, 255, 255, 255};
const BlendLook replaceWhite = blendLook(white, white, blendOne, blendZero);

// A hand-made texture node: concentric rings with transparent corners.
TextureNode* ringTexture() {
    static TextureNode node{};
    if (node.glName) return &node;
    const int size = 64;
    Image pixels(size * size * 4);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const double d = std::hypot(x - 31.5, y - 31.5);
            uint8_t* p = &pixels[(y * size + x) * 4];
            const bool ring = int(d / 4) % 2 == 0;
            p[0] = ring ? 250 : 30;
            p[1] = uint8_t(4 * x);
            p[2] = ring ? 60 : 220;
            p[3] = d < 31 ? 255 : 0;
        }
    glGenTextures(1, &node.glName);
    glBindTexture(GL_TEXTURE_2D, node.glName);
    gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGBA, size, size, GL_RGBA, GL_UNSIGNED_BYTE,
                      pixels.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    node.textureId = 7;
    node.subId = 1;
    node.size = size;
    return &node;
}

Image slotTexture(int slot) {
    Image texels(size_t(captures.width) * captures.height * 4);
    glBindTexture(GL_TEXTURE_2D, captures.slots[slot].glName);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    return texels;
}

// References are stored at half size.
void expectMatchesReference(const std::string& name) {
    expectFramebufferMatches("effect_" + name, W, H, 2);
}

class ScreenEffects : public testing::Test {
protected:
    void SetUp() override {
        useOffscreenContext(W, H);
        timeline.monitorAspect = 4.0f / 3.0f;
        fillScreen(0, 0, 0);
    }
};

// --- numbers ----------------------------------------------------------------

TEST_F(ScreenEffects, CaptureOfTheBandSetsTheSlotCoordinates) {
    ASSERT_EQ(captures.width, 1024);
    ASSERT_EQ(captures.height, 1024);
    play({event(CaptureScreen, captureScreenParams(2))});
    const CaptureArea& slot = state.timeline.captureAreas[2];
    EXPECT_EQ(slot.s0, 0.0f);
    EXPECT_FLOAT_EQ(slot.s1, 800.2f / 1023);
    EXPECT_FLOAT_EQ(slot.t0, 526.5f / 1023);
    EXPECT_FLOAT_EQ(slot.t1, 76.0f / 1023);
}

// Captures after the first copy into the slot's storage: each shows the
// frame of its own time, and the texels beyond the window (columns 800 on,
// rows 600 on) stay as the first capture made them.
TEST_F(ScreenEffects, LaterCapturesReplaceThePictureInTheSameStorage) {
    const int slot = 3;
    captures.slots[slot].storageWidth = captures.slots[slot].storageHeight = 0;
    fillScreen(200, 10, 10);
    play({event(CaptureScreen, captureScreenParams(slot))});
    EXPECT_EQ(captures.slots[slot].storageWidth, captures.width);
    const Image first = slotTexture(slot);
    const Image picture = knownPicture();
    drawImage(picture);
    play({event(CaptureScreen, captureScreenParams(slot))});
    const Image second = slotTexture(slot);
    const int cw = captures.width;
    int wrong = 0, beyondChanged = 0;
    for (int y = 0; y < captures.height; ++y)
        for (int x = 0; x < cw; ++x) {
            const uint8_t* texel = &second[(size_t(y) * cw + x) * 4];
            if (x < W && y < H) {
                const uint8_t* want = pixelAt(picture, x, H - 1 - y);  // texture rows count upwards
                wrong += texel[0] != want[0] || texel[1] != want[1] || texel[2] != want[2];
            } else {
                beyondChanged += std::memcmp(texel, &first[(size_t(y) * cw + x) * 4], 4) != 0;
            }
        }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(beyondChanged, 0);
}

// Every effect that names a slot ignores indices outside 0..5: nothing is
// drawn, captured or changed.
TEST_F(ScreenEffects, SlotIndicesOutsideTheSixSlotsDoNothing) {
    const Image picture = knownPicture();
    MosaicCellsParams mosaic{50, 1, 16, 0.3f, 0.3f, 0.1f, 0, 0, 0, blendOne, blendZero, 0};
    struct Case {
        int type;
        std::vector<uint8_t> block;
        int slotOffset;
    } cases[] = {
        {CaptureScreen, captureScreenParams(0), 0},
        {ZoomEcho, feedbackParams(replaceWhite, 0, 3, 20), 16},
        {BlurPasses, feedbackParams(replaceWhite, 0, 3, 20), 16},
        {ContrastGlow, feedbackParams(replaceWhite, 0, 1, 1), 16},
        {ZoomBlur, feedbackParams(replaceWhite, 0, 3, 20), 16},
        {MosaicCells, mosaicCellsParams(mosaic), 29},
        {GridWarp, gridWarpParams(replaceWhite, 0, 1, 1, 0), 25},
    };
    CaptureSlot before[captureSlotCount];
    CaptureArea areasBefore[captureSlotCount];
    for (const Case& c : cases) {
        EXPECT_EQ(screenBlockWarning(c.type, c.block.data()), nullptr) << c.type;
        for (int slot : {6, 127, -1, -128}) {  // GridWarp reads these as 6, 127, 255, 128
            drawImage(picture);
            std::memcpy(before, captures.slots, sizeof before);
            std::memcpy(areasBefore, state.timeline.captureAreas, sizeof areasBefore);
            std::vector<uint8_t> block = c.block;
            block[c.slotOffset] = uint8_t(slot);
            EXPECT_NE(screenBlockWarning(c.type, block.data()), nullptr) << c.type;
            play({event(c.type, block)});
            EXPECT_EQ(std::memcmp(before, captures.slots, sizeof before), 0) << c.type;
            EXPECT_EQ(std::memcmp(areasBefore, state.timeline.captureAreas, sizeof areasBefore), 0)
                << c.type;
            EXPECT_EQ(meanDifference(readFramebuffer(W, H), picture), 0.0)
                << "type " << c.type << " slot " << slot;
        }
    }
}

TEST_F(ScreenEffects, ImageQuadColourRoundsHalvesToEven) {
    const int clocks[] = {0, 50, 100};
    const uint8_t expected[3][3] = {{0, 0, 255}, {128, 0, 128}, {255, 1, 0}};
    for (int k = 0; k < 3; ++k) {
        fillScreen(0, 0, 0);
        BlendLook look = blendLook({0, 0, 255, 255}, {255, 1, 0, 255}, blendOne, blendZero);
        play({event(ImageQuad, imageQuadParams(look, false))}, nullptr, clocks[k]);
        const Image frame = readFramebuffer(W, H);
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(pixelAt(frame, 400, 300)[c], expected[k][c]) << "clock " << clocks[k];
        EXPECT_EQ(pixelAt(frame, 400, 40)[0], 0);  // outside the band
    }
}

TEST_F(ScreenEffects, ImageQuadFallsBackAndKeepsTheAlphaTest) {
    // A reference that matched no texture draws the flat colour.
    BlendLook grey = blendLook({90, 90, 90, 255}, {90, 90, 90, 255}, blendOne, blendZero);
    play({event(ImageQuad, imageQuadParams(grey, true, 3, 3))}, ringTexture());
    EXPECT_EQ(pixelAt(readFramebuffer(W, H), 400, 300)[1], 90);
    // Alpha 0 at both ends: every fragment fails the alpha test, even with
    // blend factors that would replace the pixels.
    fillScreen(20, 40, 60);
    BlendLook clear = blendLook({255, 255, 255, 0}, {255, 255, 255, 0}, blendOne, blendZero);
    play({event(ImageQuad, imageQuadParams(clear, false))});
    EXPECT_EQ(pixelAt(readFramebuffer(W, H), 400, 300)[2], 60);
}

TEST_F(ScreenEffects, ZoomEchoWithCountZeroDrawsAndCapturesNothing) {
    fillScreen(200, 0, 0);
    play({event(CaptureScreen, captureScreenParams(1))});
    const Image captured = slotTexture(1);
    fillScreen(0, 0, 200);
    play({event(ZoomEcho, feedbackParams(replaceWhite, 1, 0, 50))});
    EXPECT_EQ(pixelAt(readFramebuffer(W, H), 400, 300)[2], 200);
    EXPECT_TRUE(slotTexture(1) == captured);
}

// Passes that do not zoom, and a single zoom-blur layer, redraw the captured
// rectangle where it was: a round trip through the slot coordinates.
TEST_F(ScreenEffects, UnzoomedRedrawsReproduceThePicture) {
    const Image picture = smoothPicture();
    struct Case {
        int type, count, amount;
    } cases[] = {{ZoomEcho, 3, 0}, {ZoomBlur, 1, 0}, {ZoomBlur, 1, 90}};
    for (const Case& c : cases) {
        drawImage(picture);
        std::vector<EventRecord> events =
            captureThen(0, event(c.type, feedbackParams(replaceWhite, 0, c.count, c.amount)));
        play(events);
        EXPECT_LT(meanDifference(readFramebuffer(W, H), picture, bandLeft, bandTop, bandRight,
                                 bandBottom),
                  3.0)
            << c.type;
    }
}

TEST_F(ScreenEffects, ZoomBlurWithAmountZeroDrawsTheOtherLayersAtTheCentre) {
    const Image picture = smoothPicture();
    drawImage(picture);
    const uint8_t* centre = pixelAt(picture, 400, 299);  // where (cs, ct) lands
    play(captureThen(0, event(ZoomBlur, feedbackParams(replaceWhite, 0, 3, 0))));
    const Image frame = readFramebuffer(W, H);
    for (int x : {10, 400, 790})
        for (int y : {80, 300, 520})
            for (int c = 0; c < 3; ++c) EXPECT_NEAR(pixelAt(frame, x, y)[c], centre[c], 2);
}

TEST_F(ScreenEffects, BlurPassesWithCountZeroChangesOnlyTheCoordinates) {
    fillScreen(200, 0, 0);
    play({event(CaptureScreen, captureScreenParams(3))});
    const Image captured = slotTexture(3);
    CaptureArea& area = state.timeline.captureAreas[3];
    area.s0 = area.t0 = 0.25f;
    area.s1 = area.t1 = 0.75f;
    fillScreen(0, 0, 200);
    const EventRect rect = pixelRect(100, 150, 700, 450);
    play({event(BlurPasses, feedbackParams(replaceWhite, 3, 0, 50), 1, rect)});
    EXPECT_EQ(pixelAt(readFramebuffer(W, H), 400, 300)[2], 200);
    EXPECT_TRUE(slotTexture(3) == captured);
    EXPECT_FLOAT_EQ(area.s0, 100.0f / 1023);
    EXPECT_FLOAT_EQ(area.s1, 700.2f / 1023);
    EXPECT_FLOAT_EQ(area.t0, 451.5f / 1023);
    EXPECT_FLOAT_EQ(area.t1, 151.0f / 1023);
}

// On a uniform grey g each modulate pass gives g * g and each add pass 2 * g,
// capturing in between: 140 -> 77 -> 23 -> 46 -> 92 -> 184.
TEST_F(ScreenEffects, ContrastGlowRunsModulateThenAddPasses) {
    struct Case {
        int modulate, add, value;
    } cases[] = {{2, 3, 184}, {2, 2, 92}, {3, 3, 16}, {0, 1, 255}, {0, 0, 140}};
    for (const Case& c : cases) {
        fillScreen(140, 140, 140);
        play({event(ContrastGlow, feedbackParams(replaceWhite, 4, c.modulate, c.add))});
        EXPECT_NEAR(pixelAt(readFramebuffer(W, H), 400, 300)[0], c.value, 2)
            << c.modulate << " + " << c.add;
    }
}

TEST_F(ScreenEffects, WaveGridWithZeroWeightsShowsOneTexel) {
    // Texel (0, 0) is red, the others differ; nearest filtering.
    static TextureNode node{};
    if (!node.glName) {
        const uint8_t texels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 9, 9, 9, 255};
        glGenTextures(1, &node.glName);
        glBindTexture(GL_TEXTURE_2D, node.glName);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        node.textureId = 4;
        node.size = 2;
    }
    WaveGridParams flat{};
    flat.look = replaceWhite;
    flat.speed = 3;
    for (float& f : flat.frequency) f = 1;
    flat.textured = 1;
    const EventRect rect = pixelRect(200, 150, 600, 450);
    Event* loaded = loadEvents({event(WaveGrid, waveGridParams(flat, 4, 0), 1, rect)}, &node);
    const EffectFrame frame = computeEffectFrame(*loaded, 50, W, H, timeline.monitorAspect);
    playEvents(50, loaded, 1, state);
    Image image = readFramebuffer(W, H);
    for (int x : {frame.left, 400, frame.right - 1})
        for (int y : {frame.top, 300, frame.bottom - 1}) {
            EXPECT_EQ(pixelAt(image, x, y)[0], 255) << x << "," << y;
            EXPECT_EQ(pixelAt(image, x, y)[1], 0) << x << "," << y;
        }
    // The grid spans exactly the rectangle.
    EXPECT_EQ(pixelAt(image, frame.right + 1, 300)[0], 0);
    EXPECT_EQ(pixelAt(image, 400, frame.bottom + 1)[0], 0);

    // Lit and flat-coloured: the normal (0, 0, -1) faces away from the light,
    // leaving only the global ambient term 0.2 * 0.2 of the colour.
    fillScreen(0, 0, 0);
    flat.lit = 1;
    flat.textured = 0;
    play({event(WaveGrid, waveGridParams(flat, 4, 0), 1, rect)}, &node);
    image = readFramebuffer(W, H);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(pixelAt(image, 400, 300)[c], 10, 1);
}

// The undistorted mapping s = s0' + width * fi, t = t0' + height * fj.
void expectIdentity(const WarpGrid& g, int mode, float amount, const CaptureArea& slot) {
    const double s0 = slot.s0 + 0.002, s1 = slot.s1 - 0.002;
    const double t0 = slot.t0 - 0.002, t1 = slot.t1 + 0.002;
    const int columns = mode == 4 ? warpColumns - 1 : warpColumns;
    const int rows = mode == 4 ? warpRows - 1 : warpRows;
    int wrong = 0;
    for (int i = 0; i < columns; ++i)
        for (int j = 0; j < rows; ++j) {
            const double fi = i / 64.0, fj = j / 48.0;
            if (std::abs(g.points[i][j].s - (s0 + (s1 - s0) * fi)) > 1e-4 ||
                std::abs(g.points[i][j].t - (t0 + (t1 - t0) * fj)) > 1e-4)
                ++wrong;
        }
    EXPECT_EQ(wrong, 0) << "mode " << mode << " amount " << amount;
}

// The table as start-up builds it: from the generator's initial state.
void buildStartupJitterTable() {
    const uint32_t saved = randomState.state;
    randomState.state = 1;
    buildJitterTable(0, 0.4140625f, 0.78125f, 1.0f);
    randomState.state = saved;
}

const CaptureArea bandSlot{0.0f, 526.5f / 1023, 800.2f / 1023, 76.0f / 1023};

TEST(GridWarp, IdentityAtAmountZeroAndWhereTheModesDieAway) {
    WarpGrid g;
    for (int mode = 0; mode <= 6; ++mode) {
        ASSERT_TRUE(fillWarpGrid(g, mode, 0, bandSlot.s0, bandSlot.t0, bandSlot.s1, bandSlot.t1));
        expectIdentity(g, mode, 0, bandSlot);
    }
    for (int mode : {1, 2, 3, 4, 6}) {
        fillWarpGrid(g, mode, 1, bandSlot.s0, bandSlot.t0, bandSlot.s1, bandSlot.t1);
        expectIdentity(g, mode, 1, bandSlot);
    }
    for (int mode : {7, 8, 255}) EXPECT_FALSE(fillWarpGrid(g, mode, 0.5f, 0, 1, 1, 0));
}

TEST(GridWarp, AmountsOutsideTheRangeActAsTheNearestEnd) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        float outside, inside;
    } cases[] = {{-0.5f, 0}, {-1e30f, 0}, {nan, 0}, {1.5f, 1}, {1e30f, 1}};
    for (int mode = 0; mode <= 6; ++mode)
        for (const auto& c : cases) {
            WarpGrid a, b;
            std::memset(&a, 0, sizeof a);
            std::memset(&b, 0, sizeof b);
            fillWarpGrid(a, mode, c.outside, bandSlot.s0, bandSlot.t0, bandSlot.s1, bandSlot.t1);
            fillWarpGrid(b, mode, c.inside, bandSlot.s0, bandSlot.t0, bandSlot.s1, bandSlot.t1);
            EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << mode << " " << c.outside;
        }
}

TEST(GridWarp, WindowsAndCentres) {
    buildStartupJitterTable();
    const double s0 = bandSlot.s0 + 0.002, s1 = bandSlot.s1 - 0.002;
    const double t0 = bandSlot.t0 - 0.002, t1 = bandSlot.t1 + 0.002;
    WarpGrid g;
    auto outside = [&](int columns, int rows) {
        int count = 0;
        for (int i = 0; i < columns; ++i)
            for (int j = 0; j < rows; ++j)
                count += g.points[i][j].s < float(s0) || g.points[i][j].s > float(s1) ||
                         g.points[i][j].t < float(t1) || g.points[i][j].t > float(t0);
        return count;
    };
    for (float amount : {0.3f, 0.5f, 1.0f}) {
        fillWarpGrid(g, 0, amount, bandSlot.s0, bandSlot.t0, bandSlot.s1, bandSlot.t1);
        EXPECT_EQ(outside(warpColumns, warpRows), 0) << amount;  // waves are clamped
    }
    fillWarpGrid(g, 4, 0.5f, bandSlot.s0, bandSlot.t0, bandSlot.s1, bandSlot.t1);
    EXPECT_GT(outside(warpColumns - 1, warpRows - 1), 0);  // tiles are not
    for (int mode : {1, 2, 5}) {
        fillWarpGrid(g, mode, 0.5f, bandSlot.s0, bandSlot.t0, bandSlot.s1, bandSlot.t1);
        EXPECT_NEAR(g.points[32][24].s, (s0 + s1) / 2, 1e-6) << mode;
        EXPECT_NEAR(g.points[32][24].t, (t0 + t1) / 2, 1e-6) << mode;
    }
    // The ripple pulls even the centre point by 0.2 sin^2(A) sin^2(P) along
    // angle 0, except where the phase P puts it on a node.
    fillWarpGrid(g, 6, 0.5f, bandSlot.s0, bandSlot.t0, bandSlot.s1, bandSlot.t1);
    const double pull = 0.2 * std::pow(std::sin(0.5 * 6.981111), 2);
    EXPECT_NEAR(g.points[32][24].s, s0 + (0.5 - pull) * (s1 - s0), 1e-6);
    EXPECT_NEAR(g.points[32][24].t, (t0 + t1) / 2, 1e-6);
    // The modes that swell and die away are strongest near amount 0.5.
    WarpGrid identity;
    fillWarpGrid(identity, 1, 0, bandSlot.s0, bandSlot.t0, bandSlot.s1, bandSlot.t1);
    fillWarpGrid(g, 1, 0.5f, bandSlot.s0, bandSlot.t0, bandSlot.s1, bandSlot.t1);
    EXPECT_GT(std::abs(g.points[0][0].s - identity.points[0][0].s), 0.05);
}

TEST(GridWarp, JitterTableFromTheInitialGeneratorState) {
    buildStartupJitterTable();
    // The generator's first draws are 41, 18467, 6334, 26500, 19169, 15724.
    const double step = 6.103515625e-6;
    EXPECT_EQ(jitterTable.jx[0][0], 0.0);  // 41 would move left of column 0
    EXPECT_EQ(jitterTable.jy[0][0], (18467 - 16384) * step);
    EXPECT_EQ(jitterTable.jx[0][1], 0.0);
    EXPECT_EQ(jitterTable.jy[0][1], (26500 - 16384) * step);
    EXPECT_EQ(jitterTable.jx[0][2], (19169 - 16384) * step);
    EXPECT_EQ(jitterTable.jy[0][2], (15724 - 16384) * step);
    for (int l = 0; l < warpColumns; ++l)
        for (int k = 0; k < warpRows; ++k) {
            ASSERT_LE(std::abs(jitterTable.jx[l][k]), 0.1);
            ASSERT_LE(std::abs(jitterTable.jy[l][k]), 0.1);
        }
    for (int k = 0; k < warpRows; ++k) EXPECT_LE(jitterTable.jx[64][k], 0.0);  // right edge
}

TEST_F(ScreenEffects, GridWarpModeSevenDrawsNothing) {
    const Image picture = knownPicture();
    drawImage(picture);
    play(captureThen(0, event(GridWarp, gridWarpParams(replaceWhite, 7, 0.5f, 0.5f, 0))));
    EXPECT_EQ(meanDifference(readFramebuffer(W, H), picture), 0.0);
}

TEST_F(ScreenEffects, MosaicCellsDependOnlyOnSeedPhaseAndRadius) {
    const Image picture = knownPicture();
    auto mosaic = [&](MosaicCellsParams p, int clock) {
        drawImage(picture);
        glClear(GL_DEPTH_BUFFER_BIT);
        play(captureThen(0, event(MosaicCells, mosaicCellsParams(p))), nullptr, clock);
        return readFramebuffer(W, H);
    };
    MosaicCellsParams p{120, 9, 20, 0.3f, 0.3f, 0.2f, 0, 255, 0, blendOne, blendZero, 0};
    const Image first = mosaic(p, 50);
    EXPECT_GT(meanDifference(first, picture), 5.0);
    EXPECT_EQ(mosaic(p, 50), first);       // the same seed: the same cells
    EXPECT_NE(mosaic(p, 30), first);       // the phase moves the sites
    p.jitter = 0;
    EXPECT_EQ(mosaic(p, 0), mosaic(p, 100));  // no jitter: the phase changes nothing
    p.cellCount = 0;
    EXPECT_EQ(meanDifference(mosaic(p, 50), picture), 0.0);
    // Parameters that would loop for very long finish within their bounds.
    p.cellCount = INT_MAX;
    p.jitter = std::numeric_limits<float>::quiet_NaN();
    mosaic(p, 50);
    p.jitter = 1e30f;
    mosaic(p, 50);
}

// --- pictures -----------------------------------------------------------

TEST_F(ScreenEffects, ImageQuadPicture) {
    drawImage(knownPicture());
    BlendLook look = blendLook({255, 255, 255, 255}, {255, 128, 0, 128}, blendSrcAlpha,
                               blendOneMinusSrcAlpha);
    play({event(ImageQuad, imageQuadParams(look, true, 7, 1), 1, pixelRect(250, 150, 550, 450)),
          event(ImageQuad,
                imageQuadParams(blendLook({0, 0, 0, 0}, {0, 0, 0, 255}, blendSrcAlpha,
                                          blendOneMinusSrcAlpha),
                                false),
                2, pixelRect(600, 100, 780, 500))},
         ringTexture());
    expectMatchesReference("image_quad");
}

// The texture-coordinate step of ZoomEcho's second pass, read back through
// GL feedback, for a window of width x height (the capture stays 1024 wide).
static void zoomEchoStep(int width, int height, double* du, double* dv) {
    std::vector<uint8_t> params = feedbackParams(replaceWhite, 0, 2, 40);
    EffectFrame f{};
    f.left = 0, f.top = 20, f.right = 800, f.bottom = 420;  // inside every window tried
    f.windowWidth = width;
    f.windowHeight = height;
    f.timeline = &state.timeline;
    std::vector<GLfloat> feedback(256);
    glFeedbackBuffer(GLsizei(feedback.size()), GL_3D_COLOR_TEXTURE, feedback.data());
    glRenderMode(GL_FEEDBACK);
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    setPixelProjection();
    zoomEchoEffect(f, params.data());
    glPopAttrib();
    const int values = glRenderMode(GL_RENDER);
    // Each triangle: token, vertex count, then x y z, r g b a, s t r q per vertex.
    constexpr int perTriangle = 2 + 3 * 11;
    ASSERT_EQ(values, 4 * perTriangle);
    const GLfloat* first = &feedback[2];                   // pass 0, top left
    const GLfloat* second = &feedback[2 * perTriangle + 2];  // pass 1, top left
    EXPECT_EQ(first[0], second[0]);
    *du = double(second[7]) - first[7];
    *dv = double(first[8]) - second[8];
}

TEST_F(ScreenEffects, ZoomEchoStepsFollowTheWindowsWidthAndHeight) {
    double du = 0, dv = 0, du2 = 0, dv2 = 0, du3 = 0, dv3 = 0;
    zoomEchoStep(800, 600, &du, &dv);
    zoomEchoStep(800, 450, &du2, &dv2);
    zoomEchoStep(1000, 600, &du3, &dv3);
    ASSERT_GT(du, 0);
    ASSERT_GT(dv, 0);
    EXPECT_NEAR(du2 / du, 1.0, 1e-5);
    EXPECT_NEAR(dv2 / dv, 0.75, 1e-5);
    EXPECT_NEAR(du3 / du, 1.25, 1e-5);
    EXPECT_NEAR(dv3 / dv, 1.0, 1e-5);
}

// What a World drawn before leaves: the depth test on and the depth buffer
// nearer than anything the capture effects draw, which they must ignore.
void leaveNearDepthTestOn() {
    glClearDepth(0);
    glClear(GL_DEPTH_BUFFER_BIT);
    glClearDepth(1);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
}

TEST_F(ScreenEffects, ZoomEchoPicture) {
    drawImage(knownPicture());
    leaveNearDepthTestOn();
    BlendLook look = blendLook({255, 255, 255, 90}, {255, 255, 255, 90}, blendSrcAlpha,
                               blendOneMinusSrcAlpha);
    play(captureThen(0, event(ZoomEcho, feedbackParams(look, 0, 10, 60))));
    expectMatchesReference("zoom_echo");
}

TEST_F(ScreenEffects, BlurPassesPicture) {
    drawImage(knownPicture());
    leaveNearDepthTestOn();
    BlendLook look = blendLook(white, white, blendSrcAlpha, blendOneMinusSrcAlpha);
    // Centred vertically, and away from the window's right edge: the taps of
    // a blur over the band would read the capture beyond the window.
    play({event(BlurPasses, feedbackParams(look, 1, 6, 120), 1, pixelRect(100, 150, 700, 450))});
    expectMatchesReference("blur_passes");
}

TEST_F(ScreenEffects, ContrastGlowPicture) {
    drawImage(knownPicture());
    leaveNearDepthTestOn();
    play({event(ContrastGlow, feedbackParams(replaceWhite, 2, 1, 1))});
    expectMatchesReference("contrast_glow");
}

TEST_F(ScreenEffects, ZoomBlurPicture) {
    drawImage(knownPicture());
    leaveNearDepthTestOn();
    BlendLook look = blendLook({255, 255, 255, 60}, {255, 255, 255, 60}, blendSrcAlpha,
                               blendOneMinusSrcAlpha);
    play(captureThen(3, event(ZoomBlur, feedbackParams(look, 3, 16, 80))));
    expectMatchesReference("zoom_blur");
}

TEST_F(ScreenEffects, MosaicCellsPicture) {
    drawImage(knownPicture());
    MosaicCellsParams p{300, 7, 24, 0.2f, 0.3f, 0.05f, 0, 255, 0, blendOne, blendZero, 4};
    play(captureThen(4, event(MosaicCells, mosaicCellsParams(p))));
    expectMatchesReference("mosaic_cells");
}

TEST_F(ScreenEffects, WaveGridPicture) {
    drawImage(knownPicture());
    WaveGridParams p{};
    p.look = blendLook(white, {255, 255, 255, 200}, blendSrcAlpha, blendOneMinusSrcAlpha);
    p.speed = 2;
    const float column[4] = {8, -5, 6, 4}, row[4] = {4, 7, -6, 5};
    const float frequency[4] = {1, 1.3f, 0.7f, 1.1f}, rate[4] = {1, 2, -1, 1.5f};
    std::memcpy(p.columnWeight, column, sizeof column);
    std::memcpy(p.rowWeight, row, sizeof row);
    std::memcpy(p.frequency, frequency, sizeof frequency);
    std::memcpy(p.phaseRate, rate, sizeof rate);
    // Lit and flat, lit and textured, textured only.
    WaveGridParams litFlat = p, litTextured = p, textured = p;
    litFlat.lit = litTextured.lit = 1;
    litTextured.textured = textured.textured = 1;
    play({event(WaveGrid, waveGridParams(litFlat, 7, 1), 1, pixelRect(10, 100, 260, 500)),
          event(WaveGrid, waveGridParams(litTextured, 7, 1), 2, pixelRect(275, 100, 525, 500)),
          event(WaveGrid, waveGridParams(textured, 7, 1), 3, pixelRect(540, 100, 790, 500))},
         ringTexture());
    expectMatchesReference("wave_grid");
}

// All seven modes at amount 0.5, each in its own tile, and mode 7 (nothing)
// in the last tile.
TEST_F(ScreenEffects, GridWarpPicture) {
    drawImage(knownPicture());
    std::vector<EventRecord> events = {
        event(CaptureScreen, captureScreenParams(5), 0),
        event(ClearBuffers, clearBuffersParams(0, 0, 0, 255, true, true), 1)};
    for (int mode = 0; mode < 8; ++mode) {
        const int column = mode % 4, row = mode / 4;
        const EventRect tile = pixelRect(column * 200 + 4, 80 + row * 222, column * 200 + 196,
                                         80 + row * 222 + 214);
        events.push_back(
            event(GridWarp, gridWarpParams(replaceWhite, mode, 0.5f, 0.5f, 5), 2, tile));
    }
    play(events);
    expectMatchesReference("grid_warp");
}

}  // namespace

TEST(Capture, SizesArePowersOfTwoCoveringTheWindow) {
    struct Case {
        int window, capture;
    } cases[] = {{1280, 2048}, {720, 1024}, {640, 1024}, {480, 512}, {256, 256}, {200, 256},
                 {800, 1024}, {600, 1024}};
    for (const Case& c : cases) EXPECT_EQ(captureSizeFor(c.window), c.capture) << c.window;
}
