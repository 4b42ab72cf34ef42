// The main show's Worlds. Every World has a clip "main" that the score runs
// over its events; cameras are numbered per World.
#include "main_show.h"

namespace MainShow {

namespace {

// A track that jumps to `peak` on each of `beats` even steps of animation
// time and falls back to `rest` over the first third of the step: a clip
// whose 0..1 spans those beats throbs on every one.
TrackRecord beatKeys(int beats, float peak, float rest) {
    std::vector<TrackKeyRecord> k;
    for (int b = 0; b < beats; ++b) {
        k.push_back({float(b) / float(beats), peak});
        k.push_back({(float(b) + 0.35f) / float(beats), rest});
    }
    k.push_back({1, peak});
    return keys(k, LinearInterpolation);
}

EmitterRecord starfield(int count) {
    EmitterRecord e;
    e.life = 0;  // immortal, born in one burst
    e.rate = float(count);
    e.maxParticles = count;
    e.innerRadius = 0.6f;
    e.size = 0.45f;
    e.sizeVariation = 200;
    e.speed = 0;
    e.startColour[0] = 190;
    e.startColour[1] = 210;
    e.colourVariation = 120;
    return e;
}

// The planet with its tilted ring, a moon on an orbit and the sun far off.
void space(ShowBuilder& show) {
    auto& w = show.world("space");
    w.directionalLight({-0.55f, 0.25f, 0.8f}, {rgba(255, 240, 220), rgba(25, 25, 45)});
    // A soft top light so the ring's upper face shows.
    w.directionalLight({0.1f, 1, 0.3f}, {rgba(150, 140, 130), black});
    w.emitter(SphereEmitter, starfield(900)).billboards("glow").blend(meshGlow).scale(160);
    // The sun low in the sky behind the planet, where the opening looks.
    w.scene("sun").at(-34, 13, -70).scale(3);
    auto planet = w.scene("planet").scale(2);
    planet.in("main").spin({{0.1f, 1, 0}, {{0, 0}, {1, 140}}});
    auto tilt = w.group().rotate({0.2f, 0, 1}, 18);
    w.scene("ring").parent(tilt).scale(2).in("main").spin({{0, 1, 0}, {{0, 0}, {1, -40}}});
    auto orbit = w.group().rotate({1, 0, 0}, 8);
    orbit.in("main").spin({{0, 1, 0}, {{0, 30}, {1, 300}}});
    // Inside every camera path, outside the ring.
    w.scene("moon").parent(orbit).at(12, 0, 0).scale(1.6f);

    // Camera 0: the long approach of the opening; 1: round the planet.
    w.camera(0, "approach")
        .eye(pathOf({{0, {1, 4, 23}}, {0.6f, {6, 2.8f, 15}}, {1, {8.5f, 2.2f, 11.5f}}}))
        .target(pathOf({{0, {0, 0, 0}}, {1, {0, 0.5f, 0}}}))
        .fieldOfView(keys({{0, 40}, {1, 50}}, HermiteInterpolation));
    w.camera(1, "orbit")
        .eye(pathOf({{0, {13, 2, 8}}, {0.5f, {2, 3.5f, 13}}, {1, {-11, 1.5f, 8}}}))
        .target(still({0, 0, 0}))
        .roll(keys({{0, -6}, {1, 6}}, LinearInterpolation));
}

// The logo in its chrome torus, gems circling, sparks rising.
void logo(ShowBuilder& show) {
    auto& w = show.world("logo");
    w.directionalLight({0.2f, 0.5f, 1}, {rgba(230, 230, 255), rgba(30, 20, 40)});
    w.pointLight({-5, 2, 4}, {rgba(255, 60, 200), black}, 1, 0.08f, 0);
    w.pointLight({5, -2, 4}, {rgba(40, 220, 255), black}, 1, 0.08f, 0);
    w.emitter(SphereEmitter, starfield(500)).billboards("glow").blend(meshGlow).scale(120);
    // Everything sits above the middle of the picture, so the title below
    // the ring stays clear of it.
    auto lift = w.group().at(0, 3.4f, 0);
    // The torus stands facing the camera behind the logo, turning in its
    // own plane.
    auto upright = w.group().parent(lift).at(0, 0, -1.8f).rotate({1, 0, 0}, 90);
    w.scene("torus").parent(upright).scale(5.5f).in("main").spin({{0, 1, 0}, {{0, 0}, {1, 360}}});
    auto ring = w.group().parent(lift);
    ring.in("main").spin({{0, 0, 1}, {{0, 0}, {1, -180}}});
    for (int k = 0; k < 8; ++k) {
        const float a = float(k) * 0.785398f;
        w.scene("gem").parent(ring).at(4.1f * std::cos(a), 4.1f * std::sin(a), 0.5f).scale(0.8f)
            .in("main").spin({{0, 1, 0}, {{0, float(k * 45)}, {1, float(k * 45 + 720)}}});
    }
    // A wobbling core inside the ring.
    w.scene("rounded").parent(lift).at(0, 0, -1.8f).scale(1.6f).in("main").positionY(
        keys({{0, -0.3f}, {0.3f, 0.3f}, {0.6f, -0.2f}, {1, 0.2f}}, BsplineInterpolation));

    EmitterRecord sparks;
    sparks.life = 70;
    sparks.lifeVariation = 30;
    sparks.rate = 2;
    sparks.maxParticles = 400;
    sparks.size = 0.09f;
    sparks.speed = 0.05f;
    sparks.speedVariation = 0.04f;
    sparks.spread = 360;
    sparks.startColour[2] = 180;
    sparks.endColour[0] = 255;
    sparks.endColour[1] = 60;
    sparks.endColour[2] = 200;
    w.emitter(BoxEmitter, sparks).billboards("sparks").blend(meshGlow).trails(6, 2)
        .at(0, -3.2f, 0).scale(12, 0.5f, 1);

    w.camera(0)
        .eye(pathOf({{0, {0, 0.6f, 24}}, {1, {0, 0, 15}}}))
        .target(still({0, 0, 0}))
        .roll(oscillate(SineOscillator, 4, 1));
    w.camera(1)
        .eye(pathOf({{0, {-9, 4, 15}}, {1, {9, 0, 15}}}))
        .target(still({0, 0.3f, 0}));
}

// The harbour city at night, in fog, with a spot over the park.
void city(ShowBuilder& show) {
    auto& w = show.world("city");
    w.fog(rgba(60, 40, 95), 18, 70);
    w.directionalLight({0.3f, 1, -0.4f}, {rgba(200, 200, 230), rgba(90, 85, 110)});
    w.spotLight({0, 16, 0}, {0, -1, 0}, 30, 8, {rgba(255, 220, 160), rgba(40, 40, 60)});
    // A fill from the south, so the faces towards the cameras read.
    w.directionalLight({-0.3f, 0.4f, 1}, {rgba(120, 110, 150), black});
    w.pointLight({6, 4, 6}, {rgba(255, 60, 180), black}, 1, 0.12f, 0);
    w.pointLight({-7, 4, -5}, {rgba(60, 200, 255), black}, 1, 0.12f, 0);
    w.scene("city");
    EmitterRecord flies;
    flies.life = 160;
    flies.lifeVariation = 60;
    flies.rate = 5;
    flies.maxParticles = 1000;
    flies.size = 0.12f;
    flies.speed = 0.015f;
    flies.spread = 90;
    flies.startColour[2] = 150;
    flies.colourVariation = 60;
    flies.endColour[1] = 150;
    flies.endColour[2] = 60;
    flies.fadeDistance = 1;
    w.emitter(BoxEmitter, flies).billboards("glow").blend(meshGlow).at(0, 2, 0).scale(24, 3, 24)
        .in("main").rate(keys({{0, 3}, {0.5f, 9}, {1, 3}}));

    // 0: the flight in over the roofs; 1: down a street; 2: high circle.
    w.camera(0)
        .eye(pathOf({{0, {-26, 16, -26}}, {0.35f, {-6, 10, -16}}, {0.7f, {12, 7, -4}},
                     {1, {14, 5, 12}}}))
        .target(pathOf({{0, {0, 0, 0}}, {0.5f, {2, 2, 0}}, {1, {0, 3, 0}}}));
    w.camera(1)
        .eye(pathOf({{0, {1.6f, 1.3f, -10.5f}}, {1, {1.6f, 2.4f, 8}}}))
        .target(pathOf({{0, {1.6f, 2.5f, 0}}, {1, {0, 4, 20}}}))
        .fieldOfView(keys({{0, 60}, {1, 70}}, LinearInterpolation));
    w.camera(2)
        .eye(pathOf({{0, {24, 18, 0}}, {0.25f, {0, 18, 24}}, {0.5f, {-24, 18, 0}},
                     {0.75f, {0, 18, -24}}, {1, {24, 18, 0}}}))
        .target(still({0, 1, 0}));
    // 3: for the bridge, low along the quay and up over the park.
    w.camera(3)
        .eye(pathOf({{0, {-23, 2.5f, 12}}, {0.5f, {-12, 4, 21}}, {1, {4, 7, 23}}}))
        .target(pathOf({{0, {0, 3.5f, 0}}, {1, {0, 2, 0}}}))
        .roll(keys({{0, 0}, {1, -8}}, LinearInterpolation));
}

// The sculpture court: a chrome star, a fountain pulled down by a
// directional attractor and bouncing off the floor.
void court(ShowBuilder& show) {
    auto& w = show.world("court");
    w.fog(rgba(18, 46, 70), 20, 45);
    w.spotLight({0, 12, 4}, {0, -1, -0.3f}, 40, 6, {rgba(255, 240, 220), rgba(40, 40, 50)});
    w.directionalLight({-1, 0.5f, 0.3f}, {rgba(150, 110, 255), rgba(60, 50, 70)});
    w.pointLight({4, 0, 4}, {rgba(255, 140, 40), black}, 1, 0.1f, 0);
    w.directionalLight({0.4f, 0.6f, 1}, {rgba(170, 160, 150), black});
    w.scene("floor").at(0, -2, 0);
    w.scene("star").at(0, 1.2f, 0).in("main").spin({{0.3f, 1, 0.2f}, {{0, 0}, {1, 540}}});
    auto orbit = w.group().at(0, 1.2f, 0);
    orbit.in("main").spin({{0, 1, 0}, {{0, 0}, {1, -360}}});
    w.scene("shell").parent(orbit).at(3.4f, 0.6f, 0).in("main").spin(
        {{1, 0, 0}, {{0, 0}, {1, 720}}});
    w.scene("rounded").parent(orbit).at(-3.4f, -0.4f, 0).scale(0.8f).in("main").spin(
        {{1, 1, 0}, {{0, 0}, {1, 480}}});

    EmitterRecord jet;
    jet.life = 130;
    jet.lifeVariation = 30;
    jet.rate = 6;
    jet.maxParticles = 1200;
    jet.size = 0.1f;
    jet.speed = 0.2f;
    jet.speedVariation = 0.06f;
    jet.spread = 28;
    jet.startColour[1] = 220;
    jet.startColour[2] = 140;
    jet.endColour[0] = 255;
    jet.endColour[1] = 40;
    jet.endColour[2] = 120;
    jet.randomRotation = 1;
    jet.spin = 4;
    auto fountain = w.emitter(BoxEmitter, jet).billboards("ember").blend(meshGlow).trails(5, 2)
                        .at(0, -1.9f, 0).scale(0.4f);
    fountain.in("main").rate(oscillate(SquareOscillator, 5, 8));
    w.attractor(1.1f, true).at(0, -1, 0);
    w.planeDeflector(0.55f).at(0, -2, 0);

    w.camera(0)
        .eye(pathOf({{0, {11, 4, 0}}, {0.25f, {0, 5, 11}}, {0.5f, {-11, 4, 0}},
                     {0.75f, {0, 3, -11}}, {1, {11, 4, 0}}}))
        .target(still({0, 0.3f, 0}));
    w.camera(1)
        .eye(pathOf({{0, {3, -1, 8.5f}}, {1, {-3.5f, 0.8f, 7}}}))
        .target(pathOf({{0, {0, 1.5f, 0}}, {1, {0, 0.5f, 0}}}))
        .fieldOfView(keys({{0, 55}, {0.5f, 40}, {1, 60}}, HermiteInterpolation));
    // 2: for the second drop, from low by the floor up over the star.
    w.camera(2)
        .eye(pathOf({{0, {-7, -1.5f, 6}}, {0.5f, {-2, 1, 7.5f}}, {1, {6, 6, 5}}}))
        .target(pathOf({{0, {0, 1.5f, 0}}, {1, {0, 0.5f, 0}}}))
        .fieldOfView(keys({{0, 65}, {1, 50}}, LinearInterpolation));
}

// The trophy room: one station for the heading and for each competition,
// 30 units apart along x, each with its own piece and its own camera
// (camera k looks at station k), low and to the side of the piece so
// that the heading above stays clear.
constexpr int compoStations = 8;
constexpr float stationGap = 30;

void trophies(ShowBuilder& show) {
    auto& w = show.world("trophies");
    w.directionalLight({0.4f, 0.8f, 1}, {rgba(255, 250, 240), rgba(40, 40, 50)});
    w.directionalLight({-0.8f, 0.3f, -0.4f}, {rgba(120, 160, 255), black});
    auto x = [](int k) { return stationGap * float(k); };
    // 0: the heading's cup between two twisted columns.
    w.scene("trophy").at(x(0), -1.25f, 0).scale(1.35f).in("main").spin({{0, 1, 0}, {{0, 0}, {1, 720}}});
    w.scene("twisted").at(x(0) - 3.6f, -0.2f, -1.5f).scale(0.7f).in("main").spin(
        {{0, 1, 0}, {{0, 0}, {1, -360}}});
    w.scene("twisted").at(x(0) + 3.6f, -0.2f, -1.5f).scale(0.7f).in("main").spin(
        {{0, 1, 0}, {{0, 0}, {1, 360}}});
    // 1: PC demo, the chrome flower.
    w.scene("flower").at(x(1), 0.2f, 0).scale(0.7f).in("main").spin({{0.3f, 1, 0.2f}, {{0, 0}, {1, 1080}}});
    // 2: 64k intro, the shell unrolling.
    w.scene("shell").at(x(2), 0, 0).scale(1.6f).in("main").spin({{1, 0.4f, 0}, {{0, 0}, {1, 1440}}});
    // 3: 4k intro, a small cluster of gems round a moon.
    auto cluster = w.group().at(x(3), 0, 0);
    cluster.in("main").spin({{0, 1, 0.2f}, {{0, 0}, {1, 1080}}});
    w.scene("moon").parent(cluster).scale(1.2f);
    for (int k = 0; k < 6; ++k) {
        const float a = float(k) * 1.0471976f;
        w.scene("gem").parent(cluster).at(1.5f * std::cos(a), 0.5f * std::sin(2 * a), 1.5f * std::sin(a))
            .scale(1.1f).in("main").spin({{0, 1, 0}, {{0, float(k * 60)}, {1, float(k * 60 + 1440)}}});
    }
    // 4: oldschool, a lattice turning over a rounded cube.
    w.scene("lattice").at(x(4), 0, 0).in("main").spin({{0, 0, 1}, {{0, 0}, {1, 720}}});
    w.scene("rounded").at(x(4), 0, -1).scale(0.9f).in("main").spin({{1, 1, 0}, {{0, 0}, {1, -720}}});
    // 5: tracked music, the speaker, throbbing.
    w.scene("speaker").at(x(5), 0.2f, 0).rotate({0, 1, 0}, -20).scale(1.3f).in("main").scaleZ(
        beatKeys(64, 1.35f, 0.9f));
    // 6: pixel graphics, the cube of cubes.
    w.scene("pixels").at(x(6), 0, 0).in("main").spin({{0.4f, 1, 0.1f}, {{0, 0}, {1, 900}}});
    // 7: wild, the blob with the columns round it.
    w.scene("blob").at(x(7), 0, 0).scale(0.9f).in("main").spin({{0.2f, 1, 0}, {{0, 0}, {1, 720}}});
    auto ring = w.group().at(x(7), 0, 0);
    ring.in("main").spin({{0, 1, 0}, {{0, 0}, {1, -540}}});
    for (int k = 0; k < 3; ++k) {
        const float a = float(k) * 2.0943951f;
        w.scene("twisted").parent(ring).at(3.4f * std::cos(a), 0, 3.4f * std::sin(a)).scale(0.55f);
    }
    // Each camera swings round its station from one side to the other.
    for (int k = 0; k < compoStations; ++k) {
        const float side = k % 2 ? -1.0f : 1.0f;
        const float d = k == 0 ? 8.5f : 7;
        w.camera(k)
            .eye(pathOf({{0, {x(k) + side * 4.5f, 0.6f, d}}, {1, {x(k) - side * 3, 2.2f, d - 0.8f}}}))
            .target(pathOf({{0, {x(k), 0.9f, 0}}, {1, {x(k), 0.6f, 0}}}))
            .fieldOfView(keys({{0, 50}, {1, 44}}, HermiteInterpolation));
    }
}

// Nested Worlds: a planet system inside an orrery inside a galaxy.
void nested(ShowBuilder& show) {
    auto& system = show.world("system");
    system.scene("planet").scale(0.5f).in("main").spin({{0, 1, 0}, {{0, 0}, {1, 360}}});
    auto orbit = system.group();
    orbit.in("main").spin({{0, 1, 0}, {{0, 0}, {1, 720}}});
    system.scene("moon").parent(orbit).at(2, 0, 0).scale(0.6f);
    system.scene("ring").scale(0.4f).rotate({1, 0, 0.3f}, 12);

    auto& orrery = show.world("orrery");
    orrery.scene("sun").scale(1.6f);
    for (int k = 0; k < 3; ++k) {
        auto arm = orrery.group().rotate({0, 1, 0}, float(k * 120));
        arm.in("main").spin({{0, 1, 0}, {{0, 0}, {1, float(360 / (k + 1))}}});
        orrery.world("system").parent(arm).at(5.0f + 3.5f * k, 0, 0).scale(1.7f + 0.4f * k)
            .in("main").nested("main", ramp(0.1f * k, 0.1f * k + 2.9f));
    }

    auto& galaxy = show.world("galaxy");
    galaxy.directionalLight({0, 1, 0.4f}, {rgba(255, 230, 200), rgba(30, 30, 60)});
    galaxy.pointLight({0, 0, 0}, {rgba(255, 200, 120), black}, 1, 0.03f, 0);
    galaxy.emitter(SphereEmitter, starfield(700)).billboards("glow").blend(meshGlow).scale(150);
    // The galaxy's disc: a wide flat swirl of violet and teal stars.
    EmitterRecord disc = starfield(3000);
    disc.innerRadius = 0.1f;
    disc.size = 0.14f;
    disc.startColour[0] = 200;
    disc.startColour[1] = 150;
    disc.startColour[2] = 255;
    galaxy.emitter(CylinderEmitter, disc).billboards("glow").blend(meshGlow).scale(90, 1.2f, 90)
        .rotate({1, 0, 0}, 8).in("main").spin({{0, 1, 0}, {{0, 0}, {1, 60}}});
    // Dust along the dive to the far orrery, streaming past the camera.
    EmitterRecord dust = starfield(1600);
    dust.size = 0.12f;
    dust.innerRadius = 0;
    dust.startColour[0] = 255;
    dust.startColour[1] = 200;
    dust.startColour[2] = 160;
    galaxy.emitter(BoxEmitter, dust).billboards("glow").blend(meshGlow).at(-14, -2, -4)
        .scale(26, 12, 56);
    galaxy.world("orrery").scale(1.6f).in("main").nested("main", ramp(0, 1));
    galaxy.world("orrery").at(-26, -6, -30).scale(0.6f).rotate({1, 0, 0}, 25)
        .in("main").nested("main", ramp(0.5f, 2.5f));
    galaxy.camera(0)
        .eye(pathOf({{0, {0, 20, 26}}, {0.5f, {16, 9, 17}}, {1, {5, 3.5f, 14}}}))
        .target(pathOf({{0, {-4, -2, -4}}, {1, {0, 0, 0}}}));
    // 1: for the key change, a dive past the near orrery to the far one.
    galaxy.camera(1)
        .eye(pathOf({{0, {-6, 2, 22}}, {0.5f, {-14, -2, 4}}, {1, {-20, -3, -16}}}))
        .target(pathOf({{0, {0, 0, 0}}, {0.5f, {-18, -5, -18}}, {1, {-26, -6, -30}}}))
        .roll(keys({{0, 0}, {1, 20}}, LinearInterpolation));
    // 2: behind the poster, a slow drift high over the disc.
    galaxy.camera(2)
        .eye(pathOf({{0, {-20, 26, 20}}, {1, {-8, 18, 28}}}))
        .target(still({0, 0, 0}));
}

// The storm: a cylinder of particles pulled to a point and thrown off the
// blob in the middle.
void storm(ShowBuilder& show) {
    auto& w = show.world("storm");
    w.pointLight({0, 5, 5}, {rgba(120, 255, 230), rgba(20, 10, 40)}, 1, 0.05f, 0);
    w.spotLight({6, 8, 0}, {-0.6f, -0.8f, 0}, 35, 4, {rgba(255, 80, 200), black});
    w.scene("blob").in("main").spin({{0.2f, 1, 0}, {{0, 0}, {1, 720}}});
    // The clip spans the drop's 16 bars: the wire ball throbs on every beat.
    w.scene("wire").in("main").spin({{1, 0, 0.3f}, {{0, 0}, {1, -360}}}).scale(beatKeys(64, 1.3f, 1));
    // Two swirls: cyan to magenta in a cylinder for the first eight bars,
    // gold to white from a sphere for the reharmonised eight; both burst on
    // every beat.
    EmitterRecord swirl;
    swirl.life = 160;
    swirl.lifeVariation = 60;
    swirl.rate = 7;
    swirl.maxParticles = 2000;
    swirl.innerRadius = 0.8f;
    swirl.size = 0.12f;
    swirl.speed = 0.09f;
    swirl.speedVariation = 0.03f;
    swirl.direction[0] = 1;
    swirl.direction[1] = 0;
    swirl.spread = 60;
    swirl.startColour[0] = 120;
    swirl.startColour[1] = 255;
    swirl.startColour[2] = 230;
    swirl.endColour[0] = 255;
    swirl.endColour[1] = 40;
    swirl.endColour[2] = 200;
    std::vector<TrackKeyRecord> first, second;
    for (int b = 0; b < 64; ++b) {
        const float t = float(b) / 64, rest = (float(b) + 0.3f) / 64;
        (b < 32 ? first : second).push_back({t, b < 32 ? 16.0f : 10.0f});
        (b < 32 ? first : second).push_back({rest, 2});
        (b < 32 ? second : first).push_back({t, 0});
    }
    w.emitter(CylinderEmitter, swirl).billboards("sparks").blend(meshGlow).trails(8, 2)
        .scale(16, 5, 16).in("main").rate(keys(first, StepInterpolation));
    EmitterRecord gold = swirl;
    gold.innerRadius = 0.9f;
    gold.size = 0.09f;
    gold.startColour[0] = 200;
    gold.startColour[1] = 140;
    gold.startColour[2] = 50;
    gold.startColour[3] = 200;
    gold.endColour[0] = 255;
    gold.endColour[1] = 90;
    gold.endColour[2] = 40;
    w.emitter(SphereEmitter, gold).billboards("sparks").blend(meshGlow).trails(8, 2)
        .scale(14).in("main").rate(keys(second, StepInterpolation));
    w.attractor(30).at(0, 0, 0);
    w.sphereDeflector(0.9f).scale(3.2f);
    w.camera(0)
        .eye(pathOf({{0, {14, 6, 0}}, {0.25f, {0, 3, 14}}, {0.5f, {-14, 6, 0}}, {0.75f, {0, 9, -14}},
                     {1, {14, 6, 0}}}))
        .target(still({0, 0, 0}))
        .roll(oscillate(SineOscillator, 10, 2));
    w.camera(1)
        .eye(pathOf({{0, {0, 22, 6}}, {1, {0, 9, 4}}}))
        .target(still({0, 0, 0}))
        .fieldOfView(keys({{0, 70}, {1, 45}}, StepInterpolation));
    // 2: low and close, skimming past the ball through the swirl.
    w.camera(2)
        .eye(pathOf({{0, {-9, -1.5f, 7}}, {0.5f, {-2, 0.5f, 6.5f}}, {1, {7, 2.5f, 5}}}))
        .target(pathOf({{0, {0, 0.5f, 0}}, {1, {0, -0.5f, 0}}}))
        .roll(keys({{0, 10}, {1, -10}}, LinearInterpolation))
        .fieldOfView(keys({{0, 75}, {1, 60}}, LinearInterpolation));
}

// The finale: the Hall of Tides at sunrise. A gyroscope of three chrome
// rings turns round the star over a glossy sea, gems circle it, a ring of
// twisted columns stands round it and a fountain of sparks rises from it.
void finaleWorld(ShowBuilder& show) {
    auto& w = show.world("finale");
    w.fog(rgba(120, 50, 90), 30, 95);
    // The low sun behind the camera's first approach, a cool light from
    // above, and a rim from the far side.
    w.directionalLight({0.6f, 0.45f, 0.7f}, {rgba(255, 235, 210), rgba(95, 75, 110)});
    w.directionalLight({-0.2f, 1, -0.1f}, {rgba(140, 150, 210), black});
    w.directionalLight({-0.6f, 0.4f, -0.8f}, {rgba(255, 190, 215), black});
    w.pointLight({0, 3, 0}, {rgba(255, 80, 220), black}, 1, 0.04f, 0);
    w.pointLight({8, 6, 8}, {rgba(60, 230, 255), black}, 1, 0.03f, 0);
    w.pointLight({-9, 5, 9}, {rgba(255, 170, 60), black}, 1, 0.03f, 0);
    w.emitter(SphereEmitter, starfield(500)).billboards("glow").blend(meshGlow).scale(150);
    w.scene("sea").at(0, -3, 0);

    auto centre = w.group().at(0, 2.5f, 0);
    w.scene("star").parent(centre).scale(1.4f).in("main").spin({{0.2f, 1, 0.1f}, {{0, 0}, {1, 900}}});
    const Vector3 axes[3] = {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}};
    const float sizes[3] = {6.5f, 5.2f, 4};
    const float turns[3] = {540, -720, 900};
    for (int k = 0; k < 3; ++k) {
        auto gimbal = w.group().parent(centre).rotate({1, 0, 0}, 90.0f * float(k == 1));
        gimbal.in("main").spin({axes[k], {{0, 0}, {1, turns[k]}}});
        w.scene("torus").parent(gimbal).scale(sizes[k]);
    }
    auto gems = w.group().parent(centre);
    gems.in("main").spin({{0, 1, 0}, {{0, 0}, {1, 360}}});
    for (int k = 0; k < 12; ++k) {
        const float a = float(k) * 0.5235988f;
        w.scene("gem").parent(gems).at(9.5f * std::cos(a), 0.8f * std::sin(3 * a), 9.5f * std::sin(a))
            .scale(1.3f).in("main").spin({{0, 1, 0}, {{0, float(k * 30)}, {1, float(k * 30 + 1080)}}});
    }
    for (int k = 0; k < 10; ++k) {
        const float a = float(k) * 0.6283185f;
        w.scene("twisted").at(16 * std::cos(a), 0.5f, 16 * std::sin(a)).scale(1.2f, 1.4f, 1.2f)
            .in("main").spin({{0, 1, 0}, {{0, 0}, {1, k % 2 ? 360.0f : -360.0f}}});
    }

