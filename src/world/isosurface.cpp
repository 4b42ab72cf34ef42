// The isosurface tunnel's field, slab building and load-time preparation.
#include "world/isosurface.h"

#include "anim/random.h"
#include "platform/gl.h"

#include <cmath>
#include <cstring>

IsoState iso;
uint32_t isoLists[isoListPoolSize] = {};

namespace {

const double degree = double(0.017452778f);
const double inverse32767 = double(0.0000305185094f);
// Texture coordinates per grid unit, and the wireframe's lift along the normal.
const double textureScale = double(0.075f);
const double wireLift = double(0.05f);
// Enough draws for any range that can reach 0.1 (at the least such range
// only the extreme draws, two in 32768, succeed); smaller ranges never end.
constexpr int maxRejectionDraws = 1 << 20;

inline int at(int i, int j) { return i * isoGridY + j; }

}  // namespace

bool isoInit(int seed, float a, float b, float c, float d, float e, float f, float g, float h,
             float l) {
    seedRandom(uint32_t(seed));
    bool complete = true;
    auto centred = [](float range) { return float(nextRandom() * double(range) * inverse32767 - range * 0.5); };
    auto atLeastTenth = [&](float range) {
        float v = centred(range);
        for (int tries = 1; std::fabs(v) < 0.1 && tries < maxRejectionDraws; ++tries) v = centred(range);
        if (std::fabs(v) < 0.1) complete = false;
        return v;
    };
    for (int k = 0; k < isoBlobCount; ++k) {
        IsoMotion& m = iso.motion[k];
        IsoBlob& blob = iso.blobs[k];
        m.Sa = atLeastTenth(a);
        m.Sb = atLeastTenth(b);
        m.Ac = atLeastTenth(c);
        m.Ad = atLeastTenth(d);
        m.Se = centred(e);
        m.Sf = centred(f);
        m.Ag = float(centred(g) * 0.5);
        m.Ah = float(centred(h) * 0.5);
        blob.base = float(nextRandom() * double(l) * double(0.0016276538f) + 5);
        blob.frequency = float(nextRandom() * double(0.00021362957f) - 3.5);
        blob.amplitude = float(double(l) * nextRandom() * double(0.0008138269f));
    }
    iso.blobs[0].base = 70;
    return complete;
}

float isoField(int i, int j) {
    if (i == 1 || i == 39 || j == 1 || j == 29) return -100000.0f;
    double sum = 0;
    for (const IsoBlob& blob : iso.blobs) {
        double dx = i - double(blob.x), dy = j - double(blob.y);
        sum += blob.strength / (dy * dy + dx * dx);
    }
    return float(sum);
}

void isoUpdate(float* slice, float time) {
    const double t = time;
    for (int k = 0; k < isoBlobCount; ++k) {
        const IsoMotion& m = iso.motion[k];
        IsoBlob& blob = iso.blobs[k];
        blob.x = float((std::cos(t * m.Se * degree) * m.Ag + std::sin(t * m.Sa * degree) * m.Ac) * 40 + 20);
        blob.y = float((std::sin(t * m.Sf * degree) * m.Ah + std::cos(t * m.Sb * degree) * m.Ad) * 30 + 15);
        float strength = float(std::sin(t * blob.frequency * degree) * blob.amplitude + blob.base);
        blob.strength = strength < 5.0f ? 5.0f : strength;
    }
    for (int i = 0; i < isoGridX; ++i)
        for (int j = 0; j < isoGridY; ++j) slice[at(i, j)] = isoField(i, j);
}

Vector3 isoGridNormal(int i, int j, int s) {
    const float* f = iso.slices[s];
    Vector3 n{float((double(f[at(i + 1, j)]) - f[at(i - 1, j)]) * 0.5),
              float((double(f[at(i, j + 1)]) - f[at(i, j - 1)]) * 0.5),
              float((double(iso.slices[s + 1][at(i, j)]) - iso.slices[s - 1][at(i, j)]) * -0.5)};
    return vectorNormalize(n);
}

Vector3 interpolateEdge(float level, Vector3 a, Vector3 b, float valueA, float valueB) {
    if (std::fabs(double(level) - valueA) < 0.00001) return a;
    if (std::fabs(double(level) - valueB) < 0.00001) return b;
    if (std::fabs(double(valueA) - valueB) < 0.00001) return a;
    double mu = (double(level) - valueA) / (double(valueB) - valueA);
    return {float(a.x + mu * (double(b.x) - a.x)), float(a.y + mu * (double(b.y) - a.y)),
            float(a.z + mu * (double(b.z) - a.z))};
}

int marchCube(const Vector3 corners[8], const Vector3 normals[8], const float values[8], float level,
              IsoCell& cell) {
    int index = 0;
    for (int k = 0; k < 8; ++k)
        if (values[k] < level) index |= 1 << k;
    cell.triangleCount = 0;
    const uint16_t edges = isoTables.edges[index];
    if (edges == 0) return 0;
    Vector3 points[12], pointNormals[12];
    for (int e = 0; e < 12; ++e) {
        if (!(edges & (1 << e))) continue;
        int a = isoEdgeCorners[e][0], b = isoEdgeCorners[e][1];
        points[e] = interpolateEdge(level, corners[a], corners[b], values[a], values[b]);
        pointNormals[e] = interpolateEdge(level, normals[a], normals[b], values[a], values[b]);
    }
    const int8_t* row = isoTables.triangles[index];
    int count = 0;
    for (int t = 0; row[t] != -1 && count < 5; t += 3, ++count) {
        float* out = cell.triangles[count];
        for (int v = 0; v < 3; ++v) {
            const Vector3& p = points[row[t + v]];
            const Vector3& n = pointNormals[row[t + v]];
            out[3 * v] = p.x;
            out[3 * v + 1] = p.y;
            out[3 * v + 2] = p.z;
            out[9 + 3 * v] = n.x;
            out[9 + 3 * v + 1] = n.y;
            out[9 + 3 * v + 2] = n.z;
        }
    }
    cell.triangleCount = uint8_t(count);
    return count;
}

