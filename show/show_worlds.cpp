/*
 * Turns a score's description of a 3D World into the WorldRecord that finished hands out. A
 * WorldBuilder owns the record, and its methods append objects, lights, cameras and clips. The
 * WObj, ClipEdit and CameraEdit handles keep indices into it rather than pointers to entries, so
 * they stay usable when its vectors grow. The track and path helpers shape animation keys, which
 * the handles' setters then copy into the record. Clips are made by name on first use through
 * WObj::in, and finished evens out the objects' clip lists, so it belongs after the last edit.
 */
#include "show_worlds.h"

#include "show_builder.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

constexpr double pi = 3.14159265358979323846;

// The rotation matrixFromAxisAngle(axis, degrees) makes, as the quaternion
// the world objects' matrices are built from (their quaternion matrix is the
// transpose of the usual one, so the angle's sign is turned).
Quaternion axisQuaternion(Vector3 axis, double degrees) {
    // The sine below must scale a unit axis, or the quaternion would not describe a pure rotation.
    // For 90 degrees about (0, 0, 2) the axis becomes (0, 0, 1), the half angle -45 degrees and
    // the result (0, 0, -0.707, 0.707).
    const Vector3 n = vectorNormalize(axis);
    const double half = -degrees * pi / 360.0;
    const double s = std::sin(half);
    return {float(n.x * s), float(n.y * s), float(n.z * s), float(std::cos(half))};
}

// The four component tracks get the same key times and are interpolated separately and linearly.
// Between keys the result is a straight blend of components, which is why spin sets its keys at
// small angles from each other.
void setRotationTracks(ClipRecord& c, const std::vector<std::pair<float, Quaternion>>& k) {
    TrackRecord w{LinearInterpolation, {}}, x = w, y = w, z = w;
    for (const auto& [time, q] : k) {
        w.keys.push_back({time, q.w});
        x.keys.push_back({time, q.x});
        y.keys.push_back({time, q.y});
        z.keys.push_back({time, q.z});
    }
    c.rotationW = w;
    c.rotationX = x;
    c.rotationY = y;
    c.rotationZ = z;
}

// Compares times in their stored form, because two times that differ as floats can fall on the
// same 2-byte value. Oscillator tracks are exempt: their keys carry parameters, and the last one
// made by oscillate can have a smaller time than the one before it.
void requireKeys(const TrackRecord& t, const char* what) {
    if (t.keys.empty()) throw std::invalid_argument(std::string(what) + " track has no keys");
    for (size_t i = 1; i < t.keys.size(); ++i)
        if (encodePackedFloat(t.keys[i].time, 2) <= encodePackedFloat(t.keys[i - 1].time, 2) &&
            t.interpolation < SineOscillator)
            throw std::invalid_argument(std::string(what) +
                                        " track key times must rise (as stored, 2-byte floats)");
}

LightRecord lightWith(Vector3 p, float w, const LightColour& c) {
    LightRecord l;
    l.position[0] = p.x;
    l.position[1] = p.y;
    l.position[2] = p.z;
    l.position[3] = w;
    for (int i = 0; i < 3; ++i) {
        l.diffuse[i] = (&c.diffuse.r)[i];
        l.ambient[i] = (&c.ambient.r)[i];
    }
    return l;
}

}  // namespace

TrackRecord keys(std::vector<TrackKeyRecord> k, int interpolation) {
    TrackRecord t{interpolation, std::move(k)};
    requireKeys(t, "a");
    return t;
}

TrackRecord ramp(float from, float to) { return linearTrack(from, to); }
TrackRecord hold(float value) { return constantTrack(value); }

// The third key is no point in time: its time field holds the divisor that turns 0..1 into
// radians. For 2 cycles it is 1 / (4 pi), about 0.0796, so at time 1 the phase is about 12.57, two
// full turns. Zero cycles would divide by zero and is refused.
TrackRecord oscillate(int interpolation, float amplitude, float cycles) {
    if (interpolation < SineOscillator || interpolation > SquareOscillator || cycles <= 0)
        throw std::invalid_argument("oscillate needs interpolation 5..7 and cycles above 0");
    // Phase is t / time2 radians: `cycles` periods of 2 pi over 0..1.
    return {interpolation, {{0, amplitude}, {1, amplitude}, {float(1 / (2 * pi * cycles)), 0}}};
}

