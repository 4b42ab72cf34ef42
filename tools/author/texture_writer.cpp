/*
 * Encodes texture recipes, each a short header and a list of commands run through one common
 * frame: operator, layer, flags, parameters, then a string or JPEG where the operator has one. The
 * command builders only fill in records and check nothing; validation waits until
 * writeTextureSection, whose messages name the recipe and command by their zero-based positions.
 */
#include "author/texture_writer.h"

#include <stdexcept>
#include <string>

// The default case indexes the size table directly, so operatorId must already be known to lie in
// 0..operatorCount - 1. writeCommand tests that before calling here.
static size_t expectedParams(int operatorId) {
    switch (operatorId) {
    case TextureOp::Text: return textFixedBytes;
    case TextureOp::MakeTexture: return makeTextureParamBytes;
    case TextureOp::JpegImage: return 0;
    default: return operatorParamSize[operatorId];
    }
}

// Validation is finished before the first byte goes out, so a rejected command adds nothing
// itself, though the section header and earlier commands stay in w.
static void writeCommand(ByteWriter& w, const TextureCommandRecord& c, int recipe, int index) {
    const std::string where =
        "texture recipe " + std::to_string(recipe) + ", command " + std::to_string(index);
    if (c.operatorId < 0 || c.operatorId >= operatorCount)
        throw std::invalid_argument(where + ": unknown operator " + std::to_string(c.operatorId));
    if (c.params.size() != expectedParams(c.operatorId))
        throw std::invalid_argument(where + ": " + std::to_string(c.params.size()) +
                                    " parameter bytes, expected " +
                                    std::to_string(expectedParams(c.operatorId)));
    // The string ends at its first zero byte, so an embedded one would make the reader take the
    // remaining characters for the next command. The test applies to any operator, even one that
    // does not write its text.
    if (c.text.find('\0') != std::string::npos)
        throw std::invalid_argument(where + ": the string contains a zero byte");
    w.u8(c.operatorId);
    w.u8(c.targetLayer);
    w.u8(c.flags);
    w.raw(c.params);
    if (c.operatorId == TextureOp::Text) w.string(c.text);
    if (c.operatorId == TextureOp::JpegImage) {
        // JPEG data may contain zero bytes, so it is framed by a 32-bit length instead of a
        // terminator.
        w.u32(uint32_t(c.jpeg.size()));
        w.raw(c.jpeg);
    }
}

void writeTextureSection(ByteWriter& w, const std::vector<TextureRecipe>& recipes) {
    if (recipes.size() > 255) throw std::invalid_argument("more than 255 texture recipes");
    w.u8(int(recipes.size()));
    for (size_t i = 0; i < recipes.size(); ++i) {
        const TextureRecipe& r = recipes[i];
        if (r.commands.size() > 255)
            throw std::invalid_argument("texture recipe " + std::to_string(i) +
                                        ": more than 255 commands");
        w.u8(r.sizeExponent);
        w.u8(int(r.commands.size()));
        w.u8(r.textureId);
        for (size_t j = 0; j < r.commands.size(); ++j) writeCommand(w, r.commands[j], int(i), int(j));
    }
}

TextureCommandRecord textureCommand(int operatorId, int targetLayer, std::vector<uint8_t> params,
                                    int channels, int blendMode) {
    TextureCommandRecord c;
    c.operatorId = operatorId;
    c.targetLayer = targetLayer;
    c.flags = commandFlags(channels, blendMode);
    c.params = std::move(params);
    return c;
}

TextureCommandRecord makeTextureCommand(int layer, int subId, bool keepPixels) {
    // The two bytes match makeTextureParamBytes, and the channel mask is passed as 0 instead of
    // the RGBA default.
    return textureCommand(TextureOp::MakeTexture, layer, {uint8_t(subId), uint8_t(keepPixels)}, 0);
}

// A fixed block of the wrong length is accepted here and rejected when the section is written.
TextureCommandRecord textCommand(int layer, std::vector<uint8_t> fixed, const std::string& text,
                                 int channels, int blendMode) {
    TextureCommandRecord c = textureCommand(TextureOp::Text, layer, std::move(fixed), channels, blendMode);
    c.text = text;
    return c;
}

TextureCommandRecord jpegImageCommand(int layer, std::vector<uint8_t> jpeg, int channels,
                                      int blendMode) {
    TextureCommandRecord c = textureCommand(TextureOp::JpegImage, layer, {}, channels, blendMode);
    c.jpeg = std::move(jpeg);
    return c;
}