    EmitterRecord fountain;
    fountain.life = 110;
    fountain.lifeVariation = 30;
    fountain.rate = 8;
    fountain.maxParticles = 1500;
    fountain.size = 0.16f;
    fountain.speed = 0.3f;
    fountain.speedVariation = 0.08f;
    fountain.spread = 24;
    fountain.startColour[0] = 255;
    fountain.startColour[1] = 230;
    fountain.startColour[2] = 120;
    fountain.endColour[0] = 255;
    fountain.endColour[1] = 40;
    fountain.endColour[2] = 200;
    w.emitter(BoxEmitter, fountain).billboards("sparks").blend(meshGlow).trails(6, 2)
        .at(0, 2.5f, 0).scale(0.5f);
    w.attractor(1.4f, true).at(0, -1, 0);
    w.planeDeflector(0.5f).at(0, -3, 0);

    // 0: the sweep in at the drop; 1: round and down through the rings;
    // 2: the slow rise and pull back under the credits.
    w.camera(0)
        .eye(pathOf({{0, {34, 5, 30}}, {0.5f, {18, 2, 6}}, {1, {9, 3.5f, -7}}}))
        .target(pathOf({{0, {0, 3, 0}}, {1, {0, 2.5f, 0}}}))
        .roll(keys({{0, -12}, {1, 4}}, HermiteInterpolation));
    w.camera(1)
        .eye(pathOf({{0, {-3, 14, 12}}, {0.35f, {-11, 7, 2}}, {0.7f, {-4, 3, -9}}, {1, {6, 2.5f, -6}}}))
        .target(still({0, 2.5f, 0}))
        .fieldOfView(keys({{0, 55}, {1, 72}}, HermiteInterpolation));
    w.camera(2)
        .eye(pathOf({{0, {7, 3, 14}}, {0.5f, {-7, 6, 20}}, {1, {-18, 12, 28}}}))
        .target(pathOf({{0, {0, 2.5f, 0}}, {1, {0, 4, 0}}}));
}

}  // namespace

void worlds(ShowBuilder& show) {
    space(show);
    logo(show);
    city(show);
    court(show);
    trophies(show);
    nested(show);
    storm(show);
    finaleWorld(show);
}

}  // namespace MainShow
