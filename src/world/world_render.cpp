// The world-render effect: cameras, lights, fog and the two-pass walk over
// a World's object hierarchy.
#include "world/world_render.h"

#include "format/event_format.h"
#include "mesh/display_lists.h"
#include "mesh/scene.h"
#include "platform/render.h"
#include "world/camera.h"
#include "world/particles.h"
#include "world/world.h"
#include "world/world_effects.h"
#include "world/world_playback.h"

#include <cmath>
#include <cstring>

// Every attribute group of OpenGL 1.x.
constexpr GLbitfield allAttributeGroups = 0xFFFFF;

// GL reads matrices column by column, so a copy is transposed: the translation in elements 3, 7
// and 11 lands in 12, 13 and 14. The caller's matrix stays row-major.
void multRowMajorMatrix(const Matrix4& matrix) {
    Matrix4 columnMajor = matrix;
    matrixTranspose(columnMajor);
    render.multMatrixf(columnMajor.m);
}

// Returns false with camera untouched when the id is unknown or the eye's x track has no keys; the
// caller relies on that to go on with the camera it passed in. Otherwise the shake offsets are
// added to the evaluated eye and target.
bool evaluateWorldCamera(const World& world, int cameraId, float time, const ShakeOffsets& shake,
                         CameraState& camera) {
    const int index = findCameraIndex(world, cameraId);
    if (index < 0) return false;
    const CameraTracks& c = world.cameras[index];
    if (c.eyeX.keyCount == 0) return false;
    // The camera arrives as a copy of an earlier one, so up and field of view are reset here; a
    // field-of-view track without keys then gives 45 degrees, not the earlier camera's angle.
    camera.up = {0, 1, 0};
    camera.fieldOfView = 45.0f;
    const float* eyeOffset = shake.eyeOffset;
    const float* targetOffset = shake.targetOffset;
    camera.eye = vectorAdd({evaluate(c.eyeX, time), evaluate(c.eyeY, time), evaluate(c.eyeZ, time)},
                           {eyeOffset[0], eyeOffset[1], eyeOffset[2]});
    camera.target =
        vectorAdd({evaluate(c.targetX, time), evaluate(c.targetY, time), evaluate(c.targetZ, time)},
                  {targetOffset[0], targetOffset[1], targetOffset[2]});
    if (c.fieldOfView.keyCount) camera.fieldOfView = evaluate(c.fieldOfView, time);
    camera.roll = evaluate(c.roll, time);
    return true;
}

// Loads projection and view for the camera and fills its right and down vectors. It must run
// before the lights are set and anything is drawn, and it leaves GL in modelview mode, which the
// object walk multiplies into.
void setupCamera(CameraState& camera, float aspect) {
    const Vector3 d = vectorNormalize(vectorSub(camera.target, camera.eye));
    // One roll unit is 1/255 of a turn (3.1415 / 127.5 radians).
    const Matrix4 r = matrixFromAxisAngle(d, float(double(camera.roll) * 0.024639215));
    // Only the local u is rolled, so camera.up keeps its unrolled value. A roll of 127.5 is half a
    // turn and points u straight down.
    const Vector3 u = transformPoint(r, camera.up);
    // Looking along (0, 0, -1) with u at (0, 1, 0), the first product gives right (1, 0, 0) and
    // the second gives down (0, -1, 0).
    camera.right = vectorNormalize(vectorCross(d, u));
    camera.down = vectorNormalize(vectorCross(d, camera.right));
    render.matrixMode(GL_PROJECTION);
    render.loadIdentity();
    render.perspective(camera.fieldOfView, aspect, 0.1, 2000);
    render.matrixMode(GL_MODELVIEW);
    render.loadIdentity();
    render.lookAt(camera.eye.x, camera.eye.y, camera.eye.z, camera.target.x, camera.target.y,
              camera.target.z, u.x, u.y, u.z);
}

// GL transforms a light's position and spot direction by the modelview matrix current at the call,
// so the camera must already be loaded and no object matrix pushed.
void applyLights(const World& world) {
    render.enable(GL_LIGHTING);
    for (const WorldLight& l : world.lights) {
        if (!l.enabled) continue;
        render.enable(l.light);
        render.lightfv(l.light, GL_AMBIENT, l.ambient);
        render.lightfv(l.light, GL_DIFFUSE, l.diffuse);
        // The light record carries only ambient and diffuse colours, so highlights take the
        // diffuse one.
        render.lightfv(l.light, GL_SPECULAR, l.diffuse);
        render.lightfv(l.light, GL_POSITION, l.position);
        render.lightfv(l.light, GL_SPOT_DIRECTION, l.spotDirection);
        render.lightf(l.light, GL_SPOT_EXPONENT, l.spotExponent);
        render.lightf(l.light, GL_SPOT_CUTOFF, l.spotCutoff);
        render.lightf(l.light, GL_CONSTANT_ATTENUATION, l.constantAttenuation);
        render.lightf(l.light, GL_LINEAR_ATTENUATION, l.linearAttenuation);
        render.lightf(l.light, GL_QUADRATIC_ATTENUATION, l.quadraticAttenuation);
    }
}

