// Texture section: replaced by the texture generator.
#include "texgen/texture_section.h"

#include "texgen/texture.h"

TextureNode* findTexture(int textureId, int subId, TextureNode* head) {
    for (TextureNode* node = head; node; node = node->next)
        if (node->textureId == textureId && node->subId == subId) return node;
    return nullptr;
}

void readTextureSection(ProjectStream& stream, TextureNode** listHead) {
    streamBeginSection(stream, "texture");
    *listHead = nullptr;
    int count = readU8(stream);
    if (count != 0) streamError(stream, "texture records are not supported yet");
    streamEndSection(stream, count);
}
