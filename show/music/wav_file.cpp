// RIFF/WAVE writer, IEEE float samples, interleaved stereo.
#include "music/wav_file.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {
// Low byte first whatever the host's order: 0x01020304 is stored as 04 03 02 01.
void put32(std::vector<uint8_t>& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}
void put16(std::vector<uint8_t>& b, uint16_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
void putTag(std::vector<uint8_t>& b, const char* tag) { b.insert(b.end(), tag, tag + 4); }
}  // namespace

bool writeFloatWav(const std::string& path, const StereoBuffer& audio, int sampleRate) {
    const uint32_t frames = uint32_t(audio.frames());
    const uint32_t dataBytes = frames * 8;
    std::vector<uint8_t> header;
    putTag(header, "RIFF");
    // Counts the bytes after this field: the WAVE tag, the fmt chunk (8 + 18), the fact chunk (8 +
    // 4), the data chunk's header and the samples. Adding or resizing a chunk means changing this
    // sum.
    put32(header, 4 + 26 + 12 + 8 + dataBytes);
    putTag(header, "WAVE");
    putTag(header, "fmt ");
    put32(header, 18);
    put16(header, 3);  // IEEE float
    put16(header, 2);
    put32(header, uint32_t(sampleRate));
    put32(header, uint32_t(sampleRate) * 8);
    put16(header, 8);
    put16(header, 32);
    // The size of the format extension, none here; these two bytes make the fmt chunk 18 long
    // instead of 16.
    put16(header, 0);
    putTag(header, "fact");
    put32(header, 4);
    put32(header, frames);
    putTag(header, "data");
    put32(header, dataBytes);

    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(header.data(), 1, header.size(), f) == header.size();
    std::vector<float> interleaved(size_t(frames) * 2);
    for (uint32_t i = 0; i < frames; ++i) {
        interleaved[2 * i] = audio.left[i];
        interleaved[2 * i + 1] = audio.right[i];
    }
    ok = ok && std::fwrite(interleaved.data(), sizeof(float), interleaved.size(), f) ==
                   interleaved.size();
    // fclose comes first so the file is closed even after a failed write, and an error in flushing
    // buffered data also returns false.
    return std::fclose(f) == 0 && ok;
}
