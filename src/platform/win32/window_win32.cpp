// Window, WGL context, message pump, clock, display modes and message box on
// Win32.
#include "platform/platform.h"
#include "platform/win32/win32_local.h"

#include <GL/gl.h>
#include <GL/wglext.h>
#include <mmsystem.h>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <utility>

// Keeps the window, its GL context, the display state and the clock in one global that the other
// Win32 files share. Creation registers the class, switches the display mode if asked, makes the
// window, sets its pixel format and then makes the context; the format can be set only once per
// window and must precede the context. The pump stores the caller's input table in the global, and
// the window procedure writes keys and quit requests there as messages are dispatched. Failed
// creation runs the ordinary teardown, which accepts a half-built state.
Win32State win32;

namespace {

constexpr const char* windowClassName = "OpenGL";
// Hidden windows have a class of their own with the default window procedure, so their messages do
// not reach the input table.
constexpr const char* hiddenClassName = "BrimlightHidden";

// Leaving full screen: the registry's display mode back, twice as some
// drivers need, and the cursor shown again.
void restoreDisplay() {
    // Each flag is cleared once its change is undone, so the teardown and the exit handler can
    // both run this. ShowCursor keeps a counter, and a second call would upset its balance.
    if (win32.fullScreen) {
        ChangeDisplaySettingsA(nullptr, 0);
        ChangeDisplaySettingsA(nullptr, 0);
        win32.fullScreen = false;
    }
    if (win32.cursorHidden) {
        ShowCursor(TRUE);
        win32.cursorHidden = false;
    }
}

// Exits from inside the start-up (Escape while loading) end the process
// through exit(): the desktop mode comes back there too.
void restoreDisplayAtExit() { restoreDisplay(); }

LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Null until the first pump, yet Windows already sends messages while the window is being
    // created, hence the tests below.
    InputState* input = win32.input;
    switch (message) {
    case WM_ACTIVATE:
        return 0;
    case WM_CLOSE:
        // Only the request is recorded. Returning 0 keeps the default procedure from destroying
        // the window, which stays until platformDestroyWindow.
        if (input) input->quitRequested = true;
        return 0;
    case WM_KEYDOWN:
        if (input) {
            // keyDown follows the key's state, while keyPressed is not cleared on release and so
            // still shows a tap that began and ended within one pump. The mask keeps the index
            // within 0 to 255.
            input->keyDown[wParam & 0xFF] = true;
            input->keyPressed[wParam & 0xFF] = true;
        }
        return 0;
    case WM_KEYUP:
        if (input) input->keyDown[wParam & 0xFF] = false;
        if (wParam == VK_SNAPSHOT) return DefWindowProcW(window, message, wParam, lParam);
        return 0;
    // Windows uses the low four bits of wParam itself, so they are masked off before comparing:
    // 0xF142 becomes 0xF140, which is SC_SCREENSAVE.
    case WM_SYSCOMMAND:
        // Neither the screen saver nor monitor power-saving while the show runs.
        if ((wParam & 0xFFF0) == SC_SCREENSAVE || (wParam & 0xFFF0) == SC_MONITORPOWER) return 0;
        break;
    default:
        break;
    }
    // Other system commands must get here, or moving, minimising and closing the window would stop
    // working.
    return DefWindowProcA(window, message, wParam, lParam);
}

bool registerWindowClass() {
    // A second registration under the same name would fail, so success is remembered. After a
    // failure the flag stays false and the next call tries again.
    static bool registered = false;
    if (registered) return true;
    WNDCLASSA windowClass = {};
    // CS_OWNDC gives the window one device context for its whole life, so the pixel format and the
    // GL context stay tied to the one fetched after creation.
    windowClass.style = CS_VREDRAW | CS_HREDRAW | CS_OWNDC;
    windowClass.lpfnWndProc = windowProc;
    windowClass.hInstance = win32.instance;
    // The application icon (resource 107), the system's where a program has none.
    windowClass.hIcon = LoadIconA(win32.instance, MAKEINTRESOURCEA(107));
    if (!windowClass.hIcon)
        windowClass.hIcon = LoadIconA(nullptr, reinterpret_cast<LPCSTR>(IDI_APPLICATION));
    windowClass.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    windowClass.lpszClassName = windowClassName;
    registered = RegisterClassA(&windowClass) != 0;
    return registered;
}

// Windows reports 0 or 1 for "the hardware's default rate": both are an
// unknown refresh rate (0) here.
int refreshRateOf(const DEVMODEA& m) {
    return m.dmDisplayFrequency > 1 ? int(m.dmDisplayFrequency) : 0;
}

