// Worlds as a score writes them: named clips, cameras on key paths, objects
// placed in a hierarchy, and per-clip tracks set with a few words each.
#pragma once

#include "anim/spline.h"
#include "author/world_writer.h"
#include "world/world.h"
#include "show_scenes.h"

#include <source_location>
#include <string>
#include <tuple>
#include <vector>

class ShowBuilder;
class WorldBuilder;

// Tracks. Key times are normalised animation time (0..1 over a clip or a
// camera run); like every value they are stored as 2-byte packed floats,
// which keep about three significant digits.
TrackRecord keys(std::vector<TrackKeyRecord> k, int interpolation = CatmullRomInterpolation);
TrackRecord ramp(float from, float to);                  // linear from time 0 to 1
TrackRecord hold(float value);                           // one key
// An oscillator track (interpolation 5..7): a constant envelope of
// amplitude and `cycles` whole periods between animation time 0 and 1.
TrackRecord oscillate(int interpolation, float amplitude, float cycles);

// A path of points: three tracks with the same key times.
struct PathKey {
    float time;
    Vector3 at;
};
struct Path {
    std::vector<PathKey> keys;
    int interpolation = CatmullRomInterpolation;
};
Path pathOf(std::vector<PathKey> k, int interpolation = CatmullRomInterpolation);
Path still(Vector3 at);

// A rotation about one axis: angle keys in degrees. Long turns are split
// into keys at most 90 degrees apart so the quaternion path keeps turning
// the same way.
struct Spin {
    Vector3 axis{0, 1, 0};
    std::vector<TrackKeyRecord> degrees;  // time, angle
};

// Light colours as bytes.
struct LightColour {
    Rgba diffuse = white;  // also the specular colour
    Rgba ambient = black;
};

class CameraEdit {
public:
    CameraEdit(WorldBuilder& world, size_t index) : world(&world), index(index) {}
    CameraEdit& eye(const Path& p);
    CameraEdit& target(const Path& p);
    CameraEdit& fieldOfView(const TrackRecord& degrees);
    CameraEdit& roll(const TrackRecord& turnsIn255ths);
    CameraRecord& record() const;

private:
    WorldBuilder* world;
    size_t index;
};

// The tracks of one object in one clip.
class ClipEdit {
public:
    ClipEdit(WorldBuilder& world, size_t object, size_t clip)
        : world(&world), object(object), clip(clip) {}
    ClipEdit& position(const Path& p);
    ClipEdit& positionX(const TrackRecord& t);
    ClipEdit& positionY(const TrackRecord& t);
    ClipEdit& positionZ(const TrackRecord& t);
    ClipEdit& scale(const Path& p);
    ClipEdit& scale(const TrackRecord& uniform);
    ClipEdit& scaleX(const TrackRecord& t);
    ClipEdit& scaleY(const TrackRecord& t);
    ClipEdit& scaleZ(const TrackRecord& t);
    ClipEdit& spin(const Spin& s);
    // Quaternion keys (time, w, x, y, z) as they are.
    ClipEdit& rotation(const std::vector<std::pair<float, Quaternion>>& k);
    // Object colour 0..255 (Scenes with colourFromWorld); for emitters the
    // particle colour over each particle's age.
    ClipEdit& colour(const TrackRecord& r, const TrackRecord& g, const TrackRecord& b,
                     const TrackRecord& a);
    ClipEdit& alpha(const TrackRecord& a);
    // Emitters: particles per step over animation time, size over age.
    ClipEdit& rate(const TrackRecord& t);
    ClipEdit& particleSize(const TrackRecord& t);
    // WorldInstance: which clip of the shown World plays, and its time.
    ClipEdit& nested(const std::string& clipName, const TrackRecord& time,
                     std::source_location where = std::source_location::current());
    ClipRecord& record() const;

private:
    WorldBuilder* world;
    size_t object, clip;
};

// One object of a World.
class WObj {
public:
    WObj(WorldBuilder& world, size_t index) : world(&world), index(index) {}

    int id() const;
    WorldObjectRecord& record() const;

