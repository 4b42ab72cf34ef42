// Text and JpegImage operators, the font rasteriser and the JPEG decoder.
#include "platform/font_rasteriser.h"
#include "platform/jpeg_decoder.h"
#include "platform/picture_scale.h"
#include "texgen/operators.h"

#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Scratch contents that no operator produces, to see what was overwritten.
constexpr uint8_t junk = 0x5A;

struct TextParams {
    uint8_t height = 64, x = 0, y = 0, bold = 0, italic = 0, font = 0, extra = 0;
};

std::vector<uint8_t> runText(int size, const TextParams& t, const char* text) {
    LayerWorkspace ws;
    ws.width = ws.height = size;
    std::vector<uint8_t> scratch(size_t(size) * size * 4, junk);
    const uint8_t params[7] = {t.height, t.x, t.y, t.bold, t.italic, t.font, t.extra};
    TextureCommand cmd{};
    cmd.operatorId = TextureOp::Text;
    cmd.params = params;
    cmd.text = text;
    textOp(ws, scratch.data(), cmd);
    return scratch;
}

struct Ink {
    int minX = 1 << 30, minY = 1 << 30, maxX = -1, maxY = -1;
    long sum = 0;
    bool any() const { return maxX >= 0; }
};

Ink inkOf(const std::vector<uint8_t>& rgba, int size) {
    Ink ink;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const int a = rgba[(size_t(y) * size + x) * 4 + 3];
            if (a == 0) continue;
            ink.sum += a;
            ink.minX = std::min(ink.minX, x);
            ink.maxX = std::max(ink.maxX, x);
            ink.minY = std::min(ink.minY, y);
            ink.maxY = std::max(ink.maxY, y);
        }
    return ink;
}

// Mean column of the ink in rows [y0, y1).
double inkCentre(const std::vector<uint8_t>& rgba, int size, int y0, int y1) {
    double weighted = 0, total = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = 0; x < size; ++x) {
            const int a = rgba[(size_t(y) * size + x) * 4 + 3];
            weighted += double(a) * x;
            total += a;
        }
    return total > 0 ? weighted / total : -1;
}

TEST(TextOp, WhiteTextWithCoverageAlphaOnTransparentBlack) {
    const auto s = runText(256, {}, "Hello, world");
    bool full = false, partial = false;
    for (size_t i = 0; i < s.size(); i += 4) {
        ASSERT_EQ(s[i], s[i + 3]);
        ASSERT_EQ(s[i + 1], s[i + 3]);
        ASSERT_EQ(s[i + 2], s[i + 3]);
        full |= s[i + 3] == 255;
        partial |= s[i + 3] > 0 && s[i + 3] < 255;
    }
    EXPECT_TRUE(full);
    EXPECT_TRUE(partial);  // antialiased edges
}

TEST(TextOp, CellTopLeftAtOriginWithTheCellHeightRequested) {
    // Liberation Sans: ascent 1854, descent 434, cap height 1409 font units,
    // so a 100-pixel cell puts the baseline at 81 and makes an H 61.6 tall
    // (an em-sized request would give 90 and 69). Hinting rounds the pixels
    // per em to a whole number, which may move both by a pixel.
    const auto h = runText(256, {100}, "H");
    const Ink ink = inkOf(h, 256);
    ASSERT_TRUE(ink.any());
    EXPECT_NEAR(ink.maxY + 1, 81, 1);
    EXPECT_NEAR(ink.maxY - ink.minY + 1, 62, 1.5);
    EXPECT_LT(ink.minX, 12);
    // Accents and descenders stay inside the cell.
    const Ink tall = inkOf(runText(256, {100}, "\xC9gjp"), 256);
    EXPECT_GE(tall.minY, 0);
    EXPECT_LE(tall.maxY, 100);
    EXPECT_LT(tall.minY, ink.minY);
    EXPECT_GT(tall.maxY, ink.maxY);
}