Path pathOf(std::vector<PathKey> k, int interpolation) { return {std::move(k), interpolation}; }
Path still(Vector3 at) { return {{{0, at}}, StepInterpolation}; }

static void splitPath(const Path& p, TrackRecord& x, TrackRecord& y, TrackRecord& z) {
    x = y = z = TrackRecord{p.interpolation, {}};
    for (const PathKey& k : p.keys) {
        x.keys.push_back({k.time, k.at.x});
        y.keys.push_back({k.time, k.at.y});
        z.keys.push_back({k.time, k.at.z});
    }
    // Checking x covers y and z, which share its key times and interpolation.
    requireKeys(x, "path");
}

CameraRecord& CameraEdit::record() const { return world->cameraRecord(index); }

CameraEdit& CameraEdit::eye(const Path& p) {
    splitPath(p, record().eyeX, record().eyeY, record().eyeZ);
    return *this;
}

CameraEdit& CameraEdit::target(const Path& p) {
    splitPath(p, record().targetX, record().targetY, record().targetZ);
    return *this;
}

CameraEdit& CameraEdit::fieldOfView(const TrackRecord& degrees) {
    record().fieldOfView = degrees;
    return *this;
}

CameraEdit& CameraEdit::roll(const TrackRecord& turnsIn255ths) {
    record().roll = turnsIn255ths;
    return *this;
}

ClipRecord& ClipEdit::record() const { return world->clipRecord(object, clip); }

ClipEdit& ClipEdit::position(const Path& p) {
    splitPath(p, record().positionX, record().positionY, record().positionZ);
    return *this;
}
ClipEdit& ClipEdit::positionX(const TrackRecord& t) { record().positionX = t; return *this; }
ClipEdit& ClipEdit::positionY(const TrackRecord& t) { record().positionY = t; return *this; }
ClipEdit& ClipEdit::positionZ(const TrackRecord& t) { record().positionZ = t; return *this; }

ClipEdit& ClipEdit::scale(const Path& p) {
    splitPath(p, record().scaleX, record().scaleY, record().scaleZ);
    return *this;
}
ClipEdit& ClipEdit::scale(const TrackRecord& uniform) {
    record().scaleX = record().scaleY = record().scaleZ = uniform;
    return *this;
}
ClipEdit& ClipEdit::scaleX(const TrackRecord& t) { record().scaleX = t; return *this; }
ClipEdit& ClipEdit::scaleY(const TrackRecord& t) { record().scaleY = t; return *this; }
ClipEdit& ClipEdit::scaleZ(const TrackRecord& t) { record().scaleZ = t; return *this; }

// Blending quaternion components linearly cannot follow a large turn: the quaternions for 0 and
// 360 degrees are opposite in sign, and halfway between them lies zero, which is no rotation at
// all. Steps of at most 90 degrees avoid this. Keys of 0 at time 0 and 360 at time 1 become five
// keys, at 0, 90, 180, 270 and 360 degrees and times 0, 0.25, 0.5, 0.75 and 1.
ClipEdit& ClipEdit::spin(const Spin& s) {
    if (s.degrees.empty()) throw std::invalid_argument("a spin needs angle keys");
    std::vector<std::pair<float, Quaternion>> k;
    k.push_back({s.degrees[0].time, axisQuaternion(s.axis, s.degrees[0].value)});
    for (size_t i = 1; i < s.degrees.size(); ++i) {
        const TrackKeyRecord& a = s.degrees[i - 1];
        const TrackKeyRecord& b = s.degrees[i];
        // A change of 100 degrees gives ceil(1.11) = 2 pieces of 50. Two equal angles would give 0
        // pieces, so max keeps one and with it the key that ends the hold.
        const int pieces = std::max(1, int(std::ceil(std::fabs(b.value - a.value) / 90.0)));
        for (int j = 1; j <= pieces; ++j) {
            const double f = double(j) / pieces;
            k.push_back({float(a.time + (b.time - a.time) * f),
                         axisQuaternion(s.axis, a.value + (b.value - a.value) * f)});
        }
    }
    return rotation(k);
}

ClipEdit& ClipEdit::rotation(const std::vector<std::pair<float, Quaternion>>& k) {
    setRotationTracks(record(), k);
    requireKeys(record().rotationW, "rotation");
    return *this;
}

ClipEdit& ClipEdit::colour(const TrackRecord& r, const TrackRecord& g, const TrackRecord& b,
                           const TrackRecord& a) {
    record().colourR = r;
    record().colourG = g;
    record().colourB = b;
    record().colourA = a;
    return *this;
}

