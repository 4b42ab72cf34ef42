// The show framework (scores written on a ShowBuilder, read back through the
// player's own readers) and the two embedded shows it builds.
#include "data/embedded.h"
#include "format/event_format.h"
#include "music/beat_grid.h"
#include "platform/gl.h"
#include "platform/jpeg_decoder.h"
#include "project/project.h"
#include "shell/app.h"
#include "shell/engine.h"
#include "shell/loading_display.h"
#include "show_builder.h"
#include "support/gl_context.h"
#include "texgen/texture.h"
#include "timeline/event.h"
#include "timeline/screen_params.h"
#include "world/world.h"
#include "world/world_section.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <cstring>
#include <map>

namespace {

// Loads an image through the checked stream; the test fails on any error.
struct Loaded {
    ProjectLists lists;
    StreamDiagnostics diag;
    std::vector<uint8_t> bytes;
};

void loadImage(Loaded& out, std::vector<uint8_t> bytes) {
    useOffscreenContext();
    out.bytes = std::move(bytes);
    ProjectStream s = makeStream(out.bytes.data(), out.bytes.size(), &out.diag);
    loadProjectWithDisplay(s, out.lists);
    ASSERT_FALSE(out.diag.failed) << out.diag.error;
    ASSERT_EQ(s.pos, out.bytes.size()) << "the event section ends the image";
}

void loadBuilt(Loaded& out, const ShowBuilder& show) { loadImage(out, assembleProject(show.build())); }

std::vector<uint8_t> bytesOf(EmbeddedImage image) {
    return std::vector<uint8_t>(image.data, image.data + image.size);
}

ImageQuadParams quadOf(const Event& e) { return loadParams<ImageQuadParams>(e.params); }

// Every JpegImage payload of an image: a uint32 length, then a file that
// starts with SOI and ends with EOI.
std::vector<std::pair<const uint8_t*, size_t>> jpegPayloads(const std::vector<uint8_t>& image) {
    std::vector<std::pair<const uint8_t*, size_t>> found;
    for (size_t i = 4; i + 4 <= image.size(); ++i) {
        if (image[i] != 0xFF || image[i + 1] != 0xD8 || image[i + 2] != 0xFF) continue;
        const size_t length = image[i - 4] | image[i - 3] << 8 | image[i - 2] << 16 |
                              size_t(image[i - 1]) << 24;
        if (length < 4 || i + length > image.size()) continue;
        if (image[i + length - 2] != 0xFF || image[i + length - 1] != 0xD9) continue;
        found.push_back({&image[i], length});
        i += length - 1;
    }
    return found;
}

// The baseline marker (SOF0) precedes the first scan.
bool isBaseline(const uint8_t* data, size_t length) {
    for (size_t i = 2; i + 1 < length && !(data[i] == 0xFF && data[i + 1] == 0xDA); ++i)
        if (data[i] == 0xFF && data[i + 1] == 0xC0) return true;
    return false;
}

}  // namespace

// Spans end one hundredth before their `to`; tracks sort the events, and
// events of one track keep the order the score added them in.
TEST(ShowTimeline, SpansAndTrackOrder) {
    ShowBuilder show("");
    show.scene("dot").cube();
    show.world("one").scene("dot");
    show.fadeOut(bars(2), black);                       // track fade
    show.render(bars(0, 2), "one", View{.camera = 3, .clip = ""});  // track world
    show.clear(bars(0, 4), rgba(1, 2, 3));              // track clear
    show.flash(bar(1), 40);                              // track fade, after the fade out
    show.endShow(BeatGrid::showEnd);

    Loaded l;
    loadBuilt(l, show);
    ASSERT_EQ(l.lists.eventCount, 5);
    const Event* e = l.lists.events;
    EXPECT_EQ(e[0].type, ClearBuffers);
    EXPECT_EQ(e[0].start, bar(0));
    EXPECT_EQ(e[0].end, bar(4) - 1);
    EXPECT_EQ(e[1].type, WorldRender);
    EXPECT_EQ(e[1].end, bar(2) - 1);
    EXPECT_EQ(loadParams<WorldRenderParams>(e[1].params).cameraId, 3);
    EXPECT_EQ(loadParams<WorldRenderParams>(e[1].params).world, &l.lists.worlds[0]);
    EXPECT_EQ(e[2].start, bar(2));  // the fade out, added first on its track
    EXPECT_EQ(e[3].start, bar(1));  // the flash
    EXPECT_EQ(e[3].end, bar(1) + 39);
    EXPECT_EQ(e[4].type, EndShow);
    EXPECT_EQ(e[4].start, 18519);
    for (int i = 1; i < l.lists.eventCount; ++i) EXPECT_LE(e[i - 1].track, e[i].track);

    const ImageQuadParams out = quadOf(e[2]);
    EXPECT_EQ(out.look.colourStart[3], 0);
    EXPECT_EQ(out.look.colourEnd[3], 255);
    EXPECT_EQ(out.look.dstFactor, blendOneMinusSrcAlpha);
    const ImageQuadParams flash = quadOf(e[3]);
    EXPECT_EQ(flash.look.colourStart[3], 255);
    EXPECT_EQ(flash.look.colourEnd[3], 0);
    EXPECT_EQ(flash.look.dstFactor, blendOne);  // additive
}