// The display's own record of the mode (its exact refresh rate included).
bool findDisplayMode(const DisplayMode& mode, DEVMODEA* found) {
    DEVMODEA m = {};
    m.dmSize = sizeof m;
    for (DWORD i = 0; EnumDisplaySettingsA(nullptr, i, &m); ++i) {
        // The rate must match exactly: a request with the unknown rate 0 passes over a 60 Hz
        // record of the same size. The depth is fixed at 32 bits, whatever mode.bitsPerPixel says.
        if (int(m.dmPelsWidth) == mode.width && int(m.dmPelsHeight) == mode.height &&
            refreshRateOf(m) == mode.refreshRate && int(m.dmBitsPerPel) == 32) {
            *found = m;
            return true;
        }
    }
    *found = DEVMODEA{};
    // With no match, the size and depth alone describe the mode. dmFields leaves out the refresh
    // rate, so Windows chooses it; the result is usable although the return value is false.
    found->dmSize = sizeof *found;
    found->dmPelsWidth = DWORD(mode.width);
    found->dmPelsHeight = DWORD(mode.height);
    found->dmBitsPerPel = 32;
    found->dmFields = DM_PELSWIDTH | DM_PELSHEIGHT | DM_BITSPERPEL;
    return false;
}

std::string lastErrorText(const char* what) {
    // The thread's last error is read here, so this must run before any clean-up that could
    // overwrite it; the fail paths build their text first.
    char text[256] = "";
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                   GetLastError(), 0, text, sizeof text, nullptr);
    size_t n = std::strlen(text);
    // System messages end in a line break, which is trimmed: "Access is denied." is then appended
    // after a colon. If Windows has no text for the error, what stands alone.
    while (n > 0 && (text[n - 1] == '\n' || text[n - 1] == '\r' || text[n - 1] == ' '))
        text[--n] = 0;
    return std::string(what) + (n ? std::string(": ") + text : std::string());
}

bool setPixelFormatIndex(HDC deviceContext, int format) {
    // The index decides the format; the description is fetched because SetPixelFormat takes one
    // beside it.
    PIXELFORMATDESCRIPTOR description = {};
    return DescribePixelFormat(deviceContext, format, sizeof description, &description) &&
           SetPixelFormat(deviceContext, format, &description);
}

}  // namespace

bool setPixelFormat(HDC deviceContext, int colourBits) {
    PIXELFORMATDESCRIPTOR request = {};
    request.nSize = sizeof request;  // 40
    request.nVersion = 1;
    request.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    request.iPixelType = PFD_TYPE_RGBA;
    request.cColorBits = BYTE(colourBits);
    request.cDepthBits = 24;
    request.iLayerType = PFD_MAIN_PLANE;
    // ChoosePixelFormat returns the nearest format, not necessarily one with exactly the requested
    // bits.
    const int format = ChoosePixelFormat(deviceContext, &request);
    return format != 0 && SetPixelFormat(deviceContext, format, &request);
}

namespace {

// The formats wglChoosePixelFormatARB offers for the program's pixel format
// with at least minSamples samples, and each one's sample count.
std::vector<std::pair<int, int>> multisampleFormats(HDC deviceContext, int colourBits,
                                                    int minSamples) {
    std::vector<std::pair<int, int>> result;
    auto choose = reinterpret_cast<PFNWGLCHOOSEPIXELFORMATARBPROC>(
        platformGetProcAddress("wglChoosePixelFormatARB"));
    auto attributes = reinterpret_cast<PFNWGLGETPIXELFORMATATTRIBIVARBPROC>(
        platformGetProcAddress("wglGetPixelFormatAttribivARB"));
    // Both functions are WGL extensions, found only with a context current. Callers see a missing
    // extension and a failed query alike as an empty list.
    if (!choose || !attributes) return result;
    // Attribute and value pairs, ended by a 0. The sample count is a minimum, so formats with more
    // samples may come back, and each one's real count is read below.
    const int request[] = {WGL_DRAW_TO_WINDOW_ARB, GL_TRUE, WGL_SUPPORT_OPENGL_ARB, GL_TRUE,
                           WGL_DOUBLE_BUFFER_ARB, GL_TRUE, WGL_PIXEL_TYPE_ARB, WGL_TYPE_RGBA_ARB,
                           WGL_COLOR_BITS_ARB, colourBits, WGL_DEPTH_BITS_ARB, 24,
                           WGL_SAMPLE_BUFFERS_ARB, 1, WGL_SAMPLES_ARB, minSamples, 0};
    int formats[64];
    UINT count = 0;
    if (!choose(deviceContext, request, nullptr, 64, formats, &count)) return result;
    const int which = WGL_SAMPLES_ARB;
    // The second test keeps the loop inside the array whatever count the driver reports.
    for (UINT i = 0; i < count && i < 64; ++i) {
        int samples = 0;
        if (attributes(deviceContext, formats[i], 0, 1, &which, &samples))
            result.push_back({formats[i], samples});
    }
    return result;
}

}  // namespace

