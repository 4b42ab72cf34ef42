// World rendering (effect type 7) and world animation (effect type 2):
// cameras, clips, lights, fog, the two passes and nested Worlds, on the
// offscreen context with Scenes whose display lists are compiled here.
#define GL_GLEXT_PROTOTYPES  // glBeginQuery and friends, which Mesa exports
#include "author/event_writer.h"
#include "author/project_writer.h"
#include "author/scene_writer.h"
#include "author/world_writer.h"
#include "format/event_format.h"
#include "mesh/scene.h"
#include "platform/gl.h"
#include "project/project.h"
#include "shell/engine.h"
#include "support/gl_context.h"
#include "support/play_events.h"
#include "support/reference_image.h"
#include "timeline/effect_table_entries.h"
#include "timeline/event.h"
#include "world/camera.h"
#include "world/world.h"
#include "world/world_playback.h"
#include "world/world_render.h"
#include "world/world_section.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Builds small Worlds and projects in memory, reads them back through the loader and runs the
// render and animate handlers on them, then checks GL state, pixels, a reference image or the
// values left in the show state. Scenes are display lists, so the offscreen context must be
// current before they are compiled. The globals `state` and `shake` are shared by the tests;
// before each rendering test the fixture resets the last camera, the shake, the monitor aspect and
// the screen, and nothing else in the show state. Some tests call a handler with a hand-filled
// frame, others go through playEvents or the project dispatcher.
constexpr int W = 800, H = 600;
using Image = std::vector<uint8_t>;

// --- hand-made Scenes --------------------------------------------------------