// A text card is a fade in, a hold and a fade out that meet without a gap,
// drifting continuously across them.
TEST(ShowTimeline, TextCardPieces) {
    ShowBuilder show("");
    show.textSheet("lines", 256, {.height = 40}, {"HELLO"});
    show.textCard(between(1000, 1400), "lines/0",
                  {.rect = {100, 200, 300, 260}, .fadeIn = 50, .fadeOut = 100, .driftX = 40});

    Loaded l;
    loadBuilt(l, show);
    ASSERT_EQ(l.lists.eventCount, 3);
    const Event* e = l.lists.events;
    const int starts[] = {1000, 1050, 1300}, ends[] = {1049, 1299, 1399};
    const int alphaFrom[] = {0, 255, 255}, alphaTo[] = {255, 255, 0};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(e[i].start, starts[i]);
        EXPECT_EQ(e[i].end, ends[i]);
        const ImageQuadParams q = quadOf(e[i]);
        EXPECT_EQ(q.look.colourStart[3], alphaFrom[i]);
        EXPECT_EQ(q.look.colourEnd[3], alphaTo[i]);
        EXPECT_TRUE(q.textured);
        const TextureNode* texture = q.texture;  // a copy: the block is byte-packed
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->textureId, 0);
    }
    EXPECT_EQ(e[0].startRect.left, 100);
    EXPECT_EQ(e[0].endRect.left, e[1].startRect.left);
    EXPECT_EQ(e[1].endRect.left, e[2].startRect.left);
    EXPECT_EQ(e[2].endRect.left, 140);
    EXPECT_EQ(e[2].endRect.right, 340);
}

// A static rotation and a spin track of a World object turn it the same way
// as the same rotation of a Scene object (matrixFromAxisAngle).
TEST(ShowWorlds, RotationsMatchSceneRotations) {
    ShowBuilder show("");
    auto& w = show.world("turns");
    const Vector3 axis = vectorNormalize({0.3f, 1, 0.2f});
    w.group().rotate(axis, 50);
    w.group().in("spin").spin({axis, {{0, 0}, {1, 300}}});
    show.animate(bars(0), "turns", "spin");

    Loaded l;
    loadBuilt(l, show);
    World& world = l.lists.worlds[0];
    ASSERT_EQ(world.objectCount, 2);
    updateLocalMatrices(world, l.lists.playback.world);
    const Matrix4 fixed = matrixFromAxisAngle(axis, float(50 * M_PI / 180));
    const Matrix4& local = objectMotion(l.lists.playback.world, world.objects[0]).localMatrix;
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(local.m[i], fixed.m[i], 0.01f) << i;

    // The spin at a quarter of the clip: 75 degrees.
    const ClipTracks& c = world.objects[1].clips[0];
    const Quaternion q = evaluateRotation(*c.rotationW, *c.rotationX, *c.rotationY, *c.rotationZ, 0.25f);
    const Matrix4 spun = matrixFromQuaternion(q);
    const Matrix4 want = matrixFromAxisAngle(axis, float(75 * M_PI / 180));
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(spun.m[i], want.m[i], 0.03f) << i;
}

