// Soundtrack playback. mpg123 decodes the MP3 image straight from memory (an
// ID3 tag in front is skipped by the decoder) into a ring of 44.1 kHz stereo
// frames, on a thread of its own that keeps the ring full; SDL's audio
// callback hands the ring's frames to the device, which SDL converts to its
// own format. The clock is the audible position. Each callback records the
// stream frame its buffer starts at, its real frames and when it was handed;
// a handed buffer is heard only once the device has played what it already
// held (one device period), so the position is that of the buffer being
// handed one device period ago, advanced by the time since.
#include "platform/audio.h"

#include <SDL.h>
#include <mpg123.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr int sampleRate = 44100;
constexpr int channelCount = 2;
constexpr int frameBytes = channelCount * int(sizeof(int16_t));
constexpr int devicePeriod = 1024;      // frames per device buffer, about 23 ms
constexpr uint64_t ringFrames = 32768;  // decoded ahead: about 0.74 s
constexpr uint64_t chunkFrames = 4096;  // decoded per step
constexpr int handedHistory = 8;        // handed buffers remembered for the clock

using Clock = std::chrono::steady_clock;

struct MemorySource {
    const uint8_t* data = nullptr;
    size_t length = 0;
    size_t offset = 0;
};

ssize_t readMemory(void* handle, void* buffer, size_t bytes) {
    auto* source = static_cast<MemorySource*>(handle);
    size_t n = std::min(bytes, source->length - source->offset);
    std::memcpy(buffer, source->data + source->offset, n);
    source->offset += n;
    return ssize_t(n);
}

off_t seekMemory(void* handle, off_t offset, int whence) {
    auto* source = static_cast<MemorySource*>(handle);
    off_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? off_t(source->offset)
                                                             : off_t(source->length);
    off_t target = base + offset;
    if (target < 0 || target > off_t(source->length)) return -1;
    source->offset = size_t(target);
    return target;
}

}  // namespace

struct AudioStream {
    MemorySource source;
    mpg123_handle* decoder = nullptr;  // null for an empty soundtrack
    SDL_AudioDeviceID device = 0;

    // Decoded frames (interleaved int16). The decoder thread advances
    // `written`, the audio callback `consumed`; both count frames since
    // `startFrame`, the stream frame the ring began at (0, or a seek target).
    std::vector<int16_t> ring;
    std::atomic<uint64_t> written{0};
    std::atomic<uint64_t> consumed{0};
    uint64_t startFrame = 0;
    bool decodedAll = false;  // decoder mutex

    // The clock, under the device lock: the last handed buffers (the stream
    // frame each began at, how many real frames it held, when it was handed),
    // newest at handed[(handedNext + handedHistory - 1) % handedHistory].
    struct HandedBuffer {
        uint64_t start = 0;
        uint32_t frames = 0;
        Clock::time_point time;
    };
    HandedBuffer handed[handedHistory];
    int handedNext = 0;
    int handedCount = 0;
    Clock::duration deviceDelay{};  // what the device holds before a handed buffer plays
    int64_t (*clock)() = nullptr;   // nanoseconds; the steady clock when null
    bool paused = true;
    double heldFrames = 0;  // the position while paused or stopped
    double lastSeconds = 0;  // keeps the reported position monotonic

    std::thread thread;
    std::mutex decoderMutex;
    std::condition_variable wake;
    bool quit = false;  // decoder mutex
};

