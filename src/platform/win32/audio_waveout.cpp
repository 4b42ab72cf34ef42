// Soundtrack playback on Windows: the system's MP3 codec (ACM) decodes the
// whole MP3 image to 16-bit PCM when the stream is opened, and waveOut plays
// it from memory as one buffer. The clock is the device's played position
// (waveOutGetPosition), which follows what has been heard.
#include "platform/audio.h"
#include "platform/win32/win32_local.h"

#include <mmreg.h>
#include <mmsystem.h>
#include <msacm.h>

#include <algorithm>
#include <vector>

// Turns an MP3 image into PCM held in memory and plays, pauses, seeks and times it on a waveOut
// device. audioOpen finds the first frame header to learn the format, opens the device with it,
// decodes everything, then queues the samples paused. A seek resets the device and queues the rest
// of pcm from a new baseFrame, so the position is baseFrame plus what the device has played since.
// The device reads pcm directly, so pcm must not change or be freed while headerQueued is set;
// audioFree resets the device before deleting.
struct AudioStream {
    std::vector<uint8_t> pcm;  // interleaved int16 frames
    WAVEFORMATEX format = {};
    HWAVEOUT device = nullptr;
    WAVEHDR header = {};
    bool headerQueued = false;
    bool paused = true;
    uint64_t baseFrame = 0;  // the stream frame the queued buffer starts at
    double lastSeconds = 0;  // keeps the reported position monotonic
};