// Objects that never mention a clip still carry a record for it, and an
// emitter's clip holds the rate track the score gave it.
TEST(ShowWorlds, EveryObjectHasEveryClip) {
    ShowBuilder show("");
    show.recipe("dot", 32).radialGradient(0, 255).exportAs(0, "dot");
    auto& w = show.world("two clips");
    w.group().in("first").positionX(ramp(0, 1));
    EmitterRecord e;
    e.maxParticles = 10;
    w.emitter(BoxEmitter, e).billboards("dot").in("second").rate(ramp(0, 3));
    w.group();
    show.play(bars(0), "two clips", {.clip = "first"});
    show.play(bars(1), "two clips", {.clip = "second"});

    Loaded l;
    loadBuilt(l, show);
    const World& world = l.lists.worlds[0];
    ASSERT_EQ(world.clipCount, 2);
    EXPECT_EQ(world.clipIds[1], 1);
    for (int i = 0; i < world.objectCount; ++i) EXPECT_EQ(world.objects[i].clipCount, 2);
    EXPECT_EQ(world.objects[1].clips[1].rateTrack->keyCount, 2);
    EXPECT_EQ(world.objects[1].clips[0].rateTrack->keyCount, 0);
    EXPECT_EQ(world.objects[1].texture, findTexture(0, 0, l.lists.textures));
    EXPECT_TRUE(l.diag.warnings.empty());
}

// What a score cannot mean stops the build with a message instead of
// writing an image the player would misread.
TEST(ShowBuilderErrors, RejectedDeclarations) {
    ShowBuilder show("");
    show.recipe("flat", 32).radialGradient(0, 200).exportAs(0, "flat");
    show.scene("ball").sphere(8, 8);
    auto& w = show.world("w");
    auto expectRejected = [](auto f, const char* what) {
        EXPECT_THROW(f(), std::invalid_argument) << what;
    };
    expectRejected([&] { show.recipe("flat", 64); }, "a recipe name used twice");
    expectRejected([&] { show.recipe("odd", 100); }, "a size that is not a power of two");
    expectRejected([&] { show.recipe("r", 32).exportAs(0, "flat"); }, "an export name used twice");
    expectRejected([&] { show.recipe("s", 32).blur(8, 1, 1); }, "Layer 8");
    expectRejected([&] { show.recipe("t", 32).noise(0, 300, 1); }, "a parameter above 255");
    expectRejected([&] { show.scene("x").cube().texture("missing"); }, "an unknown texture");
    expectRejected([&] { w.scene("missing"); }, "an unknown Scene");
    expectRejected([&] { show.render(bars(0), "missing"); }, "an unknown World");
    expectRejected([&] { show.render(bars(0), "w", {.clip = "missing"}); }, "an unknown clip");
    expectRejected([&] { show.clear(between(100, 100)); }, "a span that does not last");
    expectRejected([&] {
        auto& s = show.scene("deformed");
        s.textureDeform(s.sphere(8, 8), "flat", {});
    }, "a TextureDeform on a texture without kept pixels");
    expectRejected([&] { show.isosurface(bars(0), Tunnel{.speedA = 5, .texture = ""}); }, "a tunnel that cannot be set up");
    expectRejected([&] { w.world("w"); }, "a World showing itself");
    expectRejected([&] { w.camera(0).eye(pathOf({{0.5f, {0, 0, 0}}, {0.5f, {1, 1, 1}}})); },
                   "key times that do not rise");
}

// The messages say, in the score's words, at which line of it the mistake
// is and what was probably meant.
namespace {

std::string messageOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::invalid_argument& e) {
        return e.what();
    }
    return "(accepted)";
}

// "tests/test_show.cpp:LINE: " for a line of this file.
std::string here(int line) { return "tests/test_show.cpp:" + std::to_string(line) + ": "; }

// A World with two cameras and a ball, playing its clip "main".
void spaceShow(ShowBuilder& show) {
    show.recipe("planet", 32).radialGradient(0, 200).exportAs(0, "planet/surface");
    show.scene("ball").sphere(8, 8).texture("planet/surface");
    auto& space = show.world("space");
    space.camera(0, "orbit").eye(still({0, 0, 5})).target(still({0, 0, 0}));
    space.camera(2).eye(still({0, 5, 5})).target(still({0, 0, 0}));
    space.scene("ball").in("main");
    show.play(bars(0, 8), "space", {.clip = "main"});
}

}  // namespace