namespace {

Clock::time_point now(const AudioStream& s) {
    return s.clock ? Clock::time_point(std::chrono::nanoseconds(s.clock())) : Clock::now();
}

void recordHanded(AudioStream& s, uint64_t start, uint32_t frames) {
    s.handed[s.handedNext] = {start, frames, now(s)};
    s.handedNext = (s.handedNext + 1) % handedHistory;
    s.handedCount = std::min(s.handedCount + 1, handedHistory);
}

// Forgets the handed buffers: the clock restarts at start (a seek, a resume).
void restartHanded(AudioStream& s, uint64_t start, uint32_t frames) {
    s.handedCount = 0;
    recordHanded(s, start, frames);
}

// Decodes one chunk into the ring when there is room. Called with the
// decoder mutex held; returns false when there was nothing to do.
bool decodeChunk(AudioStream& s) {
    if (s.decodedAll || !s.decoder) return false;
    const uint64_t w = s.written.load(std::memory_order_relaxed);
    const uint64_t free = ringFrames - (w - s.consumed.load(std::memory_order_acquire));
    if (free < chunkFrames) return false;
    int16_t chunk[chunkFrames * channelCount];
    size_t bytes = 0;
    int result = mpg123_read(s.decoder, reinterpret_cast<unsigned char*>(chunk), sizeof chunk,
                             &bytes);
    // A format change is announced once at the start; anything else that is
    // not plain data ends the soundtrack (a damaged tail ends it early).
    if (result != MPG123_OK && result != MPG123_NEW_FORMAT) s.decodedAll = true;
    const uint64_t frames = bytes / frameBytes;
    for (uint64_t i = 0; i < frames; ++i) {
        const uint64_t slot = (w + i) % ringFrames;
        s.ring[slot * 2] = chunk[i * 2];
        s.ring[slot * 2 + 1] = chunk[i * 2 + 1];
    }
    s.written.store(w + frames, std::memory_order_release);
    return true;
}

void decoderThread(AudioStream* s) {
    std::unique_lock<std::mutex> lock(s->decoderMutex);
    while (!s->quit)
        if (!decodeChunk(*s)) s->wake.wait_for(lock, std::chrono::milliseconds(5));
}

void audioCallback(void* user, Uint8* out, int bytes) {
    auto& s = *static_cast<AudioStream*>(user);
    const uint64_t wanted = uint64_t(bytes) / frameBytes;
    const uint64_t c = s.consumed.load(std::memory_order_relaxed);
    const uint64_t have = std::min(wanted, s.written.load(std::memory_order_acquire) - c);
    auto* samples = reinterpret_cast<int16_t*>(out);
    for (uint64_t i = 0; i < have; ++i) {
        const uint64_t slot = (c + i) % ringFrames;
        samples[i * 2] = s.ring[slot * 2];
        samples[i * 2 + 1] = s.ring[slot * 2 + 1];
    }
    // Past the end or while the decoder catches up: silence, not counted.
    std::memset(out + have * frameBytes, 0, size_t(bytes) - have * frameBytes);
    s.consumed.store(c + have, std::memory_order_release);
    recordHanded(s, s.startFrame + c, uint32_t(have));
}

// The audible position in frames; device lock held.
double audibleFrames(const AudioStream& s) {
    if (s.paused || s.handedCount == 0) return s.heldFrames;
    const Clock::time_point heard = now(s) - s.deviceDelay;
    // The newest buffer handed by then is the one playing; before the oldest
    // remembered one, its start.
    const AudioStream::HandedBuffer* b = nullptr;
    for (int k = 1; k <= s.handedCount; ++k) {
        b = &s.handed[(s.handedNext + handedHistory - k) % handedHistory];
        if (b->time <= heard) {
            const double elapsed = std::chrono::duration<double>(heard - b->time).count() * sampleRate;
            return double(b->start) + std::clamp(elapsed, 0.0, double(b->frames));
        }
    }
    return double(b->start);
}

void setPaused(AudioStream& s, bool paused) {
    SDL_LockAudioDevice(s.device);
    if (paused && !s.paused) {
        s.heldFrames = audibleFrames(s);
    } else if (!paused && s.paused) {
        // Resume from the held position: what was left of the last buffer
        // plays first.
        const uint64_t held = uint64_t(s.heldFrames);
        const uint64_t handed = s.startFrame + s.consumed.load(std::memory_order_acquire);
        restartHanded(s, held, uint32_t(handed > held ? handed - held : 0));
    }
    s.paused = paused;
    SDL_UnlockAudioDevice(s.device);
    SDL_PauseAudioDevice(s.device, paused ? 1 : 0);
}

std::string sdlError(const char* what) { return std::string(what) + ": " + SDL_GetError(); }

}  // namespace

