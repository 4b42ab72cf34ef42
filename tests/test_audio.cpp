// The soundtrack stream on real SDL audio (the disk driver, whose output file
// shows what reached the device, and the dummy driver, which plays in real
// time) with MP3s encoded here by libmp3lame.
#include "platform/audio.h"
#include "platform/mp3_info.h"
#include "support/temp_path.h"

#include <gtest/gtest.h>
#include <lame/lame.h>
#include <mpg123.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <thread>
#include <vector>


namespace {

using Bytes = std::vector<uint8_t>;

// A sine sweep of `frames` frames, encoded at 128 kbit/s with a LAME info
// frame (encoder delay and padding, so the decoder can trim them).
struct EncoderNumbers {
    int delay = 0, padding = 0;
};
Bytes encodeMp3(int frames, int rate, int channels, bool infoFrame = true,
                EncoderNumbers* numbers = nullptr) {
    lame_t lame = lame_init();
    lame_set_in_samplerate(lame, rate);
    lame_set_out_samplerate(lame, rate);
    lame_set_num_channels(lame, channels);
    lame_set_mode(lame, channels == 1 ? MONO : JOINT_STEREO);
    lame_set_brate(lame, 128);
    lame_set_bWriteVbrTag(lame, infoFrame ? 1 : 0);
    lame_set_write_id3tag_automatic(lame, 0);
    lame_init_params(lame);
    std::vector<int16_t> pcm(size_t(frames) * channels);
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            pcm[size_t(i) * channels + c] =
                int16_t(12000 * std::sin(i * (0.02 + 0.01 * c + i * 1e-7)));
    Bytes out(size_t(frames) * 5 / 4 + 7200 * 4);
    int n = channels == 1
                ? lame_encode_buffer(lame, pcm.data(), pcm.data(), frames, out.data(), int(out.size()))
                : lame_encode_buffer_interleaved(lame, pcm.data(), frames, out.data(),
                                                 int(out.size()));
    n += lame_encode_flush(lame, out.data() + n, int(out.size()) - n);
    out.resize(size_t(n));
    // The info frame goes over the placeholder frame lame wrote first.
    if (infoFrame) {
        uint8_t tag[2880];
        size_t tagSize = lame_get_lametag_frame(lame, tag, sizeof tag);
        std::copy(tag, tag + std::min(tagSize, out.size()), out.begin());
    }
    if (numbers) *numbers = {lame_get_encoder_delay(lame), lame_get_encoder_padding(lame)};
    lame_close(lame);
    return out;
}

// An ID3v2.3 tag whose private frame is full of bytes that look like MPEG
// frame headers, so a decoder that read the tag as audio would go wrong.
Bytes id3Tag() {
    Bytes body;
    auto frame = [&](const char* id, const Bytes& data) {
        body.insert(body.end(), id, id + 4);
        uint32_t n = uint32_t(data.size());
        for (int shift : {24, 16, 8, 0}) body.push_back(uint8_t(n >> shift));
        body.push_back(0);
        body.push_back(0);
        body.insert(body.end(), data.begin(), data.end());
    };
    const char title[] = "\x00Quarvel";
    frame("TIT2", Bytes(title, title + sizeof title - 1));
    Bytes fake = {'x', 0};
    for (int i = 0; i < 400; ++i) fake.insert(fake.end(), {0xFF, 0xFB, 0x90, 0x64});
    frame("PRIV", fake);
    Bytes tag = {'I', 'D', '3', 3, 0, 0};
    uint32_t n = uint32_t(body.size());
    for (int shift : {21, 14, 7, 0}) tag.push_back(uint8_t((n >> shift) & 0x7F));
    tag.insert(tag.end(), body.begin(), body.end());
    return tag;
}

// What the decoder makes of the bytes on its own: 44.1 kHz stereo int16.
// Without gapless decoding it keeps the encoder's delay and padding, as
// the system's MP3 codec on Windows does.
std::vector<int16_t> referenceDecode(const Bytes& mp3, bool gapless = true) {
    mpg123_handle* h = mpg123_new(nullptr, nullptr);
    mpg123_param(h, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
    if (!gapless) mpg123_param(h, MPG123_REMOVE_FLAGS, MPG123_GAPLESS, 0);
    mpg123_format_none(h);
    mpg123_format(h, 44100, MPG123_STEREO, MPG123_ENC_SIGNED_16);
    mpg123_open_feed(h);
    std::vector<int16_t> pcm;
    unsigned char buffer[16384];
    size_t done = 0;
    int result = mpg123_decode(h, mp3.data(), mp3.size(), buffer, sizeof buffer, &done);
    while (true) {
        pcm.insert(pcm.end(), reinterpret_cast<int16_t*>(buffer),
                   reinterpret_cast<int16_t*>(buffer + done));
        if (result != MPG123_OK && result != MPG123_NEW_FORMAT) break;
        result = mpg123_decode(h, nullptr, 0, buffer, sizeof buffer, &done);
    }
    mpg123_delete(h);
    return pcm;
}

Bytes readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The disk driver at about ten times real time, writing into a file.
std::string useDiskDriver(const char* name) {
    std::string path = tempPath(std::string("audio-") + name + ".raw");
    std::remove(path.c_str());
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", path.c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "2", 1);
    return path;
}

// Plays until the position has moved and then stayed put for a quarter of a
// second (the device thread may be late on a busy machine); returns it.
double playToTheEnd(AudioStream* stream) {
    audioPlay(stream);
    double position = 0;
    int still = 0;
    for (int i = 0; i < 1000 && still < 25; ++i) {
        sleepMs(10);
        double now = audioPositionSeconds(stream);
        still = now == position && now > 0 ? still + 1 : 0;
        position = now;
    }
    return position;
}

}  // namespace

struct Soundtrack {
    const char* name;
    int frames, rate, channels;
    bool id3;
    int expectedFrames;  // at 44.1 kHz
};

void PrintTo(const Soundtrack& t, std::ostream* out) { *out << t.name; }

class AudioFiles : public testing::TestWithParam<Soundtrack> {};

// Every decoded frame reaches the device once, in order, then silence; the
// clock ends at the soundtrack's length and stays there.
TEST_P(AudioFiles, PlaysEveryFrameThenHoldsTheEnd) {
    const Soundtrack& t = GetParam();
    std::string out = useDiskDriver(t.name);
    Bytes mp3 = encodeMp3(t.frames, t.rate, t.channels);
    if (t.id3) {
        Bytes tag = id3Tag();
        mp3.insert(mp3.begin(), tag.begin(), tag.end());
    }
    std::string error;
    AudioStream* stream = audioOpen(mp3.data(), mp3.size(), &error);
    ASSERT_NE(stream, nullptr) << error;
    double end = playToTheEnd(stream);
    EXPECT_NEAR(end * 44100, t.expectedFrames, t.rate == 44100 ? 0.5 : 64);
    sleepMs(60);
    EXPECT_EQ(audioPositionSeconds(stream), end);
    audioStop(stream);
    audioFree(stream);

    std::vector<int16_t> expected = referenceDecode(mp3);
    EXPECT_NEAR(double(expected.size()) / 2, end * 44100, 0.5);
    // The device plays whole buffers of silence until audioPlay: the
    // soundtrack starts after a number of them.
    Bytes written = readFile(out);
    const auto* samples = reinterpret_cast<const int16_t*>(written.data());
    const size_t count = written.size() / 2;
    auto firstSound = [](const int16_t* p, size_t n) {
        size_t i = 0;
        while (i < n && p[i] == 0) ++i;
        return i;
    };
    const size_t lead = firstSound(samples, count) - firstSound(expected.data(), expected.size());
    EXPECT_EQ(lead % 2048, 0u) << "the soundtrack starts inside a device buffer";
    ASSERT_GE(count, lead + expected.size());
    size_t mismatches = 0;
    for (size_t i = 0; i < expected.size(); ++i) mismatches += samples[lead + i] != expected[i];
    EXPECT_EQ(mismatches, 0u);
    size_t loud = 0;
    for (size_t i = lead + expected.size(); i < count; ++i) loud += samples[i] != 0;
    EXPECT_EQ(loud, 0u) << "sound after the end";
    std::remove(out.c_str());
}

INSTANTIATE_TEST_SUITE_P(
    Soundtracks, AudioFiles,
    testing::Values(Soundtrack{"plain", 22050, 44100, 2, false, 22050},
                    Soundtrack{"id3", 22050, 44100, 2, true, 22050},
                    // Mono at 22.05 kHz: resampled and doubled to stereo.
                    Soundtrack{"mono22k", 11025, 22050, 1, false, 22050}),
    [](const testing::TestParamInfo<Soundtrack>& info) { return std::string(info.param.name); });

// A decoder that neither reads the info frame nor trims, fed the frames
// after it and cut where the info frame says, gives exactly the samples of
// one that does: stereo and mono, behind an ID3 tag or not (at 44.1 kHz,
// which the reference decode does not resample). Without an info frame
// nothing is cut.
TEST(Mp3Info, TrimmingAnUntrimmedDecodeGivesTheEncodedSamples) {
    struct Case {
        int frames, rate, channels;
        bool id3;
    };
    for (const Case c : {Case{22050, 44100, 2, false}, Case{30001, 44100, 1, true}}) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, " << c.channels << " channels");
        EncoderNumbers numbers;
        Bytes mp3 = encodeMp3(c.frames, c.rate, c.channels, true, &numbers);
        if (c.id3) {
            Bytes tag = id3Tag();
            mp3.insert(mp3.begin(), tag.begin(), tag.end());
        }
        Mp3Info info;
        ASSERT_TRUE(readMp3Info(mp3.data(), mp3.size(), &info));
        EXPECT_TRUE(info.infoFrame);
        ASSERT_TRUE(info.knownDelay);
        EXPECT_EQ(info.encoderDelay, numbers.delay);
        EXPECT_EQ(info.padding, numbers.padding);
        EXPECT_EQ(info.sampleRate, c.rate);
        EXPECT_EQ(info.channels, c.channels);
        EXPECT_GT(info.audioStart, info.firstFrame);

        const std::vector<int16_t> trimmed = referenceDecode(mp3);
        const std::vector<int16_t> untrimmed =
            referenceDecode(Bytes(mp3.begin() + ptrdiff_t(info.audioStart), mp3.end()), false);
        const Mp3Trim trim = mp3EncodedSamples(info, untrimmed.size() / 2);
        ASSERT_EQ(2 * (trim.end - trim.first), trimmed.size());
        EXPECT_TRUE(std::equal(trimmed.begin(), trimmed.end(), untrimmed.begin() + ptrdiff_t(2 * trim.first)));
    }

