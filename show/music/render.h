// Renders a song: the voices of every track are mixed onto three buses (dry,
// reverb send, delay send) in independent stretches on several threads, then
// the send effects and the master chain run over the whole song.
#pragma once

#include "music/effects.h"
#include "music/score.h"

struct Buses {
    StereoBuffer dry, reverb, delay;
};

// How far renderSong goes: the dry voices only, with the send effects added,
// or through the master chain (high-pass, fade, limiter) as embedded.
enum class RenderStage { Voices, Sends, Master };

struct RenderOptions {
    int threads = 0;     // 0: one per core
    int soloTrack = -1;  // >= 0: only this track
    RenderStage stage = RenderStage::Master;
};

// Mixes the voices of the song (or the solo track) for samples [from, to)
// into the buses' [0, to - from); the buses are resized and cleared. The
// result depends only on the song and the range, not on how the song is cut
// into stretches.
void mixVoices(const Song& song, int64_t from, int64_t to, int soloTrack, Buses& buses);

// The finished stereo track, song.length frames.
StereoBuffer renderSong(const Song& song, const RenderOptions& options = {});

// The master chain's settings.
extern const DelaySettings songDelay;
extern const ReverbSettings songReverb;
extern const LimiterSettings songLimiter;
