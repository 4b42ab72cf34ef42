// Soundtrack playback on Windows: the system's MP3 codec (ACM) decodes the
// whole MP3 image to 16-bit PCM on a thread of its own, started when the
// stream is opened (the decode runs while the show loads), and waveOut plays
// it from memory as one buffer once it is done. The clock is the device's
// played position (waveOutGetPosition), which follows what has been heard.
#include "platform/audio.h"
#include "platform/mp3_info.h"
#include "platform/win32/win32_local.h"

#include <mmreg.h>
#include <mmsystem.h>
#include <msacm.h>

#include <algorithm>
#include <cstdio>
#include <thread>
#include <vector>

struct AudioStream {
    std::vector<uint8_t> pcm;  // interleaved int16 frames, the decoder's until it is joined
    std::thread decoder;
    WAVEFORMATEX format = {};
    HWAVEOUT device = nullptr;
    WAVEHDR header = {};
    bool headerQueued = false;
    bool paused = true;
    uint64_t baseFrame = 0;  // the stream frame the queued buffer starts at
    double lastSeconds = 0;  // keeps the reported position monotonic
};

namespace {

// Interleaved 16-bit PCM of the given channels and rate.
WAVEFORMATEX pcmFormat(int channels, int sampleRate) {
    WAVEFORMATEX format = {};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = WORD(channels);
    format.nSamplesPerSec = DWORD(sampleRate);
    format.wBitsPerSample = 16;
    format.nBlockAlign = WORD(channels * 2);
    format.nAvgBytesPerSec = format.nSamplesPerSec * format.nBlockAlign;
    return format;
}

// Decodes the MP3's audio frames with the system's MP3 codec into pcm. The
// codec is not shown the info frame (it would decode it as a frame of
// silence) and does not trim the encoder's delay and padding: they are cut
// here, so that the samples start where the encoded ones did, as on the
// other platform.
// The system's MP3 codec on the MP3's format, converting to pcmFormat.
HACMSTREAM openMp3Decoder(const Mp3Info& f, const WAVEFORMATEX& pcmFormat, std::string* error) {
    MPEGLAYER3WAVEFORMAT source = {};
    source.wfx.wFormatTag = WAVE_FORMAT_MPEGLAYER3;
    source.wfx.nChannels = WORD(f.channels);
    source.wfx.nSamplesPerSec = DWORD(f.sampleRate);
    source.wfx.nAvgBytesPerSec = DWORD(f.bitrate / 8);
    source.wfx.nBlockAlign = 1;
    source.wfx.wBitsPerSample = 0;
    source.wfx.cbSize = MPEGLAYER3_WFX_EXTRA_BYTES;
    source.wID = MPEGLAYER3_ID_MPEG;
    source.fdwFlags = MPEGLAYER3_FLAG_PADDING_ISO;
    source.nBlockSize = WORD(f.frameBytes);
    source.nFramesPerBlock = 1;
    source.nCodecDelay = 0;

    HACMSTREAM stream = nullptr;
    WAVEFORMATEX target = pcmFormat;
    if (acmStreamOpen(&stream, nullptr, &source.wfx, &target, nullptr, 0, 0,
                      ACM_STREAMOPENF_NONREALTIME) != 0) {
        if (error) *error = "the system has no MP3 decoder (ACM)";
        return nullptr;
    }
    return stream;
}

// Decodes the MP3's audio frames with the opened codec into pcm and closes it.
bool decodeMp3(HACMSTREAM stream, const uint8_t* mp3, size_t length, const Mp3Info& f,
               const WAVEFORMATEX& pcmFormat, std::vector<uint8_t>* pcm, std::string* error) {
    constexpr DWORD chunk = 64 * 1024;
    DWORD outSize = 0;
    acmStreamSize(stream, chunk, &outSize, ACM_STREAMSIZEF_SOURCE);
    std::vector<uint8_t> in(chunk), out(std::max<DWORD>(outSize, 4 << 20));
    ACMSTREAMHEADER header = {};
    header.cbStruct = sizeof header;
    header.pbSrc = in.data();
    header.cbSrcLength = chunk;
    header.pbDst = out.data();
    header.cbDstLength = DWORD(out.size());
    if (acmStreamPrepareHeader(stream, &header, 0) != 0) {
        acmStreamClose(stream, 0);
        if (error) *error = "the MP3 decoder refused its buffers";
        return false;
    }
    pcm->clear();
    pcm->reserve(size_t(double(length - f.audioStart) / (f.bitrate / 8.0) * pcmFormat.nAvgBytesPerSec) +
                 (1 << 20));
    size_t offset = f.audioStart;
    size_t pending = 0;  // bytes left in `in` from the last call
    bool first = true;
    for (;;) {
        const size_t take = std::min(size_t(chunk) - pending, length - offset);
        std::copy(mp3 + offset, mp3 + offset + take, in.begin() + ptrdiff_t(pending));
        offset += take;
        const DWORD available = DWORD(pending + take);
        const bool last = offset == length;
        header.cbSrcLength = available;
        DWORD flags = ACM_STREAMCONVERTF_BLOCKALIGN;
        if (first) flags |= ACM_STREAMCONVERTF_START;
        if (last) flags = (flags & ~ACM_STREAMCONVERTF_BLOCKALIGN) | ACM_STREAMCONVERTF_END;
        if (acmStreamConvert(stream, &header, flags) != 0) break;
        first = false;
        pcm->insert(pcm->end(), out.begin(), out.begin() + header.cbDstLengthUsed);
        const DWORD used = header.cbSrcLengthUsed;
        pending = available - used;
        std::copy(in.begin() + used, in.begin() + available, in.begin());
        // A full output buffer may hold back decoded audio: convert again.
        const bool outputFull = header.cbDstLengthUsed == header.cbDstLength;
        if (last && !outputFull) break;
        if (used == 0 && header.cbDstLengthUsed == 0) break;  // nothing moves any more
    }
    header.cbSrcLength = chunk;
    acmStreamUnprepareHeader(stream, &header, 0);
    acmStreamClose(stream, 0);
    const size_t frameBytes = pcmFormat.nBlockAlign;
    const Mp3Trim trim = mp3EncodedSamples(f, pcm->size() / frameBytes);
    pcm->resize(trim.end * frameBytes);
    pcm->erase(pcm->begin(), pcm->begin() + ptrdiff_t(trim.first * frameBytes));
    if (pcm->empty()) {
        if (error) *error = "the soundtrack holds no playable MP3 audio";
        return false;
    }
    return true;
}

std::string deviceError(MMRESULT result) {
    char text[MAXERRORLENGTH] = "";
    waveOutGetErrorTextA(result, text, sizeof text);
    return std::string("cannot open the audio device: ") + (*text ? text : "unknown error");
}

void unqueue(AudioStream& s) {
    // The reset hands the buffer back, without which it could not be unprepared, and sets the
    // device's position to zero.
    waveOutReset(s.device);
    if (s.headerQueued) waveOutUnprepareHeader(s.device, &s.header, sizeof s.header);
    s.headerQueued = false;
}

// Queues the PCM from frame on; playback starts unless paused.
void queueFrom(AudioStream& s, uint64_t frame) {
    unqueue(s);
    const uint64_t frames = s.pcm.size() / s.format.nBlockAlign;
    frame = std::min(frame, frames);
    s.baseFrame = frame;
    // Comes after the reset and before the write, so that a paused stream stays silent when its
    // buffer arrives.
    if (s.paused) waveOutPause(s.device);
    // At the end, or with an empty pcm, nothing is queued and baseFrame alone gives the position.
    if (frame == frames) return;
    s.header = WAVEHDR{};
    // In 16-bit stereo a frame is 4 bytes: frame 110250 (2.5 s at 44100 Hz) starts at byte 441000.
    s.header.lpData = reinterpret_cast<LPSTR>(s.pcm.data() + frame * s.format.nBlockAlign);
    s.header.dwBufferLength = DWORD((frames - frame) * s.format.nBlockAlign);
    waveOutPrepareHeader(s.device, &s.header, sizeof s.header);
    waveOutWrite(s.device, &s.header, sizeof s.header);
    s.headerQueued = true;
}

}  // namespace

