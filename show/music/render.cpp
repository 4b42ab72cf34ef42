// Voice mixing in independent stretches, then the send effects and master.
#include "music/render.h"

#include "music/beat_grid.h"
#include "music/dsp.h"
#include "music/instruments.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

const DelaySettings songDelay = {3 * BeatGrid::sixteenthSamples, 0.42f, 3800.0f, 280.0f};
const ReverbSettings songReverb = {2.6f, 0.018f, 5200.0f, 220.0f};
// -3 dBFS: room for the inter-sample peaks of the MP3, which sit up to
// about 1.5 dB above the sample peaks (most on the bright, saturated last
// chord), so the true peak stays below -1 dBTP.
const LimiterSettings songLimiter = {0.7079f, 0.005f, 0.12f};
// How deep the kick ducks the reverb and delay returns.
const float returnDuck = 0.6f;

namespace {

// How far a kick pushes the side-chained tracks down, 0..1, tau samples
// after it: a 4 ms dip, then a smooth recovery that is back before the
// off-beat hat.
double duckShape(int64_t tau) {
    constexpr double attack = 0.004 * sampleRateHz;
    constexpr double recovery = 0.21 * sampleRateHz;
    double t = double(tau);
    if (t < attack) return smoothStep(t / attack);
    double x = (t - attack) / recovery;
    return x < 1.0 ? 1.0 - smoothStep(x) : 0.0;
}

// The side-chain amount for [from, from + count): the larger of the shapes of
// the last two kicks, so overlapping recoveries join without a step.
void fillDuck(const std::vector<int64_t>& kicks, int64_t from, int count, float* out) {
    auto next = std::upper_bound(kicks.begin(), kicks.end(), from);
    for (int i = 0; i < count; ++i) {
        int64_t s = from + i;
        while (next != kicks.end() && *next <= s) ++next;
        double d = 0.0;
        if (next != kicks.begin()) d = duckShape(s - *(next - 1));
        if (next - kicks.begin() >= 2) d = std::max(d, duckShape(s - *(next - 2)));
        out[i] = float(d);
    }
}

}  // namespace

void mixVoices(const Song& song, int64_t from, int64_t to, int soloTrack, Buses& buses) {
    const int n = int(to - from);
    buses.dry.resize(n);
    buses.reverb.resize(n);
    buses.delay.resize(n);
    const size_t frames = size_t(n);
    std::vector<float> duck(frames), level(frames), trackL(frames), trackR(frames);
    std::vector<float> voiceL, voiceR;
    fillDuck(song.kicks, from, n, duck.data());

    for (size_t t = 0; t < song.tracks.size(); ++t) {
        if (soloTrack >= 0 && int(t) != soloTrack) continue;
        const Track& track = song.tracks[t];
        const InstrumentDef& def = instrumentTable[track.instrument];
        std::fill(trackL.begin(), trackL.end(), 0.0f);
        std::fill(trackR.begin(), trackR.end(), 0.0f);
        bool any = false;
        for (size_t k = 0; k < track.notes.size(); ++k) {
            const Note& note = track.notes[k];
            if (note.start >= to) break;
            int64_t end = note.start + def.length(track, note);
            if (end <= from) continue;
            int64_t count = std::min(end, to) - note.start;
            voiceL.resize(size_t(count));
            voiceR.resize(size_t(count));
            def.render(track, note, hashSeed(uint32_t(t), uint32_t(k)), voiceL.data(),
                       voiceR.data(), count);
            int64_t first = std::max<int64_t>(0, from - note.start);
            for (int64_t i = first; i < count; ++i) {
                size_t o = size_t(note.start + i - from);
                trackL[o] += voiceL[size_t(i)];
                trackR[o] += voiceR[size_t(i)];
            }
            any = true;
        }
        if (!any) continue;
        if (track.drive > 0) {
            // tanh(d x) / d: unity gain for quiet sounds, peaks held under 1 / d,
            // so a dense chord reads louder under the limiter.
            const float d = track.drive;
            for (int i = 0; i < n; ++i) {
                trackL[size_t(i)] = std::tanh(d * trackL[size_t(i)]) / d;
                trackR[size_t(i)] = std::tanh(d * trackR[size_t(i)]) / d;
            }
        }

        if (!track.width.points.empty() || track.width.defaultValue != 1.0f) {
            track.width.fill(from, n, level.data());
            for (int i = 0; i < n; ++i) {
                const float mid = 0.5f * (trackL[size_t(i)] + trackR[size_t(i)]);
                const float side = 0.5f * (trackL[size_t(i)] - trackR[size_t(i)]) * level[size_t(i)];
                trackL[size_t(i)] = mid + side;
                trackR[size_t(i)] = mid - side;
            }
        }

        track.level.fill(from, n, level.data());
        const float panL = track.pan > 0 ? 1.0f - track.pan : 1.0f;
        const float panR = track.pan < 0 ? 1.0f + track.pan : 1.0f;
        for (int i = 0; i < n; ++i) {
            float g = track.gain * level[size_t(i)] * (1.0f - track.duck * duck[size_t(i)]);
            float l = trackL[size_t(i)] * g * panL;
            float r = trackR[size_t(i)] * g * panR;
            buses.dry.left[size_t(i)] += l;
            buses.dry.right[size_t(i)] += r;
            buses.reverb.left[size_t(i)] += l * track.reverbSend;
            buses.reverb.right[size_t(i)] += r * track.reverbSend;
            buses.delay.left[size_t(i)] += l * track.delaySend;
            buses.delay.right[size_t(i)] += r * track.delaySend;
        }
    }
}

