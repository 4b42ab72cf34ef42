// The two smallest effects: end of show and clear buffers.
#include "platform/render.h"
#include "timeline/event.h"

void endShowEffect(const EffectFrame&, uint8_t*) { timeline.showEnded = true; }

void clearBuffersEffect(const EffectFrame&, uint8_t* p) {
    render.clearColor(p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f);
    GLbitfield mask = (p[4] ? GL_COLOR_BUFFER_BIT : 0) | (p[5] ? GL_DEPTH_BUFFER_BIT : 0);
    if (mask) render.clear(mask);
}
