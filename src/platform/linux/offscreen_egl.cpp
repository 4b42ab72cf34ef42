// Offscreen GL context on EGL: Mesa's surfaceless platform with a pbuffer,
// or a framebuffer object when the platform offers no pbuffer configs or the
// frame is multisampled (then resolved into a second one for reading).
#include "platform/platform.h"
#include "platform/linux/linux_local.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>

#include <string>

// A non-null result does not prove that the driver supports the function.
void* eglProcAddress(const char* name) {
    return reinterpret_cast<void*>(eglGetProcAddress(name));
}

// Tries the surfaceless platform first, which needs no display server, and falls back to the
// default display if the entry point is absent or gives no display.
static EGLDisplay openDisplay() {
    auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        eglGetProcAddress("eglGetPlatformDisplayEXT"));
    EGLDisplay display = EGL_NO_DISPLAY;
    if (getPlatformDisplay)
        display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY) display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    return display;
}

// Builds display, config, context, surface and framebuffers in that order, storing each in the
// shared platform state as soon as it exists, so that a failure at any step can tear down what was
// made so far. On success the context is current, with the framebuffer to draw into bound and the
// viewport set. The error pointer may be null.
bool platformCreateOffscreenContext(int width, int height, std::string* error, int samples) {
    auto fail = [&](const char* what) {
        if (error) *error = std::string("offscreen OpenGL: ") + what;
        platformDestroyOffscreenContext();
        return false;
    };
    // Releases an earlier context first, since the handles stored below would overwrite its own.
    platformDestroyOffscreenContext();
    EGLDisplay display = openDisplay();
    if (display == EGL_NO_DISPLAY) return fail("no EGL display");
    if (!eglInitialize(display, nullptr, nullptr)) return fail("eglInitialize failed");
    // Stored only once initialised: the destroy function takes a null display to mean that there
    // is nothing to release.
    platform.eglDisplay = display;
    // Must come before eglCreateContext, which otherwise makes an OpenGL ES context, the default
    // API of EGL.
    if (!eglBindAPI(EGL_OPENGL_API)) return fail("desktop OpenGL is not available");

    // RGB with no alpha planes, as the window's pixel format: blend factors
    // that read destination alpha then see 1.
    const EGLint pbufferConfig[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RED_SIZE, 8,
                                    EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_DEPTH_SIZE, 24,
                                    EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
    const EGLint anyConfig[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint found = 0;
    EGLConfig candidates[64];
    bool pbuffer = false;
    // The sizes asked for are minimums, and EGL sorts deeper colour first, so the candidates are
    // searched for one with exactly 8 red bits and no alpha. A config with 10 red bits or with 8
    // alpha bits matches the request but is passed over here.
    if (eglChooseConfig(display, pbufferConfig, candidates, 64, &found)) {
        for (EGLint i = 0; i < found && !pbuffer; ++i) {
            EGLint red = 0, alpha = -1;
            eglGetConfigAttrib(display, candidates[i], EGL_RED_SIZE, &red);
            eglGetConfigAttrib(display, candidates[i], EGL_ALPHA_SIZE, &alpha);
            if (red == 8 && alpha == 0) {
                config = candidates[i];
                pbuffer = true;
            }
        }
    }
    // Colour and depth do not matter in this config, as drawing then goes to a framebuffer object
    // with its own storage. The count is tested too because eglChooseConfig succeeds even when
    // nothing matches.
    if (!pbuffer && !(eglChooseConfig(display, anyConfig, &config, 1, &found) && found > 0))
        return fail("no EGL config for desktop OpenGL");
    // Multisampling draws into framebuffer objects: the context needs no surface.
    if (samples > 1) pbuffer = false;

    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, nullptr);
    if (context == EGL_NO_CONTEXT) return fail("eglCreateContext failed");
    platform.eglContext = context;

    EGLSurface surface = EGL_NO_SURFACE;
    if (pbuffer) {
        const EGLint size[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
        surface = eglCreatePbufferSurface(display, config, size);
        // A refused pbuffer is no error: the framebuffer object further down takes its place.
        if (surface == EGL_NO_SURFACE) pbuffer = false;
    }
    platform.eglSurface = surface;
    // Without a pbuffer both surfaces are EGL_NO_SURFACE, which works only where the driver
    // supports surfaceless contexts. The GL calls below need the context to be current.
    if (!eglMakeCurrent(display, surface, surface, context)) return fail("eglMakeCurrent failed");

    if (samples > 1) {
        GLint maxSamples = 0;
        glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
        // Fails rather than quietly using fewer samples. The message is built here because the
        // fail helper takes only fixed text.
        if (maxSamples < samples) {
            if (error)
                *error = "offscreen OpenGL: " + std::to_string(samples) +
                         "x multisampling asked for; the driver offers at most " +
                         std::to_string(maxSamples) + "x";
            platformDestroyOffscreenContext();
            return false;
        }
        // The single-sample buffer resolved frames are read from.
        glGenFramebuffers(1, &platform.resolveFramebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, platform.resolveFramebuffer);
        glGenRenderbuffers(1, &platform.resolveColourBuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, platform.resolveColourBuffer);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGB8, width, height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                  platform.resolveColourBuffer);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
            return fail("resolve framebuffer incomplete");
    }
    // Kept for platformResolveFrameForReading, which copies exactly this area.
    platform.offscreenWidth = width;
    platform.offscreenHeight = height;
    // Comes after the resolve framebuffer so that this one is left bound for drawing. With 0
    // samples the multisample calls create ordinary storage; colour and depth must use the same
    // count or the framebuffer is incomplete.
    if (!pbuffer) {
        // Render into a framebuffer object of the wanted size instead.
        const GLsizei framebufferSamples = samples > 1 ? samples : 0;
        glGenFramebuffers(1, &platform.framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, platform.framebuffer);
        glGenRenderbuffers(1, &platform.colourBuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, platform.colourBuffer);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, framebufferSamples, GL_RGB8, width,
                                         height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                  platform.colourBuffer);
        glGenRenderbuffers(1, &platform.depthBuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, platform.depthBuffer);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, framebufferSamples,
                                         GL_DEPTH_COMPONENT24, width, height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                                  platform.depthBuffer);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
            return fail("framebuffer incomplete");
        if (framebufferSamples) glEnable(GL_MULTISAMPLE);
    }
    glViewport(0, 0, width, height);
    return true;
}

