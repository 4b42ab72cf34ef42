// Pictures of the party's place: a map of the way to the hall and the hall
// inside, with its big screen and rows of machines.
#include "catalogue.h"

#include "party.h"

#include <algorithm>

// Both pictures are painted back to front straight onto the canvas, so each later step covers the
// earlier ones and the order of the blocks matters. The map lays down sea and land per pixel, then
// the roads, then the marker over their meeting point, then the lettering. The hall lays down the
// room, the screen with its glow, the desks from the far row to the near one, and the party's
// name. Positions and sizes are fractions of the canvas, so the layout scales with it.
void renderMap(Canvas& c) {
    const int w = c.width, h = c.height;
    // Sea and land: a noisy coastline running down the picture.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float u = float(x) / w, v = float(y) / h;
            // The coast is an x position that varies with the row. With noise at 0.5, the top row
            // gives 0.45 + 0.18 * sin(1), about 0.60 of the width; d is negative on the sea side.
            const float coast = 0.45f + 0.18f * std::sin(v * 5 + 1) + 0.12f * (fractalNoise(u * 4, v * 4, 5, 23) - 0.5f);
            const float d = u - coast;
            Colour col = d < 0 ? mix(hex(30, 70, 120), hex(60, 120, 170), smoothstep(-0.25f, 0.0f, d))
                               : mix(hex(225, 210, 170), hex(170, 190, 120), smoothstep(0.0f, 0.3f, d));
            if (std::fabs(d) < 0.006f) col = hex(40, 40, 40);
            // A faint grid, as on a chart.
            if (x % (w / 8) == 0 || y % (h / 8) == 0) col = col * 0.85f;
            c.at(x, y) = col;
        }
    // Roads: two curves meeting at the hall.
    const int hallX = w * 56 / 100, hallY = h * 55 / 100;
    // The sine is zero at both ends, so bend shifts only the middle and the road still meets its
    // end points. Steps lie closer than a pixel at 512, so the stamps overlap and the 0.4 edges
    // build up. Roads start on the picture's border, where stamps reach outside it.
    auto road = [&](float x0, float y0, float x1, float y1, float bend) {
        for (int k = 0; k <= 2000; ++k) {
            const float t = k / 2000.0f;
            const float x = x0 + (x1 - x0) * t + std::sin(t * 3.14159f) * bend;
            const float y = y0 + (y1 - y0) * t;
            for (int dy = -3; dy <= 3; ++dy)
                for (int dx = -3; dx <= 3; ++dx)
                    c.blend(int(x) + dx, int(y) + dy, hex(250, 250, 245), dx * dx + dy * dy <= 6 ? 1.0f : 0.4f);
        }
    };
    road(float(w), h * 0.1f, float(hallX), float(hallY), -60);
    road(w * 0.9f, float(h), float(hallX), float(hallY), 40);
    // The hall: a marker with a ring.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float d = std::hypot(float(x - hallX), float(y - hallY));
            if (d < w * 0.035f) c.at(x, y) = hex(230, 40, 60);
            else if (d < w * 0.05f) c.blend(x, y, hex(255, 255, 255), 1);
            else if (d < w * 0.08f) c.blend(x, y, hex(230, 40, 60), 0.25f);
        }
    drawTextCentred(c, "HALL OF TIDES", {"Arial", w / 18, true}, hallX, hallY + w / 11, hex(30, 20, 40), 2,
                    hex(255, 255, 255));
    drawText(c, "VELLMARK", {"Times New Roman", w / 12, true, true}, w / 20, h / 14, hex(20, 40, 80));
    drawText(c, "HARBOUR", {"Times New Roman", w / 22, false, true}, w / 20, h / 14 + w / 10, hex(20, 40, 80));
}

void renderHall(Canvas& c) {
    const int w = c.width, h = c.height;
    const int floorY = h * 58 / 100;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            c.at(x, y) = y < floorY ? mix(hex(10, 8, 24), hex(30, 20, 50), float(y) / floorY)
                                    : mix(hex(24, 16, 36), hex(8, 6, 14), float(y - floorY) / (h - floorY));
    // The big screen, showing a plasma, with its glow on the walls.
    const int sx0 = w * 22 / 100, sx1 = w * 78 / 100, sy0 = h * 10 / 100, sy1 = h * 42 / 100;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (x >= sx0 && x < sx1 && y >= sy0 && y < sy1) {
                const float u = float(x - sx0) / (sx1 - sx0), v = float(y - sy0) / (sy1 - sy0);
                // Three sines give p between -3 and 3; the channels then run 2 radians apart,
                // which makes the colours cycle.
                const float p = std::sin(u * 9) + std::sin(v * 7 + u * 3) + std::sin((u + v) * 6);
                c.at(x, y) = Colour{0.5f + 0.5f * std::sin(p * 2), 0.5f + 0.5f * std::sin(p * 2 + 2),
                                    0.5f + 0.5f * std::sin(p * 2 + 4)};
            } else {
                // Distance outside the screen on each axis, zero within its span. The glow is 0.5
                // at the edge and about 0.07 at a distance of 0.1, and it is added to the room
                // colour already there.
                const float dx = std::max({sx0 - x, 0, x - sx1}) / float(w), dy = std::max({sy0 - y, 0, y - sy1}) / float(h);
                c.at(x, y) = c.at(x, y) + hex(70, 60, 120) * (0.5f / (1 + 60 * (dx * dx + dy * dy) * 10));
            }
        }
    // Rows of desks with monitors, nearer rows lower and larger.
    for (int row = 0; row < 5; ++row) {
        // Sizes grow as depth shrinks: at width 512, row 2 has depth 0.66, monitors 23 high and 30
        // wide, and a desk every 42 pixels.
        const float depth = 1 - row * 0.17f;
        const int y = floorY + int((h - floorY) * (row + 1) / 6.0f);
        const int monitor = int(w * 0.03f / depth), gap = int(w * 0.055f / depth);
        // Odd rows start half a gap in, so the desks are staggered.
        for (int x = (row % 2) * gap / 2; x < w; x += gap) {
            const uint32_t seed = uint32_t(row * 100 + x);
            const Colour glow = mix(hex(80, 160, 255), hex(120, 255, 160), hash01(x, row, 3));
            for (int yy = y - monitor; yy < y; ++yy)
                for (int xx = x; xx < x + monitor * 4 / 3; ++xx)
                    if (xx < w) c.at(xx, yy) = glow * (0.5f + 0.4f * hash01(xx / 3, yy / 3, seed));
            // Heads of the people at the desks, dark against the screens.
            const int hx = x + monitor * 2 / 3, hy = y + monitor / 3, r = monitor / 2;
            for (int yy = hy - r; yy <= hy + r; ++yy)
                for (int xx = hx - r; xx <= hx + r; ++xx)
                    if ((xx - hx) * (xx - hx) + (yy - hy) * (yy - hy) <= r * r) c.blend(xx, yy, hex(6, 4, 10), 1);
            for (int yy = y; yy < std::min(h, y + monitor / 4); ++yy)
                for (int xx = x - monitor / 3; xx < x + monitor * 5 / 3; ++xx) c.blend(xx, yy, hex(40, 30, 50), 1);
        }
    }
    drawTextCentred(c, Party::name, {"Impact", w / 14, true}, w / 2, h * 20 / 100, hex(255, 255, 255), w / 200,
                    hex(0, 0, 0));
}