TEST(TextOp, PositionMovesTheTextWithWrapAround) {
    const char* text = "Wrapping text";
    const auto base = runText(256, {64}, text);
    ASSERT_GT(inkOf(base, 256).maxX, 140);  // wider than the 128 columns to the edge
    // x 128/256 of 256 = column 128; y 200/256 = row 200, so the cell runs
    // off the bottom as well.
    const auto moved = runText(256, {64, 128, 200}, text);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            ASSERT_EQ(moved[(size_t((y + 200) & 255) * 256 + ((x + 128) & 255)) * 4 + 3],
                      base[(size_t(y) * 256 + x) * 4 + 3])
                << x << "," << y;
}

TEST(TextOp, TextPastTheRightEdgeIsCutOffNotWrapped) {
    // A 32-pixel cell in a 64 texture: the spaces push the Ws far past the
    // right edge, and nothing of them comes back at the left.
    const auto dot = runText(64, {128}, ".");
    const auto cut = runText(64, {128}, ".                              WWW");
    EXPECT_TRUE(inkOf(dot, 64).any());
    EXPECT_EQ(cut, dot);
}

TEST(TextOp, EmptyStringOrZeroHeightGivesAllZero) {
    const std::vector<uint8_t> zero(64 * 64 * 4, 0);
    EXPECT_EQ(runText(64, {}, ""), zero);
    EXPECT_EQ(runText(64, {}, nullptr), zero);
    EXPECT_EQ(runText(64, {0}, "Text"), zero);
}

TEST(TextOp, BoldAndItalicDifferFromRegular) {
    // Arial has bold and italic faces; Impact's stand-in is bold already, so
    // its bold is synthetic.
    for (uint8_t font : {0, 1, 6, 8}) {
        SCOPED_TRACE(int(font));
        const auto regular = runText(256, {100, 0, 0, 0, 0, font}, "Il");
        const auto bold = runText(256, {100, 0, 0, 1, 0, font}, "Il");
        const auto italic = runText(256, {100, 0, 0, 0, 1, font}, "Il");
        const Ink r = inkOf(regular, 256);
        EXPECT_GT(inkOf(bold, 256).sum, r.sum * 6 / 5);
        // Upright strokes lean right in italic: the top of the ink sits
        // further right than its bottom.
        const int third = (r.maxY - r.minY) / 3;
        const double lean = inkCentre(italic, 256, r.minY, r.minY + third) -
                            inkCentre(italic, 256, r.maxY - third, r.maxY + 1);
        const double upright = inkCentre(regular, 256, r.minY, r.minY + third) -
                               inkCentre(regular, 256, r.maxY - third, r.maxY + 1);
        EXPECT_GT(lean, 6);
        EXPECT_LT(std::abs(upright), 2);
    }
}

TEST(TextOp, SpacingWidensTheTextByTheExtraPerCharacter) {
    // Extra 8/256 of 256 = 8 pixels after each character.
    const Ink plain = inkOf(runText(256, {64}, "abcd"), 256);
    const Ink spaced = inkOf(runText(256, {64, 0, 0, 0, 0, 0, 8}, "abcd"), 256);
    EXPECT_EQ(spaced.minX, plain.minX);
    EXPECT_EQ(spaced.maxX - plain.maxX, 3 * 8);
}

TEST(TextOp, StringIsWindows1252) {
    // 0x80 is the euro sign, not a missing character like 0x81.
    EXPECT_NE(runText(64, {128}, "\x80"), runText(64, {128}, "\x81"));
    // 0xC9 is E with an acute accent: the E's bottom and an accent above.
    const Ink e = inkOf(runText(64, {128}, "E"), 64);
    const Ink acute = inkOf(runText(64, {128}, "\xC9"), 64);
    EXPECT_EQ(acute.maxY, e.maxY);
    EXPECT_LT(acute.minY, e.minY - 3);
}