ClipEdit& ClipEdit::alpha(const TrackRecord& a) {
    record().colourA = a;
    return *this;
}

ClipEdit& ClipEdit::rate(const TrackRecord& t) {
    if (!isEmitter(world->object(object).type))
        throw std::invalid_argument("only emitters have a rate track");
    record().rate = t;
    return *this;
}

ClipEdit& ClipEdit::particleSize(const TrackRecord& t) {
    if (!isEmitter(world->object(object).type))
        throw std::invalid_argument("only emitters have a size track");
    record().size = t;
    return *this;
}

ClipEdit& ClipEdit::nested(const std::string& clipName, const TrackRecord& time,
                           std::source_location where) {
    const int shown = world->shownWorld(object);
    if (shown < 0)
        throw std::invalid_argument(scoreLine(where) + ": only a WorldInstance plays a nested clip");
    const int index = world->builder().worldBuilder(shown).clipIndex(clipName, scoreLine(where) + ": nested");
    world->builder().markClipPlayed(shown, index);
    // The clip index is stored as a single key at time 0 with step interpolation, so it stays
    // fixed while the nested clip's time moves on its own track. The index is one of the shown
    // World's clips, not of the World being edited.
    record().nestedClip = TrackRecord{StepInterpolation, {{0, float(index)}}};
    record().nestedTime = time;
    return *this;
}

int WObj::id() const { return record().id; }
WorldObjectRecord& WObj::record() const { return world->object(index); }

// Both objects must belong to the same World. Ids are counted separately in each builder, so an id
// from another World would point at whichever object here has that number.
WObj& WObj::parent(const WObj& p) {
    record().parentId = p.id();
    return *this;
}

WObj& WObj::at(float x, float y, float z) {
    WorldObjectRecord& o = record();
    o.position[0] = x;
    o.position[1] = y;
    o.position[2] = z;
    o.flags |= transformFlags(true, false, false);
    return *this;
}

WObj& WObj::scale(float x, float y, float z) {
    WorldObjectRecord& o = record();
    o.scale[0] = x;
    o.scale[1] = y;
    o.scale[2] = z;
    o.flags |= transformFlags(false, true, false);
    return *this;
}

WObj& WObj::rotate(Vector3 axis, float degrees) {
    const Quaternion q = axisQuaternion(axis, degrees);
    WorldObjectRecord& o = record();
    // The record stores w first while Quaternion keeps it last, so the components are placed one
    // by one. A second rotate replaces the first and does not combine with it.
    o.rotation[0] = q.w;
    o.rotation[1] = q.x;
    o.rotation[2] = q.y;
    o.rotation[3] = q.z;
    o.flags |= transformFlags(false, false, true);
    return *this;
}

WObj& WObj::blend(MeshBlend b) {
    if (!isEmitter(record().type)) throw std::invalid_argument("only emitters take blend factors");
    // The bits are added to the flags and earlier ones are not cleared, so choose the factors once
    // per emitter; two different choices would mix.
    record().flags |= blendFlags(b.src, b.dst);
    return *this;
}

WObj& WObj::billboards(const std::string& texture, std::source_location where) {
    if (!isEmitter(record().type)) throw std::invalid_argument("only emitters draw billboards");
    const TexRef t = world->builder().texture(
        texture, scoreLine(where) + ": the billboards of World " + world->name());
    if (t.sub > 7) throw std::invalid_argument("billboard texture " + texture + " has sub-id above 7");
    record().flags |= objectBillboardsFlag | textureFlags(t.sub);
    record().textureId = t.id;
    return *this;
}

WObj& WObj::trails(int points, int spacing) {
    if (!isEmitter(record().type)) throw std::invalid_argument("only emitters draw trails");
    record().flags |= trailFlags(points, spacing);
    return *this;
}

// Creates the clip if the World has none of that name, so a misspelt name gives a new clip here,
// where clipIndex would throw.
ClipEdit WObj::in(const std::string& clip, std::source_location where) {
    return ClipEdit(*world, index, size_t(world->clip(clip, scoreLine(where))));
}

WorldBuilder::WorldBuilder(ShowBuilder& show, int id, std::string name)
    : show(show), worldName(std::move(name)) {
    record.id = id;
}

