// The timeline helpers of ShowBuilder: each writes one event, or the few
// events a common pattern needs.
#include "show_builder.h"

#include "world/isosurface.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace {

// Turns a half-open Span into the inclusive range an event record carries: a span of 1000 to 1200
// becomes first 1000, last 1199, and a neighbour that begins at 1200 shares no frame with it.
// Callers that leave out the rectangles get the full visible band, standing still.
EventRecord spanEvent(int type, Span s, int track, std::vector<uint8_t> params,
                      Rect from = band, Rect to = band) {
    if (s.to <= s.from)
        throw std::invalid_argument("its span does not last: it runs from " + timeText(s.from) +
                                    " to " + timeText(s.to));
    EventRecord e = effectEvent(type, s.from, s.to - 1, track, std::move(params));
    e.startRect = from;
    e.endRect = to;
    return e;
}

// The range test looks at the rounded byte, not at v, so a value a hair outside still passes:
// 1.001 gives 255.255, which rounds to 255. A v of 0.5 gives 127.5 and is stored as 128.
uint8_t unitByte(float v, const char* what) {
    const long b = std::lround(v * 255.0);
    if (b < 0 || b > 255) throw std::invalid_argument(std::string(what) + " is not 0..1");
    return uint8_t(b);
}

uint8_t byteField(int v, int lo, const char* what) {
    if (v < lo || v > 255)
        throw std::invalid_argument(std::string(what) + " " + std::to_string(v) + " is not " +
                                    std::to_string(lo) + "..255");
    return uint8_t(v);
}

// Moves all four edges by one rounded offset per axis, so the rectangle keeps its exact size while
// it drifts. With dx 5 and f 0.5 the offset is 2.5, which lround takes away from zero to 3.
Rect lerpRect(const Rect& a, int dx, int dy, double f) {
    const int ox = int(std::lround(dx * f)), oy = int(std::lround(dy * f));
    return {a.left + ox, a.top + oy, a.right + ox, a.bottom + oy};
}

}  // namespace

void ShowBuilder::clear(Span s, Rgba colour, int track, Where where) {
    call("clear", s.from, where, [&] {
        add(spanEvent(ClearBuffers, s, track,
                      clearBuffersParams(colour.r, colour.g, colour.b, colour.a, true, true)));
    });
}

void ShowBuilder::clearDepth(Span s, int track, Where where) {
    call("clearDepth", s.from, where, [&] {
        add(spanEvent(ClearBuffers, s, track, clearBuffersParams(0, 0, 0, 0, false, true)));
    });
}

void ShowBuilder::render(Span s, const std::string& world, const View& v, Where where) {
    call("render", s.from, where, [&] {
        const std::string place = callPlace(current);
        const int id = worldId(world, place);
        // An empty clip name means index 0 and skips the lookup, so it is no error here for a
        // World that has no named clips.
        const int clip = v.clip.empty() ? 0 : worldBuilder(id).clipIndex(v.clip, place);
        // The camera id is not tested at this point: the request is kept with the place of the
        // call, which a later complaint can quote, and cameras may still be added to the World
        // after this line.
        cameraRequests.push_back({id, v.camera, place});
        renderRequests.push_back({id, v.camera, place});
        markClipPlayed(id, clip);
        add(spanEvent(WorldRender, s, v.track,
                      worldRenderParams(id, v.camera, clip, v.cameraTime.from, v.cameraTime.to,
                                        v.clipTime.from, v.clipTime.to, v.keepCamera),
                      v.from, v.to));
    });
}

void ShowBuilder::animate(Span s, const std::string& world, const std::string& clip,
                          Range clipTime, int track, Where where) {
    call("animate", s.from, where, [&] {
        const std::string place = callPlace(current);
        const int id = worldId(world, place);
        const int index = clip.empty() ? 0 : worldBuilder(id).clipIndex(clip, place);
        markClipPlayed(id, index);
        add(spanEvent(WorldAnimate, s, track,
                      worldAnimateParams(id, index, clipTime.from, clipTime.to)));
    });
}

