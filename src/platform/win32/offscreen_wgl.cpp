// Offscreen GL context on WGL: a hidden window's context that renders into
// a framebuffer object of the wanted size (a hidden window's own surface
// may not be drawn at all), multisampled when asked, with a single-sample
// one the frames resolve into for reading.
#include "platform/platform.h"
#include "platform/win32/win32_local.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <string>

namespace {

// Opens a hidden window's context, builds renderbuffer-backed framebuffers in it and leaves the
// main one bound for drawing and reading. The GL entry points are looked up afresh in each
// operation, so a context must be current first. Object names and the size live in the shared
// win32 state, where 0 stands for absent: creation fills them, the resolve step reads them, and
// destruction deletes and zeroes them. Creation begins with destruction, and its failures end with
// it, so a half-built set does not outlive a failed call.
struct FramebufferCalls {
    PFNGLGENFRAMEBUFFERSPROC genFramebuffers;
    PFNGLBINDFRAMEBUFFERPROC bindFramebuffer;
    PFNGLGENRENDERBUFFERSPROC genRenderbuffers;
    PFNGLBINDRENDERBUFFERPROC bindRenderbuffer;
    PFNGLRENDERBUFFERSTORAGEMULTISAMPLEPROC renderbufferStorageMultisample;
    PFNGLFRAMEBUFFERRENDERBUFFERPROC framebufferRenderbuffer;
    PFNGLCHECKFRAMEBUFFERSTATUSPROC checkFramebufferStatus;
    PFNGLBLITFRAMEBUFFERPROC blitFramebuffer;
    PFNGLDELETEFRAMEBUFFERSPROC deleteFramebuffers;
    PFNGLDELETERENDERBUFFERSPROC deleteRenderbuffers;
};

template <class Fn>
bool lookUp(Fn& fn, const char* name) {
    // The cast is unchecked: the type of fn must match the named GL function, since nothing here
    // would notice a mismatch.
    fn = reinterpret_cast<Fn>(platformGetProcAddress(name));
    return fn != nullptr;
}

bool lookUpFramebufferCalls(FramebufferCalls& f) {
    // The chain stops at the first missing name and leaves the later members unset, so the table
    // may be used only when this returns true.
    return lookUp(f.genFramebuffers, "glGenFramebuffers") &&
           lookUp(f.bindFramebuffer, "glBindFramebuffer") &&
           lookUp(f.genRenderbuffers, "glGenRenderbuffers") &&
           lookUp(f.bindRenderbuffer, "glBindRenderbuffer") &&
           lookUp(f.renderbufferStorageMultisample, "glRenderbufferStorageMultisample") &&
           lookUp(f.framebufferRenderbuffer, "glFramebufferRenderbuffer") &&
           lookUp(f.checkFramebufferStatus, "glCheckFramebufferStatus") &&
           lookUp(f.blitFramebuffer, "glBlitFramebuffer") &&
           lookUp(f.deleteFramebuffers, "glDeleteFramebuffers") &&
           lookUp(f.deleteRenderbuffers, "glDeleteRenderbuffers");
}

// A framebuffer object with one colour and, when depth is asked, one depth
// renderbuffer of the given size and samples (0: single-sample).
bool makeFramebuffer(const FramebufferCalls& f, int width, int height, int samples, bool depth,
                     unsigned* framebuffer, unsigned* colour, unsigned* depthBuffer) {
    // The names go straight to the caller's variables, so platformDestroyOffscreenContext can
    // delete them even when the completeness check below fails.
    f.genFramebuffers(1, framebuffer);
    f.bindFramebuffer(GL_FRAMEBUFFER, *framebuffer);
    // RGB with no alpha planes, as the window's pixel format: blend factors
    // that read destination alpha then see 1.
    f.genRenderbuffers(1, colour);
    f.bindRenderbuffer(GL_RENDERBUFFER, *colour);
    // With 0 samples this call allocates ordinary single-sample storage, so one path serves both
    // kinds of buffer. Depth below takes the same count, as a complete framebuffer requires.
    f.renderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGB8, width, height);
    f.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, *colour);
    // depthBuffer is touched only in this branch, so a caller that asks for no depth may pass
    // null.
    if (depth) {
        f.genRenderbuffers(1, depthBuffer);
        f.bindRenderbuffer(GL_RENDERBUFFER, *depthBuffer);
        f.renderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, width,
                                         height);
        f.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                                  *depthBuffer);
    }
    return f.checkFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

}  // namespace

