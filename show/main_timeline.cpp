// The score of the main show, section by section on the soundtrack's beat
// grid: scenes change on bars and phrases, strong transitions land on the
// drops, every text line stays at least two bars.
#include "main_show.h"

namespace MainShow {

namespace {

using namespace BeatGrid;

// A text line of a sheet, its middle row at cy.
void line(ShowBuilder& show, Span s, const std::string& sheetLine, int cy,
          Rgba colour = white, int driftX = 0) {
    Card c;
    c.rect = rectAround(canvasCentreX, cy, lineQuad, lineQuad);
    c.colour = colour;
    c.fadeIn = 25;
    c.fadeOut = 35;
    c.driftX = driftX;
    show.textCard(s, sheetLine, c);
}

// The party's name over the logo World, growing from one square size to
// another, faded in and out.
void title(ShowBuilder& show, Span s, int fromSize, int toSize) {
    const Rect from = rectAround(canvasCentreX, canvasCentreY - 20, fromSize, fromSize);
    const Rect to = rectAround(canvasCentreX, canvasCentreY - 20, toSize, toSize);
    const Time fade = 40;
    const int middleFrom = fromSize + (toSize - fromSize) * fade / s.length();
    const int middleTo = toSize - (toSize - fromSize) * fade / s.length();
    const Rect a = rectAround(canvasCentreX, canvasCentreY - 20, middleFrom, middleFrom);
    const Rect b = rectAround(canvasCentreX, canvasCentreY - 20, middleTo, middleTo);
    show.image(s.head(fade), "title/0", {clearWhite, white, alphaOver, from, a, Layer::text});
    show.image({s.from + fade, s.to - fade}, "title/0", {white, white, alphaOver, a, b, Layer::text});
    show.image(s.tail(fade), "title/0", {white, clearWhite, alphaOver, b, to, Layer::text});
}

View cam(int camera, Range cameraTime, Range clipTime = {0, 1}) {
    View v;
    v.camera = camera;
    v.clip = "main";
    v.cameraTime = cameraTime;
    v.clipTime = clipTime;
    return v;
}

// A transition onto a new shot: the first frames of the shot pulled about
// by a grid warp that settles (modes 0 and 5 run their amount down, the
// others swell and die away on their own).
void warpIn(ShowBuilder& show, Time at, int mode, Time length = BeatGrid::beatHundredths * 2) {
    Warp w;
    w.mode = mode;
    w.amount = (mode == 0 || mode == 5) ? Range{1, 0} : Range{0, 1};
    w.slot = 1;
    show.gridWarp(lasting(at, length), w);
}

// A drop: a white flash, a zoom blur streaking out from the middle and the
// camera shaken hard, calming over two bars.
void drop(ShowBuilder& show, Time at) {
    show.flash(at, 45);
    Feedback z;
    z.from = rgba(255, 255, 255, 160);
    z.to = rgba(255, 255, 255, 0);
    z.blend = glowAdd;
    z.slot = 2;
    z.count = 10;
    z.amount = 30;
    show.zoomBlur(lasting(at, 90), z);
    Shake k;
    k.amplitude = {0.8f, 0};  // up to 0.4 units on eye and target
    k.period = 4;
    show.shake(lasting(at, 2 * barHundredths), k);
}

// A short zoom-blur streak on the first beat of every bar of a stretch.
void barPulses(ShowBuilder& show, int firstBar, int count) {
    for (int n = firstBar; n < firstBar + count; ++n) {
        Feedback z;
        z.from = rgba(255, 255, 255, 90);
        z.to = rgba(255, 255, 255, 0);
        z.blend = glowAdd;
        z.slot = 2;
        z.count = 6;
        z.amount = 18;
        show.zoomBlur(lasting(bar(n), 30), z);
    }
}

void intro(ShowBuilder& show) {
    // Out of black onto the planet, far off; the camera drifts in.
    show.play(between(0, bar(8)), "space", cam(0, {0, 0.75f}, {0, 0.4f}));
    show.fadeIn(between(0, bar(2)));
    line(show, bars(1, 2), "intro/0", 420);
    line(show, bars(3, 2), "intro/1", 420);
    line(show, bars(5, 2), "intro/2", 420);
    line(show, bars(7, 2), "intro/3", 150);

    // The kick comes in: round the planet.
    show.flash(bar(8), 30, rgba(120, 160, 255));
    show.play(bars(8, 4), "space", cam(1, {0, 1}, {0.4f, 0.8f}));
    warpIn(show, bar(8), 6);
    // Soft focus on the planet as the beat settles.
    Feedback soft;
    soft.from = rgba(255, 255, 255, 255);
    soft.to = rgba(255, 255, 255, 0);
    soft.count = 4;
    soft.amount = 14;
    soft.slot = 3;
    soft.track = Layer::effect + 1;
    show.blurPasses(bars(10, 1), soft);

    // The title: the logo World flies in and echoes outwards.
    show.flash(bar(12), 50);
    show.play(bars(12, 4), "logo", cam(0, {0, 1}, {0, 0.5f}));
    title(show, bars(12, 4), 640, 800);
    Feedback echo;
    echo.from = rgba(255, 255, 255, 60);
    echo.to = rgba(255, 255, 255, 0);
    echo.blend = glowAdd;
    echo.count = 6;
    echo.amount = 16;
    echo.slot = 0;
    show.zoomEcho(bars(12, 2), echo);
    show.fadeOut(beats(15, 2, 2), white);
}

void firstDrop(ShowBuilder& show) {
    // The city at night: roofs, then down a street.
    show.play(bars(16, 4), "city", cam(0, {0, 1}, {0, 0.5f}));
    drop(show, bar(16));
    line(show, bars(17, 3), "info/0", 150);
    show.play(bars(20, 4), "city", cam(1, {0, 1}, {0.5f, 1}));
    warpIn(show, bar(20), 0);
    line(show, bars(20, 4), "info/1", 140);
    line(show, between(at(20, 2), bar(24)), "info/2", 200);

    // The sculpture court: round the star, then close to the fountain.
    show.resetParticles(lasting(bar(24) - 4, 4), "court");
    show.play(bars(24, 4), "court", cam(0, {0, 0.5f}, {0, 0.5f}));
    warpIn(show, bar(24), 5);
    show.flash(bar(24), 30);
    line(show, bars(25, 3), "info/3", 430);
    show.play(bars(28, 4), "court", cam(1, {0, 1}, {0.5f, 1}));
    show.flash(bar(28), 30, rgba(255, 120, 200));
    warpIn(show, bar(28), 1);
    line(show, bars(28, 3), "info/4", 430);
    show.fadeOut(beats(31, 2, 2), white);
}

// The competitions: a picture behind the turning trophy, one line each.
void competitions(ShowBuilder& show) {
    show.fadeIn(beats(32, 0, 2), white);
    // Heading over the plasma.
    Waves wv;
    wv.speed = 1.5f;
    wv.track = Layer::backdrop;
    wv.blend = opaque;
    show.waveGrid(bars(32, 2), "plasma", wv);
    show.play(bars(32, 16), "trophies", cam(0, {0, 1}, {0, 1}));
    line(show, bars(32, 2), "compo/0", 140);
    line(show, bars(32, 2), "compoNote/0", 460);

    const char* pictures[] = {"wide/mandelbrot", "wide/julia",   "wide/spheres", "wide/landscape",
                              "pic/warped",      "pic/cells",    "pic/negative"};
    for (int k = 0; k < 7; ++k) {
        const int first = 34 + 2 * k;
        // The picture behind, darkening so the cup stands out.
        Quad q;
        q.from = k == 6 ? rgba(170, 170, 170) : rgba(230, 230, 230);
        q.to = k == 6 ? rgba(90, 90, 90) : rgba(120, 120, 120);
        q.blend = opaque;
        q.track = Layer::backdrop;
        show.image(bars(first, 2), pictures[k], q);
        if (k == 4) {
            // The warped fractal rippling on the wave grid instead.
            Waves w;
            w.from = w.to = rgba(200, 200, 200);
            w.blend = opaque;
            w.lit = true;
            w.track = Layer::backdrop + 1;
            show.waveGrid(bars(first, 2), "pic/warped", w);
        }
        warpIn(show, bar(first), k);
        line(show, bars(first, 2), "compo/" + std::to_string(k + 1), 130);
        line(show, bars(first, 2), "compoNote/" + std::to_string(k + 1), 465,
             rgba(255, 235, 170));
    }
    // Pixel graphics: the picture and the cup break into cells, which
    // drift and shrink back to the picture.
    show.clearDepth(bars(44, 1), Layer::effect - 2);
    Mosaic m;
    m.cells = 220;
    m.seed = 5;
    m.radius = {0.6f, 0.05f};
    m.jitter = 0.1f;
    m.phase = {0, 1};
    m.slot = 3;
    show.mosaic(bars(44, 1), m);
    // Glow on the last two.
    Feedback glow;
    glow.from = glow.to = rgba(255, 255, 255, 90);
    glow.blend = glowAdd;
    glow.count = 1;
    glow.amount = 1;
    glow.slot = 4;
    glow.track = Layer::effect + 2;
    show.contrastGlow(bars(44, 4), glow);
    show.fadeOut(beats(47, 2, 2), white);
}

// Breakdown: the galaxy of nested orreries, drifting; the call to bring.
void breakdown(ShowBuilder& show) {
    show.play(bars(48, 8), "galaxy", cam(0, {0, 1}, {0, 1}));
    show.fadeIn(bars(48, 1), white);
    line(show, bars(49, 2), "call/0", 440);
    line(show, bars(51, 2), "call/1", 440);
    line(show, bars(53, 2), "call/2", 440);
    show.fadeOut(beats(55, 2, 2));
}

// The blob tunnel, shared by the build and the bridge (every tunnel event
// of a Project builds the one shared tunnel, so they agree).
void tunnel(ShowBuilder& show, Span s) {
    Tunnel t;
    t.texture = "tunnel";
    t.fog = rgba(40, 90, 130);
    t.wireframe = true;
    t.fieldOfView = 75;
    t.slabRate = 30;
    // One blob-time unit per slab, so the eye rides inside the tube it sees.
    t.slabStep = 1;
    show.isosurface(s, t);
}

// Build: the tunnel; faster and echoing into the second drop.
void build(ShowBuilder& show) {
    tunnel(show, bars(56, 8));
    show.fadeIn(bars(56, 1));
    line(show, bars(57, 3), "call/3", 150);
    line(show, between(at(60, 2), bar(64)), "call/4", 150);
    Feedback echo;
    echo.from = rgba(255, 255, 255, 15);
    echo.to = rgba(255, 255, 255, 70);
    echo.blend = glowAdd;
    echo.count = 4;
    echo.amount = 24;
    echo.slot = 0;
    show.zoomEcho(bars(62, 2), echo);
}

// Second drop: the particle storm, its facts, the mosaic break.
void secondDrop(ShowBuilder& show) {
    show.resetParticles(lasting(bar(64) - 4, 4), "storm");
    show.play(bars(64, 8), "storm", cam(0, {0, 1}, {0, 0.5f}));
    drop(show, bar(64));
    barPulses(show, 65, 7);
    line(show, bars(65, 2), "facts/0", 150);
    line(show, bars(67, 2), "facts/1", 150);
    line(show, bars(69, 2), "facts/2", 150);

    show.play(bars(72, 4), "storm", cam(1, {0, 1}, {0.5f, 1}));
    drop(show, bar(72));
    line(show, bars(72, 2), "facts/3", 150);
    line(show, bars(74, 2), "facts/4", 150);

    show.play(bars(76, 4), "city", cam(2, {0, 0.5f}, {0, 1}));
    warpIn(show, bar(76), 3);
    line(show, bars(76, 3), "facts/5", 150);
    Feedback glow;
    glow.from = glow.to = rgba(255, 255, 255, 120);
    glow.blend = glowAdd;
    glow.count = 1;
    glow.amount = 1;
    glow.slot = 4;
    show.contrastGlow(bars(76, 4), glow);
    show.fadeOut(beats(79, 2, 2), white);
}

// Bridge and finale: the greetings over the city and the court, the
// credits over the poster, the logo for the last phrase.
void finale(ShowBuilder& show) {
    show.fadeIn(beats(80, 0, 2), white);
    show.play(bars(80, 4), "city", cam(2, {0.5f, 1}, {0, 1}));
    // The key change: back into the tunnel.
    tunnel(show, bars(84, 4));
    warpIn(show, bar(84), 6);
    line(show, bars(80, 2), "greets/0", 140);
    // The greetings drift slowly leftwards.
    for (int k = 0; k < 3; ++k)
        line(show, bars(82 + 2 * k, 2), "greets/" + std::to_string(k + 1), 420, white, -40);

    show.play(bars(88, 4), "court", cam(0, {0.5f, 1}, {0, 0.5f}));
    drop(show, bar(88));
    barPulses(show, 89, 3);
    show.play(bars(92, 4), "space", cam(1, {1, 0}, {0.8f, 1}));
    warpIn(show, bar(92), 2);
    for (int k = 0; k < 4; ++k)
        line(show, bars(88 + 2 * k, 2), "greets/" + std::to_string(k + 4), 430, white, -40);

    // Credits: over the trophy, then over the dark poster on waves.
    show.play(bars(96, 2), "trophies", cam(0, {0, 1}, {0, 0.5f}));
    Waves w;
    w.from = w.to = rgba(255, 255, 255);
    w.blend = opaque;
    w.speed = 0.6f;
    w.track = Layer::backdrop;
    show.waveGrid(bars(98, 4), "pic/posterDark", w);
    warpIn(show, bar(98), 4);
    for (int k = 0; k < 3; ++k) {
        // Below the cup, then in the middle of the poster.
        const int cy = k == 0 ? 410 : 200;
        line(show, bars(96 + 2 * k, 2), "credits/" + std::to_string(2 * k), cy);
        line(show, bars(96 + 2 * k, 2), "credits/" + std::to_string(2 * k + 1), cy + 70);
    }

    // The last phrase: the logo again, the fill, the final hit.
    show.play(bars(102, 3), "logo", cam(1, {0, 1}, {0.5f, 1}));
    title(show, bars(102, 3), 760, 820);
    show.flash(bar(102), 50);
    line(show, bars(102, 3), "credits/6", 430);
    line(show, bars(102, 3), "credits/7", 485);
    warpIn(show, bar(104), 6, barHundredths);
    show.flash(bar(105), 60);
    show.fadeOut(lasting(bar(105) - 20, 20), white);
}

}  // namespace

void timeline(ShowBuilder& show) {
    // One clear of colour and depth for every frame of the show.
    show.clear(between(0, BeatGrid::showEnd + 100));
    intro(show);
    firstDrop(show);
    competitions(show);
    breakdown(show);
    build(show);
    secondDrop(show);
    finale(show);
    show.endShow(BeatGrid::showEnd);
}

}  // namespace MainShow
