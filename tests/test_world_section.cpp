// The world section: fog, lights, cameras, clips, objects with their
// emitter and field blocks, references, and damaged input.
#include "author/world_writer.h"
#include "mesh/scene.h"
#include "platform/gl.h"
#include "project/project.h"
#include "texgen/texture.h"
#include "world/particles.h"
#include "world/world.h"
#include "world/world_playback.h"
#include "world/world_section.h"

#include <gtest/gtest.h>
#include <cstring>
#include <iterator>
#include <random>
#include <string>

namespace {

// Collects what one read of the section yields. readBytesInto() fills it and hands the stream a
// pointer to diag, so a Loaded has to outlive the read. consumed against size is how the tests
// tell a complete read from one that stopped early.
struct Loaded {
    World* worlds = nullptr;
    int count = 0;
    WorldPlayback playback;
    StreamDiagnostics diag;
    size_t consumed = 0;
    size_t size = 0;

    // A substring search over the collected warnings, so a test can quote the telling part of a
    // message without the ids and wording around it.
    bool warned(const std::string& text) const {
        for (const std::string& w : diag.warnings)
            if (w.find(text) != std::string::npos) return true;
        return false;
    }
};

// The tables that references in the section are resolved against. The defaults stand for a Project
// with no scenes and no textures. The tests fill it by position as {scenes, sceneCount, textures},
// so the order of the members matters.
struct Inputs {
    Scene* scenes = nullptr;
    int sceneCount = 0;
    TextureNode* textures = nullptr;
};

// Makes no expectation of its own, so the damaged-input tests can use it for reads that are meant
// to fail. The position is taken after the read, which on a failure shows how far the reader got.
void readBytesInto(const std::vector<uint8_t>& bytes, Loaded& out, const Inputs& in = {}) {
    ProjectStream s = makeStream(bytes.data(), bytes.size(), &out.diag);
    out.count = readWorldSection(s, &out.worlds, in.scenes, in.sceneCount, in.textures, out.playback);
    out.consumed = s.pos;
    out.size = bytes.size();
}

// Encodes the records with the writer. Each object needs as many clips as its World has clip ids,
// otherwise writeWorldSection() throws; that is why the records below carry emptyClip() as
// padding.
std::vector<uint8_t> sectionBytes(const std::vector<WorldRecord>& worlds) {
    ByteWriter w;
    writeWorldSection(w, worlds);
    return w.bytes;
}

// Reads the section; the whole of it must be consumed without complaint.
void readClean(const std::vector<WorldRecord>& worlds, Loaded& out, const Inputs& in = {}) {
    readBytesInto(sectionBytes(worlds), out, in);
    // Looks at errors only. Warnings are allowed through, and the tests on missing, repeated and
    // looping Worlds rely on this to read "cleanly" and then search the warnings.
    EXPECT_FALSE(out.diag.failed) << out.diag.error;
    // Catches a reader that skipped or misjudged an optional group but happened to meet no error:
    // bytes would be left over at the end.
    EXPECT_EQ(out.consumed, out.size);
}

// A clip whose tracks hold no keys. It fills a clip slot that the World's clip ids demand without
// animating anything.
ClipRecord emptyClip() { return ClipRecord{}; }

// Every track of a clip keyed once, with its own value, so a track read into
// the wrong slot shows.
ClipRecord numberedClip(float base) {
    ClipRecord c;
    // The order fixes the numbers: the rate gets base, the size base + 1, colourR base + 2, and so
    // on to nestedTime at base + 16. EmitterRecordAndClipsMapByName walks the tracks in this same
    // order, so the two lists must change together.
    TrackRecord* tracks[] = {&c.rate,      &c.size,      &c.colourR,   &c.colourG,   &c.colourB,
                             &c.colourA,   &c.positionX, &c.positionY, &c.positionZ, &c.scaleX,
                             &c.scaleY,    &c.scaleZ,    &c.rotationW, &c.rotationX, &c.rotationY,
                             &c.rotationZ, &c.nestedTime};
    float v = base;
    for (TrackRecord* t : tracks) *t = constantTrack(v++);
    // Kept out of the running numbers because the stream holds a nested clip's key value in one
    // byte, not as a two-byte float; see the nested clip in the hand-assembled bytes.
    c.nestedClip = constantTrack(3);
    return c;
}

// The fractions are chosen to survive the stream's two-byte floats, which keep the upper half of a
// 32-bit float: 2.5 is 0x40200000 and loses nothing when cut to 0x4020. The same numbers stand in
// expectNumberedEmitter() and in the hand-assembled bytes, so a change here has to be made in all
// three places.
EmitterRecord numberedEmitter() {
    EmitterRecord e;
    e.life = 300;
    e.lifeVariation = 40;
    e.rate = 2.5f;
    e.maxParticles = 50;
    // The byte flags are any non-zero byte, each its own, so that two of
    // them read into each other's place show.
    e.lockVertical = 2;
    // depthWrite and alphaRef end up on the WorldObject, not in the emitter block, so the tests
    // check them there and expectNumberedEmitter() leaves them out.
    e.depthWrite = 3;
    e.alphaRef = 77;
    const uint8_t start[4] = {10, 20, 30, 40}, end[4] = {50, 60, 70, 0};
    std::memcpy(e.startColour, start, 4);
    std::memcpy(e.endColour, end, 4);
    e.colourVariation = 5;
    e.sizeVariation = 6;
    e.innerRadius = 0.25f;
    // Has no counterpart in the checks. It lies between innerRadius and size in the stream, so a
    // reader that failed to step over it would show 99 as the size.
    e.reserved = 99;
    e.size = 0.5f;
    e.spin = 2;
    e.spinVariation = 3;
    e.fadeDistance = 4;
    e.speed = 0.125f;
    e.speedVariation = 0.0625f;
    e.spread = 30;
    e.direction[0] = 1;
    e.direction[1] = 2;
    e.direction[2] = 3;
    e.randomRotation = 4;
    return e;
}

// Every field numberedEmitter() sets, as the reader must hold it in the
// emitter block (the trail and billboard settings come from the object's
// flags and are checked beside it).
void expectNumberedEmitter(const EmitterBlock& b) {
    EXPECT_EQ(b.life, 300);
    EXPECT_EQ(b.lifeVariation, 40);
    EXPECT_EQ(b.maxParticles, 50);
    EXPECT_EQ(b.lockVertical, 2);
    EXPECT_EQ(b.randomRotation, 4);
    // A table lets one loop name the field that differs. Particle colours are held as floats on
    // the 0..255 scale of their bytes, unlike the light colours, which are divided by 255.
    const struct {
        const char* name;
        float value, expected;
    } fields[] = {
        {"rate", b.rate, 2.5f},
        {"startColour[0]", b.startColour[0], 10},
        {"startColour[1]", b.startColour[1], 20},
        {"startColour[2]", b.startColour[2], 30},
        {"startColour[3]", b.startColour[3], 40},
        {"colourVariation", b.colourVariation, 5},
        {"endColour[0]", b.endColour[0], 50},
        {"endColour[1]", b.endColour[1], 60},
        {"endColour[2]", b.endColour[2], 70},
        {"endColour[3]", b.endColour[3], 0},
        {"sizeVariation", b.sizeVariation, 6},
        {"innerRadius", b.innerRadius, 0.25f},
        {"size", b.size, 0.5f},
        {"spin", b.spin, 2},
        {"spinVariation", b.spinVariation, 3},
        {"fadeDistance", b.fadeDistance, 4},
        {"speed", b.speed, 0.125f},
        {"speedVariation", b.speedVariation, 0.0625f},
        {"spread", b.spread, 30},
        {"direction[0]", b.direction[0], 1},
        {"direction[1]", b.direction[1], 2},
        {"direction[2]", b.direction[2], 3},
    };
    // Exact comparison is right here, because every number was picked to pass through the two-byte
    // float unchanged.
    for (const auto& f : fields) EXPECT_EQ(f.value, f.expected) << f.name;
}

// A World with a bit of everything, for the damaged-input tests.
WorldRecord richWorld(int id) {
    // The damage cases in MalformedValuesAreReported reach into this World by index: lights[1] is
    // the spot, cameras[0] the one camera, objects[0] the root, objects[1] the emitter and
    // objects[2] the field. Keep that order when adding to it.
    WorldRecord w;
    w.id = id;
    w.fogEnabled = true;
    w.lightsEnabled = true;
    LightRecord spot;
    // A w other than 0 brings in the attenuation group, and a cut-off other than 180 the spot
    // group, so the truncation test also cuts through both optional parts.
    spot.position[3] = 1;
    spot.spotCutoff = 30;
    w.lights = {LightRecord{}, spot};
    CameraRecord camera;
    camera.cameraId = 4;
    camera.eyeX = linearTrack(0, 10);
    camera.fieldOfView = constantTrack(60);
    w.cameras = {camera};
    w.clipIds = {7, 9};
    WorldObjectRecord root;
    root.id = 1;
    root.type = SceneInstance;
    root.flags = transformFlags(true, true, true);
    root.clips = {numberedClip(1), emptyClip()};
    WorldObjectRecord emitter;
    emitter.id = 2;
    // Gives the World a parent chain of two, emitter to root, which the missing-parent and
    // parent-loop cases then break.
    emitter.parentId = 1;
    emitter.type = SphereEmitter;
    emitter.flags = blendFlags(6, 7) | trailFlags(4, 2) | objectBillboardsFlag;
    emitter.emitter = numberedEmitter();
    emitter.clips = {numberedClip(20), emptyClip()};
    WorldObjectRecord field;
    field.id = 3;
    field.type = Attractor;
    field.clips = {emptyClip(), emptyClip()};
    w.objects = {root, emitter, field};
    return w;
}

}  // namespace