// Colour bytes become 0..1, so 255 gives 1.0 and 51 gives 0.2. Alpha is fixed at 1 and the fourth
// byte read at load is not used.
void applyFog(const World& world) {
    const float colour[4] = {float(world.fogColour[0] / 255.0), float(world.fogColour[1] / 255.0),
                             float(world.fogColour[2] / 255.0), 1.0f};
    render.enable(GL_FOG);
    render.fogi(GL_FOG_MODE, GL_LINEAR);
    render.fogfv(GL_FOG_COLOR, colour);
    render.fogf(GL_FOG_START, world.fogStart);
    render.fogf(GL_FOG_END, world.fogEnd);
}

// What one walk may still spend: drawsLeft bounds the objects one frame
// draws, nested Worlds included, so a hierarchy that expands without end
// still ends; matrixRoom and attribRoom are the modelview and attribute
// stack entries left, so nesting never overflows a GL stack (an overflowed
// push is ignored and its pop then restores the wrong state). The checked
// load refuses Worlds that reach any of these; the walk stops there for any
// other, which also ends ids reused inside a parent loop.
struct WorldWalk {
    int drawsLeft;
    int matrixRoom;
    int attribRoom;
};

// Asks GL for the present depths, so entries pushed by callers count as spent. With only the
// bottom modelview entry in use, 32 - 1 leaves 31 object levels, the same limit the section checks
// at load.
static WorldWalk startWalk() {
    GLint attribDepth = 0, matrixDepth = 0;
    render.getIntegerv(GL_ATTRIB_STACK_DEPTH, &attribDepth);
    render.getIntegerv(GL_MODELVIEW_STACK_DEPTH, &matrixDepth);
    WorldWalk walk;
    walk.drawsLeft = maxWorldDraws;
    walk.matrixRoom = glModelviewStackDepth - int(matrixDepth);
    walk.attribRoom = glAttribStackDepth - sceneListAttribDepth - int(attribDepth);
    return walk;
}

static void drawWorldWithin(World& world, WorldPlayback& playback, bool nested, bool opaquePass,
                            WorldWalk& walk);

// One call draws one level: it scans all objects for those under parentId, in array order, and
// recurses for their children. The early return comes before the decrement, so matrixRoom is the
// same after the call as before it.
static void drawObjects(World& world, WorldPlayback& playback, int parentId, bool opaquePass,
                        WorldWalk& walk) {
    if (walk.matrixRoom <= 0) return;
    --walk.matrixRoom;
    for (int i = 0; i < world.objectCount && walk.drawsLeft > 0; ++i) {
        const WorldObject& o = world.objects[i];
        if (o.parentId != parentId) continue;
        // Objects that draw nothing themselves are charged too, just as the load counts one for an
        // object of whatever type.
        --walk.drawsLeft;
        const ObjectMotion& m = objectMotion(playback, o);
        render.pushMatrix();
        multRowMajorMatrix(m.localMatrix);
        if (o.type == SceneInstance && o.ref.scene) {
            const Scene& scene = *o.ref.scene;
            if (scene.colourFromWorld) render.color4ub(m.colour[0], m.colour[1], m.colour[2], m.colour[3]);
            render.callList(opaquePass ? scene.depthPassList : scene.blendPassList);
            // Environment passes leave texture-coordinate generation on.
            render.disable(GL_TEXTURE_GEN_S);
            render.disable(GL_TEXTURE_GEN_T);
        } else if (o.type == WorldInstance && o.ref.world) {
            // Instances showing the same World share its one set of motions in playback, so the
            // pose is set again right before each draw; animating once up front would show them
            // all in the last instance's pose.
            animateNestedWorld(*o.ref.world, playback, m.nestedClip, m.nestedTime);
            drawWorldWithin(*o.ref.world, playback, true, opaquePass, walk);
        }
        // The matrix is still pushed here, so children are placed relative to this object.
        drawObjects(world, playback, o.id, opaquePass, walk);
        render.popMatrix();
    }
    ++walk.matrixRoom;
}

void drawObjectTree(World& world, WorldPlayback& playback, int parentId, bool opaquePass) {
    WorldWalk walk = startWalk();
    drawObjects(world, playback, parentId, opaquePass, walk);
}

