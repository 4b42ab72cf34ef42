// The platform layer in the browser: the page's canvas and its WebGL 2
// context, the keyboard, animation frames, the clock and the page's setup
// form and end screen. Waiting (for the form, for the next animation frame,
// for the soundtrack's decoding) unwinds to the browser and resumes, so the
// engine's loops run unchanged while the page stays responsive.
#include "platform/page.h"
#include "platform/platform.h"
#include "platform/thread_wait.h"
#include "platform/web/web_local.h"

#include <GLES3/gl3.h>
#include <emscripten.h>
#include <emscripten/html5.h>

#include <cstdio>
#include <new>
#include <vector>

namespace {

// State that outlives a single window. The context and the started flag survive
// platformDestroyWindow, while the size is that of the latest platformCreateWindow and sets how
// much keepFrame reads.
struct WebPlatform {
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = 0;
    bool started = false;
    int width = 0, height = 0;
    bool clockFrozen = false;
    uint32_t frozenMilliseconds = 0;
};

WebPlatform webPlatform;

}  // namespace

// The page's side: keys queue up in Module.brimKeys until the event pump
// takes them; keyCode is the Windows virtual-key code for the keys the
// player knows.
EM_JS(void, webInstallKeyboard, (), {
    Module.brimKeys = [];
    const watched = {8: 1, 9: 1, 13: 1, 16: 1, 17: 1, 18: 1, 19: 1, 27: 1, 32: 1, 33: 1, 34: 1,
                     35: 1, 36: 1, 37: 1, 38: 1, 39: 1, 40: 1};
    function handler(down) {
        return function(e) {
            if (!Module.brimPlaying) return;
            const code = e.keyCode | 0;
            if (code <= 0 || code > 255) return;
            // Key and direction travel in one number: Escape pressed is 27 * 2 + 1 = 55, released
            // 54. platformPumpEvents undoes it with a shift and a mask. The range check above
            // keeps the table index it derives within 1 to 255.
            Module.brimKeys.push(code * 2 + (down ? 1 : 0));
            if (watched[code] && code != 27) e.preventDefault();
        };
    }
    window.addEventListener('keydown', handler(true));
    window.addEventListener('keyup', handler(false));
});

// Queued values are at least 2, so -1 can stand for an empty queue, or for a keyboard that is not
// installed yet.
EM_JS(int, webTakeKey, (), {
    const keys = Module.brimKeys;
    return keys && keys.length ? keys.shift() : -1;
});

// The engine's loop is suspended here until the browser's next frame. Key events are delivered
// during such waits, so a loop that neither swaps nor waits otherwise would see no new input.
EM_ASYNC_JS(void, webNextAnimationFrame, (), {
    const hook = Module.brimTest;
    hook.swaps++;
    if (hook.firstSwap === null) hook.firstSwap = performance.now();
    await new Promise(function(resolve) { requestAnimationFrame(function() { resolve(); }); });
});

EM_JS(void, webShowMessage, (const char* caption, const char* text), {
    Module.brimMessage(UTF8ToString(caption), UTF8ToString(text));
});

EM_JS(void, webSetCanvasVisible, (int visible), { Module.brimShowCanvas(!!visible); });

// Fills six 32-bit slots whose order must match the reads in pageWaitForStart. Slot 2 is written
// through HEAPF32 and holds a float's bits. Keys are queued only once brimPlaying is set, so
// typing in the form stays with the page.
EM_ASYNC_JS(int, webWaitForStart, (int* choice), {
    const c = await Module.brimWaitForStart();
    HEAP32[(choice >> 2) + 0] = c.width;
    HEAP32[(choice >> 2) + 1] = c.height;
    HEAPF32[(choice >> 2) + 2] = c.aspect;
    HEAP32[(choice >> 2) + 3] = c.fullScreen ? 1 : 0;
    HEAP32[(choice >> 2) + 4] = c.samples;
    HEAP32[(choice >> 2) + 5] = c.music ? 1 : 0;
    Module.brimPlaying = true;
    return 1;
});

// Dropping the queued keys keeps presses from this show out of the next one.
EM_JS(void, webShowEnded, (int endedByShow), {
    Module.brimPlaying = false;
    Module.brimKeys = [];
    Module.brimEnded(!!endedByShow);
});

