// Text in the browser: stb_truetype draws the faces packed into the build,
// the stand-ins of the desktop build for the faces the shows name (bold
// DejaVu Sans for Verdana and the rest, bold DejaVu Sans Condensed for Tahoma
// and Impact, DejaVu Sans for regular weights).
#include "platform/linux/font_charsets.h"
#include "platform/font_rasteriser.h"

#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

// The packed faces, from the generated data file.
extern "C" {
extern const uint8_t brimFontSans[], brimFontSansEnd[];
extern const uint8_t brimFontSansBold[], brimFontSansBoldEnd[];
extern const uint8_t brimFontCondensedBold[], brimFontCondensedBoldEnd[];
}

namespace {

struct PackedFace {
    const char* description;
    const uint8_t* data;
    stbtt_fontinfo info;
    bool ready = false, failed = false;
};

PackedFace packedFaces[3] = {
    {"DejaVu Sans (packed)", brimFontSans, {}},
    {"DejaVu Sans Bold (packed)", brimFontSansBold, {}},
    {"DejaVu Sans Condensed Bold (packed)", brimFontCondensedBold, {}},
};

struct FaceChoice {
    PackedFace* face;
    FontCharset charset;
};

FaceChoice chooseFace(const char* faceName, bool bold) {
    const bool condensed = !strcasecmp(faceName, "Tahoma") || !strcasecmp(faceName, "Impact");
    FontCharset charset = CharsetWindows1252;
    if (!strcasecmp(faceName, "Symbol")) charset = CharsetSymbol;
    else if (!strcasecmp(faceName, "Wingdings")) charset = CharsetWingdings;
    else if (!strcasecmp(faceName, "Webdings")) charset = CharsetWebdings;
    // Impact exists in one black weight only.
    PackedFace* face = condensed && (bold || !strcasecmp(faceName, "Impact")) ? &packedFaces[2]
                       : bold                                                  ? &packedFaces[1]
                                                                               : &packedFaces[0];
    if (!face->ready && !face->failed) {
        face->failed = !stbtt_InitFont(&face->info, face->data, 0);
        face->ready = !face->failed;
    }
    return {face->ready ? face : nullptr, charset};
}

}  // namespace

bool rasteriseText(const char* text, const TextStyle& style, uint8_t* coverage, int width,
                   int height) {
    std::memset(coverage, 0, size_t(width) * height);
    const FaceChoice choice = chooseFace(style.faceName ? style.faceName : "", style.bold);
    if (!choice.face) return false;
    if (!text || !*text || style.cellHeight <= 0) return true;
    const stbtt_fontinfo& info = choice.face->info;
    // The character cell is ascent plus descent; as the desktop's
    // rasteriser does for hinted faces, the size is rounded to whole pixels
    // per em and the ascent up to whole pixels.
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);
    const int unitsPerEm = ttUSHORT(info.data + info.head + 18);
    const double ppem = double(style.cellHeight) * unitsPerEm / double(ascent - descent);
    const float scale = stbtt_ScaleForMappingEmToPixels(&info, float(std::max(1.0, std::round(ppem))));
    const int baseline = int(std::ceil(ascent * double(scale)));
    const long stopAt = long(width) + style.cellHeight * 2L;
    long pen = 0;
    int count = 0;
    static std::vector<uint8_t> glyph;
    for (const uint8_t* p = reinterpret_cast<const uint8_t*>(text);
         *p && pen < stopAt && count < 65536; ++p, ++count) {
        const uint32_t code = charsetToUnicode(choice.charset, *p);
        const int index = code ? stbtt_FindGlyphIndex(&info, int(code)) : 0;
        int advance = 0, bearing = 0;
        stbtt_GetGlyphHMetrics(&info, index, &advance, &bearing);
        int x0, y0, x1, y1;
        stbtt_GetGlyphBitmapBox(&info, index, scale, scale, &x0, &y0, &x1, &y1);
        const int gw = x1 - x0, gh = y1 - y0;
        if (gw > 0 && gh > 0) {
            glyph.assign(size_t(gw) * gh, 0);
            stbtt_MakeGlyphBitmap(&info, glyph.data(), gw, gh, gw, scale, scale, index);
            // Ink is laid over what is there, as white drawn over black.
            for (int row = 0; row < gh; ++row) {
                const int y = baseline + y0 + row;
                if (y < 0 || y >= height) continue;
                for (int col = 0; col < gw; ++col) {
                    const int x = int(pen) + x0 + col;
                    if (x < 0 || x >= width) continue;
                    const int a = glyph[size_t(row) * gw + col];
                    if (a == 0) continue;
                    uint8_t& d = coverage[size_t(y) * width + x];
                    d = uint8_t(d + ((255 - d) * a + 127) / 255);
                }
            }
        }
        pen += std::lround(advance * scale) + style.characterExtra;
    }
    return true;
}

std::string describeFontFace(const char* faceName, bool bold, bool) {
    const FaceChoice choice = chooseFace(faceName ? faceName : "", bold);
    return choice.face ? choice.face->description : std::string();
}