    Bytes plain = encodeMp3(22050, 44100, 2, false);
    Mp3Info info;
    ASSERT_TRUE(readMp3Info(plain.data(), plain.size(), &info));
    EXPECT_FALSE(info.infoFrame);
    EXPECT_FALSE(info.knownDelay);
    EXPECT_EQ(info.audioStart, info.firstFrame);
    const Mp3Trim whole = mp3EncodedSamples(info, 1000);
    EXPECT_EQ(whole.first, 0u);
    EXPECT_EQ(whole.end, 1000u);
}

// MPEG-2 frames have shorter side information (9 bytes mono, 17 stereo):
// their info frame's encoder numbers are found all the same.
TEST(Mp3Info, Mpeg2InfoFrameNamesTheEncoderNumbers) {
    for (int channels : {1, 2}) {
        SCOPED_TRACE(channels);
        EncoderNumbers numbers;
        const Bytes mp3 = encodeMp3(11025, 22050, channels, true, &numbers);
        Mp3Info info;
        ASSERT_TRUE(readMp3Info(mp3.data(), mp3.size(), &info));
        EXPECT_EQ(info.sampleRate, 22050);
        ASSERT_TRUE(info.knownDelay);
        EXPECT_EQ(info.encoderDelay, numbers.delay);
        EXPECT_EQ(info.padding, numbers.padding);
    }
}