// Call after drawing a frame and before reading its pixels. Without multisampling there is no
// resolve framebuffer, and the bindings stay as they are.
void platformResolveFrameForReading() {
    if (!platform.resolveFramebuffer) return;
    const int w = platform.offscreenWidth, h = platform.offscreenHeight;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, platform.framebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, platform.resolveFramebuffer);
    // Averages the samples of each pixel into one. A multisampled source cannot be scaled in a
    // blit, so both rectangles have the same size.
    glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    // Leaves the two bindings split: further drawing goes to the multisampled buffer, while
    // glReadPixels takes the resolved one.
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, platform.framebuffer);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, platform.resolveFramebuffer);
}

// Releases everything in reverse dependency, and does nothing when called again, because the
// display is cleared at the end. The GL objects go first, as deleting them needs their context to
// be current.
void platformDestroyOffscreenContext() {
    if (!platform.eglDisplay) return;
    EGLDisplay display = platform.eglDisplay;
    if (platform.framebuffer) {
        glDeleteFramebuffers(1, &platform.framebuffer);
        glDeleteRenderbuffers(1, &platform.colourBuffer);
        glDeleteRenderbuffers(1, &platform.depthBuffer);
        platform.framebuffer = platform.colourBuffer = platform.depthBuffer = 0;
    }
    if (platform.resolveFramebuffer) {
        glDeleteFramebuffers(1, &platform.resolveFramebuffer);
        glDeleteRenderbuffers(1, &platform.resolveColourBuffer);
        platform.resolveFramebuffer = platform.resolveColourBuffer = 0;
    }
    // A context or surface that is still current would only be marked for deletion, so both are
    // released from the thread before they are destroyed.
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (platform.eglSurface) eglDestroySurface(display, platform.eglSurface);
    if (platform.eglContext) eglDestroyContext(display, platform.eglContext);
    eglTerminate(display);
    platform.eglDisplay = platform.eglContext = platform.eglSurface = nullptr;
}