bool decodeSoundtrackPcm(const uint8_t* mp3, size_t length, std::vector<uint8_t>* pcm,
                         int* sampleRate, int* channels, std::string* error) {
    Mp3Info f;
    if (!readMp3Info(mp3, length, &f)) {
        if (error) *error = "the soundtrack holds no playable MP3 audio";
        return false;
    }
    const WAVEFORMATEX format = pcmFormat(f.channels, f.sampleRate);
    *sampleRate = f.sampleRate;
    *channels = f.channels;
    HACMSTREAM decoder = openMp3Decoder(f, format, error);
    return decoder && decodeMp3(decoder, mp3, length, f, format, pcm, error);
}

AudioStream* audioOpen(const uint8_t* mp3, size_t length, std::string* error) {
    auto* s = new AudioStream;
    Mp3Info f;
    const bool hasAudio = mp3 && length > 0 && readMp3Info(mp3, length, &f);
    if (mp3 && length > 0 && !hasAudio) {
        if (error) *error = "the soundtrack holds no playable MP3 audio";
        delete s;
        return nullptr;
    }
    s->format = hasAudio ? pcmFormat(f.channels, f.sampleRate) : pcmFormat(2, 44100);
    // The device first: without one the show cannot start with music, and
    // saying so should not wait for the decoding.
    const MMRESULT opened = waveOutOpen(&s->device, WAVE_MAPPER, &s->format, 0, 0, CALLBACK_NULL);
    if (opened != MMSYSERR_NOERROR) {
        if (error) *error = deviceError(opened);
        s->device = nullptr;
        delete s;
        return nullptr;
    }
    waveOutPause(s->device);
    if (hasAudio) {
        HACMSTREAM decoder = openMp3Decoder(f, s->format, error);
        if (!decoder) {
            audioFree(s);
            return nullptr;
        }
        s->decoder = std::thread([s, decoder, mp3, length, f] {
            std::string why;
            if (!decodeMp3(decoder, mp3, length, f, s->format, &s->pcm, &why))
                std::fprintf(stderr, "brimlight: the soundtrack: %s; playing without it\n", why.c_str());
        });
    }
    return s;
}

