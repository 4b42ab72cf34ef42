// GridWarp: a captured picture redrawn through a 64 x 48 grid whose texture
// coordinates one of seven distortion modes moves, with the jitter table the
// two jitter modes read.
#include "timeline/grid_warp.h"

#include "anim/random.h"
#include "platform/render.h"
#include "timeline/effect_table_entries.h"
#include "timeline/screen_params.h"

#include <cmath>

// Bends a captured picture by keeping the screen grid regular and moving only the texture
// coordinate at each grid point. gridWarpEffect finds the capture, sets the GL state and
// interpolates the amount; warpGrid then has fillWarpGrid apply the mode's formula and hands the
// grid to one of two drawing loops, because mode 4 draws separate tiles and the other modes a
// continuous sheet. Modes 3 and 4 share the jitter table, which holds zeros until buildJitterTable
// has run, so before that they displace nothing.
JitterTable jitterTable;

namespace {

constexpr int cellColumns = warpColumns - 1;
constexpr int cellRows = warpRows - 1;
constexpr double columnStep = 0.015625;                // 1/64
constexpr double rowStep = double(0.020833334f);      // 1/48 as a float
constexpr double piApprox = 3.1415;
constexpr double floatPiApprox = double(3.1415f);  // the twirl's left-half turn
constexpr double halfPiApprox = 1.57075;

double squaredSine(double x) {
    const double s = std::sin(x);
    return s * s;
}

// Clamps to [low, high] as two separate tests, so an empty range (a texture
// window that was never captured) still gives a defined value.
double clampTo(double v, double low, double high) {
    if (v < low) v = low;
    // Tested last, so an empty range yields high: low 0.002 and high -0.002 turn every number into
    // -0.002.
    if (v > high) v = high;
    return v;
}

// The texture window inset by 0.002 on every side; t0 is the top edge's t
// and lies above t1 for captures, so height is negative there.
struct Window {
    double s0, t0, s1, t1, width, height;
};

Window insetWindow(float s0, float t0, float s1, float t1) {
    const double inset = 0.002;
    Window w{s0 + inset, t0 - inset, s1 - inset, t1 + inset, 0, 0};
    w.width = w.s1 - w.s0;
    w.height = w.t1 - w.t0;
    return w;
}

// The angle of (u, v) about the grid's centre as the twirl and ripple
// measure it: atan(v / u), turned by the float pi for the left half.
double gridAngle(double u, double v, double r, double turn) {
    double angle = r > 0.01 ? std::atan(v / u) : 0;
    if (u < 0) angle += turn;
    return angle;
}

void fillWaves(WarpGrid& g, const Window& w, double amount) {
    const double a = amount * halfPiApprox, ph = amount * 2;
    const double k = 0.05 * squaredSine(a);
    for (int i = 0; i < warpColumns; ++i)
        for (int j = 0; j < warpRows; ++j) {
            const double fi = i * columnStep, fj = j * rowStep;
            const double ws = std::sin(ph + 20 * fi + 15 * fj) + std::cos(10 * fi + 25 * fj + ph);
            const double wt = std::sin(18 * fi + 25 * fj + ph) + std::sin(28 * fi + ph + 15 * fj);
            const double s = w.s0 + w.width * fi + k * ws;
            const double t = w.t0 + w.height * fj + k * wt;
            g.points[i][j] = {float(clampTo(s, w.s0, w.s1)), float(clampTo(t, w.t1, w.t0))};
        }
}

// Modes 1 and 2 scale each point's offset from the centre by a factor of its
// distance r (1 at the middle of each edge).
template <class Factor>
void fillRadial(WarpGrid& g, const Window& w, Factor factor) {
    const double cs = (w.s0 + w.s1) / 2, ct = (w.t0 + w.t1) / 2;
    for (int i = 0; i < warpColumns; ++i)
        for (int j = 0; j < warpRows; ++j) {
            const double fi = i * columnStep, fj = j * rowStep;
            // Corners have r = 1.414, so factors must cope with values above 1: mode 1 at amount
            // 0.5 gives about 1 - 1.834 = -0.834 there, which samples across the centre.
            const double r = 2 * std::sqrt((fi - 0.5) * (fi - 0.5) + (fj - 0.5) * (fj - 0.5));
            const double f = factor(r);
            g.points[i][j] = {float(cs + (w.s0 + w.width * fi - cs) * f),
                              float(ct + (w.t0 + w.height * fj - ct) * f)};
        }
}

void fillJitter(WarpGrid& g, const Window& w, double amount, bool tiles) {
    const double k = squaredSine(amount * double(3.6f) * double(0.8726389f));
    // Tiles need only their first corner, so column 64 and row 48 stay unset; drawWarpGrid reads
    // both and must not be given a mode 4 grid.
    const int columns = tiles ? cellColumns : warpColumns;
    const int rows = tiles ? cellRows : warpRows;
    for (int i = 0; i < columns; ++i)
        for (int j = 0; j < rows; ++j) {
            const double fi = i * columnStep, fj = j * rowStep;
            double s = w.s0 + fi * w.width + k * jitterTable.jx[i][j];
            double t = w.t0 + fj * w.height + k * jitterTable.jy[i][j];
            if (!tiles) {
                s = clampTo(s, w.s0, w.s1);
                t = clampTo(t, w.t1, w.t0);
            }
            g.points[i][j] = {float(s), float(t)};
        }
}

// Modes 5 and 6 move each point in polar coordinates about the centre.
template <class Move>
void fillPolar(WarpGrid& g, const Window& w, double turn, Move move) {
    for (int i = 0; i < warpColumns; ++i)
        for (int j = 0; j < warpRows; ++j) {
            // Here r is half of fillRadial's: 0.5 at the middle of an edge, about 0.707 at a
            // corner.
            const double u = i * columnStep - 0.5, v = j * rowStep - 0.5;
            double r = std::sqrt(u * u + v * v);
            double angle = gridAngle(u, v, r, turn);
            move(r, angle);
            g.points[i][j] = {float(w.s0 + (r * std::cos(angle) + 0.5) * w.width),
                              float(w.t0 + (r * std::sin(angle) + 0.5) * w.height)};
        }
}

// Neighbouring cells compute a shared edge from the same arguments, so the coordinates are
// identical and no gap opens between them.
double cellX(int i, double left, double right) { return left + i / 64.0 * (right - left); }
double cellY(int j, double top, double bottom) { return top + j / 48.0 * (bottom - top); }

// Mode 4: every cell shows an undistorted tile of size (ds, dt) from its own
// displaced corner.
void drawTiles(const WarpGrid& g, double ds, double dt, float left, float top, float right,
               float bottom) {
    for (int i = 0; i < cellColumns; ++i)
        for (int j = 0; j < cellRows; ++j) {
            const float x0 = float(cellX(i, left, right)), x1 = float(cellX(i + 1, left, right));
            const float y0 = float(cellY(j, top, bottom)), y1 = float(cellY(j + 1, top, bottom));
            const WarpPoint p = g.points[i][j];
            const float s1 = float(p.s + ds), t1 = float(p.t + dt);
            render.begin(GL_QUADS);
            render.texCoord2f(p.s, p.t);
            render.vertex2f(x0, y0);
            render.texCoord2f(s1, p.t);
            render.vertex2f(x1, y0);
            render.texCoord2f(s1, t1);
            render.vertex2f(x1, y1);
            render.texCoord2f(p.s, t1);
            render.vertex2f(x0, y1);
            render.end();
        }
}

}  // namespace

