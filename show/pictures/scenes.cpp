// Rendered scenes: a ray-marched landscape, ray-traced mirror spheres and a
// harbour skyline at night.
#include "catalogue.h"

#include <algorithm>
#include <vector>

namespace {

struct V3 {
    float x, y, z;
};
V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 operator*(V3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
float dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V3 cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
// The vector must not be zero, since its length is a divisor.
V3 normalised(V3 a) { return a * (1 / std::sqrt(dot(a, a))); }

// A camera: the ray through pixel (px, py).
struct Camera {
    V3 eye, forward, right, up;
    float zoom;
    // The view must not be straight up or down: forward would be parallel to the world's up axis
    // and the cross product zero. The last cross needs no normalising, as right and forward are
    // perpendicular unit vectors.
    Camera(V3 eye, V3 target, float zoom) : eye(eye), zoom(zoom) {
        forward = normalised(target - eye);
        right = normalised(cross(forward, {0, 1, 0}));
        up = cross(right, forward);
    }
    // Goes through the pixel's centre, with v running from 1 at the top to -1 at the bottom and u
    // widened by the aspect ratio. A larger zoom narrows the view: 1.6 gives about 32 degrees from
    // the centre to the top edge. The result has unit length, which the sphere test relies on.
    V3 ray(const Canvas& c, int px, int py) const {
        const float u = ((px + 0.5f) / c.width * 2 - 1) * c.width / c.height;
        const float v = 1 - (py + 0.5f) / c.height * 2;
        return normalised(forward * zoom + right * u + up * v);
    }
};

// Terrain heights on a grid, looked up bilinearly.
struct HeightField {
    int n;
    float cell;
    std::vector<float> h;
    HeightField(int n, float cell) : n(n), cell(cell), h(size_t(n) * n) {
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) {
                const float x = i * cell * 0.045f, z = j * cell * 0.045f;
                // Folding the noise about 0.5 turns its middle values into crests, and squaring
                // sharpens them. Noise 0.5 with base 0.5 gives 9 + 3 - 4 = 8; noise 0.25 gives a
                // ridge of 0.5 and a height of 1.25.
                const float ridge = 1 - std::fabs(fractalNoise(x, z, 6, 41) * 2 - 1);
                const float base = fractalNoise(x * 0.5f + 3, z * 0.5f, 4, 7);
                h[size_t(j) * n + i] = (ridge * ridge * 9 + base * 6) - 4;
            }
    }
    // Positions outside the grid take the height at its border. Clamping to n - 2 keeps the
    // neighbours at i + 1 and j + 1 inside the array. With cell 0.25, x = 10.1 gives gx = 40.4, so
    // i = 40 and fx = 0.4.
    float at(float x, float z) const {
        float gx = x / cell, gz = z / cell;
        gx = std::clamp(gx, 0.0f, float(n - 2));
        gz = std::clamp(gz, 0.0f, float(n - 2));
        const int i = int(gx), j = int(gz);
        const float fx = gx - i, fz = gz - j;
        const float* r0 = &h[size_t(j) * n + i];
        const float* r1 = r0 + n;
        return (r0[0] + (r0[1] - r0[0]) * fx) + ((r1[0] + (r1[1] - r1[0]) * fx) - (r0[0] + (r0[1] - r0[0]) * fx)) * fz;
    }
};

}  // namespace

