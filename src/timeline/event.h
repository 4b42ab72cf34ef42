// Timeline events, the effect table and the dispatcher.
#pragma once

#include "format/effect_frame.h"

#include <cstdint>

struct EventRect {
    int32_t left, top, right, bottom;
};


struct Event {
    int32_t start;
    int32_t end;
    int32_t type;
    int32_t track;
    EventRect startRect;
    EventRect endRect;
    uint8_t* params;
    EffectHandler handler;  // null for types without an effect
};


// Indexed by type; null entries (type 10) are never called.
extern const EffectHandler effectTable[effectTypeCount];

// What the dispatcher draws for: the window and the monitor it shows on.
// The effects read the window size from their EffectFrame.
struct TimelineState {
    float monitorAspect = 4.0f / 3.0f;
    // The window the frames are drawn into, in pixels.
    int windowWidth = 800;
    int windowHeight = 600;
    // Set by the EndShow effect during a dispatch, which answers it.
    bool showEnded = false;
    // Asked between events when set: false stops the frame there (a preview
    // that is leaving need not finish a costly frame).
    bool (*continueFrame)() = nullptr;
};
extern TimelineState timeline;

// The window the frames are drawn into; also sizes the capture slots'
// textures to cover it. Set it with the window, before the first frame.
void setWindowSize(int width, int height);
// Width over height of the monitor the window fills.
void setMonitorAspect(float aspect);
// The question asked between events (null: none).
void setFrameContinuation(bool (*continueFrame)());

struct TimelinePlayback;
struct WorldPlayback;

// Draws every event whose span contains clock. active holds eventCount
// flags, 1 for the events drawn in the previous call (continuing), and is
// updated; the effects carry the rest of the show's state in
// timelinePlayback and worldPlayback. Answers true when an EndShow effect ran.
bool dispatchEvents(int32_t clock, Event* events, uint8_t* active, int eventCount,
                    TimelinePlayback& timelinePlayback, WorldPlayback& worldPlayback);

// The pixel projection over the whole window (setWindowSize), y downwards;
// every event starts from it.
void setPixelProjection();

// Computes the frame an active event gets at clock (no GL calls), without
// continuing and the show's state.
EffectFrame computeEffectFrame(const Event& event, int32_t clock, int windowWidth,
                               int windowHeight, float monitorAspect);

// Handlers of this file's effect family.
void endShowEffect(const EffectFrame& frame, uint8_t* params);
void clearBuffersEffect(const EffectFrame& frame, uint8_t* params);
