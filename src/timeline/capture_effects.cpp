// The effects that copy the frame buffer into a capture slot and redraw it:
// CaptureScreen, ZoomEcho, BlurPasses, ContrastGlow and ZoomBlur.
#include "platform/render.h"
#include "platform/platform.h"
#include "timeline/capture.h"
#include "timeline/effect_table_entries.h"
#include "timeline/screen_params.h"

#include <cstring>

CaptureState captures;

int captureSizeFor(int size) {
    int capture = 256;
    while (capture < size) capture *= 2;
    return capture;
}

static bool hasExtension(const char* name) {
    const char* extensions = reinterpret_cast<const char*>(render.getString(GL_EXTENSIONS));
    if (extensions) return std::strstr(extensions, name) != nullptr;
    // Core profiles list extensions one by one.
    GLint count = 0;
    render.getIntegerv(GL_NUM_EXTENSIONS, &count);
    auto getStringi = reinterpret_cast<PFNGLGETSTRINGIPROC>(platformGetProcAddress("glGetStringi"));
    for (GLint i = 0; getStringi && i < count; ++i)
        if (std::strcmp(reinterpret_cast<const char*>(getStringi(GL_EXTENSIONS, i)), name) == 0)
            return true;
    return false;
}

bool initCaptures(std::string* error) {
    if (!hasExtension("GL_ARB_multitexture")) {
        if (error) *error = "Required extensions not supported. ZUX...";
        return false;
    }
    captures.multiTexCoord2f =
        reinterpret_cast<MultiTexCoord2fFn>(platformGetProcAddress("glMultiTexCoord2fARB"));
    captures.activeTexture =
        reinterpret_cast<ActiveTextureFn>(platformGetProcAddress("glActiveTextureARB"));
    if (!captures.multiTexCoord2f || !captures.activeTexture) {
        if (error) *error = "The multitexture entry points are missing from the OpenGL driver.";
        return false;
    }
    for (CaptureSlot& slot : captures.slots) {
        slot = CaptureSlot{};
        render.genTextures(1, &slot.glName);
        render.bindTexture(GL_TEXTURE_2D, slot.glName);
        render.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        render.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        render.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        render.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    render.disable(GL_TEXTURE_2D);
    return true;
}

namespace {

// 1/25500, the zoom and blur step per unit of amount.
constexpr float stepPerAmount = 3.9215687e-05f;
// 1024/800 and 1024/600: the steps are tuned for an 800 x 600 window.
constexpr double widthTuning = 1.28;
constexpr double heightTuning = 1.7066667;

// Copies the frame buffer's lower-left captureWidth x captureHeight pixels
// into the slot's texture, bound on the active unit. The first capture at a
// size makes the texture's storage; the later ones copy into it, which
// leaves the texels beyond the window as that first capture made them.
void captureFrameBuffer(CaptureSlot& slot) {
    platformResolveFrameForReading();
    const int w = captures.width, h = captures.height;
    if (slot.storageWidth == w && slot.storageHeight == h) {
        render.copyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, w, h);
        return;
    }
    render.copyTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, 0, 0, w, h, 0);
    slot.storageWidth = w;
    slot.storageHeight = h;
}

// Where the frame's rectangle lies in a capture. The rectangle's bottom row
// is taken as the frame-buffer row of its top edge, which is exact for
// rectangles centred vertically in the window.
void setCaptureArea(CaptureArea& area, const EffectFrame& frame) {
    const double cw = captures.width - 1, ch = captures.height - 1;
    area.s0 = float(frame.left / cw);
    area.s1 = float((frame.right + 0.2) / cw);
    area.t0 = float((frame.bottom + 1.5) / ch);
    area.t1 = float((frame.top + 1) / ch);
}

void setRoundedColour(const BlendLook& look, float progress, double alphaScale = 1) {
    uint8_t rgba[4];
    for (int c = 0; c < 3; ++c)
        rgba[c] = lerpChannelByte(look.colourStart[c], look.colourEnd[c], progress);
    rgba[3] = uint8_t(
        std::lrint(lerpChannel(look.colourStart[3], look.colourEnd[3], progress) * alphaScale));
    render.color4ubv(rgba);
}