void cube(float half) {
    static const float normals[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0},
                                        {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    // No colour is set here, so the cube takes whatever colour is current when its list is called.
    // CubeScene depends on this to show the colour that the World's clips give an object.
    glBegin(GL_QUADS);
    for (const auto& n : normals) {
        // Two axes across the face, wound counter-clockwise seen from outside.
        float u[3] = {n[1] != 0 ? 1.0f : 0.0f, 0, n[1] != 0 ? 0.0f : 1.0f};
        // For the faces on z the default u would be the normal itself, so it is switched to the x
        // axis. The x faces keep u = (0, 0, 1) and the y faces u = (1, 0, 0).
        if (n[2] != 0) u[0] = 1, u[2] = 0;
        // v is the cross product n x u, which makes u x v equal n and the corner order below
        // counter-clockwise. For n = (0, 1, 0), u = (1, 0, 0) this gives v = (0, 0, -1).
        float v[3] = {n[1] * u[2] - n[2] * u[1], n[2] * u[0] - n[0] * u[2], n[0] * u[1] - n[1] * u[0]};
        glNormal3fv(n);
        const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (const auto& c : corners)
            glVertex3f(half * (n[0] + c[0] * u[0] + c[1] * v[0]), half * (n[1] + c[0] * u[1] + c[1] * v[1]),
                       half * (n[2] + c[0] * u[2] + c[1] * v[2]));
    }
    glEnd();
}

// A quad in the x-y plane facing +z.
void quad(float half) {
    glBegin(GL_QUADS);
    glNormal3f(0, 0, 1);
    glVertex3f(-half, -half, 0);
    glVertex3f(half, -half, 0);
    glVertex3f(half, half, 0);
    glVertex3f(-half, half, 0);
    glEnd();
}

// A floor of tiles in the x-z plane, so that fog varies across it.
void floorTiles() {
    glColor4ub(200, 200, 190, 255);
    glBegin(GL_QUADS);
    glNormal3f(0, 1, 0);
    // 20 by 24 unit tiles cover x from -10 to 10 and z from -20 to 4. The many vertices matter
    // where fog or light is worked out per vertex: one large quad would only blend its four corner
    // values.
    for (int i = -10; i < 10; ++i)
        for (int j = -20; j < 4; ++j) {
            // The lowest bit of i + j alternates between neighbours in both directions, and does
            // so for negative indices too, which gives a checkerboard.
            glColor4ub((i + j) & 1 ? 200 : 150, (i + j) & 1 ? 200 : 150, 170, 255);
            glVertex3f(float(i), 0, float(j));
            glVertex3f(float(i), 0, float(j + 1));
            glVertex3f(float(i + 1), 0, float(j + 1));
            glVertex3f(float(i + 1), 0, float(j));
        }
    glEnd();
}

// Needs a current GL context. GL_COMPILE records the calls without running them, so blend
// functions and colours set inside a pass take effect when the list is called, not here.
Scene makeScene(int id, bool colourFromWorld, void (*depthPass)(), void (*blendPass)()) {
    Scene scene{};
    scene.id = id;
    scene.colourFromWorld = colourFromWorld;
    // Reserves two consecutive names, which is why the blend list is simply the next number.
    // glGenLists makes both lists empty, so a Scene whose pass is null still has a valid list that
    // draws nothing.
    scene.depthPassList = glGenLists(2);
    scene.blendPassList = scene.depthPassList + 1;
    if (depthPass) {
        glNewList(scene.depthPassList, GL_COMPILE);
        depthPass();
        glEndList();
    }
    if (blendPass) {
        glNewList(scene.blendPassList, GL_COMPILE);
        blendPass();
        glEndList();
    }
    return scene;
}

// Scenes stores each Scene at index id - 1; keep the ids, the array size and the count of 5 passed
// in load in step when adding one.
enum SceneId { CubeScene = 1, GlassScene = 2, FloorScene = 3, WhiteQuadScene = 4, RedQuadScene = 5 };

// The lambdas capture nothing, so they convert to the plain function pointers makeScene takes.
// Constructing this compiles every list, so it can only happen once a context is current.
struct Scenes {
    Scene list[5];
    Scenes() {
        list[0] = makeScene(CubeScene, true, [] { cube(0.5f); }, nullptr);
        list[1] = makeScene(GlassScene, false, nullptr, [] {
            // The blend function is part of the list, so the Scene chooses its own blending when
            // the list runs.
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            glColor4ub(90, 170, 255, 110);
            quad(0.6f);
        });
        list[2] = makeScene(FloorScene, false, floorTiles, nullptr);
        list[3] = makeScene(WhiteQuadScene, false, [] {
            glColor4ub(255, 255, 255, 255);
            quad(1);
        }, nullptr);
        // Both passes draw the same quad at the same depth. The second one is visible only if the
        // blended pass accepts equal depth, which the blended-pass test relies on.
        list[4] = makeScene(RedQuadScene, false, [] {
            glColor4ub(255, 0, 0, 255);
            quad(1);
        }, [] {
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            glColor4ub(0, 255, 0, 128);
            quad(1);
        });
    }
};

// --- Worlds ------------------------------------------------------------------

struct Loaded {
    World* worlds = nullptr;
    int count = 0;
};

// The show state of these tests: the kept camera, the emitters' particles
// (of every World loaded, never emptied) and the events' flags.
Playback state;
ShakeOffsets shake;  // the frame's, as the dispatcher hands it to every effect

// Where the clips have put the object, in the tests' show state.
ObjectMotion& motion(const WorldObject& o) { return objectMotion(state.world, o); }

// checked: read with diagnostics and expect no error; else read as the
// player reads its own images.
Loaded load(const std::vector<WorldRecord>& records, Scenes* scenes, bool checked = true) {
    // Each test World takes the full round trip through the section writer and the reader, so the
    // tests see what the loader makes of a record and not the record itself.
    ByteWriter w;
    writeWorldSection(w, records);
    StreamDiagnostics diag;
    // Without diagnostics the reader accepts hierarchies that the checked load refuses. The tests
    // of the renderer's own limits need that path, and for them the expectation on diag below
    // proves nothing.
    ProjectStream s = makeStream(w.bytes.data(), w.bytes.size(), checked ? &diag : nullptr);
    Loaded out;
    // Passing state.world ties the loaded objects to the shared show state, where motion() and
    // emitterClock() look them up afterwards. Scene references are matched against the five
    // hand-made Scenes, or against none when scenes is null.
    out.count = readWorldSection(s, &out.worlds, scenes ? scenes->list : nullptr, scenes ? 5 : 0,
                                 nullptr, state.world);
    EXPECT_FALSE(diag.failed) << diag.error;
    return out;
}

// Roll and field of view are left without keys, so the camera falls back to roll 0 and 45 degrees
// unless the test adds tracks.
CameraRecord lookingCamera(int id, Vector3 eye, Vector3 target) {
    CameraRecord c;
    c.cameraId = id;
    c.eyeX = constantTrack(eye.x);
    c.eyeY = constantTrack(eye.y);
    c.eyeZ = constantTrack(eye.z);
    c.targetX = constantTrack(target.x);
    c.targetY = constantTrack(target.y);
    c.targetZ = constantTrack(target.z);
    return c;
}

WorldObjectRecord sceneObject(int id, int sceneId, Vector3 position, int clips = 1) {
    WorldObjectRecord o;
    o.id = id;
    o.type = SceneInstance;
    o.refId = sceneId;
    // Only the first transform flag is set. Tests that give the record a scale of its own OR in
    // the second one as well.
    o.flags = transformFlags(true, false, false);
    o.position[0] = position.x;
    o.position[1] = position.y;
    o.position[2] = position.z;
    // One entry per clip of the World: a World with two clipIds needs clips = 2, and Worlds
    // without clips pass 0.
    o.clips.resize(size_t(clips));
    return o;
}

std::vector<uint8_t> renderParams(World* world, int cameraId, int clipId, float cameraStart,
                                  float cameraEnd, float animationStart, float animationEnd,
                                  bool keepCamera) {
    // The handler reads its parameters from raw bytes, so the struct is copied into a block as it
    // lies in memory. The block holds the World's address, so the World has to outlive it.
    WorldRenderParams p{world, cameraId, clipId, cameraStart, cameraEnd, animationStart,
                        animationEnd, uint8_t(keepCamera)};
    std::vector<uint8_t> block(sizeof p);
    std::memcpy(block.data(), &p, sizeof p);
    return block;
}

// Stands in for the frame the dispatcher would compute. The aspect 799 / 450 is the extent of the
// rectangle {0, 74, 799, 524} that the played events use, while right, top and bottom here are
// each one more than that rectangle's edges.
EffectFrame fullFrame(float progress) {
    EffectFrame f{};
    f.timeline = &state.timeline;
    f.world = &state.world;
    f.progress = progress;
    f.left = 0;
    f.top = 75;
    f.right = 800;
    f.bottom = 525;
    f.aspect = 799.0f / 450.0f;
    f.windowWidth = timeline.windowWidth;
    f.windowHeight = timeline.windowHeight;
    f.shake = &shake;
    return f;
}

// Calls the handler the way the dispatcher does, attributes saved around it.
void renderOnce(std::vector<uint8_t> params, float progress = 0) {
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    worldRenderEffect(fullFrame(progress), params.data());
    glPopAttrib();
}

void clearScreen() {
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// Four bytes per pixel in rows of W. The returned pointer points into the image, so the image must
// stay alive while it is used.
const uint8_t* pixel(const Image& image, int x, int y) { return &image[(size_t(y) * W + x) * 4]; }

Matrix4 glMatrix(GLenum which) {
    Matrix4 m;
    // GL returns column-major order. After the transpose a translation sits in m[3], m[7] and
    // m[11], and m[4] to m[6] of a view matrix are the view's up axis in world coordinates.
    glGetFloatv(which, m.m);
    matrixTranspose(m);  // to row-major
    return m;
}

void expectMatchesReference(const std::string& name) {
    expectFramebufferMatches("world_" + name, W, H);
}

class WorldRendering : public testing::Test {
protected:
    static Scenes* scenes;
    // The Scenes are made once and shared by all tests of the suite, since their lists do not
    // change. The context comes first because compiling lists needs it.
    static void SetUpTestSuite() {
        useOffscreenContext(W, H);
        scenes = new Scenes();
    }
    void SetUp() override {
        useOffscreenContext(W, H);
        // Each render may store its camera here, and a World without a usable camera draws with
        // it. Without the reset a test's result would depend on which test ran before.
        state.world.lastCamera = CameraState{};
        shake = ShakeOffsets{};
        timeline.monitorAspect = 4.0f / 3.0f;
        clearScreen();
    }
};
Scenes* WorldRendering::scenes = nullptr;

}  // namespace

// --- cameras -------------------------------------------------------------------

TEST_F(WorldRendering, WithoutAUsableCameraTheLastCameraIsUsed) {
    WorldRecord noCameras;
    noCameras.id = 1;
    WorldRecord emptyEye;
    emptyEye.id = 2;
    CameraRecord c = lookingCamera(0, {9, 9, 9}, {0, 0, 0});
    // A track without keys makes the eye incomplete, so the camera counts as unusable although its
    // id matches and its other tracks have keys.
    c.eyeX = TrackRecord{};
    emptyEye.cameras = {c};
    WorldRecord otherId = emptyEye;  // camera 0 exists, the event asks for 3
    otherId.id = 3;
    otherId.cameras = {lookingCamera(0, {9, 9, 9}, {0, 0, 0})};
    Loaded l = load({noCameras, emptyEye, otherId}, nullptr);

    CameraState known{};
    known.eye = {1, 2, 3};
    known.up = {0, 1, 0};
    known.fieldOfView = 60;
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        state.world.lastCamera = known;
        // The camera id is 3 for the third World only, whose single camera is 0; the other two ask
        // for camera 0. All three must fall back to the known camera.
        renderOnce(renderParams(&l.worlds[i], 3 * (i == 2), 0, 0, 1, 0, 1, false));
        EXPECT_EQ(state.world.lastCamera.eye.x, 1.0f);
        EXPECT_EQ(state.world.lastCamera.fieldOfView, 60.0f);
        // The view is the known camera's.
        const Matrix4 view = glMatrix(GL_MODELVIEW_MATRIX);
        // A view matrix carries its own eye to the origin, so a length of zero shows that the
        // known camera's position was used.
        const Vector3 eyeInView = transformPoint(view, known.eye);
        EXPECT_NEAR(vectorLength(eyeInView), 0, 1e-5f);
        const Matrix4 projection = glMatrix(GL_PROJECTION_MATRIX);
        // m[5] of a perspective matrix is the cotangent of half the vertical field of view: for 60
        // degrees, 1 / tan(30), about 1.732.
        EXPECT_NEAR(projection.m[5], 1 / std::tan(30 * M_PI / 180), 1e-5);
    }
}

