// The engine's start-up and the drawing of a show's frame: what the
// player, the tools and the tests share.
#pragma once

#include <cstdint>
#include <string>

struct Event;
struct ProjectLists;
struct Playback;

// The initial GL state every effect starts from.
void setInitialGlState();
// Starts the engine on the current GL context (a window or offscreen; the
// window size set first): the initial GL state, then each subsystem's own
// start-up (subdivision weights, texture workspace, capture slots, the
// tunnel's ring, the grid-warp jitter table). False with a message when
// the driver lacks multitexturing.
bool initialiseEngine(std::string* error);

// Runs a show's events at clock (dispatchEvents) with its playback state
// and its generator swapped in; an EndShow among them requests the end of
// the show (input.quitRequested). events may be some of the show's, with
// their own active flags.
void dispatchShowEvents(int32_t clock, Event* events, uint8_t* active, int eventCount,
                        Playback& playback);
// The same for all of the show's events.
void dispatchShowEvents(int32_t clock, ProjectLists& show);
// One frame of a show at a clock value: scissor off, clear, dispatch.
void drawShowFrame(int32_t clock, ProjectLists& lists);
