// Text rasterising with GDI into a 32-bit DIB section: white antialiased
// text on black, the face names as the recipes give them (the font mapper
// picks a face for names the system lacks).
#include "platform/font_rasteriser.h"
#include "platform/win32/win32_local.h"

#include <cstring>

namespace {

HFONT createFont(const TextStyle& style) {
    // A positive height asks for the character cell, internal leading included.
    return CreateFontA(style.cellHeight, 0, 0, 0, style.bold ? FW_BOLD : FW_NORMAL,
                       style.italic ? TRUE : FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY,
                       DEFAULT_PITCH | FF_DONTCARE, style.faceName);
}

}  // namespace

bool rasteriseText(const char* text, const TextStyle& style, uint8_t* coverage, int width,
                   int height) {
    std::memset(coverage, 0, size_t(width) * height);
    if (!text || !*text || style.cellHeight <= 0 || width <= 0 || height <= 0) return true;
    HFONT font = createFont(style);
    if (!font) return false;
    // A memory context compatible with the screen, made without touching
    // the screen's own context (the recipes run on helper threads).
    HDC memory = CreateCompatibleDC(nullptr);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    bool drawn = false;
    if (bitmap && bits) {
        std::memset(bits, 0, size_t(width) * height * 4);  // black
        HGDIOBJ oldBitmap = SelectObject(memory, bitmap);
        HGDIOBJ oldFont = SelectObject(memory, font);
        SetBkMode(memory, TRANSPARENT);
        SetTextColor(memory, RGB(255, 255, 255));
        SetTextCharacterExtra(memory, style.characterExtra);
        TextOutA(memory, 0, 0, text, int(std::strlen(text)));
        GdiFlush();
        // The antialiased text is grey: any colour byte is the coverage.
        const uint8_t* pixels = static_cast<const uint8_t*>(bits);
        for (size_t i = 0, n = size_t(width) * height; i < n; ++i) coverage[i] = pixels[i * 4 + 1];
        SelectObject(memory, oldFont);
        SelectObject(memory, oldBitmap);
        drawn = true;
    }
    if (bitmap) DeleteObject(bitmap);
    DeleteDC(memory);
    DeleteObject(font);
    return drawn;
}

std::string describeFontFace(const char* faceName, bool bold, bool italic) {
    TextStyle style;
    style.faceName = faceName;
    style.cellHeight = 16;
    style.bold = bold;
    style.italic = italic;
    HFONT font = createFont(style);
    if (!font) return std::string();
    HDC memory = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(memory, font);
    char face[LF_FACESIZE] = "";
    GetTextFaceA(memory, sizeof face, face);
    SelectObject(memory, old);
    DeleteDC(memory);
    DeleteObject(font);
    return std::string(face) + " (GDI font mapper)";
}