TEST_F(WorldRendering, KeepCameraLeavesTheStoredCamera) {
    WorldRecord a;
    a.id = 1;
    a.cameras = {lookingCamera(0, {5, 0, 0}, {0, 0, 0})};
    WorldRecord b;
    b.id = 2;
    // The eye is not straight above the target: with (0, 6, 0) the view direction would be
    // parallel to the up vector and the view would have no defined right axis.
    b.cameras = {lookingCamera(0, {0, 6, 1}, {0, 0, 0})};
    Loaded l = load({a, b}, nullptr);
    state.world.lastCamera.eye = {1, 1, 1};
    // The last parameter, keepCamera, is true: the event draws with its own camera but must not
    // store it. The following event passes false and does store, and the third checks that a
    // stored camera also survives a keeping event.
    renderOnce(renderParams(&l.worlds[0], 0, 0, 0, 1, 0, 1, true));
    EXPECT_EQ(state.world.lastCamera.eye.x, 1.0f);
    // The kept camera was still used for this event.
    EXPECT_NEAR(vectorLength(transformPoint(glMatrix(GL_MODELVIEW_MATRIX), {5, 0, 0})), 0, 1e-5f);
    renderOnce(renderParams(&l.worlds[1], 0, 0, 0, 1, 0, 1, false));
    EXPECT_EQ(state.world.lastCamera.eye.y, 6.0f);
    renderOnce(renderParams(&l.worlds[0], 0, 0, 0, 1, 0, 1, true));
    EXPECT_EQ(state.world.lastCamera.eye.y, 6.0f);
}

TEST_F(WorldRendering, CameraTracksOffsetsAndDefaults) {
    WorldRecord w;
    w.id = 1;
    CameraRecord moving = lookingCamera(4, {0, 0, 0}, {0, 0, -10});
    // With time 0.75 the eye's x is 7.5. Running the camera time backwards tells start and end
    // apart, since forwards it would be 2.5.
    moving.eyeX = linearTrack(0, 10);
    CameraRecord wide = moving;
    wide.cameraId = 5;
    wide.fieldOfView = constantTrack(80);
    wide.roll = constantTrack(63.75f);  // a quarter turn
    w.cameras = {moving, wide};
    Loaded l = load({w}, nullptr);

    // Camera time runs from 1 back to 0: progress 0.25 is time 0.75.
    state.world.lastCamera.fieldOfView = 90;
    state.world.lastCamera.roll = 20;
    // The shake is added on top of the tracks: eye y becomes 0 + 0.5 and target z becomes -10 - 1
    // = -11.
    shake.eyeOffset[1] = 0.5f;
    shake.targetOffset[2] = -1;
    renderOnce(renderParams(&l.worlds[0], 4, 0, 1, 0, 0, 1, false), 0.25f);
    const CameraState& c = state.world.lastCamera;
    EXPECT_FLOAT_EQ(c.eye.x, 7.5f);
    EXPECT_EQ(c.eye.y, 0.5f);
    EXPECT_EQ(c.target.z, -11.0f);
    EXPECT_EQ(c.up.y, 1.0f);
    EXPECT_EQ(c.fieldOfView, 45.0f);  // no keys: 45 whatever the last camera had
    EXPECT_EQ(c.roll, 0.0f);          // no keys: 0
    EXPECT_NEAR(glMatrix(GL_PROJECTION_MATRIX).m[5], 1 / std::tan(22.5 * M_PI / 180), 1e-5);
    // Aspect of the frame: 799 / 450.
    EXPECT_NEAR(glMatrix(GL_PROJECTION_MATRIX).m[0] * 799 / 450, glMatrix(GL_PROJECTION_MATRIX).m[5],
                1e-4);

    // The shake must go back to zero here, or the view direction would no longer be exactly (0, 0,
    // -1) and the axis checks below would not hold.
    shake = ShakeOffsets{};
    renderOnce(renderParams(&l.worlds[0], 5, 0, 0, 1, 0, 1, false));
    EXPECT_EQ(state.world.lastCamera.fieldOfView, 80.0f);
    // Rolled a quarter turn about the view direction (0, 0, -1): the view's
    // up is world +x.
    const Matrix4 view = glMatrix(GL_MODELVIEW_MATRIX);
    // Roll is counted in 255ths of a turn, so 63.75 is 90 degrees. Elements 4 and 5 are the x and
    // y of the view's up axis, which has moved from +y to +x.
    EXPECT_NEAR(view.m[4], 1, 1e-3f);
    EXPECT_NEAR(view.m[5], 0, 1e-3f);
}

// setupCamera also writes the derived axes back into the camera. Looking from z = 5 to the origin
// with y up, right is +x and down is the reverse of up.
TEST_F(WorldRendering, SetupCameraFillsRightAndDown) {
    CameraState c{};
    c.eye = {0, 0, 5};
    c.up = {0, 1, 0};
    c.fieldOfView = 45;
    setupCamera(c, 1.0f);
    EXPECT_NEAR(c.right.x, 1, 1e-6f);
    EXPECT_NEAR(c.down.y, -1, 1e-6f);
    EXPECT_NEAR(c.down.x, 0, 1e-6f);
}

// --- objects and clips ----------------------------------------------------------

TEST_F(WorldRendering, ClipTracksAnimateTheObjects) {
    WorldRecord w;
    w.id = 1;
    w.clipIds = {4, 6};
    WorldObjectRecord o = sceneObject(1, CubeScene, {0, 0, 0}, 2);
    // This y has no track in the clip. It must stay 7 after the clip is applied, which shows that
    // a track without keys leaves its component alone.
    o.position[1] = 7;
    ClipRecord& clip = o.clips[1];
    clip.positionX = linearTrack(0, 2);
    clip.colourR = constantTrack(-20);
    clip.colourG = constantTrack(300);
    clip.colourB = constantTrack(127.5f);  // ties go to even
    clip.colourA = constantTrack(126.5f);
    clip.nestedClip = {LinearInterpolation, {{0, 0}, {1, 3}}};
    clip.nestedTime = constantTrack(0.25f);
    clip.scaleZ = constantTrack(2);
    w.objects = {o};
    Loaded l = load({w}, scenes);
    // A reference into the show state, so it shows what each render below writes without being
    // fetched again.
    const ObjectMotion& obj = motion(l.worlds[0].objects[0]);

    // Clip id 6 is the second clip; animation time runs 0 -> 1 over the event.
    renderOnce(renderParams(&l.worlds[0], 0, 6, 0, 1, 0, 1, false), 0.5f);
    EXPECT_FLOAT_EQ(obj.position.x, 1);
    EXPECT_EQ(obj.position.y, 7.0f);  // no keys: unchanged
    EXPECT_EQ(obj.colour[0], 0);
    EXPECT_EQ(obj.colour[1], 255);
    EXPECT_EQ(obj.colour[2], 128);
    EXPECT_EQ(obj.colour[3], 126);
    EXPECT_EQ(obj.nestedClip, 2);  // 1.5 rounds to even
    EXPECT_EQ(obj.nestedTime, 0.25f);
    // In row-major order m[3] is the x translation and m[10] the z scale, so these check that the
    // matrix was rebuilt from the new position and scale.
    EXPECT_FLOAT_EQ(obj.localMatrix.m[3], 1);
    EXPECT_FLOAT_EQ(obj.localMatrix.m[10], 2);

    // A clip id the World does not have leaves the objects as they are.
    renderOnce(renderParams(&l.worlds[0], 0, 5, 0, 1, 0, 1, false), 1.0f);
    EXPECT_FLOAT_EQ(obj.position.x, 1);
}

