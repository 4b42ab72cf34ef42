// What the picture programs draw with: a floating-point RGB canvas, value
// noise, and text set with the player's font rasteriser.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

struct Colour {
    float r = 0, g = 0, b = 0;
};
inline Colour operator+(Colour a, Colour b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
inline Colour operator-(Colour a, Colour b) { return {a.r - b.r, a.g - b.g, a.b - b.b}; }
inline Colour operator*(Colour a, float s) { return {a.r * s, a.g * s, a.b * s}; }
inline Colour operator*(Colour a, Colour b) { return {a.r * b.r, a.g * b.g, a.b * b.b}; }
inline Colour mix(Colour a, Colour b, float t) { return a + (b - a) * t; }
// 0..255 bytes to a colour.
inline Colour hex(int r, int g, int b) { return {r / 255.0f, g / 255.0f, b / 255.0f}; }

inline float clamp01(float v) { return v < 0 ? 0 : v > 1 ? 1 : v; }
inline float smoothstep(float a, float b, float x) {
    const float t = clamp01((x - a) / (b - a));
    return t * t * (3 - 2 * t);
}

struct Canvas {
    int width = 0, height = 0;
    std::vector<Colour> pixels;

    Canvas(int w, int h, Colour fill = {}) : width(w), height(h), pixels(size_t(w) * h, fill) {}
    Colour& at(int x, int y) { return pixels[size_t(y) * width + x]; }
    const Colour& at(int x, int y) const { return pixels[size_t(y) * width + x]; }
    // Blends colour over the pixel with coverage 0..1.
    void blend(int x, int y, Colour c, float coverage) {
        if (x < 0 || y < 0 || x >= width || y >= height) return;
        Colour& p = at(x, y);
        p = mix(p, c, clamp01(coverage));
    }
    // RGBA8, alpha 255, each channel clamped, top row first.
    std::vector<uint8_t> rgba() const;
};

// Smooth value noise in 0..1 on a lattice of whole numbers, seeded.
float valueNoise(float x, float y, uint32_t seed);
// Sum of octaves of value noise, normalised to 0..1.
float fractalNoise(float x, float y, int octaves, uint32_t seed);
// A hash of two integers and a seed, 0..1.
float hash01(int x, int y, uint32_t seed);

// Text placement for drawText.
struct TextFont {
    const char* face = "Arial";
    int height = 32;  // character cell in pixels
    bool bold = false, italic = false;
    int spacing = 0;
};
// Ink extent of a line of text set with font: width and the rows that hold
// ink (top, bottom) relative to the cell's top.
struct TextExtent {
    int left = 0, width = 0, top = 0, bottom = 0;
};
TextExtent measureText(const std::string& text, const TextFont& font);
// Draws text in colour with its ink's top-left corner at (x, y); a shadow
// offset of zero draws no shadow.
void drawText(Canvas& c, const std::string& text, const TextFont& font, int x, int y,
              Colour colour, int shadow = 0, Colour shadowColour = {});
// The same, centred across the canvas about column cx.
void drawTextCentred(Canvas& c, const std::string& text, const TextFont& font, int cx, int y,
                     Colour colour, int shadow = 0, Colour shadowColour = {});
