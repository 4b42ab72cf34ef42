// The soundtrack in the browser: the browser's own decoder turns the MP3
// into samples (while the textures build), Web Audio plays them, and the
// position is the audio context's clock minus its output latency: what is
// heard, as on the desktop.
#include "platform/audio.h"

#include <emscripten.h>

// The stream handle carries no state: its address only tells callers that opening succeeded. The
// buffer, playing source and clock values live in Module.brimTrack, so there is one track at a
// time and a second open replaces it.
struct AudioStream {
    int id;
};

namespace {
AudioStream theStream{0};
}

// Decoding starts at once and finishes while the page goes on.
EM_JS(int, webAudioOpen, (const uint8_t* mp3, size_t length), {
    const context = Module.brimAudioContext();
    if (!context) return 0;
    const bytes = HEAPU8.slice(mp3, mp3 + length);
    const track = {buffer: null, error: null, source: null, startedAt: 0, offset: 0,
                   lastPosition: 0, playing: false};
    track.decoded = context.decodeAudioData(bytes.buffer).then(
        function(buffer) { track.buffer = buffer; },
        function(e) { track.error = String(e); });
    Module.brimTrack = track;
    return 1;
});

// Serves both play and seek. It unwinds to the browser until decoding has ended, then makes a new
// source, because a Web Audio buffer source can be started only once. Setting lastPosition to the
// offset lets a backward seek pass the monotonic rule in webAudioPosition.
EM_ASYNC_JS(int, webAudioPlay, (double offset), {
    const track = Module.brimTrack;
    if (!track) return 0;
    await track.decoded;
    if (!track.buffer) {
        Module.brimMessage('Music', 'The soundtrack cannot be decoded: ' + track.error);
        return 0;
    }
    const context = Module.brimAudioContext();
    if (track.source) { track.source.onended = null; track.source.stop(); }
    const source = context.createBufferSource();
    source.buffer = track.buffer;
    source.connect(context.destination);
    track.offset = offset;
    track.lastPosition = offset;
    track.startedAt = context.currentTime;
    source.start(0, offset);
    track.source = source;
    track.playing = true;
    return 1;
});

// With offset 30, startedAt 10, currentTime 12 and latency 0.05 the result is 31.95. Right after
// the start the sum is 29.95, and lastPosition holds it at 30. A stopped track keeps reporting its
// last position.
EM_JS(double, webAudioPosition, (), {
    const track = Module.brimTrack;
    if (!track || !track.playing) return track ? track.lastPosition : 0;
    const context = Module.brimAudioContext();
    const latency = context.outputLatency || 0;
    let position = track.offset + context.currentTime - track.startedAt - latency;
    if (position < 0) position = 0;
    if (track.buffer && position > track.buffer.duration) position = track.buffer.duration;
    // Monotonic, whatever the latency figure does.
    if (position < track.lastPosition) position = track.lastPosition;
    track.lastPosition = position;
    Module.brimTest.audioPosition = position;
    return position;
});

// Suspending the context also stops its currentTime, so the position holds still without any
// change to the track.
EM_JS(void, webAudioPause, (int paused), {
    const context = Module.brimAudioContext();
    if (context) { if (paused) context.suspend(); else context.resume(); }
});

EM_JS(void, webAudioStop, (), {
    const track = Module.brimTrack;
    if (!track || !track.source) return;
    track.source.onended = null;
    track.source.stop();
    track.source = null;
    track.playing = false;
});

// Returns before decoding has finished, so an undecodable MP3 shows up only at the first play. The
// bytes are copied first because decodeAudioData detaches the buffer it is given.
AudioStream* audioOpen(const uint8_t* mp3, size_t length, std::string* error) {
    if (!webAudioOpen(mp3, length)) {
        if (error) *error = "this browser offers no Web Audio";
        return nullptr;
    }
    return &theStream;
}

void audioPlay(AudioStream*) { webAudioPlay(0); }
void audioPause(AudioStream*, bool paused) { webAudioPause(paused); }
double audioPositionSeconds(AudioStream*) { return webAudioPosition(); }
// Also starts a stopped track, since a seek is a fresh play from that second.
void audioSeek(AudioStream*, double seconds) { webAudioPlay(seconds); }
void audioStop(AudioStream*) { webAudioStop(); }
void audioFree(AudioStream*) {}
