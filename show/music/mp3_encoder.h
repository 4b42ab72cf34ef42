// MP3 encoding of a stereo float buffer with libmp3lame: variable bit rate,
// an ID3v2 tag in front and the encoder's info frame (with the delay and
// padding a decoder trims) as the first frame. The same input gives the same
// bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Mp3Settings {
    int sampleRate = 44100;
    float vbrQuality = 2.0f;  // 0 best .. 9; 2 averages about 190 kbit/s
    std::string title, artist;
};

// The settings the soundtrack is encoded with: its title and artist tag.
Mp3Settings soundtrackMp3Settings();

// Samples are -1..1. Empty result with a message in error on failure.
std::vector<uint8_t> encodeMp3(const float* left, const float* right, int64_t frames,
                               const Mp3Settings& settings, std::string* error);

// The embedded form: the MP3 bytes followed by their length as a
// little-endian uint32.
std::vector<uint8_t> withTrailingLength(const std::vector<uint8_t>& mp3);
