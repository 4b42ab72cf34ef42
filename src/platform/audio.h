// The soundtrack stream: an MP3 image played from memory, with the audible
// playing position as the show's clock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct AudioStream;

// Opens the audio device (44.1 kHz) and a stream on the MP3 bytes, which must
// stay alive while the stream exists. Null with a message on failure.
AudioStream* audioOpen(const uint8_t* mp3, size_t length, std::string* error);
void audioPlay(AudioStream* stream);
void audioPause(AudioStream* stream, bool paused);
// Audible position in seconds: frames handed to the device minus those still
// queued. Monotonic; stays at the end after the soundtrack ends.
double audioPositionSeconds(AudioStream* stream);
// Restarts playback at the given position (used by the preview player).
void audioSeek(AudioStream* stream, double seconds);
void audioStop(AudioStream* stream);
void audioFree(AudioStream* stream);
// The monotonic clock, in nanoseconds, that the stream stamps its handed
// buffers with and reads the position by; null (the default) is the steady
// clock. Tests feed the stream a history through it.
void audioSetClock(AudioStream* stream, int64_t (*nanoseconds)());
