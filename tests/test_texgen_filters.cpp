// Filter operators against their literal models and the cases that pin them.
#include "format/stream.h"
#include "support/operator_harness.h"
#include "texgen/parallel.h"
#include "support/texgen_literal.h"
#include "texgen/texture_section.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

namespace {

uint32_t grey(int v) { return uint32_t(v) * 0x01010101u; }

}  // namespace

TEST(FilterOperators, EqualLiteralModelsOnRandomParameters) {
    struct Filter {
        const char* name;
        TextureOperator op;
        LiteralOperator model;
        int paramCount;
    } filters[] = {
        {"Blur", blurOp, literal::blur, 2},
        {"Emboss", embossOp, literal::emboss, 0},
        {"Pixelate", pixelateOp, literal::pixelate, 2},
        {"CellMosaic", cellMosaicOp, literal::cellMosaic, 2},
    };
    std::mt19937 gen(31);
    for (int size : {32, 64, 256, 1024})
        for (const Filter& f : filters)
            for (int trial = 0; trial < (size == 1024 ? 1 : 8); ++trial) {
                setTextureSize(size);
                fillLayerRandom(6, gen());
                std::vector<uint8_t> params(std::max(f.paramCount, 1));
                for (uint8_t& b : params) b = uint8_t(gen());
                if (f.op == blurOp) params[0] %= size == 1024 ? 3 : 12;
                if (f.op == pixelateOp || f.op == cellMosaicOp) params[0] |= 1;
                if (f.op == pixelateOp) params[1] |= 1;
                if (f.op == cellMosaicOp && size == 1024) params[0] = 255;  // 510 points
                const ImageDiff diff =
                    compareImages(runOperator(f.op, 6, params), runLiteral(f.model, 6, params));
                EXPECT_EQ(diff.count, 0) << f.name << " size " << size << " params "
                                         << int(params[0]) << "," << int(params.back())
                                         << " first at " << diff.x << "," << diff.y;
            }
}

// The run-wise sums must agree with per-pixel sampling for direction layers
// with long runs (blocks, one constant) and with none (noise).
TEST(FilterOperators, DirectionalBlurEqualsLiteralModel) {
    std::mt19937 gen(41);
    for (int size : {32, 256, 1024})
        for (int trial = 0; trial < (size == 1024 ? 3 : 9); ++trial) {
            setTextureSize(size);
            fillLayerRandom(5, gen());
            if (trial % 3 == 0) fillLayerBlocks(2, gen());
            if (trial % 3 == 1) fillLayerRandom(2, gen());
            if (trial % 3 == 2) fillLayer(2, gen());
            std::vector<uint8_t> params = {2, uint8_t(gen() % 4), uint8_t(1 + gen() % 255)};
            if (size == 1024) params[2] = trial == 0 ? 255 : 17;
            const ImageDiff diff = compareImages(runOperator(directionalBlurOp, 5, params),
                                                 runLiteral(literal::directionalBlur, 5, params));
            EXPECT_EQ(diff.count, 0) << "size " << size << " trial " << trial << " n "
                                     << int(params[2]) << " at " << diff.x << "," << diff.y;
        }
}

// Blur makes bands of rows through all passes at once, each band widened by
// the rows the later passes reach; on 1, 4 and all threads, with passes and
// distances that take that path and some that go pass by pass.
TEST(FilterOperators, BlurBandsThroughAllPassesEqualLiteralModel) {
    struct Case {
        int size, passes, distance;
    } cases[] = {{1024, 4, 3}, {1024, 2, 1}, {1024, 7, 2}, {1024, 3, 40}, {256, 3, 8},
                 {256, 12, 2}, {64, 5, 4},  {64, 2, 200}, {32, 3, 8}};
    for (int threads : {1, 4, 0}) {
        setTextureThreads(threads);
        for (const Case& c : cases) {
            setTextureSize(c.size);
            fillLayerRandom(6, uint32_t(c.size * 31 + c.passes));
            const std::vector<uint8_t> params = {uint8_t(c.passes), uint8_t(c.distance)};
            const ImageDiff diff =
                compareImages(runOperator(blurOp, 6, params), runLiteral(literal::blur, 6, params));
            EXPECT_EQ(diff.count, 0) << "threads " << threads << " size " << c.size << " passes "
                                     << c.passes << " distance " << c.distance << " first at "
                                     << diff.x << "," << diff.y;
        }
    }
    // Run from inside a band, as a recipe lane on a busy pool does, the
    // bands all run on the caller: as one.
    setTextureSize(1024);
    fillLayerRandom(6, 77);
    const std::vector<uint8_t> params = {4, 3};
    Pixels nested;
    parallelFor(2, 1, [&](int first, int) {
        if (first == 0) nested = runOperator(blurOp, 6, params);
    });
    const ImageDiff diff = compareImages(nested, runLiteral(literal::blur, 6, params));
    EXPECT_EQ(diff.count, 0) << "nested, first at " << diff.x << "," << diff.y;
    setTextureThreads(0);
}

TEST(FilterOperators, ParametersThatLeaveTheImage) {
    struct Case {
        const char* name;
        TextureOperator op;
        std::vector<uint8_t> params;
    } cases[] = {
        {"Blur distance 0", blurOp, {5, 0}},
        {"Blur distance below one pixel", blurOp, {5, 7}},  // on 32: (7 * 32) >> 8 = 0
        {"Blur 0 passes", blurOp, {0, 40}},
        {"Pixelate 0 across", pixelateOp, {0, 4}},
        {"Pixelate 0 down", pixelateOp, {4, 0}},
        {"DirectionalBlur 0 samples", directionalBlurOp, {1, 0, 0}},
        {"CellMosaic 0 points", cellMosaicOp, {0, 7}},
        {"DirectionalBlur 1 sample", directionalBlurOp, {1, 2, 1}},
    };
    setTextureSize(32);
    for (int layer = 0; layer < layerCount; ++layer) fillLayerRandom(layer, 50 + layer);
    const Pixels in = layerPixels(3);
    for (const Case& c : cases)
        EXPECT_EQ(compareImages(runOperator(c.op, 3, c.params), in).count, 0) << c.name;
}