void isoBuildSlab(bool solid, bool wireframe, int step) {
    iso.time += step;
    std::memcpy(iso.slices[0], iso.slices[1], sizeof iso.slices[0]);
    std::memcpy(iso.slices[1], iso.slices[2], sizeof iso.slices[0]);
    std::memcpy(iso.slices[2], iso.slices[3], sizeof iso.slices[0]);
    isoUpdate(iso.slices[3], float(iso.time));

    uint32_t* order = isoLists;
    uint32_t first = order[0];
    std::memmove(order, order + 1, sizeof(uint32_t) * (isoSlabCount - 1));
    order[isoSlabCount - 1] = first;

    glNewList(first, GL_COMPILE);
    glBegin(GL_TRIANGLES);
    // Corner k of cell (i, j): grid offsets and the slice it samples
    // (z = 1 is slice 2, z = 0 is slice 1).
    static const int cornerOffset[8][3] = {{0, 1, 1}, {1, 1, 1}, {1, 1, 0}, {0, 1, 0},
                                           {0, 0, 1}, {1, 0, 1}, {1, 0, 0}, {0, 0, 0}};
    for (int i = 1; i <= 37; ++i)
        for (int j = 1; j <= 27; ++j) {
            Vector3 corners[8], normals[8];
            float values[8];
            for (int k = 0; k < 8; ++k) {
                int ci = i + cornerOffset[k][0], cj = j + cornerOffset[k][1], z = cornerOffset[k][2];
                corners[k] = {float(ci), float(cj), float(z)};
                normals[k] = isoGridNormal(ci, cj, z + 1);
                values[k] = iso.slices[z + 1][at(ci, cj)];
            }
            IsoCell& cell = iso.cells[at(i, j)];
            int count = marchCube(corners, normals, values, isoLevel, cell);
            if (!solid) continue;
            for (int t = 0; t < count; ++t) {
                const float* tri = cell.triangles[t];
                for (int v = 0; v < 3; ++v) {
                    const float* p = tri + 3 * v;
                    const float* n = tri + 9 + 3 * v;
                    glNormal3d(n[0], n[1], n[2]);
                    glTexCoord2f(float(p[0] * textureScale),
                                 float((iso.time + double(p[2])) * textureScale));
                    glVertex3d(double(p[0]) - 20, double(p[1]) - 15, 1 - double(p[2]) - 99);
                }
            }
        }
    glEnd();
    if (wireframe) {
        glColor4ub(255, 255, 255, 255);
        glPushAttrib(GL_ALL_ATTRIB_BITS);
        glDisable(GL_LIGHTING);
        glBegin(GL_LINES);
        for (int i = 1; i <= 39; ++i)
            for (int j = 1; j <= 28; ++j) {
                const IsoCell& cell = iso.cells[at(i, j)];
                for (int t = 0; t < cell.triangleCount; ++t) {
                    const float* tri = cell.triangles[t];
                    double q[3][3];
                    for (int v = 0; v < 3; ++v) {
                        const float* p = tri + 3 * v;
                        const float* n = tri + 9 + 3 * v;
                        q[v][0] = double(p[0]) - 20 + wireLift * n[0];
                        q[v][1] = double(p[1]) - 15 + wireLift * n[1];
                        q[v][2] = 1 - double(p[2]) - 99 + wireLift * n[2];
                    }
                    static const int lines[3][2] = {{0, 1}, {0, 2}, {1, 2}};
                    for (const auto& l : lines) {
                        glVertex3dv(q[l[0]]);
                        glVertex3dv(q[l[1]]);
                    }
                }
            }
        glEnd();
        glPopAttrib();
    }
    glTranslatef(0, 0, -1);
    glEndList();
}

bool prepareIsosurface(const uint8_t* block) {
    IsoParams p;
    std::memcpy(&p, block, sizeof p);
    const double tenth255 = double(0.039215688f), unit255 = double(0.003921569f);
    bool complete = isoInit(p.seed, float(p.speedA * tenth255), float(p.speedB * tenth255),
                            float(p.amplitudeC * unit255), float(p.amplitudeD * unit255),
                            float(p.speedE * tenth255), float(p.speedF * tenth255),
                            float(p.amplitudeG * unit255), float(p.amplitudeH * unit255),
                            float(p.strengthScale * unit255));
    for (int k = 0; k < isoSlabCount; ++k) isoBuildSlab(p.solid, p.wireframe, p.slabStep);
    return complete;
}

int isoSlabsDue(int32_t elapsedMs, int slabRate) {
    if (slabRate <= 0) return 0;
    const float period = float(1000.0 / slabRate);
    return int(std::nearbyint(double(elapsedMs) / period));
}