namespace {

// The decoded soundtrack queued on the device, once: what everything that
// plays or asks the position waits for.
void finishDecoding(AudioStream& s) {
    if (!s.decoder.joinable()) return;
    s.decoder.join();
    queueFrom(s, 0);
}

}  // namespace

void audioPlay(AudioStream* stream) { audioPause(stream, false); }

void audioPause(AudioStream* stream, bool paused) {
    if (!stream) return;
    finishDecoding(*stream);
    if (stream->paused == paused) return;
    stream->paused = paused;
    if (paused) waveOutPause(stream->device);
    else waveOutRestart(stream->device);
}

double audioPositionSeconds(AudioStream* stream) {
    if (!stream) return 0;
    finishDecoding(*stream);
    MMTIME time = {};
    time.wType = TIME_BYTES;
    uint64_t frame = stream->baseFrame;
    if (stream->headerQueued && waveOutGetPosition(stream->device, &time, sizeof time) == 0) {
        if (time.wType == TIME_BYTES) frame += time.u.cb / stream->format.nBlockAlign;
        else if (time.wType == TIME_SAMPLES) frame += time.u.sample;
    }
    const uint64_t frames = stream->pcm.size() / stream->format.nBlockAlign;
    frame = std::min(frame, frames);
    const double seconds = double(frame) / stream->format.nSamplesPerSec;
    stream->lastSeconds = std::max(stream->lastSeconds, seconds);
    return stream->lastSeconds;
}

void audioSeek(AudioStream* stream, double seconds) {
    if (!stream) return;
    finishDecoding(*stream);
    queueFrom(*stream, uint64_t(std::max(0.0, seconds) * stream->format.nSamplesPerSec));
    stream->lastSeconds = double(stream->baseFrame) / stream->format.nSamplesPerSec;
}

void audioStop(AudioStream* stream) { audioPause(stream, true); }

void audioFree(AudioStream* stream) {
    if (!stream) return;
    if (stream->decoder.joinable()) stream->decoder.join();
    if (stream->device) {
        unqueue(*stream);
        waveOutClose(stream->device);
    }
    delete stream;
}

// The position is the device's own count of played frames: no clock to set.
void audioSetClock(AudioStream*, int64_t (*)()) {}
