// The camera a world render looks through, and the offsets the camera
// shake adds to it within a frame (the camera kept between frames is in
// WorldPlayback).
#pragma once

#include "anim/math.h"

struct CameraState {
    Vector3 eye;
    Vector3 target;
    Vector3 up;
    float roll;         // 1/255 turn units about the viewing direction
    float fieldOfView;  // vertical, degrees
    Vector3 right;          // written by setupCamera
    Vector3 down;           // written by setupCamera
    Vector3 viewDirection;  // written by the particle renderer
};

// Added to every camera's eye and target within one frame. The dispatcher
// makes one zeroed per frame and hands it to every effect in its
// EffectFrame; the camera-shake effect sets it, later world renders add it.
struct ShakeOffsets {
    float eyeOffset[3] = {};
    float targetOffset[3] = {};
};

struct World;

// The camera of the World with this id evaluated at time, with the shake's
// eye and target offsets added. Returns false, leaving camera as it is, when
// the World has no such camera or its eyeX track has no keys.
bool evaluateWorldCamera(const World& world, int cameraId, float time, const ShakeOffsets& shake,
                         CameraState& camera);

// Sets the projection (perspective, near 0.1, far 2000) and modelview
// (look-at with the rolled up vector) matrices; fills right and down.
void setupCamera(CameraState& camera, float aspect);
