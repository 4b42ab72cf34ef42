// The preview player's overlay: lines of text (the clock, the frame rate,
// the active events) drawn over the picture in a monospaced face from a
// glyph atlas that the font rasteriser fills once.
#pragma once

#include "timeline/event.h"
#include "tool/names.h"

#include <cstdint>
#include <string>
#include <vector>

struct OverlayFont {
    bool tried = false;  // made once; a missing face is not looked for again
    uint32_t texture = 0;  // 0: no face, nothing is drawn
    int cellWidth = 0, cellHeight = 0, advance = 0;
};

// What the overlay tells.
struct OverlayInfo {
    int32_t clock = 0;
    bool paused = false;
    double framesPerSecond = 0;
    std::vector<std::string> notes;  // e.g. the outcome of the last reload
    const Event* events = nullptr;
    int eventCount = 0;
    const ImageNames* names = nullptr;  // the score's call of each event, when known
    int windowWidth = 800, windowHeight = 600;
    float monitorAspect = 4.0f / 3.0f;
};

// The bar of the soundtrack's beat grid that clock falls in, negative before
// the first downbeat.
int32_t barAt(int32_t clock);
// "bar:beat:sixteenth" of the soundtrack's beat grid, counted from 0 as the
// show sources name them; negative bars before the first downbeat.
std::string beatPosition(int32_t clock);

// The overlay's text: the clock line, the notes, then one line per event
// active at the clock, in the order they are drawn, named as the score
// names it ("flash at bar 4:0:0, show/main_timeline.cpp:88") when the map
// of names is there.
std::vector<std::string> overlayLines(const OverlayInfo& info);

// Breaks lines longer than columns at spaces (or anywhere in a longer
// word); continuations are indented by two.
std::vector<std::string> wrapLines(const std::vector<std::string>& lines, int columns);

// Draws lines in the top-left corner on a dark panel, wrapped to the
// window's width, as many as fit.
void drawOverlay(OverlayFont& font, const std::vector<std::string>& lines, int windowWidth,
                 int windowHeight);
