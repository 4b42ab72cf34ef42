#pragma once

#include "project/stream.h"

struct TextureNode;

// Reads the texture section, builds every texture and links the new nodes
// into *listHead (which is reset first).
void readTextureSection(ProjectStream& stream, TextureNode** listHead);