void WorldBuilder::checkCamera(int cameraId, const std::string& place) const {
    // A World without cameras of its own accepts whatever id is asked for.
    if (record.cameras.empty()) return;
    std::string ids;
    for (const CameraRecord& c : record.cameras) {
        if (c.cameraId == cameraId) return;
        ids += (ids.empty() ? "" : ", ") + std::to_string(c.cameraId);
    }
    throw std::invalid_argument("World " + worldName + " has no camera " + std::to_string(cameraId) +
                                " (its cameras: " + ids + "), asked for in " + place);
}

// Finds the clip or creates it. clipNames, clipPlaces and clipIds grow together, so one index
// serves all three: the third new name gets 2 in each. The place kept is that of the first use.
int WorldBuilder::clip(const std::string& name, const std::string& where) {
    auto it = std::find(clipNames.begin(), clipNames.end(), name);
    if (it != clipNames.end()) return int(it - clipNames.begin());
    if (clipNames.size() >= 255) throw std::invalid_argument("a World holds at most 255 clips");
    clipNames.push_back(name);
    clipPlaces.push_back(where.empty() ? "World " + worldName : where);
    record.clipIds.push_back(int(clipNames.size()) - 1);
    return int(clipNames.size()) - 1;
}

int WorldBuilder::clipIndex(const std::string& name, const std::string& place) const {
    auto it = std::find(clipNames.begin(), clipNames.end(), name);
    if (it == clipNames.end())
        throw std::invalid_argument(unknownNameMessage(
            "clip named", name, (place.empty() ? "" : place + ": ") + "World " + worldName,
            clipNames));
    return int(it - clipNames.begin());
}

ClipRecord& WorldBuilder::clipRecord(size_t object, size_t clip) {
    std::vector<ClipRecord>& clips = record.objects[object].clips;
    // The list grows on demand, and clips skipped over get default records. Growing may move the
    // list in memory, so a returned reference should not be held across another call for the same
    // object.
    if (clips.size() <= clip) clips.resize(clip + 1);
    return clips[clip];
}

WorldBuilder& WorldBuilder::fog(Rgba colour, float start, float end) {
    record.fogEnabled = true;
    record.fogColour[0] = colour.r;
    record.fogColour[1] = colour.g;
    record.fogColour[2] = colour.b;
    record.fogColour[3] = colour.a;
    record.fogStart = start;
    record.fogEnd = end;
    return *this;
}

WorldBuilder& WorldBuilder::light(const LightRecord& l) {
    if (record.lights.size() >= 8) throw std::invalid_argument("a World holds at most 8 lights");
    // The index given in l is overwritten with the light's position in the list, so lights are
    // numbered 0..7 in the order they are added.
    LightRecord placed = l;
    placed.lightIndex = int(record.lights.size());
    record.lightsEnabled = true;
    record.lights.push_back(placed);
    return *this;
}

// A fourth position component of 0 marks a direction, with no place or distance; the point and
// spot lights pass 1.
WorldBuilder& WorldBuilder::directionalLight(Vector3 towardsLight, LightColour c) {
    return light(lightWith(towardsLight, 0, c));
}

WorldBuilder& WorldBuilder::pointLight(Vector3 at, LightColour c, float constant, float linear,
                                       float quadratic) {
    LightRecord l = lightWith(at, 1, c);
    l.attenuation[0] = constant;
    l.attenuation[1] = linear;
    l.attenuation[2] = quadratic;
    return light(l);
}

WorldBuilder& WorldBuilder::spotLight(Vector3 at, Vector3 direction, float cutoffDegrees,
                                      float exponent, LightColour c, float constant, float linear,
                                      float quadratic) {
    if (!(cutoffDegrees >= 0 && cutoffDegrees <= 90))
        throw std::invalid_argument("a spot cut-off is 0..90 degrees");
    LightRecord l = lightWith(at, 1, c);
    l.attenuation[0] = constant;
    l.attenuation[1] = linear;
    l.attenuation[2] = quadratic;
    l.spotCutoff = cutoffDegrees;
    l.spotDirection[0] = direction.x;
    l.spotDirection[1] = direction.y;
    l.spotDirection[2] = direction.z;
    l.spotExponent = exponent;
    return light(l);
}

