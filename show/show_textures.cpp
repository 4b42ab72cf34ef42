/*
 * Turns chained calls into the list of texture commands that makes up one recipe. Most methods
 * only check their arguments, pack them into parameter bytes and append one command through op;
 * the texture itself is not drawn here, though centredText rasterises text into a scratch bitmap
 * to measure it. Commands stay in call order and name the layers they use by number. exportAs
 * gives a layer a name and a sub-id, by which Scene objects find it. An argument that fails its
 * check throws before its command is appended.
 */
#include "show_textures.h"

#include "platform/font_rasteriser.h"
#include "show_builder.h"

#include <cmath>
#include <stdexcept>

namespace {

// Face names of the Text operator's font table, by Font.
const char* const fontFaces[] = {
    "Arial", "Verdana", "Courier New", "Webdings", "Lucida Console", "Tahoma", "Impact",
    "Wingdings", "Times New Roman", "Microsoft Sans Serif", "Trebuchet MS", "Symbol",
};

// Throws instead of letting the cast wrap, which would turn 256 into 0 unnoticed.
uint8_t byteParam(int value, const char* what) {
    if (value < 0 || value > 255)
        throw std::invalid_argument(std::string(what) + " " + std::to_string(value) +
                                    " is not a byte");
    return uint8_t(value);
}

uint8_t layerParam(int layer) {
    if (layer < 0 || layer > 7)
        throw std::invalid_argument("Layer " + std::to_string(layer) + " is not 0..7");
    return uint8_t(layer);
}

uint8_t channelParam(int channel) {
    if (channel < 0 || channel > 3)
        throw std::invalid_argument("channel " + std::to_string(channel) + " is not 0..3");
    return uint8_t(channel);
}

// Width or height given as a real size in 1/256 of the texture, stored as
// size - 1.
uint8_t extentParam(int extent, const char* what) {
    // A full-size shape needs 256, which does not fit a byte, so 256 is stored as 255 and 1 as 0.
    // An extent of 0 cannot be expressed and is refused.
    if (extent < 1 || extent > 256)
        throw std::invalid_argument(std::string(what) + " " + std::to_string(extent) +
                                    " is not 1..256");
    return uint8_t(extent - 1);
}

std::vector<uint8_t> colourBytes(std::initializer_list<Rgba> colours) {
    std::vector<uint8_t> out;
    for (const Rgba& c : colours) out.insert(out.end(), {c.r, c.g, c.b, c.a});
    return out;
}

}  // namespace

Recipe::Recipe(ShowBuilder& show, int textureId, int sizeExponent, std::string name)
    : show(show), recipeName(std::move(name)) {
    record.textureId = textureId;
    record.sizeExponent = sizeExponent;
}

// The common path for operators whose parameters are plain bytes. The bytes carry no labels, only
// their position, so the order in which a caller lists them must stay as it is.
Recipe& Recipe::op(int operatorId, int layer, std::vector<uint8_t> params, Write w) {
    record.commands.push_back(
        textureCommand(operatorId, layerParam(layer), std::move(params), w.channels, w.blend));
    return *this;
}

Recipe& Recipe::command(TextureCommandRecord c) {
    record.commands.push_back(std::move(c));
    return *this;
}

// Sub-ids are dealt out in call order and subIdForMesh refuses those above 7, so textures meant
// for Scene objects belong among a recipe's early exports. keepPixels has to be true for a texture
// that textureDeform samples.
Recipe& Recipe::exportAs(int layer, const std::string& name, bool keepPixels,
                         std::source_location where) {
    if (nextSubId > 255) throw std::invalid_argument("texture " + name + ": recipe is full");
    // Registering comes first: if it throws, no command has been added and the sub-id is still
    // free.
    show.registerTexture(name, TexRef{record.textureId, nextSubId, keepPixels}, where);
    record.commands.push_back(makeTextureCommand(layerParam(layer), nextSubId, keepPixels));
    ++nextSubId;
    return *this;
}

Recipe& Recipe::radialGradient(int layer, int radius, Write w) {
    return op(TextureOp::RadialGradient, layer, {byteParam(radius, "radius")}, w);
}

Recipe& Recipe::sinePlasma(int layer, int xFrequency, int yFrequency, Write w) {
    return op(TextureOp::SinePlasma, layer,
              {byteParam(xFrequency, "x frequency"), byteParam(yFrequency, "y frequency")}, w);
}

Recipe& Recipe::noise(int layer, int gridExponent, int seed, Write w) {
    return op(TextureOp::Noise, layer,
              {byteParam(gridExponent, "grid exponent"), byteParam(seed, "seed")}, w);
}

