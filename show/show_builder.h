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

#include "author/name_map.h"
#include "author/project_writer.h"
#include "show_scenes.h"
#include "show_textures.h"
#include "show_time.h"
#include "show_timeline.h"
#include "show_worlds.h"

#include <deque>
#include <map>
#include <set>
#include <stdexcept>
#include <source_location>
#include <string>
#include <vector>

// Every call a score makes defaults its last argument to the place it is
// written, so that a mistake is reported at the score's line.
using Where = std::source_location;
// "show/main_timeline.cpp:146": the file as its folder and name, and the line.
std::string scoreLine(const Where& where);

// "bar 16 beat 2 sixteenth 1 (28.55 s)": a show time on the beat grid, for
// messages.
std::string timeText(Time t);
// "PLACE: no KIND NAME (did you mean NEAREST?)", without "PLACE: " when
// place is empty.
std::string unknownNameMessage(const std::string& what, const std::string& name,
                               const std::string& place, const std::vector<std::string>& known);

class ShowBuilder {
public:
    // Pictures are read from picturesDir/NAME.jpg (made by picture-build).
    explicit ShowBuilder(std::string picturesDir);

    // Declarations. Every name is unique within its kind; a name used
    // before it is declared is an error that stops the build.
    Recipe& recipe(const std::string& name, int size,  // size 32..1024, a power of two
                   Where where = Where::current());
    SceneBuilder& scene(const std::string& name, bool colourFromWorld = false,
                        Where where = Where::current());
    WorldBuilder& world(const std::string& name, Where where = Where::current());
    // A selection list for TextureDeform; returns its index.
    int selectionList(std::vector<SelectionStep> steps);
    // One recipe exporting every line as a white-on-transparent texture,
    // named "name/0", "name/1", ...; each line is centred.
    void textSheet(const std::string& name, int size, const TextLook& look,
                   const std::vector<std::string>& lines, Where where = Where::current());
    // The soundtrack's length: events must start within it. Unset (a show
    // whose clock is not the music's), nothing is checked.
    void soundtrack(Time length) { soundtrackLength = length; }
    // A texture, Scene or World of this name is kept on purpose though
    // nothing uses it: no warning for it.
    void keepUnused(const std::string& name) { keptUnused.insert(name); }

    // Lookups; each marks the name used. place says where the name was used
    // ("show/main_scenes.cpp:40: Scene city, object 4"), for the message
    // when it is unknown, which also names the nearest known name.
    TexRef texture(const std::string& name, const std::string& place = "") const;
    int sceneId(const std::string& name, const std::string& place = "") const;
    int worldId(const std::string& name, const std::string& place = "") const;
    WorldBuilder& worldBuilder(int id);
    const std::vector<uint8_t>& picture(const std::string& name);

    // Timeline. Events of one track draw in the order they are added;
    // lower tracks draw first.
    EventRecord& add(EventRecord e, Where where = Where::current());
    void clear(Span s, Rgba colour = black, int track = Layer::clear, Where where = Where::current());
    void clearDepth(Span s, int track = Layer::clear, Where where = Where::current());
    void render(Span s, const std::string& world, const View& v = {}, Where where = Where::current());
    // Drives the World's clip (transforms, emission rates) and its particles.
    void animate(Span s, const std::string& world, const std::string& clip = "",
                 Range clipTime = {0, 1}, int track = Layer::motion, Where where = Where::current());
    // animate and render over the same span and clip time.
    void play(Span s, const std::string& world, const View& v = {}, Where where = Where::current());
    void resetParticles(Span s, const std::string& world, int track = Layer::motion, Where where = Where::current());
    void shake(Span s, const Shake& k = {}, Where where = Where::current());
    void image(Span s, const std::string& texture, const Quad& q = {}, Where where = Where::current());
    void flat(Span s, const Quad& q, Where where = Where::current());
    void fadeIn(Span s, Rgba from = black, int track = Layer::fade, Where where = Where::current());
    void fadeOut(Span s, Rgba to = black, int track = Layer::fade, Where where = Where::current());
    // A short additive flash at a time, dying away over length.
    void flash(Time at, Time length = 35, Rgba colour = white, int track = Layer::fade, Where where = Where::current());
    void textCard(Span s, const std::string& texture, const Card& c = {}, Where where = Where::current());
    void capture(Span s, int slot, Rect rect = band, int track = Layer::effect - 1, Where where = Where::current());
    // Screen effects; those that draw from a slot capture it first on the
    // track below (BlurPasses and ContrastGlow capture by themselves); the
    // mosaic also clears the depth its cones are tested against.
    void zoomEcho(Span s, const Feedback& f, Where where = Where::current());
    void blurPasses(Span s, const Feedback& f, Where where = Where::current());
    void contrastGlow(Span s, const Feedback& f, Where where = Where::current());
    void zoomBlur(Span s, const Feedback& f, Where where = Where::current());
    void gridWarp(Span s, const Warp& w, Where where = Where::current());
    void mosaic(Span s, const Mosaic& m, Where where = Where::current());
    void waveGrid(Span s, const std::string& texture, const Waves& w = {}, Where where = Where::current());
    void isosurface(Span s, const Tunnel& t = {}, Where where = Where::current());
    void endShow(Time at, int track = Layer::end, Where where = Where::current());

