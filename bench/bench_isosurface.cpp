// One isosurface slab build (field sampling, 999 cubes, list compilation)
// and one frame of the tunnel; at the highest slab rate 255 slabs a second
// must fit beside the rest of a frame.
#include "platform/gl.h"
#include "support/gl_context.h"
#include "world/isosurface.h"

#include <benchmark/benchmark.h>

static void BM_IsoBuildSlab(benchmark::State& state) {
    useOffscreenContext(800, 600);
    isoInit(7, 1.2f, 1.2f, 0.43f, 0.43f, 0.8f, 0.8f, 0.27f, 0.27f, 0.78f);
    const bool wireframe = state.range(0) != 0;
    for (auto _ : state) isoBuildSlab(true, wireframe, 2);
    glFinish();
}
BENCHMARK(BM_IsoBuildSlab)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

static void BM_IsoField(benchmark::State& state) {
    isoInit(7, 1.2f, 1.2f, 0.43f, 0.43f, 0.8f, 0.8f, 0.27f, 0.27f, 0.78f);
    float slice[isoGridX * isoGridY];
    float t = 0;
    for (auto _ : state) {
        isoUpdate(slice, t += 2);
        benchmark::DoNotOptimize(slice);
    }
}
BENCHMARK(BM_IsoField)->Unit(benchmark::kMicrosecond);