Recipe& Recipe::noiseOctaves(int layer, int firstOctave, int lastOctave, int balance,
                             int seedOffset, Write w) {
    // An equal first and last octave has no defined octave weight.
    if (firstOctave >= lastOctave)
        throw std::invalid_argument("noiseOctaves needs its first octave below its last");
    return op(TextureOp::NoiseOctaves, layer,
              {byteParam(firstOctave, "first octave"), byteParam(lastOctave, "last octave"),
               byteParam(balance, "balance"), byteParam(seedOffset, "seed offset")},
              w);
}

Recipe& Recipe::cellDistance(int layer, int points, int scale, int seed, Write w) {
    return op(TextureOp::CellDistance, layer,
              {byteParam(points, "point count"), byteParam(scale, "scale"), byteParam(seed, "seed")},
              w);
}

Recipe& Recipe::cornerGradient(int layer, Rgba topLeft, Rgba topRight, Rgba bottomLeft,
                               Rgba bottomRight, Write w) {
    return op(TextureOp::CornerGradient, layer,
              colourBytes({topLeft, topRight, bottomLeft, bottomRight}), w);
}

Recipe& Recipe::fractalNoise(int layer, int seed, Write w) {
    return op(TextureOp::FractalNoise, layer, {byteParam(seed, "seed")}, w);
}

// Positions are plain bytes but extents run 1..256, so the whole texture is 0, 0, 256, 256 and is
// stored as 0, 0, 255, 255.
Recipe& Recipe::fillRect(int layer, int left, int top, int width, int height, Write w) {
    return op(TextureOp::FillRect, layer,
              {byteParam(left, "left"), byteParam(top, "top"), extentParam(width, "width"),
               extentParam(height, "height")},
              w);
}

Recipe& Recipe::ring(int layer, int innerRadius, int thickness, int centreX, int centreY,
                     Write w) {
    return op(TextureOp::RingShape, layer,
              {byteParam(innerRadius, "inner radius"), byteParam(thickness, "thickness"),
               byteParam(centreX, "centre x"), byteParam(centreY, "centre y")},
              w);
}

Recipe& Recipe::roundRect(int layer, int left, int top, int width, int height, int rounding,
                          Write w) {
    return op(TextureOp::RoundRect, layer,
              {byteParam(left, "left"), byteParam(top, "top"), extentParam(width, "width"),
               extentParam(height, "height"), byteParam(rounding, "rounding")},
              w);
}

Recipe& Recipe::scatterShapes(int layer, int count, int minIntensity, int maxIntensity,
                              bool discs, int minSize, int maxSize, int seed, Write w) {
    // The count takes two bytes, low byte first: 300 is stored as 44, 1. The casts below drop any
    // higher bits, so the range has to be tested beforehand.
    if (count < 0 || count > 0xFFFF) throw std::invalid_argument("shape count is not 0..65535");
    return op(TextureOp::ScatterShapes, layer,
              {uint8_t(count), uint8_t(count >> 8), byteParam(minIntensity, "minimum intensity"),
               byteParam(maxIntensity, "maximum intensity"), uint8_t(discs ? 1 : 0),
               byteParam(minSize, "minimum size"), byteParam(maxSize, "maximum size"),
               byteParam(seed, "seed")},
              w);
}

// The source channel follows the eight colour bytes, so it is the ninth parameter.
Recipe& Recipe::colourMap(int layer, Rgba dark, Rgba light, int sourceChannel, Write w) {
    std::vector<uint8_t> p = colourBytes({dark, light});
    p.push_back(channelParam(sourceChannel));
    return op(TextureOp::ColourMap, layer, std::move(p), w);
}

Recipe& Recipe::shadeByLayer(int layer, int maskLayer, int maskChannel, Write w) {
    return op(TextureOp::ShadeByLayer, layer, {layerParam(maskLayer), channelParam(maskChannel)}, w);
}

Recipe& Recipe::shade(int layer, int amount, Write w) {
    return op(TextureOp::Shade, layer, {byteParam(amount, "amount")}, w);
}

Recipe& Recipe::copyLayer(int layer, int from, Write w) {
    return op(TextureOp::CopyLayer, layer, {layerParam(from)}, w);
}

Recipe& Recipe::mixLayer(int layer, int other, int weight, Write w) {
    return op(TextureOp::MixLayer, layer, {layerParam(other), byteParam(weight, "weight")}, w);
}

Recipe& Recipe::maskedMix(int layer, int other, int maskLayer, int maskChannel, Write w) {
    return op(TextureOp::MaskedMix, layer,
              {layerParam(other), layerParam(maskLayer), channelParam(maskChannel)}, w);
}

