// One isosurface slab build (field sampling, 999 cubes, list compilation),
// the field alone, and stretches of the main show's tunnel; at the highest
// slab rate 255 slabs a second must fit beside the rest of a frame.
#include "platform/gl.h"
#include "platform/platform.h"
#include "project/project.h"
#include "shell/app.h"
#include "shell/engine.h"
#include "support/gl_context.h"
#include "support/perf_fixtures.h"
#include "world/isosurface.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <vector>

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

// Frames of the main show at 60 fps from range(0) to range(1) centiseconds
// (the tunnel, and the tunnel under its zoom echo), after one frame at
// range(0) that catches the ring up: wall time per frame, and the CPU time
// per frame of the GL thread and of all threads (the rasteriser's workers
// with it), which other work on the machine disturbs less.
static void BM_TunnelFrames(benchmark::State& state) {
    const int width = int(state.range(2)), height = int(state.range(3));
    useOffscreenContext(width, height);
    static ProjectLists show;
    static bool loaded = false;
    if (!loaded) {
        const std::vector<uint8_t> bytes = mainProjectBytes();
        loadProjectImage(bytes.data(), bytes.size(), show);
        loaded = true;
    }
    const int32_t from = int32_t(state.range(0)), to = int32_t(state.range(1));
    std::vector<double> wall, cpu, all;
    auto threadMs = [] {
        timespec t;
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return t.tv_sec * 1e3 + t.tv_nsec * 1e-6;
    };
    auto processMs = [] {
        timespec t;
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return t.tv_sec * 1e3 + t.tv_nsec * 1e-6;
    };
    for (auto _ : state) {
        wall.clear();
        cpu.clear();
        all.clear();
        drawShowFrame(from, show);
        glFinish();
        for (int64_t frame = 1;; ++frame) {
            const int32_t clock = from + int32_t(std::nearbyint(double(frame) * 100 / 60));
            if (clock > to) break;
            const auto t0 = std::chrono::steady_clock::now();
            const double c0 = threadMs(), p0 = processMs();
            drawShowFrame(clock, show);
            platformSwapBuffers();
            glFinish();
            wall.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
            cpu.push_back(threadMs() - c0);
            all.push_back(processMs() - p0);
        }
    }
    if (wall.empty()) return;
    auto mean = [](const std::vector<double>& v) {
        double s = 0;
        for (double x : v) s += x;
        return s / double(v.size());
    };
    state.counters["frames"] = double(wall.size());
    state.counters["mean_ms"] = mean(wall);
    state.counters["gl_thread_ms"] = mean(cpu);
    std::sort(wall.begin(), wall.end());
    state.counters["all_threads_ms"] = mean(all);
    state.counters["frame_median_ms"] = wall[wall.size() / 2];
    state.counters["max_ms"] = wall.back();
}
BENCHMARK(BM_TunnelFrames)->ArgNames({"from", "to", "w", "h"})
    ->Args({10400, 10900, 800, 600})->Args({10960, 11250, 800, 600})
    ->Args({10400, 10900, 1280, 720})->Args({10960, 11250, 1280, 720})
    ->Args({10400, 10900, 1920, 1080})->Args({10960, 11250, 1920, 1080})
    ->Iterations(1)->Unit(benchmark::kMillisecond);
