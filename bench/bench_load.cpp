// Load and frame time: the texture section on one thread and on all of
// them (the main Project, the loading show and a fixture of large recipes),
// a whole loadProject of @main, scene building with subdivision and
// display-list compilation, one frame of each effect type, and the main
// show played at 60 frames per second. Literal forms of the noise and cell
// generators are timed here beside the operators.
#include "anim/random.h"
#include "mesh/display_lists.h"
#include "mesh/scene_section.h"
#include "platform/gl.h"
#include "platform/platform.h"
#include "project/project.h"
#include "shell/app.h"
#include "shell/engine.h"
#include "shell/loading_display.h"
#include "shell/shell.h"
#include "support/gl_context.h"
#include "support/perf_fixtures.h"
#include "support/texgen_literal_generators.h"
#include "texgen/parallel.h"
#include "texgen/texture.h"
#include "texgen/texture_section.h"
#include "texgen/texture_upload.h"
#include "texgen_bench.h"
#include "timeline/event.h"
#include "tool/progress.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

const std::vector<uint8_t>& image(int which) {
    static const std::vector<uint8_t> main = mainProjectBytes();
    static const std::vector<uint8_t> loading = loadingProjectBytes();
    static const std::vector<uint8_t> large = largeTextureProject();
    static const std::vector<uint8_t> scenes = subdivisionSceneProject();
    switch (which) {
    case 0: return main;
    case 1: return loading;
    case 2: return large;
    default: return scenes;
    }
}
enum Image { MainImage, LoadingImage, LargeTextures, SubdivisionScenes };

// Textures made by a measured load are released between iterations, so
// that repeated loads do not pile up texture memory.
void releaseTextures(TextureNode* list) {
    while (list) {
        TextureNode* next = list->next;
        glDeleteTextures(1, &list->glName);
        delete[] list->pixels;
        delete list;
        list = next;
    }
}

// The texture section alone, on range(0) threads (0: all cores).
void BM_LoadTextures(benchmark::State& state, int which) {
    useOffscreenContext(800, 600);
    setLoadingDisplay(false);
    const int threadsBefore = textureThreads();
    setTextureThreads(int(state.range(0)));
    const std::vector<uint8_t>& bytes = image(which);
    int textures = 0;
    uploadTally = {};
    for (auto _ : state) {
        ProjectStream s = makeStream(bytes.data(), bytes.size());
        TextureNode* list = nullptr;
        readTextureSection(s, &list);
        glFinish();
        state.PauseTiming();
        textures = 0;
        for (TextureNode* n = list; n; n = n->next) ++textures;
        releaseTextures(list);
        state.ResumeTiming();
    }
    state.counters["textures"] = textures;
    state.counters["threads"] = textureThreads();
    // The GL thread's share that no other core can take: its uploads.
    const double runs = double(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.counters["upload_ms"] = double(uploadTally.nanoseconds) / 1e6 / runs;
    state.counters["upload_mb"] = double(uploadTally.bytes) / 1e6 / runs;
    state.counters["gl_wait_ms"] = double(uploadTally.waitNanoseconds) / 1e6 / runs;
    setTextureThreads(threadsBefore);
}
BENCHMARK_CAPTURE(BM_LoadTextures, main, int(MainImage))
    ->ArgName("threads")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK_CAPTURE(BM_LoadTextures, loading, int(LoadingImage))
    ->ArgName("threads")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadTextures, large_fixture, int(LargeTextures))
    ->ArgName("threads")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->MinTime(2);

// The whole load of @main as the player does it after the loading show.
// Meshes and display lists of earlier iterations stay allocated, as the
// engine never frees them; a few iterations keep that small.
void BM_LoadProject(benchmark::State& state) {
    useOffscreenContext(800, 600);
    setLoadingDisplay(false);
    const int threadsBefore = textureThreads();
    setTextureThreads(int(state.range(0)));
    const std::vector<uint8_t>& bytes = image(MainImage);
    for (auto _ : state) {
        ProjectLists lists;
        ProjectStream s = makeStream(bytes.data(), bytes.size());
        loadProject(s, lists);
        glFinish();
        state.PauseTiming();
        releaseTextures(lists.textures);
        state.ResumeTiming();
    }
    setTextureThreads(threadsBefore);
}
BENCHMARK(BM_LoadProject)->Name("BM_LoadProject/main")->ArgName("threads")->Arg(1)->Arg(0)
    ->Iterations(3)->Unit(benchmark::kMillisecond);