Recipe& Recipe::clampChannel(int layer, int channel, int low, int high, Write w) {
    return op(TextureOp::ClampChannel, layer,
              {channelParam(channel), byteParam(low, "low"), byteParam(high, "high")}, w);
}

Recipe& Recipe::sineChannel(int layer, int channel, int frequency, Write w) {
    return op(TextureOp::SineChannel, layer, {channelParam(channel), byteParam(frequency, "frequency")},
              w);
}

Recipe& Recipe::lighten(int layer, int other, Write w) {
    return op(TextureOp::Lighten, layer, {layerParam(other)}, w);
}

Recipe& Recipe::hueSaturation(int layer, int hueShift, int desaturation, Write w) {
    return op(TextureOp::HueSaturation, layer,
              {byteParam(hueShift, "hue shift"), byteParam(desaturation, "desaturation")}, w);
}

Recipe& Recipe::invert(int layer, Write w) { return op(TextureOp::Invert, layer, {}, w); }

Recipe& Recipe::contrast(int layer, int factor, Write w) {
    return op(TextureOp::Contrast, layer, {byteParam(factor, "factor")}, w);
}

// Packs two triples of layer, channel and amount, first x and then y. Both may name the same layer
// with different channels, so one layer can drive both directions. Amounts are unsigned, and a
// negative one throws.
Recipe& Recipe::displace(int layer, int xLayer, int xChannel, int xAmount, int yLayer,
                         int yChannel, int yAmount, Write w) {
    return op(TextureOp::Displace, layer,
              {layerParam(xLayer), channelParam(xChannel), byteParam(xAmount, "x amount"),
               layerParam(yLayer), channelParam(yChannel), byteParam(yAmount, "y amount")},
              w);
}

Recipe& Recipe::twirl(int layer, int amount, Write w) {
    return op(TextureOp::Twirl, layer, {byteParam(amount, "amount")}, w);
}

Recipe& Recipe::sineWarp(int layer, int xFrequency, int yFrequency, int xAmplitude,
                         int yAmplitude, Write w) {
    return op(TextureOp::SineWarp, layer,
              {byteParam(xFrequency, "x frequency"), byteParam(yFrequency, "y frequency"),
               byteParam(xAmplitude, "x amplitude"), byteParam(yAmplitude, "y amplitude")},
              w);
}

Recipe& Recipe::bumpDisplace(int layer, int bumpLayer, int channel, int strength, Write w) {
    return op(TextureOp::BumpDisplace, layer,
              {layerParam(bumpLayer), channelParam(channel), byteParam(strength, "strength")}, w);
}

Recipe& Recipe::offset(int layer, int x, int y, Write w) {
    return op(TextureOp::Offset, layer, {byteParam(x, "x offset"), byteParam(y, "y offset")}, w);
}

// The angle has to fit a byte like the other numbers, so passing 360 throws rather than meaning a
// full turn.
Recipe& Recipe::rotoZoom(int layer, int centreX, int centreY, int xScale, int yScale,
                         bool fineScale, int angle, Write w) {
    return op(TextureOp::RotoZoom, layer,
              {byteParam(centreX, "centre x"), byteParam(centreY, "centre y"),
               byteParam(xScale, "x scale"), byteParam(yScale, "y scale"),
               uint8_t(fineScale ? 1 : 0), byteParam(angle, "angle")},
              w);
}

Recipe& Recipe::blur(int layer, int passes, int distance, Write w) {
    return op(TextureOp::Blur, layer, {byteParam(passes, "passes"), byteParam(distance, "distance")},
              w);
}

Recipe& Recipe::directionalBlur(int layer, int directionLayer, int directionChannel, int samples,
                                Write w) {
    // Together with byteParam this leaves 1..255 samples; byteParam alone would let 0 through.
    if (samples < 1) throw std::invalid_argument("directionalBlur needs at least one sample");
    return op(TextureOp::DirectionalBlur, layer,
              {layerParam(directionLayer), channelParam(directionChannel),
               byteParam(samples, "samples")},
              w);
}

Recipe& Recipe::emboss(int layer, Write w) { return op(TextureOp::Emboss, layer, {}, w); }

Recipe& Recipe::pixelate(int layer, int cellsAcross, int cellsDown, Write w) {
    if (cellsAcross < 1 || cellsDown < 1)
        throw std::invalid_argument("pixelate needs at least one cell each way");
    return op(TextureOp::Pixelate, layer,
              {byteParam(cellsAcross, "cells across"), byteParam(cellsDown, "cells down")}, w);
}