int multisampleFormat(HDC deviceContext, int colourBits, int samples) {
    // Equality is needed because the list may run above the request: asked for 4 and offered
    // formats with 8 and 4 samples, this returns the one with 4.
    for (const auto& [format, n] : multisampleFormats(deviceContext, colourBits, samples))
        if (n == samples) return format;
    return 0;
}

int maxWindowSamples(HDC deviceContext) {
    int most = 0;
    // The search starts at 2 since a single sample is no multisampling; an empty list leaves the
    // answer at 0.
    for (const auto& format : multisampleFormats(deviceContext, 32, 2))
        most = std::max(most, format.second);
    return most;
}

bool openHiddenContext(HiddenContext& hidden, std::string* error) {
    auto fail = [&](const char* what) {
        if (error) *error = lastErrorText(what);
        closeHiddenContext(hidden);
        return false;
    };
    // Asked for here because win32.instance is filled by platformCreateWindow, which need not have
    // run before an offscreen context is made.
    HINSTANCE instance = GetModuleHandleA(nullptr);
    static bool registered = false;
    if (!registered) {
        WNDCLASSA windowClass = {};
        windowClass.style = CS_OWNDC;
        windowClass.lpfnWndProc = DefWindowProcA;
        windowClass.hInstance = instance;
        windowClass.lpszClassName = hiddenClassName;
        registered = RegisterClassA(&windowClass) != 0;
        if (!registered) return fail("cannot register the hidden window's class");
    }
    hidden.window = CreateWindowExA(0, hiddenClassName, "hidden", WS_POPUP, 0, 0, 16, 16,
                                    nullptr, nullptr, instance, nullptr);
    if (!hidden.window) return fail("cannot create the hidden window");
    hidden.deviceContext = GetDC(hidden.window);
    if (!setPixelFormat(hidden.deviceContext, 32))
        return fail("no double-buffered RGBA pixel format with a depth buffer");
    hidden.context = wglCreateContext(hidden.deviceContext);
    // Success leaves this context current on the calling thread in place of any earlier one, which
    // closing does not bring back.
    if (!hidden.context || !wglMakeCurrent(hidden.deviceContext, hidden.context))
        return fail("cannot create the OpenGL context");
    return true;
}

void closeHiddenContext(HiddenContext& hidden) {
    if (hidden.context) {
        // Detached only when it is the current one, so closing a hidden context leaves another
        // context in use undisturbed.
        if (wglGetCurrentContext() == hidden.context) wglMakeCurrent(nullptr, nullptr);
        wglDeleteContext(hidden.context);
    }
    if (hidden.deviceContext) ReleaseDC(hidden.window, hidden.deviceContext);
    if (hidden.window) DestroyWindow(hidden.window);
    // With the handles back at null, a second close does nothing.
    hidden = HiddenContext{};
}

bool platformFirstInstance(const char* name, const char* dialogTitle, const char* showTitle) {
    // Held until the process ends, which releases it.
    HANDLE mutex = CreateMutexA(nullptr, FALSE, (std::string("Local\\") + name).c_str());
    // An existing mutex also yields a valid handle, so only the last error tells the two cases
    // apart. If no mutex can be made, the program counts as the first instance and still starts.
    if (!mutex || GetLastError() != ERROR_ALREADY_EXISTS) return true;
    CloseHandle(mutex);
    HWND first = FindWindowA(nullptr, showTitle);
    if (!first) first = FindWindowA(nullptr, dialogTitle);
    if (first) {
        // A minimised window would stay minimised if it were only brought to the foreground.
        if (IsIconic(first)) ShowWindow(first, SW_RESTORE);
        SetForegroundWindow(first);
    }
    return false;
}

void platformSetApplicationIcon(const uint8_t*, int) {
    // The executable's icon resource (107) is the same planet at every size
    // Windows asks for (16 to 256 pixels): the windows' class and the dialog
    // take it from there, as Explorer and the taskbar do.
}