    WObj& parent(const WObj& p);
    // Values held when no clip track drives them.
    WObj& at(float x, float y, float z);
    WObj& scale(float x, float y, float z);
    WObj& scale(float s) { return scale(s, s, s); }
    WObj& rotate(Vector3 axis, float degrees);
    // Emitters.
    WObj& blend(MeshBlend b);
    WObj& billboards(const std::string& texture,
                     std::source_location where = std::source_location::current());
    WObj& trails(int points, int spacing);
    // This object's tracks in the World's clip of that name (declared by
    // its first mention, which is where a clip nothing plays is reported).
    ClipEdit in(const std::string& clip, std::source_location where = std::source_location::current());

private:
    WorldBuilder* world;
    size_t index;
};

class WorldBuilder {
public:
    WorldBuilder(ShowBuilder& show, int id, std::string name = "");

    int id() const { return record.id; }
    const std::string& name() const { return worldName; }
    // Refuses a camera the World does not have (naming the ones it has),
    // unless it has none at all; place says where it was asked for.
    void checkCamera(int cameraId, const std::string& place) const;
    ShowBuilder& builder() { return show; }

    // Declares the clip (in order of first mention) and returns its id,
    // which is also its index.
    int clip(const std::string& name, const std::string& where = "");
    int clipIndex(const std::string& name, const std::string& place = "") const;  // throws when unknown
    int clipCount() const { return int(clipNames.size()); }
    const std::string& clipName(int index) const { return clipNames[size_t(index)]; }
    const std::string& clipWhere(int index) const { return clipPlaces[size_t(index)]; }
    // Whether a render of the World has anything to draw: a Scene, a World
    // or an emitter.
    bool drawsSomething() const;
    // The cameras given names: id, name, score line.
    const std::vector<std::tuple<int, std::string, std::string>>& cameraNames() const {
        return namedCameras;
    }

    WorldBuilder& fog(Rgba colour, float start, float end);
    // Up to 8 lights, each on its own GL light number.
    WorldBuilder& directionalLight(Vector3 towardsLight, LightColour c = {});
    WorldBuilder& pointLight(Vector3 at, LightColour c = {}, float constant = 1,
                             float linear = 0, float quadratic = 0);
    WorldBuilder& spotLight(Vector3 at, Vector3 direction, float cutoffDegrees, float exponent,
                            LightColour c = {}, float constant = 1, float linear = 0,
                            float quadratic = 0);
    // A World without lights is drawn with lighting off.
    WorldBuilder& light(const LightRecord& l);

    // A camera by id; a name given once is what the tools take for the id.
    CameraEdit camera(int cameraId, const std::string& name = "",
                      std::source_location where = std::source_location::current());

    WObj group();
    WObj scene(const std::string& sceneName, std::source_location where = std::source_location::current());
    WObj world(const std::string& worldName, std::source_location where = std::source_location::current());
    WObj emitter(int type, const EmitterRecord& e);  // SphereEmitter, BoxEmitter, CylinderEmitter
    WObj planeDeflector(float restitution);
    WObj sphereDeflector(float restitution);
    WObj attractor(float strength, bool directional = false);

    // The record with every object holding one clip record per clip.
    WorldRecord finished() const;

    // Internal access for the handles.
    WorldObjectRecord& object(size_t i) { return record.objects[i]; }
    CameraRecord& cameraRecord(size_t i) { return record.cameras[i]; }
    ClipRecord& clipRecord(size_t object, size_t clip);
    int shownWorld(size_t object) const { return shownWorlds[object]; }

private:
    WObj add(WorldObjectRecord o, int shownWorld = -1);

    ShowBuilder& show;
    WorldRecord record;
    std::string worldName;
    std::vector<std::string> clipNames;
    std::vector<std::string> clipPlaces;  // per clip: the score line of its first mention
    std::vector<std::tuple<int, std::string, std::string>> namedCameras;
    std::vector<int> shownWorlds;  // per object: the World id a WorldInstance shows
    int nextObjectId = 0;
};
