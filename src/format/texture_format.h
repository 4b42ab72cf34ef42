// Byte layout of the texture section, shared by the reader and the writer.
#pragma once

#include <cstdint>

// Texture size = 32 << sizeExponent.
constexpr int maxSizeExponent = 5;
constexpr int textureSizeFor(int sizeExponent) { return 32 << sizeExponent; }

// Command flags: bits 0..3 select the channels written, bits 4..7 the blend
// mode.
constexpr int writeChannelR = 1, writeChannelG = 2, writeChannelB = 4, writeChannelA = 8;
constexpr int writeChannelsRGB = 7, writeChannelsRGBA = 15;
constexpr int blendModeShift = 4;
enum BlendMode : int { BlendReplace = 0, BlendAdd = 1, BlendSubtract = 2, BlendMultiply = 3 };
constexpr int blendModeCount = 4;
constexpr int commandFlags(int channels, int blendMode) {
    return (channels & 15) | (blendMode << blendModeShift);
}

// Operator ids as stored in command records.
namespace TextureOp {
enum Id : int {
    RadialGradient = 0, SinePlasma = 1, Displace = 2, Blur = 3, DirectionalBlur = 4,
    Text = 5, Noise = 6, NoiseOctaves = 7, ColourMap = 8, ShadeByLayer = 9,
    Shade = 10, CopyLayer = 11, CellDistance = 12, Twirl = 13, SineWarp = 14,
    MixLayer = 15, MaskedMix = 16, ClampChannel = 17, SineChannel = 18, Lighten = 19,
    HueSaturation = 20, Emboss = 21, Invert = 22, BumpDisplace = 23, Pixelate = 24,
    Offset = 25, CellMosaic = 26, FillRect = 27, RingShape = 28, Contrast = 29,
    MakeTexture = 30, CornerGradient = 31, RotoZoom = 32, RoundRect = 33, ScatterShapes = 34,
    JpegImage = 35, FractalNoise = 36,
};
}  // namespace TextureOp

constexpr int operatorCount = 37;

// Parameter bytes each operator declares, by id (Text and JpegImage consume
// more, MakeTexture consumes 2).
inline constexpr uint8_t operatorParamSize[operatorCount] = {
    1, 2, 6, 2, 3, 7, 2, 4, 9, 2, 1, 1, 3, 1, 4, 2, 3, 3, 2,
    1, 2, 0, 0, 3, 2, 2, 2, 4, 4, 1, 1, 16, 6, 5, 8, 8, 1,
};

// Fixed parameter bytes of the three operators whose records differ from
// their declared parameter size.
constexpr int textFixedBytes = 7;         // then a zero-terminated string
constexpr int makeTextureParamBytes = 2;  // subId, keepPixels
constexpr int jpegLengthBytes = 4;        // uint32 length L, then L bytes
