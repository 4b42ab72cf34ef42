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
// Escape during the load: the page starts afresh (a half-built show cannot
// be played).
void pageReload();
// Before each frame of the show: its clock, for the page's tests. Answers 0,
// or with *clock replaced by a time a test chose: 1 to draw it, 2 to draw
// it and keep its pixels (the last of a run of chosen times).
int pageFrameClock(int32_t* clock);
// After the frame: with 2 from pageFrameClock, the page keeps its pixels.
void pageFrameDrawn(int32_t clock, int chosen);
