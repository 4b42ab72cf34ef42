// The main show's Scenes: the planet and its moon, the logo and its torus,
// the harbour city, the sculptures, the trophy and the blobs. Between them
// they use every generator and every mesh operator.
#include "main_show.h"

#include "anim/random.h"

#include <algorithm>
#include <cmath>

namespace MainShow {

namespace {

void planetScenes(ShowBuilder& show) {
    show.scene("planet").sphere(24, 36).texture("planet/surface").scale(2);
    show.scene("ring")
        .ring(72, 0.34f)
        .texture("planet/ring")
        .blend(meshAlpha)
        .colour(rgba(255, 240, 220, 210))
        .scale(5.2f);
    show.scene("moon").sphere(12, 18).texture("planet/moon").scale(0.55f);
    // A sun: a glowing ball with a halo around it.
    auto& sun = show.scene("sun");
    sun.sphere(10, 16).colour(rgba(255, 210, 120)).envTexture("planet/sky").scale(1.2f);
    sun.grid(1, 1).texture("halo").blend(meshGlow).colour(rgba(255, 190, 90)).flipNormals()
        .rotate({1, 0, 0}, 90)
        .scale(4.5f);
}

// The logo's ring: a chrome torus, and gems to circle it.
void logoScenes(ShowBuilder& show) {

    auto& torus = show.scene("torus");
    Obj spine = torus.arcPath(40, 360);
    Obj profile = torus.arcPath(14, 360);
    profile.scale(0.22f);
    torus.sweep(spine, profile).texture("city/chrome").envTexture("planet/sky").repeat(4, 1);

    // An octahedron gem as a raw mesh with per-face coordinates.
    auto& gem = show.scene("gem");
    std::vector<RawMeshVertex> v = {
        {0, 0.6f, 0, {0, 127, 0}, 64, 0},   {0.35f, 0, 0, {127, 0, 0}, 0, 64},
        {0, 0, 0.35f, {0, 0, 127}, 64, 64}, {-0.35f, 0, 0, {-127, 0, 0}, 127, 64},
        {0, 0, -0.35f, {0, 0, -127}, 64, 127}, {0, -0.6f, 0, {0, -127, 0}, 64, 127},
    };
    std::vector<RawMeshFace> f;
    const int ring[4] = {1, 2, 3, 4};
    for (int k = 0; k < 4; ++k) {
        const int16_t a = int16_t(ring[k]), b = int16_t(ring[(k + 1) % 4]);
        f.push_back({{0, b, a}, {128, 0, 255, 255, 0, 255}});
        f.push_back({{5, a, b}, {128, 255, 0, 0, 255, 0}});
    }
    gem.rawMesh(v, f, true).texture("city/neon").envTexture("planet/sky").flatShading();
}

// Harbour city: towers on a street grid, roofs, a park of grass blades and
// quay lamps. Two marker objects (types 8 and 9) carry no geometry.
void cityScene(ShowBuilder& show) {
    auto& city = show.scene("city");
    // The ground goes on far past the streets, dark, into the fog.
    city.grid(4, 4).colour(rgba(26, 22, 44)).scale(240, 1, 240).move(0, -0.05f, 0);
    city.grid(8, 8).texture("city/street").repeat(6, 6).scale(24, 1, 24);
    seedRandom(31);
    const Rgba roof = rgba(34, 30, 52);
    for (int i = -3; i <= 3; ++i)
        for (int j = -3; j <= 3; ++j) {
            if (i == 0 && j == 0) continue;
            if (std::abs(i) <= 1 && std::abs(j) <= 1 && (i + j) % 2 == 0) continue;
            const float h = 1.5f + float(nextRandom() % 100) / 18.0f;
            const float x = i * 3.2f, z = j * 3.2f;
            // About a storey of windows per 0.3 units of height.
            const int storeys = std::max(1, int(h / 2.4f + 0.5f));
            if ((i * 7 + j * 3) % 5 == 0) {
                // A round tower: a stepped top, a mast and a light on it.
                city.cylinder(16, 1, false).texture("city/windows").repeat(4, storeys)
                    .scale(1.7f, h, 1.7f).move(x, h / 2, z);
                city.cylinder(16, 1, true).colour(roof).scale(1.8f, 0.2f, 1.8f).move(x, h + 0.1f, z);
                city.cylinder(16, 1, true).colour(roof).envTexture("planet/sky")
                    .scale(1.1f, 0.5f, 1.1f).move(x, h + 0.45f, z);
                city.cylinder(6, 1, false).colour(rgba(200, 200, 220)).scale(0.06f, 1.6f, 0.06f)
                    .move(x, h + 1.5f, z);
                city.sphere(6, 8).colour(rgba(255, 90, 200)).scale(0.22f).move(x, h + 2.35f, z);
            } else {
                // A block: windows on its sides only, a dark roof with a
                // rim and a plant house on it.
                const float w = 1.6f + float(nextRandom() % 3) * 0.2f;
                city.cylinder(4, 1, false).texture("city/windows").repeat(4, storeys)
                    .rotate({0, 1, 0}, 45).scale(w * 1.414f, h, w * 1.414f).move(x, h / 2, z);
                city.cube().colour(roof).scale(w + 0.12f, 0.14f, w + 0.12f).move(x, h + 0.07f, z);
                if (int(h) % 2 == 0)
                    city.cube().colour(rgba(60, 56, 84)).envTexture("planet/sky")
                        .scale(w * 0.4f, 0.45f, w * 0.5f).move(x + 0.2f, h + 0.36f, z - 0.2f);
            }
        }
    // The park in the middle: grass blades scattered on a subdivided grid.
    Obj lawn = city.grid(4, 4).texture("city/grass").scale(4, 1, 4).move(0, 0.02f, 0);
    city.subdivide(lawn, 1, false);
    city.scatter(lawn, 0.25f, 2, 0.5f).texture("city/grass");
    // Neon rings over the crossing.
    city.ring(48, 0.4f).texture("city/neon").blend(meshGlow).rotate({1, 0, 0}, 90).scale(3.4f)
        .move(0, 3.2f, 0);
    ObjectRecord marker;
    marker.type = ObjectType(8);
    city.add(marker);
    marker.type = ObjectType(9);
    city.add(marker);
}

// Sculptures: a star-shaped supershape, a shell, a rounded cube (a cube
// subdivided the butterfly way) and a textured floor.
void sculptureScenes(ShowBuilder& show) {
    show.scene("star")
        .supershape(supershapeSphere(6, 0.6f, 1.2f, 1.2f, 64, 32))
        .texture("city/chrome")
        .envTexture("planet/sky")
        .scale(1.6f);
    SupershapeParams shell = supershapeSphere(3, 4, 10, 10, 80, 20);
    shell.spherical = 0;
    shell.torusRadius = 1.2f;
    shell.growthMode = 2;
    shell.growthFactor = 0.5f;
    shell.growthRate = 0.12f;
    shell.phiStart = 0;
    shell.phiEnd = 720;
    show.scene("shell").supershape(shell).texture("plasma").envTexture("planet/sky").scale(0.2f);
    auto& rounded = show.scene("rounded");
    Obj box = rounded.cube().texture("city/neon").envTexture("planet/sky");
    rounded.subdivide(box, 2, true);
    show.scene("floor").grid(16, 16).texture("city/street").repeat(4, 4).scale(30, 1, 30);
    // The finale's sea: a wide glossy grid reflecting the sky.
    show.scene("sea").grid(24, 24).texture("finale/sea").repeat(4, 4)
        .scale(110, 1, 110);
}

// The trophy: a cup (a wall and a round bottom) with a rolled rim, arched
// handles swept along half circles, a stem with a knob and a two-step
// plinth of dark stone with a gold band.
void trophyScene(ShowBuilder& show) {
    const Rgba gold = rgba(255, 205, 110);
    auto& t = show.scene("trophy");
    t.cylinder(24, 2, false).colour(gold).envTexture("planet/sky").scale(1.1f, 0.7f, 1.1f)
        .move(0, 1.75f, 0);
    t.sphere(16, 24).colour(gold).envTexture("planet/sky").scale(1.1f, 0.9f, 1.1f).move(0, 1.4f, 0);
    Obj rimSpine = t.arcPath(32, 360);
    Obj rimProfile = t.arcPath(8, 360);
    rimProfile.scale(0.07f);
    t.sweep(rimSpine, rimProfile).colour(gold).envTexture("planet/sky").scale(1.1f).move(0, 2.1f, 0);
    t.cylinder(16, 2, true).colour(gold).envTexture("planet/sky").scale(0.14f, 0.75f, 0.14f)
        .move(0, 0.5f, 0);
    t.sphere(12, 16).colour(rgba(255, 220, 120)).envTexture("planet/sky").scale(0.28f)
        .move(0, 0.55f, 0);
    t.cylinder(24, 1, true).colour(gold).envTexture("planet/sky").scale(0.55f, 0.12f, 0.55f)
        .move(0, 0.06f, 0);
    t.cylinder(24, 1, true).colour(rgba(40, 30, 50)).envTexture("planet/sky").scale(0.8f, 0.3f, 0.8f)
        .move(0, -0.15f, 0);
    t.cylinder(24, 1, true).colour(gold).envTexture("planet/sky").scale(0.84f, 0.06f, 0.84f)
        .move(0, -0.32f, 0);
    // A handle: half a circle, upright, on the cup's side; a group draws it
    // once more mirrored to the other side.
    Obj spine = t.arcPath(16, 180);
    spine.scale(0.7f).rotate({1, 0, 0}, 90).rotate({0, 0, 1}, -90).move(0.5f, 1.65f, 0);
    Obj profile = t.arcPath(8, 360);
    profile.scale(0.07f);
    Obj handle = t.sweep(spine, profile).colour(gold).envTexture("planet/sky");
    Obj other = t.group({handle});
    setObjectMatrix(other.record(), matrixScaling(-1, 1, 1));
}

// The competitions' own pieces: a big chrome flower for the demo, a
// sea-shell for the 64k, a cluster of gems for the 4k, a lattice block for
// oldschool, a speaker cone for music, a pixel cube for graphics.
void compoScenes(ShowBuilder& show) {
    show.scene("flower")
        .supershape(supershapeSphere(7, 0.3f, 1.7f, 1.7f, 64, 32))
        .texture("city/chrome")
        .envTexture("planet/sky")
        .scale(1.9f);
    auto& speaker = show.scene("speaker");
    Obj cone = speaker.cone(32, false, 3).texture("city/street").envTexture("planet/sky");
    cone.rotate({1, 0, 0}, 90).scale(1.6f, 1.6f, 0.9f);
    Obj rimSpine = speaker.arcPath(40, 360);
    Obj rimProfile = speaker.arcPath(10, 360);
    rimProfile.scale(0.16f);
    speaker.sweep(rimSpine, rimProfile).texture("city/chrome").envTexture("planet/sky")
        .rotate({1, 0, 0}, 90).scale(1.65f).move(0, 0, 0.45f);
    speaker.sphere(12, 18).texture("city/neon").envTexture("planet/sky").scale(0.45f, 0.45f, 0.3f)
        .move(0, 0, -0.1f);
    auto& pixels = show.scene("pixels");
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            if ((i == 0 || i == 3) && (j == 0 || j == 3)) continue;
            pixels.cube().texture("city/neon").envTexture("planet/sky").scale(0.46f)
                .move(0.5f * float(i) - 0.75f, 0.5f * float(j) - 0.75f, ((i + j) % 2) * 0.25f);
        }
    auto& lattice = show.scene("lattice");
    for (int k = 0; k < 3; ++k) {
        lattice.cube().texture("city/windows").envTexture("planet/sky").scale(2.2f, 0.12f, 0.12f)
            .move(0, 0.7f * float(k - 1), 0);
        lattice.cube().texture("city/windows").envTexture("planet/sky").scale(0.12f, 2.2f, 0.12f)
            .move(0.7f * float(k - 1), 0, 0);
    }
}

// Blobs: a sphere pushed out by a noise texture and smoothed; a second
// one twisted where a grown face selection says, and a wire copy.
void blobScenes(ShowBuilder& show) {
    auto& blob = show.scene("blob");
    Obj b = blob.sphere(18, 28).texture("plasma").envTexture("planet/sky");
    blob.textureDeform(b, "deform", {.mode = 0, .weightChannel = 4, .vector = {0.9f, 0.9f, 0.9f}});
    blob.smooth(b, 2);
    b.scale(1.6f);

    const int grow = show.selectionList({growFrom(40, 5), randomFaces(500, 3, 60, selectToggle)});
    auto& twisted = show.scene("twisted");
    Obj t = twisted.cylinder(16, 12, true).texture("tunnel").envTexture("planet/sky");
    twisted.textureDeform(t, "deform",
                          {.mode = 1, .weightChannel = 0, .vector = {0, 1, 0}, .angle = 2.5f,
                           .selectionMode = 1, .selectionList = grow});
    twisted.textureDeform(t, "deform",
                          {.mode = 2, .weightChannel = 1, .vector = {0.3f, 0, 0.3f},
                           .selectionMode = 2, .selectionList = grow, .stepLimit = 0});
    t.scale(1.2f, 3, 1.2f);
    auto& wire = show.scene("wire");
    wire.sphere(10, 14).wireframe().colour(rgba(120, 255, 230)).scale(3.6f);
}

}  // namespace

void scenes(ShowBuilder& show) {
    planetScenes(show);
    logoScenes(show);
    cityScene(show);
    sculptureScenes(show);
    trophyScene(show);
    compoScenes(show);
    blobScenes(show);
}

}  // namespace MainShow
