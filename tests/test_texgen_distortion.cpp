// Distortion operators against their literal models, identities and the
// cases that pin direction and rounding.
#include "support/operator_harness.h"
#include "support/texgen_literal.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// Checks the distortion operators by running each on a filled layer and comparing pixels. One test
// draws random parameters and expects the operator and its literal model to agree on every pixel;
// the others use hand-picked parameters whose result is known in advance. The table below drives
// the random test, and the helpers after it make the drawn bytes valid and fill the layers. The
// texture size and the layers are shared state, so each test sets the size first and then fills
// the layers it reads.
struct Distortion {
    const char* name;
    TextureOperator op;
    LiteralOperator model;
    int paramCount;
};

const Distortion distortions[] = {
    {"Displace", displaceOp, literal::displace, 6},
    {"Twirl", twirlOp, literal::twirl, 1},
    {"SineWarp", sineWarpOp, literal::sineWarp, 4},
    {"BumpDisplace", bumpDisplaceOp, literal::bumpDisplace, 3},
    {"Offset", offsetOp, literal::offset, 2},
    {"RotoZoom", rotoZoomOp, literal::rotoZoom, 6},
};

// Layer and channel bytes must stay in range for the models.
void keepLayersInRange(const char* name, std::vector<uint8_t>& p) {
    const std::string n = name;
    if (n == "Displace") {
        // Masking maps any byte into range, for example 0xAD to layer 5 or channel 1. The amounts
        // in p[2] and p[5] keep their full random range.
        p[0] &= 7, p[1] &= 3, p[3] &= 7, p[4] &= 3;
    } else if (n == "BumpDisplace") {
        p[0] &= 7, p[1] &= 3;
    }
}

// Each layer gets its own seed, so reading the wrong layer changes the result instead of passing
// unnoticed.
void fillAllLayers(uint32_t seed) {
    for (int layer = 0; layer < layerCount; ++layer) fillLayerRandom(layer, seed + layer);
}

}  // namespace

TEST(DistortionOperators, EqualLiteralModelsOnRandomParameters) {
    // The fixed seed makes a failing trial come back with the same parameters on the next run.
    std::mt19937 gen(21);
    for (int size : {32, 128, 256, 1024})
        for (const Distortion& d : distortions)
            for (int trial = 0; trial < (size == 1024 ? 2 : 10); ++trial) {
                setTextureSize(size);
                fillAllLayers(gen());
                std::vector<uint8_t> params(d.paramCount);
                for (uint8_t& b : params) b = uint8_t(gen());
                keepLayersInRange(d.name, params);
                // A random byte is 1 only once in 256 draws, so odd trials force the value.
                if (d.op == rotoZoomOp && trial % 2) params[4] = 1;
                const ImageDiff diff =
                    compareImages(runOperator(d.op, 4, params), runLiteral(d.model, 4, params));
                EXPECT_EQ(diff.count, 0) << d.name << " size " << size << " trial " << trial
                                         << " first at " << diff.x << "," << diff.y;
            }
}

// SineWarp and BumpDisplace add whole-pixel positions to fixed-point shifts
// unless a shift lies too near a rounding boundary for that (SineWarp on
// the listed parameters), when they use the doubles: both ways against the
// models, and BumpDisplace on every strength.
TEST(DistortionOperators, WarpsEqualLiteralModelsOnChosenParameters) {
    struct Case {
        const char* name;
        TextureOperator op;
        LiteralOperator model;
        int size;
        std::vector<uint8_t> params;
    };
    std::vector<Case> cases = {
        {"SineWarp", sineWarpOp, literal::sineWarp, 512, {73, 97, 230, 8}},
        {"SineWarp", sineWarpOp, literal::sineWarp, 1024, {198, 247, 186, 4}},
        {"SineWarp", sineWarpOp, literal::sineWarp, 1024, {3, 5, 20, 30}},
    };
    for (int size : {32, 64})
        for (int strength = 0; strength < 256; ++strength)
            cases.push_back({"BumpDisplace", bumpDisplaceOp, literal::bumpDisplace, size,
                             {uint8_t(strength % 8), uint8_t(strength % 4), uint8_t(strength)}});
    for (const Case& c : cases) {
        setTextureSize(c.size);
        fillAllLayers(uint32_t(c.size + c.params[2]));
        const ImageDiff diff =
            compareImages(runOperator(c.op, 4, c.params), runLiteral(c.model, 4, c.params));
        EXPECT_EQ(diff.count, 0) << c.name << " size " << c.size << " params " << int(c.params[0])
                                 << " " << int(c.params[1]) << " " << int(c.params[2])
                                 << " first at " << diff.x << "," << diff.y;
    }
}

