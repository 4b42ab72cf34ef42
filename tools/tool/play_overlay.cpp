/*
 * Turns the state of the preview into text and draws it with fixed-function OpenGL. overlayLines
 * builds the lines from the clock and the events, wrapLines folds them to the window's width, and
 * drawOverlay paints a panel and then one textured quad per visible glyph. The glyph atlas is made
 * by the first drawOverlay call and kept in the caller's OverlayFont, so drawing needs a current
 * GL context while the text functions need none. Clocks are in hundredths of a second.
 */
#include "tool/play_overlay.h"

#include "music/beat_grid.h"
#include "platform/font_rasteriser.h"
#include "platform/gl.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr const char* overlayFace = "DejaVu Sans Mono";
constexpr int glyphHeight = 16;
constexpr int firstGlyph = 32, glyphCount = 95;  // printable ASCII
constexpr int atlasColumns = 16, atlasRows = 6;
constexpr int padding = 6;

// Rightmost column with ink, -1 for none.
int inkRight(const std::vector<uint8_t>& coverage, int width, int height) {
    for (int x = width - 1; x >= 0; --x)
        for (int y = 0; y < height; ++y)
            if (coverage[size_t(y) * width + x]) return x;
    return -1;
}

// Sets tried before anything can fail, so a missing face costs one attempt and one message, not
// one per frame. On failure texture stays 0, which drawOverlay takes as nothing to draw.
void makeFont(OverlayFont& font) {
    font.tried = true;
    TextStyle style;
    style.faceName = overlayFace;
    style.cellHeight = glyphHeight;
    // The advance of a monospaced face: ten glyphs span nine advances more
    // than one.
    const int wide = glyphHeight * 12;
    std::vector<uint8_t> one(size_t(wide) * glyphHeight), ten(one.size());
    if (!rasteriseText("M", style, one.data(), wide, glyphHeight) ||
        !rasteriseText("MMMMMMMMMM", style, ten.data(), wide, glyphHeight)) {
        std::fprintf(stderr, "brimlight-tool: no %s face for the overlay\n", overlayFace);
        return;
    }
    // Subtracting the two right edges cancels the bearings of the glyph itself: with ink ending at
    // columns 98 and 8 the advance is 90 / 9 = 10. The lower bound of 1 keeps the pen moving.
    font.advance = std::max(1, (inkRight(ten, wide, glyphHeight) - inkRight(one, wide, glyphHeight)) / 9);
    font.cellHeight = glyphHeight;
    font.cellWidth = glyphHeight;  // room for glyphs that overhang their advance
    const int atlasWidth = atlasColumns * font.cellWidth, atlasHeight = atlasRows * font.cellHeight;
    std::vector<uint8_t> atlas(size_t(atlasWidth) * atlasHeight);
    std::vector<uint8_t> cell(size_t(font.cellWidth) * font.cellHeight);
    for (int g = 0; g < glyphCount; ++g) {
        const char text[2] = {char(firstGlyph + g), 0};
        rasteriseText(text, style, cell.data(), font.cellWidth, font.cellHeight);
        // Glyphs fill the atlas row by row: 'A' is g = 33, so it lands in column 1 of row 2, at
        // pixel (16, 32).
        const int x0 = (g % atlasColumns) * font.cellWidth, y0 = (g / atlasColumns) * font.cellHeight;
        for (int y = 0; y < font.cellHeight; ++y)
            std::copy_n(&cell[size_t(y) * font.cellWidth], font.cellWidth,
                        &atlas[size_t(y0 + y) * atlasWidth + x0]);
    }
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // The atlas rows follow one another without padding, so an alignment of 1 is right for any
    // atlas width.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA8, atlasWidth, atlasHeight, 0, GL_ALPHA,
                 GL_UNSIGNED_BYTE, atlas.data());
    font.texture = name;
}

}  // namespace

int32_t barAt(int32_t clock) {
    const int32_t position = clock - BeatGrid::originHundredths, length = BeatGrid::barHundredths;
    // Division truncates towards zero, so a negative remainder takes one more off to round down:
    // position -1 gives 0 - 1 = -1, and exactly minus one bar gives -1 - 0 = -1.
    return position / length - (position % length < 0);
}

std::string beatPosition(int32_t clock) {
    const int32_t bar = barAt(clock);
    const int32_t within = clock - BeatGrid::bar(bar);
    char text[48];
    std::snprintf(text, sizeof text, "%d:%d:%d", bar, within / BeatGrid::beatHundredths,
                  within % BeatGrid::beatHundredths / BeatGrid::sixteenthHundredths);
    return text;
}