bool platformCreateWindow(const char* caption, const DisplayMode& mode, bool fullScreen,
                          bool alwaysOnTop, std::string* error, int samples) {
    // The teardown also brings back the desktop mode and the cursor, so a failure after the
    // display switch does not leave them changed.
    auto fail = [&](const std::string& message) {
        if (error) *error = message;
        platformDestroyWindow();
        return false;
    };
    win32.instance = GetModuleHandleA(nullptr);
    if (!registerWindowClass()) return fail(lastErrorText("cannot register the window class"));
    timeBeginPeriod(1);  // timeGetTime to the millisecond

    static bool restoreRegistered = false;
    // The handler is registered once however often windows are made; if atexit refuses, the next
    // call tries again.
    if (!restoreRegistered) restoreRegistered = std::atexit(restoreDisplayAtExit) == 0;

    RECT rect = {0, 0, mode.width, mode.height};
    DWORD style, exStyle;
    if (fullScreen) {
        DEVMODEA target;
        findDisplayMode(mode, &target);
        // A refused switch leaves the desktop mode: the show then runs in a
        // popup of the mode's size.
        win32.fullScreen = ChangeDisplaySettingsA(&target, CDS_FULLSCREEN) == DISP_CHANGE_SUCCESSFUL;
        platformStartupMark("display mode set");
        exStyle = WS_EX_APPWINDOW;
        style = WS_POPUP;
        ShowCursor(FALSE);
        win32.cursorHidden = true;
    } else {
        exStyle = WS_EX_APPWINDOW | WS_EX_WINDOWEDGE;
        style = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    }
    // Grows the rectangle so that the client area keeps the mode's size. Left may turn negative:
    // with a 3-pixel border, 640 becomes -3 to 643, and right minus left gives an outer width of
    // 646.
    AdjustWindowRectEx(&rect, style, FALSE, exStyle);
    // OpenGL windows need both clipping styles; they do not change the frame, so they can be added
    // after the sizing.
    style |= WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    const int x = fullScreen ? 0 : CW_USEDEFAULT, y = fullScreen ? 0 : CW_USEDEFAULT;
    win32.window = CreateWindowExA(exStyle, windowClassName, caption, style, x, y,
                                   rect.right - rect.left, rect.bottom - rect.top, nullptr,
                                   nullptr, win32.instance, nullptr);
    if (!win32.window) return fail(lastErrorText("cannot create the window"));
    win32.deviceContext = GetDC(win32.window);
    platformStartupMark("window created");
    if (samples > 1) {
        // WGL names multisampled formats only with a context current: a
        // hidden window's, for the moment of the choice.
        HiddenContext hidden;
        int format = 0;
        if (openHiddenContext(hidden, error)) {
            // The hidden context only makes the WGL extensions answer; the formats are asked for
            // the real window's device context.
            format = multisampleFormat(win32.deviceContext, mode.bitsPerPixel, samples);
            closeHiddenContext(hidden);
        }
        // Zero covers both a hidden context that did not open and a driver without this exact
        // count; fail replaces any text openHiddenContext wrote.
        if (!format)
            return fail("no pixel format with " + std::to_string(samples) + "x multisampling");
        if (!setPixelFormatIndex(win32.deviceContext, format))
            return fail(lastErrorText("cannot set the multisampled pixel format"));
    } else if (!setPixelFormat(win32.deviceContext, mode.bitsPerPixel)) {
        return fail(lastErrorText("no double-buffered RGBA pixel format with a depth buffer"));
    }
    win32.glContext = wglCreateContext(win32.deviceContext);
    if (!win32.glContext || !wglMakeCurrent(win32.deviceContext, win32.glContext))
        return fail(lastErrorText("cannot create the OpenGL context"));
    platformStartupMark("context created");

    // Shown only once the context is current, so the failures above end before a window has
    // appeared.
    ShowWindow(win32.window, SW_SHOW);
    SetForegroundWindow(win32.window);
    SetFocus(win32.window);
    if (alwaysOnTop && !fullScreen) {
        // Centred by the client size (truncating), not by the framed size.
        const int left = (GetSystemMetrics(SM_CXSCREEN) - mode.width) / 2;
        // On a screen 1080 high, a mode 720 high gives (1080 - 720) / 2 = 180.
        const int top = (GetSystemMetrics(SM_CYSCREEN) - mode.height) / 2;
        SetWindowPos(win32.window, HWND_TOPMOST, left, top, 0, 0, SWP_NOSIZE);
    }
    return true;
}