StereoBuffer renderSong(const Song& song, const RenderOptions& options) {
    const int64_t length = song.length;
    Buses all;
    all.dry.resize(length);
    all.reverb.resize(length);
    all.delay.resize(length);

    // Stretches of two bars, handed out to the threads in any order: each is
    // mixed on its own, so the result does not depend on the schedule.
    const int64_t stretch = 2 * BeatGrid::barSamples;
    const int stretches = int((length + stretch - 1) / stretch);
    int threads = options.threads > 0 ? options.threads : int(std::thread::hardware_concurrency());
    threads = std::clamp(threads, 1, stretches);
    std::atomic<int> nextStretch{0};
    auto worker = [&] {
        Buses local;
        for (int s; (s = nextStretch.fetch_add(1)) < stretches;) {
            int64_t from = s * stretch, to = std::min(length, from + stretch);
            mixVoices(song, from, to, options.soloTrack, local);
            auto place = [&](const StereoBuffer& src, StereoBuffer& dst) {
                std::copy(src.left.begin(), src.left.end(), dst.left.begin() + from);
                std::copy(src.right.begin(), src.right.end(), dst.right.begin() + from);
            };
            place(local.dry, all.dry);
            place(local.reverb, all.reverb);
            place(local.delay, all.delay);
        }
    };
    std::vector<std::thread> pool;
    for (int i = 1; i < threads; ++i) pool.emplace_back(worker);
    worker();
    for (std::thread& t : pool) t.join();

    if (options.stage == RenderStage::Voices) return std::move(all.dry);

    // The two send effects are independent of each other.
    StereoBuffer echoes, room;
    std::thread delayThread([&] { renderDelay(all.delay, songDelay, echoes); });
    renderReverb(all.reverb, songReverb, room);
    delayThread.join();

    // The returns duck with the kick too, or the room would fill the gap
    // each kick opens in the dry tracks.
    std::vector<float> duck(static_cast<size_t>(length));
    fillDuck(song.kicks, 0, int(length), duck.data());
    StereoBuffer out = std::move(all.dry);
    for (int64_t i = 0; i < length; ++i) {
        const float g = 1.0f - returnDuck * duck[size_t(i)];
        out.left[size_t(i)] += g * (echoes.left[size_t(i)] + room.left[size_t(i)]);
        out.right[size_t(i)] += g * (echoes.right[size_t(i)] + room.right[size_t(i)]);
    }
    if (options.stage == RenderStage::Sends) return out;

    highpassInPlace(out, 25.0f);
    // The bass mono, the rest of the image a little wider (+2 dB of side).
    shapeStereo(out, 120.0f, 1.26f);
    std::vector<float> master(static_cast<size_t>(length));
    song.masterLevel.fill(0, int(length), master.data());
    for (int64_t i = 0; i < length; ++i) {
        out.left[size_t(i)] *= master[size_t(i)];
        out.right[size_t(i)] *= master[size_t(i)];
    }
    limitPeaks(out, songLimiter);
    return out;
}