void ShowBuilder::play(Span s, const std::string& world, const View& v, Where where) {
    call("play", s.from, where, [&] {
        // The smaller of the two tracks keeps the animation from landing above its render: a
        // render on track 10 gets it on 8, one on track 5 gets it on 5. Tracks run in ascending
        // order, so on a higher one the render would come before the movement meant for it.
        animate(s, world, v.clip, v.clipTime, std::min(v.track, Layer::motion));
        render(s, world, v);
    });
}

void ShowBuilder::resetParticles(Span s, const std::string& world, int track, Where where) {
    call("resetParticles", s.from, where, [&] {
        add(spanEvent(ResetParticles, s, track, resetParticlesParams(worldId(world))));
    });
}

void ShowBuilder::shake(Span s, const Shake& k, Where where) {
    call("shake", s.from, where, [&] {
        add(spanEvent(CameraShake, s, k.track,
                      cameraShakeParams(k.eyeScale, k.targetScale, k.amplitude.from, k.amplitude.to,
                                        byteField(k.period, 1, "shake period"))));
    });
}

void ShowBuilder::image(Span s, const std::string& texture, const Quad& q, Where where) {
    call("image", s.from, where, [&] {
        const TexRef t = this->texture(texture);
        // An unset toRect is recognised by left and right both being -1, a rectangle without
        // width. A real one that merely starts at -1, just off the left edge of the canvas, is
        // still taken as given.
        const Rect to = q.toRect.left == -1 && q.toRect.right == -1 ? q.rect : q.toRect;
        add(spanEvent(ImageQuad, s, q.track,
                      imageQuadParams(look(q.from, q.to, q.blend), true, t.id, t.sub), q.rect, to));
    });
}

void ShowBuilder::flat(Span s, const Quad& q, Where where) {
    call("flat", s.from, where, [&] {
        const Rect to = q.toRect.left == -1 && q.toRect.right == -1 ? q.rect : q.toRect;
        add(spanEvent(ImageQuad, s, q.track, imageQuadParams(look(q.from, q.to, q.blend), false),
                      q.rect, to));
    });
}

// The cover goes from opaque to transparent, so the picture beneath appears. Any alpha in the
// given colour is replaced, so clearBlack and black give the same fade.
void ShowBuilder::fadeIn(Span s, Rgba from, int track, Where where) {
    call("fadeIn", s.from, where, [&] {
        flat(s, {withAlpha(from, 255), withAlpha(from, 0), alphaOver, band, band, track});
    });
}

void ShowBuilder::fadeOut(Span s, Rgba to, int track, Where where) {
    call("fadeOut", s.from, where, [&] {
        flat(s, {withAlpha(to, 0), withAlpha(to, 255), alphaOver, band, band, track});
    });
}

// Unlike the fades, the colour's own alpha sets the starting strength. The blend adds colour times
// alpha, so the flash dies away towards adding nothing.
void ShowBuilder::flash(Time at, Time length, Rgba colour, int track, Where where) {
    call("flash", at, where, [&] {
        flat(lasting(at, length),
             {withAlpha(colour, colour.a), withAlpha(colour, 0), glowAdd, band, band, track});
    });
}