CameraEdit WorldBuilder::camera(int cameraId, const std::string& name, std::source_location where) {
    // An id and a name belong together for the whole World, and the test fails when one matches an
    // earlier pair without the other. After camera 1 was named "wide", naming it "close" throws,
    // and so does naming camera 2 "wide"; repeating 1 with "wide" passes. An unnamed call skips
    // this.
    if (!name.empty()) {
        for (const auto& [id, other, place] : namedCameras)
            if ((id == cameraId) != (other == name))
                throw std::invalid_argument(scoreLine(where) + ": World " + worldName + ": camera " +
                                            std::to_string(cameraId) + " named " + name +
                                            ", but " + place + " named camera " +
                                            std::to_string(id) + " " + other);
        if (std::none_of(namedCameras.begin(), namedCameras.end(),
                         [&](const auto& c) { return std::get<0>(c) == cameraId; }))
            namedCameras.push_back({cameraId, name, scoreLine(where)});
    }
    for (size_t i = 0; i < record.cameras.size(); ++i)
        if (record.cameras[i].cameraId == cameraId) return CameraEdit(*this, i);
    if (cameraId < 0 || cameraId > 255) throw std::invalid_argument("camera ids are bytes");
    CameraRecord c;
    c.cameraId = cameraId;
    record.cameras.push_back(c);
    return CameraEdit(*this, record.cameras.size() - 1);
}

// Objects get rising ids, up to 65535, in the order they are added. shownWorlds is extended in
// step with record.objects, so one object index serves both lists.
WObj WorldBuilder::add(WorldObjectRecord o, int shownWorld) {
    if (nextObjectId > 0xFFFF) throw std::invalid_argument("too many World objects");
    o.id = nextObjectId++;
    record.objects.push_back(std::move(o));
    shownWorlds.push_back(shownWorld);
    return WObj(*this, record.objects.size() - 1);
}

WObj WorldBuilder::group() {
    WorldObjectRecord o;
    o.type = Group;
    return add(o);
}

WObj WorldBuilder::scene(const std::string& sceneName, std::source_location where) {
    WorldObjectRecord o;
    o.type = SceneInstance;
    o.refId = show.sceneId(sceneName, scoreLine(where) + ": World " + worldName);
    return add(o);
}

WObj WorldBuilder::world(const std::string& worldName, std::source_location where) {
    WorldObjectRecord o;
    o.type = WorldInstance;
    o.refId = show.worldId(worldName, scoreLine(where) + ": World " + this->worldName);
    if (o.refId == record.id)
        throw std::invalid_argument(scoreLine(where) + ": a World cannot show itself");
    // Without a nested clip track the shown World plays its first clip.
    show.markClipPlayed(o.refId, 0);
    return add(o, o.refId);
}

// Groups, deflectors and attractors do not count as drawing. A WorldInstance counts even if the
// World it shows is empty.
bool WorldBuilder::drawsSomething() const {
    return std::any_of(record.objects.begin(), record.objects.end(), [](const WorldObjectRecord& o) {
        return o.type == SceneInstance || o.type == WorldInstance || isEmitter(o.type);
    });
}

WObj WorldBuilder::emitter(int type, const EmitterRecord& e) {
    if (!isEmitter(type)) throw std::invalid_argument("emitter type is 3..5");
    if (e.maxParticles < 1 || e.maxParticles > 0xFFFF)
        throw std::invalid_argument("an emitter holds 1..65535 particles");
    WorldObjectRecord o;
    o.type = type;
    o.emitter = e;
    return add(o);
}

WObj WorldBuilder::planeDeflector(float restitution) {
    WorldObjectRecord o;
    o.type = PlaneDeflector;
    o.fieldStrength = restitution;
    return add(o);
}

WObj WorldBuilder::sphereDeflector(float restitution) {
    WorldObjectRecord o;
    o.type = SphereDeflector;
    o.fieldStrength = restitution;
    return add(o);
}

WObj WorldBuilder::attractor(float strength, bool directional) {
    WorldObjectRecord o;
    o.type = Attractor;
    o.fieldStrength = strength;
    o.fieldMode = directional ? 1.0f : 0.0f;
    return add(o);
}

// Works on a copy, so the builder can go on being edited. An object's list reaches only as far as
// the highest clip edited on it: in a World of three clips, one touched in clip 0 alone has 1
// record and is filled up to 3 with defaults.
WorldRecord WorldBuilder::finished() const {
    WorldRecord w = record;
    for (WorldObjectRecord& o : w.objects) o.clips.resize(w.clipIds.size());
    return w;
}
