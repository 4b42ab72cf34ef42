// The byte images built into the executable.
#pragma once

#include <cstddef>
#include <cstdint>

struct EmbeddedImage {
    const uint8_t* data;
    size_t size;
};

EmbeddedImage embeddedMainProject();
EmbeddedImage embeddedLoadingProject();
// The MP3 bytes; the image stores them followed by their length as a
// little-endian uint32, which this reads.
EmbeddedImage embeddedSoundtrack();
// The MP3 bytes of such an image `total` bytes long: the stored length,
// clamped to the bytes before it (empty when there is no whole length).
EmbeddedImage soundtrackBeforeLength(const uint8_t* image, size_t total);
// The application's icon: embeddedIconSize squared RGBA8 pixels, top row first.
constexpr int embeddedIconSize = 64;
EmbeddedImage embeddedIcon();
