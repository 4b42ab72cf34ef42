// Window, on-screen GL context, event pump and message box on SDL2.
#include "platform/dialog_window.h"
#include "platform/platform.h"
#include "platform/linux/linux_local.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <poll.h>
#include <sys/socket.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

PlatformState platform;

// Windows counts 8-bit channels in a 32-bit pixel as 32 bits per pixel: the
// packed 8888 layouts (XRGB, ARGB, RGBA, ABGR, BGRA, XBGR, RGBX, BGRX).
// Other formats report their own depth; 10-bit channels count as 30.
static int bitsPerPixelOf(Uint32 format) {
    if (SDL_ISPIXELFORMAT_PACKED(format) && SDL_PIXELLAYOUT(format) == SDL_PACKEDLAYOUT_8888)
        return 32;
    if (SDL_ISPIXELFORMAT_PACKED(format) && SDL_PIXELLAYOUT(format) == SDL_PACKEDLAYOUT_2101010)
        return 30;
    return int(SDL_BITSPERPIXEL(format));
}

// The display the dialog or the window is on (the first one otherwise).
static int currentDisplay() {
    int display = platform.display;
    if (platform.window) display = SDL_GetWindowDisplayIndex(platform.window);
    else if (platform.dialog) display = SDL_GetWindowDisplayIndex(platform.dialog);
    return display < 0 ? 0 : display;
}

// The display's own entry for a mode, so the switch gets its exact refresh
// rate; SDL's closest match when the display does not list it.
static bool findDisplayMode(int display, const DisplayMode& mode, SDL_DisplayMode* found) {
    for (int i = 0, n = SDL_GetNumDisplayModes(display); i < n; ++i) {
        SDL_DisplayMode m;
        if (SDL_GetDisplayMode(display, i, &m) == 0 && m.w == mode.width && m.h == mode.height &&
            m.refresh_rate == mode.refreshRate && bitsPerPixelOf(m.format) == 32) {
            *found = m;
            return true;
        }
    }
    SDL_DisplayMode wanted = {SDL_PIXELFORMAT_RGB888, mode.width, mode.height, mode.refreshRate,
                              nullptr};
    return SDL_GetClosestDisplayMode(display, &wanted, found) != nullptr;
}

// Whether the display server still holds the connection: once it has gone,
// touching the window would wait forever for its answer.
static bool displayConnectionAlive(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info)) return false;
#if defined(SDL_VIDEO_DRIVER_X11)
    if (info.subsystem == SDL_SYSWM_X11) {
        pollfd connection = {ConnectionNumber(info.info.x11.display), POLLIN | POLLRDHUP, 0};
        if (poll(&connection, 1, 0) < 0 ||
            (connection.revents & (POLLHUP | POLLRDHUP | POLLERR | POLLNVAL)))
            return false;
        char byte;
        if ((connection.revents & POLLIN) &&
            recv(connection.fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 0)
            return false;
    }
#endif
    return true;
}

// An exit from inside the start-up (Escape while loading) must not leave the
// display in the show's mode. Windows themselves go with the process.
static void restoreDisplayAtExit() {
    if (platform.window && platform.fullScreen && displayConnectionAlive(platform.window))
        platformDestroyWindow();
}

bool ensureVideo(std::string* error) {
    if (SDL_WasInit(SDL_INIT_VIDEO)) return true;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        if (error) *error = std::string("cannot open the display: ") + SDL_GetError();
        return false;
    }
    // With no display server to reach, SDL falls back to drivers that draw
    // nowhere: a dialog there would wait for input no one can give.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        if (error)
            *error = std::string("cannot open the display: no display server answered (SDL fell "
                                 "back to its \"") + driver + "\" video driver; is DISPLAY set?)";
        return false;
    }
    return true;
}