void ShowBuilder::textCard(Span s, const std::string& texture, const Card& c, Where where) {
    call("textCard", s.from, where, [&] {
        // Fades that exactly fill the card are allowed; the hold between them is then empty. A
        // reversed span fails here too, as its negative length is below the sum of the fades.
        if (c.fadeIn < 0 || c.fadeOut < 0 || c.fadeIn + c.fadeOut > s.length())
            throw std::invalid_argument("the fades of " + texture + " are longer than the card");
        const TexRef t = this->texture(texture);
        // On screen: the hold and, of the fades, the half at least half opaque.
        const Time readable = s.length() - (c.fadeIn + c.fadeOut) / 2;
        // This is a warning and not an error: the card is written either way. A span of 120 with
        // two fades of 30 counts as 120 - 60 / 2 = 90, so it is reported as 0.90 s.
        if (readable < minimumCardTime && !c.brief) {
            char seconds[32];
            std::snprintf(seconds, sizeof seconds, "%.2f s", readable / 100.0);
            cardWarnings.push_back(callPlace(current) + ": " + texture + " is on screen for " + seconds +
                                   ", too briefly to read (under 1 s; .brief = true in its Card if meant)");
        }
        const double length = s.length();
        // Measures the drift over the whole card, not over one piece, so each piece starts at the
        // rectangle where the one before it ended. With driftX 30 over 300 hundredths the offsets
        // at 0, 30, 270 and 300 are 0, 3, 27 and 30.
        auto rectAt = [&](Time time) { return lerpRect(c.rect, c.driftX, c.driftY, (time - s.from) / length); };
        // Skips an empty piece, since spanEvent throws on one; a card with fadeIn 0 thus goes
        // straight to its hold.
        auto piece = [&](Time from, Time to, Rgba a, Rgba b) {
            if (to <= from) return;
            add(spanEvent(ImageQuad, {from, to}, c.track,
                          imageQuadParams(look(a, b, c.blend), true, t.id, t.sub), rectAt(from),
                          rectAt(to)));
        };
        const Rgba shown = c.colour, hidden = withAlpha(c.colour, 0);
        piece(s.from, s.from + c.fadeIn, hidden, shown);
        piece(s.from + c.fadeIn, s.to - c.fadeOut, shown, shown);
        piece(s.to - c.fadeOut, s.to, shown, hidden);
    });
}

void ShowBuilder::capture(Span s, int slot, Rect rect, int track, Where where) {
    call("capture", s.from, where, [&] {
        add(spanEvent(CaptureScreen, s, track, captureScreenParams(slot), rect, rect));
    });
}

static EventRecord feedbackEvent(int type, Span s, const Feedback& f) {
    return spanEvent(type, s, f.track,
                     feedbackParams(look(f.from, f.to, f.blend), f.slot, f.count, f.amount), f.rect,
                     f.rect);
}

void ShowBuilder::zoomEcho(Span s, const Feedback& f, Where where) {
    call("zoomEcho", s.from, where, [&] {
        // captureThen puts the screen capture for the slot ahead of the redraw that uses it.
        for (EventRecord& e : captureThen(f.slot, feedbackEvent(ZoomEcho, s, f))) add(std::move(e));
    });
}

void ShowBuilder::blurPasses(Span s, const Feedback& f, Where where) {
    call("blurPasses", s.from, where, [&] { add(feedbackEvent(BlurPasses, s, f)); });
}

void ShowBuilder::contrastGlow(Span s, const Feedback& f, Where where) {
    call("contrastGlow", s.from, where, [&] { add(feedbackEvent(ContrastGlow, s, f)); });
}

void ShowBuilder::zoomBlur(Span s, const Feedback& f, Where where) {
    call("zoomBlur", s.from, where, [&] {
        if (f.amount < 1) throw std::invalid_argument("zoomBlur needs an amount of at least 1");
        for (EventRecord& e : captureThen(f.slot, feedbackEvent(ZoomBlur, s, f))) add(std::move(e));
    });
}

void ShowBuilder::gridWarp(Span s, const Warp& w, Where where) {
    call("gridWarp", s.from, where, [&] {
        if (w.mode < 0 || w.mode > 6) throw std::invalid_argument("grid-warp modes are 0..6");
        EventRecord e = spanEvent(GridWarp, s, w.track,
                                  gridWarpParams(look(w.from, w.to, w.blend), w.mode, w.amount.from,
                                                 w.amount.to, w.slot),
                                  w.rect, w.rect);
        for (EventRecord& x : captureThen(w.slot, e)) add(std::move(x));
    });
}

