// The contract between the dispatcher and every effect handler: the effect
// type numbers an event record stores and their names, the frame an active event is drawn
// with, and the handler signature. Effects of every layer (screen effects,
// world rendering) meet the timeline here.
#pragma once

#include <cstdint>

enum EffectType : int {
    EndShow = 0, ImageQuad = 1, WorldAnimate = 2, ClearBuffers = 3, CaptureScreen = 4,
    ZoomEcho = 5, BlurPasses = 6, WorldRender = 7, ResetParticles = 8, ContrastGlow = 9,
    NoEffect = 10, MosaicCells = 11, WaveGrid = 12, Isosurface = 13, CameraShake = 14,
    GridWarp = 15, ZoomBlur = 16,
};
constexpr int effectTypeCount = 17;

// The name of each type, as the tools print it ("None" for NoEffect).
constexpr const char* effectTypeNames[effectTypeCount] = {
    "EndShow",    "ImageQuad",   "WorldAnimate", "ClearBuffers",   "CaptureScreen", "ZoomEcho",
    "BlurPasses", "WorldRender", "ResetParticles", "ContrastGlow", "None",          "MosaicCells",
    "WaveGrid",   "Isosurface",  "CameraShake",  "GridWarp",       "ZoomBlur"};
constexpr const char* effectTypeName(int type) {
    return type >= 0 && type < effectTypeCount ? effectTypeNames[type] : "Unknown";
}

// The parts of the playing show's Playback (project/playback.h) that the
// effects change: the timeline's (event flags, capture areas) and the
// world's (kept camera, objects, particles); and the camera-shake offsets
// of the frame being drawn (world/camera.h).
struct TimelinePlayback;
struct WorldPlayback;
struct ShakeOffsets;

// What the dispatcher hands an active event's handler: where and when it
// draws, and the state it may change. A plain struct: handlers read it by
// member, nothing reads it as bytes.
struct EffectFrame {
    float progress;      // 0 at the first active time, 1 at the last
    int32_t left;        // interpolated rectangle in window pixels, y downwards
    int32_t top;
    int32_t right;
    int32_t bottom;
    int32_t startTime;   // the event's start, hundredths of a second
    uint8_t continuing;  // 1 if the event was active in the previous call
    int32_t timeMs;      // the clock in milliseconds
    float aspect;        // rectangle aspect in virtual units
    int32_t windowWidth;   // the window drawn into, in pixels
    int32_t windowHeight;
    TimelinePlayback* timeline;
    WorldPlayback* world;
    ShakeOffsets* shake;  // this frame's, shared by all of its events
};

using EffectHandler = void (*)(const EffectFrame& frame, uint8_t* params);