TEST(TextOp, EveryFontTableFaceResolvesAndDraws) {
    const char* names[] = {"Arial",     "Verdana",         "Courier New",
                           "Webdings",  "Lucida Console",  "Tahoma",
                           "Impact",    "Wingdings",       "Times New Roman",
                           "Microsoft Sans Serif", "Trebuchet MS", "Symbol"};
    for (uint8_t font = 0; font < 12; ++font) {
        SCOPED_TRACE(names[font]);
        EXPECT_FALSE(describeFontFace(names[font], false, false).empty());
        EXPECT_TRUE(inkOf(runText(128, {64, 0, 0, 0, 0, font}, "Ab"), 128).any());
    }
    // The metric-compatible stand-ins.
    EXPECT_EQ(describeFontFace("Arial", false, false).rfind("Liberation Sans ", 0), 0u);
    EXPECT_EQ(describeFontFace("Times New Roman", true, false).rfind("Liberation Serif Bold", 0),
              0u);
    EXPECT_EQ(describeFontFace("Courier New", false, true).rfind("Liberation Mono Italic", 0),
              0u);
    // An index past the table falls back to Arial.
    EXPECT_EQ(runText(128, {64, 0, 0, 0, 0, 200}, "Ab"), runText(128, {64}, "Ab"));
}

TEST(TextOp, MonospacedFacesGiveEveryCharacterTheSameAdvance) {
    // Eight narrow and eight wide characters end within one cell of each
    // other in a monospaced face, far apart in a proportional one.
    auto spread = [](uint8_t font) {
        const Ink narrow = inkOf(runText(512, {64, 0, 0, 0, 0, font}, "iiiiiiii"), 512);
        const Ink wide = inkOf(runText(512, {64, 0, 0, 0, 0, font}, "MMMMMMMM"), 512);
        return wide.maxX - narrow.maxX;
    };
    EXPECT_LT(spread(2), 40);   // Courier New
    EXPECT_LT(spread(4), 40);   // Lucida Console
    EXPECT_GT(spread(0), 150);  // Arial
}

TEST(TextOp, SymbolFacesDrawSymbolsForLatinBytes) {
    // Symbol's "a" is alpha, Wingdings' "J" a smiling face: neither looks
    // like the Latin letter of a text face.
    EXPECT_NE(runText(128, {100, 0, 0, 0, 0, 11}, "a"), runText(128, {100, 0, 0, 0, 0, 1}, "a"));
    EXPECT_NE(runText(128, {100, 0, 0, 0, 0, 7}, "J"), runText(128, {100, 0, 0, 0, 0, 1}, "J"));
}

// Pictures: an RGBA source with four coloured quadrants, or a gradient.
struct Picture {
    int width, height;
    std::vector<uint8_t> rgba;
};

const uint8_t quadrantColour[4][3] = {{230, 30, 30}, {30, 200, 40}, {40, 60, 220}, {240, 230, 40}};

Picture quadrants(int w, int h) {
    Picture p{w, h, std::vector<uint8_t>(size_t(w) * h * 4)};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint8_t* c = quadrantColour[(y * 2 >= h) * 2 + (x * 2 >= w)];
            uint8_t* d = &p.rgba[(size_t(y) * w + x) * 4];
            d[0] = c[0], d[1] = c[1], d[2] = c[2], d[3] = 255;
        }
    return p;
}

Picture gradient(int w, int h) {
    Picture p{w, h, std::vector<uint8_t>(size_t(w) * h * 4)};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* d = &p.rgba[(size_t(y) * w + x) * 4];
            d[0] = uint8_t(x * 255 / (w - 1));
            d[1] = uint8_t(y * 255 / (h - 1));
            d[2] = uint8_t(128 + ((x / 16 + y / 16) & 1) * 100);
            d[3] = 255;
        }
    return p;
}

std::vector<uint8_t> encode(const Picture& p, bool progressive = false) {
    std::vector<uint8_t> jpeg = encodeJpeg(p.rgba.data(), p.width, p.height, 95, progressive);
    EXPECT_FALSE(jpeg.empty());
    return jpeg;
}