// Cut anywhere inside its info frame, an image reads without going past
// its end; bytes with no frame are refused.
TEST(Mp3Info, TruncatedImagesReadInsideTheirBytes) {
    Bytes mp3 = encodeMp3(4410, 44100, 2);
    Mp3Info full;
    ASSERT_TRUE(readMp3Info(mp3.data(), mp3.size(), &full));
    for (size_t n = 4; n < full.audioStart + 8; ++n) {
        std::vector<uint8_t> cut(mp3.begin(), mp3.begin() + ptrdiff_t(n));  // exactly n bytes
        Mp3Info info;
        EXPECT_TRUE(readMp3Info(cut.data(), cut.size(), &info)) << n;
        EXPECT_LE(info.audioStart, n);
    }
    const uint8_t none[] = {0, 1, 2, 3, 0xFF, 0xE0, 0, 0};
    Mp3Info info;
    EXPECT_FALSE(readMp3Info(none, sizeof none, &info));
}

// Hand-made frames: MPEG-1 layer III, 44.1 kHz stereo, no checksum, at
// bitrate index 9 (128 kbit/s, 417 bytes, 418 padded) or 10 (160 kbit/s, 522).
Bytes frame(int bitrateIndex, bool padded) {
    const int bytes = (bitrateIndex == 9 ? 417 : 522) + (padded ? 1 : 0);
    Bytes f(size_t(bytes), 0);
    f[0] = 0xFF, f[1] = 0xFB, f[2] = uint8_t(bitrateIndex << 4 | (padded ? 2 : 0));
    return f;
}

Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// An ID3v2.4 tag of `size` bytes after its header; flag 0x10 says a
// 10-byte footer follows, whose bytes are given (0x20 is the experimental
// flag, no footer).
Bytes id3(int flags, int size, const Bytes& footer = {}) {
    Bytes t = {'I', 'D', '3', 4, 0, uint8_t(flags), 0, 0, 0, uint8_t(size)};
    t.resize(t.size() + size_t(size), 0);
    t.insert(t.end(), footer.begin(), footer.end());
    return t;
}