bool platformCreateOffscreenContext(int width, int height, std::string* error, int samples) {
    auto fail = [&](const std::string& what) {
        if (error) *error = "offscreen OpenGL: " + what;
        platformDestroyOffscreenContext();
        return false;
    };
    platformDestroyOffscreenContext();
    std::string why;
    if (!openHiddenContext(win32.offscreen, &why)) return fail(why);

    FramebufferCalls f;
    if (!lookUpFramebufferCalls(f)) return fail("the driver has no framebuffer objects");
    if (samples > 1) {
        GLint maxSamples = 0;
        glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
        // A driver that does not know GL_MAX_SAMPLES raises an error, dropped here; maxSamples
        // then keeps its 0 and the request is refused below.
        glGetError();
        if (maxSamples < samples)
            return fail(std::to_string(samples) +
                        "x multisampling asked for; the driver offers at most " +
                        std::to_string(maxSamples) + "x");
        // The single-sample buffer resolved frames are read from.
        if (!makeFramebuffer(f, width, height, 0, false, &win32.resolveFramebuffer,
                             &win32.resolveColourBuffer, nullptr))
            return fail("resolve framebuffer incomplete");
    }
    // Made after the resolve buffer because makeFramebuffer leaves its own framebuffer bound:
    // drawing must go to this one.
    if (!makeFramebuffer(f, width, height, samples > 1 ? samples : 0, true, &win32.framebuffer,
                         &win32.colourBuffer, &win32.depthBuffer))
        return fail("framebuffer incomplete");
    if (samples > 1) glEnable(GL_MULTISAMPLE);
    win32.offscreenWidth = width;
    win32.offscreenHeight = height;
    glDrawBuffer(GL_COLOR_ATTACHMENT0);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    // A context's first viewport has its window's size, here the hidden window's 16 by 16, so it
    // must be set to the framebuffer's.
    glViewport(0, 0, width, height);
    return true;
}

void platformResolveFrameForReading() {
    FramebufferCalls f;
    // Without a resolve buffer the frame is single-sampled and can be read from the bound
    // framebuffer as it is.
    if (!win32.resolveFramebuffer || !lookUpFramebufferCalls(f)) return;
    const int w = win32.offscreenWidth, h = win32.offscreenHeight;
    f.bindFramebuffer(GL_READ_FRAMEBUFFER, win32.framebuffer);
    f.bindFramebuffer(GL_DRAW_FRAMEBUFFER, win32.resolveFramebuffer);
    // Both rectangles are the same size because a blit from a multisampled buffer may not scale.
    f.blitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    // Drawing returns to the multisampled buffer while reading stays on the resolved one, so a
    // later frame becomes readable only after another call.
    f.bindFramebuffer(GL_DRAW_FRAMEBUFFER, win32.framebuffer);
    f.bindFramebuffer(GL_READ_FRAMEBUFFER, win32.resolveFramebuffer);
}

void platformDestroyOffscreenContext() {
    if (win32.offscreen.context) {
        FramebufferCalls f;
        // If the lookup fails the deletions are skipped, and the objects go with their context
        // when it is closed below.
        if (lookUpFramebufferCalls(f)) {
            if (win32.framebuffer) f.deleteFramebuffers(1, &win32.framebuffer);
            if (win32.colourBuffer) f.deleteRenderbuffers(1, &win32.colourBuffer);
            if (win32.depthBuffer) f.deleteRenderbuffers(1, &win32.depthBuffer);
            if (win32.resolveFramebuffer) f.deleteFramebuffers(1, &win32.resolveFramebuffer);
            if (win32.resolveColourBuffer) f.deleteRenderbuffers(1, &win32.resolveColourBuffer);
        }
    }
    win32.framebuffer = win32.colourBuffer = win32.depthBuffer = 0;
    win32.resolveFramebuffer = win32.resolveColourBuffer = 0;
    win32.offscreenWidth = win32.offscreenHeight = 0;
    // Closed last, since the deletions above need the context.
    closeHiddenContext(win32.offscreen);
}