// Returns 0 when no clock was chosen and leaves *chosen alone, 1 when more of a run follows, and 2
// when this frame's pixels are to be kept. A run of 100, 200, 300 gives 1, 1, 2, so only the frame
// at 300 is captured. A single wantClock is used once and then cleared.
EM_JS(int, webFrameClock, (int32_t clock, int32_t* chosen), {
    const hook = Module.brimTest;
    hook.clock = clock;
    hook.frames++;
    if (hook.firstShowFrame === null) hook.firstShowFrame = performance.now();
    // A run of chosen clocks, one a frame, keeps the last frame's pixels.
    if (hook.wantClocks && hook.wantClocks.length) {
        HEAP32[chosen >> 2] = hook.wantClocks.shift();
        return hook.wantClocks.length ? 1 : 2;
    }
    if (hook.wantClock === null || hook.wantClock === undefined) return 0;
    HEAP32[chosen >> 2] = hook.wantClock;
    hook.wantClock = null;
    return 2;
});

// The pixels are copied out of the heap because keepFrame uses the same buffer again for its next
// capture.
EM_JS(void, webKeepFrame, (int32_t clock, int width, int height, const uint8_t* rgba), {
    // Rows from the bottom up, as WebGL reads them.
    const pixels = HEAPU8.slice(rgba, rgba + width * height * 4);
    Module.brimTest.captured = {clock: clock, width: width, height: height, pixels: pixels};
});

void platformSetApplicationIcon(const uint8_t*, int) {}

bool platformCreateWindow(const char*, const DisplayMode& mode, bool, bool, std::string* error,
                          int samples) {
    webPlatform.width = mode.width;
    webPlatform.height = mode.height;
    emscripten_set_canvas_element_size("#canvas", mode.width, mode.height);
    if (!webPlatform.context) {
        EmscriptenWebGLContextAttributes attributes;
        emscripten_webgl_init_context_attributes(&attributes);
        attributes.majorVersion = 2;
        attributes.minorVersion = 0;
        attributes.alpha = true;  // blending reads the destination's alpha
        attributes.depth = true;
        attributes.stencil = false;
        // WebGL takes antialiasing only as a yes or no, so any count above 1 asks for it and the
        // browser picks the number of samples.
        attributes.antialias = samples > 1;
        attributes.premultipliedAlpha = false;
        // The drawing buffer's content is not kept once the browser has shown it, so pixels must
        // be read before control returns to the page.
        attributes.preserveDrawingBuffer = false;
        webPlatform.context = emscripten_webgl_create_context("#canvas", &attributes);
        if (webPlatform.context <= 0) {
            // Failure can be a negative handle. Storing 0 makes the next call try again instead of
            // taking the bad value for a live context.
            webPlatform.context = 0;
            if (error) *error = "This browser offers no WebGL 2 drawing for the canvas.";
            return false;
        }
    }
    emscripten_webgl_make_context_current(webPlatform.context);
    // The context and its state outlive the show: a second start goes on
    // with them, as the engine left them.
    if (!webPlatform.started) webRenderInitialise(mode.width, mode.height);
    webPlatform.started = true;
    webSetCanvasVisible(1);
    return true;
}

void platformDestroyWindow() { webSetCanvasVisible(0); }

EM_JS(int, webKeepSwap, (), {
    const hook = Module.brimTest;
    if (!hook.keepSwap) return 0;
    hook.keepSwap = false;
    return 1;
});

// Reads the current frame as RGBA, 800 by 600 taking 1,920,000 bytes. Drawing still collected must
// be finished first, which both callers do with webRenderFinishFrame.
static void keepFrame(int32_t clock) {
    static std::vector<uint8_t> pixels;
    pixels.resize(size_t(webPlatform.width) * webPlatform.height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, webPlatform.width, webPlatform.height, GL_RGBA, GL_UNSIGNED_BYTE,
                 pixels.data());
    webKeepFrame(clock, webPlatform.width, webPlatform.height, pixels.data());
}

// The order matters: collected drawing is finished, a requested capture is read, and only then is
// the frame presented and control given to the browser. The clock of -1 marks a capture taken at a
// swap rather than at a show clock.
void platformSwapBuffers() {
    webRenderFinishFrame();
    // A test may keep the next frame shown (the loading display's, say).
    if (webKeepSwap()) keepFrame(-1);
    webRenderPresent();
    webNextAnimationFrame();
}

bool platformSetSwapInterval(int) { return true; }  // animation frames follow the display
void platformInhibitScreenSaver() {}