void initGridWarp() {
    // The capture of an 800 x 600 frame fills s 0 .. 800/1024 and, counted
    // from the texture's top, t 1 - 600/1024 .. 1.
    constexpr float captureWidth = 800.0f / 1024, captureHeight = 600.0f / 1024;
    buildJitterTable(0, 1 - captureHeight, captureWidth, 1);
}

void buildJitterTable(float a, float b, float c, float d) {
    const double step = 6.103515625e-6;  // 0.1 / 16384, a double
    for (int l = 0; l < warpColumns; ++l) {
        const double x = a + l * columnStep * (double(c) - a);
        for (int k = 0; k < warpRows; ++k) {
            const double y = b + (double(d) - b) * (k * rowStep);
            // The draws go jx then jy, point by point along each column; another order or number
            // of draws gives a different table from the same generator state. A draw of 0 means
            // -0.1, 16384 means 0.
            double jx = (nextRandom() - 16384) * step;
            if (x + jx < a) jx = x - a;
            if (x + jx > c) jx = x - c;
            double jy = (nextRandom() - 16384) * step;
            if (y + jy < b) jy = y - b;
            if (y + jy > d) jy = y - d;
            jitterTable.jx[l][k] = jx;
            jitterTable.jy[l][k] = jy;
        }
    }
}

