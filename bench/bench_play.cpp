// The preview player's seeks on the main show (back to the state after
// loading, then the frames the plan picks, unseen) and a reload of the main
// show from a file followed by the seek back to its clock; an author waits
// for both.
#include "data/embedded.h"
#include "platform/gl.h"
#include "tool/play_plan.h"
#include "tool/play_player.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace {

Player& mainShowPlayer() {
    static Player* player = [] {
        auto* p = new Player;
        const std::string path = "/tmp/brimlight-bench-main.prj";
        const EmbeddedImage main = embeddedMainProject();
        if (FILE* f = std::fopen(path.c_str(), "wb")) {
            std::fwrite(main.data, 1, main.size, f);
            std::fclose(f);
        }
        std::string error;
        if (!openPlayer(*p, path, std::vector<uint8_t>(main.data, main.data + main.size),
                        RenderOptions{}, &error))
            std::fprintf(stderr, "bench_play: %s\n", error.c_str());
        pausePlayClock(p->clock, true);
        return p;
    }();
    return *player;
}

void BM_PlaySeek(benchmark::State& state) {
    Player& p = mainShowPlayer();
    const int32_t target = int32_t(state.range(0)) * 100;
    for (auto _ : state) {
        seekPlayer(p, target);
        glFinish();
    }
    state.counters["frames"] = p.seekFrames;
    state.counters["drawn"] = p.seekDrawnFrames;
    state.counters["steps"] = p.seekSteps;
}
BENCHMARK(BM_PlaySeek)->Arg(5)->Arg(30)->Arg(60)->Arg(105)->Arg(120)->Arg(150)->Arg(180)
    ->Unit(benchmark::kMillisecond)->MinTime(2);

void BM_PlayReload(benchmark::State& state) {
    Player& p = mainShowPlayer();
    seekPlayer(p, 6000);
    for (auto _ : state) {
        if (!reloadPlayer(p)) state.SkipWithError(p.message.c_str());
        glFinish();
    }
}
BENCHMARK(BM_PlayReload)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
