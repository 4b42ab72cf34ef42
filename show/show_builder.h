// ShowBuilder: a Project written as a score. Textures, Scenes and Worlds are
// declared by name and referred to by name; events are placed on the beat
// grid with small helpers (renders, pictures, text cards, fades, flashes,
// capture-then-effect pairs). build() turns it all into a Project image.
//
//   ShowBuilder show(picturesDir);
//   show.recipe("sky", 256).cornerGradient(0, navy, navy, orange, orange).exportAs(0, "sky");
//   auto& s = show.scene("planet");
//   s.sphere(16, 24).texture("sky");
//   auto& w = show.world("orbit");
//   w.camera(0).eye(pathOf({{0, {0, 1, -6}}, {1, {3, 2, -4}}})).target(still({0, 0, 0}));
//   w.scene("planet").in("main").spin({{0, 1, 0}, {{0, 0}, {1, 360}}});
//   show.render(bars(0, 8), "orbit");
//   show.fadeIn(bars(0).head(100));
#pragma once

#include "author/project_writer.h"
#include "show_scenes.h"
#include "show_textures.h"
#include "show_time.h"
#include "show_timeline.h"
#include "show_worlds.h"

#include <deque>
#include <map>
#include <string>
#include <vector>

// "bar 16 beat 2 sixteenth 1 (28.55 s)": a show time on the beat grid, for
// messages.
std::string timeText(Time t);
// The name of an event type ("WorldRender").
const char* eventKindName(int type);
// "an event at bar 16 (28.55 s)": where an event helper was called.
std::string eventPlace(Span s);
// The known name closest to name in edits (at most a third of its letters
// changed), or "" when none is that close.
std::string nearestName(const std::string& name, const std::vector<std::string>& known);
// "no KIND NAME in PLACE (did you mean NEAREST?)"
std::string unknownNameMessage(const std::string& what, const std::string& name,
                               const std::string& place, const std::vector<std::string>& known);

class ShowBuilder {
public:
    // Pictures are read from picturesDir/NAME.jpg (made by picture-build).
    explicit ShowBuilder(std::string picturesDir);

    // Declarations. Every name is unique within its kind; a name used
    // before it is declared is an error that stops the build.
    Recipe& recipe(const std::string& name, int size);  // size 32..1024, a power of two
    SceneBuilder& scene(const std::string& name, bool colourFromWorld = false);
    WorldBuilder& world(const std::string& name);
    // A selection list for TextureDeform; returns its index.
    int selectionList(std::vector<SelectionStep> steps);
    // One recipe exporting every line as a white-on-transparent texture,
    // named "name/0", "name/1", ...; each line is centred.
    void textSheet(const std::string& name, int size, const TextLook& look,
                   const std::vector<std::string>& lines);

    // Lookups. place says where the name was used ("Scene city, object 4"),
    // for the message when it is unknown, which also names the nearest
    // known name.
    TexRef texture(const std::string& name, const std::string& place = "") const;
    int sceneId(const std::string& name, const std::string& place = "") const;
    int worldId(const std::string& name, const std::string& place = "") const;
    WorldBuilder& worldBuilder(int id);
    const std::vector<uint8_t>& picture(const std::string& name);

    // Timeline. Events of one track draw in the order they are added;
    // lower tracks draw first.
    EventRecord& add(EventRecord e);
    void clear(Span s, Rgba colour = black, int track = Layer::clear);
    void clearDepth(Span s, int track = Layer::clear);
    void render(Span s, const std::string& world, const View& v = {});
    // Drives the World's clip (transforms, emission rates) and its particles.
    void animate(Span s, const std::string& world, const std::string& clip = "",
                 Range clipTime = {0, 1}, int track = Layer::motion);
    // animate and render over the same span and clip time.
    void play(Span s, const std::string& world, const View& v = {});
    void resetParticles(Span s, const std::string& world, int track = Layer::motion);
    void shake(Span s, const Shake& k = {});
    void image(Span s, const std::string& texture, const Quad& q = {});
    void flat(Span s, const Quad& q);
    void fadeIn(Span s, Rgba from = black, int track = Layer::fade);
    void fadeOut(Span s, Rgba to = black, int track = Layer::fade);
    // A short additive flash at a time, dying away over length.
    void flash(Time at, Time length = 35, Rgba colour = white, int track = Layer::fade);
    void textCard(Span s, const std::string& texture, const Card& c = {});
    void capture(Span s, int slot, Rect rect = band, int track = Layer::effect - 1);
    // Screen effects; those that draw from a slot capture it first on the
    // track below (BlurPasses and ContrastGlow capture by themselves); the
    // mosaic also clears the depth its cones are tested against.
    void zoomEcho(Span s, const Feedback& f);
    void blurPasses(Span s, const Feedback& f);
    void contrastGlow(Span s, const Feedback& f);
    void zoomBlur(Span s, const Feedback& f);
    void gridWarp(Span s, const Warp& w);
    void mosaic(Span s, const Mosaic& m);
    void waveGrid(Span s, const std::string& texture, const Waves& w = {});
    void isosurface(Span s, const Tunnel& t = {});
    void endShow(Time at, int track = Layer::end);

    // The Project image: sections in reading order, events sorted by track.
    ProjectImage build() const;

    // For the declarations' own checks.
    void registerTexture(const std::string& name, TexRef ref);
    void checkSelection(int list, int stepLimit) const;

private:
    std::string picturesDir;
    std::deque<Recipe> recipes;
    std::deque<SceneBuilder> scenes;
    std::deque<WorldBuilder> worlds;
    std::vector<std::vector<SelectionStep>> selectionLists;
    std::vector<EventRecord> events;
    std::map<std::string, TexRef> textures;
    std::map<std::string, int> recipeNames, sceneNames, worldNames;
    std::map<std::string, std::vector<uint8_t>> pictures;
    // The cameras renders ask for, checked by build() once all are declared.
    struct CameraRequest {
        int world, camera;
        std::string place;
    };
    std::vector<CameraRequest> cameraRequests;
};
