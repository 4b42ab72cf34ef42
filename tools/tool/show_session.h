// A show loaded the way the player loads it (the loading show first, then
// the Project), played frame by frame on the offscreen context or in the
// player's window.
#pragma once

#include "project/project.h"

#include <cstdint>
#include <string>
#include <vector>

struct ShowSession {
    ProjectLists loadingShow;
    ProjectLists show;
    ProjectLists* playing = &show;  // the Project whose events are drawn
    int width = 800, height = 600;
    int framesQueued = 0;  // drawn since the driver last finished its work
};
constexpr int framesBeforeFinish = 4;

struct RenderOptions {
    int width = 800, height = 600;
    float monitorAspect = 4.0f / 3.0f;
    bool loadingShowOnly = false;  // play the loading show as a Project of its own
    int msaa = 0;  // samples per pixel of the frame; 0 or 1: none
    int aniso = 0;  // anisotropic texture filtering; 0 or 1: none (trilinear)
    // The player's window (windowed, not resizable) instead of the offscreen
    // context; the loading show plays in it while the Project loads.
    bool window = false;
};

// Parses "WxH" and "W:H"; false on malformed text.
bool parseSize(const std::string& text, int& width, int& height);
bool parseAspect(const std::string& text, float& aspect);

// Starts the engine (offscreen, or in a window) and loads image (after the
// embedded loading show, unless image is the loading show itself). False
// with a message.
bool openShowSession(ShowSession& session, const std::vector<uint8_t>& image,
                     const RenderOptions& options, std::string* error);

// Draws one frame at clock exactly as the player's main loop does; present
// false leaves it in the back buffer.
void drawSessionFrame(ShowSession& session, int32_t clock, bool present = true);

// Reads the framebuffer, top row first.
void readSessionFrame(const ShowSession& session, std::vector<uint8_t>& rgba);

// The last clock the show draws: its EndShow event's start, else the end
// of its last event.
int32_t showEndClock(const ProjectLists& lists);

// DemoClock of frame k at fps frames per second.
int32_t frameClock(int64_t frame, double fps);

// Whether the driver can skip rasterising: frames played for their state
// only (a seek's unseen frames, the particles command) then fill no pixel.
bool rasterDiscardWorks();