// The first load of @main in a fresh process, as the player does it: the
// engine set up, the loading show loaded, then @main timed; a second load
// of @main after releasing the first is timed beside it. Each iteration
// runs this executable again (runFirstLoadChild), so that every load meets
// the pages, threads and GL state of a new process.
void BM_FirstLoad(benchmark::State& state) {
    const std::string command = "/proc/" + std::to_string(getpid()) + "/exe --first_load_child=" +
                                std::to_string(state.range(0));
    double faults = 0, kernel = 0, repeat = 0;
    for (auto _ : state) {
        double ms = -1, f = 0, userMs = 0, systemMs = 0, again = 0;
        if (FILE* child = popen(command.c_str(), "r")) {
            if (std::fscanf(child, "%lf %lf %lf %lf %lf", &ms, &f, &userMs, &systemMs, &again) != 5)
                ms = -1;
            if (pclose(child) != 0) ms = -1;
        }
        if (ms < 0) {
            state.SkipWithError("the child process did not report its load");
            return;
        }
        state.SetIterationTime(ms / 1000);
        faults += f;
        kernel += userMs + systemMs > 0 ? systemMs / (userMs + systemMs) : 0;
        repeat += again;
    }
    const double n = double(state.iterations());
    state.counters["page_faults"] = faults / n;
    state.counters["kernel_cpu_share"] = kernel / n;
    state.counters["repeat_ms"] = repeat / n;
}
BENCHMARK(BM_FirstLoad)->Name("BM_FirstLoad/main")->ArgName("threads")->Arg(1)->Arg(0)
    ->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// The selection-list and scene sections of an image: building every mesh
// (primitives, deformation, subdivision, smoothing) and compiling the lists.
void BM_SceneSection(benchmark::State& state, int which) {
    useOffscreenContext(800, 600);
    const std::vector<uint8_t>& bytes = image(which);
    const SectionOffsets at = sectionOffsets(bytes);
    ProjectLists textures;
    ProjectStream first = makeStream(bytes.data(), bytes.size());
    readTextureSection(first, &textures.textures);
    int faces = 0;
    for (auto _ : state) {
        ProjectStream s = makeStream(bytes.data(), bytes.size());
        s.pos = at.selectionList;
        ProjectLists lists;
        lists.selectionListCount = readSelectionListSection(s, &lists.selectionLists);
        lists.sceneCount = readSceneSection(s, &lists.scenes, textures.textures,
                                            lists.selectionLists, lists.selectionListCount);
        glFinish();
        faces = 0;
        for (int k = 0; k < lists.sceneCount; ++k)
            for (int o = 0; o < lists.scenes[k].objectCount; ++o)
                faces += lists.scenes[k].objects[o].faceCount;
    }
    state.counters["faces"] = faces;
    releaseTextures(textures.textures);
}
BENCHMARK_CAPTURE(BM_SceneSection, main, int(MainImage))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SceneSection, subdivision_fixture, int(SubdivisionScenes))
    ->Unit(benchmark::kMillisecond);

// Compiling every Scene of @main into its display lists again.
void BM_CompileDisplayLists(benchmark::State& state) {
    useOffscreenContext(800, 600);
    const std::vector<uint8_t>& bytes = image(MainImage);
    static ProjectLists lists;
    static bool loaded = false;
    if (!loaded) {
        ProjectStream s = makeStream(bytes.data(), bytes.size());
        loadProject(s, lists);
        loaded = true;
    }
    for (auto _ : state) {
        for (int k = 0; k < lists.sceneCount; ++k) compileSceneLists(lists.scenes[k]);
        glFinish();
    }
    state.counters["scenes"] = lists.sceneCount;
}
BENCHMARK(BM_CompileDisplayLists)->Name("BM_CompileDisplayLists/main")->Unit(benchmark::kMillisecond);

// One frame of one effect type at 800 x 600: the band cleared, then the
// effect, each frame 20 ms after the one before within the type's stretch.
void BM_EffectFrame(benchmark::State& state) {
    useOffscreenContext(800, 600);
    static ProjectLists lists;
    static bool loaded = false;
    if (!loaded) {
        loaded = true;
        const std::vector<uint8_t> bytes = effectTypesProject();
        ProjectStream s = makeStream(bytes.data(), bytes.size());
        loadProject(s, lists);
    }
    const int type = int(state.range(0));
    state.SetLabel(effectTypeName(type));
    const int32_t middle = effectTypeClock(type);
    int32_t clock = middle - 48;
    for (auto _ : state) {
        platformFreezeClock(true, uint32_t(clock) * 10u);
        drawShowFrame(clock, lists);
        platformSwapBuffers();
        glFinish();
        clock = clock >= middle + 46 ? middle - 48 : clock + 2;
    }
    platformFreezeClock(false, 0);
    shell.input.quitRequested = false;
}

void effectTypes(benchmark::internal::Benchmark* b) {
    for (int type : effectTypesShown()) b->Arg(type);
}
BENCHMARK(BM_EffectFrame)->Apply(effectTypes)->ArgName("type")->Unit(benchmark::kMicrosecond);

