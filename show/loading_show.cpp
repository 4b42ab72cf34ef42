// The loading show: one World drawn by one render event over the loading
// time 0..1000, so every track runs with the loading progress. The camera
// drifts in, the bar fills, the emblem turns, the title bobs over a starfield
// in front of the planet picture.
#include "party.h"
#include "shows.h"

void buildLoadingShow(ShowBuilder& show) {
    // One 512 recipe for everything the loading show draws, so the planet
    // and the words stay sharp on an 800 x 600 screen.
    show.recipe("loading", 512)
        .picture(0, "planet")
        .exportAs(0, "loading/planet")
        // The backdrop copy fades to black towards its edges.
        .radialGradient(6, 255)
        .contrast(6, 220)
        .copyLayer(0, 6, multiplyRGB)
        .exportAs(0, "loading/backdrop")
        .centredText(1, Party::name, {.font = FontImpact, .height = 44, .bold = true})
        .exportAs(1, "loading/title")
        .radialGradient(2, 255)
        .exportAs(2, "loading/glow")
        .cornerGradient(3, rgba(40, 220, 255), rgba(255, 60, 200), rgba(20, 120, 255),
                        rgba(255, 150, 60))
        .sinePlasma(4, 0, 24)
        .mixLayer(3, 4, 70, replaceRGB)
        .exportAs(3, "loading/bar")
        .centredText(5, "LOADING", {.font = FontVerdana, .height = 34, .bold = true, .spacing = 3})
        .exportAs(5, "loading/label");

    // A square quad facing the camera (which looks down -z), textured with
    // white-on-transparent text, added onto what is behind it.
    auto textQuad = [&](const char* scene, const char* texture) {
        show.scene(scene).grid(1, 1).texture(texture).blend(meshGlow).rotate({1, 0, 0}, 90);
    };
    textQuad("title", "loading/title");
    textQuad("label", "loading/label");

    // The picture far behind everything, added onto the band's blue so its
    // faded edges meet it without a seam.
    show.scene("backdrop").grid(1, 1).texture("loading/backdrop").blend(meshGlow).rotate({1, 0, 0}, 90);
    // Deep blue behind it all, filling the view: the loading show sits in
    // the same 16:9 band as the main show, not on the whole black screen.
    show.scene("sky").grid(1, 1).colour(rgba(6, 9, 26)).rotate({1, 0, 0}, 90);

    // The bar: a fill whose left end is the Scene's origin, so scaling it
    // along x fills it from the left, inside a wire frame.
    show.scene("bar fill").cube().texture("loading/bar").scale(1, 0.22f, 0.22f).move(0.5f, 0, 0);
    show.scene("bar frame").cube().wireframe().colour(rgba(200, 230, 255)).scale(5.16f, 0.34f, 0.34f);

    // The emblem: a five-pointed supershape, gradient-coloured with the
    // planet as its reflection.
    show.scene("emblem")
        .supershape(supershapeSphere(5, 0.3f, 1.7f, 1.7f, 48, 24))
        .texture("loading/bar")
        .envTexture("loading/planet")
        .scale(0.75f);

    auto& w = show.world("loading");
    w.directionalLight({0.3f, 0.6f, 1}, {rgba(255, 245, 230), rgba(40, 40, 60)});
    w.pointLight({-3, 2, 2}, {rgba(120, 160, 255), black}, 1, 0.05f, 0);
    w.camera(0)
        .eye(pathOf({{0, {1.2f, 0.9f, 10}}, {0.5f, {-0.4f, 0.4f, 8}}, {1, {0, 0.1f, 6.8f}}}))
        .target(pathOf({{0, {0, 0.2f, 0}}, {1, {0, -0.1f, 0}}}));

    w.scene("sky").at(0, 0, -30).scale(200);
    w.scene("backdrop").at(0, 0, -16).scale(26);

    EmitterRecord stars;
    stars.life = 0;  // immortal, all born in one burst at load time
    stars.rate = 450;
    stars.maxParticles = 450;
    stars.innerRadius = 0.3f;
    stars.size = 0.07f;
    stars.sizeVariation = 200;
    stars.speed = 0;
    stars.fadeDistance = 1.5f;
    stars.startColour[0] = 200;
    stars.startColour[1] = 220;
    stars.colourVariation = 90;
    w.emitter(SphereEmitter, stars).billboards("loading/glow").blend(meshGlow).scale(40);

    w.scene("title").at(0, 1.55f, 0).scale(4.2f).in("load").positionY(
        keys({{0, 1.45f}, {0.25f, 1.65f}, {0.5f, 1.45f}, {0.75f, 1.65f}, {1, 1.5f}}));
    w.scene("emblem").at(0, -0.05f, 0).in("load").spin({{0.3f, 1, 0.15f}, {{0, 0}, {1, 720}}});

    auto bar = w.group().at(-2.5f, -1.75f, 0);
    bar.in("load").scaleX(ramp(0.02f, 5.0f));
    w.scene("bar fill").parent(bar);
    w.scene("bar frame").at(0, -1.75f, 0);
    w.scene("label").at(0, -2.45f, 0).scale(3.4f);

    show.render(between(0, 1001), "loading", {.clip = "load"});
}