void setBlend(const BlendLook& look) {
    render.enable(GL_BLEND);
    render.disable(GL_DEPTH_TEST);
    render.blendFunc(look.srcFactor, look.dstFactor);
}

// Binds the slot's texture on units 0 and 1 with texturing on both; unit 1
// stays selected.
void bindOnBothUnits(const CaptureSlot& slot) {
    captures.activeTexture(GL_TEXTURE0_ARB);
    render.enable(GL_TEXTURE_2D);
    render.bindTexture(GL_TEXTURE_2D, slot.glName);
    captures.activeTexture(GL_TEXTURE1_ARB);
    render.enable(GL_TEXTURE_2D);
    render.bindTexture(GL_TEXTURE_2D, slot.glName);
}

// One quad over the frame's rectangle; unit 0 samples (s + du0, t + dt0) and
// unit 1 (s + du1, t + dt1) at each corner of the capture's area.
void drawTwoUnitQuad(const EffectFrame& f, const CaptureArea& area, double ds0, double dt0,
                     double ds1, double dt1) {
    auto corner = [&](float s, float t, int x, int y) {
        captures.multiTexCoord2f(GL_TEXTURE0_ARB, float(s + ds0), float(t + dt0));
        captures.multiTexCoord2f(GL_TEXTURE1_ARB, float(s + ds1), float(t + dt1));
        render.vertex2i(x, y);
    };
    render.begin(GL_QUADS);
    corner(area.s0, area.t0, f.left, f.top);
    corner(area.s0, area.t1, f.left, f.bottom);
    corner(area.s1, area.t1, f.right, f.bottom);
    corner(area.s1, area.t0, f.right, f.top);
    render.end();
}

}  // namespace

void captureScreenEffect(const EffectFrame& frame, uint8_t* block) {
    const int index = loadParams<CaptureScreenParams>(block).slot;
    CaptureSlot* slot = captureSlotAt(index);
    if (!slot) return;
    setCaptureArea(captureAreaAt(frame, index), frame);
    render.bindTexture(GL_TEXTURE_2D, slot->glName);
    captureFrameBuffer(*slot);
}

void zoomEchoEffect(const EffectFrame& f, uint8_t* block) {
    const FeedbackParams p = loadParams<FeedbackParams>(block);
    CaptureSlot* slot = captureSlotAt(p.slot);
    if (!slot) return;
    const CaptureArea& area = captureAreaAt(f, p.slot);
    setRoundedColour(p.look, f.progress);
    setBlend(p.look);
    render.enable(GL_TEXTURE_2D);
    render.disable(GL_LIGHTING);
    render.bindTexture(GL_TEXTURE_2D, slot->glName);

    const double cw = captures.width, ch = captures.height;
    const double step = p.amount * cw * stepPerAmount / ch;
    const double kx = f.windowWidth * widthTuning / cw;
    const double ky = f.windowHeight * heightTuning / cw;
    const double ra = (double(f.right) - f.left) / (double(f.bottom) - f.top) * ch / cw;
    for (int i = 0; i < p.count; ++i) {
        const double du = i * ra * kx * step, dv = i * ky * step;
        render.pushMatrix();
        render.begin(GL_TRIANGLE_STRIP);
        render.texCoord2f(float(area.s0 + du), float(area.t0 - dv));
        render.vertex2i(f.left, f.top);
        render.texCoord2f(float(area.s0 + du), float(area.t1 + dv));
        render.vertex2i(f.left, f.bottom);
        render.texCoord2f(float(area.s1 - du), float(area.t0 - dv));
        render.vertex2i(f.right, f.top);
        render.texCoord2f(float(area.s1 - du), float(area.t1 + dv));
        render.vertex2i(f.right, f.bottom);
        render.end();
        render.popMatrix();
        captureFrameBuffer(*slot);
    }
}

