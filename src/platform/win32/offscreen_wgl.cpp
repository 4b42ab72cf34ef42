// Offscreen GL context on WGL: a hidden window's context that renders into
// a framebuffer object of the wanted size (a hidden window's own surface
// may not be drawn at all).
#include "platform/platform.h"
#include "platform/win32/win32_local.h"

#include <GL/gl.h>
#include <GL/glext.h>

namespace {

struct FramebufferCalls {
    PFNGLGENFRAMEBUFFERSPROC genFramebuffers;
    PFNGLBINDFRAMEBUFFERPROC bindFramebuffer;
    PFNGLGENRENDERBUFFERSPROC genRenderbuffers;
    PFNGLBINDRENDERBUFFERPROC bindRenderbuffer;
    PFNGLRENDERBUFFERSTORAGEPROC renderbufferStorage;
    PFNGLFRAMEBUFFERRENDERBUFFERPROC framebufferRenderbuffer;
    PFNGLCHECKFRAMEBUFFERSTATUSPROC checkFramebufferStatus;
    PFNGLDELETEFRAMEBUFFERSPROC deleteFramebuffers;
    PFNGLDELETERENDERBUFFERSPROC deleteRenderbuffers;
};

template <class Fn>
bool lookUp(Fn& fn, const char* name) {
    fn = reinterpret_cast<Fn>(platformGetProcAddress(name));
    return fn != nullptr;
}

bool lookUpFramebufferCalls(FramebufferCalls& f) {
    return lookUp(f.genFramebuffers, "glGenFramebuffers") &&
           lookUp(f.bindFramebuffer, "glBindFramebuffer") &&
           lookUp(f.genRenderbuffers, "glGenRenderbuffers") &&
           lookUp(f.bindRenderbuffer, "glBindRenderbuffer") &&
           lookUp(f.renderbufferStorage, "glRenderbufferStorage") &&
           lookUp(f.framebufferRenderbuffer, "glFramebufferRenderbuffer") &&
           lookUp(f.checkFramebufferStatus, "glCheckFramebufferStatus") &&
           lookUp(f.deleteFramebuffers, "glDeleteFramebuffers") &&
           lookUp(f.deleteRenderbuffers, "glDeleteRenderbuffers");
}

constexpr const char* offscreenClassName = "BrimlightOffscreen";

}  // namespace

bool platformCreateOffscreenContext(int width, int height, std::string* error) {
    auto fail = [&](const char* what) {
        if (error) *error = std::string("offscreen OpenGL: ") + what;
        platformDestroyOffscreenContext();
        return false;
    };
    platformDestroyOffscreenContext();
    HINSTANCE instance = GetModuleHandleA(nullptr);
    static bool registered = false;
    if (!registered) {
        WNDCLASSA windowClass = {};
        windowClass.style = CS_OWNDC;
        windowClass.lpfnWndProc = DefWindowProcA;
        windowClass.hInstance = instance;
        windowClass.lpszClassName = offscreenClassName;
        registered = RegisterClassA(&windowClass) != 0;
        if (!registered) return fail("cannot register the window class");
    }
    win32.offscreenWindow = CreateWindowExA(0, offscreenClassName, "offscreen", WS_POPUP, 0, 0,
                                            16, 16, nullptr, nullptr, instance, nullptr);
    if (!win32.offscreenWindow) return fail("cannot create the hidden window");
    win32.offscreenDeviceContext = GetDC(win32.offscreenWindow);
    if (!setPixelFormat(win32.offscreenDeviceContext, 32)) return fail("no pixel format");
    win32.offscreenContext = wglCreateContext(win32.offscreenDeviceContext);
    if (!win32.offscreenContext ||
        !wglMakeCurrent(win32.offscreenDeviceContext, win32.offscreenContext))
        return fail("cannot create the context");

    FramebufferCalls f;
    if (!lookUpFramebufferCalls(f)) return fail("the driver has no framebuffer objects");
    // RGB with no alpha planes, as the window's pixel format: blend factors
    // that read destination alpha then see 1.
    f.genFramebuffers(1, &win32.framebuffer);
    f.bindFramebuffer(GL_FRAMEBUFFER, win32.framebuffer);
    f.genRenderbuffers(1, &win32.colourBuffer);
    f.bindRenderbuffer(GL_RENDERBUFFER, win32.colourBuffer);
    f.renderbufferStorage(GL_RENDERBUFFER, GL_RGB8, width, height);
    f.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                              win32.colourBuffer);
    f.genRenderbuffers(1, &win32.depthBuffer);
    f.bindRenderbuffer(GL_RENDERBUFFER, win32.depthBuffer);
    f.renderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
    f.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                              win32.depthBuffer);
    if (f.checkFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        return fail("framebuffer incomplete");
    glDrawBuffer(GL_COLOR_ATTACHMENT0);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glViewport(0, 0, width, height);
    return true;
}

void platformDestroyOffscreenContext() {
    if (win32.offscreenContext) {
        FramebufferCalls f;
        if (win32.framebuffer && lookUpFramebufferCalls(f)) {
            f.deleteFramebuffers(1, &win32.framebuffer);
            f.deleteRenderbuffers(1, &win32.colourBuffer);
            f.deleteRenderbuffers(1, &win32.depthBuffer);
        }
        wglMakeCurrent(nullptr, nullptr);
        wglDeleteContext(win32.offscreenContext);
    }
    win32.framebuffer = win32.colourBuffer = win32.depthBuffer = 0;
    win32.offscreenContext = nullptr;
    if (win32.offscreenDeviceContext)
        ReleaseDC(win32.offscreenWindow, win32.offscreenDeviceContext);
    win32.offscreenDeviceContext = nullptr;
    if (win32.offscreenWindow) DestroyWindow(win32.offscreenWindow);
    win32.offscreenWindow = nullptr;
}