// Writes lights that differ in whether the attenuation and spot groups are present, then checks
// every field. An absent group must come out as the reader's defaults, and the light after it must
// still start at the right byte.
TEST(WorldSection, LightsAndTheirOptionalFields) {
    // The optional fields follow the stored w and cut-off: the last case's
    // round to 0 and 180 in their two bytes, so neither group is there.
    struct Case {
        const char* what;
        float w, spotCutoff;
        // What the reader sees after the two-byte rounding. 180.25 is 0x43344000 and keeps only
        // 0x4334, which is 180; 1e-45 has just its lowest bit set and becomes 0. A writer that
        // decided by the unrounded values would write groups the reader does not expect.
        float storedW, storedCutoff;
    } cases[] = {{"directional, no spot", 0, 180, 0, 180},
                 {"positional, no spot", 1, 180, 1, 180},
                 {"directional spot", -0.0f, 30, -0.0f, 30},
                 {"positional spot", 2, 45, 2, 45},
                 {"rounds to directional, no spot", 1e-45f, 180.25f, 0, 180}};
    constexpr int caseCount = int(std::size(cases));
    WorldRecord world;
    world.id = 5;
    world.lightsEnabled = true;
    for (int i = 0; i < caseCount; ++i) {
        LightRecord l;
        // Slot 0 gets light 7, slot 1 light 6, down to slot 4 with light 3, so a reader that used
        // the slot number as the OpenGL light would fail.
        l.lightIndex = 7 - i;  // the slot does not follow the index
        // Every value its own, so that one read into another's place shows.
        const uint8_t ambient[3] = {51, 102, 153}, diffuse[3] = {17, 34, 68};
        std::memcpy(l.ambient, ambient, 3);
        std::memcpy(l.diffuse, diffuse, 3);
        const float position[4] = {float(i), 0.5f, 0.75f, cases[i].w};
        std::memcpy(l.position, position, sizeof position);
        // Set for every case, also where the group is not written. The defaults checked below then
        // prove that the group was left out rather than written as zeros.
        l.attenuation[0] = 0.5f;
        l.attenuation[1] = 0.25f;
        l.attenuation[2] = 0.125f;
        l.spotCutoff = cases[i].spotCutoff;
        const float direction[3] = {0.25f, -1, 0.375f};
        std::memcpy(l.spotDirection, direction, sizeof direction);
        l.spotExponent = 2;
        world.lights.push_back(l);
    }
    WorldRecord after;  // a second World shows that the stream stayed in step
    after.id = 6;
    Loaded r;
    readClean({world, after}, r);
    ASSERT_EQ(r.count, 2);
    EXPECT_EQ(r.worlds[1].id, 6);
    const World& w = r.worlds[0];
    EXPECT_EQ(w.lightsEnabled, 1);
    for (int i = 0; i < caseCount; ++i) {
        const WorldLight& l = w.lights[i];
        SCOPED_TRACE(cases[i].what);
        EXPECT_EQ(l.light, uint32_t(GL_LIGHT0 + 7 - i));
        EXPECT_EQ(l.enabled, 1);
        // Tests by value, so -0.0 counts as 0: the "directional spot" keeps its negative zero in
        // the stream and still has no attenuation group. A check on the raw bits would disagree,
        // since the sign bit is set.
        const bool attenuated = cases[i].storedW != 0, spot = cases[i].storedCutoff != 180;
        // Only three bytes are stored per colour, hence the alpha of 0. Without its group a light
        // gets attenuation (0, 1, 0) and zeros for spot direction and exponent.
        const struct {
            const char* name;
            float value, expected;
        } fields[] = {
            {"ambient[0]", l.ambient[0], float(51 / 255.0)},
            {"ambient[1]", l.ambient[1], float(102 / 255.0)},
            {"ambient[2]", l.ambient[2], float(153 / 255.0)},
            {"ambient[3]", l.ambient[3], 0},
            {"diffuse[0]", l.diffuse[0], float(17 / 255.0)},
            {"diffuse[1]", l.diffuse[1], float(34 / 255.0)},
            {"diffuse[2]", l.diffuse[2], float(68 / 255.0)},
            {"diffuse[3]", l.diffuse[3], 0},
            {"position[0]", l.position[0], float(i)},
            {"position[1]", l.position[1], 0.5f},
            {"position[2]", l.position[2], 0.75f},
            {"position[3]", l.position[3], cases[i].storedW},
            {"constantAttenuation", l.constantAttenuation, attenuated ? 0.5f : 0.0f},
            {"linearAttenuation", l.linearAttenuation, attenuated ? 0.25f : 1.0f},
            {"quadraticAttenuation", l.quadraticAttenuation, attenuated ? 0.125f : 0.0f},
            {"spotCutoff", l.spotCutoff, cases[i].storedCutoff},
            {"spotDirection[0]", l.spotDirection[0], spot ? 0.25f : 0.0f},
            {"spotDirection[1]", l.spotDirection[1], spot ? -1.0f : 0.0f},
            {"spotDirection[2]", l.spotDirection[2], spot ? 0.375f : 0.0f},
            {"spotExponent", l.spotExponent, spot ? 2.0f : 0.0f},
        };
        for (const auto& f : fields) EXPECT_EQ(f.value, f.expected) << f.name;
    }
    // Slots past the stored lights must be off, here 5 to 7, so that code walking all eight slots
    // leaves them alone.
    for (int i = caseCount; i < 8; ++i) EXPECT_EQ(w.lights[i].enabled, 0) << i;
}