namespace {

// The first MPEG audio frame header after an ID3v2 tag.
struct Mp3Format {
    size_t firstFrame = 0;
    int sampleRate = 0, channels = 0, bitrate = 0, frameBytes = 0;
};

// Returns how many bytes to skip, 0 without a tag. Each size byte carries 7 bits: 0, 0, 2, 1 give
// 2 * 128 + 1 = 257, with the 10-byte header 267, and with a footer 277. A size beyond the data is
// cut to length, and the header search then finds nothing.
size_t id3TagLength(const uint8_t* mp3, size_t length) {
    if (length < 10 || mp3[0] != 'I' || mp3[1] != 'D' || mp3[2] != '3') return 0;
    size_t size = size_t(mp3[6] & 0x7F) << 21 | size_t(mp3[7] & 0x7F) << 14 |
                  size_t(mp3[8] & 0x7F) << 7 | size_t(mp3[9] & 0x7F);
    size += 10;
    if (mp3[5] & 0x10) size += 10;  // footer
    return std::min(size, length);
}

bool findMp3Format(const uint8_t* mp3, size_t length, Mp3Format* out) {
    static const int bitrates[2][16] = {
        {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0},  // MPEG-1
        {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0}};     // MPEG-2, 2.5
    static const int rates[3][3] = {{44100, 48000, 32000}, {22050, 24000, 16000},
                                    {11025, 12000, 8000}};
    for (size_t i = id3TagLength(mp3, length); i + 4 <= length; ++i) {
        if (mp3[i] != 0xFF || (mp3[i + 1] & 0xE0) != 0xE0) continue;
        const int version = (mp3[i + 1] >> 3) & 3;  // 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5
        const int layer = (mp3[i + 1] >> 1) & 3;    // 1 = layer III
        const int bitrateIndex = mp3[i + 2] >> 4, rateIndex = (mp3[i + 2] >> 2) & 3;
        // Passes over reserved versions and rates, other layers, and free-format (0) or invalid
        // (15) bitrates. This also keeps the lookups below from giving bitrate 0 or reading past a
        // row of rates.
        if (version == 1 || layer != 1 || bitrateIndex == 0 || bitrateIndex == 15 ||
            rateIndex == 3)
            continue;
        const bool mpeg1 = version == 3;
        out->firstFrame = i;
        out->bitrate = bitrates[mpeg1 ? 0 : 1][bitrateIndex] * 1000;
        out->sampleRate = rates[mpeg1 ? 0 : version == 2 ? 1 : 2][rateIndex];
        out->channels = (mp3[i + 3] >> 6) == 3 ? 1 : 2;
        // A layer III frame holds 1152 samples in MPEG-1 and 576 otherwise; an eighth of that is
        // 144 or 72. Bytes FF FB 90 00 give 128000 bit/s at 44100 Hz in stereo: 144 * 128000 /
        // 44100 = 417, rounded down.
        out->frameBytes = (mpeg1 ? 144 : 72) * out->bitrate / out->sampleRate;
        return true;
    }
    return false;
}

// Decodes the MP3 frames with the system's MP3 codec into pcm.
bool decodeMp3(const uint8_t* mp3, size_t length, const Mp3Format& f, const WAVEFORMATEX& pcmFormat,
               std::vector<uint8_t>* pcm, std::string* error) {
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
        return false;
    }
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
    // Estimates the PCM size from the first frame's bitrate: 4000000 bytes at 128 kbit/s last 250
    // s, which at 176400 bytes/s is 44100000 bytes, plus 1 MiB spare. A wrong guess costs only
    // memory or a reallocation.
    pcm->reserve(size_t(double(length - f.firstFrame) / (f.bitrate / 8.0) * pcmFormat.nAvgBytesPerSec) +
                 (1 << 20));
    size_t offset = f.firstFrame;
    size_t pending = 0;  // bytes left in `in` from the last call
    bool first = true;
    for (;;) {
        // Tops the input up behind the bytes left over. Once the file is used up, take is 0 and
        // last stays true.
        const size_t take = std::min(size_t(chunk) - pending, length - offset);
        std::copy(mp3 + offset, mp3 + offset + take, in.begin() + ptrdiff_t(pending));
        offset += take;
        const DWORD available = DWORD(pending + take);
        const bool last = offset == length;
        header.cbSrcLength = available;
        DWORD flags = ACM_STREAMCONVERTF_BLOCKALIGN;
        if (first) flags |= ACM_STREAMCONVERTF_START;
        // The last round drops block alignment so that the codec also takes a trailing partial
        // block, and END asks it to flush what it holds. A short file can be first and last at
        // once.
        if (last) flags = (flags & ~ACM_STREAMCONVERTF_BLOCKALIGN) | ACM_STREAMCONVERTF_END;
        // An error ends the loop but keeps what was decoded; only an empty pcm counts as failure
        // further down.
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
    // ACM wants the header unprepared with the source length it was prepared with, which the loop
    // has changed.
    header.cbSrcLength = chunk;
    acmStreamUnprepareHeader(stream, &header, 0);
    acmStreamClose(stream, 0);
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

AudioStream* audioOpen(const uint8_t* mp3, size_t length, std::string* error) {
    auto* s = new AudioStream;
    Mp3Format f;
    // Null or empty data is not an error: it opens a silent stream at 44100 Hz stereo whose
    // position stays 0.
    const bool hasAudio = mp3 && length > 0 && findMp3Format(mp3, length, &f);
    if (mp3 && length > 0 && !hasAudio) {
        if (error) *error = "the soundtrack holds no playable MP3 audio";
        delete s;
        return nullptr;
    }
    s->format.wFormatTag = WAVE_FORMAT_PCM;
    s->format.nChannels = WORD(hasAudio ? f.channels : 2);
    s->format.nSamplesPerSec = DWORD(hasAudio ? f.sampleRate : 44100);
    s->format.wBitsPerSample = 16;
    s->format.nBlockAlign = WORD(s->format.nChannels * 2);
    s->format.nAvgBytesPerSec = s->format.nSamplesPerSec * s->format.nBlockAlign;
    // The device first: without one the show cannot start with music, and
    // saying so should not wait for the decoding.
    const MMRESULT opened = waveOutOpen(&s->device, WAVE_MAPPER, &s->format, 0, 0, CALLBACK_NULL);
    if (opened != MMSYSERR_NOERROR) {
        if (error) *error = deviceError(opened);
        s->device = nullptr;
        delete s;
        return nullptr;
    }
    // Brings the device in line with paused, which starts true; audioPause acts only on a change
    // of that flag.
    waveOutPause(s->device);
    if (hasAudio && !decodeMp3(mp3, length, f, s->format, &s->pcm, error)) {
        audioFree(s);
        return nullptr;
    }
    queueFrom(*s, 0);
    return s;
}

void audioPlay(AudioStream* stream) { audioPause(stream, false); }

void audioPause(AudioStream* stream, bool paused) {
    if (!stream || stream->paused == paused) return;
    stream->paused = paused;
    if (paused) waveOutPause(stream->device);
    else waveOutRestart(stream->device);
}

double audioPositionSeconds(AudioStream* stream) {
    if (!stream) return 0;
    MMTIME time = {};
    time.wType = TIME_BYTES;
    uint64_t frame = stream->baseFrame;
    if (stream->headerQueued && waveOutGetPosition(stream->device, &time, sizeof time) == 0) {
        // The driver may answer in another unit than the one asked for, so wType is read back.
        // After a seek to frame 441000, 176400 bytes played in 16-bit stereo add 44100 frames: 11
        // s at 44100 Hz.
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
    queueFrom(*stream, uint64_t(std::max(0.0, seconds) * stream->format.nSamplesPerSec));
    // Set directly, not through the maximum, so that a seek backwards can lower the reported
    // position; baseFrame already holds the target clamped to the end.
    stream->lastSeconds = double(stream->baseFrame) / stream->format.nSamplesPerSec;
}

void audioStop(AudioStream* stream) { audioPause(stream, true); }

void audioFree(AudioStream* stream) {
    if (!stream) return;
    if (stream->device) {
        unqueue(*stream);
        waveOutClose(stream->device);
    }
    delete stream;
}
