// libmp3lame wrapper.
#include "music/mp3_encoder.h"

#include <lame/lame.h>

#include <algorithm>
#include <memory>

namespace {

// As the deleter of encodeMp3's unique_ptr, this closes the encoder on each return path, including
// the failures halfway through.
struct LameCloser {
    void operator()(lame_global_flags* g) const { lame_close(g); }
};

// Size of an ID3v2 tag at the start of data (header, body, footer), or 0.
size_t id3v2Size(const std::vector<uint8_t>& data) {
    if (data.size() < 10 || data[0] != 'I' || data[1] != 'D' || data[2] != '3') return 0;
    // The size is stored in four bytes of 7 bits, highest first: 00 00 02 01 means 2 * 128 + 1 =
    // 257, not 513.
    size_t body = size_t(data[6] & 0x7F) << 21 | size_t(data[7] & 0x7F) << 14 |
                  size_t(data[8] & 0x7F) << 7 | size_t(data[9] & 0x7F);
    bool footer = (data[5] & 0x10) != 0;
    // The stored size leaves out the 10-byte header and the optional 10-byte footer, so a body of
    // 257 without a footer gives 267.
    return 10 + body + (footer ? 10 : 0);
}

}  // namespace

std::vector<uint8_t> encodeMp3(const float* left, const float* right, int64_t frames,
                               const Mp3Settings& settings, std::string* error) {
    // Returning the empty vector from here also drops the output gathered so far; error may be
    // null.
    auto fail = [&](const char* what) {
        if (error) *error = what;
        return std::vector<uint8_t>{};
    };
    std::unique_ptr<lame_global_flags, LameCloser> gf(lame_init());
    if (!gf) return fail("lame_init failed");
    lame_global_flags* g = gf.get();
    // Equal input and output rates keep LAME from resampling. These settings have to be made
    // before lame_init_params, which fixes the configuration.
    lame_set_in_samplerate(g, settings.sampleRate);
    lame_set_out_samplerate(g, settings.sampleRate);
    lame_set_num_channels(g, 2);
    lame_set_mode(g, JOINT_STEREO);
    lame_set_VBR(g, vbr_default);
    lame_set_VBR_quality(g, settings.vbrQuality);
    // This makes LAME reserve the first frame for the info data, which is filled in after the
    // flush.
    lame_set_bWriteVbrTag(g, 1);
    // The tag is written by hand below, so its size is known when the info
    // frame behind it is patched.
    lame_set_write_id3tag_automatic(g, 0);
    id3tag_init(g);
    id3tag_v2_only(g);
    id3tag_set_title(g, settings.title.c_str());
    id3tag_set_artist(g, settings.artist.c_str());
    if (lame_init_params(g) < 0) return fail("lame_init_params rejected the settings");

    std::vector<uint8_t> out;
    // Called without a buffer, the function only returns the size needed; the second call writes
    // the tag.
    size_t tagSize = lame_get_id3v2_tag(g, nullptr, 0);
    out.resize(tagSize);
    if (tagSize > 0 && lame_get_id3v2_tag(g, out.data(), tagSize) != tagSize)
        return fail("cannot write the ID3v2 tag");

    const int block = 8192;
    // LAME's documented worst case is 1.25 bytes per sample plus 7200, here 10240 + 7200 = 17440
    // bytes.
    std::vector<uint8_t> buffer(size_t(block) * 5 / 4 + 7200);
    for (int64_t done = 0; done < frames; done += block) {
        // The last block may be short: 10000 frames are encoded as 8192 and then 1808.
        int n = int(std::min<int64_t>(block, frames - done));
        int bytes = lame_encode_buffer_ieee_float(g, left + done, right + done, n, buffer.data(),
                                                  int(buffer.size()));
        if (bytes < 0) return fail("lame_encode_buffer_ieee_float failed");
        out.insert(out.end(), buffer.begin(), buffer.begin() + bytes);
    }
    // The encoder still holds samples from the last blocks. They must be flushed before the info
    // frame is read, since that frame describes the finished stream.
    int bytes = lame_encode_flush(g, buffer.data(), int(buffer.size()));
    if (bytes < 0) return fail("lame_encode_flush failed");
    out.insert(out.end(), buffer.begin(), buffer.begin() + bytes);

    // Replace the placeholder first frame with the finished info frame.
    size_t infoSize = lame_get_lametag_frame(g, nullptr, 0);
    if (infoSize > 0) {
        size_t at = id3v2Size(out);
        // The tag's own header must agree with the size written earlier, and the frame must fit,
        // or the copy below would overwrite the wrong bytes.
        if (at != tagSize || at + infoSize > out.size()) return fail("unexpected stream layout");
        std::vector<uint8_t> info(infoSize);
        if (lame_get_lametag_frame(g, info.data(), infoSize) != infoSize)
            return fail("cannot read the info frame");
        std::copy(info.begin(), info.end(), out.begin() + std::ptrdiff_t(at));
    }
    return out;
}

Mp3Settings soundtrackMp3Settings() {
    Mp3Settings s;
    s.title = "Quarvel08 invite";
    s.artist = "Brimlight";
    return s;
}

std::vector<uint8_t> withTrailingLength(const std::vector<uint8_t>& mp3) {
    std::vector<uint8_t> image = mp3;
    uint32_t n = uint32_t(mp3.size());
    // The lowest byte goes first: a length of 1000 (0x3E8) is appended as E8 03 00 00.
    for (int i = 0; i < 4; ++i) image.push_back(uint8_t(n >> (8 * i)));
    return image;
}
