// The score of the main show, section by section on the soundtrack's beat
// grid: scenes change on bars and phrases, white flashes only on the title,
// the three drops and the last hit, every text line stays at least two
// bars, no World comes back more than once and then seen another way.
#include "main_show.h"

namespace MainShow {

namespace {

using namespace BeatGrid;

// A text line of a sheet, its middle row at cy.
void line(ShowBuilder& show, Span s, const std::string& sheetLine, int cy,
          Rgba colour = white, int driftX = 0, Where where = Where::current()) {
    Card c;
    c.rect = rectAround(canvasCentreX, cy, lineQuad, lineQuad);
    c.colour = colour;
    c.fadeIn = 25;
    c.fadeOut = 35;
    c.driftX = driftX;
    show.textCard(s, sheetLine, c, where);
}

// The party's name over the logo World, its middle row at cy, growing from
// one square size to another, faded in and out.
void title(ShowBuilder& show, Span s, int fromSize, int toSize, int cy,
           Where where = Where::current()) {
    const Rect from = rectAround(canvasCentreX, cy, fromSize, fromSize);
    const Rect to = rectAround(canvasCentreX, cy, toSize, toSize);
    const Time fade = 40;
    const int middleFrom = fromSize + (toSize - fromSize) * fade / s.length();
    const int middleTo = toSize - (toSize - fromSize) * fade / s.length();
    const Rect a = rectAround(canvasCentreX, cy, middleFrom, middleFrom);
    const Rect b = rectAround(canvasCentreX, cy, middleTo, middleTo);
    show.image(s.head(fade), "title/0", {clearWhite, white, alphaOver, from, a, Layer::text}, where);
    show.image({s.from + fade, s.to - fade}, "title/0", {white, white, alphaOver, a, b, Layer::text}, where);
    show.image(s.tail(fade), "title/0", {white, clearWhite, alphaOver, b, to, Layer::text}, where);
}

// Where the title sits under the logo's ring.
constexpr int titleY = 420;
// The columns of the poster and of the contact card beside it; the
// contact lines are shown smaller than the others, to fit their column.
constexpr int posterX = 212, contactX = 592;
constexpr int contactQuad = 490;
// The sky behind the court, its fog's colour.
constexpr Rgba courtNight = rgba(18, 46, 70);

// How to join: a headline and the lines under it, centred on cx from top.
void contactCard(ShowBuilder& show, Span s, int cx, int top, Where where = Where::current()) {
    Card c;
    c.fadeIn = 40;
    c.fadeOut = 35;
    c.rect = rectAround(cx, top, 540, 540);
    show.textCard(s, "contactHead/0", c, where);
    const int rows[6] = {top + 62, top + 100, top + 138, top + 192, top + 230, top + 268};
    for (int k = 0; k < 6; ++k) {
        c.rect = rectAround(cx, rows[k], contactQuad, contactQuad);
        c.colour = k == 1 || k == 2 ? rgba(255, 225, 140) : white;
        show.textCard(s, "contact/" + std::to_string(k), c, where);
    }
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
// others swell and die away on their own). The score uses the modes that
// sample inside the band (1 and 6): the others pull texels in from beyond
// its edge, which shows as black bites out of the top.
void warpIn(ShowBuilder& show, Time at, int mode, Time length = BeatGrid::beatHundredths * 2,
            Where where = Where::current()) {
    Warp w;
    w.mode = mode;
    w.amount = (mode == 0 || mode == 5) ? Range{1, 0} : Range{0, 1};
    w.slot = 1;
    show.gridWarp(lasting(at, length), w, where);
}

// A drop: a white flash, a zoom blur streaking out from the middle (as
// strong as streak) and the camera shaken hard, calming over two bars.
void drop(ShowBuilder& show, Time at, int streak = 160, Where where = Where::current()) {
    show.flash(at, 25, white, Layer::fade, where);
    Feedback z;
    z.from = rgba(255, 255, 255, streak);
    z.to = rgba(255, 255, 255, 0);
    z.blend = glowAdd;
    z.slot = 2;
    z.count = 10;
    z.amount = 30;
    show.zoomBlur(lasting(at, 90), z, where);
    Shake k;
    k.amplitude = {0.8f, 0};  // up to 0.4 units on eye and target
    k.period = 4;
    show.shake(lasting(at, 2 * barHundredths), k, where);
}

// The drums on the picture: a short glowing streak on every beat of
// [from, to), stronger on the snare (beats 1 and 3 of a bar).
void beatPulses(ShowBuilder& show, Time from, Time to, int kick = 70, int snare = 105,
                Where where = Where::current()) {
    for (Time t = from; t < to; t += beatHundredths) {
        const bool onSnare = ((t - bar(0)) / beatHundredths) % 2 == 1;
        Feedback z;
        z.from = rgba(255, 255, 255, onSnare ? snare : kick);
        z.to = rgba(255, 255, 255, 0);
        z.blend = glowAdd;
        z.slot = 2;
        z.count = 5;
        z.amount = onSnare ? 20 : 12;
        show.zoomBlur(lasting(t, 24), z, where);
    }
}

// The snare fill on a bar's last beat: the camera knocked about with it.
void fillShake(ShowBuilder& show, int fillBar, Where where = Where::current()) {
    Shake k;
    k.amplitude = {0.2f, 0.5f};
    k.period = 3;
    show.shake(beats(fillBar, 3, 1), k, where);
}

// Black over the bars above and below the band, for a picture that grows
// past it.
void maskBars(ShowBuilder& show, Span s, Where where = Where::current()) {
    Quad q;
    q.from = q.to = rgba(0, 0, 0);
    q.blend = opaque;
    q.track = Layer::backdrop + 1;
    q.rect = {-60, -60, 860, bandTop - 1};
    show.flat(s, q, where);
    q.rect = {-60, bandBottom + 1, 860, 660};
    show.flat(s, q, where);
}

// A backdrop picture under a World, for the stretch it plays.
void backdrop(ShowBuilder& show, Span s, const std::string& texture, Where where = Where::current()) {
    Quad q;
    q.blend = opaque;
    q.track = Layer::backdrop;
    show.image(s, texture, q, where);
}

// The band in one colour under a World (a clear would paint the bars
// outside the band too).
void backdrop(ShowBuilder& show, Span s, Rgba colour, Where where = Where::current()) {
    Quad q;
    q.from = q.to = colour;
    q.blend = opaque;
    q.track = Layer::backdrop;
    show.flat(s, q, where);
}

void intro(ShowBuilder& show) {
    // Out of black onto the planet, far off; the camera drifts in.
    backdrop(show, bars(0, 3), "galaxy/nebula");
    show.play(bars(0, 3), "space", cam(0, {0, 0.35f}, {0, 0.15f}));
    show.fadeIn(between(0, bar(2)));
    line(show, bars(1, 2), "intro/0", 440);

    // The harbour itself, straight, the view creeping closer; in and out
    // of black.
    Quad harbour;
    harbour.rect = band;
    harbour.toRect = {-44, 49, 844, 549};  // the band grown by 11 %, still 16:9
    harbour.blend = opaque;
    harbour.track = Layer::backdrop;
    show.image(bars(3, 2), "wide/harbour", harbour);
    maskBars(show, bars(3, 2));
    show.fadeIn(lasting(bar(3), 40));
    show.fadeOut(lasting(bar(5) - 30, 30));
    line(show, bars(3, 2), "intro/1", 440);

    // Back out to the planet, the focus pulling in; the kick comes in and
    // the camera goes round it.
    backdrop(show, bars(5, 7), "galaxy/nebula");
    show.play(bars(5, 3), "space", cam(0, {0.35f, 0.75f}, {0.15f, 0.4f}));
    Feedback focus;
    focus.from = rgba(255, 255, 255, 255);
    focus.to = rgba(255, 255, 255, 0);
    focus.count = 5;
    focus.amount = 16;
    focus.slot = 3;
    focus.track = Layer::effect + 1;
    show.blurPasses(lasting(bar(5), 120), focus);
    line(show, bars(5, 2), "intro/2", 440);
    line(show, bars(7, 2), "intro/3", 150);
    show.play(bars(8, 4), "space", cam(1, {0, 1}, {0.4f, 0.8f}));
    // The kick comes in: the faintest pulse on each beat until the roll.
    beatPulses(show, at(8, 1), bar(15), 22, 34);
    warpIn(show, bar(8), 1);
    // Soft focus on the planet as the beat settles.
    Feedback soft;
    soft.from = rgba(255, 255, 255, 255);
    soft.to = rgba(255, 255, 255, 0);
    soft.count = 4;
    soft.amount = 14;
    soft.slot = 3;
    soft.track = Layer::effect + 1;
    show.blurPasses(bars(10, 1), soft);

    // The title: the logo World flies in and echoes outwards; the name
    // below the ring.
    show.flash(bar(12), 50);
    show.play(bars(12, 4), "logo", cam(0, {0, 1}, {0, 0.5f}));
    title(show, bars(12, 4), 560, 660, titleY);
    Feedback echo;
    echo.from = rgba(255, 255, 255, 40);
    echo.to = rgba(255, 255, 255, 0);
    echo.blend = glowAdd;
    echo.count = 6;
    echo.amount = 16;
    echo.slot = 0;
    show.zoomEcho(bars(12, 2), echo);
    // Streaks swelling into the drop.
    Feedback swell;
    swell.from = rgba(255, 255, 255, 0);
    swell.to = rgba(255, 255, 255, 110);
    swell.blend = glowAdd;
    swell.slot = 2;
    swell.count = 8;
    swell.amount = 26;
    show.zoomBlur(beats(15, 2, 2), swell);
}

void firstDrop(ShowBuilder& show) {
    // The city at dusk: roofs, then down a street.
    backdrop(show, bars(16, 8), "city/dusk");
    show.play(bars(16, 4), "city", cam(0, {0, 1}, {0, 0.5f}));
    drop(show, bar(16));
    // The drop holds back until the pad comes in on bar 24.
    beatPulses(show, at(16, 2), bar(24), 45, 70);
    beatPulses(show, bar(24), bar(32), 55, 85);
    fillShake(show, 23);
    fillShake(show, 31);
    line(show, bars(17, 3), "info/0", 150);
    show.play(bars(20, 4), "city", cam(1, {0, 1}, {0.5f, 1}));
    warpIn(show, bar(20), 6);
    line(show, bars(20, 4), "info/1", 140);
    line(show, between(at(20, 2), bar(24)), "info/2", 200);

    // The sculpture court: round the star, then close to the fountain.
    show.resetParticles(lasting(bar(24) - 4, 4), "court");
    backdrop(show, bars(24, 8), courtNight);
    show.play(bars(24, 4), "court", cam(0, {0, 0.5f}, {0, 0.5f}));
    warpIn(show, bar(24), 6);
    line(show, bars(25, 3), "info/3", 430);
    show.play(bars(28, 4), "court", cam(1, {0, 1}, {0.5f, 1}));
    warpIn(show, bar(28), 1);
    line(show, bars(28, 3), "info/4", 430);
    // Out through a short streak onto the groove.
    Feedback out;
    out.from = rgba(255, 255, 255, 0);
    out.to = rgba(255, 255, 255, 70);
    out.blend = glowAdd;
    out.slot = 2;
    out.count = 8;
    out.amount = 30;
    show.zoomBlur(beats(31, 3, 1), out);
}

// The competitions: a picture behind each competition's own piece in the
// trophy room (camera k looks at piece k), one line each.
void competitions(ShowBuilder& show) {
    // Heading over the plasma, the cup below it.
    Waves wv;
    wv.speed = 1.5f;
    wv.track = Layer::backdrop;
    wv.blend = opaque;
    show.waveGrid(bars(32, 2), "plasma", wv);
    // The room's clip runs over the whole block, so its pieces keep turning
    // and the music's piece throbs on the beat.
    auto station = [&](int k, Span s) {
        const float a = float(s.from - bar(32)) / float(16 * barHundredths);
        const float b = float(s.to - bar(32)) / float(16 * barHundredths);
        show.play(s, "trophies", cam(k, {0, 1}, {a, b}));
    };
    station(0, bars(32, 2));
    // The groove's beat, lighter than the drops'.
    beatPulses(show, bar(32), at(47, 2), 35, 55);
    fillShake(show, 39);
    line(show, bars(32, 2), "compo/0", 140);
    line(show, bars(32, 2), "compoNote/0", 460);

    const int inwardWarps[4] = {1, 6, 1, 6};
    const char* pictures[] = {"wide/mandelbrot", "wide/julia",   "wide/spheres", "wide/landscape",
                              "pic/warped",      "pic/cells",    "galaxy/rose"};
    for (int k = 0; k < 7; ++k) {
        const int first = 34 + 2 * k;
        station(k + 1, bars(first, 2));
        // The picture behind, darkening so the piece stands out.
        Quad q;
        q.from = rgba(200, 200, 200);
        q.to = rgba(110, 110, 110);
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
        // Every other piece comes in warped; pixel graphics breaks into
        // cells (below).
        if (k % 2 == 0) warpIn(show, bar(first), inwardWarps[k / 2]);
        line(show, bars(first, 2), "compo/" + std::to_string(k + 1), 130);
        line(show, bars(first, 2), "compoNote/" + std::to_string(k + 1), 465,
             rgba(255, 235, 170));
    }
    // Pixel graphics: the picture and the piece break into cells, which
    // drift and shrink back to the picture.
    show.clearDepth(bars(44, 1), Layer::effect - 2);
    Mosaic m;
    m.cells = 220;
    m.seed = 8;
    m.radius = {0.6f, 0.05f};
    m.jitter = 0.1f;
    m.phase = {0, 1};
    m.slot = 3;
    show.mosaic(bars(44, 1), m);
    // Glow on pixel graphics.
    Feedback glow;
    glow.from = glow.to = rgba(255, 255, 255, 80);
    glow.blend = glowAdd;
    glow.count = 1;
    glow.amount = 1;
    glow.slot = 4;
    glow.track = Layer::effect + 2;
    show.contrastGlow(bars(44, 2), glow);
    show.fadeOut(beats(47, 2, 2));
}

// Breakdown: the galaxy of nested orreries, drifting; the call to bring;
// then the poster and how to join beside it.
void breakdown(ShowBuilder& show) {
    backdrop(show, bars(48, 8), "galaxy/rose");
    show.play(bars(48, 4), "galaxy", cam(0, {0, 1}, {0, 0.5f}));
    show.play(bars(52, 4), "galaxy", cam(2, {0, 1}, {0.5f, 1}));
    show.fadeIn(lasting(bar(48), 15));
    line(show, bars(48, 2), "call/0", 440);
    line(show, bars(50, 2), "call/1", 440);

    // The galaxy dims behind the poster and the contact card.
    Quad dim;
    dim.from = rgba(0, 0, 0, 0);
    dim.to = rgba(0, 0, 0, 150);
    dim.track = Layer::picture - 1;
    show.flat(lasting(bar(52), 60), dim);
    dim.from = dim.to;
    show.flat(between(bar(52) + 60, bar(56)), dim);
    Quad poster;
    poster.rect = rectAround(posterX, canvasCentreY, 370, 370);
    poster.toRect = rectAround(posterX, canvasCentreY, 384, 384);
    show.image(lasting(bar(52), 40), "pic/poster",
               {clearWhite, white, alphaOver, poster.rect, poster.rect, Layer::picture});
    show.image(between(bar(52) + 40, bar(56)), "pic/poster",
               {white, white, alphaOver, poster.rect, poster.toRect, Layer::picture});
    contactCard(show, bars(52, 4), contactX, 165);
    show.fadeOut(beats(55, 2, 2));
}

// The blob tunnel (every tunnel event of a Project builds the one shared
// tunnel).
void tunnel(ShowBuilder& show, Span s, float fieldOfView = 75, int slabRate = 30) {
    // Behind the walls the band is the fog's colour, as the tube's far end
    // is: nothing behind the tunnel can show as black.
    const Rgba fog = rgba(40, 90, 130);
    backdrop(show, s, fog);
    Tunnel t;
    t.texture = "tunnel";
    t.fog = fog;
    t.wireframe = true;
    t.fieldOfView = fieldOfView;
    t.slabRate = slabRate;
    // One blob-time unit per slab, so the eye rides inside the tube it sees.
    t.slabStep = 1;
    show.isosurface(s, t);
}

// Build: the tunnel, echoing faster; on the silent last beat the picture
// stops on the question.
void build(ShowBuilder& show) {
    const Time silentBeat = at(63, 3);
    // Two shots of the ride: the second wider, as the roll speeds up.
    tunnel(show, between(bar(56), bar(60)));
    tunnel(show, between(bar(60), silentBeat), 100, 55);
    // The roll builds: pulses on every beat, stronger from bar 60.
    beatPulses(show, at(56, 1), bar(60), 25, 40);
    beatPulses(show, at(60, 1), silentBeat, 45, 70);
    show.fadeIn(lasting(bar(56), 15));
    line(show, bars(56, 2), "call/2", 150);
    line(show, bars(58, 2), "call/3", 150);
    Card ready;
    ready.rect = rectAround(canvasCentreX, 150, lineQuad, lineQuad);
    ready.fadeIn = 25;
    ready.fadeOut = 0;
    show.textCard(between(bar(60), silentBeat), "call/4", ready);
    Feedback echo;
    echo.from = rgba(255, 255, 255, 10);
    echo.to = rgba(255, 255, 255, 35);
    echo.blend = glowAdd;
    echo.count = 4;
    echo.amount = 24;
    echo.slot = 0;
    show.zoomEcho(between(bar(62), silentBeat), echo);
    // The hold: black, the question alone and still, bigger.
    Quad black;
    black.from = black.to = rgba(0, 0, 0);
    black.blend = opaque;
    black.track = Layer::picture;
    show.flat(between(silentBeat, bar(64)), black);
    Card held;
    held.rect = rectAround(canvasCentreX, canvasCentreY, 1000, 1000);
    held.fadeIn = 0;
    held.fadeOut = 0;
    held.brief = true;  // a word on the silent beat before the drop
    show.textCard(between(silentBeat, bar(64)), "call/4", held);
}

// Second drop: the particle storm, a new camera every four bars, the
// swirl bursting and the ball throbbing on every beat; its facts; the
// varied hook breaks it into cells; the court from below.
void secondDrop(ShowBuilder& show) {
    show.resetParticles(lasting(bar(64) - 4, 4), "storm");
    backdrop(show, bars(64, 12), "storm/glow");
    show.play(bars(64, 4), "storm", cam(0, {0, 0.5f}, {0, 0.25f}));
    drop(show, bar(64));
    beatPulses(show, at(64, 2), bar(80), 60, 90);
    show.play(bars(68, 4), "storm", cam(2, {0, 1}, {0.25f, 0.5f}));
    // The phrase marks hit: a magenta flash on the new shot.
    show.flash(bar(68), 20, rgba(255, 60, 200));
    show.flash(bar(72), 20, rgba(255, 170, 60));

    show.play(bars(72, 4), "storm", cam(1, {0, 1}, {0.5f, 0.75f}));
    show.clearDepth(beats(72, 0, 2), Layer::effect - 2);
    Mosaic m;
    m.cells = 160;
    m.seed = 11;
    m.radius = {0.45f, 0.02f};
    m.jitter = 0.2f;
    m.phase = {0, 1};
    m.slot = 3;
    show.mosaic(beats(72, 0, 2), m);
    Shake k;
    k.amplitude = {0.8f, 0};
    k.period = 4;
    show.shake(lasting(bar(72), 2 * barHundredths), k);

    show.resetParticles(lasting(bar(76) - 4, 4), "court");
    backdrop(show, bars(76, 4), courtNight);
    show.play(bars(76, 4), "court", cam(2, {0, 1}, {0, 1}));
    warpIn(show, bar(76), 6);

    // The facts, two bars each; the dates and the entry rules with a note
    // under them.
    for (int f = 0; f < 7; ++f) {
        const Span s = bars(65 + 2 * f, 2);
        line(show, s, "facts/" + std::to_string(f), 150);
    }
    line(show, bars(65, 2), "factNote/0", 205, rgba(255, 235, 170));
    line(show, bars(75, 2), "factNote/1", 205, rgba(255, 235, 170));
    line(show, bars(75, 2), "factNote/2", 240, rgba(255, 235, 170));
    line(show, bars(77, 2), "factNote/3", 205, rgba(255, 235, 170));
    line(show, bars(77, 2), "factNote/4", 240, rgba(255, 235, 170));
    show.fadeOut(beats(79, 2, 2));
}

// Bridge: the greetings along the quay, then diving through the galaxy as
// the key changes.
void bridge(ShowBuilder& show) {
    backdrop(show, bars(80, 4), "city/dusk");
    show.play(bars(80, 4), "city", cam(3, {0, 1}, {0, 1}));
    show.fadeIn(lasting(bar(80), 15));
    beatPulses(show, beats(80, 0, 2).to, bar(88), 40, 60);
    line(show, bars(80, 2), "greets/0", 140);
    line(show, bars(82, 2), "greets/1", 420, white, -40);
    backdrop(show, bars(84, 4), "galaxy/nebula");
    show.play(bars(84, 4), "galaxy", cam(1, {0, 1}, {0.3f, 1}));
    warpIn(show, bar(84), 6);
    line(show, bars(84, 2), "greets/2", 420, white, -40);
    line(show, bars(86, 2), "greets/3", 420, white, -40);
    Feedback echo;
    echo.from = rgba(255, 255, 255, 10);
    echo.to = rgba(255, 255, 255, 50);
    echo.blend = glowAdd;
    echo.count = 4;
    echo.amount = 20;
    echo.slot = 0;
    show.zoomEcho(bars(86, 2), echo);
}

// The finale: the Hall of Tides at sunrise, greetings, then the credits.
void finale(ShowBuilder& show) {
    backdrop(show, bars(88, 14), "finale/sky");
    show.resetParticles(lasting(bar(88) - 4, 4), "finale");
    show.play(bars(88, 4), "finale", cam(0, {0, 1}, {0, 0.3f}));
    drop(show, bar(88), 80);  // the sunrise is bright already
    // On a bright picture; softer still under the credits.
    beatPulses(show, at(88, 2), bar(96), 40, 60);
    beatPulses(show, bar(96), bar(102), 28, 42);
    show.play(bars(92, 4), "finale", cam(1, {0, 1}, {0.3f, 0.6f}));
    warpIn(show, bar(92), 1);
    // The first greeting fades in slowly, after the flash has cleared.
    Card first;
    first.rect = rectAround(canvasCentreX, 430, lineQuad, lineQuad);
    first.fadeIn = 90;
    first.fadeOut = 35;
    first.driftX = -40;
    show.textCard(bars(88, 2), "greets/4", first);
    for (int k = 1; k < 4; ++k)
        line(show, bars(88 + 2 * k, 2), "greets/" + std::to_string(k + 4), 430, white, -40);

    show.play(bars(96, 6), "finale", cam(2, {0, 1}, {0.6f, 1}));
    for (int k = 0; k < 3; ++k) {
        line(show, bars(96 + 2 * k, 2), "credits/" + std::to_string(2 * k), 400);
        line(show, bars(96 + 2 * k, 2), "credits/" + std::to_string(2 * k + 1), 460);
    }
    // The cadence: a glow building on the sunrise.
    Feedback glow;
    glow.from = rgba(255, 255, 255, 25);
    glow.to = rgba(255, 255, 255, 60);
    glow.blend = glowAdd;
    glow.count = 1;
    glow.amount = 1;
    glow.slot = 4;
    show.contrastGlow(bars(100, 2), glow);
}

// The end card: the logo, the name, where to meet and how to reach the
// party; the fill streaks in, the last hit flashes on it, it holds while
// the hit rings out and fades with the show's last beat.
void endCard(ShowBuilder& show) {
    show.play(between(bar(102), bar(showEndBar)), "logo", cam(1, {0, 1}, {0.5f, 1}));
    Feedback in;
    in.from = rgba(255, 255, 255, 70);
    in.to = rgba(255, 255, 255, 0);
    in.blend = glowAdd;
    in.slot = 2;
    in.count = 8;
    in.amount = 26;
    show.zoomBlur(lasting(bar(102), 80), in);
    beatPulses(show, at(102, 2), bar(103), 50, 80);
    title(show, between(bar(102), bar(showEndBar)), 500, 530, 290);
    line(show, between(bar(102), bar(showEndBar)), "info/0", 368, rgba(255, 225, 140));
    line(show, between(bar(102), bar(showEndBar)), "credits/6", 410);
    Card web;
    web.rect = rectAround(canvasCentreX, 452, contactQuad * 3 / 2, contactQuad * 3 / 2);
    web.fadeIn = 25;
    web.fadeOut = 35;
    show.textCard(between(bar(102), bar(showEndBar)), "contact/1", web);
    web.rect = rectAround(canvasCentreX, 486, contactQuad * 3 / 2, contactQuad * 3 / 2);
    show.textCard(between(bar(102), bar(showEndBar)), "contact/2", web);
    warpIn(show, bar(fillBar), 6, barHundredths);
    // Amber, so that the white lines over it still read.
    show.flash(bar(lastHitBar), 40, rgba(255, 150, 60));
    show.fadeOut(between(at(lastHitBar, 2), bar(showEndBar)));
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
    bridge(show);
    finale(show);
    endCard(show);
    show.endShow(BeatGrid::showEnd);
}

}  // namespace MainShow