void renderLandscape(Canvas& c) {
    const HeightField field(384, 0.25f);
    const Camera cam({40, 9.5f, 2}, {44, 3.0f, 40}, 1.6f);
    const V3 sun = normalised({-0.75f, 0.35f, 0.55f});
    const float waterLevel = 1.6f;
    const Colour skyLow = hex(250, 160, 100), skyHigh = hex(40, 55, 120), fogColour = hex(200, 150, 135);
    // Expects a unit direction. It serves both the rays that miss the ground and the lake's
    // reflections, so the two match.
    auto skyColour = [&](V3 d) {
        Colour sky = mix(skyLow, skyHigh, std::pow(clamp01(d.y * 2.2f + 0.05f), 0.6f));
        const float sunAmount = std::max(0.0f, dot(d, sun));
        return sky + hex(255, 210, 150) * (std::pow(sunAmount, 6.0f) * 0.5f);
    };
    for (int py = 0; py < c.height; ++py)
        for (int px = 0; px < c.width; ++px) {
            const V3 d = cam.ray(c, px, py);
            float t = 0.2f;
            bool hit = false;
            // Marches until the ray comes close to the ground; running out of steps or passing 90
            // units counts as sky.
            for (int step = 0; step < 220 && t < 90; ++step) {
                const V3 p = cam.eye + d * t;
                // Taking the higher of terrain and water makes the lake a flat surface for the
                // march.
                const float ground = std::max(field.at(p.x, p.z), waterLevel);
                const float above = p.y - ground;
                // The tolerance grows with distance, as a far pixel covers more ground: 0.5 units
                // at t = 50.
                if (above < 0.01f * t) {
                    hit = true;
                    break;
                }
                // Height above the ground is not the distance to the nearest slope, so only 0.4 of
                // it is stepped to avoid jumping through ridges. The minimum keeps grazing rays
                // moving.
                t += std::max(0.03f, above * 0.4f);
            }
            if (!hit) {
                c.at(px, py) = skyColour(d);
                continue;
            }
            const V3 p = cam.eye + d * t;
            Colour col;
            if (field.at(p.x, p.z) <= waterLevel) {
                // The lake mirrors the sky, rippled, darker where it looks down.
                const float ripple = (valueNoise(p.x * 3, p.z * 12, 9) - 0.5f) * 0.08f;
                // Flipping y mirrors the ray in level water; the ripple only tilts it sideways.
                const V3 r = normalised({d.x + ripple, -d.y, d.z});
                const float fresnel = 0.35f + 0.65f * std::pow(1 - std::fabs(d.y), 5.0f);
                col = mix(hex(20, 30, 50), skyColour(r), fresnel);
            } else {
                const float e = 0.05f;
                // Height differences across 2e on each axis give the normal, with 2e as its y
                // part. Flat ground gives (0, 1, 0) after normalising.
                const V3 n = normalised({field.at(p.x - e, p.z) - field.at(p.x + e, p.z), 2 * e,
                                         field.at(p.x, p.z - e) - field.at(p.x, p.z + e)});
                // This is 1 on level ground and falls towards 0 as it steepens, so grass takes the
                // flatter parts and rock the steep ones.
                const float slope = n.y;
                const float detail = 0.8f + 0.4f * fractalNoise(p.x * 1.5f, p.z * 1.5f, 4, 3);
                Colour ground = mix(hex(110, 90, 75), hex(80, 115, 55), smoothstep(0.72f, 0.9f, slope));
                ground = mix(ground, hex(245, 240, 245), smoothstep(7.5f, 9.0f, p.y + (1 - slope) * 2));
                ground = ground * detail;
                const float light = std::max(0.0f, dot(n, sun));
                // The second term is a constant bluish light that keeps slopes facing away from
                // the sun from going black.
                col = ground * (light * 1.3f) * hex(255, 210, 170) + ground * hex(70, 80, 130) * 0.4f;
            }
            // Fog reaches half strength at about t = 23.
            const float fog = 1 - std::exp(-t * 0.03f);
            c.at(px, py) = mix(col, fogColour, fog);
        }
}

