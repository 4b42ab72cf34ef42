// Shape operators against their literal models and the cases that pin them.
#include "support/operator_harness.h"
#include "support/texgen_literal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

struct ShapeOperator {
    const char* name;
    TextureOperator op;
    LiteralOperator model;
    int paramCount;
};

const ShapeOperator shapeOperators[] = {
    {"FillRect", fillRectOp, literal::fillRect, 4},
    {"RingShape", ringShapeOp, literal::ringShape, 4},
    {"RoundRect", roundRectOp, literal::roundRect, 5},
};

uint32_t grey(int v) { return uint32_t(v) * 0x01010101u; }

}  // namespace

TEST(ShapeOperators, EqualLiteralModelsOnRandomParameters) {
    std::mt19937 gen(5);
    for (int size : {32, 64, 256, 512, 1024})
        for (const ShapeOperator& s : shapeOperators)
            for (int trial = 0; trial < (size >= 512 ? 3 : 12); ++trial) {
                setTextureSize(size);
                fillLayerRandom(3, gen());
                std::vector<uint8_t> params(s.paramCount);
                for (uint8_t& b : params) b = uint8_t(gen());
                if (trial == 0 && s.paramCount == 5) params[4] = 255;
                const ImageDiff diff =
                    compareImages(runOperator(s.op, 3, params), runLiteral(s.model, 3, params));
                EXPECT_EQ(diff.count, 0) << s.name << " size " << size << " params " << int(params[0])
                                         << "," << int(params[1]) << "," << int(params[2]) << ","
                                         << int(params[3]) << " first at " << diff.x << "," << diff.y;
            }
}

TEST(ShapeOperators, ScatterShapesEqualsLiteralModel) {
    std::mt19937 gen(11);
    struct Case {
        int size, maxCount;
    } cases[] = {{32, 300}, {64, 200}, {256, 120}, {1024, 6}};
    for (const Case& c : cases)
        for (int trial = 0; trial < 8; ++trial) {
            setTextureSize(c.size);
            const int count = int(gen() % c.maxCount);
            std::vector<uint8_t> params = {uint8_t(count), uint8_t(count >> 8), uint8_t(gen()),
                                           uint8_t(gen()), uint8_t(trial & 1), uint8_t(gen() % 64),
                                           uint8_t(gen()), uint8_t(gen())};
            if (trial == 2) params[6] = params[5];  // equal sizes
            const ImageDiff diff = compareImages(runOperator(scatterShapesOp, 0, params),
                                                 runLiteral(literal::scatterShapes, 0, params));
            EXPECT_EQ(diff.count, 0) << "size " << c.size << " count " << count << " kind "
                                     << int(params[4]) << " at " << diff.x << "," << diff.y;
        }
    // Seed 67 draws 257 first: a size of 257 * 255 / 32767 = 2 (not 1, as a
    // division by 32768 would give).
    setTextureSize(256);
    const std::vector<uint8_t> params = {1, 0, 255, 255, 0, 0, 255, 67};
    EXPECT_EQ(compareImages(runOperator(scatterShapesOp, 0, params),
                            runLiteral(literal::scatterShapes, 0, params)).count, 0);
}

// FillRect whitens exactly its (wrapped) rectangle and keeps the incoming
// pixels everywhere else.
TEST(ShapeOperators, FillRectCoversExactlyItsRectangle) {
    struct Case {
        int size;
        std::vector<uint8_t> params;
        int left, top, width, height;
    } cases[] = {
        {256, {0, 0, 0, 0}, 0, 0, 1, 1},
        {1024, {0, 0, 0, 0}, 0, 0, 4, 4},
        {32, {0, 0, 0, 0}, 0, 0, 0, 0},  // (0 + 1) * 32 < 256: nothing
        {256, {250, 254, 9, 3}, 250, 254, 10, 4},  // crosses both edges
        {512, {64, 32, 255, 0}, 128, 64, 512, 2},
    };
    for (const Case& c : cases) {
        setTextureSize(c.size);
        fillLayerRandom(1, 77);
        const Pixels in = layerPixels(1);
        const Pixels out = runOperator(fillRectOp, 1, c.params);
        int mismatches = 0;
        for (int y = 0; y < c.size; ++y)
            for (int x = 0; x < c.size; ++x) {
                const bool inside = ((x - c.left) & (c.size - 1)) < c.width &&
                                    ((y - c.top) & (c.size - 1)) < c.height;
                const uint32_t want = inside ? 0xFFFFFFFFu : pixelOf(in, x, y);
                mismatches += pixelOf(out, x, y) != want;
            }
        EXPECT_EQ(mismatches, 0) << "size " << c.size << " left " << c.left;
    }
}