TEST(WorldSection, FogAndLightingSwitches) {
    WorldRecord fog;
    fog.id = 1;
    fog.fogEnabled = true;
    const uint8_t colour[4] = {10, 20, 30, 40};
    std::memcpy(fog.fogColour, colour, 4);
    fog.fogStart = 5;
    fog.fogEnd = 50;
    WorldRecord dark;  // lightsEnabled 0: no light list at all
    dark.id = 2;
    dark.lights = {LightRecord{}};  // not written
    Loaded r;
    // Also covers the unwritten light: were it in the bytes after a switch of 0, the reader would
    // take it for cameras and what follows, and the read would not end at the last byte.
    readClean({fog, dark}, r);
    ASSERT_EQ(r.count, 2);
    EXPECT_EQ(r.worlds[0].fogEnabled, 1);
    EXPECT_EQ(std::memcmp(r.worlds[0].fogColour, colour, 4), 0);
    EXPECT_EQ(r.worlds[0].fogStart, 5.0f);
    EXPECT_EQ(r.worlds[0].fogEnd, 50.0f);
    EXPECT_EQ(r.worlds[1].fogEnabled, 0);
    EXPECT_EQ(r.worlds[1].lightsEnabled, 0);
    EXPECT_EQ(r.worlds[1].lights[0].enabled, 0);
}

// Numbers the eight tracks 1 to 8 in stream order, where roll (7) comes before the field of view
// (8). Swapping the two would still read without an error and would show only in these values.
TEST(WorldSection, CamerasReadRollBeforeFieldOfView) {
    WorldRecord w;
    w.id = 1;
    CameraRecord c;
    c.cameraId = 12;
    c.eyeX = constantTrack(1);
    c.eyeY = constantTrack(2);
    c.eyeZ = constantTrack(3);
    c.targetX = constantTrack(4);
    c.targetY = constantTrack(5);
    c.targetZ = constantTrack(6);
    c.roll = constantTrack(7);
    c.fieldOfView = constantTrack(8);
    CameraRecord second;
    // A camera without a single key: its tracks must still be read, with a key count of 0, and its
    // id must be found at index 1.
    second.cameraId = 13;
    w.cameras = {c, second};
    // Larger than the two cameras present, to show that the capacity is kept as stored and not
    // derived from the count.
    w.cameraCapacity = 5;
    Loaded r;
    readClean({w}, r);
    const World& world = r.worlds[0];
    ASSERT_EQ(world.cameraCount, 2);
    EXPECT_EQ(world.cameraCapacity, 5);
    const CameraTracks& t = world.cameras[0];
    EXPECT_EQ(t.cameraId, 12);
    const SplineTrack* tracks[] = {&t.eyeX,    &t.eyeY,    &t.eyeZ, &t.targetX,
                                   &t.targetY, &t.targetZ, &t.roll, &t.fieldOfView};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(evaluate(*tracks[i], 0.5f), float(i + 1)) << i;
    EXPECT_EQ(world.cameras[1].eyeX.keyCount, 0);
    // Takes a camera id and gives back the index in the World's array; an id that is absent gives
    // -1, which callers have to test before indexing.
    EXPECT_EQ(findCameraIndex(world, 13), 1);
    EXPECT_EQ(findCameraIndex(world, 14), -1);
}

