// Handing finished textures to GL, on the thread that owns the context:
// bound as GL_TEXTURE_2D with trilinear minification and linear
// magnification, with a full mipmap chain.
//
// On one thread the chain comes from gluBuild2DMipmaps. Recipes run side by
// side build it on the pool instead, with the 2 x 2 box filter
// gluBuild2DMipmaps applies (each texel of a level is the sum of four
// texels of the level above plus 2, divided by 4), and the GL thread
// uploads it level by level: the same texels.
#pragma once

#include <cstddef>
#include <cstdint>

struct TextureNode;

// The uploads since the tally was last cleared: the GL thread's time in
// them, the bytes of every level and the time it waited for recipes run
// side by side, so that the benchmarks can show what a texture section
// spends on the GL thread. Only the GL thread writes it.
struct UploadTally {
    uint64_t nanoseconds = 0;
    uint64_t bytes = 0;
    uint64_t waitNanoseconds = 0;
};
extern UploadTally uploadTally;  // times by loadTraceNow (texgen/load_trace.h)

// Anisotropic filtering of the textures uploaded from now on: 0 or 1 keeps
// trilinear filtering exactly; above 1 asks the driver for that many
// samples where it offers EXT_texture_filter_anisotropic, as many as it
// offers when fewer. Needs the GL context current; answers the degree
// that will be used (0 when the driver has none).
int setTextureAnisotropy(int degree);

// Binds the node's texture and uploads its size x size pixels through
// gluBuild2DMipmaps.
void uploadTexture(const TextureNode& node, const uint8_t* pixels);
// The same with a chain from buildMipmapChain.
void uploadTextureLevels(const TextureNode& node, const uint8_t* pixels, const uint8_t* chain);

// The levels below level 0 of a size x size RGBA8 texture, down to 1 x 1.
size_t mipmapChainBytes(int size);
void buildMipmapChain(const uint8_t* level0, int size, uint8_t* chain);
// glTexImage2D of every level into the bound GL_TEXTURE_2D.
void uploadMipmapChain(const uint8_t* level0, int size, const uint8_t* chain);
