// Effect type 13: flies through the isosurface tunnel, adding slabs at a
// fixed rate of demo time and following blob 0 with a banking camera.
#include "platform/render.h"
#include "texgen/texture.h"
#include "world/camera.h"
#include "world/isosurface.h"
#include "world/world_effects.h"

#include <algorithm>
#include <cmath>
#include <cstring>

static const float fogEnd = 90;

void isoDrawRing(int count) {
    // A software rasteriser starts on the commands only when they are
    // flushed: handing them over a quarter of the ring at a time lets it
    // draw the near slabs while the far ones are still being set up. The
    // commands and their order are those of one call, so the picture is
    // the same.
    constexpr int slabsPerFlush = isoSlabCount / 4;
    for (int first = 0; first < count; first += slabsPerFlush) {
        render.callLists(std::min(slabsPerFlush, count - first), GL_UNSIGNED_INT, isoLists + first);
        render.flush();
    }
}

void isosurfaceEffect(const EffectFrame& frame, uint8_t* block) {
    IsoParams p;
    std::memcpy(&p, block, sizeof p);
    if (!frame.continuing) iso.lastBuild = frame.startTime * 10;

    if (p.textured && p.texture) {
        render.bindTexture(GL_TEXTURE_2D, p.texture->glName);
        render.enable(GL_TEXTURE_2D);
    } else {
        render.disable(GL_TEXTURE_2D);
    }
    const GLfloat fog[4] = {p.fogColour[0] / 255.0f, p.fogColour[1] / 255.0f,
                            p.fogColour[2] / 255.0f, 1.0f};
    render.fogfv(GL_FOG_COLOR, fog);
    render.hint(GL_FOG_HINT, GL_NICEST);
    render.fogi(GL_FOG_MODE, GL_LINEAR);
    render.fogf(GL_FOG_START, 10);
    render.fogf(GL_FOG_END, fogEnd);
    render.enable(GL_FOG);
    // The slab vertices mirror z, which reverses the winding.
    render.enable(GL_CULL_FACE);
    render.cullFace(GL_FRONT);

    const int H = frame.windowHeight;
    render.viewport(frame.left, H - frame.bottom, frame.right - frame.left + 1, frame.bottom - frame.top);
    render.scissor(frame.left, H - frame.bottom, frame.right - frame.left + 1, frame.bottom - frame.top);
    render.enable(GL_SCISSOR_TEST);
    // Beyond the ring's far end lies only fog: the rectangle starts in the
    // fog colour, so the tube fades into it rather than into the holes of
    // whatever was below.
    GLfloat clearColour[4];
    render.getFloatv(GL_COLOR_CLEAR_VALUE, clearColour);
    render.clearColor(fog[0], fog[1], fog[2], fog[3]);
    render.clear(GL_COLOR_BUFFER_BIT);
    render.clearColor(clearColour[0], clearColour[1], clearColour[2], clearColour[3]);
    render.matrixMode(GL_MODELVIEW);
    render.loadIdentity();
    render.enable(GL_DEPTH_TEST);
    // The slabs' wireframes keep only the last copy of a shared edge, which
    // draws the same picture only under this test and without blending.
    render.depthFunc(GL_LEQUAL);
    render.disable(GL_BLEND);

    int due = isoSlabsDue(frame.timeMs - iso.lastBuild, p.slabRate);
    if (due > 0) {
        const float period = float(1000.0 / p.slabRate);
        const int32_t step = int32_t(std::nearbyint(period));
        for (int k = 0; k < due; ++k) {
            isoBuildSlab(p.solid, p.wireframe, p.slabStep);
            iso.lastBuild += step;
        }
    }

    // The camera rides blob 0 as it was 98 blob-time units before the newest slice.
    const IsoMotion& m = iso.motion[0];
    const double k = double(0.017452778f);
    const double T = double(iso.time) - 98, T2 = double(iso.time) - 97;
    CameraState camera{};
    camera.eye = {float((std::sin(T * m.Sa * k) * m.Ac + std::cos(T * m.Se * k) * m.Ag) * 40),
                  float((std::cos(T * m.Sb * k) * m.Ad + std::sin(T * m.Sf * k) * m.Ah) * 30), -3.0f};
    camera.target = {float((std::sin(T2 * m.Sa * k) * m.Ac + std::cos(T2 * m.Se * k) * m.Ag) * 40),
                     float((std::cos(T2 * m.Sb * k) * m.Ad + std::sin(T2 * m.Sf * k) * m.Ah) * 30),
                     -170000000.0f};
    const double w1 = T * m.Sa * k, w2 = T * m.Se * k, w3 = T * m.Sb * k, w4 = T * m.Sf * k;
    // isoTime is positive after loading; a slabStep of 0 would leave it at 0.
    const double bank =
        iso.time == 0 ? 0.0
                      : (w1 * m.Ac * std::cos(w1) * 40 - w2 * m.Ag * std::sin(w2) * 40 -
                         w3 * m.Ad * std::sin(w3) * 30 + w4 * m.Ah * std::cos(w4) * 30) /
                            iso.time;
    camera.up = {float(std::sin(bank)), float(std::cos(bank)), 0.0f};
    camera.roll = 0;
    camera.fieldOfView = p.fieldOfView;
    setupCamera(camera, frame.aspect);

    if (p.lighting) render.enable(GL_LIGHTING);
    else render.disable(GL_LIGHTING);
    render.enable(GL_LIGHT0);
    const GLfloat light[4] = {1, -1, 1, 0};
    render.lightfv(GL_LIGHT0, GL_POSITION, light);

    render.color4f(1, 1, 1, 1);
    render.translatef(0, 0, 96);
    // Slabs entirely past the fog's end would paint the fog colour over the
    // fog colour: the ring is drawn up to the last one that shows, and the
    // rest only move the matrix as their lists would.
    GLfloat modelview[16];
    render.getFloatv(GL_MODELVIEW_MATRIX, modelview);
    const int drawn = isoSlabsBeforeFog(modelview, fogEnd);
    isoDrawRing(drawn);
    for (int k = drawn; k < isoSlabCount; ++k) render.translatef(0, 0, -1);
    render.disable(GL_CULL_FACE);
}