bool platformCreateWindow(const char* caption, const DisplayMode& mode, bool fullScreen,
                          bool alwaysOnTop, std::string* error, int samples) {
    if (!ensureVideo(error)) return false;
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);  // no alpha planes: destination alpha reads as 1
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, samples > 1 ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, samples > 1 ? samples : 0);

    const int display = currentDisplay();
    // Full screen: created hidden so that the display switches once, to the
    // chosen mode, when the window is shown.
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
    if (fullScreen) flags |= SDL_WINDOW_FULLSCREEN;
    else if (alwaysOnTop) flags |= SDL_WINDOW_ALWAYS_ON_TOP;
    int x = int(SDL_WINDOWPOS_UNDEFINED_DISPLAY(display));
    int y = x;
    SDL_Rect bounds;
    if (fullScreen) {
        // At the display's corner: where no window manager moves it, a
        // window centred on the desktop would lie partly off the smaller
        // screen after the switch.
        if (SDL_GetDisplayBounds(display, &bounds) == 0) x = bounds.x, y = bounds.y;
    } else if (alwaysOnTop) {
        // Centred by the client size (truncating), not by the framed size.
        if (SDL_GetDisplayBounds(display, &bounds) == 0) {
            x = bounds.x + (bounds.w - mode.width) / 2;
            y = bounds.y + (bounds.h - mode.height) / 2;
        }
    }
    platform.window = SDL_CreateWindow(caption, x, y, mode.width, mode.height, flags);
    if (!platform.window) {
        if (error)
            *error = (samples > 1 ? "cannot create a window with " + std::to_string(samples) +
                                        "x multisampling: "
                                  : std::string("cannot create the window: ")) +
                     SDL_GetError();
        return false;
    }
    applyWindowIcon(platform.window);
    static bool restoreRegistered = false;
    if (!restoreRegistered) restoreRegistered = std::atexit(restoreDisplayAtExit) == 0;
    if (fullScreen) {
        SDL_DisplayMode target;
        if (findDisplayMode(display, mode, &target))
            SDL_SetWindowDisplayMode(platform.window, &target);
        SDL_ShowCursor(SDL_DISABLE);
        platform.fullScreen = true;
    }
    SDL_ShowWindow(platform.window);
    platform.glContext = SDL_GL_CreateContext(platform.window);
    if (!platform.glContext) {
        if (error) *error = std::string("cannot create the OpenGL context: ") + SDL_GetError();
        platformDestroyWindow();
        return false;
    }
    SDL_GL_MakeCurrent(platform.window, platform.glContext);
    SDL_RaiseWindow(platform.window);
    return true;
}

void platformDestroyWindow() {
    // The state is cleared first: a display connection lost on the way ends
    // the process through exit, whose handler must then find nothing to do.
    SDL_Window* window = platform.window;
    void* context = platform.glContext;
    const bool fullScreen = platform.fullScreen;
    platform.window = nullptr;
    platform.glContext = nullptr;
    platform.fullScreen = false;
    if (context) SDL_GL_DeleteContext(context);
    if (window) {
        // Leaving full screen restores the desktop mode.
        if (fullScreen) SDL_SetWindowFullscreen(window, 0);
        SDL_DestroyWindow(window);
    }
    if (fullScreen) SDL_ShowCursor(SDL_ENABLE);
}

void platformSwapBuffers() {
    if (platform.window) SDL_GL_SwapWindow(platform.window);
}

bool platformSetSwapInterval(int interval) {
    if (!platform.window) return false;
    return SDL_GL_SetSwapInterval(interval) == 0;
}

void platformInhibitScreenSaver() { SDL_DisableScreenSaver(); }

// SDL key to Win32 virtual-key code; 0 for keys the engine never reads.
static int virtualKeyOf(SDL_Keycode key) {
    if (key >= SDLK_a && key <= SDLK_z) return 'A' + (key - SDLK_a);
    if (key >= SDLK_0 && key <= SDLK_9) return '0' + (key - SDLK_0);
    if (key >= SDLK_F1 && key <= SDLK_F12) return VK_F1_ + (key - SDLK_F1);
    switch (key) {
    case SDLK_ESCAPE: return VK_ESCAPE_;
    case SDLK_RETURN: case SDLK_KP_ENTER: return VK_RETURN_;
    case SDLK_SPACE: return VK_SPACE_;
    case SDLK_BACKSPACE: return VK_BACK_;
    case SDLK_TAB: return VK_TAB_;
    case SDLK_LSHIFT: case SDLK_RSHIFT: return VK_SHIFT_;
    case SDLK_LCTRL: case SDLK_RCTRL: return VK_CONTROL_;
    case SDLK_LALT: case SDLK_RALT: return VK_MENU_;
    case SDLK_PAUSE: return VK_PAUSE_;
    case SDLK_PAGEUP: return VK_PRIOR_;
    case SDLK_PAGEDOWN: return VK_NEXT_;
    case SDLK_HOME: return VK_HOME_;
    case SDLK_END: return VK_END_;
    case SDLK_LEFT: return VK_LEFT_;
    case SDLK_RIGHT: return VK_RIGHT_;
    case SDLK_UP: return VK_UP_;
    case SDLK_DOWN: return VK_DOWN_;
    case SDLK_PRINTSCREEN: return VK_SNAPSHOT_;
    default: return 0;
    }
}

