// Shape, distortion and filter operators on 1024 x 1024 (and the shape counts
// the show uses on 256 x 256). CellMosaic, DirectionalBlur and ScatterShapes
// are timed twice: the operator and the literal per-pixel form it replaces.
#include "support/operator_harness.h"
#include "support/texgen_literal.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace {

constexpr int sourceLayer = 1;

// Layer 1: noise; Layer 2: a smooth direction field (a diagonal ramp);
// Layer 3: noise as a direction field.
void prepare(int size) {
    setTextureSize(size);
    fillLayerRandom(sourceLayer, 1);
    fillLayerRandom(3, 3);
    uint8_t* ramp = workspace.layers[2];
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            std::memset(ramp + 4 * (size_t(y) * size + x), ((x + y) * 256 / (2 * size)) & 255, 4);
}

void runFast(benchmark::State& state, TextureOperator op, int size, std::vector<uint8_t> params) {
    prepare(size);
    for (auto _ : state) benchmark::DoNotOptimize(runOperator(op, sourceLayer, params).data());
}

void runLiteralForm(benchmark::State& state, LiteralOperator model, int size,
                    std::vector<uint8_t> params) {
    prepare(size);
    for (auto _ : state) benchmark::DoNotOptimize(runLiteral(model, sourceLayer, params).data());
}

}  // namespace

#define FAST(name, op, size, ...)                                                   \
    BENCHMARK_CAPTURE(runFast, name, op, size, std::vector<uint8_t>{__VA_ARGS__}) \
        ->Unit(benchmark::kMillisecond)
#define LITERAL(name, model, size, ...)                                                    \
    BENCHMARK_CAPTURE(runLiteralForm, name, model, size, std::vector<uint8_t>{__VA_ARGS__}) \
        ->Unit(benchmark::kMillisecond)

FAST(CellMosaic_510_1024, cellMosaicOp, 1024, 255, 7);
LITERAL(CellMosaic_510_1024_literal, literal::cellMosaic, 1024, 255, 7)->Iterations(1);
FAST(CellMosaic_64_1024, cellMosaicOp, 1024, 32, 7);
LITERAL(CellMosaic_64_1024_literal, literal::cellMosaic, 1024, 32, 7)->Iterations(2);

FAST(DirectionalBlur_255_smooth_1024, directionalBlurOp, 1024, 2, 0, 255);
LITERAL(DirectionalBlur_255_smooth_1024_literal, literal::directionalBlur, 1024, 2, 0, 255)
    ->Iterations(2);
FAST(DirectionalBlur_255_noise_1024, directionalBlurOp, 1024, 3, 0, 255);
LITERAL(DirectionalBlur_255_noise_1024_literal, literal::directionalBlur, 1024, 3, 0, 255)
    ->Iterations(2);
FAST(DirectionalBlur_32_smooth_1024, directionalBlurOp, 1024, 2, 0, 32);
LITERAL(DirectionalBlur_32_smooth_1024_literal, literal::directionalBlur, 1024, 2, 0, 32);

// 1023 and 257 shapes on 256 as in the show; 257 on 1024.
FAST(ScatterShapes_discs_1023_256, scatterShapesOp, 256, 0xFF, 3, 40, 255, 1, 2, 24, 5);
LITERAL(ScatterShapes_discs_1023_256_literal, literal::scatterShapes, 256, 0xFF, 3, 40, 255, 1, 2,
        24, 5);
FAST(ScatterShapes_squares_257_256, scatterShapesOp, 256, 1, 1, 40, 255, 0, 2, 24, 5);
LITERAL(ScatterShapes_squares_257_256_literal, literal::scatterShapes, 256, 1, 1, 40, 255, 0, 2,
        24, 5);
FAST(ScatterShapes_discs_257_1024, scatterShapesOp, 1024, 1, 1, 40, 255, 1, 2, 24, 5);
LITERAL(ScatterShapes_discs_257_1024_literal, literal::scatterShapes, 1024, 1, 1, 40, 255, 1, 2,
        24, 5)
    ->Iterations(1);

// The rest at 1024.
FAST(FillRect_1024, fillRectOp, 1024, 10, 20, 200, 100);
FAST(RingShape_1024, ringShapeOp, 1024, 40, 60, 128, 128);
FAST(RoundRect_1024, roundRectOp, 1024, 10, 20, 200, 100, 128);
FAST(Displace_1024, displaceOp, 1024, 3, 0, 40, 3, 1, 40);
FAST(Twirl_1024, twirlOp, 1024, 200);
FAST(SineWarp_1024, sineWarpOp, 1024, 3, 5, 20, 30);
FAST(BumpDisplace_1024, bumpDisplaceOp, 1024, 2, 0, 180);
FAST(Offset_1024, offsetOp, 1024, 100, 30);
FAST(RotoZoom_1024, rotoZoomOp, 1024, 100, 120, 200, 180, 1, 40);
FAST(Blur_4passes_1024, blurOp, 1024, 4, 3);
FAST(Emboss_1024, embossOp, 1024, 0);
FAST(Pixelate_1024, pixelateOp, 1024, 37, 50);