TEST(ShapeOperators, RingShapeDiscsAndRings) {
    setTextureSize(256);
    // r = 0, t = 64, centred: a disc of radius 64, 254 inside, 0 beyond 65.
    Pixels disc = runOperator(ringShapeOp, 0, {0, 64, 128, 128});
    EXPECT_EQ(pixelOf(disc, 128, 128), grey(254));
    int wrong = 0;
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            const double d = std::hypot(x - 128.0, y - 128.0);
            if (d <= 64) wrong += pixelOf(disc, x, y) != grey(254);
            if (d >= 65) wrong += pixelOf(disc, x, y) != 0;
        }
    EXPECT_EQ(wrong, 0);
    // A soft pixel between the radii.
    const uint32_t soft = pixelOf(disc, 128 + 64, 128 + 12);  // d = 65.1
    EXPECT_EQ(soft, 0u);
    EXPECT_EQ(pixelOf(disc, 128 + 64, 128 + 8), grey(127));  // d = 64.498: round(127.03) * 255 >> 8

    // A ring with a hole: centre empty, solid between radii 32 and 48.
    Pixels ring = runOperator(ringShapeOp, 0, {32, 16, 128, 128});
    EXPECT_EQ(pixelOf(ring, 128, 128), 0u);
    EXPECT_EQ(pixelOf(ring, 128 + 40, 128), grey(254));
    EXPECT_EQ(pixelOf(ring, 128 + 32, 128), grey(254));  // on R1: full soft value
    EXPECT_EQ(pixelOf(ring, 128 + 30, 128), 0u);

    // Centred on pixel (0, 0): the disc wraps into all four corners.
    Pixels corner = runOperator(ringShapeOp, 0, {0, 8, 0, 0});
    for (auto [x, y] : {std::pair{0, 0}, {255, 255}, {5, 250}, {250, 5}})
        EXPECT_EQ(pixelOf(corner, x, y), grey(254)) << x << "," << y;
    EXPECT_EQ(pixelOf(corner, 128, 128), 0u);
}

TEST(ShapeOperators, RoundRectCorners) {
    setTextureSize(256);
    // Rounding 0: a hard rectangle of 255 at (64, 64), 64 x 32.
    Pixels sharp = runOperator(roundRectOp, 0, {64, 64, 63, 31, 0});
    int wrong = 0;
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            const bool inside = x >= 64 && x < 128 && y >= 64 && y < 96;
            wrong += pixelOf(sharp, x, y) != (inside ? grey(255) : 0u);
        }
    EXPECT_EQ(wrong, 0);
    // Full rounding: n = 16; the corner pixel is outside the quarter disc,
    // the inner corner pixel is 254, the body 255.
    Pixels round = runOperator(roundRectOp, 0, {64, 64, 63, 31, 255});
    EXPECT_EQ(pixelOf(round, 64, 64), 0u);
    EXPECT_EQ(pixelOf(round, 127, 95), 0u);
    EXPECT_EQ(pixelOf(round, 64 + 15, 64 + 15), grey(254));
    EXPECT_EQ(pixelOf(round, 96, 80), grey(255));
    EXPECT_EQ(pixelOf(round, 96, 64), grey(255));  // top edge between the corners

    // The corner radius is a full integer: a 1024-wide rectangle on a 1024
    // texture rounds with radius 512 (an 8-bit radius would be 0 here).
    setTextureSize(1024);
    Pixels big = runOperator(roundRectOp, 0, {0, 0, 255, 255, 255});
    EXPECT_EQ(pixelOf(big, 0, 0), 0u);
    EXPECT_EQ(pixelOf(big, 1023, 1023), 0u);
    EXPECT_EQ(pixelOf(big, 511, 511), grey(254));
    EXPECT_EQ(pixelOf(big, 512, 0), grey(254));  // every pixel lies in a corner square
}

TEST(ShapeOperators, ScatterShapesCountsSizesAndIntensities) {
    setTextureSize(256);
    fillLayer(0, 0xFF804020u);
    // Count 0: all zero, alpha included.
    Pixels none = runOperator(scatterShapesOp, 0, {0, 0, 10, 200, 1, 4, 40, 9});
    EXPECT_EQ(compareImages(none, Pixels(none.size(), 0)).count, 0);

    // One square with equal minimum and maximum: size 4 -> sw = 4 -> a 5 x 5
    // square of intensity 200.
    Pixels square = runOperator(scatterShapesOp, 0, {1, 0, 200, 200, 0, 4, 4, 3});
    int lit = 0, other = 0;
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            const uint32_t p = pixelOf(square, x, y);
            lit += p == grey(200);
            other += p != 0 && p != grey(200);
        }
    EXPECT_EQ(lit, 25);
    EXPECT_EQ(other, 0);

    // Many discs of one size and one intensity: only the solid value and
    // soft-edge values below it appear.
    Pixels discs = runOperator(scatterShapesOp, 0, {0, 1, 128, 128, 1, 6, 6, 1});
    int brightest = 0;
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) brightest = std::max(brightest, int(pixelOf(discs, x, y) & 255));
    EXPECT_EQ(brightest, (255 * 128) >> 8);
}