bool fillWarpGrid(WarpGrid& g, int mode, float amountIn, float s0, float t0, float s1, float t1) {
    // Amounts outside [0, 1] (and NaN) act as the nearest end.
    double amount = amountIn;
    if (!(amount > 0)) amount = 0;
    if (amount > 1) amount = 1;
    const Window w = insetWindow(s0, t0, s1, t1);
    switch (mode) {
    case 0: fillWaves(g, w, amount); return true;
    case 1: {
        const double e = amount * 3.5, pull = squaredSine(amount * piApprox);
        fillRadial(g, w, [&](double r) { return 1 - pull * std::pow(r, e); });
        return true;
    }
    case 2: {
        const double exponent = 1 / (1 + 4 * squaredSine(amount * piApprox)) - 1;
        fillRadial(g, w, [&](double r) { return r > 0.001 ? std::pow(r, exponent) : 0; });
        return true;
    }
    case 3: fillJitter(g, w, amount, false); return true;
    case 4: fillJitter(g, w, amount, true); return true;
    case 5: {
        const double twist = 25 * squaredSine(amount * halfPiApprox);
        fillPolar(g, w, floatPiApprox, [&](double& r, double& angle) {
            if (r < 0.5) angle -= twist * (0.5 - r) * (0.5 - r);
        });
        return true;
    }
    case 6: {
        const double phase = amount * 6.981111, depth = squaredSine(amount * piApprox);
        fillPolar(g, w, -piApprox, [&](double& r, double&) {
            r = r - 0.2 * depth * squaredSine(10 * r + phase);
        });
        return true;
    }
    default: return false;
    }
}

void drawWarpGrid(const WarpGrid& g, float left, float top, float right, float bottom) {
    for (int i = 0; i < cellColumns; ++i)
        for (int j = 0; j < cellRows; ++j) {
            const float x0 = float(cellX(i, left, right)), x1 = float(cellX(i + 1, left, right));
            const float y0 = float(cellY(j, top, bottom)), y1 = float(cellY(j + 1, top, bottom));
            render.begin(GL_QUADS);
            render.texCoord2f(g.points[i][j].s, g.points[i][j].t);
            render.vertex2f(x0, y0);
            render.texCoord2f(g.points[i + 1][j].s, g.points[i + 1][j].t);
            render.vertex2f(x1, y0);
            render.texCoord2f(g.points[i + 1][j + 1].s, g.points[i + 1][j + 1].t);
            render.vertex2f(x1, y1);
            render.texCoord2f(g.points[i][j + 1].s, g.points[i][j + 1].t);
            render.vertex2f(x0, y1);
            render.end();
        }
}

void warpGrid(int mode, float amount, float left, float top, float right, float bottom, float s0,
              float t0, float s1, float t1) {
    WarpGrid grid;
    if (!fillWarpGrid(grid, mode, amount, s0, t0, s1, t1)) return;
    if (mode == 4) {
        // The tile size comes from the full window but the corner spacing from the inset one: for
        // s from 0 to 1, 0.015625 against 0.0155625, so undisplaced tiles overlap slightly in the
        // picture.
        const double ds = (double(s1) - s0) * columnStep, dt = (double(t1) - t0) * rowStep;
        drawTiles(grid, ds, dt, left, top, right, bottom);
    } else {
        drawWarpGrid(grid, left, top, right, bottom);
    }
}

void gridWarpEffect(const EffectFrame& f, uint8_t* block) {
    const GridWarpParams p = loadParams<GridWarpParams>(block);
    const CaptureSlot* slot = captureSlotAt(p.slot);
    if (!slot) return;
    const CaptureArea& area = captureAreaAt(f, p.slot);
    applyBlendLook(p.look, f.progress);
    render.enable(GL_TEXTURE_2D);
    render.disable(GL_DEPTH_TEST);
    render.bindTexture(GL_TEXTURE_2D, slot->glName);
    const float amount =
        float(p.amountStart + (double(p.amountEnd) - p.amountStart) * f.progress);
    warpGrid(p.mode, amount, float(f.left), float(f.top), float(f.right), float(f.bottom),
             area.s0, area.t0, area.s1, area.t1);
}