// One object relies entirely on defaults, the other stores a few transform parts. Together they
// show that a clear flag bit means the default value and that references are resolved by id, not
// by position.
TEST(WorldSection, ObjectTransformsAndDefaults) {
    Scene scenes[2] = {};
    scenes[0].id = 4;
    scenes[1].id = 9;
    WorldRecord w;
    w.id = 1;
    WorldObjectRecord plain;  // flags 0
    plain.id = 10;
    plain.type = SceneInstance;
    // Refers to the second scene while the next object refers to the first, so a lookup by object
    // order would swap them.
    plain.refId = 9;
    WorldObjectRecord placed;
    placed.id = 11;
    placed.parentId = 10;
    placed.type = SceneInstance;
    placed.refId = 4;
    // Position and scale have a bit for each axis, while one bit covers all four rotation
    // components. The stream then holds y of the position, z of the scale and the whole
    // quaternion, and nothing for the other axes.
    placed.flags = objectPositionYFlag | objectScaleZFlag | objectRotationFlag;
    placed.position[0] = 100;  // not written: its bit is clear
    placed.position[1] = 2;
    placed.scale[2] = 3;
    placed.rotation[0] = 0;  // w, x, y, z: half a turn about x
    placed.rotation[1] = 1;
    w.objects = {plain, placed};
    Loaded r;
    readClean({w}, r, {scenes, 2, nullptr});
    const World& world = r.worlds[0];
    ASSERT_EQ(world.objectCount, 2);
    const WorldObject& a = world.objects[0];
    EXPECT_EQ(a.id, 10);
    // -1 marks a root; it is what a record holds when no parent is set.
    EXPECT_EQ(a.parentId, -1);
    EXPECT_EQ(a.ref.scene, &scenes[1]);
    EXPECT_EQ(a.refId, 9);
    // Only emitters and fields own a block, so a scene instance has null here.
    EXPECT_EQ(a.block, nullptr);
    EXPECT_EQ(a.texture, nullptr);
    EXPECT_EQ(a.textured, 0);
    // The changing state of an object lives in the WorldPlayback and is reached through
    // objectMotion(), not stored in the WorldObject itself.
    const ObjectMotion& am = objectMotion(r.playback, a);
    for (uint8_t c : am.colour) EXPECT_EQ(c, 255);
    EXPECT_EQ(am.position.x, 0.0f);
    EXPECT_EQ(am.scale.y, 1.0f);
    EXPECT_EQ(am.rotation.w, 1.0f);
    EXPECT_EQ(am.nestedClip, 0);
    EXPECT_EQ(am.nestedTime, 0.0f);
    // With no transform stored, the local matrix must already be the identity after loading, not
    // left for the first playback step to build.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(am.localMatrix.m[i], matrixIdentity().m[i]) << i;

    const WorldObject& b = world.objects[1];
    EXPECT_EQ(b.parentId, 10);
    EXPECT_EQ(b.ref.scene, &scenes[0]);
    const ObjectMotion& bm = objectMotion(r.playback, b);
    // The record's 100 was never written, so the default 0 must stand.
    EXPECT_EQ(bm.position.x, 0.0f);
    EXPECT_EQ(bm.position.y, 2.0f);
    EXPECT_EQ(bm.scale.x, 1.0f);
    EXPECT_EQ(bm.scale.z, 3.0f);
    EXPECT_EQ(bm.rotation.x, 1.0f);
    EXPECT_EQ(bm.rotation.w, 0.0f);
    // Scale, then rotate, then translate: (0, 0, 1) -> (0, 0, 3) -> (0, 0, -3) -> (0, 2, -3).
    Vector3 p = transformPoint(bm.localMatrix, {0, 0, 1});
    EXPECT_FLOAT_EQ(p.x, 0);
    EXPECT_FLOAT_EQ(p.y, 2);
    EXPECT_FLOAT_EQ(p.z, -3);
    // Looks up by object id and gives a pointer into the World's own array, or null when no object
    // has that id.
    EXPECT_EQ(findWorldObject(r.worlds[0], 11), &world.objects[1]);
    EXPECT_EQ(findWorldObject(r.worlds[0], 12), nullptr);
}

