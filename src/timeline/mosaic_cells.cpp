// MosaicCells: a Voronoi mosaic of a captured picture. Each site gets a cone
// whose apex lies at the middle of the depth range and whose rim lies on the
// far plane; with the depth test the nearest site wins every pixel, and each
// cone carries the one texture coordinate of the picture at its site.
#include "anim/random.h"
#include "platform/render.h"
#include "platform/platform.h"
#include "timeline/effect_table_entries.h"
#include "timeline/screen_params.h"

#include <algorithm>

namespace {

// Bounds that keep any block from stalling a frame: sites per call, and draws
// per jittered coordinate before the site keeps its first position.
constexpr int maxCells = 8192;
constexpr int maxJitterDraws = 1000;

double unitRandom() { return nextRandom() / 32767.0; }

// A coordinate moved by up to jitter, drawn again until it lands in [0, 1].
double jittered(double origin, double jitter) {
    for (int draw = 0; draw < maxJitterDraws; ++draw) {
        const double q = origin + (unitRandom() - 0.5) * jitter * 2;
        if (q >= 0 && q <= 1) return q;
    }
    return origin;
}

}  // namespace

void mosaicCellsEffect(const EffectFrame& f, uint8_t* block) {
    const MosaicCellsParams p = loadParams<MosaicCellsParams>(block);
    const CaptureSlot* slot = captureSlotAt(p.slot);
    if (!slot) return;
    const CaptureArea& area = captureAreaAt(f, p.slot);
    GLUquadric* quadric = render.newQuadric();
    seedRandom(p.seed);

    render.bindTexture(GL_TEXTURE_2D, slot->glName);
    render.disable(GL_LIGHTING);
    render.enable(GL_TEXTURE_2D);
    render.enable(GL_DEPTH_TEST);
    render.color4ub(255, 255, 255, 255);
    render.enable(GL_BLEND);
    render.blendFunc(p.srcFactor, p.dstFactor);
    // The projection matrix is selected: the projection becomes the identity.
    render.loadIdentity();
    const int bottomRow = f.windowHeight - f.bottom;
    render.viewport(f.left, bottomRow, f.right - f.left + 1, f.bottom - f.top);
    render.scissor(f.left, bottomRow, f.right - f.left + 1, f.bottom - f.top);
    render.enable(GL_SCISSOR_TEST);
    render.matrixMode(GL_MODELVIEW);
    render.loadIdentity();

    const int w = f.right - f.left, h = f.bottom - f.top;
    const double m = (p.phaseStart + (double(p.phaseEnd) - p.phaseStart) * f.progress) / 255;
    const double radius = p.radiusStart + (double(p.radiusEnd) - p.radiusStart) * m;
    const int cells = std::min(p.cellCount, maxCells);
    for (int c = 0; c < cells; ++c) {
        const double pu = unitRandom();
        const double pv = unitRandom();
        const double qu = jittered(pu, p.jitter);
        const double qv = jittered(pv, p.jitter);
        const double x = 2.0 * (w - 1) * (pu + (qu - pu) * m) + 1;
        const double y = 2.0 * (h - 1) * (pv + (qv - pv) * m) + 1;
        render.texCoord2f(float(area.s0 + (double(area.s1) - area.s0) * x / w * 0.5),
                     float(area.t1 - (double(area.t1) - area.t0) * y / h * 0.5));
        render.pushMatrix();
        render.translatef(float(x / w - 1), float(y / h - 1), 0);
        render.cylinder(quadric, 0, radius, 1, p.slices, 1);
        render.popMatrix();
    }
    render.deleteQuadric(quadric);
    seedRandom(platformMilliseconds());
}
