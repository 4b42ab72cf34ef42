#include "platform/mp3_info.h"

#include <algorithm>
#include <cstring>

namespace {

size_t id3TagLength(const uint8_t* mp3, size_t length) {
    if (length < 10 || mp3[0] != 'I' || mp3[1] != 'D' || mp3[2] != '3') return 0;
    size_t size = size_t(mp3[6] & 0x7F) << 21 | size_t(mp3[7] & 0x7F) << 14 |
                  size_t(mp3[8] & 0x7F) << 7 | size_t(mp3[9] & 0x7F);
    size += 10;
    if (mp3[5] & 0x10) size += 10;  // footer
    return std::min(size, length);
}

struct FrameHeader {
    bool mpeg1 = false, mono = false, crc = false;
    int sampleRate = 0, channels = 0, bitrate = 0, frameBytes = 0;
};

// A layer III frame header at p (4 bytes readable).
bool readFrameHeader(const uint8_t* p, FrameHeader* out) {
    static const int bitrates[2][16] = {
        {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0},  // MPEG-1
        {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0}};     // MPEG-2, 2.5
    static const int rates[3][3] = {{44100, 48000, 32000}, {22050, 24000, 16000},
                                    {11025, 12000, 8000}};
    if (p[0] != 0xFF || (p[1] & 0xE0) != 0xE0) return false;
    const int version = (p[1] >> 3) & 3;  // 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5
    const int layer = (p[1] >> 1) & 3;    // 1 = layer III
    const int bitrateIndex = p[2] >> 4, rateIndex = (p[2] >> 2) & 3;
    if (version == 1 || layer != 1 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3)
        return false;
    out->mpeg1 = version == 3;
    out->crc = (p[1] & 1) == 0;
    out->bitrate = bitrates[out->mpeg1 ? 0 : 1][bitrateIndex] * 1000;
    out->sampleRate = rates[out->mpeg1 ? 0 : version == 2 ? 1 : 2][rateIndex];
    out->mono = (p[3] >> 6) == 3;
    out->channels = out->mono ? 1 : 2;
    out->frameBytes = (out->mpeg1 ? 144 : 72) * out->bitrate / out->sampleRate + ((p[2] >> 1) & 1);
    return true;
}

uint32_t bigEndian32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

}  // namespace

bool readMp3Info(const uint8_t* mp3, size_t length, Mp3Info* out) {
    *out = Mp3Info{};
    FrameHeader h;
    size_t at = id3TagLength(mp3, length);
    for (; at + 4 <= length; ++at)
        if (readFrameHeader(mp3 + at, &h)) break;
    if (at + 4 > length) return false;
    out->firstFrame = out->audioStart = at;
    out->sampleRate = h.sampleRate;
    out->channels = h.channels;
    out->bitrate = h.bitrate;
    out->frameBytes = h.frameBytes;

    // The info frame's tag follows the header, its checksum and the side
    // information, which an info frame leaves empty.
    const size_t sideInfo = h.mpeg1 ? (h.mono ? 17 : 32) : (h.mono ? 9 : 17);
    const size_t frameEnd = std::min(length, at + size_t(h.frameBytes));
    const uint8_t* tag = mp3 + at + 4 + (h.crc ? 2 : 0) + sideInfo;
    const uint8_t* end = mp3 + frameEnd;
    if (end - tag < 8 || (std::memcmp(tag, "Xing", 4) != 0 && std::memcmp(tag, "Info", 4) != 0))
        return true;
    out->infoFrame = true;
    // The frame after it carries the audio, with its own header.
    FrameHeader next;
    if (at + size_t(h.frameBytes) + 4 <= length && readFrameHeader(mp3 + at + h.frameBytes, &next)) {
        out->audioStart = at + size_t(h.frameBytes);
        out->bitrate = next.bitrate;
        out->frameBytes = next.frameBytes;
    } else {
        out->audioStart = frameEnd;
    }
    // Optional fields by flag: frame count, byte count, seek table, quality;
    // then the encoder's extension, whose delay and padding are two 12-bit
    // numbers 21 bytes after its 9-byte name.
    const uint32_t flags = bigEndian32(tag + 4);
    const uint8_t* p = tag + 8;
    if (flags & 1) p += 4;
    if (flags & 2) p += 4;
    if (flags & 4) p += 100;
    if (flags & 8) p += 4;
    if (end - p < 24) return true;
    const bool named = std::memcmp(p, "LAME", 4) == 0 || std::memcmp(p, "Lavc", 4) == 0 ||
                       std::memcmp(p, "Lavf", 4) == 0;
    if (!named) return true;
    out->knownDelay = true;
    out->encoderDelay = int(p[21]) << 4 | p[22] >> 4;
    out->padding = (p[22] & 15) << 8 | p[23];
    return true;
}

Mp3Trim mp3EncodedSamples(const Mp3Info& info, size_t decoded) {
    if (!info.knownDelay) return {0, decoded};
    // Output sample k is encoded sample k - delay - decoder delay; the
    // padding ends the last frame, whose tail the decoder delay pushes out.
    const size_t first = std::min(decoded, size_t(info.encoderDelay) + mp3DecoderDelay);
    const size_t cut = size_t(std::max(0, info.padding - mp3DecoderDelay));
    const size_t end = decoded > cut ? decoded - cut : 0;
    return {first, std::max(first, end)};
}