    // The Project image: sections in reading order, events sorted by track.
    // Refuses, naming the score's line, an event that starts after the
    // show's end or the soundtrack's, a clip no event plays and a render of
    // a World that places nothing to draw.
    ProjectImage build() const;
    // What may be meant but probably is not, one line each with the score's
    // line and how to silence it: textures, Scenes and Worlds nothing uses,
    // text cards on screen too briefly to read.
    std::vector<std::string> warnings() const;
    // The names of what build() writes, and every event's score line, for
    // the image made of imageBytes.
    NameMap names(const std::vector<uint8_t>& imageBytes) const;

    // For the declarations' own checks.
    void registerTexture(const std::string& name, TexRef ref, const Where& where);
    void checkSelection(int list, int stepLimit) const;
    void markClipPlayed(int world, int clip) { playedClips.insert({world, clip}); }

private:
    // The score's call being carried out: its events take it as their
    // origin, and its mistakes are reported at its line.
    struct Call {
        const char* helper = nullptr;
        Where where;
        Time at = 0;
    };
    // "show/main_timeline.cpp:146: flash at bar 500 (880.39 s)"
    static std::string callPlace(const Call& c);
    // Runs body as the call helper made at where; a mistake inside is
    // reported with the call's place in front.
    template <class Body>
    void call(const char* helper, Time at, const Where& where, Body&& body);

    std::string picturesDir;
    std::deque<Recipe> recipes;
    std::deque<SceneBuilder> scenes;
    std::deque<WorldBuilder> worlds;
    std::vector<std::vector<SelectionStep>> selectionLists;
    std::vector<EventRecord> events;
    std::vector<Call> origins;  // per event: the call that made it
    Call current;
    std::map<std::string, TexRef> textures;
    std::map<std::string, std::string> textureWhere;
    std::vector<std::string> sceneWhere, worldWhere;
    mutable std::set<std::string> usedTextures, usedScenes, usedWorlds;
    std::set<std::pair<int, int>> playedClips;  // World id, clip index
    std::set<std::string> keptUnused;
    std::vector<std::string> cardWarnings;
    Time soundtrackLength = 0;
    std::map<std::string, int> recipeNames, sceneNames, worldNames;
    std::map<std::string, std::vector<uint8_t>> pictures;
    // The cameras renders ask for, checked by build() once all are declared.
    struct CameraRequest {
        int world, camera;
        std::string place;
    };
    std::vector<CameraRequest> cameraRequests;
    // The Worlds renders draw, checked by build() for something to draw.
    std::vector<CameraRequest> renderRequests;
};

template <class Body>
void ShowBuilder::call(const char* helper, Time at, const Where& where, Body&& body) {
    // Helpers built of helpers (play, fadeIn, flash, ...) are the outer call.
    const bool outer = current.helper == nullptr;
    if (outer) current = Call{helper, where, at};
    try {
        body();
    } catch (const std::invalid_argument& e) {
        if (!outer) throw;
        const Call made = current;
        current = Call{};
        const std::string place = scoreLine(made.where) + ":";
        const std::string message = e.what();
        // A message that names a score line already says where.
        if (message.compare(0, place.size(), place) == 0) throw;
        throw std::invalid_argument(callPlace(made) + ": " + message);
    }
    if (outer) current = Call{};
}
