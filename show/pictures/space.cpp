// Pictures of space and fractals: the ringed planet, Mandelbrot and Julia.
#include "catalogue.h"

#include <algorithm>
#include <complex>

namespace {

// Local to this source file by the unnamed namespace, so the V3 in scenes.cpp does not clash with
// it.
struct V3 {
    float x, y, z;
};
float dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V3 normalised(V3 a) {
    const float l = std::sqrt(dot(a, a));
    return {a.x / l, a.y / l, a.z / l};
}

// Stars and a faint nebula for backgrounds.
Colour starfield(float u, float v, int px, int py, uint32_t seed) {
    const float cloud = fractalNoise(u * 3, v * 3, 5, seed);
    Colour c = mix(hex(4, 4, 14), hex(40, 16, 60), smoothstep(0.45f, 0.8f, cloud) * 0.8f);
    c = mix(c, hex(16, 40, 70), smoothstep(0.55f, 0.9f, fractalNoise(u * 5 + 7, v * 5, 4, seed + 9)) * 0.5f);
    // One hash per pixel decides both whether there is a star and its brightness: 0.998 gives half
    // white. The seed offsets keep the stars and the two cloud layers from sharing a pattern.
    const float s = hash01(px, py, seed + 3);
    if (s > 0.996f) c = c + Colour{1, 1, 1} * ((s - 0.996f) / 0.004f);
    return c;
}

// A cosine palette: a + b cos(2 pi (c t + d)).
Colour palette(float t, Colour d) {
    const float k = 6.2831853f;
    return {0.5f + 0.5f * std::cos(k * (t + d.r)), 0.5f + 0.5f * std::cos(k * (t + d.g)),
            0.5f + 0.5f * std::cos(k * (t + d.b))};
}

}  // namespace

// The view is parallel along z, so a pixel's x and y are also those of the surface point, and
// larger z is nearer to the viewer. Sky, planet and ring are composed in that order for each
// pixel.
void renderPlanet(Canvas& c) {
    const float radius = 0.58f;
    const V3 centre{0.08f, 0.06f, 0};
    const V3 sun = normalised({-0.7f, 0.55f, 0.6f});
    const V3 ringNormal = normalised({0.25f, 1.0f, 0.35f});
    for (int py = 0; py < c.height; ++py)
        for (int px = 0; px < c.width; ++px) {
            const float x = (px + 0.5f) / c.width * 2 - 1, y = 1 - (py + 0.5f) / c.height * 2;
            Colour col = starfield(x, y, px, py, 17);
            // The sphere, seen along -z.
            const float dx = x - centre.x, dy = y - centre.y;
            const float d2 = dx * dx + dy * dy;
            // Lies behind every ring point that is drawn, so the ring shows wherever there is no
            // sphere.
            float sphereZ = -10;
            if (d2 < radius * radius) {
                sphereZ = std::sqrt(radius * radius - d2);
                const V3 n{dx / radius, dy / radius, sphereZ / radius};
                // Longitude and latitude come from the normal, so the noise and bands follow the
                // globe instead of the screen.
                const float lon = std::atan2(n.x, n.z), lat = std::asin(n.y);
                const float land = fractalNoise(lon * 2.2f + 5, lat * 3.1f, 6, 5);
                const float bands = 0.5f + 0.5f * std::sin(lat * 14 + land * 5);
                Colour surface = land > 0.52f
                                     ? mix(hex(70, 120, 60), hex(170, 140, 90), smoothstep(0.52f, 0.7f, land))
                                     : mix(hex(10, 40, 110), hex(30, 90, 160), bands * 0.6f);
                surface = mix(surface, Colour{1, 1, 1}, smoothstep(0.75f, 0.95f, std::fabs(n.y)));
                const float light = std::max(0.0f, dot(n, sun));
                col = surface * (0.06f + 1.05f * light);
                // n.z is 1 at the disc's centre and 0 at its edge, so the bluish rim appears only
                // near the outline.
                const float rim = std::pow(1 - n.z, 3.0f);
                col = col + hex(90, 150, 255) * (rim * (0.3f + light));
            } else if (d2 < (radius * 1.08f) * (radius * 1.08f)) {
                // Falls from 1 at the planet's edge to 0 at 1.08 radii.
                const float glow = 1 - (std::sqrt(d2) - radius) / (radius * 0.08f);
                col = col + hex(60, 110, 230) * (glow * glow * 0.7f);
            }
            // The ring plane through the centre: z where the view ray meets it.
            const float rz = -(ringNormal.x * dx + ringNormal.y * dy) / ringNormal.z;
            const V3 onRing{dx, dy, rz};
            const float r = std::sqrt(dot(onRing, onRing)) / radius;
            if (r > 1.35f && r < 2.15f && (rz > sphereZ || d2 > radius * radius)) {
                const float band = 0.5f + 0.5f * std::sin(r * 60) * std::sin(r * 23 + 1);
                const float density = smoothstep(1.35f, 1.45f, r) * (1 - smoothstep(2.0f, 2.15f, r)) *
                                      (0.35f + 0.55f * band);
                const Colour ringColour = mix(hex(200, 170, 130), hex(240, 220, 190), band);
                col = mix(col, ringColour, density * 0.85f);
            }
            c.at(px, py) = col;
        }
}

void renderMandelbrot(Canvas& c) {
    const double cx = -0.7436438870, cy = 0.1318259042, span = 0.0042;
    const int maxIterations = 700;
    for (int py = 0; py < c.height; ++py)
        for (int px = 0; px < c.width; ++px) {
            const std::complex<double> z0(cx + (px / double(c.width) - 0.5) * span,
                                          cy + (py / double(c.height) - 0.5) * span);
            std::complex<double> z = 0;
            int i = 0;
            // std::norm is the squared magnitude, so the loop stops at |z| = 16. Going well past 2
            // makes the smoothing below more even.
            while (i < maxIterations && std::norm(z) < 256) {
                z = z * z + z0;
                ++i;
            }
            if (i == maxIterations) {
                c.at(px, py) = hex(5, 0, 15);
                continue;
            }
            // Turns the whole step count into a continuous one. An exit at norm 256 gives i - 1
            // and one at 65536 gives i - 2, so overshooting by one squaring cancels one extra step
            // and no colour rings show.
            const double smooth = i + 1 - std::log2(std::log2(std::norm(z)) / 2);
            c.at(px, py) = palette(float(smooth * 0.02), {0.0f, 0.1f, 0.2f}) *
                           (0.3f + 0.7f * float(std::min(1.0, smooth / 60)));
        }
}

void renderJulia(Canvas& c) {
    // Here the added constant is fixed and the pixel supplies the starting z, the reverse of the
    // Mandelbrot loop.
    const std::complex<double> k(-0.8, 0.156);
    const int maxIterations = 300;
    for (int py = 0; py < c.height; ++py)
        for (int px = 0; px < c.width; ++px) {
            std::complex<double> z((px / double(c.width) - 0.5) * 3.0,
                                   (py / double(c.height) - 0.5) * 3.0);
            int i = 0;
            while (i < maxIterations && std::norm(z) < 64) {
                z = z * z + k;
                ++i;
            }
            // Points that never escape get 0, which leaves the plain dark colour in the mix; the
            // palette takes over fully once t reaches a third.
            const float t = i == maxIterations ? 0 : float(i + 1 - std::log2(std::log2(std::norm(z)) / 2)) / 40;
            c.at(px, py) = mix(hex(2, 6, 20), palette(t, {0.55f, 0.6f, 0.7f}), std::min(1.0f, t * 3));
        }
}