static void drawWorldWithin(World& world, WorldPlayback& playback, bool nested, bool opaquePass,
                            WorldWalk& walk) {
    if (walk.attribRoom <= 0) return;
    --walk.attribRoom;
    // Saves the state that lights, fog and the depth mask change below, so popAttrib hands the
    // caller its own settings back. A nested World keeps the lighting and fog already set.
    render.pushAttrib(allAttributeGroups);
    if (!nested) {
        if (world.lightsEnabled) applyLights(world);
        else render.disable(GL_LIGHTING);
        if (world.fogEnabled) applyFog(world);
        drawObjects(world, playback, -1, true, walk);
        // Blended surfaces still test against the opaque depth but no longer write it, so they
        // don't hide one another.
        render.depthMask(GL_FALSE);
        // The opaque pass has given back its stack room, so that carries over; only the draw
        // budget starts afresh, because an object costs one draw in each pass.
        WorldWalk blendWalk = walk;
        blendWalk.drawsLeft = maxWorldDraws;
        drawObjects(world, playback, -1, false, blendWalk);
    } else {
        drawObjects(world, playback, -1, opaquePass, walk);
    }
    render.popAttrib();
    resyncColourMaterial();
    ++walk.attribRoom;
}

void drawWorld(World& world, WorldPlayback& playback, bool nested, bool opaquePass) {
    WorldWalk walk = startWalk();
    drawWorldWithin(world, playback, nested, opaquePass, walk);
}

void animateNestedWorld(World& world, WorldPlayback& playback, int clip, float time) {
    // An unknown clip leaves the World in its last pose, matrices included; it is still drawn.
    if (clip < 0 || clip >= world.clipCount) return;
    // Fractions wrap into [0, 1); whole times stay, so 1.0 is the clip's end.
    const double fractional = double(time) - std::floor(double(time));
    // 2.25 becomes 0.25 and -0.25 becomes 0.75, while 2.0 stays 2.0.
    const float t = fractional != 0 ? float(fractional) : time;
    for (int i = 0; i < world.objectCount; ++i) {
        const WorldObject& o = world.objects[i];
        ObjectMotion& m = objectMotion(playback, o);
        evaluateObjectTransform(m, o.clips[clip], t);
        evaluateObjectAppearance(m, o.clips[clip], t);
    }
    updateLocalMatrices(world, playback);
}

void worldRenderEffect(const EffectFrame& frame, uint8_t* params) {
    WorldRenderParams p;
    // The parameters come as plain bytes, so they are copied into a struct instead of being read
    // through a cast pointer.
    std::memcpy(&p, params, sizeof p);
    if (!p.world) return;
    World& world = *p.world;
    const double progress = frame.progress;
    const float cameraTime = float(p.cameraStart + (double(p.cameraEnd) - p.cameraStart) * progress);
    const float animationTime =
        float(p.animationStart + (double(p.animationEnd) - p.animationStart) * progress);

    WorldPlayback& playback = *frame.world;
    CameraState camera = playback.lastCamera;
    const ShakeOffsets noShake;
    const ShakeOffsets& shake = frame.shake ? *frame.shake : noShake;
    // keepCamera only prevents the store: this render still uses the evaluated camera. The store
    // comes before setupCamera, so right and down are worked out anew in each render.
    if (world.cameraCount > 0 && evaluateWorldCamera(world, p.cameraId, cameraTime, shake, camera) &&
        !p.keepCamera)
        playback.lastCamera = camera;

    if (world.clipCount > 0 && world.objectCount > 0) {
        const int clip = findClipIndex(world, p.clipId);
        // With an unknown clip id the objects keep the motion of the last frame that set it.
        if (clip >= 0)
            for (int i = 0; i < world.objectCount; ++i) {
                const WorldObject& o = world.objects[i];
                ObjectMotion& m = objectMotion(playback, o);
                evaluateObjectTransform(m, o.clips[clip], animationTime);
                evaluateObjectAppearance(m, o.clips[clip], animationTime);
            }
    }
    updateLocalMatrices(world, playback);

    // The rectangle's rows count downwards; GL's count upwards.
    const int x = frame.left, y = frame.windowHeight - frame.bottom;
    // Left 0 and right 639 give 640 columns. Top 100 and bottom 400 give 300 rows, starting at y
    // 200 in a window 600 high.
    const int width = frame.right - frame.left + 1, height = frame.bottom - frame.top;
    render.viewport(x, y, width, height);
    render.scissor(x, y, width, height);
    render.enable(GL_SCISSOR_TEST);

    render.matrixMode(GL_MODELVIEW);
    render.loadIdentity();
    setupCamera(camera, frame.aspect);
    drawWorld(world, playback, false, true);
    // Comes after drawWorld, so particles meet the finished depth buffer, and after setupCamera,
    // which filled the camera vectors passed along.
    drawWorldParticles(world, playback, camera, p.clipId, matrixIdentity());
}
