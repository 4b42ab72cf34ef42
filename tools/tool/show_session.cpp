/*
 * Parses frame sizes and aspect ratios, brings up the engine, loads a Project, and draws and reads
 * back single frames. openShowSession comes first: it creates the context, fills the Project lists
 * and points session.playing at the one to draw. drawSessionFrame then draws that Project at a
 * clock, which frameClock can supply from a frame number, and readSessionFrame copies the
 * framebuffer at the session's stored size. The session also counts frames since the last
 * glFinish, so drawing changes it even though the Project is chosen only once.
 */
#include "tool/show_session.h"

#include "data/embedded.h"
#include "platform/gl.h"
#include "platform/platform.h"
#include "shell/app.h"
#include "shell/engine.h"
#include "shell/loading_display.h"
#include "shell/shell.h"
#include "shell/window.h"
#include "texgen/texture_upload.h"
#include "texgen/workspace.h"
#include "timeline/event.h"
#include "tool/tool.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

// Decimal digits at p up to a value of 8192; p is left after them.
static bool readDimension(const char*& p, int& out) {
    if (!std::isdigit(uint8_t(*p))) return false;
    int value = 0;
    while (std::isdigit(uint8_t(*p))) {
        value = value * 10 + (*p++ - '0');
        // Checked after each digit, so value is at most 8192 before the next multiplication and a
        // long run of digits cannot overflow the int.
        if (value > 8192) return false;
    }
    out = value;
    return true;
}

bool parseSize(const std::string& text, int& width, int& height) {
    int w = 0, h = 0;
    const char* p = text.c_str();
    // The order matters because each step moves p: for "800x600" the first read stops at the x,
    // the second at the terminating zero. Signs, spaces and trailing text all fail.
    if (!readDimension(p, w) || *p++ != 'x' || !readDimension(p, h) || *p != 0) return false;
    if (w < 16 || h < 16) return false;
    // The outputs are written only once everything has passed, so a refused text leaves the
    // caller's values alone.
    width = w;
    height = h;
    return true;
}

bool parseAspect(const std::string& text, float& aspect) {
    double w = 0, h = 0;
    char tail = 0;
    // The extra %c catches trailing text: "16:9" converts two items and passes, "16:9a" converts
    // three and fails.
    if (std::sscanf(text.c_str(), "%lf:%lf%c", &w, &h, &tail) != 2) return false;
    // Written as a negated condition so that a NaN, which sscanf can read, fails too.
    if (!(w > 0 && h > 0 && w / h < 100 && h / w < 100)) return false;
    aspect = float(w / h);
    return true;
}

// The player's window with the start-up state the offscreen engine gets.
static bool startWindowEngine(int width, int height, std::string* error, int samples) {
    DisplayMode mode;
    mode.width = width;
    mode.height = height;
    if (!createWindow(showCaption, mode, false, false, error, samples)) return false;
    return initialiseEngine(error);
}

bool openShowSession(ShowSession& session, const std::vector<uint8_t>& image,
                     const RenderOptions& options, std::string* error) {
    session.width = options.width;
    session.height = options.height;
    if (!(options.window ? startWindowEngine(options.width, options.height, error, options.msaa)
                         : startOffscreenEngine(options.width, options.height, error,
                                                options.msaa)))
        return false;
    setMonitorAspect(options.monitorAspect);
    setTextureAnisotropy(options.aniso);

    EmbeddedImage loading = embeddedLoadingProject();
    // The image is recognised by its bytes, so a file holding a copy of the embedded loading show
    // is played as that show, without being loaded a second time.
    const bool imageIsLoadingShow =
        options.loadingShowOnly ||
        (image.size() == loading.size && std::equal(image.begin(), image.end(), loading.data));
    StreamDiagnostics diag;
    if (imageIsLoadingShow) {
        if (!loadCheckedProject(image, session.loadingShow, diag)) {
            *error = diag.error;
            return false;
        }
        session.playing = &session.loadingShow;
        return true;
    }
    // As in the player: the loading show first, with the loading display off.
    setLoadingDisplay(false);
    loadProjectImage(loading.data, loading.size, session.loadingShow);
    setLoadingShow(&session.loadingShow);
    setLoadingDisplay(options.window);
    const bool loaded = loadCheckedProject(image, session.show, diag);
    setLoadingDisplay(false);
    if (!loaded) {
        *error = diag.error;
        return false;
    }
    // playing points into the session itself, so a copied ShowSession would still play the lists
    // of the one it was copied from.
    session.playing = &session.show;
    return true;
}

void drawSessionFrame(ShowSession& session, int32_t clock, bool present) {
    // Effects that read the wall clock see the frame's time.
    platformFreezeClock(true, uint32_t(clock) * 10u);
    drawShowFrame(clock, *session.playing);
    if (present) platformSwapBuffers();
    // Frames nobody reads back would queue in the driver without end (each
    // holds its commands and copies): every few frames the driver catches up.
    if (++session.framesQueued >= framesBeforeFinish) {
        glFinish();
        session.framesQueued = 0;
    }
}

void readSessionFrame(const ShowSession& session, std::vector<uint8_t>& rgba) {
    const int w = session.width, h = session.height;
    const size_t row = size_t(w) * 4;
    rgba.resize(row * h);
    std::vector<uint8_t> raw(row * h);
    platformResolveFrameForReading();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
    // OpenGL returns the bottom row first, so rows are copied in reverse: at height 600, output
    // row 0 comes from raw row 599.
    for (int y = 0; y < h; ++y) std::memcpy(&rgba[y * row], &raw[(h - 1 - y) * row], row);
    // The window shows colour only; the framebuffer's alpha is not part of the picture.
    for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
}

// The first EndShow in list order decides, even when other events end later. Without one, events
// ending at 500 and 900 give 900, and an empty list gives 0.
int32_t showEndClock(const ProjectLists& lists) {
    int32_t end = 0;
    for (int i = 0; i < lists.eventCount; ++i) {
        if (lists.events[i].type == EndShow) return lists.events[i].start;
        end = std::max(end, lists.events[i].end);
    }
    return end;
}

// Computed from the frame number each time instead of by adding steps, so rounding errors do not
// build up over a long show.
int32_t frameClock(int64_t frame, double fps) { return demoClockFromSeconds(double(frame) / fps); }

// Errors left by earlier calls are drained first, so that the one tested can only come from
// glEnable. The second drain keeps a refusal here from being blamed on later GL code.
bool rasterDiscardWorks() {
    while (glGetError() != GL_NO_ERROR) {
    }
    glEnable(GL_RASTERIZER_DISCARD);
    const bool works = glGetError() == GL_NO_ERROR;
    glDisable(GL_RASTERIZER_DISCARD);
    while (glGetError() != GL_NO_ERROR) {
    }
    return works;
}