std::vector<uint8_t> runJpeg(int size, const std::vector<uint8_t>& jpeg,
                             const uint8_t* data = nullptr) {
    LayerWorkspace ws;
    ws.width = ws.height = size;
    std::vector<uint8_t> scratch(size_t(size) * size * 4, junk);
    TextureCommand cmd{};
    cmd.operatorId = TextureOp::JpegImage;
    cmd.data = data ? data : jpeg.data();
    cmd.dataLength = uint32_t(jpeg.size());
    jpegImageOp(ws, scratch.data(), cmd);
    return scratch;
}

TEST(JpegImageOp, PictureOfTheTextureSizeIsCopiedTopRowFirst) {
    const Picture source = gradient(256, 256);
    const std::vector<uint8_t> jpeg = encode(source);
    std::vector<uint8_t> decoded;
    int w = 0, h = 0;
    ASSERT_EQ(decodeJpeg(jpeg.data(), jpeg.size(), &decoded, &w, &h, nullptr), JpegDecoded);
    ASSERT_EQ(w, 256);
    ASSERT_EQ(h, 256);
    const auto scratch = runJpeg(256, jpeg);
    EXPECT_EQ(scratch, decoded);
    // Lossy, but the source's own pixels in their order.
    long error = 0;
    for (size_t i = 0; i < scratch.size(); ++i)
        error += std::abs(int(scratch[i]) - int(source.rgba[i]));
    EXPECT_LT(double(error) / scratch.size(), 2.0);
    for (size_t i = 3; i < scratch.size(); i += 4) ASSERT_EQ(scratch[i], 255);
}

TEST(JpegImageOp, PicturesOfOtherSizesFillTheWholeTexture) {
    struct Case {
        int width, height, size;
    } cases[] = {
        {256, 256, 256}, {250, 250, 256}, {256, 240, 256},  // as in the show
        {512, 512, 1024},                                    // enlarged
        {300, 200, 128}, {1000, 1000, 32},                   // reduced, with aspect change
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " in " +
                     std::to_string(c.size));
        const auto s = runJpeg(c.size, encode(quadrants(c.width, c.height)));
        const int n = c.size, q = n / 4;
        const int probes[][2] = {{0, 0}, {n - 1, 0}, {0, n - 1}, {n - 1, n - 1},
                                 {q, q}, {n - q, q}, {q, n - q}, {n - q, n - q}};
        for (const auto& p : probes) {
            const int quadrant = (p[1] * 2 >= n) * 2 + (p[0] * 2 >= n);
            const uint8_t* px = &s[(size_t(p[1]) * n + p[0]) * 4];
            for (int ch = 0; ch < 3; ++ch)
                EXPECT_NEAR(px[ch], quadrantColour[quadrant][ch], 12)
                    << "at " << p[0] << "," << p[1] << " channel " << ch;
        }
        for (size_t i = 3; i < s.size(); i += 4) ASSERT_EQ(s[i], 255);
    }
}

TEST(JpegImageOp, ProgressivePictureDecodesLikeBaseline) {
    const Picture source = gradient(128, 96);
    EXPECT_EQ(runJpeg(128, encode(source, true)), runJpeg(128, encode(source, false)));
}

TEST(JpegImageOp, UndecodableDataLeavesTheScratchImageAsItCame) {
    const std::vector<uint8_t> untouched(64 * 64 * 4, junk);
    const std::vector<uint8_t> good = encode(gradient(64, 64));
    std::vector<uint8_t> noise(2000);
    for (size_t i = 0; i < noise.size(); ++i) noise[i] = uint8_t(i * 7919 + (i >> 3));
    const std::vector<uint8_t> cases[] = {
        {},                                                   // no bytes
        noise,                                                // not a JPEG
        {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A},        // another format
        std::vector<uint8_t>(good.begin(), good.begin() + 40),  // cut inside the header
    };
    for (const auto& data : cases) {
        SCOPED_TRACE(data.size());
        EXPECT_EQ(runJpeg(64, data), untouched);
        std::string problem;
        std::vector<uint8_t> out(64 * 64 * 4, junk);
        EXPECT_EQ(decodeJpegScaled(data.data(), data.size(), 64, 64, out.data(), &problem),
                  JpegFailed);
        EXPECT_FALSE(problem.empty());
        EXPECT_EQ(out, untouched);
    }
}