TEST(FilterOperators, EmbossOfAUniformImageIsFlat) {
    for (int size : {32, 1024}) {
        setTextureSize(size);
        fillLayer(0, 0xFF10C040u);
        const Pixels out = runOperator(embossOp, 0, {});
        EXPECT_EQ(compareImages(out, Pixels(out.size(), 128)).count, 0) << size;
    }
}

TEST(FilterOperators, EmbossReliefOfAVerticalEdge) {
    // Columns 0..15 black, 16..31 white (one channel): the difference peaks
    // on both sides of each edge and saturates.
    setTextureSize(32);
    fillLayer(0, 0);
    for (int y = 0; y < 32; ++y)
        for (int x = 16; x < 32; ++x) workspace.layers[0][4 * (y * 32 + x)] = 255;
    const Pixels out = runOperator(embossOp, 0, {});
    // s = (255 * 32) >> 8 = 31 per neighbour; three rows: g = 93 at the rising
    // edge, -93 at the falling edge (column 31 sees column 0).
    EXPECT_EQ(out[4 * (5 * 32 + 15)], 128 + 93);
    EXPECT_EQ(out[4 * (5 * 32 + 16)], 128 + 93);
    EXPECT_EQ(out[4 * (5 * 32 + 31)], 128 - 93);
    EXPECT_EQ(out[4 * (5 * 32 + 8)], 128);
    EXPECT_EQ(out[4 * (5 * 32 + 8) + 1], 128);
}

TEST(FilterOperators, PixelateCells) {
    // 1 x 1: the whole image takes its average.
    setTextureSize(64);
    fillLayerRandom(0, 4);
    const Pixels in = layerPixels(0);
    unsigned sum[4] = {};
    for (size_t i = 0; i < in.size(); ++i) sum[i % 4] += in[i];
    const Pixels one = runOperator(pixelateOp, 0, {1, 1});
    for (size_t i = 0; i < one.size(); ++i) ASSERT_EQ(one[i], sum[i % 4] / (64 * 64)) << i;

    // Size x size cells (up to 128): every pixel stays as it was.
    setTextureSize(128);
    fillLayerRandom(0, 5);
    EXPECT_EQ(compareImages(runOperator(pixelateOp, 0, {128, 128}), layerPixels(0)).count, 0);

    // 3 across on 256: cells of 85; the last column, pixel 255 alone, is
    // divided by the full cell area and comes out at 1/85 of its value.
    setTextureSize(256);
    fillLayer(0, grey(170));
    const Pixels thirds = runOperator(pixelateOp, 0, {3, 1});
    EXPECT_EQ(pixelOf(thirds, 0, 0), grey(170));
    EXPECT_EQ(pixelOf(thirds, 254, 200), grey(170));
    EXPECT_EQ(pixelOf(thirds, 255, 0), grey(2));
    EXPECT_EQ(pixelOf(thirds, 255, 255), grey(2));
}

TEST(FilterOperators, CellMosaicIsRepeatableAndFlat) {
    setTextureSize(256);
    fillLayerRandom(0, 6);
    const Pixels in = layerPixels(0);
    const Pixels a = runOperator(cellMosaicOp, 0, {20, 9});
    const Pixels b = runOperator(cellMosaicOp, 0, {20, 9});
    EXPECT_EQ(compareImages(a, b).count, 0);
    EXPECT_GT(compareImages(a, runOperator(cellMosaicOp, 0, {20, 10})).count, 0);
    // Every colour is an input pixel at one of the 40 feature points.
    std::set<uint32_t> colours;
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) colours.insert(pixelOf(a, x, y));
    EXPECT_LE(colours.size(), 40u);
    EXPECT_GE(colours.size(), 20u);
    // Each feature pixel lies in its own cell and keeps its colour.
    int own = 0;
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) own += pixelOf(a, x, y) == pixelOf(in, x, y);
    EXPECT_GE(own, 30);
}

// Zero counts reach the section's diagnostics as warnings naming the command.
TEST(FilterOperators, ZeroCountsAreReportedAsWarnings) {
    const uint8_t section[] = {
        1,                 // one texture
        0, 3, 9,           // 32 x 32, three commands, id 9
        24, 0, 0x0F, 0, 4,   // Pixelate 0 x 4
        4, 1, 0x0F, 2, 0, 0,  // DirectionalBlur with 0 samples
        26, 2, 0x0F, 0, 5,   // CellMosaic with 0 points
    };
    setTextureSize(32);
    StreamDiagnostics diag;
    ProjectStream stream = makeStream(section, sizeof section, &diag);
    TextureNode* head = nullptr;
    readTextureSection(stream, &head);
    EXPECT_FALSE(diag.failed) << diag.error;
    EXPECT_EQ(stream.pos, sizeof section);
    ASSERT_EQ(diag.warnings.size(), 3u);
    EXPECT_NE(diag.warnings[0].find("Pixelate"), std::string::npos) << diag.warnings[0];
    EXPECT_NE(diag.warnings[0].find("cell count 0"), std::string::npos) << diag.warnings[0];
    EXPECT_NE(diag.warnings[1].find("DirectionalBlur"), std::string::npos) << diag.warnings[1];
    EXPECT_NE(diag.warnings[2].find("CellMosaic"), std::string::npos) << diag.warnings[2];
}
