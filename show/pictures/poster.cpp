// The party poster: the name, dates and place set over a sunburst.
#include "catalogue.h"

#include "party.h"

// Every pixel is coloured from its angle and distance to a centre above the middle, the lower
// third is darkened as a ground for small text, and the lettering goes on last at heights given as
// percentages of the canvas.
void renderPoster(Canvas& c) {
    const float cx = c.width * 0.5f, cy = c.height * 0.42f;
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
            const float dx = x - cx, dy = y - cy;
            const float angle = std::atan2(dy, dx);
            const float r = std::sqrt(dx * dx + dy * dy) / c.width;
            // A whole number of waves round the circle gives 28 equal sectors and no seam where
            // atan2 jumps from pi to -pi.
            const bool ray = std::sin(angle * 14) > 0;
            Colour col = ray ? hex(255, 120, 40) : hex(230, 60, 70);
            // The edges run high to low, so the yellow is strongest at the centre and gone at 0.25
            // of the width.
            col = mix(col, hex(255, 230, 120), smoothstep(0.25f, 0.0f, r));
            col = mix(col, hex(60, 20, 70), smoothstep(0.35f, 0.8f, r));
            // A dark band for the small print.
            if (y > c.height * 0.66f) col = mix(col, hex(20, 12, 36), 0.85f);
            c.at(x, y) = col;
        }
    const int w = c.width;
    const Colour ink = hex(255, 250, 235), shadow = hex(40, 10, 40);
    drawTextCentred(c, Party::name, {"Impact", w / 6, true}, w / 2, c.height * 24 / 100, ink, w / 128,
                    shadow);
    drawTextCentred(c, "INVITATION", {"Verdana", w / 18, true, false, w / 64}, w / 2,
                    c.height * 48 / 100, hex(60, 20, 60));
    drawTextCentred(c, Party::dates, {"Arial", w / 14, true}, w / 2, c.height * 71 / 100, ink);
    drawTextCentred(c, Party::place, {"Arial", w / 20, false}, w / 2, c.height * 81 / 100,
                    hex(255, 200, 120));
    drawTextCentred(c, Party::motto, {"Verdana", w / 30, false}, w / 2, c.height * 90 / 100,
                    hex(200, 190, 230));
}
