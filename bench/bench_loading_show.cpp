// The loading show: building its Project (before the main load starts) and
// drawing one loading-display repaint, which the main load waits for every
// 100 ms.
#include "data/embedded.h"
#include "platform/gl.h"
#include "project/project.h"
#include "shell/app.h"
#include "shell/engine.h"
#include "support/gl_context.h"

#include <benchmark/benchmark.h>

static void BM_LoadingShowLoad(benchmark::State& state) {
    useOffscreenContext(800, 600);
    const EmbeddedImage image = embeddedLoadingProject();
    for (auto _ : state) {
        ProjectLists lists;
        benchmark::DoNotOptimize(loadProjectImage(image.data, image.size, lists));
    }
}
// Every load keeps its GL textures and lists (nothing is freed), so a few runs.
BENCHMARK(BM_LoadingShowLoad)->Iterations(20)->Unit(benchmark::kMillisecond);

static void BM_LoadingShowRepaint(benchmark::State& state) {
    const int width = int(state.range(0)), height = int(state.range(1));
    useOffscreenContext(width, height);
    const EmbeddedImage image = embeddedLoadingProject();
    // A new size is a new context: load again into it.
    static ProjectLists lists;
    static int loadedWidth = 0, loadedHeight = 0;
    if (loadedWidth != width || loadedHeight != height) {
        lists = ProjectLists{};
        loadProjectImage(image.data, image.size, lists);
        loadedWidth = width;
        loadedHeight = height;
    }
    int32_t clock = 0;
    for (auto _ : state) {
        drawShowFrame(clock, lists);
        glFinish();
        clock = (clock + 37) % 1000;
    }
}
BENCHMARK(BM_LoadingShowRepaint)->Args({800, 600})->Args({1920, 1080})->Unit(benchmark::kMillisecond);
