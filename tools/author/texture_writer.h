// Texture recipes and their commands in stream form.
#pragma once

#include "author/byte_writer.h"
#include "format/texture_format.h"

#include <cstdint>
#include <string>
#include <vector>

struct TextureCommandRecord {
    int operatorId = 0;
    int targetLayer = 0;
    int flags = writeChannelsRGBA;  // commandFlags(channels, blend mode)
    // The operator's parameter bytes: operatorParamSize of them; for Text
    // the 7 fixed bytes, for MakeTexture subId and keepPixels, none for
    // JpegImage.
    std::vector<uint8_t> params;
    std::string text;           // Text: the string, written zero-terminated
    std::vector<uint8_t> jpeg;  // JpegImage: the JPEG file, written after its length
};

struct TextureRecipe {
    int sizeExponent = 3;  // size = 32 << sizeExponent
    int textureId = 0;
    std::vector<TextureCommandRecord> commands;
};

// Writes the section. Throws std::invalid_argument when a record cannot be
// framed (unknown operator, wrong parameter count, a string with a zero
// byte, more than 255 records or commands). Values inside the records
// (sizes, Layers, blend modes) are written as given.
void writeTextureSection(ByteWriter& w, const std::vector<TextureRecipe>& recipes);

// Commands.
TextureCommandRecord textureCommand(int operatorId, int targetLayer, std::vector<uint8_t> params,
                                    int channels = writeChannelsRGBA, int blendMode = BlendReplace);
TextureCommandRecord makeTextureCommand(int layer, int subId, bool keepPixels = false);
// fixed: font height, x, y, bold, italic, font index, spacing.
TextureCommandRecord textCommand(int layer, std::vector<uint8_t> fixed, const std::string& text,
                                 int channels = writeChannelsRGBA, int blendMode = BlendReplace);
TextureCommandRecord jpegImageCommand(int layer, std::vector<uint8_t> jpeg,
                                      int channels = writeChannelsRGBA,
                                      int blendMode = BlendReplace);
