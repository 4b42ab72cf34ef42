/*
 * Uploads a finished RGBA8 image and its smaller levels into a texture that already has a GL name,
 * by one of two routes. uploadTexture lets GLU derive the levels, while uploadTextureLevels takes
 * a chain that buildMipmapChain must have filled beforehand. Both bind the texture with the
 * current filters and add their time and bytes to uploadTally. The chain functions share one
 * layout: levels packed back to back, largest first.
 */
#include "texgen/texture_upload.h"

#include "platform/render.h"
#include "texgen/load_trace.h"
#include "texgen/parallel.h"
#include "texgen/texture.h"

#include <algorithm>
#include <cstring>

UploadTally uploadTally;

namespace {

float anisotropy = 0;  // what setTextureAnisotropy settled on; 0: off

void tallyUpload(uint64_t start, int size) {
    uploadTally.nanoseconds += loadTraceNow() - start;
    uploadTally.bytes += size_t(size) * size * 4 + mipmapChainBytes(size);
}

void bindWithFilters(const TextureNode& node) {
    render.bindTexture(GL_TEXTURE_2D, node.glName);
    render.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    render.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    if (anisotropy > 1) render.texParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, anisotropy);
}

}  // namespace

// The stored degree is cleared first, so an early return leaves bindWithFilters on plain trilinear
// filtering. Textures uploaded earlier keep the setting they were given.
int setTextureAnisotropy(int degree) {
    anisotropy = 0;
    if (degree <= 1) return 0;
    const char* extensions = reinterpret_cast<const char*>(render.getString(GL_EXTENSIONS));
    if (!extensions || !std::strstr(extensions, "GL_EXT_texture_filter_anisotropic")) return 0;
    float most = 0;
    render.getFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &most);
    anisotropy = std::min(float(degree), most);
    // With 16 asked and a driver limit of 8 this answers 8; a limit of 1 or less clears the stored
    // degree again.
    return anisotropy > 1 ? int(anisotropy) : (anisotropy = 0, 0);
}

void uploadTexture(const TextureNode& node, const uint8_t* pixels) {
    const uint64_t start = loadTraceNow();
    bindWithFilters(node);
    render.build2DMipmaps(GL_TEXTURE_2D, GL_RGBA8, node.size, node.size, GL_RGBA, GL_UNSIGNED_BYTE,
                      pixels);
    tallyUpload(start, node.size);
}

void uploadTextureLevels(const TextureNode& node, const uint8_t* pixels, const uint8_t* chain) {
    const uint64_t start = loadTraceNow();
    bindWithFilters(node);
    uploadMipmapChain(pixels, node.size, chain);
    tallyUpload(start, node.size);
}

size_t mipmapChainBytes(int size) {
    size_t bytes = 0;
    // Size 4 gives 2 * 2 * 4 + 1 * 1 * 4 = 20 bytes; size 1 gives 0.
    for (int s = size / 2; s >= 1; s /= 2) bytes += size_t(s) * s * 4;
    return bytes;
}

void buildMipmapChain(const uint8_t* level0, int size, uint8_t* chain) {
    const uint8_t* above = level0;
    uint8_t* level = chain;
    for (int s = size / 2; s >= 1; s /= 2) {
        const size_t inRow = size_t(s) * 8, outRow = size_t(s) * 4;
        parallelRows(s, s, [&](int first, int end) {
            for (int y = first; y < end; ++y) {
                // Row y averages rows 2y and 2y + 1 of the level above, whose rows are 2s texels
                // wide.
                const uint8_t* a = above + 2 * size_t(y) * inRow;
                const uint8_t* b = a + inRow;
                uint8_t* out = level + size_t(y) * outRow;
                for (size_t x = 0; x < outRow; x += 4)
                    for (int c = 0; c < 4; ++c) {
                        const size_t i = 2 * x + size_t(c);
                        // Adding 2 rounds halves up: 0, 0, 1, 1 gives 4 >> 2 = 1.
                        out[x + size_t(c)] =
                            uint8_t((unsigned(a[i]) + a[i + 4] + b[i] + b[i + 4] + 2) >> 2);
                    }
            }
        });
        // The next level is made from this one, so its rows must all be written by now.
        above = level;
        level += outRow * size_t(s);
    }
}

void uploadMipmapChain(const uint8_t* level0, int size, const uint8_t* chain) {
    // The pixels are tightly packed rows, whatever the pixel-store state.
    render.pushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    render.pixelStorei(GL_UNPACK_ALIGNMENT, 4);
    render.pixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    render.pixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    render.pixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    render.pixelStorei(GL_UNPACK_SWAP_BYTES, GL_FALSE);
    render.pixelStorei(GL_UNPACK_LSB_FIRST, GL_FALSE);
    render.texImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size, size, 0, GL_RGBA, GL_UNSIGNED_BYTE, level0);
    int level = 1;
    for (int s = size / 2; s >= 1; s /= 2, ++level) {
        render.texImage2D(GL_TEXTURE_2D, level, GL_RGBA8, s, s, 0, GL_RGBA, GL_UNSIGNED_BYTE, chain);
        chain += size_t(s) * s * 4;
    }
    // Restores the caller's unpack settings changed above.
    render.popClientAttrib();
}
