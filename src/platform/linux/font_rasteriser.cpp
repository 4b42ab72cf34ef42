// Font rasteriser on FreeType and fontconfig. A face name, weight and slant
// resolve once to an installed face file (with the substitutes below where
// the named face is missing); faces stay loaded for the rest of the run.
#include "platform/font_rasteriser.h"

#include "platform/linux/font_charsets.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H

#include <strings.h>

#include <cstring>
#include <vector>

namespace {

// Installed stand-ins for the faces the texture recipes name. The family is
// tried right after the requested name, ahead of fontconfig's generic
// fallbacks: metric-compatible faces where they exist, otherwise a face of
// the same kind (monospaced, condensed, serif). `heavy` faces exist in one
// black weight only, so their stand-in is the bold face and bold adds
// synthetic emboldening. Symbol charsets are recoded to Unicode symbols when
// a stand-in draws them.
struct FaceSubstitute {
    const char* faceName;
    const char* family;
    bool heavy;
    FontCharset charset;
};

const FaceSubstitute substitutes[] = {
    {"Arial", "Liberation Sans", false, CharsetWindows1252},
    {"Verdana", "DejaVu Sans", false, CharsetWindows1252},
    {"Courier New", "Liberation Mono", false, CharsetWindows1252},
    {"Webdings", "DejaVu Sans", false, CharsetWebdings},
    {"Lucida Console", "DejaVu Sans Mono", false, CharsetWindows1252},
    {"Tahoma", "DejaVu Sans Condensed", false, CharsetWindows1252},
    {"Impact", "DejaVu Sans Condensed", true, CharsetWindows1252},
    {"Wingdings", "DejaVu Sans", false, CharsetWingdings},
    {"Times New Roman", "Liberation Serif", false, CharsetWindows1252},
    {"Microsoft Sans Serif", "Liberation Sans", false, CharsetWindows1252},
    {"Trebuchet MS", "DejaVu Sans", false, CharsetWindows1252},
    {"Symbol", "DejaVu Sans", false, CharsetSymbol},
};

struct ResolvedFace {
    std::string faceName;
    bool bold = false, italic = false;
    bool found = false;
    std::string file;
    int index = 0;
    std::string description;
    bool embolden = false;  // no bold face: thicken the outlines
    bool oblique = false;   // no italic face: slant the outlines
    bool symbolCharmap = false;  // the face's own symbol encoding: bytes map directly
    FontCharset charset = CharsetWindows1252;
    FT_Face face = nullptr;
};

struct FontRasteriserState {
    bool initialised = false;
    FT_Library library = nullptr;
    FcConfig* config = nullptr;
    std::vector<ResolvedFace*> resolved;
};

FontRasteriserState fontRasteriser;

bool initialise() {
    if (fontRasteriser.initialised) return fontRasteriser.library && fontRasteriser.config;
    fontRasteriser.initialised = true;
    if (FT_Init_FreeType(&fontRasteriser.library) != 0) fontRasteriser.library = nullptr;
    fontRasteriser.config = FcInitLoadConfigAndFonts();
    return fontRasteriser.library && fontRasteriser.config;
}

const FaceSubstitute* findSubstitute(const char* faceName) {
    for (const FaceSubstitute& s : substitutes)
        if (strcasecmp(s.faceName, faceName) == 0) return &s;
    return nullptr;
}

bool patternHasFamily(FcPattern* pattern, const char* family) {
    FcChar8* value = nullptr;
    for (int i = 0; FcPatternGetString(pattern, FC_FAMILY, i, &value) == FcResultMatch; ++i)
        if (strcasecmp(reinterpret_cast<const char*>(value), family) == 0) return true;
    return false;
}

std::string baseName(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Selects the Unicode charmap; a symbol face that has none keeps its own
// symbol encoding, addressed by byte (returns true).
bool selectCharmap(FT_Face face) {
    if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) == 0) return false;
    return FT_Select_Charmap(face, FT_ENCODING_MS_SYMBOL) == 0;
}