// Numbers are little-endian: id 0x02, 0x01 is 2 + 256 = 258. A pf2 is the upper half of a float,
// low byte first, so 1.0 (0x3F800000) is 80 3F. A track is a key count, an interpolation byte,
// then a time and a value per key; an empty track is just the two bytes 0, 0.
TEST(WorldSection, HandAssembledBytesReadFieldByField) {
    // Written out byte by byte, not through the writer, so that a layout
    // misread the same way by both would show here.
    // pf2: 1 = 80 3F, 2 = 00 40, 2.5 = 20 40, 3 = 40 40, 4 = 80 40, 5 = A0 40,
    // 6 = C0 40, 7 = E0 40, 8 = 00 41, 9 = 10 41, 10 = 20 41, 11 = 30 41,
    // 12 = 40 41, 13 = 50 41, 14 = 60 41, 30 = F0 41, 60 = 70 42, 99 = C6 42,
    // 100 = C8 42, 0.5 = 00 3F, 0.25 = 80 3E, 0.125 = 00 3E, 0.0625 = 80 3D,
    // -1 = 80 BF. Every track and field holds a value of its own.
    const std::vector<uint8_t> bytes = {
        1,                                   // worldCount
        0x02, 0x01,                          // id 258
        1, 0x10, 0x20, 0x30, 0x40,           // fog on, colour
        0x20, 0x41, 0xC8, 0x42,              // fog start 10, end 100
        1, 1,                                // lights on, one light
        3, 9,                                // light index 3, reserved
        51, 102, 153,                        // ambient
        255, 0, 0,                           // diffuse
        0x80, 0x3F, 0x00, 0x40, 0x40, 0x40, 0x80, 0x3F,  // position (1, 2, 3, 1)
        0x00, 0x3F, 0x80, 0x3E, 0x00, 0x3E,  // attenuation 0.5, 0.25, 0.125
        0xF0, 0x41,                          // spot cut-off 30
        0x80, 0x3E, 0x80, 0xBF, 0x00, 0x3E,  // spot direction (0.25, -1, 0.125)
        0x00, 0x40,                          // spot exponent 2
        1, 2,                                // one camera, capacity 2
        5,                                   // camera id
        1, 1, 0x00, 0x00, 0x20, 0x41,        // eyeX: linear, (0, 10)
        1, 0, 0x00, 0x00, 0x80, 0x3F,        // eyeY 1
        1, 0, 0x00, 0x00, 0x40, 0x40,        // eyeZ 3
        1, 0, 0x00, 0x00, 0x80, 0x40,        // targetX 4
        1, 0, 0x00, 0x00, 0xA0, 0x40,        // targetY 5
        0, 0,                                // targetZ
        1, 0, 0x00, 0x00, 0x00, 0x40,        // roll 2
        1, 0, 0x00, 0x00, 0x70, 0x42,        // field of view 60
        1, 1,                                // one clip, capacity 1
        1, 0,                                // one object
        7, 0, 0xFF, 0xFF, 3, 0xFF,           // id 7, root, SphereEmitter, refId -1
        // flags: position x, blend 6 / 7, textured with sub-id 2, trails of 4
        // points every 2 steps, billboards.
        0x01, 0xF6, 0xDA, 0x04,
        8,                                   // textureId
        0xC0, 0x40,                          // position x 6
        0x2C, 0x01, 0x28, 0x00,              // life 300, variation 40
        0x20, 0x40,                          // rate 2.5
        0x32, 0x00,                          // 50 particles
        2, 3, 77,                            // lockVertical, depthWrite, alphaRef
        10, 20, 30, 40, 5, 50, 60, 70, 0, 6,  // start, variation, end, size variation
        0x80, 0x3E, 0xC6, 0x42, 0x00, 0x3F,  // inner radius, reserved, size
        0x00, 0x40, 0x40, 0x40, 0x80, 0x40,  // spin, spin variation, fade distance
        0x00, 0x3E, 0x80, 0x3D, 0xF0, 0x41,  // speed, speed variation, spread
        0x80, 0x3F, 0x00, 0x40, 0x40, 0x40,  // direction (1, 2, 3)
        4,                                   // randomRotation
        1, 0, 0x00, 0x00, 0x80, 0x40,        // clip: rate 4
        1, 0, 0x00, 0x00, 0x00, 0x3F,        // size 0.5
        1, 0, 0x00, 0x00, 0xC8, 0x42,        // colour R 100
        1, 0, 0x00, 0x00, 0x80, 0x3F,        // colour G 1
        1, 0, 0x00, 0x00, 0x00, 0x40,        // colour B 2
        1, 0, 0x00, 0x00, 0x40, 0x40,        // colour A 3
        0, 0,                                // position x
        1, 1, 0x00, 0x00, 0xA0, 0x40,        // position y 5
        1, 0, 0x00, 0x00, 0xC0, 0x40,        // position z 6
        1, 0, 0x00, 0x00, 0xE0, 0x40,        // scale x 7
        1, 0, 0x00, 0x00, 0x00, 0x41,        // scale y 8
        1, 0, 0x00, 0x00, 0x10, 0x41,        // scale z 9
        1, 0, 0x00, 0x00, 0x20, 0x41,        // rotation w 10
        1, 0, 0x00, 0x00, 0x30, 0x41,        // rotation x 11
        1, 0, 0x00, 0x00, 0x40, 0x41,        // rotation y 12
        1, 0, 0x00, 0x00, 0x50, 0x41,        // rotation z 13
        1, 0, 0x00, 0x3F, 3,                 // nested clip: byte 3 at time 0.5
        1, 0, 0x00, 0x00, 0x80, 0x3E,        // nested time 0.25
        11,                                  // clip id
    };
    // Both numbers must match for the texture to be found: the id comes from its own byte, the
    // sub-id from the object's flags.
    TextureNode texture{};
    texture.textureId = 8;
    texture.subId = 2;
    Loaded r;
    // Repeats the two checks of readClean() by hand, as that helper starts from records and would
    // go through the writer.
    readBytesInto(bytes, r, {nullptr, 0, &texture});
    EXPECT_FALSE(r.diag.failed) << r.diag.error;
    EXPECT_EQ(r.consumed, bytes.size());
    ASSERT_EQ(r.count, 1);
    const World& w = r.worlds[0];
    // Swapped bytes would give 513 instead.
    EXPECT_EQ(w.id, 258);
    EXPECT_EQ(w.fogEnabled, 1);
    EXPECT_EQ(w.fogColour[2], 0x30);
    EXPECT_EQ(w.fogStart, 10.0f);
    EXPECT_EQ(w.fogEnd, 100.0f);

    const WorldLight& l = w.lights[0];
    EXPECT_EQ(l.light, uint32_t(GL_LIGHT0 + 3));
    EXPECT_EQ(l.enabled, 1);
    const struct {
        const char* name;
        float value, expected;
    } lightFields[] = {
        {"ambient[0]", l.ambient[0], float(51 / 255.0)},
        {"ambient[1]", l.ambient[1], float(102 / 255.0)},
        {"ambient[2]", l.ambient[2], float(153 / 255.0)},
        {"ambient[3]", l.ambient[3], 0},
        {"diffuse[0]", l.diffuse[0], 1},
        {"diffuse[1]", l.diffuse[1], 0},
        {"diffuse[2]", l.diffuse[2], 0},
        {"position[0]", l.position[0], 1},
        {"position[1]", l.position[1], 2},
        {"position[2]", l.position[2], 3},
        {"position[3]", l.position[3], 1},
        {"constantAttenuation", l.constantAttenuation, 0.5f},
        {"linearAttenuation", l.linearAttenuation, 0.25f},
        {"quadraticAttenuation", l.quadraticAttenuation, 0.125f},
        {"spotCutoff", l.spotCutoff, 30},
        {"spotDirection[0]", l.spotDirection[0], 0.25f},
        {"spotDirection[1]", l.spotDirection[1], -1},
        {"spotDirection[2]", l.spotDirection[2], 0.125f},
        {"spotExponent", l.spotExponent, 2},
    };
    for (const auto& f : lightFields) EXPECT_EQ(f.value, f.expected) << f.name;
    EXPECT_EQ(w.lights[1].enabled, 0);

    ASSERT_EQ(w.cameraCount, 1);
    const CameraTracks& c = w.cameras[0];
    EXPECT_EQ(c.cameraId, 5);
    // The camera track with interpolation byte 1; the other keyed camera tracks here carry 0, so
    // the byte is shown to be read per track.
    EXPECT_EQ(c.eyeX.interpolation, LinearInterpolation);
    EXPECT_EQ(evaluate(c.eyeX, 0), 10.0f);
    EXPECT_EQ(evaluate(c.eyeY, 0), 1.0f);
    EXPECT_EQ(evaluate(c.eyeZ, 0), 3.0f);
    EXPECT_EQ(evaluate(c.targetX, 0), 4.0f);
    EXPECT_EQ(evaluate(c.targetY, 0), 5.0f);
    EXPECT_EQ(c.targetZ.keyCount, 0);
    EXPECT_EQ(evaluate(c.roll, 0), 2.0f);
    EXPECT_EQ(evaluate(c.fieldOfView, 0), 60.0f);

    ASSERT_EQ(w.clipCount, 1);
    EXPECT_EQ(w.clipIds[0], 11);
    ASSERT_EQ(w.objectCount, 1);
    const WorldObject& o = w.objects[0];
    EXPECT_EQ(o.id, 7);
    EXPECT_EQ(o.parentId, -1);
    EXPECT_EQ(o.type, SphereEmitter);
    EXPECT_EQ(o.refId, -1);
    EXPECT_EQ(o.texture, &texture);
    // Index 3 holds the x translation, so this shows both that position x was read and that the
    // local matrix was built from it at load time.
    EXPECT_EQ(objectMotion(r.playback, o).localMatrix.m[3], 6.0f);
    // Blend indices 6 and 7 from the flags are stored on the object already translated to OpenGL
    // constants, ready to be passed on as they are.
    EXPECT_EQ(o.srcBlend, uint32_t(GL_SRC_ALPHA));
    EXPECT_EQ(o.dstBlend, uint32_t(GL_ONE_MINUS_SRC_ALPHA));
    EXPECT_EQ(o.depthWrite, 3);
    EXPECT_EQ(o.alphaRef, 77);
    const EmitterBlock* b = emitterBlock(o);
    ASSERT_NE(b, nullptr);
    // The emitter bytes above spell out the values of numberedEmitter(), which lets this test
    // share the check.
    expectNumberedEmitter(*b);
    // These four come from the object's flags alone: trails of 4 points, one every 2 steps, and
    // billboards on.
    EXPECT_EQ(b->trails, 1);
    EXPECT_EQ(b->billboards, 1);
    EXPECT_EQ(b->trailPoints, 4);
    EXPECT_EQ(b->trailSpacing, 2);

    // A ClipTracks holds pointers to its tracks, hence the dereferences. An empty track such as
    // positionX still has a valid pointer and a key count of 0.
    const ClipTracks& k = o.clips[0];
    EXPECT_EQ(evaluate(*k.rateTrack, 0), 4.0f);
    EXPECT_EQ(evaluate(*k.sizeTrack, 0), 0.5f);
    EXPECT_EQ(evaluate(*k.colourR, 0), 100.0f);
    EXPECT_EQ(evaluate(*k.colourG, 0), 1.0f);
    EXPECT_EQ(evaluate(*k.colourB, 0), 2.0f);
    EXPECT_EQ(evaluate(*k.colourA, 0), 3.0f);
    EXPECT_EQ(k.positionX->keyCount, 0);
    EXPECT_EQ(evaluate(*k.positionY, 0), 5.0f);
    EXPECT_EQ(evaluate(*k.positionZ, 0), 6.0f);
    EXPECT_EQ(evaluate(*k.scaleX, 0), 7.0f);
    EXPECT_EQ(evaluate(*k.scaleY, 0), 8.0f);
    EXPECT_EQ(evaluate(*k.scaleZ, 0), 9.0f);
    // Rotation keys are prepared as quaternions; their values stay as read.
    const SplineTrack* rotation[] = {k.rotationW, k.rotationX, k.rotationY, k.rotationZ};
    // Reads the keys directly instead of calling evaluate(), so the stored component is compared
    // and not a result of the quaternion preparation. The keys run from w = 10 to z = 13.
    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(rotation[i]->keyCount, 1) << i;
        EXPECT_EQ(rotation[i]->keys[0].value, 10.0f + i) << i;
    }
    ASSERT_EQ(k.nestedClip->keyCount, 1);
    // The nested clip key is a two-byte time, 00 3F = 0.5, followed by the single byte 3, which is
    // held as 3.0.
    EXPECT_EQ(k.nestedClip->keys[0].time, 0.5f);
    EXPECT_EQ(k.nestedClip->keys[0].value, 3.0f);
    EXPECT_EQ(evaluate(*k.nestedTime, 0), 0.25f);
}