// The first frame is found right after the tag, its footer included, and a
// sync-like pattern inside the footer is not taken for a frame.
TEST(Mp3Info, FirstFrameFollowsTheTagAndItsFooter) {
    const Bytes strayFooter = {0xFF, 0xFB, 0x90, 0x00, 0, 0, 0, 0, 0, 0};
    struct Case {
        const char* name;
        Bytes tag;
    } cases[] = {
        {"no flags", id3(0, 5)},
        {"experimental flag, no footer", id3(0x20, 5)},
        {"footer", id3(0x10, 5, {'3', 'D', 'I', 4, 0, 0x10, 0, 0, 0, 5})},
        {"footer holding a frame sync", id3(0x10, 5, strayFooter)},
    };
    for (const Case& c : cases) {
        const Bytes mp3 = concat({c.tag, frame(9, false), frame(9, false)});
        Mp3Info info;
        ASSERT_TRUE(readMp3Info(mp3.data(), mp3.size(), &info)) << c.name;
        EXPECT_EQ(info.firstFrame, c.tag.size()) << c.name;
    }
}

// A padded info frame is one byte longer: the audio starts after that byte,
// with the next frame's own bitrate.
TEST(Mp3Info, PaddedInfoFrameEndsOneByteLater) {
    for (bool padded : {false, true}) {
        Bytes info = frame(9, padded);
        std::memcpy(&info[4 + 32], "Info", 4);  // after the empty stereo side information
        const Bytes mp3 = concat({info, frame(10, false), frame(10, false)});
        Mp3Info got;
        ASSERT_TRUE(readMp3Info(mp3.data(), mp3.size(), &got));
        EXPECT_TRUE(got.infoFrame);
        EXPECT_EQ(got.audioStart, info.size()) << padded;
        EXPECT_EQ(got.bitrate, 160000) << padded;
        EXPECT_EQ(got.frameBytes, 522) << padded;
    }
}

std::atomic<int64_t> fakeNanoseconds{0};
int64_t fakeClock() { return fakeNanoseconds.load(); }

// On a clock of the test's own: every buffer the device takes while the
// clock stands at 1 s is stamped 1 s. One device buffer later (1024
// frames, the period asked for) the newest of them is heard, and the
// position runs on with the clock from its start until its end; when the
// clock then steps back before the stamps, the position stays where it was.
TEST(Audio, PositionReadsTheStreamsClockAndNeverRunsBackwards) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    Bytes mp3 = encodeMp3(44100 * 4, 44100, 2);
    std::string error;
    AudioStream* stream = audioOpen(mp3.data(), mp3.size(), &error);
    ASSERT_NE(stream, nullptr) << error;
    const int64_t second = 1000000000, delay = int64_t(1024.0 / 44100 * 1e9);
    fakeNanoseconds = second;
    audioSetClock(stream, fakeClock);
    audioPlay(stream);
    // Until two buffers stamped 1 s have been handed: at 1 s plus one device
    // buffer the newest of them is heard from its start, beyond frame 0.
    for (int i = 0; i < 500; ++i) {
        fakeNanoseconds = second;
        sleepMs(10);
        fakeNanoseconds = second + delay;
        if (audioPositionSeconds(stream) > 0) break;
    }
    // Buffers handed from here on are stamped at least 1 ms after the heard
    // moment, so no read below (each under a device buffer later) sees them.
    fakeNanoseconds = second + delay + 1000000;
    const double early = audioPositionSeconds(stream);
    fakeNanoseconds = second + delay + 11000000;
    const double later = audioPositionSeconds(stream);
    EXPECT_GT(early, 0.0);
    EXPECT_NEAR(later - early, 0.010, 1.5 / 44100);
    fakeNanoseconds = second + delay + 23700000;  // past the buffer's 1024 frames
    const double end = audioPositionSeconds(stream);
    EXPECT_NEAR(end - early, (1024 - 44.1) / 44100, 1.5 / 44100);
    fakeNanoseconds = 0;
    EXPECT_EQ(audioPositionSeconds(stream), end);
    audioStop(stream);
    audioFree(stream);
}

