// Byte-to-character tables of the font rasteriser: Windows-1252 text and the
// three symbol charsets whose faces are usually not installed, recoded to the
// Unicode symbols that installed faces carry.
#pragma once

#include <cstdint>

enum FontCharset : uint8_t {
    CharsetWindows1252,
    CharsetSymbol,     // Greek and mathematical symbols at Latin positions
    CharsetWingdings,  // pictographs, dingbats and arrows
    CharsetWebdings,   // pictographs and media symbols
};

// The Unicode code point the byte stands for in the charset; 0 where the
// charset has no character that the installed faces can show (the face's
// missing-glyph shape is drawn).
uint32_t charsetToUnicode(FontCharset charset, uint8_t byte);
