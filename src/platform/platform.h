// The narrow interface between the engine and the operating system: window,
// GL context (on screen and offscreen), event pump, clock, message box.
// Only files in src/platform include SDL or EGL headers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct DisplayMode {
    int width = 800;
    int height = 600;
    int refreshRate = 60;
    int bitsPerPixel = 32;
};

// Input state the event pump writes: the key table indexed by Win32
// virtual-key codes and the close request.
struct InputState {
    bool keyDown[256] = {};
    // Set by every key-down and kept after the key-up, so a press and release
    // that arrive together (a quick tap during a slow frame) still count.
    bool keyPressed[256] = {};
    bool quitRequested = false;
};

// The key is held, or was pressed since the flag was last cleared.
inline bool keyHeldOrPressed(const InputState& input, int vk) {
    return input.keyDown[vk] || input.keyPressed[vk];
}

// Virtual-key codes the engine and tools use.
enum VirtualKey : int {
    VK_BACK_ = 0x08, VK_TAB_ = 0x09, VK_RETURN_ = 0x0D, VK_SHIFT_ = 0x10,
    VK_CONTROL_ = 0x11, VK_MENU_ = 0x12, VK_PAUSE_ = 0x13, VK_ESCAPE_ = 0x1B,
    VK_SPACE_ = 0x20, VK_PRIOR_ = 0x21, VK_NEXT_ = 0x22, VK_END_ = 0x23,
    VK_HOME_ = 0x24, VK_LEFT_ = 0x25, VK_UP_ = 0x26, VK_RIGHT_ = 0x27,
    VK_DOWN_ = 0x28, VK_SNAPSHOT_ = 0x2C, VK_F1_ = 0x70,
};

// The icon every window made afterwards shows (size x size RGBA8, top row
// first); the pixels must stay alive. Null or size 0: the desktop's default.
void platformSetApplicationIcon(const uint8_t* rgba, int size);

// Window and on-screen GL context. Windowed: client size exactly the mode's
// size, not resizable. Full screen: the display switched to the mode, cursor
// hidden. alwaysOnTop (windowed only): topmost, centred by the client size.
// samples above 1: a multisampled frame buffer with that many samples.
bool platformCreateWindow(const char* caption, const DisplayMode& mode, bool fullScreen,
                          bool alwaysOnTop, std::string* error, int samples = 0);
// Restores the desktop mode and the cursor, destroys the window. Safe to call
// when no window exists.
void platformDestroyWindow();
void platformSwapBuffers();
// Returns false when the driver cannot set the interval (ignored by callers).
bool platformSetSwapInterval(int interval);
// Disables the screen saver and display power-down while the show runs.
void platformInhibitScreenSaver();

// Handles at most maxEvents pending events (all of them when maxEvents < 0);
// returns how many were handled.
int platformPumpEvents(InputState& input, int maxEvents);
// True when a quit request, a window close or an Escape press is waiting;
// the events stay queued for platformPumpEvents. Lets a long frame stop.
bool platformQuitPending();

// Milliseconds from an arbitrary start, wrapping at 2^32 like timeGetTime.
uint32_t platformMilliseconds();
// While frozen, platformMilliseconds returns the given value: offline
// renders drive it from the frame's time so that every frame is repeatable.
void platformFreezeClock(bool frozen, uint32_t milliseconds);

// One player at a time where the system asks for it (Windows): true for the
// first start, which holds a named mutex for its life; a later start gets
// false after bringing the first one's window (either title) to the front.
// Always true elsewhere.
bool platformFirstInstance(const char* name, const char* dialogTitle, const char* showTitle);

// The start-up timeline: with BRIMLIGHT_STARTUP_TRACE set, each call prints
// "startup: MS STAGE" on stderr, MS counted from the first call (the start
// of main). Nothing otherwise.
void platformStartupMark(const char* stage);

// Shows a modal message box when a display is available; always prints the
// text on stderr as well.
void platformMessageBox(const char* caption, const char* text);

void* platformGetProcAddress(const char* name);

// Offscreen GL context (EGL on Mesa's surfaceless platform) whose default
// framebuffer is width x height, double-buffered RGBA with a 24-bit depth
// buffer. Used by the tools and the tests; no display server needed.
// samples above 1 draws into a multisampled framebuffer object with that
// many samples (false with a message when the driver offers fewer).
bool platformCreateOffscreenContext(int width, int height, std::string* error, int samples = 0);
void platformDestroyOffscreenContext();
// Before the frame is read (captures, glReadPixels): a multisampled
// offscreen frame is resolved into a single-sample buffer, which stays bound
// for reading while drawing goes on into the multisampled one. Nothing to
// do otherwise: a window's multisampled frame resolves when it is read.
void platformResolveFrameForReading();

// Display modes of the display the window or dialog is on, in enumeration
// order, each with its depth (32 for 8-bit channels in a 32-bit pixel), and
// the desktop mode.
std::vector<DisplayMode> platformDisplayModes();
DisplayMode platformDesktopMode();

// Keeps the process's address space near what it uses: a few malloc arenas
// shared by all threads instead of one per thread, and 2 MB thread stacks
// for the threads made from here on (the texture workers, the driver's).
// Out of memory in operator new calls onOutOfMemory, which must not return.
// Call first thing in main.
void platformLimitProcessMemory(void (*onOutOfMemory)());

// Makes memory freed from here on, up to `bytes` of it, stay in the
// process's heap for its next allocations instead of going back to the
// system, and returns how much of `bytes` the heap's free memory lacks:
// what a thread may allocate, fault in and free to have its next
// allocations find their pages ready. 0 where freed large blocks always go
// back (Windows, the checked builds).
size_t platformHeapShortfall(size_t bytes);