// A negative maxEvents empties the queue. keyPressed is only set here, never cleared, so a key
// pressed and released between two pumps ends with keyDown false but keyPressed still true.
int platformPumpEvents(InputState& input, int maxEvents) {
    int handled = 0;
    while (maxEvents < 0 || handled < maxEvents) {
        const int key = webTakeKey();
        if (key < 0) break;
        const int vk = key >> 1;
        const bool down = key & 1;
        input.keyDown[vk] = down;
        if (down) input.keyPressed[vk] = true;
        ++handled;
    }
    return handled;
}

uint32_t platformMilliseconds() {
    if (webPlatform.clockFrozen) return webPlatform.frozenMilliseconds;
    // Going through 64 bits makes the value wrap after 2^32 ms, about 49.7 days; converting a
    // larger double straight to uint32_t would be undefined.
    return uint32_t(uint64_t(emscripten_get_now()));
}

// Unfreezing returns to the running clock, so time jumps to the present instead of going on from
// the frozen value.
void platformFreezeClock(bool frozen, uint32_t milliseconds) {
    webPlatform.clockFrozen = frozen;
    webPlatform.frozenMilliseconds = milliseconds;
}

void platformMessageBox(const char* caption, const char* text) {
    std::fprintf(stderr, "%s: %s\n", caption, text);
    webShowMessage(caption, text);
}

void* platformGetProcAddress(const char* name) { return webRenderProcAddress(name); }

bool platformCreateOffscreenContext(int, int, std::string* error, int) {
    if (error) *error = "no offscreen drawing in the browser";
    return false;
}
void platformDestroyOffscreenContext() {}
// Reading pixels needs only the collected drawing to be finished; no separate resolve is done
// here.
void platformResolveFrameForReading() { webRenderFinishFrame(); }

std::vector<DisplayMode> platformDisplayModes() {
    // The page's canvas sizes.
    static const int sizes[][2] = {{640, 480},   {800, 600},   {1024, 768},
                                   {1280, 720}, {1280, 1024}, {1920, 1080}};
    std::vector<DisplayMode> modes;
    for (const auto& size : sizes) {
        DisplayMode mode;
        mode.width = size[0];
        mode.height = size[1];
        modes.push_back(mode);
    }
    return modes;
}

DisplayMode platformDesktopMode() {
    DisplayMode mode;
    mode.width = EM_ASM_INT({ return screen.width; });
    mode.height = EM_ASM_INT({ return screen.height; });
    return mode;
}

// Sets no limit; the handler runs when operator new cannot get memory. The keyboard is installed
// here too, so this must run before keys can arrive, and only once: a second call would add
// listeners that queue each key twice.
void platformLimitProcessMemory(void (*onOutOfMemory)()) {
    std::set_new_handler(onOutOfMemory);
    webInstallKeyboard();
}
size_t platformHeapShortfall(size_t) { return 0; }

// One thread: nothing ever waits for another.
void atomicWait(std::atomic<uint32_t>&, uint32_t) {}
void atomicWait(std::atomic<int>&, int) {}
void atomicWakeAll(std::atomic<uint32_t>&) {}
void atomicWakeAll(std::atomic<int>&) {}

PageChoice pageWaitForStart() {
    int raw[6] = {};
    webWaitForStart(raw);
    PageChoice choice;
    choice.width = raw[0];
    choice.height = raw[1];
    float aspect;
    static_assert(sizeof aspect == sizeof raw[2]);
    // The slot holds the float's bits, not a converted number: an aspect of 1.5 arrives as the
    // integer 1069547520. Copying the bytes avoids reading an int through a float pointer.
    __builtin_memcpy(&aspect, &raw[2], sizeof aspect);
    choice.monitorAspect = aspect;
    choice.fullScreen = raw[3] != 0;
    choice.multisamples = raw[4];
    choice.music = raw[5] != 0;
    return choice;
}

void pageShowEnded(bool endedByShow) { webShowEnded(endedByShow); }

// The reload discards the whole program state, including the context that a second start would
// otherwise go on using.
EM_JS(void, webReload, (), {
    Module.brimPlaying = false;
    location.reload();
});

void pageReload() { webReload(); }

// The same variable is input and output, so the caller's clock stays as it was when nothing is
// chosen.
int pageFrameClock(int32_t* clock) { return webFrameClock(*clock, clock); }

// Takes the value pageFrameClock returned and captures only for 2. It has to run before the swap,
// while the frame can still be read.
void pageFrameDrawn(int32_t clock, int chosen) {
    if (chosen != 2) return;
    webRenderFinishFrame();
    keepFrame(clock);
}
