// Writes a stereo buffer as a 32-bit float WAV file (for listening and for
// analysis tools).
#pragma once

#include "music/effects.h"

#include <string>

bool writeFloatWav(const std::string& path, const StereoBuffer& audio, int sampleRate);