// @main played from its start to its end at 60 frames per second, as
// brimlight-tool render --bench plays it, at the window size of the
// arguments: the median and 99th-percentile frames, the show second that
// took longest to render (a viewer feels that one), and the machine's load
// when the run began (other work on the machine slows every figure).
void BM_MainShowFrames(benchmark::State& state) {
    const int width = int(state.range(0)), height = int(state.range(1));
    useOffscreenContext(width, height);
    ProjectLists loading, show;
    const std::vector<uint8_t>& loadingBytes = image(LoadingImage);
    const std::vector<uint8_t>& mainBytes = image(MainImage);
    loadProjectImage(loadingBytes.data(), loadingBytes.size(), loading);
    setLoadingShow(&loading);
    loadProjectImage(mainBytes.data(), mainBytes.size(), show);
    // The last time the show draws: its EndShow event, else its last event's end.
    int32_t end = 0;
    for (int i = 0; i < show.eventCount; ++i) end = std::max(end, show.events[i].end);
    for (int i = 0; i < show.eventCount; ++i)
        if (show.events[i].type == EndShow) end = show.events[i].start;
    double load = -1;
    if (FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf", &load) != 1) load = -1;
        std::fclose(f);
    }
    std::vector<double> ms, perSecond;
    // The whole show at three sizes takes minutes: say how far it is.
    const int64_t frames = int64_t(end) * 60 / 100 + 1;
    for (auto _ : state) {
        ms.clear();
        perSecond.assign(size_t(end / 100 + 1), 0.0);
        shell.input.quitRequested = false;
        Progress progress = startProgress("frames at " + std::to_string(width) + "x" + std::to_string(height));
        for (int64_t frame = 0;; ++frame) {
            const int32_t clock = demoClockFromSeconds(double(frame) / 60);
            if (clock > end) break;
            updateProgress(progress, frame, frames, clock / 100.0);
            const auto t0 = std::chrono::steady_clock::now();
            platformFreezeClock(true, uint32_t(clock) * 10u);
            drawShowFrame(clock, show);
            platformSwapBuffers();
            glFinish();
            ms.push_back(std::chrono::duration<double, std::milli>(
                             std::chrono::steady_clock::now() - t0).count());
            perSecond[size_t(clock / 100)] += ms.back();
            if (shell.input.quitRequested) break;
        }
    }
    platformFreezeClock(false, 0);
    shell.input.quitRequested = false;
    setLoadingShow(nullptr);
    if (ms.empty()) return;
    std::sort(ms.begin(), ms.end());
    const size_t slowest =
        size_t(std::max_element(perSecond.begin(), perSecond.end()) - perSecond.begin());
    state.counters["frames"] = double(ms.size());
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
    state.counters["max_ms"] = ms.back();
    state.counters["slowest_second"] = double(slowest);
    state.counters["slowest_second_ms"] = perSecond[slowest];
    state.counters["load"] = load;
}
BENCHMARK(BM_MainShowFrames)->Name("BM_MainShowFrames/main")->ArgNames({"w", "h"})
    ->Args({800, 600})->Args({1280, 720})->Args({1920, 1080})->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// Literal forms of the noise and cell generators on the operator harness's
// input, named after the operator cases they stand beside.
LITERAL_BENCH(Noise_k3_literal, literal::noise, 3, 7);
LITERAL_BENCH(Noise_k8_literal, literal::noise, 8, 7);
LITERAL_BENCH(NoiseOctaves_1_8_literal, literal::noiseOctaves, 1, 8, 160, 0);
LITERAL_BENCH(CellDistance_255_literal, literal::cellDistance, 255, 40, 3);
LITERAL_BENCH(CellDistance_20_literal, literal::cellDistance, 20, 40, 3);
LITERAL_BENCH(FractalNoise_literal, literal::fractalNoise, 9);

}  // namespace

namespace {

struct Usage {
    double faults, userMs, systemMs;
};
Usage usageNow() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    auto ms = [](const timeval& t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3; };
    return {double(u.ru_minflt + u.ru_majflt), ms(u.ru_utime), ms(u.ru_stime)};
}

}  // namespace

// The child of BM_FirstLoad: prints the first load's milliseconds, its page
// faults, its user and kernel CPU milliseconds (all threads) and the
// milliseconds of a second load.
int runFirstLoadChild(int threads) {
    platformLimitProcessMemory([] { std::abort(); });
    useOffscreenContext(800, 600);
    setTextureThreads(threads);
    setLoadingDisplay(false);
    const std::vector<uint8_t>& loadingBytes = image(LoadingImage);
    const std::vector<uint8_t>& mainBytes = image(MainImage);
    ProjectLists loading, show;
    loadProjectImage(loadingBytes.data(), loadingBytes.size(), loading);
    glFinish();
    double ms[2];
    Usage before{}, after{};
    for (int k = 0; k < 2; ++k) {
        if (k == 1) releaseProject(show);
        const Usage u = usageNow();
        const auto t0 = std::chrono::steady_clock::now();
        loadProjectImage(mainBytes.data(), mainBytes.size(), show);
        glFinish();
        ms[k] = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                    .count();
        if (k == 0) {
            before = u;
            after = usageNow();
        }
    }
    std::printf("%.3f %.0f %.3f %.3f %.3f\n", ms[0], after.faults - before.faults,
                after.userMs - before.userMs, after.systemMs - before.systemMs, ms[1]);
    return 0;
}