Recipe& Recipe::cellMosaic(int layer, int halfPointCount, int seed, Write w) {
    if (halfPointCount < 1) throw std::invalid_argument("cellMosaic needs at least one point");
    return op(TextureOp::CellMosaic, layer,
              {byteParam(halfPointCount, "half point count"), byteParam(seed, "seed")}, w);
}

// Packs a look into seven bytes. centredText reads the font back from index 5, so a change of
// order here has to be followed there.
static std::vector<uint8_t> textParams(const TextLook& look) {
    if (look.font < 0 || look.font >= int(std::size(fontFaces)))
        throw std::invalid_argument("font " + std::to_string(look.font) + " is not in the table");
    return {byteParam(look.height, "text height"), byteParam(look.x, "text x"),
            byteParam(look.y, "text y"),           uint8_t(look.bold ? 1 : 0),
            uint8_t(look.italic ? 1 : 0),          uint8_t(look.font),
            byteParam(look.spacing, "text spacing")};
}

// Appends directly instead of through op because the string goes along with the parameter bytes;
// the layer check is the same.
Recipe& Recipe::text(int layer, const std::string& text, const TextLook& look, Write w) {
    record.commands.push_back(
        textCommand(layerParam(layer), textParams(look), text, w.channels, w.blend));
    return *this;
}

// Rasterises the text to find the box its ink fills, then appends an ordinary text command placed
// so that this box is centred. look is a copy, so the caller's stays as it was; its y is kept
// unless centreDown is set.
Recipe& Recipe::centredText(int layer, const std::string& text, TextLook look, bool centreDown,
                            Write w) {
    const int n = size();
    TextStyle style;
    // Goes through textParams for its checks, so a bad look fails before any measuring. That
    // covers x too, although a new x is worked out below.
    style.faceName = fontFaces[textParams(look)[5]];
    // Height and spacing are in 1/256 of the texture size: a height of 64 on a 512-pixel texture
    // gives (64 * 512) >> 8 = 128 pixels.
    style.cellHeight = (look.height * n) >> 8;
    style.bold = look.bold;
    style.italic = look.italic;
    style.characterExtra = (look.spacing * n) >> 8;
    // Measured on a bitmap wider than the texture, so text that would run
    // past its edge is caught rather than cut.
    const int wide = 4 * n;
    std::vector<uint8_t> coverage(size_t(wide) * n);
    if (!rasteriseText(text.c_str(), style, coverage.data(), wide, n))
        throw std::runtime_error("no font face for \"" + text + "\"");
    // The box starts inside out, so the first inked pixel sets all four bounds. If maxX is still
    // -1 after the loop, nothing was inked.
    int minX = wide, maxX = -1, minY = n, maxY = -1;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < wide; ++x)
            if (coverage[size_t(y) * wide + x]) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
    // Text without ink, such as spaces, has no box to centre and keeps the position given in look.
    if (maxX < 0) return this->text(layer, text, look, w);
    // The bounds are inclusive, hence the + 1, and a box exactly n wide still fits. The height of
    // the box cannot exceed n, as the bitmap has only n rows.
    if (maxX - minX + 1 > n)
        throw std::invalid_argument("recipe " + recipeName + ", text \"" + text + "\": " +
                                    std::to_string(maxX - minX + 1) +
                                    " pixels wide; the texture has " + std::to_string(n));
    // Positions are whole 1/256 steps of the size and wrap around.
    auto position = [n](int pixels) {
        // % keeps the sign of its left operand, so n is added before the second %: with n = 256,
        // -10 becomes 246.
        const int wrapped = ((pixels % n) + n) % n;
        // Rounding can reach 256: with n = 512, pixel 511 gives 255.5 and rounds to 256, which the
        // mask turns into 0, one full wrap.
        return int(std::lround(wrapped * 256.0 / n)) & 255;
    };
    // Half the free width, less the gap already left of the ink. With n = 256 and ink in columns
    // 3..102 the width is 100, so x is (256 - 100) / 2 - 3 = 75 and the ink starts at 78, with 78
    // columns free on each side. At n = 1024 one step is 4 pixels, so rounding can shift the text
    // by up to 2.
    look.x = position((n - (maxX - minX + 1)) / 2 - minX);
    if (centreDown) look.y = position((n - (maxY - minY + 1)) / 2 - minY);
    // this-> is needed because the parameter text hides the method of that name.
    return this->text(layer, text, look, w);
}

// The picture is looked up by name through the show when this is called, and like text its command
// is appended without op.
Recipe& Recipe::picture(int layer, const std::string& name, Write w) {
    record.commands.push_back(
        jpegImageCommand(layerParam(layer), show.picture(name), w.channels, w.blend));
    return *this;
}