TEST_F(WorldRendering, NestedWorldsWrapFractionalTimes) {
    WorldRecord inner;
    inner.id = 2;
    inner.clipIds = {0, 1};
    WorldObjectRecord o = sceneObject(1, CubeScene, {0, 0, 0}, 2);
    o.clips[0].positionY = linearTrack(0, 1);
    o.clips[0].colourB = constantTrack(40);
    inner.objects = {o};
    Loaded l = load({inner}, scenes);
    World& world = l.worlds[0];
    const ObjectMotion& obj = motion(world.objects[0]);
    struct Case {
        int clip;
        float time;
        float y;
    } cases[] = {{0, 2.5f, 0.5f}, {0, 2.0f, 1.0f}, {0, 0.0f, 0.0f}, {0, 1.0f, 1.0f},
                 {0, -0.25f, 0.75f}, {2, 0.5f, 0.75f}, {-1, 0.5f, 0.75f}, {1, 0.5f, 0.75f}};
    for (const Case& c : cases) {
        animateNestedWorld(world, state.world, c.clip, c.time);
        EXPECT_FLOAT_EQ(obj.position.y, c.y) << c.clip << " " << c.time;
        EXPECT_FLOAT_EQ(obj.localMatrix.m[7], c.y) << c.clip << " " << c.time;
    }
    // Clip 0 set this blue value, and the later cases had no track or no clip to change it.
    EXPECT_EQ(obj.colour[2], 40);
}

TEST_F(WorldRendering, DuplicateIdsInAParentLoopStillFinish) {
    WorldRecord w;
    w.id = 1;
    WorldObjectRecord a = sceneObject(1, CubeScene, {0, 0, 0}, 0);
    WorldObjectRecord b = sceneObject(2, CubeScene, {0, 0, 0}, 0);
    b.parentId = 1;
    WorldObjectRecord c = sceneObject(1, CubeScene, {0, 0, 0}, 0);
    // Looked up by id, object 2 has parent 1 and this second object 1 has parent 2, so following
    // parents by id never reaches a root. A walk up the chain needs a bound to end.
    c.parentId = 2;
    w.objects = {a, b, c};
    w.cameras = {lookingCamera(0, {0, 0, 5}, {0, 0, 0})};
    // The checked load refuses this World; the renderer still ends its frame.
    Loaded l = load({w}, scenes, false);
    renderOnce(renderParams(&l.worlds[0], 0, 0, 0, 1, 0, 1, false));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// --- nesting and GL's stacks -----------------------------------------------------

namespace {

// worlds Worlds (ids 0 up), each a chain of levels objects whose last level
// holds fanOut objects: instances of the next World, or of leafScene in the
// last one. World 0 has camera 0, looking at the origin where all of them
// stand.
std::vector<WorldRecord> stackedWorlds(int worlds, int levels, int fanOut, int leafScene) {
    // At least one World is required, because the camera is put into records[0] at the end.
    std::vector<WorldRecord> records(static_cast<size_t>(worlds));
    for (int k = 0; k < worlds; ++k) {
        WorldRecord& w = records[size_t(k)];
        w.id = k;
        for (int j = 0; j + 1 < levels; ++j) {
            WorldObjectRecord group = sceneObject(j, 0, {0, 0, 0}, 0);
            group.type = Group;
            // Group ids run from 0 to levels - 2 and each names the one before as its parent. The
            // first gets -1, which makes it a root.
            group.parentId = j - 1;
            w.objects.push_back(group);
        }
        for (int i = 0; i < fanOut; ++i) {
            // Ids from 1000 up keep the leaves apart from the groups, which are numbered from 0.
            // With levels = 1 there are no groups and the parent below becomes -1, so the leaves
            // are roots.
            WorldObjectRecord o = sceneObject(1000 + i, leafScene, {0, 0, 0}, 0);
            o.parentId = levels - 2;
            // In all Worlds but the last the leaf is turned from a Scene instance into an instance
            // of the following World, which overwrites the leafScene reference.
            if (k + 1 < worlds) {
                o.type = WorldInstance;
                o.refId = k + 1;
            }
            w.objects.push_back(o);
        }
    }
    records[0].cameras = {lookingCamera(0, {0, 0, 5}, {0, 0, 0})};
    return records;
}

// The shared state a frame must leave as it found it.
struct GlStateSnapshot {
    GLboolean lighting, blend, fog, depthTest, depthMask;
    GLint attribDepth, modelviewDepth;
    // Compares member by member, so a new field is included in the check as soon as
    // glStateSnapshot fills it.
    bool operator==(const GlStateSnapshot&) const = default;
};

GlStateSnapshot glStateSnapshot() {
    GlStateSnapshot g{};
    g.lighting = glIsEnabled(GL_LIGHTING);
    g.blend = glIsEnabled(GL_BLEND);
    g.fog = glIsEnabled(GL_FOG);
    g.depthTest = glIsEnabled(GL_DEPTH_TEST);
    glGetBooleanv(GL_DEPTH_WRITEMASK, &g.depthMask);
    glGetIntegerv(GL_ATTRIB_STACK_DEPTH, &g.attribDepth);
    // The matrix stack is not part of what glPushAttrib saves, so a missing glPopMatrix would go
    // unnoticed without this depth.
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &g.modelviewDepth);
    return g;
}

}  // namespace

