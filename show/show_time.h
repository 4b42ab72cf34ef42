// The vocabulary of a show score: times on the soundtrack's beat grid, spans
// of time, screen rectangles on the virtual canvas, colours and blend looks.
#pragma once

#include "author/effect_writer.h"
#include "music/beat_grid.h"

#include <cstdint>

// Show time in hundredths of a second (the player's clock unit).
using Time = int;

using BeatGrid::at;    // at(bar, beat, sixteenth)
using BeatGrid::bar;   // bar(n): start of bar n
using BeatGrid::beat;  // beat(n): start of beat n, counted from bar 0

// A stretch of show time: from `from` up to, not including, `to`. The event
// written for it is active from `from` to `to` - 1 inclusive, so spans that
// meet (one's `to` is the next one's `from`) never overlap by a frame.
struct Span {
    Time from = 0, to = 0;
    Time length() const { return to - from; }
    // The same span shifted by dt.
    Span shifted(Time dt) const { return {from + dt, to + dt}; }
    // The first / last `hundredths` of the span.
    Span head(Time hundredths) const { return {from, from + hundredths}; }
    Span tail(Time hundredths) const { return {to - hundredths, to}; }
};

// count bars starting at bar first.
inline Span bars(int first, int count = 1) { return {bar(first), bar(first + count)}; }
// count beats starting at beat b of bar n.
inline Span beats(int n, int b, int count = 1) { return {at(n, b), at(n, b) + count * BeatGrid::beatHundredths}; }
inline Span between(Time from, Time to) { return {from, to}; }
inline Span lasting(Time from, Time hundredths) { return {from, from + hundredths}; }

// A range of normalised animation time (camera or clip time) run over an
// event: from at its first frame, to at its last.
struct Range {
    float from = 0, to = 1;
};

// Rectangles on the virtual canvas: x 0..799, the visible 16:9 band y 74..524.
using Rect = EventRect;  // left, top, right, bottom
constexpr Rect band = fullBand;
constexpr int bandTop = 74, bandBottom = 524;
constexpr int canvasCentreX = 400, canvasCentreY = 299;
// A w x h rectangle centred on (cx, cy).
constexpr Rect rectAround(int cx, int cy, int w, int h) {
    return {cx - w / 2, cy - h / 2, cx - w / 2 + w, cy - h / 2 + h};
}
constexpr Rect centred(int w, int h) { return rectAround(canvasCentreX, canvasCentreY, w, h); }

// Colours.
constexpr Rgba rgba(int r, int g, int b, int a = 255) {
    return Rgba{uint8_t(r), uint8_t(g), uint8_t(b), uint8_t(a)};
}
constexpr Rgba withAlpha(Rgba c, int a) { return Rgba{c.r, c.g, c.b, uint8_t(a)}; }
constexpr Rgba black = rgba(0, 0, 0), white = rgba(255, 255, 255);
constexpr Rgba clearBlack = rgba(0, 0, 0, 0), clearWhite = rgba(255, 255, 255, 0);

// GL blend factor pairs for the screen-space effects (stored as GL enums).
struct ScreenBlend {
    uint32_t src, dst;
};
constexpr uint32_t glOneMinusDstColour = 0x307, glSrcColour = 0x300, glOneMinusSrcColour = 0x301;
constexpr ScreenBlend alphaOver{blendSrcAlpha, blendOneMinusSrcAlpha};  // ordinary transparency
constexpr ScreenBlend glowAdd{blendSrcAlpha, blendOne};                 // adds colour x alpha
constexpr ScreenBlend plainAdd{blendOne, blendOne};
constexpr ScreenBlend opaque{blendOne, blendZero};                      // replaces the pixels
constexpr ScreenBlend multiply{blendDstColour, blendZero};
constexpr ScreenBlend screenBlend{glOneMinusDstColour, blendOne};        // lightens like a screen

inline BlendLook look(Rgba from, Rgba to, ScreenBlend blend) {
    return blendLook(from, to, blend.src, blend.dst);
}
inline BlendLook look(Rgba colour, ScreenBlend blend) { return look(colour, colour, blend); }

// Timeline tracks: events draw in ascending track order, so a higher track
// paints over a lower one. The helpers use these unless told otherwise.
namespace Layer {
constexpr int clear = 0;      // ClearBuffers
constexpr int backdrop = 4;   // full-screen pictures under the 3D
constexpr int motion = 8;     // WorldAnimate and CameraShake: before the renders they feed
constexpr int world = 10;     // WorldRender, Isosurface
constexpr int effect = 20;    // capture-and-redraw effects (their capture goes one below)
constexpr int picture = 30;   // image quads over the 3D
constexpr int text = 40;      // text cards
constexpr int fade = 50;      // fades and flashes over everything
constexpr int end = 60;       // EndShow
}  // namespace Layer
