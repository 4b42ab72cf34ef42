// The soundtrack's build cost: mixing the voices of one stretch (the unit of
// work of a render thread), the whole render, and MP3 encoding.
#include "music/beat_grid.h"
#include "music/mp3_encoder.h"
#include "music/render.h"
#include "music/score.h"

#include <benchmark/benchmark.h>

namespace {
const Song& benchSong() {
    static const Song song = composeSong();
    return song;
}
}  // namespace

// Two bars of the second drop, the densest stretch before the finale.
static void BM_MixTwoBarsOfTheDrop(benchmark::State& state) {
    const Song& song = benchSong();
    const int64_t from = BeatGrid::barSample(BeatGrid::drop2Bar);
    const int64_t to = from + 2 * BeatGrid::barSamples;
    Buses buses;
    for (auto _ : state) {
        mixVoices(song, from, to, -1, buses);
        benchmark::DoNotOptimize(buses.dry.left.data());
    }
    state.SetItemsProcessed(state.iterations() * (to - from));
}
BENCHMARK(BM_MixTwoBarsOfTheDrop)->Unit(benchmark::kMillisecond);

static void BM_RenderWholeSong(benchmark::State& state) {
    const Song& song = benchSong();
    for (auto _ : state) {
        StereoBuffer audio = renderSong(song);
        benchmark::DoNotOptimize(audio.left.data());
    }
}
BENCHMARK(BM_RenderWholeSong)->Unit(benchmark::kMillisecond)->Iterations(2);

static void BM_EncodeTwentySeconds(benchmark::State& state) {
    static const StereoBuffer audio = renderSong(benchSong());
    const int64_t from = BeatGrid::barSample(BeatGrid::dropBar);
    const int64_t frames = 20 * BeatGrid::sampleRate;
    for (auto _ : state) {
        std::string error;
        std::vector<uint8_t> mp3 = encodeMp3(audio.left.data() + from, audio.right.data() + from,
                                             frames, soundtrackMp3Settings(), &error);
        benchmark::DoNotOptimize(mp3.data());
    }
    state.SetItemsProcessed(state.iterations() * frames);
}
BENCHMARK(BM_EncodeTwentySeconds)->Unit(benchmark::kMillisecond);
