// Texture recipes as a score writes them: one call per operator command,
// named exports that Scenes, Worlds and events refer to.
#pragma once

#include "author/texture_writer.h"
#include "show_time.h"

#include <source_location>
#include <string>
#include <vector>

class ShowBuilder;

// A texture as events, Scenes and Worlds refer to it.
struct TexRef {
    int id = 0, sub = 0;
    bool kept = false;  // its pixels are kept (TextureDeform samples them)
};

// Which channels a command writes and how it blends into its Layer.
struct Write {
    int channels = writeChannelsRGBA;
    int blend = BlendReplace;
};
constexpr Write replaceAll{writeChannelsRGBA, BlendReplace};
constexpr Write replaceRGB{writeChannelsRGB, BlendReplace};
constexpr Write replaceAlpha{writeChannelA, BlendReplace};
constexpr Write addAll{writeChannelsRGBA, BlendAdd};
constexpr Write addRGB{writeChannelsRGB, BlendAdd};
constexpr Write subtractRGB{writeChannelsRGB, BlendSubtract};
constexpr Write multiplyAll{writeChannelsRGBA, BlendMultiply};
constexpr Write multiplyRGB{writeChannelsRGB, BlendMultiply};
constexpr Write multiplyAlpha{writeChannelA, BlendMultiply};

// Font table of the Text operator.
enum Font : int {
    FontArial = 0, FontVerdana = 1, FontCourierNew = 2, FontWebdings = 3, FontLucidaConsole = 4,
    FontTahoma = 5, FontImpact = 6, FontWingdings = 7, FontTimesNewRoman = 8,
    FontMicrosoftSansSerif = 9, FontTrebuchet = 10, FontSymbol = 11,
};

// How a Text command draws; heights, positions and spacing in 1/256 of the
// texture size.
struct TextLook {
    int font = FontArial;
    int height = 64;
    int x = 0, y = 0;
    bool bold = false, italic = false;
    int spacing = 0;
};

// Channel indices.
constexpr int channelR = 0, channelG = 1, channelB = 2, channelA = 3;

class Recipe {
public:
    Recipe(ShowBuilder& show, int textureId, int sizeExponent, std::string name = "");

    int size() const { return 32 << record.sizeExponent; }
    int id() const { return record.textureId; }
    const TextureRecipe& commands() const { return record; }

    // MakeTexture: exports Layer layer under name as the next sub-id.
    Recipe& exportAs(int layer, const std::string& name, bool keepPixels = false,
                     std::source_location where = std::source_location::current());

    // Generators (Parts of the texture generator, in operator-id order).
    Recipe& radialGradient(int layer, int radius, Write w = {});
    Recipe& sinePlasma(int layer, int xFrequency, int yFrequency, Write w = {});
    Recipe& noise(int layer, int gridExponent, int seed, Write w = {});
    Recipe& noiseOctaves(int layer, int firstOctave, int lastOctave, int balance, int seedOffset,
                         Write w = {});
    Recipe& cellDistance(int layer, int points, int scale, int seed, Write w = {});
    Recipe& cornerGradient(int layer, Rgba topLeft, Rgba topRight, Rgba bottomLeft,
                           Rgba bottomRight, Write w = {});
    Recipe& fractalNoise(int layer, int seed, Write w = {});

    // Shapes; positions and sizes in 1/256 of the texture size. fillRect
    // and roundRect take the real width and height (at least 1).
    Recipe& fillRect(int layer, int left, int top, int width, int height, Write w = {});
    Recipe& ring(int layer, int innerRadius, int thickness, int centreX = 128, int centreY = 128,
                 Write w = {});
    Recipe& roundRect(int layer, int left, int top, int width, int height, int rounding,
                      Write w = {});
    Recipe& scatterShapes(int layer, int count, int minIntensity, int maxIntensity, bool discs,
                          int minSize, int maxSize, int seed, Write w = {});

    // Colour and Layer combining.
    Recipe& colourMap(int layer, Rgba dark, Rgba light, int sourceChannel = channelR,
                      Write w = {});
    Recipe& shadeByLayer(int layer, int maskLayer, int maskChannel, Write w = {});
    Recipe& shade(int layer, int amount, Write w = {});
    Recipe& copyLayer(int layer, int from, Write w = {});
    Recipe& mixLayer(int layer, int other, int weight, Write w = {});
    Recipe& maskedMix(int layer, int other, int maskLayer, int maskChannel, Write w = {});
    Recipe& clampChannel(int layer, int channel, int low, int high, Write w = {});
    Recipe& sineChannel(int layer, int channel, int frequency, Write w = {});
    Recipe& lighten(int layer, int other, Write w = {});
    Recipe& hueSaturation(int layer, int hueShift, int desaturation, Write w = {});
    Recipe& invert(int layer, Write w = {});
    Recipe& contrast(int layer, int factor, Write w = {});

    // Distortions.
    Recipe& displace(int layer, int xLayer, int xChannel, int xAmount, int yLayer, int yChannel,
                     int yAmount, Write w = {});
    Recipe& twirl(int layer, int amount, Write w = {});
    Recipe& sineWarp(int layer, int xFrequency, int yFrequency, int xAmplitude, int yAmplitude,
                     Write w = {});
    Recipe& bumpDisplace(int layer, int bumpLayer, int channel, int strength, Write w = {});
    Recipe& offset(int layer, int x, int y, Write w = {});
    Recipe& rotoZoom(int layer, int centreX, int centreY, int xScale, int yScale, bool fineScale,
                     int angle, Write w = {});

    // Filters.
    Recipe& blur(int layer, int passes, int distance, Write w = {});
    Recipe& directionalBlur(int layer, int directionLayer, int directionChannel, int samples,
                            Write w = {});
    Recipe& emboss(int layer, Write w = {});
    Recipe& pixelate(int layer, int cellsAcross, int cellsDown, Write w = {});
    Recipe& cellMosaic(int layer, int halfPointCount, int seed, Write w = {});

    // Text and pictures.
    Recipe& text(int layer, const std::string& text, const TextLook& look, Write w = {});
    // The text with its ink centred in the texture (across, and down as
    // well when centreDown is set), measured with the player's rasteriser.
    Recipe& centredText(int layer, const std::string& text, TextLook look, bool centreDown = true,
                        Write w = {});
    // One of the show's pictures (show/pictures), by name.
    Recipe& picture(int layer, const std::string& name, Write w = {});

    // Any command, as the writer builds it.
    Recipe& command(TextureCommandRecord c);

private:
    Recipe& op(int operatorId, int layer, std::vector<uint8_t> params, Write w);

    ShowBuilder& show;
    TextureRecipe record;
    std::string recipeName;
    int nextSubId = 0;
};