// In real time: the clock follows the frames the device consumes, never runs
// backwards, holds while paused and restarts where a seek puts it. The
// soundtrack is longer than the decode-ahead ring, so the decoder thread
// refills it while playing.
TEST(Audio, PositionFollowsPlayback) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    Bytes mp3 = encodeMp3(44100 * 4, 44100, 2);
    std::string error;
    AudioStream* stream = audioOpen(mp3.data(), mp3.size(), &error);
    ASSERT_NE(stream, nullptr) << error;
    sleepMs(50);
    EXPECT_EQ(audioPositionSeconds(stream), 0.0) << "nothing plays before audioPlay";

    auto start = std::chrono::steady_clock::now();
    audioPlay(stream);
    double previous = 0, readFrom = 0, readTo = 0;
    int backwards = 0, leads = 0;
    while (readFrom < 1.2) {
        readFrom = secondsSince(start);
        double now = audioPositionSeconds(stream);
        readTo = secondsSince(start);
        backwards += now < previous;
        leads += now > readTo;  // ahead of the time since audioPlay
        previous = now;
        sleepMs(1);
    }
    EXPECT_EQ(backwards, 0);
    EXPECT_EQ(leads, 0);
    // The last read lags the time played by at most a device period or two,
    // scheduling allowing; a pause of this thread after it does not count.
    EXPECT_GT(previous, readFrom - 0.12);

    audioPause(stream, true);
    double held = audioPositionSeconds(stream);
    sleepMs(150);
    EXPECT_EQ(audioPositionSeconds(stream), held);
    audioPause(stream, false);
    sleepMs(300);
    EXPECT_GT(audioPositionSeconds(stream), held + 0.15);

    audioSeek(stream, 3.5);
    double afterSeek = audioPositionSeconds(stream);
    EXPECT_NEAR(afterSeek, 3.5, 0.03);
    sleepMs(200);
    EXPECT_GT(audioPositionSeconds(stream), afterSeek + 0.1);
    // Past the end of the soundtrack the clock stops at its length.
    sleepMs(700);
    EXPECT_NEAR(audioPositionSeconds(stream), 4.0, 1.0 / 44100);
    audioSeek(stream, 0.5);
    EXPECT_NEAR(audioPositionSeconds(stream), 0.5, 0.03) << "a seek may go back";
    audioStop(stream);
    audioFree(stream);
}

// The build embeds an empty soundtrack until the music exists: it plays as
// silence with the clock at 0.
TEST(Audio, EmptySoundtrackIsSilence) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::string error;
    AudioStream* stream = audioOpen(nullptr, 0, &error);
    ASSERT_NE(stream, nullptr) << error;
    audioPlay(stream);
    sleepMs(100);
    EXPECT_EQ(audioPositionSeconds(stream), 0.0);
    audioSeek(stream, 2);
    EXPECT_EQ(audioPositionSeconds(stream), 0.0);
    audioStop(stream);
    audioFree(stream);
}

TEST(Audio, RefusesDataWithoutMp3Audio) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::string text;
    while (text.size() < 20000) text += "This is not an MP3 soundtrack. ";
    for (const Bytes& data : {Bytes(20000, 0), Bytes(text.begin(), text.end()), id3Tag()}) {
        std::string error;
        AudioStream* stream = audioOpen(data.data(), data.size(), &error);
        EXPECT_EQ(stream, nullptr);
        EXPECT_NE(error.find("no playable MP3 audio"), std::string::npos) << error;
        audioFree(stream);
    }
}

TEST(Audio, ReportsTheDevicesError) {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    Bytes mp3 = encodeMp3(4410, 44100, 2);
    std::string error;
    AudioStream* stream = audioOpen(mp3.data(), mp3.size(), &error);
    EXPECT_EQ(stream, nullptr);
    EXPECT_NE(error.find("audio"), std::string::npos);
    EXPECT_NE(error.find("no-such-driver"), std::string::npos) << error;
}