// The best installed face for the families (in order of preference) with
// this weight and slant, after the configuration's own substitutions.
FcPattern* matchFace(const char* first, const char* second, bool bold, bool italic) {
    FcPattern* pattern = FcPatternCreate();
    for (const char* family : {first, second})
        if (family)
            FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(fontRasteriser.config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(fontRasteriser.config, pattern, &result);
    FcPatternDestroy(pattern);
    return match;
}

void resolve(ResolvedFace& r) {
    const FaceSubstitute* substitute = findSubstitute(r.faceName.c_str());
    FcPattern* match = matchFace(r.faceName.c_str(), substitute ? substitute->family : nullptr,
                                 r.bold, r.italic);
    if (!match) return;

    const bool realFace = patternHasFamily(match, r.faceName.c_str());
    const bool heavy = substitute && substitute->heavy && !realFace;
    if (heavy && !r.bold) {
        // The stand-in for a black face is the bold face of its family.
        FcPatternDestroy(match);
        match = matchFace(substitute->family, nullptr, true, r.italic);
        if (!match) return;
    }

    FcChar8* file = nullptr;
    FcChar8* family = nullptr;
    FcChar8* style = nullptr;
    int index = 0, weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
    if (FcPatternGetString(match, FC_FILE, 0, &file) != FcResultMatch) {
        FcPatternDestroy(match);
        return;
    }
    FcPatternGetInteger(match, FC_INDEX, 0, &index);
    FcPatternGetInteger(match, FC_WEIGHT, 0, &weight);
    FcPatternGetInteger(match, FC_SLANT, 0, &slant);
    FcPatternGetString(match, FC_FAMILY, 0, &family);
    FcPatternGetString(match, FC_STYLE, 0, &style);
    r.file = reinterpret_cast<const char*>(file);
    r.index = index;
    // A black face asked for bold is thickened beyond its bold stand-in.
    r.embolden = (r.bold && weight < FC_WEIGHT_DEMIBOLD) || (heavy && r.bold);
    r.oblique = r.italic && slant == FC_SLANT_ROMAN;
    r.charset = substitute && !realFace ? substitute->charset : CharsetWindows1252;

    if (FT_New_Face(fontRasteriser.library, r.file.c_str(), r.index, &r.face) != 0) {
        r.face = nullptr;
        FcPatternDestroy(match);
        return;
    }
    r.symbolCharmap = selectCharmap(r.face);
    r.found = true;

    r.description = std::string(family ? reinterpret_cast<const char*>(family) : "?") + " " +
                    (style ? reinterpret_cast<const char*>(style) : "") + " (" +
                    baseName(r.file) + ")";
    if (r.embolden) r.description += ", synthetic bold";
    if (r.oblique) r.description += ", synthetic oblique";
    if (r.charset != CharsetWindows1252 && !r.symbolCharmap) r.description += ", symbols recoded";
    FcPatternDestroy(match);
}

ResolvedFace* findFace(const char* faceName, bool bold, bool italic) {
    if (!initialise()) return nullptr;
    for (ResolvedFace* r : fontRasteriser.resolved)
        if (r->bold == bold && r->italic == italic &&
            strcasecmp(r->faceName.c_str(), faceName) == 0)
            return r->found ? r : nullptr;
    ResolvedFace* r = new ResolvedFace;
    r->faceName = faceName;
    r->bold = bold;
    r->italic = italic;
    resolve(*r);
    fontRasteriser.resolved.push_back(r);
    return r->found ? r : nullptr;
}

FT_UInt glyphFor(const ResolvedFace& r, uint8_t byte) {
    if (r.symbolCharmap) {
        // Symbol faces place their glyphs at 0xF000 + byte, a few at the byte.
        FT_UInt glyph = FT_Get_Char_Index(r.face, 0xF000 + byte);
        return glyph ? glyph : FT_Get_Char_Index(r.face, byte);
    }
    const uint32_t code = charsetToUnicode(r.charset, byte);
    return code ? FT_Get_Char_Index(r.face, code) : 0;
}

// Ink is laid over what is there, as white drawn over black.
void blitGlyph(const FT_Bitmap& bitmap, int left, int top, uint8_t* coverage, int width,
               int height) {
    for (unsigned row = 0; row < bitmap.rows; ++row) {
        const int y = top + int(row);
        if (y < 0 || y >= height) continue;
        const uint8_t* src = bitmap.buffer + ptrdiff_t(row) * bitmap.pitch;
        uint8_t* dst = coverage + size_t(y) * width;
        for (unsigned col = 0; col < bitmap.width; ++col) {
            const int x = left + int(col);
            if (x < 0 || x >= width) continue;
            int a = bitmap.pixel_mode == FT_PIXEL_MODE_MONO
                        ? ((src[col >> 3] >> (7 - (col & 7))) & 1) * 255
                        : src[col];
            if (a == 0) continue;
            const int d = dst[x];
            dst[x] = uint8_t(d + ((255 - d) * a + 127) / 255);
        }
    }
}

}  // namespace

bool rasteriseText(const char* text, const TextStyle& style, uint8_t* coverage, int width,
                   int height) {
    std::memset(coverage, 0, size_t(width) * height);
    ResolvedFace* r = findFace(style.faceName, style.bold, style.italic);
    if (!r) return false;
    if (!text || !*text || style.cellHeight <= 0) return true;

    // A positive height asks for the character cell: ascent plus descent
    // together span cellHeight pixels; the width follows from the height.
    FT_Size_RequestRec request = {};
    request.type = FT_SIZE_REQUEST_TYPE_CELL;
    request.width = 0;
    request.height = FT_Long(style.cellHeight) * 64;
    if (FT_Request_Size(r->face, &request) != 0) return true;
    const int baseline = int((r->face->size->metrics.ascender + 32) >> 6);

    // Glyphs reach back at most about one cell left of their origin, so
    // drawing stops once the pen is that far past the right edge (or after
    // more characters than could ever show, should advances be zero).
    const long stopAt = long(width) + style.cellHeight * 2L;
    long pen = 0;
    int count = 0;
    for (const uint8_t* p = reinterpret_cast<const uint8_t*>(text);
         *p && pen < stopAt && count < 65536; ++p, ++count) {
        const FT_UInt glyph = glyphFor(*r, *p);
        if (FT_Load_Glyph(r->face, glyph, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) != 0) continue;
        FT_GlyphSlot slot = r->face->glyph;
        if (r->embolden) FT_GlyphSlot_Embolden(slot);
        if (r->oblique) FT_GlyphSlot_Oblique(slot);
        if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) == 0)
            blitGlyph(slot->bitmap, int(pen) + slot->bitmap_left, baseline - slot->bitmap_top,
                      coverage, width, height);
        pen += ((slot->advance.x + 32) >> 6) + style.characterExtra;
    }
    return true;
}

std::string describeFontFace(const char* faceName, bool bold, bool italic) {
    const ResolvedFace* r = findFace(faceName, bold, italic);
    return r ? r->description : std::string();
}
