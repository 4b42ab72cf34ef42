// The application's icon: a ringed planet on a transparent ground, drawn
// with 4 x 4 samples a pixel; RGBA8, top row first, straight alpha.
#include "catalogue.h"

std::vector<uint8_t> renderIcon(int size) {
    std::vector<uint8_t> out(size_t(size) * size * 4, 0);
    const int n = 4;
    const float tilt = 0.42f, ringInner = 0.62f, ringOuter = 0.92f;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            Colour sum{};
            float cover = 0;
            for (int k = 0; k < n * n; ++k) {
                // Sample position in -1..1, y upwards.
                const float u = ((x + (k % n + 0.5f) / n) / size) * 2 - 1;
                const float v = 1 - ((y + (k / n + 0.5f) / n) / size) * 2;
                // The ring: an ellipse band, tilted; its far half hides behind the planet.
                const float ru = u * std::cos(tilt) + v * std::sin(tilt);
                const float rv = (v * std::cos(tilt) - u * std::sin(tilt)) / 0.32f;
                const float r = std::sqrt(ru * ru + rv * rv);
                const bool onRing = r > ringInner && r < ringOuter;
                const float planetRadius = 0.56f;
                const float d = std::sqrt(u * u + v * v);
                const bool onPlanet = d < planetRadius;
                Colour c;
                bool hit = true;
                if (onRing && (rv < 0 || !onPlanet)) {
                    const float band = 0.75f + 0.25f * std::sin(r * 40);
                    c = hex(236, 196, 120) * band;
                } else if (onPlanet) {
                    // Lit from the upper left; bands of ocean and land.
                    const float z = std::sqrt(planetRadius * planetRadius - d * d) / planetRadius;
                    const float light = clamp01(0.25f + 0.85f * (-0.5f * u + 0.6f * v + 0.62f * z) / planetRadius);
                    const float land = smoothstep(0.48f, 0.56f, fractalNoise(u * 3 + 7, v * 3 + 2, 3, 11));
                    c = mix(hex(40, 100, 200), hex(70, 160, 80), land) * light;
                } else {
                    hit = false;
                }
                if (hit) {
                    sum = sum + c;
                    cover += 1;
                }
            }
            uint8_t* p = &out[(size_t(y) * size + x) * 4];
            if (cover > 0) {
                const Colour c = sum * (1 / cover);
                p[0] = uint8_t(clamp01(c.r) * 255 + 0.5f);
                p[1] = uint8_t(clamp01(c.g) * 255 + 0.5f);
                p[2] = uint8_t(clamp01(c.b) * 255 + 0.5f);
            }
            p[3] = uint8_t(cover / (n * n) * 255 + 0.5f);
        }
    return out;
}