TEST(JpegImageOp, TruncatedScanDataStillFillsTheTexture) {
    const std::vector<uint8_t> full = encode(gradient(128, 128));
    const std::vector<uint8_t> cut(full.begin(), full.begin() + full.size() * 6 / 10);
    std::vector<uint8_t> out(128 * 128 * 4, junk);
    std::string problem;
    EXPECT_EQ(decodeJpegScaled(cut.data(), cut.size(), 128, 128, out.data(), &problem),
              JpegDamaged);
    EXPECT_FALSE(problem.empty());
    // The part that arrived matches the whole picture.
    const auto whole = runJpeg(128, full);
    EXPECT_TRUE(std::equal(out.begin(), out.begin() + 128 * 16 * 4, whole.begin()));
    EXPECT_EQ(runJpeg(128, cut), out);
}

// A picture the decoder can shrink is decoded at the smallest of its own
// scales that still covers the target, then filtered: exactly twice the
// target is the half scale copied, not a larger scale filtered down; a tall
// picture into a tall target keeps the scale its height needs.
TEST(JpegImageOp, PictureIsDecodedAtTheSmallestScaleCoveringTheTarget) {
    struct Case {
        int width, height, targetWidth, targetHeight;
    } cases[] = {{128, 128, 64, 64}, {256, 256, 128, 128}, {256, 1024, 64, 512}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " to " << c.targetWidth
                                        << "x" << c.targetHeight);
        const std::vector<uint8_t> jpeg = encode(gradient(c.width, c.height));
        // Every case is covered by the half scale and by no smaller one.
        const int hw = c.width / 2, hh = c.height / 2;
        tjhandle tj = tjInitDecompress();
        ASSERT_NE(tj, nullptr);
        std::vector<uint8_t> half(size_t(hw) * hh * 4);
        ASSERT_EQ(tjDecompress2(tj, jpeg.data(), static_cast<unsigned long>(jpeg.size()),
                                half.data(), hw, 0, hh, TJPF_RGBA, 0),
                  0);
        tjDestroy(tj);
        std::vector<uint8_t> expected(size_t(c.targetWidth) * c.targetHeight * 4);
        scalePicture(half.data(), hw, hh, expected.data(), c.targetWidth, c.targetHeight);
        std::vector<uint8_t> out(expected.size());
        ASSERT_EQ(decodeJpegScaled(jpeg.data(), jpeg.size(), c.targetWidth, c.targetHeight,
                                   out.data(), nullptr),
                  JpegDecoded);
        EXPECT_EQ(out, expected);
    }
}

TEST(JpegImageOp, HugeDimensionsAreRefusedWithoutDecoding) {
    // Rewrite the frame header of a small picture to claim 65000 x 65000.
    std::vector<uint8_t> jpeg = encode(gradient(64, 64));
    bool patched = false;
    for (size_t i = 0; i + 8 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
            jpeg[i + 5] = 0xFD, jpeg[i + 6] = 0xE8, jpeg[i + 7] = 0xFD, jpeg[i + 8] = 0xE8;
            patched = true;
            break;
        }
    ASSERT_TRUE(patched);
    EXPECT_EQ(runJpeg(256, jpeg), std::vector<uint8_t>(256 * 256 * 4, junk));
    std::string problem;
    std::vector<uint8_t> out(256 * 256 * 4);
    EXPECT_EQ(decodeJpegScaled(jpeg.data(), jpeg.size(), 256, 256, out.data(), &problem),
              JpegFailed);
    EXPECT_NE(problem.find("too large"), std::string::npos) << problem;
}

}  // namespace
