// Walks a Project's events once per frame and calls the handler of every
// event whose span contains the clock, with the GL attributes saved around it.
#include "timeline/event.h"

#include "anim/math.h"
#include "mesh/display_lists.h"
#include "platform/render.h"
#include "timeline/capture.h"
#include "world/camera.h"

#include <cmath>

// Turns the clock into drawing. The setters store window size, monitor aspect and continuation in
// the shared timeline state, and dispatchEvents reads them for each event it draws. When an
// event's span holds the clock, it resets the projection, computes an EffectFrame and hands that
// to the event's handler. Events run in array order, so a later one works on top of what earlier
// ones drew.
TimelineState timeline;

void setWindowSize(int width, int height) {
    timeline.windowWidth = width;
    timeline.windowHeight = height;
    captures.width = captureSizeFor(width);
    captures.height = captureSizeFor(height);
}

void setMonitorAspect(float aspect) { timeline.monitorAspect = aspect; }

void setFrameContinuation(bool (*continueFrame)()) { timeline.continueFrame = continueFrame; }

void setPixelProjection() {
    render.matrixMode(GL_MODELVIEW);
    render.loadIdentity();
    render.viewport(0, 0, timeline.windowWidth, timeline.windowHeight);
    render.matrixMode(GL_PROJECTION);
    render.loadIdentity();
    render.ortho2D(0, timeline.windowWidth, timeline.windowHeight, 0);
}

EffectFrame computeEffectFrame(const Event& event, int32_t clock, int windowWidth,
                               int windowHeight, float monitorAspect) {
    const float referenceAspect = 16.0f / 9.0f;  // 1.7777778
    const float inverse799 = 0.0012515645f;
    const double bandHeight = 800.0 / double(referenceAspect);

    EffectFrame frame{};
    // A zero-length span has no defined progress; it is drawn at progress 0.
    frame.progress = event.end == event.start
                         ? 0.0f
                         : float(double(clock - event.start) / double(event.end - event.start));
    const float p = frame.progress;
    auto edge = [p](int32_t a, int32_t b) { return lerp(float(a), float(b), p); };
    float vx0 = edge(event.startRect.left, event.endRect.left);
    float vx1 = edge(event.startRect.right, event.endRect.right);
    // Shifts rect heights into the 450-line band: a top of 74 becomes 0 and a bottom of 524
    // becomes 450, which is bandHeight.
    float vy0 = float(double(edge(event.startRect.top, event.endRect.top)) - 75 + 1);
    float vy1 = float(double(edge(event.startRect.bottom, event.endRect.bottom)) - 75 + 1);

    double W = windowWidth, H = windowHeight, A = monitorAspect;
    double scaleX = 1, scaleY = 1, offsetX = 0, offsetY = 0;
    // Fits a centred 16:9 picture to the monitor's shape by shrinking one axis. At aspect 2 and
    // width 1800, scaleX is 0.889 and the picture spans 100 to 1700; at 4:3 and height 600, scaleY
    // is 0.75 and it spans 75 to 525.
    if (A > referenceAspect) {
        scaleX = referenceAspect / A;
        offsetX = (W - W * scaleX) / 2;
    } else {
        scaleY = A / referenceAspect;
        offsetY = (H - H * scaleY) / 2;
    }
    frame.left = int32_t(std::nearbyint(offsetX + scaleX * W * vx0 * inverse799));
    frame.right = int32_t(std::nearbyint(offsetX + scaleX * W * vx1 * inverse799));
    frame.top = int32_t(std::nearbyint(offsetY + scaleY * H * vy0 / bandHeight));
    frame.bottom = int32_t(std::nearbyint(offsetY + scaleY * H * vy1 / bandHeight));
    frame.aspect = float((double(vx1) - vx0) / (double(vy1) - vy0));
    frame.windowWidth = windowWidth;
    frame.windowHeight = windowHeight;
    frame.startTime = event.start;
    frame.timeMs = clock * 10;
    return frame;
}

bool dispatchEvents(int32_t clock, Event* events, uint8_t* active, int eventCount,
                    TimelinePlayback& timelinePlayback, WorldPlayback& worldPlayback) {
    ShakeOffsets shake;
    timeline.showEnded = false;
    for (int i = 0; i < eventCount; ++i) {
        Event& event = events[i];
        // Both ends are inclusive, so two events that share a boundary tick are both drawn at it.
        if (clock < event.start || clock > event.end) {
            active[i] = 0;
            continue;
        }
        // Stopping here leaves the active flags of this and the later events as they were.
        if (timeline.continueFrame && !timeline.continueFrame()) break;
        // Repeated per event because pushAttrib does not save matrix contents; one handler's
        // matrices would otherwise reach the next.
        setPixelProjection();
        EffectFrame frame = computeEffectFrame(event, clock, timeline.windowWidth, timeline.windowHeight,
                                               timeline.monitorAspect);
        frame.continuing = active[i];
        frame.timeline = &timelinePlayback;
        frame.world = &worldPlayback;
        frame.shake = &shake;
        if (event.handler) {
            render.pushAttrib(GL_ALL_ATTRIB_BITS);
            event.handler(frame, event.params);
            render.popAttrib();
            resyncColourMaterial();
        }
        active[i] = 1;
    }
    // EndShow does not cut the loop short: events after it still run, and the flag is collected
    // only here.
    const bool ended = timeline.showEnded;
    timeline.showEnded = false;
    return ended;
}