void platformDestroyWindow() {
    // Every handle is tested and then cleared, so this works after a partial creation and when
    // called twice. The context goes before the device context and window it was made on.
    if (win32.glContext) {
        wglMakeCurrent(nullptr, nullptr);
        wglDeleteContext(win32.glContext);
        win32.glContext = nullptr;
    }
    if (win32.deviceContext) {
        ReleaseDC(win32.window, win32.deviceContext);
        win32.deviceContext = nullptr;
    }
    restoreDisplay();
    if (win32.window) {
        DestroyWindow(win32.window);
        win32.window = nullptr;
    }
}

void platformSwapBuffers() {
    // Offscreen rendering keeps its device context in win32.offscreen, so without a show window
    // this does nothing.
    if (win32.deviceContext) SwapBuffers(win32.deviceContext);
}

bool platformSetSwapInterval(int interval) {
    using SwapIntervalFn = BOOL(WINAPI*)(int);
    // The lookup needs a current context. False means the extension is absent or the driver
    // refused the interval.
    auto swapInterval =
        reinterpret_cast<SwapIntervalFn>(platformGetProcAddress("wglSwapIntervalEXT"));
    return swapInterval && swapInterval(interval);
}

void platformInhibitScreenSaver() {
    // The window refuses the screen-saver and power-down requests itself;
    // this also keeps the system from turning the display off idle.
    SetThreadExecutionState(ES_CONTINUOUS | ES_DISPLAY_REQUIRED);
}

int platformPumpEvents(InputState& input, int maxEvents) {
    // The window procedure runs inside DispatchMessageA and finds the table here. The pointer
    // stays after the return, so input must outlive later messages to the window.
    win32.input = &input;
    int handled = 0;
    MSG message;
    // A negative maxEvents empties the queue, and 0 takes nothing. The limit is tested before
    // PeekMessageA, which would otherwise remove a message that is then lost.
    while ((maxEvents < 0 || handled < maxEvents) &&
           PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        ++handled;
        if (message.message == WM_QUIT) {
            input.quitRequested = true;
            // WM_QUIT belongs to no window and is not dispatched, but it counts as handled and the
            // pump goes on.
            continue;
        }
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return handled;
}

uint32_t platformMilliseconds() {
    if (win32.clockFrozen) return win32.frozenMilliseconds;
    // The count wraps after about 49.7 days, so times should be compared by unsigned difference:
    // from 0xFFFFFFF0 to 0x10 is 32 ms.
    return timeGetTime();
}

void platformFreezeClock(bool frozen, uint32_t milliseconds) {
    // On unfreezing, the stored value is no longer read and the clock jumps to the system's time.
    win32.clockFrozen = frozen;
    win32.frozenMilliseconds = milliseconds;
}

void platformMessageBox(const char* caption, const char* text) {
    // Written and flushed first because the box blocks until it is dismissed.
    std::fprintf(stderr, "%s: %s\n", caption, text);
    std::fflush(stderr);
    MessageBoxA(win32.window, text, caption, MB_OK | MB_ICONERROR);
}

void* platformGetProcAddress(const char* name) {
    PROC proc = wglGetProcAddress(name);
    // Some drivers answer small numbers for what they do not have.
    const auto value = reinterpret_cast<intptr_t>(proc);
    if (value == 0 || value == 1 || value == 2 || value == 3 || value == -1) {
        // OpenGL 1.1 entry points come from opengl32 itself.
        HMODULE library = GetModuleHandleA("opengl32.dll");
        proc = library ? GetProcAddress(library, name) : nullptr;
    }
    // Null remains only when neither source has the name, which is what lookUp and the extension
    // callers test for.
    return reinterpret_cast<void*>(proc);
}

std::vector<DisplayMode> platformDisplayModes() {
    std::vector<DisplayMode> modes;
    DEVMODEA m = {};
    m.dmSize = sizeof m;
    // The call fails past the last mode, which ends the loop. Nothing is filtered, so one size can
    // appear at several rates and depths.
    for (DWORD i = 0; EnumDisplaySettingsA(nullptr, i, &m); ++i)
        modes.push_back({int(m.dmPelsWidth), int(m.dmPelsHeight), refreshRateOf(m),
                         int(m.dmBitsPerPel)});
    return modes;
}

DisplayMode platformDesktopMode() {
    DisplayMode mode;
    DEVMODEA m = {};
    m.dmSize = sizeof m;
    // If the query fails, the caller gets DisplayMode's default values.
    if (EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &m))
        mode = {int(m.dmPelsWidth), int(m.dmPelsHeight), refreshRateOf(m), int(m.dmBitsPerPel)};
    return mode;
}
