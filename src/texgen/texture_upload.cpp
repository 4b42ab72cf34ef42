#include "texgen/texture_upload.h"

#include "platform/gl.h"
#include "texgen/parallel.h"
#include "texgen/texture.h"
#include "texgen/workspace.h"

#include <cstring>

namespace {

// Copies aside and textures waiting at most; beyond that the uploads are
// done at once.
constexpr size_t maxCopies = 8;
constexpr size_t maxPending = 24;

size_t capacityBytes() { return size_t(workspaceCapacity) * workspaceCapacity * 4; }

uint8_t* takeBuffer(TextureUploads& q, std::vector<uint8_t*>& free, size_t bytes) {
    if (free.empty()) {
        q.storage.emplace_back(new uint8_t[bytes]);
        return q.storage.back().get();
    }
    uint8_t* buffer = free.back();
    free.pop_back();
    return buffer;
}

void setTextureFilters() {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
}

// Uploads the oldest pending texture and frees its buffers.
void uploadNext(TextureUploads& q) {
    const PendingUpload u = q.pending.front();
    q.pending.pop_front();
    glBindTexture(GL_TEXTURE_2D, u.node->glName);
    setTextureFilters();
    uploadMipmapChain(u.pixels, u.node->size, u.chain);
    q.freeChains.push_back(u.chain);
    if (u.copy) {
        q.freeCopies.push_back(u.copy);
        --q.copiesOut;
    }
}

void uploadAll(TextureUploads& q) {
    while (!q.pending.empty()) uploadNext(q);
}

// Copies aside the pending pixels that still live in a Layer the next step
// writes (changedLayer, or every Layer when it is -1).
void protectPending(TextureUploads& q, int changedLayer) {
    for (PendingUpload& u : q.pending) {
        if (u.layer < 0 || (changedLayer >= 0 && u.layer != changedLayer)) continue;
        if (q.copiesOut == maxCopies) {
            uploadAll(q);
            return;
        }
        u.copy = takeBuffer(q, q.freeCopies, capacityBytes());
        ++q.copiesOut;
        parallelCopy(u.copy, u.pixels, size_t(u.node->size) * u.node->size * 4);
        u.pixels = u.copy;
        u.layer = -1;
    }
}

}  // namespace

void beginTextureUploads(TextureUploads& uploads) {
    uploads = TextureUploads{};
    uploads.deferred = textureThreads() > 1;
}

void queueTextureUpload(TextureUploads& q, TextureNode* node, const uint8_t* pixels, int layer) {
    if (!q.deferred) {
        glBindTexture(GL_TEXTURE_2D, node->glName);
        setTextureFilters();
        gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGBA8, node->size, node->size, GL_RGBA,
                          GL_UNSIGNED_BYTE, pixels);
        return;
    }
    if (q.pending.size() >= maxPending) uploadAll(q);
    uint8_t* chain = takeBuffer(q, q.freeChains, mipmapChainBytes(workspaceCapacity));
    buildMipmapChain(pixels, node->size, chain);
    q.pending.push_back({node, pixels, layer, nullptr, chain});
}

void runWhileUploading(TextureUploads& q, int changedLayer, void (*step)(void*), void* context) {
    if (q.pending.empty()) {
        step(context);
        return;
    }
    protectPending(q, changedLayer);
    startHelperTask(CommandLane, step, context);
    // Uploads until the step is done; the rest waits for the next step.
    while (!q.pending.empty() && !helperTaskDone(CommandLane)) uploadNext(q);
    finishHelperTask(CommandLane);
}

void finishTextureUploads(TextureUploads& q) { uploadAll(q); }

size_t mipmapChainBytes(int size) {
    size_t bytes = 0;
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
                const uint8_t* a = above + 2 * size_t(y) * inRow;
                const uint8_t* b = a + inRow;
                uint8_t* out = level + size_t(y) * outRow;
                for (size_t x = 0; x < outRow; x += 4)
                    for (int c = 0; c < 4; ++c) {
                        const size_t i = 2 * x + size_t(c);
                        out[x + size_t(c)] =
                            uint8_t((unsigned(a[i]) + a[i + 4] + b[i] + b[i + 4] + 2) >> 2);
                    }
            }
        });
        above = level;
        level += outRow * size_t(s);
    }
}

void uploadMipmapChain(const uint8_t* level0, int size, const uint8_t* chain) {
    // The pixels are tightly packed rows, whatever the pixel-store state.
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_UNPACK_SWAP_BYTES, GL_FALSE);
    glPixelStorei(GL_UNPACK_LSB_FIRST, GL_FALSE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size, size, 0, GL_RGBA, GL_UNSIGNED_BYTE, level0);
    int level = 1;
    for (int s = size / 2; s >= 1; s /= 2, ++level) {
        glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA8, s, s, 0, GL_RGBA, GL_UNSIGNED_BYTE, chain);
        chain += size_t(s) * s * 4;
    }
    glPopClientAttrib();
}