void renderSpheres(Canvas& c) {
    struct Ball {
        V3 centre;
        float radius;
        Colour colour;
    };
    const Ball balls[] = {
        {{0, 1, 0}, 1, hex(230, 80, 60)},
        {{-2.3f, 0.7f, 0.8f}, 0.7f, hex(70, 160, 240)},
        {{2.1f, 0.8f, 1.2f}, 0.8f, hex(250, 200, 60)},
        {{0.9f, 0.4f, -1.7f}, 0.4f, hex(120, 230, 120)},
    };
    const V3 light = normalised({-0.6f, 1, -0.4f});
    const Camera cam({0, 2.2f, -6}, {0, 0.8f, 0}, 1.7f);
    // A lambda cannot name itself here, so it is passed in as self, and the recursion needs the
    // stated return type. Each bounce lowers depth, and at 0 no further ray is sent. d must have
    // unit length.
    auto trace = [&](V3 o, V3 d, int depth, auto& self) -> Colour {
        float best = 1e9f;
        int which = -1;
        // The bound must match the number of balls.
        for (int i = 0; i < 4; ++i) {
            const V3 oc = o - balls[i].centre;
            // With d of unit length the quadratic is t * t + 2 * b * t + q = 0, and the smaller
            // root is the near side. From (0, 1, -6) along +z to the first ball: b = -6, q = 35,
            // disc = 1, t = 5. The 0.001 limit stops a reflected ray from hitting the surface it
            // leaves.
            const float b = dot(oc, d), q = dot(oc, oc) - balls[i].radius * balls[i].radius;
            const float disc = b * b - q;
            if (disc <= 0) continue;
            const float t = -b - std::sqrt(disc);
            if (t > 0.001f && t < best) {
                best = t;
                which = i;
            }
        }
        // The floor is the plane y = 0, met only by rays going down; 1e9 stands for no hit.
        const float floorT = d.y < 0 ? -o.y / d.y : 1e9f;
        if (which < 0 && floorT >= 1e9f)
            return mix(hex(200, 220, 250), hex(40, 60, 130), clamp01(d.y * 1.5f));
        // The same test towards the light, where one ball in the way is enough. The discriminant
        // is checked first, so the root is never taken of a negative number.
        auto shadowed = [&](V3 p) {
            for (const Ball& b : balls) {
                const V3 oc = p - b.centre;
                const float bb = dot(oc, light), q = dot(oc, oc) - b.radius * b.radius;
                if (bb * bb - q > 0 && -bb - std::sqrt(bb * bb - q) > 0.001f) return true;
            }
            return false;
        };
        if (which < 0 || floorT < best) {
            const V3 p = o + d * floorT;
            // Floor, not truncation, keeps the tiles around zero the same size as the others. For
            // x = -0.5, z = 0.5 the sum is -1, which is odd, so the tile is light.
            const bool check = (int(std::floor(p.x)) + int(std::floor(p.z))) & 1;
            Colour col = check ? hex(230, 230, 220) : hex(40, 40, 50);
            col = col * (shadowed(p) ? 0.35f : 1.0f);
            const float fade = std::exp(-floorT * 0.04f);
            col = mix(hex(170, 190, 230), col, fade);
            if (depth > 0) col = mix(col, self(p, V3{d.x, -d.y, d.z}, depth - 1, self), 0.15f);
            return col;
        }
        const Ball& b = balls[which];
        const V3 p = o + d * best;
        const V3 n = (p - b.centre) * (1 / b.radius);
        const float diffuse = shadowed(p) ? 0 : std::max(0.0f, dot(n, light));
        // Mirrors d about the normal and keeps its unit length, so the result can be traced again.
        const V3 r = d - n * (2 * dot(d, n));
        const float specular = std::pow(std::max(0.0f, dot(r, light)), 60.0f);
        Colour col = b.colour * (0.12f + 0.8f * diffuse) + Colour{1, 1, 1} * specular;
        if (depth > 0) col = mix(col, self(p, r, depth - 1, self), 0.35f);
        return col;
    };
    for (int py = 0; py < c.height; ++py)
        for (int px = 0; px < c.width; ++px) c.at(px, py) = trace(cam.eye, cam.ray(c, px, py), 3, trace);
}

