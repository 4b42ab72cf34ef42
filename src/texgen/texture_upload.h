// Handing finished textures to GL, on the thread that owns the context.
//
// On one thread every texture is uploaded at once with gluBuild2DMipmaps.
// On more, MakeTexture builds the mipmap chain on all threads (the 2 x 2
// box filter gluBuild2DMipmaps applies: each texel of a level is the sum of
// four texels of the level above plus 2, divided by 4) and the upload waits
// until the next command runs on the helper thread; this thread uploads
// meanwhile, level by level. Pending pixels that still live in a Layer are
// copied aside before a command changes that Layer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

struct TextureNode;

struct PendingUpload {
    TextureNode* node;
    const uint8_t* pixels;  // level 0
    int layer;              // the Layer pixels points into, or -1
    uint8_t* copy;          // the copy pixels points into, or null
    uint8_t* chain;         // levels 1.. one after the other
};

struct TextureUploads {
    bool deferred = false;
    std::deque<PendingUpload> pending;  // in the order the textures were made
    // Buffers of copied pixels and of mipmap chains, reused once the
    // texture they hold is uploaded.
    std::vector<std::unique_ptr<uint8_t[]>> storage;
    std::vector<uint8_t*> freeCopies, freeChains;
    size_t copiesOut = 0;
};

// Starts a section: deferred when more than one thread shares band work.
void beginTextureUploads(TextureUploads& uploads);
// The texture node (GL name, size) gets the size x size pixels, which
// point into Layer layer (or elsewhere when layer is -1).
void queueTextureUpload(TextureUploads& uploads, TextureNode* node, const uint8_t* pixels,
                        int layer);
// Runs step(context), which changes Layer changedLayer (-1: every Layer),
// uploading pending textures on this thread meanwhile.
void runWhileUploading(TextureUploads& uploads, int changedLayer, void (*step)(void*),
                       void* context);
// Uploads everything still pending.
void finishTextureUploads(TextureUploads& uploads);

// The levels below level 0 of a size x size RGBA8 texture, down to 1 x 1.
size_t mipmapChainBytes(int size);
void buildMipmapChain(const uint8_t* level0, int size, uint8_t* chain);
// glTexImage2D of every level into the bound GL_TEXTURE_2D.
void uploadMipmapChain(const uint8_t* level0, int size, const uint8_t* chain);