// Takes an emitter and a field with two clips through writer and reader. Their clip records differ
// in length, since only emitters store the rate and size tracks, so the field's values show
// whether the reader kept the two layouts apart.
TEST(WorldSection, EmitterRecordAndClipsMapByName) {
    TextureNode texture{};
    texture.textureId = 8;
    texture.subId = 3;
    WorldRecord w;
    w.id = 1;
    w.clipIds = {7, 9};
    WorldObjectRecord o;
    o.id = 2;
    o.type = BoxEmitter;
    // Differs from the hand-assembled object in blend indices, sub-id and trail settings, so that
    // a reader with fixed values could not pass both tests.
    o.flags = blendFlags(8, 2) | textureFlags(3) | trailFlags(5, 3) | objectBillboardsFlag;
    o.textureId = 8;
    o.emitter = numberedEmitter();
    o.clips = {numberedClip(1), numberedClip(40)};
    WorldObjectRecord field;
    field.id = 3;
    field.type = PlaneDeflector;
    field.fieldStrength = 0.75f;
    field.fieldMode = 1;
    field.clips = {numberedClip(60), emptyClip()};
    w.objects = {o, field};
    Loaded r;
    readClean({w}, r, {nullptr, 0, &texture});
    const World& world = r.worlds[0];
    ASSERT_EQ(world.objectCount, 2);
    const WorldObject& e = world.objects[0];
    EXPECT_EQ(e.texture, &texture);
    EXPECT_EQ(e.textured, 1);
    EXPECT_EQ(e.srcBlend, uint32_t(GL_SRC_ALPHA_SATURATE));
    EXPECT_EQ(e.dstBlend, uint32_t(GL_SRC_COLOR));
    EXPECT_EQ(e.depthWrite, 3);
    EXPECT_EQ(e.alphaRef, 77);
    const EmitterBlock* b = emitterBlock(e);
    ASSERT_NE(b, nullptr);
    expectNumberedEmitter(*b);
    EXPECT_EQ(b->billboards, 1);
    EXPECT_EQ(b->trails, 1);
    EXPECT_EQ(b->trailPoints, 5);
    EXPECT_EQ(b->trailSpacing, 3);
    // Every particle has its trail; the load-time step at time 0 has spawned
    // the first ones (the accumulator started at the rate) and used up the
    // whole part of the accumulator.
    int alive = 0;
    // Goes through maxParticles, not the living ones, because trail storage must exist for a
    // particle before it is spawned.
    for (int i = 0; i < b->maxParticles; ++i) {
        ASSERT_NE(particleTrail(r.playback, *b, i), nullptr) << i;
        alive += emitterParticles(r.playback, *b)[i].alive;
    }
    EXPECT_GT(alive, 0);
    EXPECT_LT(emitterClock(r.playback, *b).emitAccumulator, 1.0f);

    // Clip records of emitters begin with the rate and size tracks.
    ASSERT_EQ(e.clipCount, 2);
    // The second clip is the telling one: it starts at the right byte only if the first was read
    // at its full length.
    const ClipTracks& c = e.clips[1];
    const SplineTrack* inOrder[] = {c.rateTrack, c.sizeTrack, c.colourR,   c.colourG,
                                    c.colourB,   c.colourA,   c.positionX, c.positionY,
                                    c.positionZ, c.scaleX,    c.scaleY,    c.scaleZ,
                                    c.rotationW, c.rotationX, c.rotationY, c.rotationZ,
                                    c.nestedTime};
    // Seventeen tracks from rate = 40 to nestedTime = 56. The nested clip is checked apart, as it
    // holds 3 and not a running number.
    for (int i = 0; i < 17; ++i) EXPECT_EQ(evaluate(*inOrder[i], 0), 40.0f + i) << i;
    EXPECT_EQ(evaluate(*c.nestedClip, 0), 3.0f);

    const WorldObject& f = world.objects[1];
    // An object has an emitter block or a field block according to its type; asking for the wrong
    // one gives null.
    EXPECT_EQ(emitterBlock(f), nullptr);
    ASSERT_NE(fieldBlock(f), nullptr);
    EXPECT_EQ(fieldBlock(f)->strength, 0.75f);
    EXPECT_EQ(fieldBlock(f)->mode, 1.0f);
    // A field's clip has no rate and size tracks at all, so these pointers are null, unlike the
    // pointers to empty tracks. Code that handles clips of any object has to test them first.
    EXPECT_EQ(f.clips[0].rateTrack, nullptr);
    EXPECT_EQ(f.clips[0].sizeTrack, nullptr);
    // numberedClip(60) gives 60 to the rate and 61 to the size, neither of which is stored for a
    // field, so colourR is the first track in the stream and reads 62. A reader expecting the two
    // extra tracks would be off by two.
    EXPECT_EQ(evaluate(*f.clips[0].colourR, 0), 62.0f);
    EXPECT_EQ(f.clips[1].positionX->keyCount, 0);
    EXPECT_EQ(findClipIndex(world, 9), 1);
    EXPECT_EQ(findClipIndex(world, 8), -1);
}