std::vector<std::string> overlayLines(const OverlayInfo& info) {
    std::vector<std::string> lines;
    char text[160];
    std::snprintf(text, sizeof text, "%7.2f s  bar %s  %5.1f fps%s", info.clock / 100.0,
                  beatPosition(info.clock).c_str(), info.framesPerSecond,
                  info.paused ? "  paused" : "");
    lines.push_back(text);
    lines.insert(lines.end(), info.notes.begin(), info.notes.end());
    for (int i = 0; i < info.eventCount; ++i) {
        const Event& e = info.events[i];
        // Both ends are inclusive, so of two events that meet at one clock both are listed there.
        if (info.clock < e.start || info.clock > e.end) continue;
        const EffectFrame frame = computeEffectFrame(e, info.clock, info.windowWidth,
                                                     info.windowHeight, info.monitorAspect);
        std::snprintf(text, sizeof text, "#%-4d %-14s track %-3d %3d%%  %.2f-%.2f s", i,
                      effectTypeName(e.type), e.track, int(frame.progress * 100), e.start / 100.0,
                      e.end / 100.0);
        std::string line = text;
        // The map is looked up by the event's index, so it has to be in the same order as events.
        // The size test covers a map shorter than the event list.
        if (info.names && info.names->present && size_t(i) < info.names->map.events.size()) {
            const EventOrigin& o = info.names->map.events[size_t(i)];
            line += "  " + o.helper + " at bar " + beatPosition(e.start) + ", " + o.where;
        }
        lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> wrapLines(const std::vector<std::string>& lines, int columns) {
    std::vector<std::string> out;
    // A minimum of 8 leaves room for text after the two-space indent, so each pass of the loop
    // below consumes some of the line. At 8 columns "hello big world" becomes "hello", "  big" and
    // "  world".
    columns = std::max(columns, 8);
    for (const std::string& line : lines) {
        std::string rest = line;
        bool first = true;
        while (int(rest.size()) > columns) {
            // The search starts at index columns, one past the last character that fits, so a word
            // that ends exactly at the edge stays whole.
            size_t cut = rest.rfind(' ', size_t(columns));
            // In a continuation the nearest space may be the indent itself. Cutting there would
            // put out blanks and rebuild the same rest without end, so the word is split at the
            // width instead.
            if (cut == std::string::npos || cut <= (first ? 0u : 2u)) cut = size_t(columns);
            out.push_back(rest.substr(0, cut));
            const size_t next = rest.find_first_not_of(' ', cut);
            rest = "  " + (next == std::string::npos ? std::string() : rest.substr(next));
            first = false;
        }
        // A rest of just the indent means the line ended in spaces, and it is dropped. An empty
        // input line still has first set and stays as a blank line.
        if (first || rest.size() > 2) out.push_back(rest);
    }
    return out;
}

void drawOverlay(OverlayFont& font, const std::vector<std::string>& unwrapped, int windowWidth,
                 int windowHeight) {
    if (!font.tried) makeFont(font);
    if (!font.texture || unwrapped.empty()) return;
    const std::vector<std::string> lines =
        wrapLines(unwrapped, (windowWidth - 2 * padding) / std::max(1, font.advance));
    const int lineHeight = font.cellHeight + 2;
    // Lines that do not fit are cut off at the bottom: a height of 600 shows (600 - 12) / 18 = 32
    // of them.
    const int shown = std::min<int>(int(lines.size()), (windowHeight - 2 * padding) / lineHeight);
    size_t longest = 0;
    for (int i = 0; i < shown; ++i) longest = std::max(longest, lines[i].size());
    const int right = std::min(windowWidth, 2 * padding + int(longest) * font.advance);
    const int bottom = 2 * padding + shown * lineHeight;

    glPushAttrib(GL_ALL_ATTRIB_BITS);
    setPixelProjection();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_FOG);
    glDisable(GL_CULL_FACE);
    glDisable(GL_SCISSOR_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

    glDisable(GL_TEXTURE_2D);
    // The panel goes first and untextured: with the depth test off, drawing order alone puts the
    // text on top.
    glColor4f(0, 0, 0, 0.65f);
    glRecti(0, 0, right, bottom);

    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, font.texture);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glColor4f(1, 1, 1, 1);
    const float atlasWidth = float(atlasColumns * font.cellWidth);
    const float atlasHeight = float(atlasRows * font.cellHeight);
    glBegin(GL_QUADS);
    for (int i = 0; i < shown; ++i) {
        const int y = padding + i * lineHeight;
        int x = padding;
        for (unsigned char c : lines[i]) {
            // Spaces and bytes outside printable ASCII draw nothing but still advance the pen, so
            // columns stay aligned with the byte counts wrapLines works with.
            if (c >= firstGlyph && c < firstGlyph + glyphCount && c != ' ') {
                const int g = c - firstGlyph;
                const float s0 = (g % atlasColumns) * font.cellWidth / atlasWidth;
                const float t0 = (g / atlasColumns) * font.cellHeight / atlasHeight;
                const float s1 = s0 + font.cellWidth / atlasWidth;
                const float t1 = t0 + font.cellHeight / atlasHeight;
                // Quads are a whole cell wide while the pen moves by the advance, so neighbours
                // may overlap. Blending by the atlas's alpha keeps the empty part of one cell from
                // covering its neighbour's ink.
                const float x1 = float(x + font.cellWidth), y1 = float(y + font.cellHeight);
                glTexCoord2f(s0, t0);
                glVertex2f(float(x), float(y));
                glTexCoord2f(s0, t1);
                glVertex2f(float(x), y1);
                glTexCoord2f(s1, t1);
                glVertex2f(x1, y1);
                glTexCoord2f(s1, t0);
                glVertex2f(x1, float(y));
            }
            x += font.advance;
            if (x >= windowWidth) break;
        }
    }
    glEnd();
    glPopAttrib();
}
