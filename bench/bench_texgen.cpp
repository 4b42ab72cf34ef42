// The generators and colour operators at 256 and 1024, the combine step, a
// whole recipe through the section reader, and a plain 1024 x 1024 copy as
// the memory-bandwidth yardstick.
#include "author/texture_writer.h"
#include "format/stream.h"
#include "platform/gl.h"
#include "platform/platform.h"
#include "texgen/combine.h"
#include "texgen/texture.h"
#include "texgen/texture_section.h"
#include "texgen_bench.h"

#include <cstdio>
#include <cstring>
#include <string>

// The numbers after the operator id become a byte vector that runTexgenOperator pads with zeros to
// 32 bytes. RadialGradient here gets 200 in byte 0 and zeros in the other 31, so a line needs to
// list only its leading parameters.
TEXGEN_OPERATOR_BENCH(RadialGradient, TextureOp::RadialGradient, 200);
TEXGEN_OPERATOR_BENCH(SinePlasma, TextureOp::SinePlasma, 3, 5);
TEXGEN_OPERATOR_BENCH(Noise_k3, TextureOp::Noise, 3, 7);
TEXGEN_OPERATOR_BENCH(Noise_k8, TextureOp::Noise, 8, 7);
TEXGEN_OPERATOR_BENCH(NoiseOctaves_1_8, TextureOp::NoiseOctaves, 1, 8, 160, 0);
TEXGEN_OPERATOR_BENCH(CellDistance_255, TextureOp::CellDistance, 255, 40, 3);
TEXGEN_OPERATOR_BENCH(CellDistance_20, TextureOp::CellDistance, 20, 40, 3);
// Sixteen bytes, four RGBA colours: red, green, blue and white, each with alpha 255.
TEXGEN_OPERATOR_BENCH(CornerGradient, TextureOp::CornerGradient, 255, 0, 0, 255, 0, 255, 0, 255,
                      0, 0, 255, 255, 255, 255, 255, 255);
TEXGEN_OPERATOR_BENCH(FractalNoise, TextureOp::FractalNoise, 9);

TEXGEN_OPERATOR_BENCH(ColourMap, TextureOp::ColourMap, 20, 0, 60, 255, 255, 220, 120, 255, 2);
TEXGEN_OPERATOR_BENCH(ShadeByLayer, TextureOp::ShadeByLayer, 1, 2);
TEXGEN_OPERATOR_BENCH(Shade, TextureOp::Shade, 200);
TEXGEN_OPERATOR_BENCH(CopyLayer, TextureOp::CopyLayer, 1);
TEXGEN_OPERATOR_BENCH(MixLayer, TextureOp::MixLayer, 1, 100);
TEXGEN_OPERATOR_BENCH(MaskedMix, TextureOp::MaskedMix, 1, 2, 2);
TEXGEN_OPERATOR_BENCH(ClampChannel, TextureOp::ClampChannel, 2, 60, 180);
TEXGEN_OPERATOR_BENCH(SineChannel, TextureOp::SineChannel, 2, 3);
TEXGEN_OPERATOR_BENCH(Lighten, TextureOp::Lighten, 1);
TEXGEN_OPERATOR_BENCH(HueSaturation, TextureOp::HueSaturation, 40, 100);
// With no parameters the vector starts empty; the same padding still gives the operator 32
// readable zero bytes.
TEXGEN_OPERATOR_BENCH(Invert, TextureOp::Invert);
TEXGEN_OPERATOR_BENCH(Contrast, TextureOp::Contrast, 200);

namespace {

// One RGBA image at 1024 x 1024, 4,194,304 bytes. The operator runs at 1024 count the same amount
// per iteration, so their bytes per second compare directly with the copy's.
constexpr size_t yardstickBytes = size_t(1024) * 1024 * 4;

void BM_Copy1024(benchmark::State& state) {
    // Has to come before the loop: it creates the workspace if there is none yet, and the copy
    // reads its pointers directly.
    prepareTexgenWorkspace(1024);
    for (auto _ : state) {
        std::memcpy(workspace.scratch, workspace.layers[0], yardstickBytes);
        // Makes the compiler treat the copied bytes as observed, so it can't drop the repeated
        // copies as dead stores.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(yardstickBytes));
}
BENCHMARK(BM_Copy1024)->Unit(benchmark::kMicrosecond);

// One blend mode into R, G and B of a 1024 Layer.
void BM_Combine1024(benchmark::State& state) {
    // The Layers are filled once here and not between iterations, so each combine after the first
    // starts from what the previous one left.
    prepareTexgenWorkspace(1024);
    const int mode = int(state.range(0));
    for (auto _ : state) {
        combineIntoLayer(workspace.layers[0], workspace.layers[1], size_t(1024) * 1024, mode,
                         writeChannelsRGB);
        benchmark::ClobberMemory();
    }
    // Counts all four bytes of a pixel although the mask selects three channels, which keeps the
    // rate on the same scale as BM_Copy1024.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(yardstickBytes));
}
BENCHMARK(BM_Combine1024)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

// A whole recipe through the section reader: reset, two generators, a
// colour map, combines and one exported texture with its mipmaps.
void BM_SectionRecipe(benchmark::State& state) {
    std::string error;
    // Static, because the library may call this function several times, for each argument and
    // while it settles the iteration count; one context serves them all.
    static bool context = platformCreateOffscreenContext(64, 64, &error);
    if (!context) {
        state.SkipWithError(("no GL context: " + error).c_str());
        return;
    }
    prepareTexgenWorkspace(1024);
    ByteWriter w;
    // The recipe is serialised once, outside the loop, so the timing covers reading and running it
    // but not writing it.
    writeTextureSection(
        w, {TextureRecipe{int(state.range(0)), 1,
                          {textureCommand(TextureOp::FractalNoise, 0, {4}, writeChannelsRGB),
                           textureCommand(TextureOp::ColourMap, 0,
                                          {10, 10, 40, 255, 250, 200, 150, 255, 0}),
                           textureCommand(TextureOp::Noise, 1, {4, 2}, writeChannelsRGB,
                                          BlendMultiply),
                           makeTextureCommand(0, 0)}}});
    for (auto _ : state) {
        // Each iteration gets its own stream at the start of the bytes, since reading moves the
        // stream forward.
        ProjectStream s = makeStream(w.bytes.data(), w.bytes.size());
        TextureNode* list = nullptr;
        readTextureSection(s, &list);
        // Cleanup is left out of the timing. The recipe exports one texture, so the list holds one
        // node; its GL name has to be read and deleted before the node itself goes.
        state.PauseTiming();
        glDeleteTextures(1, &list->glName);  // the bench alone makes thousands
        delete list;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SectionRecipe)->Arg(3)->Arg(5)->Unit(benchmark::kMillisecond);

}  // namespace