// Checks that loading turns the four component tracks into prepared quaternion keys. It reads the
// tangents of the keys, since the key values are the same before and after the preparation.
TEST(WorldSection, RotationTracksArePreparedAfterEachClip) {
    WorldRecord w;
    w.id = 1;
    w.clipIds = {0};
    WorldObjectRecord o;
    o.id = 1;
    ClipRecord clip;
    // Over one unit of time w goes from 1 to 0 and x from 0 to 1: from no rotation to half a turn
    // about x.
    clip.rotationW = {StepInterpolation, {{0, 1}, {1, 0}}};
    clip.rotationX = {StepInterpolation, {{0, 0}, {1, 1}}};
    clip.rotationY = {StepInterpolation, {{0, 0}, {1, 0}}};
    clip.rotationZ = {StepInterpolation, {{0, 0}, {1, 0}}};
    o.clips = {clip};
    w.objects = {o};
    Loaded r;
    readClean({w}, r);
    const ClipTracks& c = r.worlds[0].objects[0].clips[0];
    // The arguments are in x, y, z, w order, unlike the record's w first. The two quaternions are
    // 90 degrees apart, so a third of the way is 30 degrees: w = cos 30 = 0.866 and x = sin 30 =
    // 0.5.
    const Quaternion expected = quaternionSlerp({0, 0, 0, 1}, {1, 0, 0, 0}, 0.33333334f);
    // The intermediate quaternion is spread over the component tracks, its w in the w track's key
    // and its x in the x track's. Linear blending would give 0.667 and 0.333 instead.
    EXPECT_FLOAT_EQ(c.rotationW->keys[0].tangentB, expected.w);
    EXPECT_FLOAT_EQ(c.rotationX->keys[0].tangentA, expected.x);
}

// The clip count and capacity bytes are there even when the count is 0. If the reader skipped
// them, the object list would be read from the wrong place, and the World that follows would not
// come out with id 4.
TEST(WorldSection, NoClipsStillReadsTheEmptyClipList) {
    WorldRecord w;
    w.id = 3;
    w.clipCapacity = 4;
    WorldObjectRecord emitter;
    emitter.id = 1;
    emitter.type = CylinderEmitter;
    w.objects = {emitter};
    WorldRecord after;
    after.id = 4;
    Loaded r;
    readClean({w, after}, r);
    ASSERT_EQ(r.count, 2);
    EXPECT_EQ(r.worlds[0].clipCount, 0);
    EXPECT_EQ(r.worlds[0].clipCapacity, 4);
    EXPECT_EQ(r.worlds[0].objects[0].clipCount, 0);
    EXPECT_EQ(r.worlds[1].id, 4);
    // With no clips even id 0 is not found; 0 must not be taken for a default slot.
    EXPECT_EQ(findClipIndex(r.worlds[0], 0), -1);
}

// A World instance may name a World that comes later in the section, so references can be settled
// only once every World has been read. One that names no World is left null with a warning, and
// the read still succeeds.
TEST(WorldSection, WorldInstancesResolveAfterAllWorlds) {
    WorldRecord outer;
    outer.id = 1;
    WorldObjectRecord later, missing;
    later.id = 1;
    later.type = WorldInstance;
    later.refId = 2;
    missing.id = 2;
    missing.type = WorldInstance;
    missing.refId = 5;
    outer.objects = {later, missing};
    WorldRecord inner;
    inner.id = 2;
    Loaded r;
    readClean({outer, inner}, r);
    ASSERT_EQ(r.count, 2);
    EXPECT_EQ(r.worlds[0].objects[0].ref.world, &r.worlds[1]);
    EXPECT_EQ(r.worlds[0].objects[1].ref.world, nullptr);
    EXPECT_TRUE(r.warned("World 5, which does not exist"));
    EXPECT_FALSE(r.warned("used twice"));
    // Repeated ids are reported but do not fail the read, which is why readClean() can be used
    // here.
    Loaded twice;
    readClean({inner, inner}, twice);
    EXPECT_TRUE(twice.warned("World id 2 is used twice"));
    EXPECT_EQ(findWorld(r.worlds, 2, r.count), &r.worlds[1]);
    EXPECT_EQ(findWorld(r.worlds, 3, r.count), nullptr);
}

// particleBuffers is shared by all reads, so a maximum left from one section could leak into the
// next. The reads below go from a large maximum to a smaller one and then to none, which a missing
// reset would not survive.
TEST(WorldSection, MaxParticleCountStartsAgainWithEverySection) {
    WorldRecord w = richWorld(1);  // one emitter of 50
    w.objects[1].emitter.maxParticles = 300;
    WorldRecord other;
    other.id = 2;
    WorldObjectRecord small;
    small.id = 1;
    small.type = BoxEmitter;
    small.emitter.maxParticles = 20;
    other.objects = {small};
    // A stale value above any emitter here; if the reader only ever raised the maximum, 12345
    // would remain.
    particleBuffers.maxParticleCount = 12345;
    Loaded first;
    // The smaller emitter comes first, so the maximum has to grow from 20 to 300 while the section
    // is read.
    readClean({other, w}, first);
    EXPECT_EQ(particleBuffers.maxParticleCount, 300);
    Loaded second;
    readClean({other}, second);
    EXPECT_EQ(particleBuffers.maxParticleCount, 20);
    Loaded none;
    // An empty section still has its World count, and reading that alone must bring the maximum
    // back to 0.
    readClean({}, none);
    EXPECT_EQ(none.count, 0);
    EXPECT_EQ(particleBuffers.maxParticleCount, 0);
}

// Two clip ids but one clip on the object: the stream has no clip count per object, so the reader
// would look for a second clip and run into the next data. The writer throws instead.
TEST(WorldSection, WriterRejectsWhatTheStreamCannotHold) {
    WorldRecord w;
    w.clipIds = {1, 2};
    WorldObjectRecord o;
    o.clips = {emptyClip()};
    w.objects = {o};
    ByteWriter out;
    EXPECT_THROW(writeWorldSection(out, {w}), std::invalid_argument);
    // 16 points is the longest trail accepted, as ParticleStorageHasALimit uses it; 17 must throw.
    EXPECT_THROW(trailFlags(17, 1), std::invalid_argument);
}

