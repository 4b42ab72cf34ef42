// The page around the player in the browser build: its setup form, its end
// screen and the hooks its tests read. Only the browser build has them.
#pragma once

#include <cstdint>

struct PageChoice {
    int width = 800, height = 600;
    float monitorAspect = 4.0f / 3.0f;
    bool fullScreen = false;
    int multisamples = 0;
    bool music = true;
};

// Shows the setup form and waits (the page keeps running) until Enter or
// GO! starts the show; the click also lets the page play sound.
PageChoice pageWaitForStart();
// The show is over: the end screen (with the party's link) after EndShow,
// the setup form again after Escape.
void pageShowEnded(bool endedByShow);
// After each frame of the show: its clock, for the page's tests; answers
// true with a clock value when a test asked for a frame at a chosen time.
bool pageFrameClock(int32_t* clock);
// After a frame drawn at a chosen time: the page keeps its pixels.
void pageFrameDrawn(int32_t clock, bool chosen);