void ShowBuilder::mosaic(Span s, const Mosaic& m, Where where) {
    call("mosaic", s.from, where, [&] {
        // The jitter test is a negated range so that a NaN is refused as well; two plain
        // out-of-range comparisons would let it through.
        if (m.cells < 0 || !(m.jitter >= 0 && m.jitter <= 1))
            throw std::invalid_argument("mosaic needs a cell count and a jitter of 0..1");
        MosaicCellsParams p{};
        p.cellCount = m.cells;
        p.seed = byteField(m.seed, 0, "mosaic seed");
        p.slices = byteField(m.slices, 3, "mosaic slices");
        p.radiusStart = m.radius.from;
        p.radiusEnd = m.radius.to;
        p.jitter = m.jitter;
        p.phaseStart = unitByte(m.phase.from, "mosaic phase");
        p.phaseEnd = unitByte(m.phase.to, "mosaic phase");
        p.srcFactor = m.blend.src;
        p.dstFactor = m.blend.dst;
        p.slot = int8_t(m.slot);
        EventRecord e = spanEvent(MosaicCells, s, m.track, mosaicCellsParams(p), m.rect, m.rect);
        // The result is used as two events, capture first and redraw second, so that the depth
        // clear can be added between them. The clear sits one track below the redraw, at 19 for a
        // mosaic on 20, and leaves the colour alone.
        std::vector<EventRecord> pair = captureThen(m.slot, e);
        add(std::move(pair[0]));
        // The cones are depth-tested: clear what the frame's 3D left behind.
        clearDepth(s, m.track - 1);
        add(std::move(pair[1]));
    });
}

void ShowBuilder::waveGrid(Span s, const std::string& texture, const Waves& w, Where where) {
    call("waveGrid", s.from, where, [&] {
        const TexRef t = this->texture(texture);
        WaveGridParams p{};
        p.look = look(w.from, w.to, w.blend);
        p.speed = w.speed;
        for (int k = 0; k < 4; ++k) {
            p.columnWeight[k] = w.columnWeight[k];
            p.rowWeight[k] = w.rowWeight[k];
            p.frequency[k] = w.frequency[k];
            p.phaseRate[k] = w.phaseRate[k];
        }
        p.lit = w.lit;
        p.textured = 1;
        add(spanEvent(WaveGrid, s, w.track, waveGridParams(p, t.id, t.sub), w.rect, w.rect));
    });
}

void ShowBuilder::isosurface(Span s, const Tunnel& t, Where where) {
    call("isosurface", s.from, where, [&] {
        IsoParams p{};
        p.seed = byteField(t.seed, 0, "tunnel seed");
        p.fieldOfView = t.fieldOfView;
        p.fogColour[0] = t.fog.r;
        p.fogColour[1] = t.fog.g;
        p.fogColour[2] = t.fog.b;
        // Below these the blob set-up's rejection draws cannot succeed.
        p.speedA = byteField(t.speedA, 6, "tunnel speed A");
        p.speedB = byteField(t.speedB, 6, "tunnel speed B");
        // Amplitudes are stored as 255ths, so 51 is exactly 0.2. The speeds are in steps of
        // 1/25.5, where 5 would be about 0.196 and the least allowed, 6, is about 0.235.
        p.amplitudeC = byteField(t.amplitudeC, 51, "tunnel amplitude C");
        p.amplitudeD = byteField(t.amplitudeD, 51, "tunnel amplitude D");
        p.speedE = byteField(t.speedE, 0, "tunnel speed E");
        p.speedF = byteField(t.speedF, 0, "tunnel speed F");
        p.amplitudeG = byteField(t.amplitudeG, 0, "tunnel amplitude G");
        p.amplitudeH = byteField(t.amplitudeH, 0, "tunnel amplitude H");
        p.strengthScale = byteField(t.strengthScale, 0, "tunnel strength");
        p.solid = t.solid;
        p.wireframe = t.wireframe;
        p.lighting = t.lighting;
        p.slabRate = byteField(t.slabRate, 0, "tunnel slab rate");
        p.slabStep = byteField(t.slabStep, 1, "tunnel slab step");
        // This flag and the form of the block built below both follow from whether the texture
        // name is empty, so they must be changed together.
        p.textured = !t.texture.empty();
        std::vector<uint8_t> block;
        if (t.texture.empty()) {
            block = isosurfaceParams(p);
        } else {
            const TexRef ref = texture(t.texture);
            block = isosurfaceParams(p, ref.id, ref.sub);
        }
        add(spanEvent(Isosurface, s, t.track, std::move(block), t.rect, t.rect));
    });
}

// The event needs some length because spanEvent refuses an empty span; at 5000 it is active from
// 5000 to 5099.
void ShowBuilder::endShow(Time at, int track, Where where) {
    call("endShow", at, where, [&] { add(spanEvent(EndShow, lasting(at, 100), track, {})); });
}