AudioStream* audioOpen(const uint8_t* mp3, size_t length, std::string* error) {
    auto fail = [&](AudioStream* s, const std::string& message) -> AudioStream* {
        if (error) *error = message;
        audioFree(s);
        return nullptr;
    };
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return fail(nullptr, sdlError("cannot start the audio output"));

    auto* s = new AudioStream;
    s->source = {mp3, mp3 ? length : 0, 0};
    s->ring.assign(ringFrames * channelCount, 0);

    if (s->source.length > 0) {
        int code = MPG123_OK;
        mpg123_init();  // needed by older library versions, harmless otherwise
        s->decoder = mpg123_new(nullptr, &code);
        if (!s->decoder)
            return fail(s, std::string("cannot create the MP3 decoder: ") +
                               mpg123_plain_strerror(code));
        mpg123_param(s->decoder, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
        // One output format; mpg123 resamples other rates and doubles mono.
        mpg123_format_none(s->decoder);
        mpg123_format(s->decoder, sampleRate, MPG123_STEREO, MPG123_ENC_SIGNED_16);
        if (mpg123_replace_reader_handle(s->decoder, readMemory, seekMemory, nullptr) != MPG123_OK ||
            mpg123_open_handle(s->decoder, &s->source) != MPG123_OK)
            return fail(s, std::string("cannot read the soundtrack: ") +
                               mpg123_strerror(s->decoder));
        // Fill the ring before playing (a bounded amount, not the whole
        // file), so that playback starts without a gap.
        while (decodeChunk(*s)) {
        }
        if (s->written.load() == 0 && s->decodedAll)
            return fail(s, std::string("the soundtrack holds no playable MP3 audio (") +
                               mpg123_strerror(s->decoder) + ")");
    } else {
        s->decodedAll = true;  // an empty soundtrack plays silence
    }

    SDL_AudioSpec wanted{};
    wanted.freq = sampleRate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = channelCount;
    wanted.samples = devicePeriod;
    wanted.callback = audioCallback;
    wanted.userdata = s;
    SDL_AudioSpec obtained{};
    // No allowed changes: SDL converts to whatever the device plays.
    s->device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (s->device == 0) return fail(s, sdlError("cannot open the audio device"));
    // SDL's drivers keep about one period queued in the device besides the
    // buffer being filled.
    s->deviceDelay = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(double(obtained.samples) / sampleRate));

    if (s->decoder) s->thread = std::thread(decoderThread, s);
    return s;
}

void audioPlay(AudioStream* stream) {
    if (stream) setPaused(*stream, false);
}

void audioPause(AudioStream* stream, bool paused) {
    if (stream) setPaused(*stream, paused);
}

double audioPositionSeconds(AudioStream* stream) {
    if (!stream) return 0;
    SDL_LockAudioDevice(stream->device);
    const double seconds = audibleFrames(*stream) / sampleRate;
    SDL_UnlockAudioDevice(stream->device);
    stream->lastSeconds = std::max(stream->lastSeconds, seconds);
    return stream->lastSeconds;
}

void audioSeek(AudioStream* stream, double seconds) {
    if (!stream) return;
    AudioStream& s = *stream;
    std::unique_lock<std::mutex> lock(s.decoderMutex);
    uint64_t target = 0;
    if (s.decoder) {
        off_t wanted = off_t(std::max(0.0, seconds) * sampleRate);
        off_t reached = mpg123_seek(s.decoder, wanted, SEEK_SET);
        if (reached < 0) {
            // Beyond the end or unseekable: play on from the end.
            reached = mpg123_length(s.decoder);
            if (reached < 0) reached = 0;
            s.decodedAll = true;
        } else {
            s.decodedAll = false;
        }
        target = uint64_t(reached);
    }
    SDL_LockAudioDevice(s.device);
    s.startFrame = target;
    s.written.store(0);
    s.consumed.store(0);
    restartHanded(s, target, 0);
    s.heldFrames = double(target);
    s.lastSeconds = double(target) / sampleRate;
    SDL_UnlockAudioDevice(s.device);
    lock.unlock();
    s.wake.notify_one();
}

void audioSetClock(AudioStream* stream, int64_t (*nanoseconds)()) {
    SDL_LockAudioDevice(stream->device);
    stream->clock = nanoseconds;
    SDL_UnlockAudioDevice(stream->device);
}

void audioStop(AudioStream* stream) {
    if (stream) setPaused(*stream, true);
}

void audioFree(AudioStream* stream) {
    if (!stream) return;
    if (stream->device) SDL_CloseAudioDevice(stream->device);
    if (stream->thread.joinable()) {
        {
            std::lock_guard<std::mutex> lock(stream->decoderMutex);
            stream->quit = true;
        }
        stream->wake.notify_one();
        stream->thread.join();
    }
    if (stream->decoder) {
        mpg123_close(stream->decoder);
        mpg123_delete(stream->decoder);
    }
    delete stream;
    // Each stream holds one reference on SDL's audio subsystem.
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}
