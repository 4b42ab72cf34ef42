#pragma once

#include "format/stream.h"

struct TextureNode;

// Reads the texture section, builds every texture and links the new nodes
// into *listHead (which is reset first).
void readTextureSection(ProjectStream& stream, TextureNode** listHead);

// Deletes the list's GL textures and frees its nodes and kept pixels.
void releaseTextureSection(TextureNode* head);