// Damages one value of a valid World per case. Those marked as errors must stop the read, the
// others must leave a warning and let it go on. The writer has to pass these records unchanged, as
// it is what carries the bad values to the reader.
TEST(WorldSection, MalformedValuesAreReported) {
    struct Case {
        const char* what;
        // A plain function pointer, so the lambdas in the table cannot capture anything; they work
        // on the record they are given.
        void (*damage)(WorldRecord&);
        const char* message;
        bool error;
    } cases[] = {
        {"nine lights", [](WorldRecord& w) { w.lights.resize(9); }, "at most 8", true},
        {"light index 8", [](WorldRecord& w) { w.lights[1].lightIndex = 8; },
         "beyond the 8 OpenGL lights", true},
        {"source blend index 9",
         [](WorldRecord& w) { w.objects[1].flags |= uint32_t(9) << objectSourceBlendShift; },
         "source blend index", true},
        {"missing parent", [](WorldRecord& w) { w.objects[1].parentId = 40; },
         "does not reach a root", false},
        {"reused object id in a parent loop",
         [](WorldRecord& w) {
             // The field now shares id 1 with the root and has the emitter, id 2, as its parent,
             // while the emitter's parent is 1. Followed by id, the chain can run 1, 2, 1 and so
             // on without end, although a root with id 1 exists.
             w.objects[2].id = 1;
             w.objects[2].parentId = 2;
         },
         "parent chain never ends", true},
        {"camera capacity below the count", [](WorldRecord& w) { w.cameraCapacity = 0; },
         "camera capacity", false},
        {"spot cut-off beyond 90", [](WorldRecord& w) { w.lights[1].spotCutoff = 120; },
         "outside 0..90", false},
        {"key times out of order",
         [](WorldRecord& w) { w.cameras[0].eyeX = {LinearInterpolation, {{1, 0}, {0, 1}}}; },
         "lies before", false},
        {"rotation component track too short",
         [](WorldRecord& w) {
             // Gives w more keys than x has. The preparation combines the four components key by
             // key, so the missing x key must be noticed before it is used.
             w.objects[0].clips[0].rotationW = linearTrack(1, 0);
             w.objects[0].clips[0].rotationX = constantTrack(0);
         },
         "fewer keys", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Built afresh for every case, so that the damage of one does not carry over into the
        // next.
        WorldRecord w = richWorld(1);
        c.damage(w);
        Loaded r;
        readBytesInto(sectionBytes({w}), r);
        if (c.error) {
            EXPECT_TRUE(r.diag.failed);
            EXPECT_NE(r.diag.error.find(c.message), std::string::npos) << r.diag.error;
            // An error must also say which part of the data it came from.
            EXPECT_NE(r.diag.error.find("world section"), std::string::npos) << r.diag.error;
        } else {
            EXPECT_FALSE(r.diag.failed) << r.diag.error;
            EXPECT_TRUE(r.warned(c.message)) << (r.diag.warnings.empty() ? "no warnings" : r.diag.warnings[0]);
        }
    }
}

// World 1 shows World 2, which shows World 1 and also itself. Drawn as they stand, these would
// nest without end, so the links that close a loop are set to null with a warning. Object ids
// repeat between the two Worlds, which is allowed, as they are looked up within one World.
TEST(WorldSection, NestingLoopsAreCut) {
    WorldRecord a, b;
    a.id = 1;
    b.id = 2;
    WorldObjectRecord showsB, showsA, showsItself;
    showsB.id = 1;
    showsB.type = WorldInstance;
    showsB.refId = 2;
    showsA.id = 1;
    showsA.type = WorldInstance;
    showsA.refId = 1;
    showsItself.id = 2;
    showsItself.type = WorldInstance;
    showsItself.refId = 2;
    a.objects = {showsB};
    b.objects = {showsA, showsItself};
    Loaded r;
    readClean({a, b}, r);
    // The first link stays: World 1 may show World 2 once the way back is cut.
    EXPECT_EQ(r.worlds[0].objects[0].ref.world, &r.worlds[1]);
    EXPECT_EQ(r.worlds[1].objects[0].ref.world, nullptr);
    EXPECT_EQ(r.worlds[1].objects[1].ref.world, nullptr);
    EXPECT_TRUE(r.warned("which contains this World"));
}

TEST(WorldSection, DamagedImagesNeverCrashOrAllocateHugely) {
    // Two full Worlds, so that cuts and damage also fall on the boundary between them and on the
    // second one.
    const std::vector<uint8_t> good = sectionBytes({richWorld(1), richWorld(2)});
    // Every truncation is reported.
    for (size_t n = 0; n < good.size(); ++n) {
        std::vector<uint8_t> cut(good.begin(), good.begin() + long(n));
        Loaded r;
        readBytesInto(cut, r);
        EXPECT_TRUE(r.diag.failed) << n;
        // Even on failure the position must not pass the end of the bytes given.
        EXPECT_LE(r.consumed, n);
    }
    // Random damage is read without harm.
    std::mt19937 random(7);
    for (int round = 0; round < 300; ++round) {
        std::vector<uint8_t> bytes = good;
        for (int k = 0; k < 4; ++k) bytes[random() % bytes.size()] = uint8_t(random());
        Loaded r;
        readBytesInto(bytes, r);
        // No success or failure is expected, since a changed byte may land in a harmless value
        // such as a colour. The reader must just come back and stay within the bytes.
        EXPECT_LE(r.consumed, bytes.size());
    }
    // Counts that cannot fit are refused before anything is allocated for them.
    const std::vector<uint8_t> manyObjects = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0, 0};
    Loaded r;
    readBytesInto(manyObjects, r);
    EXPECT_TRUE(r.diag.failed);
    EXPECT_NE(r.diag.error.find("65535 objects cannot fit"), std::string::npos) << r.diag.error;
    // The count must stay 0 after the refusal, so code that walks the World does not reach for
    // objects that were not allocated.
    EXPECT_EQ(r.worlds[0].objectCount, 0);
}

// The object count is small here and fits the bytes; it is the particle storage asked for that is
// too large. Two emitters of 65535 particles with 16 trail points need 65535 * 16 = 1048560 points
// each, and the second goes over the limit.
TEST(WorldSection, ParticleStorageHasALimit) {
    WorldRecord w;
    w.id = 1;
    for (int i = 0; i < 2; ++i) {
        WorldObjectRecord e;
        e.id = i;
        e.type = SphereEmitter;
        e.flags = trailFlags(16, 16);
        e.emitter.maxParticles = 65535;
        w.objects.push_back(e);
    }
    Loaded r;
    readBytesInto(sectionBytes({w}), r);
    EXPECT_TRUE(r.diag.failed);
    EXPECT_NE(r.diag.error.find("more than one Project may hold"), std::string::npos) << r.diag.error;
    ASSERT_EQ(r.worlds[0].objectCount, 2);
    // The refused emitter keeps its place in the list and its block, but with 0 particles, so
    // loops over its particles do nothing.
    EXPECT_EQ(emitterBlock(r.worlds[0].objects[1])->maxParticles, 0);
    // Comes from the first emitter, which was accepted before the limit was reached.
    EXPECT_EQ(particleBuffers.maxParticleCount, 65535);
}
