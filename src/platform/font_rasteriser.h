// Text rasterising into a coverage bitmap: face names resolve through the
// system font configuration to installed faces, glyphs are drawn antialiased
// on one line. Only this layer sees FreeType and fontconfig.
#pragma once

#include <cstdint>
#include <string>

struct TextStyle {
    const char* faceName = "";
    // Pixels: the character cell, internal leading included (ascent plus
    // descent of the face).
    int cellHeight = 0;
    bool bold = false;    // weight 700 rather than 400
    bool italic = false;
    // Pixels added to the advance of every character.
    int characterExtra = 0;
};

// Clears the width x height coverage bitmap (row 0 at the top, 0 = no ink,
// 255 = full ink) and draws the zero-terminated Windows-1252 string on one
// line, the top-left corner of its first character cell at (0, 0). Ink
// beyond the bitmap's edges is cut off. Returns false, leaving the bitmap
// clear, when no face can be loaded.
bool rasteriseText(const char* text, const TextStyle& style, uint8_t* coverage, int width,
                   int height);

// The installed face that a face name with this weight and slant resolves
// to, e.g. "Liberation Sans Bold (LiberationSans-Bold.ttf)", followed by
// ", synthetic bold", ", synthetic oblique" or ", symbols recoded" where the
// rasteriser applies them. Empty when no face can be found.
std::string describeFontFace(const char* faceName, bool bold, bool italic);