TEST(ShowBuilderErrors, MessagesNameTheScoreLineAndTheNearestName) {
    ShowBuilder show("");
    spaceShow(show);
    int line = 0;
    struct Case {
        std::string message, expected;
    } cases[] = {
        {messageOf([&] { show.scene("city").cube(); line = __LINE__; show.scene("city2").cube().texture("planet/surfase"); }),
         here(line) + "Scene city2, object 0: no texture exported as planet/surfase (did you mean planet/surface?)"},
        {messageOf([&] { line = __LINE__; show.render(bars(16), "spcae"); }),
         here(line) + "render at bar 16 (28.55 s): no World named spcae (did you mean space?)"},
        {messageOf([&] { line = __LINE__; show.play(bars(0), "spcae"); }),
         here(line) + "play at bar 0 (0.39 s): no World named spcae (did you mean space?)"},
        {messageOf([&] { line = __LINE__; show.textCard(bars(2), "nothing/like/it"); }),
         here(line) + "textCard at bar 2 (3.91 s): no texture exported as nothing/like/it"},
        {messageOf([&] { line = __LINE__; show.render(bars(4), "space", {.clip = "mian"}); }),
         here(line) + "render at bar 4 (7.43 s): World space: no clip named mian (did you mean main?)"},
        {messageOf([&] {
             ShowBuilder two("");
             auto& w = two.world("space");
             w.camera(0).eye(still({0, 0, 5})).target(still({0, 0, 0}));
             w.scene("ball");
         }),
         here(__LINE__ - 2) + "World space: no Scene named ball"},
        {messageOf([&] {
             ShowBuilder two("");
             spaceShow(two);
             line = __LINE__; two.render(bars(4), "space", View{.camera = 7, .clip = ""});
             two.worldBuilder(0).camera(3);  // declared later
             two.build();
         }),
         "World space has no camera 7 (its cameras: 0, 2, 3), asked for in " + here(line) +
             "render at bar 4 (7.43 s)"},
        {messageOf([&] { line = __LINE__; show.clear(between(at(10, 1, 3), at(10, 1, 3))); }),
         here(line) + "clear at bar 10 beat 1 sixteenth 3 (18.76 s): its span does not last: it "
                      "runs from bar 10 beat 1 sixteenth 3 (18.76 s) to bar 10 beat 1 sixteenth 3 (18.76 s)"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.message, c.expected);
    const std::string wide = messageOf(
        [&] { show.textSheet("greets", 32, {.height = 60}, {"HI", "A LINE FAR TOO LONG"}); });
    EXPECT_EQ(wide.find("recipe greets, text \"A LINE FAR TOO LONG\": "), 0u) << wide;
    EXPECT_NE(wide.find("pixels wide; the texture has 32"), std::string::npos) << wide;
    EXPECT_EQ(messageOf([&] {
                  show.render(bars(4), "space", View{.camera = 2, .clip = ""});
                  show.build();
              }),
              "(accepted)");
    EXPECT_EQ(nearestName("zzzz", {"planet", "space"}), "");
    EXPECT_EQ(timeText(10), "before bar 0 (0.10 s)");
}

// What builds without a word but can never be seen stops the build.
TEST(ShowBuilderErrors, BuildRefusesWhatCanNeverBeSeen) {
    int line = 0;
    struct Case {
        std::function<void(ShowBuilder&)> score;
        std::string expected;
    } cases[] = {
        {[&](ShowBuilder& s) { s.endShow(bar(105)); line = __LINE__; s.flash(bar(200)); },
         "flash at bar 200 (352.39 s) is after the show's end (bar 105 (185.19 s), the endShow at "},
        {[&](ShowBuilder& s) { s.soundtrack(BeatGrid::lengthHundredths); line = __LINE__; s.flash(bar(120)); },
         "flash at bar 120 (211.59 s) is after the soundtrack's end (bar 107 (188.71 s))"},
        {[&](ShowBuilder& s) { line = __LINE__; s.flash(bar(400)); },
         "flash at bar 400 (704.39 s): its event would run from bar 400 (704.39 s) to bar 400 beat 0 sixteenth 3 + 2/100 s (704.74 s); events run from 0 to 655.35 s"},
        {[&](ShowBuilder& s) { line = __LINE__; s.worldBuilder(0).scene("ball").in("mian"); },
         "clip mian of World space is never played: no play, animate, render or nested clip names it (did you mean main?)"},
        {[&](ShowBuilder& s) { s.world("void"); line = __LINE__; s.render(bars(1), "void"); },
         "render at bar 1 (2.15 s): World void places no Scene, World or emitter, so nothing is drawn"},
    };
    for (const Case& c : cases) {
        ShowBuilder show("");
        spaceShow(show);
        c.score(show);
        EXPECT_EQ(messageOf([&] { show.build(); }).find(here(line) + c.expected), 0u)
            << messageOf([&] { show.build(); });
    }
    // A clip shown only inside another World plays there.
    ShowBuilder nested("");
    spaceShow(nested);
    nested.worldBuilder(0).scene("ball").in("spin");
    auto& outer = nested.world("outer");
    outer.world("space").in("all").nested("spin", ramp(0, 1));
    nested.play(bars(8), "outer");
    EXPECT_EQ(messageOf([&] { nested.build(); }), "(accepted)");
}

// What may be meant is a warning that says how to silence it.
TEST(ShowBuilderErrors, WarningsForWhatNothingUses) {
    ShowBuilder show("");
    spaceShow(show);
    const int line = __LINE__; show.recipe("spare", 32).radialGradient(0, 9).exportAs(0, "spare");
    show.scene("unplaced").cube();
    show.world("unseen");
    show.recipe("kept", 32).radialGradient(0, 9).exportAs(0, "kept");
    show.keepUnused("kept");
    show.textCard(lasting(bar(1), 120), "planet/surface");                 // 0.9 s readable
    show.textCard(lasting(bar(2), 120), "planet/surface", {.brief = true});  // meant
    const std::vector<std::string> w = show.warnings();
    ASSERT_EQ(w.size(), 4u);
    EXPECT_EQ(w[0], here(line) + "texture spare is declared but nothing uses it (remove it, or "
                                 "show.keepUnused(\"spare\") if it is kept on purpose)");
    EXPECT_EQ(w[1], here(line + 1) + "Scene unplaced is declared but nothing uses it (remove it, or "
                                     "show.keepUnused(\"unplaced\") if it is kept on purpose)");
    EXPECT_NE(w[2].find(here(line + 2) + "World unseen is declared"), std::string::npos) << w[2];
    EXPECT_EQ(w[3], here(line + 5) + "textCard at bar 1 (2.15 s): planet/surface is on screen for "
                                     "0.90 s, too briefly to read (under 1 s; .brief = true in its Card if meant)");
}

// The map of names lists what the tools take names for and the score line
// of every event in the order the image holds them, and reads back.
TEST(ShowNames, MapOfNamesAndScoreLines) {
    ShowBuilder show("");
    spaceShow(show);
    const int line = __LINE__; show.flash(bar(1));
    const std::vector<uint8_t> image = assembleProject(show.build());
    NameMap map;
    std::string error;
    ASSERT_TRUE(parseNameMap(nameMapText(show.names(image)), map, &error)) << error;
    EXPECT_EQ(map.imageSize, image.size());
    EXPECT_EQ(map.imageHash, imageHash(image.data(), image.size()));
    const NamedThing* orbit = findNamed(map, NameKind::camera, "orbit", 0);
    ASSERT_TRUE(orbit);
    EXPECT_EQ(orbit->id, 0);
    ASSERT_TRUE(findNamed(map, NameKind::clip, "main", 0));
    EXPECT_EQ(findNamed(map, NameKind::texture, "planet/surface")->where.find("tests/test_show.cpp:"), 0u);
    // Written by track: the animate (motion), the render (world), the flash (fade).
    ASSERT_EQ(map.events.size(), 3u);
    EXPECT_EQ(map.events[0].helper, "play");
    EXPECT_EQ(map.events[2].helper, "flash");
    EXPECT_EQ(map.events[2].where, "tests/test_show.cpp:" + std::to_string(line));
    EXPECT_FALSE(parseNameMap("brimlight-names 1\nworld\tx\tspace\tf:1\n", map, &error));
    EXPECT_EQ(error, "line 2: a world line holds 4 fields");
}

// centredText measures the ink with the player's rasteriser and places it
// in the middle of the texture.
TEST(ShowTextures, CentredTextIsCentred) {
    ShowBuilder show("");
    show.recipe("words", 256)
        .centredText(0, "QUARVEL", {.font = FontImpact, .height = 40, .bold = true})
        .exportAs(0, "words", true);
    Loaded l;
    loadBuilt(l, show);
    const TextureNode* t = findTexture(0, 0, l.lists.textures);
    ASSERT_NE(t, nullptr);
    ASSERT_NE(t->pixels, nullptr);
    int minX = 256, maxX = -1, minY = 256, maxY = -1;
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            if (t->pixels[(y * 256 + x) * 4 + 3] > 0) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
    ASSERT_GE(maxX, 0);
    EXPECT_GT(maxX - minX, 100);
    EXPECT_LE(std::abs(minX - (255 - maxX)), 2);
    EXPECT_LE(std::abs(minY - (255 - maxY)), 2);
}

// Both embedded images read without an error, their events in track
// order; the loading show, all ours, without a warning either; the main
// show ends once, on the final hit.
TEST(EmbeddedShows, Validate) {
    Loaded loading, main;
    loadImage(loading, bytesOf(embeddedLoadingProject()));
    for (const std::string& w : loading.diag.warnings) ADD_FAILURE() << w;
    loadImage(main, bytesOf(embeddedMainProject()));
    for (const Loaded* l : {&loading, &main})
        for (int i = 1; i < l->lists.eventCount; ++i)
            EXPECT_LE(l->lists.events[i - 1].track, l->lists.events[i].track);
    int endShows = 0;
    for (int i = 0; i < main.lists.eventCount; ++i)
        if (main.lists.events[i].type == EndShow) {
            ++endShows;
            EXPECT_EQ(main.lists.events[i].start, 18519);
        }
    EXPECT_EQ(endShows, 1);
}

// The loading show: one world render from 0 to 1000 on World 0, one 512
// texture recipe, its pictures decodable baseline JPEGs.
TEST(EmbeddedShows, LoadingShowShape) {
    Loaded l;
    loadImage(l, bytesOf(embeddedLoadingProject()));
    ASSERT_EQ(l.lists.eventCount, 1);
    const Event& e = l.lists.events[0];
    EXPECT_EQ(e.type, WorldRender);
    EXPECT_EQ(e.start, 0);
    EXPECT_EQ(e.end, 1000);
    const WorldRenderParams p = loadParams<WorldRenderParams>(e.params);
    ASSERT_NE(p.world, nullptr);
    EXPECT_EQ(p.world->id, 0);
    EXPECT_EQ(l.lists.worldCount, 1);
    int textures = 0;
    for (const TextureNode* t = l.lists.textures; t; t = t->next, ++textures) {
        EXPECT_EQ(t->size, 512);
        EXPECT_EQ(t->textureId, 0);
    }
    EXPECT_GE(textures, 3);
}

TEST(EmbeddedShows, PicturesAreBaselineJpegs) {
    for (EmbeddedImage image : {embeddedLoadingProject(), embeddedMainProject()}) {
        const std::vector<uint8_t> bytes = bytesOf(image);
        for (const auto& [data, length] : jpegPayloads(bytes)) {
            std::vector<uint8_t> rgba;
            int w = 0, h = 0;
            std::string problem;
            EXPECT_EQ(decodeJpeg(data, length, &rgba, &w, &h, &problem), JpegDecoded) << problem;
            EXPECT_TRUE(isBaseline(data, length));
            EXPECT_GE(w, 32);
        }
    }
    EXPECT_FALSE(jpegPayloads(bytesOf(embeddedLoadingProject())).empty());
}

// Pixels of the bar's colours in the lower two fifths of the 16:9 band
// (rows 345..525 of an 800 x 600 frame at 4:3): the bar's fill is the only
// coloured thing there.
int barFill(const std::vector<uint8_t>& frame, int width) {
    int fill = 0;
    for (int y = 345; y < 525; ++y)
        for (int x = 0; x < width; ++x) {
            const uint8_t* p = &frame[(size_t(y) * width + x) * 4];
            const int hi = std::max({p[0], p[1], p[2]}), lo = std::min({p[0], p[1], p[2]});
            if (hi >= 150 && hi - lo >= 80) ++fill;
        }
    return fill;
}

// The loading show reads as progress: the bar's fill covers more of the
// picture as the loading time grows, and the picture changes from one
// repaint to the next.
TEST(EmbeddedShows, LoadingShowFillsWithProgress) {
    const int W = 800, H = 600;
    useOffscreenContext(W, H);
    Loaded l;
    loadImage(l, bytesOf(embeddedLoadingProject()));
    int previousFill = 0;
    std::vector<uint8_t> previous;
    for (float progress : {0.1f, 0.4f, 0.7f, 0.95f}) {
        SCOPED_TRACE(progress);
        drawShowFrame(int32_t(std::nearbyint(progress * 1000)), l.lists);
        const std::vector<uint8_t> frame = readFramebuffer(W, H);
        const int fill = barFill(frame, W);
        EXPECT_GT(fill, previousFill + previousFill / 3 + 100);
        if (!previous.empty()) {
            size_t changed = 0;
            for (size_t i = 0; i < frame.size(); i += 4)
                if (std::abs(frame[i] - previous[i]) + std::abs(frame[i + 1] - previous[i + 1]) > 60) ++changed;
            EXPECT_GT(changed, frame.size() / 4 / 20) << "a twentieth of the picture changes";
        }
        previousFill = fill;
        previous = frame;
    }
}

// As in the player: with the loading display on, loading the main show
// repaints the loading show, whose last repaint shows the bar nearly full.
TEST(EmbeddedShows, LoadingDisplayPlaysWhileTheMainShowLoads) {
    const int W = 800, H = 600;
    useOffscreenContext(W, H);
    Loaded loading;
    loadImage(loading, bytesOf(embeddedLoadingProject()));
    drawShowFrame(700, loading.lists);
    const int fillAt70 = barFill(readFramebuffer(W, H), W);

    static uint32_t now = 0;
    static int repaints = 0;
    loadState.clock = [] { return now += 101; };  // every report is due
    loadState.loadingShow = &loading.lists;
    loadState.loadingDisplayOn = true;
    const EmbeddedImage main = embeddedMainProject();
    ProjectLists mainLists;
    loadProjectImage(main.data, main.size, mainLists);
    repaints = int(now / 101);
    loadState.loadingDisplayOn = false;
    loadState.loadingShow = nullptr;
    loadState.clock = nullptr;

    ASSERT_GT(repaints, 2) << "the main show's recipes and Scenes report progress";
    EXPECT_GT(barFill(readFramebuffer(W, H), W), fillAt70);
}

// What the audience sees of the main show, read from its events.
namespace {

constexpr int32_t lastHit = BeatGrid::bar(BeatGrid::lastHitBar);

struct MainEvents {
    Loaded loaded;
    std::vector<const Event*> of(int type, int track = -1) const {
        std::vector<const Event*> found;
        for (int i = 0; i < loaded.lists.eventCount; ++i) {
            const Event& e = loaded.lists.events[i];
            if (e.type == type && (track < 0 || e.track == track)) found.push_back(&e);
        }
        return found;
    }
};

void loadMain(MainEvents& m) { loadImage(m.loaded, bytesOf(embeddedMainProject())); }

// Pieces of one picture that follow on without a gap (a card's fade in,
// hold and fade out) make one showing: [first start, last end].
struct Showing {
    const TextureNode* texture;
    int32_t start, end;
    EventRect rect;
};
std::vector<Showing> textShowings(const MainEvents& m) {
    std::vector<Showing> all;
    for (const Event* e : m.of(ImageQuad, Layer::text)) {
        const ImageQuadParams q = quadOf(*e);
        if (!q.textured) continue;
        bool joined = false;
        for (Showing& s : all)
            if (s.texture == q.texture && s.end + 1 == e->start) {
                s.end = e->end;
                joined = true;
            }
        if (!joined) all.push_back({q.texture, e->start, e->end, e->startRect});
    }
    return all;
}

// The ink of a white-on-transparent text texture: the box of its bright,
// opaque texels, in texels.
struct Ink {
    int left, top, right, bottom;
};
Ink inkOf(const TextureNode* t) {
    std::vector<uint8_t> texels(size_t(t->size) * t->size * 4);
    glBindTexture(GL_TEXTURE_2D, t->glName);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    Ink ink{t->size, t->size, -1, -1};
    for (int y = 0; y < t->size; ++y)
        for (int x = 0; x < t->size; ++x) {
            const uint8_t* p = &texels[(size_t(y) * t->size + x) * 4];
            if (p[3] < 128 || p[0] < 160) continue;
            ink = {std::min(ink.left, x), std::min(ink.top, y), std::max(ink.right, x),
                   std::max(ink.bottom, y)};
        }
    return ink;
}

}  // namespace

// Every text line lasts at least 3.5 s on screen, and the show has at most
// six white flashes.
TEST(MainShow, CardsLastAndFlashesAreFew) {
    MainEvents m;
    loadMain(m);
    int cards = 0;
    for (const Showing& s : textShowings(m)) {
        ++cards;
        EXPECT_GE(s.end + 1 - s.start, 350) << "a text card from " << s.start;
    }
    EXPECT_GT(cards, 40);
    int whiteFlashes = 0;
    for (const Event* e : m.of(ImageQuad, Layer::fade)) {
        const ImageQuadParams q = quadOf(*e);
        const uint8_t* c = q.look.colourStart;
        if (!q.textured && q.look.dstFactor == blendOne && c[0] > 200 && c[1] > 200 && c[2] > 200)
            ++whiteFlashes;
    }
    EXPECT_GE(whiteFlashes, 3) << "the drops still flash";
    EXPECT_LE(whiteFlashes, 6);
}

// No World is shown in more than two separate stretches of the show.
TEST(MainShow, NoWorldInMoreThanTwoStretches) {
    MainEvents m;
    loadMain(m);
    std::map<const World*, std::vector<std::pair<int32_t, int32_t>>> stretches;
    for (const Event* e : m.of(WorldRender)) {
        const WorldRenderParams p = loadParams<WorldRenderParams>(e->params);
        auto& list = stretches[p.world];
        if (!list.empty() && list.back().second + 1 >= e->start)
            list.back().second = std::max(list.back().second, e->end);
        else
            list.push_back({e->start, e->end});
    }
    EXPECT_GE(stretches.size(), 8u);
    for (const auto& [world, list] : stretches)
        EXPECT_LE(list.size(), 2u) << "World " << world->id << " first shown at " << list[0].first;
}

// Every text line's ink stays inside the 16:9 band with a margin, at the
// start and the end of its movement.
TEST(MainShow, TextInsideTheBand) {
    MainEvents m;
    loadMain(m);
    const int margin = 12;
    for (const Event* e : m.of(ImageQuad, Layer::text)) {
        const ImageQuadParams q = quadOf(*e);
        if (!q.textured) continue;
        const Ink ink = inkOf(q.texture);
        ASSERT_GE(ink.right, ink.left) << "a text texture without ink, at " << e->start;
        for (const EventRect& r : {e->startRect, e->endRect}) {
            const float sx = float(r.right - r.left) / float(q.texture->size);
            const float sy = float(r.bottom - r.top) / float(q.texture->size);
            SCOPED_TRACE(testing::Message() << "text from " << e->start);
            EXPECT_GE(r.left + ink.left * sx, margin);
            EXPECT_LE(r.left + (ink.right + 1) * sx, 800 - margin);
            EXPECT_GE(r.top + ink.top * sy, 74 + margin);
            EXPECT_LE(r.top + (ink.bottom + 1) * sy, 524 - margin);
        }
    }
}

// The ending follows the music's: from the last hit to the end of the show
// the end card's lines stay up, the last flash on the hit.
TEST(MainShow, EndCardHoldsTheLastHit) {
    MainEvents m;
    loadMain(m);
    int held = 0;
    for (const Showing& s : textShowings(m))
        if (s.start <= lastHit - 100 && s.end >= BeatGrid::showEnd - 1) ++held;
    EXPECT_GE(held, 5) << "the name, the dates, the meeting and the two addresses";
    bool flashOnTheHit = false;
    for (const Event* e : m.of(ImageQuad, Layer::fade))
        if (e->start == lastHit && quadOf(*e).look.dstFactor == blendOne) flashOnTheHit = true;
    EXPECT_TRUE(flashOnTheHit);
}

// From bar 16 to the last hit no eight bars pass without a cut: a World
// render or the tunnel starting.
TEST(MainShow, CutsAtLeastEveryEightBars) {
    MainEvents m;
    loadMain(m);
    std::vector<int32_t> cuts = {BeatGrid::bar(16), lastHit};
    for (int type : {int(WorldRender), int(Isosurface)})
        for (const Event* e : m.of(type))
            if (e->start > BeatGrid::bar(16) && e->start < lastHit) cuts.push_back(e->start);
    std::sort(cuts.begin(), cuts.end());
    for (size_t i = 1; i < cuts.size(); ++i)
        EXPECT_LT(cuts[i] - cuts[i - 1], 8 * BeatGrid::barHundredths) << "no cut after " << cuts[i - 1];
}

// In the three drops every beat (kick and snare alike) sets off a streak or a
// flash on that beat or, on the beat after a drop's first, the drop's own.
TEST(MainShow, EveryBeatOfTheDropsIsAnswered) {
    MainEvents m;
    loadMain(m);
    std::vector<int32_t> starts;
    for (const Event* e : m.of(ZoomBlur)) starts.push_back(e->start);
    for (const Event* e : m.of(ImageQuad, Layer::fade)) starts.push_back(e->start);
    const std::pair<int, int> drops[] = {{BeatGrid::dropBar, BeatGrid::grooveBar},
                                         {BeatGrid::drop2Bar, BeatGrid::bridgeBar},
                                         {BeatGrid::finaleBar, BeatGrid::fillBar}};
    for (const auto& [first, end] : drops)
        for (int32_t t = BeatGrid::bar(first); t < BeatGrid::bar(end); t += BeatGrid::beatHundredths) {
            const bool answered = std::any_of(starts.begin(), starts.end(), [&](int32_t s) {
                return s == t || (s == t - BeatGrid::beatHundredths && s % BeatGrid::barHundredths ==
                                                                           BeatGrid::bar(0));
            });
            EXPECT_TRUE(answered) << "nothing on the beat at " << t;
        }
}
