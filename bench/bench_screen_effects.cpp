// Per-frame cost of the screen-space effects at 800 x 600 on the offscreen
// context: grid filling on the CPU, and whole handler calls with glFinish.
#include "author/effect_writer.h"
#include "platform/gl.h"
#include "project/playback.h"
#include "support/gl_context.h"
#include "support/perf_fixtures.h"
#include "timeline/effect_table_entries.h"
#include "timeline/grid_warp.h"
#include "world/camera.h"

#include <benchmark/benchmark.h>
#include <cstring>

static void BM_FillWarpGrid(benchmark::State& state) {
    WarpGrid grid;
    const int mode = int(state.range(0));
    for (auto _ : state) {
        fillWarpGrid(grid, mode, 0.5f, 0, 526.5f / 1023, 800.2f / 1023, 76.0f / 1023);
        benchmark::DoNotOptimize(grid);
    }
}
BENCHMARK(BM_FillWarpGrid)->DenseRange(0, 6);

// Runs one handler over the band as the dispatcher would, then waits for GL.
static void runEffect(benchmark::State& state, EffectHandler handler, std::vector<uint8_t> block) {
    useOffscreenContext(800, 600);
    static Playback show;  // the capture areas and world state the handlers carry
    static ShakeOffsets shake;
    EffectFrame frame{0.5f, 0, 75, 800, 525, 0, 1, 5000, 799.0f / 450, 800, 600,
                      &show.timeline, &show.world, &shake};
    uint8_t capture = 0;
    setPixelProjection();
    captureScreenEffect(frame, &capture);
    for (auto _ : state) {
        setPixelProjection();
        glPushAttrib(GL_ALL_ATTRIB_BITS);
        handler(frame, block.data());
        glPopAttrib();
        glFinish();
    }
}

static const BlendLook look =
    blendLook({255, 255, 255, 128}, {255, 255, 255, 128}, blendSrcAlpha, blendOneMinusSrcAlpha);

static void BM_GridWarpEffect(benchmark::State& state) {
    runEffect(state, gridWarpEffect, gridWarpParams(look, int(state.range(0)), 0.5f, 0.5f, 0));
}
BENCHMARK(BM_GridWarpEffect)->Arg(0)->Arg(4)->Unit(benchmark::kMillisecond);

static void BM_WaveGridEffect(benchmark::State& state) {
    const WaveGridParams p = litWaveGrid(look);
    // The block is used in memory form: a null texture pointer, untextured.
    std::vector<uint8_t> block(sizeof p);
    std::memcpy(block.data(), &p, sizeof p);
    runEffect(state, waveGridEffect, block);
}
BENCHMARK(BM_WaveGridEffect)->Unit(benchmark::kMillisecond);

// Pass counts as the shows use them: BlurPasses up to 11, ZoomEcho up to 21.
static void BM_BlurPassesEffect(benchmark::State& state) {
    runEffect(state, blurPassesEffect, feedbackParams(look, 0, int(state.range(0)), 60));
}
BENCHMARK(BM_BlurPassesEffect)->Arg(1)->Arg(11)->Unit(benchmark::kMillisecond);

static void BM_ZoomEchoEffect(benchmark::State& state) {
    runEffect(state, zoomEchoEffect, feedbackParams(look, 0, int(state.range(0)), 60));
}
BENCHMARK(BM_ZoomEchoEffect)->Arg(21)->Unit(benchmark::kMillisecond);

static void BM_MosaicCellsEffect(benchmark::State& state) {
    MosaicCellsParams p{int(state.range(0)), 7, 24, 0.2f, 0.3f, 0.05f, 0, 255, 0, blendOne,
                        blendZero, 0};
    runEffect(state, mosaicCellsEffect, mosaicCellsParams(p));
}
BENCHMARK(BM_MosaicCellsEffect)->Arg(300)->Arg(8192)->Unit(benchmark::kMillisecond);