bool platformFirstInstance(const char*, const char*, const char*) { return true; }

void platformSetApplicationIcon(const uint8_t* rgba, int size) {
    platform.icon = rgba;
    platform.iconSize = rgba ? size : 0;
}

void applyWindowIcon(SDL_Window* window) {
    if (!window || !platform.icon || platform.iconSize <= 0) return;
    // Bytes R, G, B, A in memory whatever the machine's byte order.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<uint8_t*>(platform.icon), platform.iconSize, platform.iconSize, 32,
        platform.iconSize * 4, SDL_PIXELFORMAT_RGBA32);
    if (!surface) return;  // the desktop's default icon stays
    SDL_SetWindowIcon(window, surface);
    SDL_FreeSurface(surface);
}

bool platformQuitPending() {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return false;
    SDL_PumpEvents();
    SDL_Event events[64];
    const int n = SDL_PeepEvents(events, 64, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
    for (int i = 0; i < n; ++i) {
        const SDL_Event& e = events[i];
        if (e.type == SDL_QUIT) return true;
        if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE) return true;
        if (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_ESCAPE) return true;
    }
    return false;
}

int platformPumpEvents(InputState& input, int maxEvents) {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return 0;
    int handled = 0;
    SDL_Event event;
    while ((maxEvents < 0 || handled < maxEvents) && SDL_PollEvent(&event)) {
        ++handled;
        switch (event.type) {
        case SDL_QUIT:
            input.quitRequested = true;
            break;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_CLOSE) input.quitRequested = true;
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            if (int vk = virtualKeyOf(event.key.keysym.sym)) {
                input.keyDown[vk] = event.type == SDL_KEYDOWN;
                if (event.type == SDL_KEYDOWN) input.keyPressed[vk] = true;
            }
            break;
        default:
            break;
        }
    }
    return handled;
}

uint32_t platformMilliseconds() {
    if (platform.clockFrozen) return platform.frozenMilliseconds;
    // SDL_GetTicks64 counts from SDL's start; the truncation wraps like timeGetTime.
    return static_cast<uint32_t>(SDL_GetTicks64());
}

void platformFreezeClock(bool frozen, uint32_t milliseconds) {
    platform.clockFrozen = frozen;
    platform.frozenMilliseconds = milliseconds;
}

void platformMessageBox(const char* caption, const char* text) {
    std::fprintf(stderr, "%s: %s\n", caption, text);
    const char* display = SDL_getenv("DISPLAY");
    const char* wayland = SDL_getenv("WAYLAND_DISPLAY");
    if (!(display && *display) && !(wayland && *wayland)) return;
    if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption, text, platform.window) == 0) return;
    // No message box here (on some desktops SDL needs a helper program that
    // is not installed): a window of our own shows the text instead.
    std::fprintf(stderr, "cannot show a message box: %s\n", SDL_GetError());
    std::string why;
    if (!dialogShowMessage(caption, text, &why))
        std::fprintf(stderr, "cannot show the message window either: %s\n", why.c_str());
}

void* platformGetProcAddress(const char* name) {
    if (platform.eglDisplay) return eglProcAddress(name);
    return SDL_GL_GetProcAddress(name);
}

std::vector<DisplayMode> platformDisplayModes() {
    std::vector<DisplayMode> modes;
    if (!ensureVideo(nullptr)) return modes;
    const int display = currentDisplay();
    for (int i = 0, n = SDL_GetNumDisplayModes(display); i < n; ++i) {
        SDL_DisplayMode m;
        if (SDL_GetDisplayMode(display, i, &m) == 0)
            modes.push_back({m.w, m.h, m.refresh_rate, bitsPerPixelOf(m.format)});
    }
    return modes;
}

DisplayMode platformDesktopMode() {
    DisplayMode mode;
    SDL_DisplayMode m;
    if (ensureVideo(nullptr) && SDL_GetDesktopDisplayMode(currentDisplay(), &m) == 0)
        mode = {m.w, m.h, m.refresh_rate, bitsPerPixelOf(m.format)};
    return mode;
}
