// Text and JpegImage at the sizes the shows use: a caption in a 256 texture,
// a picture decoded at its texture's size and one enlarged 512 -> 1024.
#include "platform/jpeg_decoder.h"
#include "texgen/operators.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// Encodes a synthetic picture at quality 90. The casts keep the low eight bits, so the ramps
// repeat every 256 pixels, and blue adds fine detail: at x = 100, y = 27 the xor is 127, times 3
// is 381, stored as 125.
std::vector<uint8_t> testPicture(int size) {
    std::vector<uint8_t> rgba(size_t(size) * size * 4);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            uint8_t* d = &rgba[(size_t(y) * size + x) * 4];
            d[0] = uint8_t(x), d[1] = uint8_t(y), d[2] = uint8_t((x ^ y) * 3), d[3] = 255;
        }
    return encodeJpeg(rgba.data(), size, size, 90);
}

void BM_TextOp(benchmark::State& state) {
    const int size = int(state.range(0));
    // A local workspace with only its size set, separate from the shared one of the operator
    // harness. The scratch image starts at zero and is not reset between iterations.
    LayerWorkspace ws;
    ws.width = ws.height = size;
    std::vector<uint8_t> scratch(size_t(size) * size * 4);
    const uint8_t params[7] = {48, 10, 100, 1, 0, 0, 2};
    TextureCommand cmd{};
    cmd.params = params;
    cmd.text = "Brimlight presents";
    for (auto _ : state) {
        textOp(ws, scratch.data(), cmd);
        benchmark::DoNotOptimize(scratch.data());
    }
}
BENCHMARK(BM_TextOp)->Arg(256)->Arg(1024)->Unit(benchmark::kMillisecond);

void BM_JpegImageOp(benchmark::State& state) {
    const int pictureSize = int(state.range(0)), size = int(state.range(1));
    // Encoded before the loop so that only jpegImageOp is timed. The command keeps a bare pointer
    // into this vector, which therefore has to outlive the loop.
    const std::vector<uint8_t> jpeg = testPicture(pictureSize);
    LayerWorkspace ws;
    ws.width = ws.height = size;
    std::vector<uint8_t> scratch(size_t(size) * size * 4);
    TextureCommand cmd{};
    cmd.data = jpeg.data();
    cmd.dataLength = uint32_t(jpeg.size());
    for (auto _ : state) {
        jpegImageOp(ws, scratch.data(), cmd);
        benchmark::DoNotOptimize(scratch.data());
    }
}
// Pairs of picture size and texture size: equal, slightly enlarged (250 to 256), doubled, and
// reduced to a quarter per side.
BENCHMARK(BM_JpegImageOp)
    ->Args({256, 256})
    ->Args({250, 256})
    ->Args({512, 1024})
    ->Args({1024, 256})
    ->Unit(benchmark::kMillisecond);

}  // namespace
