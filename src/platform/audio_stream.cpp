// Soundtrack playback: replaced by the mpg123 + SDL audio stream.
#include "platform/audio.h"

AudioStream* audioOpen(const uint8_t*, size_t, std::string* error) {
    if (error) *error = "audio playback is not available in this build";
    return nullptr;
}
void audioPlay(AudioStream*) {}
void audioPause(AudioStream*, bool) {}
double audioPositionSeconds(AudioStream*) { return 0; }
void audioSeek(AudioStream*, double) {}
void audioStop(AudioStream*) {}
void audioFree(AudioStream*) {}
