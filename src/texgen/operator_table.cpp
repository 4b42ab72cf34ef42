// Operator id -> operator, name, index parameters and whether it reads
// the scratch image.
#include "texgen/operators.h"

const TextureOperator operatorTable[operatorCount] = {
    radialGradientOp, sinePlasmaOp,   displaceOp,     blurOp,          directionalBlurOp,
    textOp,           noiseOp,        noiseOctavesOp, colourMapOp,     shadeByLayerOp,
    shadeOp,          copyLayerOp,    cellDistanceOp, twirlOp,         sineWarpOp,
    mixLayerOp,       maskedMixOp,    clampChannelOp, sineChannelOp,   lightenOp,
    hueSaturationOp,  embossOp,       invertOp,       bumpDisplaceOp,  pixelateOp,
    offsetOp,         cellMosaicOp,   fillRectOp,     ringShapeOp,     contrastOp,
    noOp,             cornerGradientOp, rotoZoomOp,   roundRectOp,     scatterShapesOp,
    jpegImageOp,      fractalNoiseOp,
};

const char* operatorName(int id) {
    static const char* const names[operatorCount] = {
        "RadialGradient", "SinePlasma",    "Displace",     "Blur",          "DirectionalBlur",
        "Text",           "Noise",         "NoiseOctaves", "ColourMap",     "ShadeByLayer",
        "Shade",          "CopyLayer",     "CellDistance", "Twirl",         "SineWarp",
        "MixLayer",       "MaskedMix",     "ClampChannel", "SineChannel",   "Lighten",
        "HueSaturation",  "Emboss",        "Invert",       "BumpDisplace",  "Pixelate",
        "Offset",         "CellMosaic",    "FillRect",     "RingShape",     "Contrast",
        "MakeTexture",    "CornerGradient", "RotoZoom",    "RoundRect",     "ScatterShapes",
        "JpegImage",      "FractalNoise",
    };
    return id >= 0 && id < operatorCount ? names[id] : "Unknown";
}

// Layer and channel index bytes in the parameters, bit i = byte i.
const OperatorIndexParams operatorIndexParams[operatorCount] = {
    {0, 0},           // RadialGradient
    {0, 0},           // SinePlasma
    {0x09, 0x12},     // Displace: x Layer, x channel, -, y Layer, y channel
    {0, 0},           // Blur
    {0x01, 0x02},     // DirectionalBlur: direction Layer, channel
    {0, 0},           // Text
    {0, 0},           // Noise
    {0, 0},           // NoiseOctaves
    {0, 0x100},       // ColourMap: source channel
    {0x01, 0x02},     // ShadeByLayer: Layer, channel
    {0, 0},           // Shade
    {0x01, 0},        // CopyLayer
    {0, 0},           // CellDistance
    {0, 0},           // Twirl
    {0, 0},           // SineWarp
    {0x01, 0},        // MixLayer
    {0x03, 0x04},     // MaskedMix: Layer, mask Layer, mask channel
    {0, 0x01},        // ClampChannel
    {0, 0x01},        // SineChannel
    {0x01, 0},        // Lighten
    {0, 0},           // HueSaturation
    {0, 0},           // Emboss
    {0, 0},           // Invert
    {0x01, 0x02},     // BumpDisplace: Layer, channel
    {0, 0},           // Pixelate
    {0, 0},           // Offset
    {0, 0},           // CellMosaic
    {0, 0},           // FillRect
    {0, 0},           // RingShape
    {0, 0},           // Contrast
    {0, 0},           // MakeTexture
    {0, 0},           // CornerGradient
    {0, 0},           // RotoZoom
    {0, 0},           // RoundRect
    {0, 0},           // ScatterShapes
    {0, 0},           // JpegImage
    {0, 0},           // FractalNoise
};

// The distortions but Offset, and Emboss, read the target Layer itself and
// write every pixel of scratch.
const bool operatorReadsScratch[operatorCount] = {
    false, false, false, true,  true,   // RadialGradient SinePlasma Displace Blur DirectionalBlur
    false, false, false, true,  true,   // Text Noise NoiseOctaves ColourMap ShadeByLayer
    true,  false, false, false, false,  // Shade CopyLayer CellDistance Twirl SineWarp
    true,  true,  true,  true,  true,   // MixLayer MaskedMix ClampChannel SineChannel Lighten
    true,  false, true,  false, true,   // HueSaturation Emboss Invert BumpDisplace Pixelate
    true,  true,  true,  false, true,   // Offset CellMosaic FillRect RingShape Contrast
    false, false, false, false, false,  // MakeTexture CornerGradient RotoZoom RoundRect ScatterShapes
    false, false,                       // JpegImage FractalNoise
};

void noOp(LayerWorkspace&, uint8_t*, const TextureCommand&) {}