// Twirl's fade constant is the double 1.57075: at amount 5 on a 64 x 64
// texture these source rows lie within 1/256 pixel of a rounding edge that
// the float 1.57075 would cross (it gives 15 here). Rows alternate black and white so
// that one 1/256 step in the sampled row shows as one level.
TEST(DistortionOperators, TwirlFadeRoundsAtTheDoubleConstant) {
    setTextureSize(64);
    uint8_t* layer = workspace.layers[0];
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            for (int c = 0; c < 4; ++c) layer[4 * (y * 64 + x) + c] = y % 2 ? 255 : 0;
    const Pixels out = runOperator(twirlOp, 0, {5});
    const struct {
        int x, y;
        uint32_t pixel;
    } cases[] = {{45, 15, 0x0e0e0e0e}, {19, 49, 0x0e0e0e0e}};
    for (const auto& c : cases)
        EXPECT_EQ(pixelOf(out, c.x, c.y), c.pixel) << c.x << "," << c.y;
}

TEST(DistortionOperators, IdentityParametersLeaveTheImage) {
    // The other parameters are mostly non-zero, so the neutral values alone must cancel the
    // effect. Twirl and BumpDisplace are neutral at 127, not 128.
    struct Case {
        const char* name;
        TextureOperator op;
        std::vector<uint8_t> params;
    } cases[] = {
        {"Displace amounts 0", displaceOp, {1, 0, 0, 2, 1, 0}},
        {"Twirl 127", twirlOp, {127}},
        {"SineWarp amplitudes 0", sineWarpOp, {7, 3, 0, 0}},
        {"BumpDisplace 127", bumpDisplaceOp, {1, 2, 127}},
        {"Offset 0, 0", offsetOp, {0, 0}},
        {"RotoZoom neutral", rotoZoomOp, {128, 128, 1, 1, 0, 0}},
    };
    for (int size : {256, 1024}) {
        setTextureSize(size);
        fillAllLayers(99);
        const Pixels in = layerPixels(4);
        for (const Case& c : cases)
            EXPECT_EQ(compareImages(runOperator(c.op, 4, c.params), in).count, 0)
                << c.name << " size " << size;
    }
}

TEST(DistortionOperators, OffsetByHalfSwapsTheHalves) {
    setTextureSize(256);
    fillLayerRandom(0, 3);
    const Pixels in = layerPixels(0);
    const Pixels out = runOperator(offsetOp, 0, {128, 64});
    int wrong = 0;
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            wrong += pixelOf(out, x, y) != pixelOf(in, (x + 128) & 255, (y + 64) & 255);
    EXPECT_EQ(wrong, 0);
}

// Angle 128 turns the image by a little less than half a turn about the
// centre: column x shows source column near 256 - x.
TEST(DistortionOperators, RotoZoomHalfTurn) {
    setTextureSize(256);
    uint8_t* layer = workspace.layers[0];
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            // Each pixel stores its own coordinates, so an output pixel tells which source pixel
            // it came from.
            uint8_t* p = layer + 4 * (y * 256 + x);
            p[0] = uint8_t(x), p[1] = uint8_t(y), p[2] = 0, p[3] = 255;
        }
    const Pixels out = runOperator(rotoZoomOp, 0, {128, 128, 1, 1, 0, 128});
    int far = 0;
    // In this middle square 256 - x runs from 65 to 192 and fits a byte; at column 0 it would be
    // 256.
    for (int y = 64; y < 192; ++y)
        for (int x = 64; x < 192; ++x) {
            const uint32_t p = pixelOf(out, x, y);
            far += std::abs(int(p & 255) - (256 - x)) > 1 || std::abs(int((p >> 8) & 255) - (256 - y)) > 1;
        }
    EXPECT_EQ(far, 0);
}

// Displacement rounds to nearest with ties to even: 128 * 5 * 256 / 65536 is
// 2.5, a shift of 2 pixels; 128 * 3 gives 1.5, a shift of 2 as well.
TEST(DistortionOperators, DisplaceRoundsTiesToEven) {
    setTextureSize(256);
    // Every channel is 128, so both axes read the same displacement whichever channel they select.
    fillLayer(1, 0x80808080u);
    fillLayerRandom(0, 8);
    const Pixels in = layerPixels(0);
    // Amount 255 gives 127.5 and rounds to 128; 7 gives 3.5 and rounds to 4; 1 gives 0.5 and
    // rounds to 0, where rounding halves up would give 1.
    struct Case {
        uint8_t amountX, amountY;
        int shiftX, shiftY;
    } cases[] = {{5, 0, 2, 0}, {3, 0, 2, 0}, {0, 255, 0, 128}, {7, 1, 4, 0}};
    for (const Case& c : cases) {
        const Pixels out = runOperator(displaceOp, 0, {1, 0, c.amountX, 1, 2, c.amountY});
        int wrong = 0;
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x)
                wrong += pixelOf(out, x, y) !=
                         pixelOf(in, (x + c.shiftX) & 255, (y + c.shiftY) & 255);
        EXPECT_EQ(wrong, 0) << int(c.amountX) << "," << int(c.amountY);
    }
}