// Hierarchies the checked load refuses, read unchecked: each frame ends
// within the draw bound and never pushes past GL's attribute or matrix
// stack, so the state after it is the state before. 40 Worlds each showing
// the next twice would be 2^40 draws, 40 World levels and 40 matrix levels.
TEST_F(WorldRendering, NestedWorldExpansionIsBoundedPerFrame) {
    const struct {
        const char* what;
        int worlds, levels, fanOut;
    } cases[] = {
        {"40 Worlds, each shown twice", 40, 1, 2},
        {"one World, a chain of 40 objects", 1, 40, 1},
        {"12 Worlds, each a chain of 3 objects", 12, 3, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Loaded l = load(stackedWorlds(c.worlds, c.levels, c.fanOut, CubeScene), scenes, false);
        // This outer push lets the test change lighting and blending and take the changes back
        // with its own pop, after the comparison.
        glPushAttrib(GL_ALL_ATTRIB_BITS);
        glEnable(GL_LIGHTING);
        glEnable(GL_BLEND);
        glDepthMask(GL_TRUE);
        // Errors stay recorded until they are read. Draining them first means that the error
        // checked after the render comes from the render.
        while (glGetError() != GL_NO_ERROR) {}
        const GlStateSnapshot before = glStateSnapshot();
        renderOnce(renderParams(&l.worlds[0], 0, 0, 0, 1, 0, 1, false));
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        // Restored flags alone could hide an unbalanced stack. If the handler left one push open,
        // renderOnce's pop would close that one and the attribute depth would end one too high.
        EXPECT_TRUE(glStateSnapshot() == before);
        glPopAttrib();
    }
}

// The primitives GL assembles while draw runs.
template <class Draw>
uint64_t primitivesDrawnBy(Draw draw) {
    // GL allows one active query per target, so draw must not begin a GL_PRIMITIVES_GENERATED
    // query of its own.
    GLuint query = 0;
    glGenQueries(1, &query);
    glBeginQuery(GL_PRIMITIVES_GENERATED, query);
    draw();
    glEndQuery(GL_PRIMITIVES_GENERATED);
    GLuint64 count = 0;
    // Asking for GL_QUERY_RESULT waits until the GPU has finished counting, so no flush or polling
    // is needed before it.
    glGetQueryObjectui64v(query, GL_QUERY_RESULT, &count);
    glDeleteQueries(1, &query);
    return count;
}

// A frame draws at most 65,536 objects, nested Worlds and their objects
// alike: World 0 shows World 1 (n cubes) twice, so the frame draws the first
// instance, its n cubes, the second instance and then cubes up to the bound.
TEST_F(WorldRendering, AFrameDrawsAtMost65536Objects) {
    auto drawn = [&](int cubes) {
        std::vector<WorldRecord> worlds = stackedWorlds(2, 1, 2, CubeScene);
        // World 1 is replaced by one with the requested number of cubes. The helper builds it as
        // World 0 with a camera, hence the new id and the cleared cameras; without the id, World
        // 0's instances would not find it.
        worlds[1] = stackedWorlds(1, 1, cubes, CubeScene)[0];
        worlds[1].id = 1;
        worlds[1].cameras.clear();
        Loaded l = load(worlds, scenes, false);
        return primitivesDrawnBy([&] { renderOnce(renderParams(&l.worlds[0], 0, 0, 0, 1, 0, 1, false)); });
    };
    // How many primitives a quad counts as is left to GL, so the number per cube is measured. One
    // cube in World 1, shown twice, gives two cubes.
    const uint64_t perCube = drawn(1) / 2;
    ASSERT_GT(perCube, 0u);
    // Each of the two World instances uses up one object of the bound, leaving 65,534 for cubes.
    // 32,767 cubes shown twice fill that exactly; with 40,000 the second instance stops after
    // 25,534.
    for (int cubes : {32767, 40000})
        EXPECT_EQ(drawn(cubes), std::min<uint64_t>(2 * uint64_t(cubes), 65536 - 2) * perCube) << cubes;
}

// The deepest hierarchies the checked load takes draw to their last level
// through the dispatcher, with a Scene whose list pushes attributes itself
// (a wireframe); one level more is refused, naming the World.
TEST_F(WorldRendering, NestingFillsGlStacksExactlyToTheLoadLimits) {
    const struct {
        int worlds, levels;
        const char* refusal;  // null: loads and draws
    } cases[] = {
        {maxWorldLevels, 1, nullptr},
        {maxWorldLevels + 1, 1, "World 0 nests Worlds"},
        {1, maxObjectLevels, nullptr},
        {1, maxObjectLevels + 1, "World 0 draws objects"},
        {2, 16, "World 0 draws objects"},
        {2, 15, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.worlds << " Worlds of " << c.levels << " levels");
        ProjectImage image;
        SceneRecord scene;
        scene.id = 1;
        ObjectRecord wire = primitiveObject(ObjectType::Cube, 1);
        wire.wireframe = true;
        // The solid cube next to the wireframe one makes sure that the centre pixel is covered,
        // which the final check of the brightness needs.
        scene.objects = {wire, primitiveObject(ObjectType::Cube, 2)};
        writeSceneSection(image.scenes, {scene});
        writeWorldSection(image.worlds, stackedWorlds(c.worlds, c.levels, 1, 1));
        EventRecord render;
        render.end = 100;
        render.type = WorldRender;
        // In a project file the event names its World by id, here 0, unlike renderParams, which
        // holds a pointer to a loaded World.
        render.params = worldRenderParams(0, 0, 0, 0, 1, 0, 1, false);
        writeEventSection(image.events, {render});

        const std::vector<uint8_t> bytes = assembleProject(image);
        StreamDiagnostics diag;
        ProjectStream s = makeStream(bytes.data(), bytes.size(), &diag);
        ProjectLists lists;
        loadProject(s, lists);
        if (c.refusal) {
            EXPECT_TRUE(diag.failed);
            EXPECT_NE(diag.error.find(c.refusal), std::string::npos) << diag.error;
            // A refused project is not drawn; only its message is checked.
            continue;
        }
        ASSERT_FALSE(diag.failed) << diag.error;
        clearScreen();
        while (glGetError() != GL_NO_ERROR) {}
        const GlStateSnapshot before = glStateSnapshot();
        dispatchShowEvents(0, lists);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        EXPECT_TRUE(glStateSnapshot() == before);
        const Image frame = readFramebuffer(W, H);
        const uint8_t* centre = pixel(frame, W / 2, H / 2);
        // A lit pixel here can only come from the innermost Scene, as the levels above it are
        // groups and World instances that have no geometry. So the whole chain was followed.
        EXPECT_GT(centre[0] + centre[1] + centre[2], 0);
    }
}

// --- GL state ----------------------------------------------------------------------

TEST_F(WorldRendering, ViewportAndScissorFlipTheRectangle) {
    WorldRecord w;
    w.id = 1;
    Loaded l = load({w}, nullptr);
    std::vector<uint8_t> params = renderParams(&l.worlds[0], 0, 0, 0, 1, 0, 1, false);
    EffectFrame f{};
    f.timeline = &state.timeline;
    f.world = &state.world;
    f.right = 799;
    f.bottom = 599;
    f.aspect = 4.0f / 3.0f;
    f.windowWidth = timeline.windowWidth;
    f.windowHeight = timeline.windowHeight;
    // renderOnce cannot be used here: its glPopAttrib would restore the viewport and scissor
    // before they could be read.
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    worldRenderEffect(f, params.data());
    GLint viewport[4], scissor[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetIntegerv(GL_SCISSOR_BOX, scissor);
    const bool scissorOn = glIsEnabled(GL_SCISSOR_TEST);
    glPopAttrib();
    // GL counts y from the bottom and the frame from the top. In a window 600 high the bottom edge
    // 599 becomes y = 1, with 599 rows above it.
    const GLint expected[4] = {0, 1, 800, 599};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(viewport[i], expected[i]) << i;
        EXPECT_EQ(scissor[i], expected[i]) << i;
    }
    EXPECT_TRUE(scissorOn);
}

TEST_F(WorldRendering, RowMajorMatricesReachGlTransposed) {
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // The unequal translation makes the matrix unsymmetric. A missed transpose would move 1, 2, 3
    // from the right column to the bottom row and fail the comparison.
    Matrix4 m = matrixFromTRS({1, 2, 3}, {0, 0, 0.70710677f, 0.70710677f}, {1, 1, 1});
    multRowMajorMatrix(m);
    const Matrix4 back = glMatrix(GL_MODELVIEW_MATRIX);
    for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(back.m[i], m.m[i]) << i;
    // Later tests share this context and no attribute pop restores a matrix, so the identity is
    // put back by hand.
    glLoadIdentity();
}

TEST_F(WorldRendering, LightsTouchOnlyTheirSlots) {
    WorldRecord w;
    w.id = 1;
    w.lightsEnabled = true;
    LightRecord l;
    l.lightIndex = 3;
    l.position[0] = 1;
    l.position[3] = 1;
    l.attenuation[2] = 0.5f;
    w.lights = {l};
    Loaded loaded = load({w}, nullptr);
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glMatrixMode(GL_MODELVIEW);
    // GL transforms a light's position by the modelview matrix at the moment it is set and returns
    // the result in eye coordinates. With the identity, the value read back equals the one in the
    // record.
    glLoadIdentity();
    // A light that the World does not mention is switched on first. It must still be on
    // afterwards, just as light 0 must still be off.
    glEnable(GL_LIGHT6);
    applyLights(loaded.worlds[0]);
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    EXPECT_TRUE(glIsEnabled(GL_LIGHT3));
    EXPECT_TRUE(glIsEnabled(GL_LIGHT6));
    EXPECT_FALSE(glIsEnabled(GL_LIGHT0));
    float position[4], quadratic = 0, linear = 0;
    glGetLightfv(GL_LIGHT3, GL_POSITION, position);
    glGetLightfv(GL_LIGHT3, GL_QUADRATIC_ATTENUATION, &quadratic);
    glGetLightfv(GL_LIGHT3, GL_LINEAR_ATTENUATION, &linear);
    glPopAttrib();
    EXPECT_EQ(position[0], 1.0f);
    EXPECT_EQ(quadratic, 0.5f);
    // GL's own default for linear attenuation is 0. The 1 comes from the light record, so fields
    // the test leaves alone are sent as well.
    EXPECT_EQ(linear, 1.0f);
}

TEST_F(WorldRendering, LightingFollowsTheWorld) {
    // A white quad facing the camera: unlit it is white; lit without any
    // light only the dim global ambient reaches it.
    WorldRecord unlit;
    unlit.id = 1;
    unlit.cameras = {lookingCamera(0, {0, 0, 3}, {0, 0, 0})};
    unlit.objects = {sceneObject(1, WhiteQuadScene, {0, 0, 0}, 0)};
    WorldRecord litWithoutLights = unlit;
    litWithoutLights.id = 2;
    litWithoutLights.lightsEnabled = true;
    Loaded l = load({unlit, litWithoutLights}, scenes);
    for (int i = 0; i < 2; ++i) {
        clearScreen();
        // This is set outside renderOnce's push, so the unlit World has to turn lighting off
        // itself to come out white. The pop then brings it back, hence the glDisable after the
        // render.
        glEnable(GL_LIGHTING);  // as a previous event might have left it
        renderOnce(renderParams(&l.worlds[i], 0, 0, 0, 1, 0, 1, false));
        glDisable(GL_LIGHTING);
        const Image frame = readFramebuffer(W, H);
        const uint8_t* centre = pixel(frame, W / 2, H / 2);
        if (i == 0) {
            EXPECT_EQ(centre[0], 255);
            EXPECT_EQ(centre[2], 255);
        } else {
            EXPECT_LT(centre[0], 40);
            EXPECT_GT(centre[0], 0);
        }
    }
}

TEST_F(WorldRendering, BlendedPassIsDepthTestedButWritesNoDepth) {
    // Red opaque quad at z = 0 with its own green translucent second pass;
    // another instance of it stands behind at z = -1 and one in front at z = 1
    // is pushed aside so that only its blended pass overlaps.
    WorldRecord w;
    w.id = 1;
    w.cameras = {lookingCamera(0, {0, 0, 4}, {0, 0, 0})};
    // Seen from z = 4 the red quad reaches about 136 pixels to either side of the centre, and this
    // glass runs from about 18 pixels left to 199 right. So the sample at -60 hits the quad alone
    // and the one at +120 hits both.
    WorldObjectRecord front = sceneObject(2, GlassScene, {0.5f, 0, 1}, 0);
    w.objects = {sceneObject(1, RedQuadScene, {0, 0, 0}, 0), front};
    Loaded l = load({w}, scenes);
    renderOnce(renderParams(&l.worlds[0], 0, 0, 0, 1, 0, 1, false));
    const Image frame = readFramebuffer(W, H);
    // Left of centre: red with its own green layer on top (same depth, LEQUAL).
    const uint8_t* left = pixel(frame, W / 2 - 60, H / 2);
    // Green with alpha 128 over red 255 leaves 255 * (1 - 128 / 255) = 127 of red and adds 128 of
    // green.
    EXPECT_NEAR(left[0], 127, 3);
    EXPECT_NEAR(left[1], 128, 3);
    // The glass in front blends over it.
    const uint8_t* right = pixel(frame, W / 2 + 120, H / 2);
    // Neither the red quad nor its green layer has any blue, so all of it comes from the glass,
    // whose share is 255 * 110 / 255 = 110.
    EXPECT_GT(right[2], 40);
    // Depth holds the opaque quad, not the glass in front of it.
    float depth = 0;
    glReadPixels(W / 2 + 120, H / 2, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    clearScreen();
    WorldRecord alone = w;
    alone.objects = {sceneObject(1, RedQuadScene, {0, 0, 0}, 0)};
    Loaded l2 = load({alone}, scenes);
    // Draws the quad without the glass to get the depth it leaves at the same pixel. Had the glass
    // written depth, the first value would be smaller, since the glass is nearer to the camera.
    renderOnce(renderParams(&l2.worlds[0], 0, 0, 0, 1, 0, 1, false));
    float opaqueDepth = 1;
    glReadPixels(W / 2 + 120, H / 2, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &opaqueDepth);
    EXPECT_FLOAT_EQ(depth, opaqueDepth);
}

// Colour material must follow each list's first colour whatever colour the
// previous event (or nested World) left: a lit white quad draws white.
static void leaveMagenta(const EffectFrame&, uint8_t*) { glColor4ub(255, 0, 255, 255); }

TEST_F(WorldRendering, ALitWhiteSceneIsWhiteWhateverColourCameBefore) {
    WorldRecord magentaInner;
    magentaInner.id = 2;
    WorldObjectRecord far = sceneObject(1, CubeScene, {0, 0, -50}, 0);  // out of sight
    magentaInner.objects = {far};
    WorldRecord w;
    w.id = 1;
    w.lightsEnabled = true;
    w.lights = {LightRecord{}};  // white, shining along -z onto the quad
    w.cameras = {lookingCamera(0, {0, 0, 3}, {0, 0, 0})};
    WorldObjectRecord nested;
    nested.id = 1;
    nested.type = WorldInstance;
    nested.refId = 2;
    WorldObjectRecord white = sceneObject(2, WhiteQuadScene, {0, 0, 0}, 0);
    // Copied while w still has no objects, so both Worlds share light and camera and differ only
    // in the nested instance. That instance is listed first so that it is drawn before the white
    // quad.
    WorldRecord withNested = w;
    withNested.id = 3;
    withNested.objects = {nested, white};
    w.objects = {white};
    Loaded l = load({w, magentaInner, withNested}, scenes);
    // The cube scene takes its colour from the World: make the nested one magenta.
    ObjectMotion& magenta = motion(l.worlds[1].objects[0]);
    // Written straight into the show state after the load. The object has no clips, so no colour
    // track overwrites it during the render.
    magenta.colour[0] = 255;
    magenta.colour[1] = 0;
    magenta.colour[2] = 255;

    const std::vector<uint8_t> plain = renderParams(&l.worlds[0], 0, 0, 0, 1, 0, 1, false);
    const std::vector<uint8_t> afterNested = renderParams(&l.worlds[2], 0, 0, 0, 1, 0, 1, false);
    struct Case {
        const char* name;
        bool magentaEventFirst;
        const std::vector<uint8_t>* params;
    } cases[] = {{"after a magenta event", true, &plain},
                 {"after a magenta nested World", false, &afterNested}};
    for (const Case& c : cases) {
        Event events[2] = {};
        for (Event& e : events) e.end = 100, e.startRect = e.endRect = {0, 74, 799, 524};
        events[0].handler = leaveMagenta;
        events[1].type = WorldRender;
        events[1].params = const_cast<uint8_t*>(c.params->data());
        events[1].handler = effectTable[WorldRender];
        clearScreen();
        glColor4ub(255, 255, 255, 255);
        // Without the magenta event the array is entered at its second element, so only the render
        // event is played. Clock 50 is halfway through events that end at 100.
        playEvents(50, c.magentaEventFirst ? events : events + 1, c.magentaEventFirst ? 2 : 1, state);
        const Image frame = readFramebuffer(W, H);
        const uint8_t* centre = pixel(frame, W / 2, H / 2);
        // Magenta has no green, so a tint left over from it would pull this channel down, and the
        // equality checks below would fail as well.
        EXPECT_GT(centre[1], 200) << c.name;
        EXPECT_EQ(centre[0], centre[1]) << c.name;
        EXPECT_EQ(centre[2], centre[1]) << c.name;
    }
}

// --- a whole picture --------------------------------------------------------------

TEST_F(WorldRendering, SmallWorldMatchesItsReference) {
    // World 2, shown nested: a blue cube bobbing with its clip and a small
    // child cube circling it.
    WorldRecord inner;
    inner.id = 2;
    inner.clipIds = {0};
    WorldObjectRecord bob = sceneObject(1, CubeScene, {0, 0, 0});
    // The clip rises to 0.6 in the middle and returns. The nested time in the outer World runs
    // from 0 to 1.5, so the picture at progress 0.5 shows this curve at 0.75, on the way down.
    bob.clips[0].positionY = {CatmullRomInterpolation, {{0, 0}, {0.5f, 0.6f}, {1, 0}}};
    bob.clips[0].colourR = constantTrack(60);
    bob.clips[0].colourG = constantTrack(110);
    bob.clips[0].colourB = constantTrack(255);
    WorldObjectRecord moon = sceneObject(2, CubeScene, {0.8f, 0.3f, 0});
    moon.parentId = 1;
    // The flag is needed for the record's own scale of 0.3 to count, since sceneObject does not
    // set it.
    moon.flags |= transformFlags(false, true, false);
    moon.scale[0] = moon.scale[1] = moon.scale[2] = 0.3f;
    moon.clips[0].colourR = constantTrack(255);
    moon.clips[0].colourG = constantTrack(230);
    moon.clips[0].colourB = constantTrack(90);
    inner.objects = {bob, moon};

    WorldRecord outer;
    outer.id = 1;
    outer.fogEnabled = true;
    const uint8_t fog[4] = {40, 40, 70, 0};
    std::memcpy(outer.fogColour, fog, 4);
    outer.fogStart = 4;
    outer.fogEnd = 18;
    outer.lightsEnabled = true;
    LightRecord sun;
    sun.lightIndex = 0;
    sun.ambient[0] = sun.ambient[1] = sun.ambient[2] = 50;
    sun.diffuse[0] = 255, sun.diffuse[1] = 240, sun.diffuse[2] = 220;
    // w = 0 makes this a directional light in GL: x, y and z give the direction towards it and
    // distance plays no part. The lamp below has w = 1, so it has a place and its light falls off.
    sun.position[0] = -0.5f, sun.position[1] = 1, sun.position[2] = 0.75f, sun.position[3] = 0;
    LightRecord lamp;
    lamp.lightIndex = 1;
    lamp.diffuse[0] = 255, lamp.diffuse[1] = 120, lamp.diffuse[2] = 40;
    lamp.position[0] = 2, lamp.position[1] = 1, lamp.position[2] = 1.5f, lamp.position[3] = 1;
    // Constant, linear and quadratic terms: the lamp's strength is 1 / (0.5 + 0.25 * d), so it is
    // 1 at a distance of 2 and weaker beyond.
    lamp.attenuation[0] = 0.5f, lamp.attenuation[1] = 0.25f, lamp.attenuation[2] = 0;
    outer.lights = {sun, lamp};
    CameraRecord camera = lookingCamera(3, {0, 2, 6}, {0, 0.25f, 0});
    // The picture is taken at camera time 0.5, where this track gives x = 0 and the camera looks
    // straight down the middle.
    camera.eyeX = linearTrack(-1, 1);
    camera.fieldOfView = constantTrack(50);
    outer.cameras = {camera};
    outer.clipIds = {5};
    WorldObjectRecord floor = sceneObject(1, FloorScene, {0, -0.5f, 0});
    WorldObjectRecord spinner = sceneObject(2, CubeScene, {-1.3f, 0, 0});
    // The end values of w and y, both close to cos 45, describe a quarter turn about y. x and z
    // are keyed at 0 so that the clip drives all four parts of the quaternion.
    spinner.clips[0].rotationW = {LinearInterpolation, {{0, 1}, {1, 0.70703125f}}};
    spinner.clips[0].rotationX = linearTrack(0, 0);
    spinner.clips[0].rotationY = {LinearInterpolation, {{0, 0}, {1, 0.70703125f}}};
    spinner.clips[0].rotationZ = linearTrack(0, 0);
    spinner.clips[0].colourR = constantTrack(230);
    spinner.clips[0].colourG = constantTrack(70);
    spinner.clips[0].colourB = constantTrack(50);
    WorldObjectRecord hat = sceneObject(3, CubeScene, {0, 0.7f, 0});
    hat.parentId = 2;  // rides on the spinner
    hat.flags |= transformFlags(false, true, false);
    hat.scale[0] = hat.scale[2] = 0.6f;
    hat.scale[1] = 0.4f;
    hat.clips[0].colourR = constantTrack(90);
    hat.clips[0].colourG = constantTrack(220);
    hat.clips[0].colourB = constantTrack(90);
    WorldObjectRecord glass = sceneObject(4, GlassScene, {-0.2f, 0.1f, 1.3f});
    WorldObjectRecord nested;
    nested.id = 5;
    nested.type = WorldInstance;
    nested.refId = 2;
    nested.flags = transformFlags(true, false, false);
    nested.position[0] = 1.3f;
    nested.position[2] = -0.4f;
    nested.clips.resize(1);
    nested.clips[0].nestedClip = constantTrack(0);
    nested.clips[0].nestedTime = linearTrack(0, 1.5f);
    // Its centre lies about 17.7 units along the view direction, just short of fogEnd = 18, so
    // this cube shows the far end of the fog range.
    WorldObjectRecord distant = sceneObject(6, CubeScene, {3, 0.5f, -12});
    distant.flags |= transformFlags(false, true, false);
    distant.scale[0] = distant.scale[1] = distant.scale[2] = 2;
    outer.objects = {floor, spinner, hat, glass, nested, distant};
    // The outer World comes first and refers to World 2, which is read after it, so this also
    // covers a reference to a later World.
    Loaded l = load({outer, inner}, scenes);

    Event e{};
    e.start = 0;
    e.end = 100;
    e.type = WorldRender;
    e.startRect = e.endRect = {0, 74, 799, 524};
    std::vector<uint8_t> params = renderParams(&l.worlds[0], 3, 5, 0, 1, 0, 1, false);
    e.params = params.data();
    e.handler = effectTable[WorldRender];
    playEvents(50, &e, 1, state);
    // The picture depends on every value above as well as on clock 50, so changing any of them
    // calls for a new reference image.
    expectMatchesReference("small_world");
}

TEST_F(WorldRendering, AProjectDrawsItsScenesThroughWorldEvents) {
    ProjectImage image;
    SceneRecord scene;
    scene.id = 1;
    // The Scene leaves its colour to the World, so the red asserted below has to come from the
    // clip's colour tracks.
    scene.colourFromWorld = true;
    scene.objects = {primitiveObject(ObjectType::Cube, 1)};
    writeSceneSection(image.scenes, {scene});

    WorldRecord w;
    w.id = 7;
    w.lightsEnabled = true;
    LightRecord light;
    light.ambient[0] = light.ambient[1] = light.ambient[2] = 60;
    light.position[0] = 0.3f, light.position[1] = 0.5f, light.position[2] = 1;
    w.lights = {light};
    w.cameras = {lookingCamera(2, {0, 0, 3}, {0, 0, 0})};
    w.clipIds = {1};
    WorldObjectRecord cube = sceneObject(1, 1, {0, 0, 0});
    cube.clips[0].positionX = linearTrack(-1, 1);
    cube.clips[0].colourR = constantTrack(255);
    cube.clips[0].colourG = constantTrack(0);
    cube.clips[0].colourB = constantTrack(0);
    w.objects = {cube};
    writeWorldSection(image.worlds, {w});

    EventRecord animate;
    animate.end = 100;
    animate.type = WorldAnimate;
    animate.params = worldAnimateParams(7, 0, 0, 1);
    // Copying animate gives the render event the same time span, so both are active at either
    // clock value tested.
    EventRecord render = animate;
    render.type = WorldRender;
    render.params = worldRenderParams(7, 2, 1, 0, 1, 0, 1, false);
    writeEventSection(image.events, {animate, render});

    const std::vector<uint8_t> bytes = assembleProject(image);
    StreamDiagnostics diag;
    ProjectStream s = makeStream(bytes.data(), bytes.size(), &diag);
    ProjectLists lists;
    // Two events were written, and the load reports two.
    ASSERT_EQ(loadProject(s, lists), 2);
    ASSERT_FALSE(diag.failed) << diag.error;
    ASSERT_EQ(lists.worldCount, 1);
    // The file stores only Scene id 1. After loading, the object must point at the very Scene in
    // the project's own list and not at a copy.
    EXPECT_EQ(lists.worlds[0].objects[0].ref.scene, &lists.scenes[0]);

    for (int clock : {0, 50}) {
        clearScreen();
        dispatchShowEvents(clock, lists);
        const Image frame = readFramebuffer(W, H);
        // At progress 0 the cube stands at x = -1, at 0.5 in the middle.
        const uint8_t* centre = pixel(frame, W / 2, H / 2);
        const uint8_t* left = pixel(frame, W / 2 - 190, H / 2);
        // The lit and the empty sample swap places between the two times, so a cube that does not
        // move, or that covers both samples, fails one of the rounds.
        const uint8_t* lit = clock == 0 ? left : centre;
        const uint8_t* empty = clock == 0 ? centre : left;
        EXPECT_GT(lit[0], lit[1] + 80) << clock;  // red from the world's colour track
        EXPECT_EQ(lit[1], lit[2]) << clock;
        EXPECT_EQ(empty[0], 0) << clock;
    }
}

// --- world animation ---------------------------------------------------------------

namespace {

// Unlike the render parameters, which name a clip by its id, these choose it by its index in the
// World's clip list.
std::vector<uint8_t> animateParams(World* world, int clipIndex, float from, float to) {
    WorldAnimateParams p{world, 77, clipIndex, from, to};
    std::vector<uint8_t> block(sizeof p);
    std::memcpy(block.data(), &p, sizeof p);
    return block;
}

// Only the times and the show state are filled in; the rectangle, aspect and window size stay
// zero.
EffectFrame animateFrame(float progress, int timeMs, bool continuing) {
    EffectFrame f{};
    f.timeline = &state.timeline;
    f.world = &state.world;
    f.progress = progress;
    f.timeMs = timeMs;
    f.continuing = continuing;
    return f;
}

}  // namespace

// This and the next test use no fixture and set up no GL context, since the animate handler is
// checked through the show state alone.
TEST(WorldAnimation, MovesTransformsAndRatesOnly) {
    WorldRecord w;
    w.id = 1;
    w.clipIds = {9, 4};
    WorldObjectRecord emitter;
    emitter.id = 1;
    emitter.type = BoxEmitter;
    emitter.emitter.rate = 3;
    emitter.clips.resize(2);
    ClipRecord& clip = emitter.clips[1];
    clip.positionZ = linearTrack(0, 4);
    clip.scaleX = linearTrack(1, 3);
    clip.rate = linearTrack(10, 20);
    // The colour and nested-time tracks are keyed on purpose with values that differ from the
    // defaults. If the handler evaluated them, the checks for 255 and 0 below would fail.
    clip.colourR = constantTrack(0);
    clip.nestedTime = constantTrack(5);
    clip.rotationW = constantTrack(0);
    clip.rotationX = constantTrack(1);
    clip.rotationY = constantTrack(0);
    clip.rotationZ = constantTrack(0);
    WorldObjectRecord still;
    still.id = 2;
    still.type = BoxEmitter;
    still.emitter.rate = 3;
    still.clips.resize(2);
    w.objects = {emitter, still};
    Loaded l = load({w}, nullptr);
    World& world = l.worlds[0];
    const WorldObject& e = world.objects[0];
    const ObjectMotion& m = motion(e);

    // Index 1 (the clip whose id is 4), played backwards: progress 0.25 is t 0.75.
    std::vector<uint8_t> params = animateParams(&world, 1, 1, 0);
    // At t = 0.75, z is 4 * 0.75 = 3, the x scale 1 + 2 * 0.75 = 2.5 and the rate 10 + 10 * 0.75 =
    // 17.5.
    worldAnimateEffect(animateFrame(0.25f, 1000, false), params.data());
    EXPECT_FLOAT_EQ(m.position.z, 3);
    EXPECT_FLOAT_EQ(m.scale.x, 2.5f);
    EXPECT_FLOAT_EQ(emitterClock(state.world, *emitterBlock(e)).rate, 17.5f);
    EXPECT_EQ(m.rotation.x, 1.0f);
    EXPECT_EQ(m.colour[0], 255);      // colour is not evaluated here
    EXPECT_EQ(m.nestedTime, 0.0f);    // nor the nested time
    // m[11] is the z translation in row-major order. The half turn about x does not affect it,
    // because rotation only changes the upper left 3 by 3 part.
    EXPECT_FLOAT_EQ(m.localMatrix.m[11], 3);
    EXPECT_EQ(emitterClock(state.world, *emitterBlock(world.objects[1])).rate, 3.0f);  // no rate keys
}

TEST(WorldAnimation, FirstFrameRestartsTheStepClock) {
    WorldRecord w;
    w.id = 1;
    WorldObjectRecord emitter;
    emitter.id = 1;
    emitter.type = SphereEmitter;
    w.objects = {emitter};
    Loaded l = load({w}, nullptr);
    World& world = l.worlds[0];
    EmitterBlock* b = emitterBlock(world.objects[0]);
    struct Case {
        int timeMs;
        bool continuing;
        int clipIndex;
        int lastStepBefore;
        bool restarts;
    } cases[] = {{5004, false, 0, 25, true},      // first frame, clip index beyond the count
                 {5010, true, 0, 413, false},     // a later frame keeps the clock
                 {80007, false, 3, 90000, true}};  // also when time went back
    for (const Case& c : cases) {
        // A reference into the show state: the old step time is planted through it, and the
        // handler's result is read from it afterwards.
        EmitterClock& clock = emitterClock(state.world, *b);
        clock.lastStepTime = c.lastStepBefore;
        std::vector<uint8_t> params = animateParams(&world, c.clipIndex, 0, 1);
        worldAnimateEffect(animateFrame(0.5f, c.timeMs, c.continuing), params.data());
        // Steps fall on a 25 ms grid from where the clock (re)started; the
        // simulation may have run the steps due up to the frame's time.
        const int start = c.restarts ? c.timeMs : c.lastStepBefore;
        // The start values lie on different 25 ms grids, so using the wrong one is noticed. In the
        // second case a restart at 5010 would leave (5010 - 413) % 25 = 22 instead of 0.
        EXPECT_EQ((clock.lastStepTime - start) % 25, 0) << c.timeMs;
        EXPECT_GE(clock.lastStepTime, start) << c.timeMs;
        // This bound catches a missed restart after time went back: the planted 90000 lies far
        // beyond 80007 + 25.
        EXPECT_LE(clock.lastStepTime, c.timeMs + 25) << c.timeMs;
    }
    // An event without a World has to return normally. The temporary parameter block lives until
    // the end of the full expression, so its pointer stays valid during the call.
    worldAnimateEffect(animateFrame(0.5f, 100, false), animateParams(nullptr, 0, 0, 1).data());
}