void blurPassesEffect(const EffectFrame& f, uint8_t* block) {
    const FeedbackParams p = loadParams<FeedbackParams>(block);
    CaptureSlot* slot = captureSlotAt(p.slot);
    if (!slot) return;
    CaptureArea& area = captureAreaAt(f, p.slot);
    setRoundedColour(p.look, f.progress, 0.5);
    setBlend(p.look);
    render.disable(GL_LIGHTING);
    setCaptureArea(area, f);
    bindOnBothUnits(*slot);
    // Unit 1 outputs 0.5 * its texture + 0.5 * unit 0's output.
    const GLfloat half[4] = {0.5f, 0.5f, 0.5f, 0.5f};
    render.texEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE_ARB);
    render.texEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB_ARB, GL_INTERPOLATE_ARB);
    render.texEnvi(GL_TEXTURE_ENV, GL_SOURCE2_RGB_ARB, GL_CONSTANT_ARB);
    render.texEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, half);

    const double a = p.amount * double(stepPerAmount);
    const double cw = captures.width;
    const double kx = f.windowWidth * widthTuning / cw;
    const double ky = f.windowHeight * heightTuning / cw;
    for (int i = 0; i < p.count; ++i) {
        captureFrameBuffer(*slot);
        render.pushMatrix();
        const double e = i * a * ky;
        drawTwoUnitQuad(f, area, 0, e, 0, -e);
        captureFrameBuffer(*slot);
        const double h = i * a * kx;
        drawTwoUnitQuad(f, area, h, 0, -h, 0);
        render.popMatrix();
    }
}

void contrastGlowEffect(const EffectFrame& f, uint8_t* block) {
    const FeedbackParams p = loadParams<FeedbackParams>(block);
    CaptureSlot* slot = captureSlotAt(p.slot);
    if (!slot) return;
    CaptureArea& area = captureAreaAt(f, p.slot);
    setRoundedColour(p.look, f.progress);
    setBlend(p.look);
    render.disable(GL_LIGHTING);
    setCaptureArea(area, f);
    bindOnBothUnits(*slot);
    // Modulate passes square the picture, add passes double it.
    const int passes = p.count + p.amount;
    for (int i = 0; i < passes; ++i) {
        captureFrameBuffer(*slot);
        render.pushMatrix();
        render.texEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, i < p.count ? GL_MODULATE : GL_ADD);
        drawTwoUnitQuad(f, area, 0, 0, 0, 0);
        render.popMatrix();
    }
}

void zoomBlurEffect(const EffectFrame& f, uint8_t* block) {
    const FeedbackParams p = loadParams<FeedbackParams>(block);
    CaptureSlot* slot = captureSlotAt(p.slot);
    if (!slot) return;
    const CaptureArea& area = captureAreaAt(f, p.slot);
    const BlendLook& look = p.look;
    float colour[4];
    lookColour(look, f.progress, colour);
    render.color4fv(colour);
    setBlend(look);
    render.enable(GL_TEXTURE_2D);
    render.disable(GL_LIGHTING);
    render.bindTexture(GL_TEXTURE_2D, slot->glName);

    const double cs = (double(area.s0) + area.s1) / 2, ct = (double(area.t0) + area.t1) / 2;
    const double hs = (double(area.s1) - area.s0) / 2, ht = (double(area.t1) - area.t0) / 2;
    const int n = p.count;
    const double z = p.amount * double(0.039215688f);
    render.begin(GL_QUADS);
    for (int i = 0; i < n; ++i) {
        // Layer i shows the centred part 1 / (i / n / z + 1) of the picture.
        // With amount 0 that is the limit: the whole picture for layer 0, the
        // centre point for every other layer.
        const double scale = z > 0 ? 1 / (double(i) / n / z + 1) : (i == 0 ? 1.0 : 0.0);
        const float sLow = float(cs - hs * scale), sHigh = float(cs + hs * scale);
        const float tLow = float(ct - ht * scale), tHigh = float(ct + ht * scale);
        render.texCoord2f(sLow, tLow);
        render.vertex2i(f.left, f.top);
        render.texCoord2f(sLow, tHigh);
        render.vertex2i(f.left, f.bottom);
        render.texCoord2f(sHigh, tHigh);
        render.vertex2i(f.right, f.bottom);
        render.texCoord2f(sHigh, tLow);
        render.vertex2i(f.right, f.top);
    }
    render.end();
}
