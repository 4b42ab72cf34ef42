// What the start of an MP3 image says about its audio: where the frames
// begin and, when the first frame is an encoder's info frame, how many
// samples of encoder delay and end padding a decoder drops so that it gives
// back exactly the samples that were encoded. Decoders that do not read the
// info frame themselves (the system's MP3 codec on Windows) are fed the
// frames after it and trimmed with these numbers.
#pragma once

#include <cstddef>
#include <cstdint>

struct Mp3Info {
    size_t firstFrame = 0;  // the first MPEG audio frame header, after any ID3v2 tag
    size_t audioStart = 0;  // the first frame that carries audio (after an info frame)
    // Of the first frame that carries audio.
    int sampleRate = 0, channels = 0, bitrate = 0, frameBytes = 0;
    bool infoFrame = false;   // the first frame is a Xing or Info frame
    bool knownDelay = false;  // it names the encoder delay and padding
    int encoderDelay = 0, padding = 0;
};

// Samples every standard layer III decoder puts before the first encoded
// sample (its filter bank), on top of the encoder's delay.
constexpr int mp3DecoderDelay = 529;

// Finds the first layer III frame after an ID3v2 tag and reads an info
// frame there. False when there is no frame.
bool readMp3Info(const uint8_t* mp3, size_t length, Mp3Info* out);

// The frames of a decoder's output, `decoded` long when it was fed the
// frames from audioStart on, that hold the encoded samples: [first, end).
struct Mp3Trim {
    size_t first = 0, end = 0;
};
Mp3Trim mp3EncodedSamples(const Mp3Info& info, size_t decoded);
