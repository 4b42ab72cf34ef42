// Timeline events, the frame handed to effect handlers, and the effect table.
#pragma once

#include <cstdint>

struct EventRect {
    int32_t left, top, right, bottom;
};

#pragma pack(push, 1)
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
};
#pragma pack(pop)

using EffectHandler = void (*)(const EffectFrame& frame, uint8_t* params);

struct Event {
    int32_t start;
    int32_t end;
    int32_t type;
    int32_t track;
    EventRect startRect;
    EventRect endRect;
    uint8_t* params;
    uint8_t wasActive;
    EffectHandler handler;  // null for types without an effect
};

enum EffectType : int {
    EndShow = 0, ImageQuad = 1, WorldAnimate = 2, ClearBuffers = 3, CaptureScreen = 4,
    ZoomEcho = 5, BlurPasses = 6, WorldRender = 7, ResetParticles = 8, ContrastGlow = 9,
    NoEffect = 10, MosaicCells = 11, WaveGrid = 12, Isosurface = 13, CameraShake = 14,
    GridWarp = 15, ZoomBlur = 16,
};
constexpr int effectTypeCount = 17;

// Indexed by type; null entries (type 10) are never called.
extern const EffectHandler effectTable[effectTypeCount];
const char* effectTypeName(int type);

// Per-frame state shared by the effects.
struct TimelineState {
    float monitorAspect = 4.0f / 3.0f;
    float cameraEyeOffset[3] = {};
    float cameraTargetOffset[3] = {};
};
extern TimelineState timeline;

void dispatchEvents(int32_t clock, Event* events, int eventCount);

// Computes the frame an active event gets at clock (no GL calls).
EffectFrame computeEffectFrame(const Event& event, int32_t clock, int windowWidth,
                               int windowHeight, float monitorAspect);

// Handlers of this file's effect family.
void endShowEffect(const EffectFrame& frame, uint8_t* params);
void clearBuffersEffect(const EffectFrame& frame, uint8_t* params);