// The upper part must be finished before the water, which copies its pixels from there.
void renderHarbour(Canvas& c) {
    const int horizon = c.height * 62 / 100;
    // Sky, moon and stars.
    for (int y = 0; y < horizon; ++y)
        for (int x = 0; x < c.width; ++x) {
            const float t = float(y) / horizon;
            Colour col = mix(hex(8, 10, 40), hex(60, 40, 90), t * t);
            if (hash01(x, y, 77) > 0.997f && t < 0.8f) col = col + Colour{0.8f, 0.8f, 0.9f};
            const float mx = x - c.width * 0.78f, my = y - c.height * 0.16f;
            const float md = std::sqrt(mx * mx + my * my) / (c.width * 0.05f);
            if (md < 1) col = mix(col, hex(250, 245, 220), smoothstep(1.0f, 0.9f, md));
            else col = col + hex(60, 60, 90) * (0.25f / (md * md));
            c.at(x, y) = col;
        }
    // Buildings: columns of blocks with lit windows; the hall with its dome
    // in the middle.
    std::vector<int> roof(c.width, horizon);
    int x = 0;
    for (int k = 0; x < c.width; ++k) {
        const int w = 14 + int(hash01(k, 1, 5) * 34);
        const int h = 20 + int(hash01(k, 2, 5) * 90);
        for (int i = x; i < std::min(c.width, x + w); ++i) roof[i] = horizon - h;
        x += w;
    }
    const int hallCentre = c.width / 2, hallHalf = c.width / 9;
    for (int i = hallCentre - hallHalf; i < hallCentre + hallHalf; ++i) {
        // u runs from -1 to 1 across the hall and the root traces a half ellipse, 45 pixels high
        // on walls of 70. The top is thus 115 above the horizon, 7 below the lantern's centre.
        const float u = float(i - hallCentre) / hallHalf;
        roof[i] = horizon - 70 - int(std::sqrt(std::max(0.0f, 1 - u * u)) * 45);
    }
    for (int i = 0; i < c.width; ++i)
        for (int y = roof[i]; y < horizon; ++y) {
            const bool hall = std::abs(i - hallCentre) < hallHalf;
            Colour col = hall ? hex(30, 24, 40) : hex(14, 14, 26);
            const bool window = (i % 6 < 3) && (y % 8 < 4) && y > roof[i] + 4;
            // Dividing by the window spacing gives all pixels of a window the same hash, so it is
            // lit or dark as a whole. The lower threshold lights more of the hall's windows.
            if (window && hash01(i / 6, y / 8, hall ? 12 : 13) > (hall ? 0.2f : 0.6f))
                col = hall ? hex(255, 200, 110) : hex(230, 190, 120);
            c.at(i, y) = col;
        }
    // The hall's lantern on top of the dome.
    for (int y = 0; y < horizon; ++y)
        for (int i = 0; i < c.width; ++i) {
            const float lx = i - hallCentre, ly = y - (horizon - 122);
            const float d = std::sqrt(lx * lx + ly * ly);
            c.at(i, y) = c.at(i, y) + hex(255, 180, 80) * (6 / (d + 6)) * 0.5f;
        }
    // Water: the scene mirrored, rippled and darkened.
    for (int y = horizon; y < c.height; ++y) {
        const float depth = float(y - horizon) / (c.height - horizon);
        for (int i = 0; i < c.width; ++i) {
            // The sideways shift grows from 1 pixel at the horizon to nearly 7 at the bottom.
            const int wobble = int(std::sin(y * 0.9f + std::sin(i * 0.05f) * 2) * (1 + depth * 6));
            const int sx = std::clamp(i + wobble, 0, c.width - 1);
            // The first water row copies the row just above the horizon, and later rows go further
            // up. Sources stay above the horizon and writes below it, so working in place never
            // reads water already drawn.
            const int sy = std::clamp(2 * horizon - y - 1, 0, horizon - 1);
            c.at(i, y) = mix(c.at(sx, sy) * 0.6f, hex(5, 10, 30), depth * 0.7f);
        }
    }
}
