// WaveGrid: a 40 x 40 grid of quads over the rectangle whose texture
// coordinates and normals come from four travelling sine waves.
#include "anim/math.h"
#include "platform/render.h"
#include "texgen/texture.h"
#include "timeline/effect_table_entries.h"
#include "timeline/screen_params.h"

#include <cmath>

namespace {

// Evaluates the waves at every grid point first, then sets the GL state and emits the quads from
// the stored points. Neighbouring quads share those points, so the sines are computed once per
// point. The vertices stay on a regular flat grid; only texture coordinates and normals move with
// progress.
constexpr int cells = 40;
constexpr int points = cells + 1;

struct WavePoint {
    float s, t;
    Vector3 normal;
};

}  // namespace

void waveGridEffect(const EffectFrame& f, uint8_t* block) {
    const WaveGridParams p = loadParams<WaveGridParams>(block);
    render.disable(GL_DEPTH_TEST);

    WavePoint grid[points][points];  // [column][row]
    const double phaseTime = double(f.progress) * p.speed;
    for (int i = 0; i < points; ++i) {
        for (int j = 0; j < points; ++j) {
            double w[4];
            for (int k = 0; k < 4; ++k) {
                // Weights tilt each wave across columns and rows, and phaseRate moves it with
                // time. With rowWeight 10, columnWeight and phaseRate 0, row 20 has phase 2;
                // frequency 0.5 then makes that half a wave.
                const double phase = (j * double(p.rowWeight[k]) + i * double(p.columnWeight[k])) *
                                         double(0.01f) +
                                     p.phaseRate[k] * phaseTime;
                w[k] = std::sin(phase * p.frequency[k] * 3.1415);
            }
            WavePoint& point = grid[i][j];
            // Each coordinate is the difference of two sines, so it ranges over -2..2 and can
            // leave 0..1.
            point.s = float(w[0] - w[1]);
            point.t = float(w[2] - w[3]);
            // The constant z keeps the vector from having zero length even where both waves
            // cancel.
            point.normal = vectorNormalize({-point.s, -point.t, -1.0f});
        }
    }

    if (p.texture && p.textured) {
        render.bindTexture(GL_TEXTURE_2D, p.texture->glName);
        render.enable(GL_TEXTURE_2D);
    }
    // 0.025 is 1/40, one cell's share: a width of 800 gives cells 20 wide.
    const float cellW = float((f.right - f.left) * double(0.025f));
    const float cellH = float((f.bottom - f.top) * double(0.025f));
    applyBlendLook(p.look, f.progress);

    if (p.lit) {
        // A point light one unit from the window's top-left corner (the
        // modelview matrix is the identity).
        render.enable(GL_LIGHTING);
        // Lights left on by earlier drawing would add to light 0.
        for (int light = 0; light < 8; ++light) render.disable(GL_LIGHT0 + light);
        const GLfloat black[4] = {0, 0, 0, 0}, white[4] = {1, 1, 1, 1};
        const GLfloat position[4] = {1, 1, 1, 1};
        render.enable(GL_LIGHT0);
        render.lightfv(GL_LIGHT0, GL_AMBIENT, black);
        render.lightfv(GL_LIGHT0, GL_DIFFUSE, white);
        render.lightfv(GL_LIGHT0, GL_SPECULAR, white);
        render.lightfv(GL_LIGHT0, GL_POSITION, position);
    }

    // Normal and texture coordinate must precede the position, because the vertex call takes
    // whatever is current.
    auto vertex = [&](int i, int j) {
        const WavePoint& point = grid[i][j];
        render.normal3f(point.normal.x, point.normal.y, point.normal.z);
        render.texCoord2f(point.s, point.t);
        render.vertex2f(float(f.left + i * double(cellW)), float(f.top + j * double(cellH)));
    };
    render.begin(GL_QUADS);
    for (int i = 0; i < cells; ++i) {
        for (int j = 0; j < cells; ++j) {
            vertex(i, j);
            vertex(i + 1, j);
            vertex(i + 1, j + 1);
            vertex(i, j + 1);
        }
    }
    render.end();
}
