// Finished textures and the per-Project texture list.
#pragma once

#include <cstdint>

struct TextureNode {
    uint32_t glName;
    uint8_t* pixels;  // kept RGBA8 copy of size x size pixels, or null
    int32_t textureId;
    int32_t subId;
    int32_t size;
    TextureNode* next;
};

// First node with this key, or null; the list grows at the head, so the
// texture made last wins.
TextureNode* findTexture(int textureId, int subId, TextureNode* head);
