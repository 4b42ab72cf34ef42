/*
 * Supplies seeded noise, text drawing and the conversion of a finished canvas to bytes. Noise is
 * built in layers: a hash gives values at whole-number points, valueNoise blends between them and
 * fractalNoise sums several scales. Text is first rasterised into a coverage bitmap and its ink
 * bounds measured, then blended onto the canvas, so positions refer to visible ink and not to the
 * character cell. The rasteriser is the one shared resource and is used under a lock.
 */
#include "canvas.h"

#include "platform/font_rasteriser.h"

#include <algorithm>
#include <mutex>
#include <stdexcept>

std::vector<uint8_t> Canvas::rgba() const {
    std::vector<uint8_t> out(pixels.size() * 4);
    for (size_t i = 0; i < pixels.size(); ++i) {
        out[4 * i + 0] = uint8_t(std::lround(clamp01(pixels[i].r) * 255));
        out[4 * i + 1] = uint8_t(std::lround(clamp01(pixels[i].g) * 255));
        out[4 * i + 2] = uint8_t(std::lround(clamp01(pixels[i].b) * 255));
        out[4 * i + 3] = 255;
    }
    return out;
}

float hash01(int x, int y, uint32_t seed) {
    // Unsigned arithmetic wraps by definition, so negative coordinates and large products are fine
    // and the result repeats for the same input.
    uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    // Keeps 24 bits, which a float holds exactly; both 0 and 1 can occur.
    return float(h & 0xFFFFFF) / float(0xFFFFFF);
}

float valueNoise(float x, float y, uint32_t seed) {
    // floor, not a plain cast, keeps the cells even below zero: x = -0.25 gives ix = -1 and fx =
    // 0.75.
    const int ix = int(std::floor(x)), iy = int(std::floor(y));
    const float fx = x - ix, fy = y - iy;
    // These curves are flat at 0 and 1, so no creases show along the lattice lines.
    const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    const float a = hash01(ix, iy, seed), b = hash01(ix + 1, iy, seed);
    const float c = hash01(ix, iy + 1, seed), d = hash01(ix + 1, iy + 1, seed);
    return (a + (b - a) * sx) + ((c + (d - c) * sx) - (a + (b - a) * sx)) * sy;
}

// octaves must be at least 1, as the sum is divided by the total weight: 1.75 for three octaves.
float fractalNoise(float x, float y, int octaves, uint32_t seed) {
    float sum = 0, weight = 1, total = 0;
    for (int o = 0; o < octaves; ++o) {
        sum += valueNoise(x, y, seed + uint32_t(o) * 101u) * weight;
        total += weight;
        weight *= 0.5f;
        // Slightly off 2, so the lattices of successive octaves do not line up.
        x *= 2.03f;
        y *= 2.03f;
    }
    return sum / total;
}

namespace {

// Rasterises one line into a bitmap wide enough for it; ink bounds found.
struct SetLine {
    std::vector<uint8_t> coverage;
    int width = 0, height = 0;
    TextExtent extent;
};

SetLine setLine(const std::string& text, const TextFont& font) {
    SetLine s;
    s.height = font.height * 2;
    s.width = std::max(64, int(text.size()) * font.height * 2);
    s.coverage.assign(size_t(s.width) * s.height, 0);
    TextStyle style;
    style.faceName = font.face;
    style.cellHeight = font.height;
    style.bold = font.bold;
    style.italic = font.italic;
    style.characterExtra = font.spacing;
    // The rasteriser's font library is shared; pictures render on several threads.
    static std::mutex rasteriser;
    bool drawn;
    {
        std::lock_guard<std::mutex> lock(rasteriser);
        drawn = rasteriseText(text.c_str(), style, s.coverage.data(), s.width, s.height);
    }
    if (!drawn)
        throw std::runtime_error(std::string("no font face for ") + font.face);
    // Starts with inverted bounds, so maxX stays -1 when no pixel has ink; the extent then stays
    // all zero and stamp finds nothing to draw.
    int minX = s.width, maxX = -1, minY = s.height, maxY = -1;
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x)
            if (s.coverage[size_t(y) * s.width + x]) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
    if (maxX >= 0) s.extent = {minX, maxX - minX + 1, minY, maxY};
    return s;
}

void stamp(Canvas& c, const SetLine& s, int x, int y, Colour colour) {
    for (int r = s.extent.top; r <= s.extent.bottom; ++r)
        for (int k = 0; k < s.width; ++k) {
            const uint8_t v = s.coverage[size_t(r) * s.width + k];
            // Subtracting the extent's left and top puts the first ink column and row at x and y.
            // Parts off the canvas are dropped by blend.
            if (v) c.blend(x + k - s.extent.left, y + r - s.extent.top, colour, v / 255.0f);
        }
}

}  // namespace

TextExtent measureText(const std::string& text, const TextFont& font) {
    return setLine(text, font).extent;
}

void drawText(Canvas& c, const std::string& text, const TextFont& font, int x, int y,
              Colour colour, int shadow, Colour shadowColour) {
    const SetLine s = setLine(text, font);
    // The shadow goes first so the text covers it; both stamps reuse one rasterised line.
    if (shadow) stamp(c, s, x + shadow, y + shadow, shadowColour);
    stamp(c, s, x, y, colour);
}

void drawTextCentred(Canvas& c, const std::string& text, const TextFont& font, int cx, int y,
                     Colour colour, int shadow, Colour shadowColour) {
    const SetLine s = setLine(text, font);
    const int x = cx - s.extent.width / 2;
    if (shadow) stamp(c, s, x + shadow, y + shadow, shadowColour);
    stamp(c, s, x, y, colour);
}
