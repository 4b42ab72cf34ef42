/*
 * Turns pairs of linked start and end symbols into pointer-and-size views. Nothing is copied or
 * allocated, so the views last the whole run and are not freed. The soundtrack's length trailer
 * and the icon's size are checked first.
 */
#include "data/embedded.h"

#include <cstring>

// Symbols defined by the generated assembly file that includes the images.
extern "C" {
// Size is end minus start, so each End label must directly follow its image's last byte.
extern const uint8_t brimMainProject[], brimMainProjectEnd[];
extern const uint8_t brimLoadingProject[], brimLoadingProjectEnd[];
extern const uint8_t brimSoundtrack[], brimSoundtrackEnd[];
extern const uint8_t brimIcon[], brimIconEnd[];
}

EmbeddedImage embeddedMainProject() {
    return {brimMainProject, size_t(brimMainProjectEnd - brimMainProject)};
}

EmbeddedImage embeddedLoadingProject() {
    return {brimLoadingProject, size_t(brimLoadingProjectEnd - brimLoadingProject)};
}

EmbeddedImage soundtrackBeforeLength(const uint8_t* image, size_t total) {
    if (total < 4) return {image, 0};
    uint8_t tail[4];
    std::memcpy(tail, image + (total - 4), 4);
    // The top byte is widened first because 0x80 or more, shifted by 24, exceeds a signed int.
    size_t length = tail[0] | tail[1] << 8 | tail[2] << 16 | size_t(tail[3]) << 24;
    // With total 100, a stored 200 becomes 96.
    if (length > total - 4) length = total - 4;
    return {image, length};
}

EmbeddedImage embeddedSoundtrack() {
    return soundtrackBeforeLength(brimSoundtrack, size_t(brimSoundtrackEnd - brimSoundtrack));
}

EmbeddedImage embeddedIcon() {
    // A whole icon is 64 * 64 * 4 = 16384 bytes.
    const size_t size = size_t(brimIconEnd - brimIcon);
    // Anything but a whole icon is left out rather than misread.
    if (size != size_t(embeddedIconSize) * embeddedIconSize * 4) return {brimIcon, 0};
    return {brimIcon, size};
}
