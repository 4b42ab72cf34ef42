// Operator id -> operator, parameter size and name.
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

const uint8_t operatorParamSize[operatorCount] = {
    1, 2, 6, 2, 3, 7, 2, 4, 9, 2, 1, 1, 3, 1, 4, 2, 3, 3, 2,
    1, 2, 0, 0, 3, 2, 2, 2, 4, 4, 1, 1, 16, 6, 5, 8, 8, 1,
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

void noOp(LayerWorkspace&, uint8_t*, const TextureCommand&) {}

// Until the section reader forwards them, problems are dropped.
void reportOperatorProblem(const char*) {}
