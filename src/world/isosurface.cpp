// The isosurface tunnel's field, slab building and load-time preparation.
#include "world/isosurface.h"

#include "anim/random.h"
#include "platform/render.h"
#include "platform/platform.h"

#include <algorithm>
#include <cmath>
#include <cstring>

IsoState iso;
uint32_t isoLists[isoListPoolSize] = {};

void initIsosurface() {
    for (uint32_t& list : isoLists) list = render.genLists(1);
    iso.lastBuild = int32_t(platformMilliseconds());
}

void resetIsosurface(int32_t lastBuild) {
    std::memset(static_cast<void*>(&iso), 0, sizeof iso);
    iso.lastBuild = lastBuild;
}

void setIsoLastBuild(int32_t lastBuild) { iso.lastBuild = lastBuild; }

IsoRingMark markIsoRing() {
    IsoRingMark mark;
    mark.time = iso.time;
    std::memcpy(mark.order, isoLists, sizeof mark.order);
    mark.known = true;
    return mark;
}

bool isoRingUnchanged(const IsoRingMark& mark) {
    return mark.known && iso.time == mark.time &&
           std::memcmp(mark.order, isoLists, sizeof mark.order) == 0;
}

namespace {

const double degree = double(0.017452778f);
const double inverse32767 = 1.0 / 32767;
// Texture coordinates per grid unit, and the wireframe's lift along the normal.
const double textureScale = 0.075;
const double wireLift = 0.05;
// Enough draws for any range that can reach 0.1 (at the least such range
// only the extreme draws, two in 32768, succeed); smaller ranges never end.
constexpr int maxRejectionDraws = 1 << 20;

inline int at(int i, int j) { return i * isoGridY + j; }

// The wireframe draws every edge the slab's triangles share only once. Two
// copies of a line from the same end to the same end give the same fragments
// (same pixels, depth and colour); with the depth test GL_LEQUAL and no
// blending a pixel ends with the last fragment at its nearest depth, so
// keeping the last copy of each line and dropping the earlier ones leaves
// every pixel as it was. Edges are matched by their exact end points,
// whatever table produced the triangles. The set lives in static storage
// (slabs are built during play) and is emptied per slab by a generation count.
struct WirePoint {
    double c[3];
};
struct WireEdge {
    WirePoint a, b;
    int32_t slot;  // the edge's entry in the hash table
};
constexpr int maxWireEdges = isoGridX * isoGridY * 5 * 3;
constexpr int wireHashSize = 1 << 16;
static_assert(wireHashSize >= 2 * maxWireEdges, "the edge set stays at most half full");

struct WireEdgeSet {
    WireEdge edges[maxWireEdges];
    int32_t last[wireHashSize];  // the last edge with this entry's end points
    uint32_t stamp[wireHashSize];  // entry in use when it equals generation
    uint32_t generation = 0;
    int count = 0;
};
WireEdgeSet wireSet;

void beginWireEdges() {
    wireSet.count = 0;
    if (++wireSet.generation == 0) {
        std::memset(wireSet.stamp, 0, sizeof wireSet.stamp);
        wireSet.generation = 1;
    }
}

uint64_t mixBits(uint64_t h, double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    h ^= bits + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    return h;
}

// Appends the line a to b to the slab's list of lines.
void addWireEdge(const WirePoint& a, const WirePoint& b) {
    uint64_t h = 0;
    for (double v : a.c) h = mixBits(h, v);
    for (double v : b.c) h = mixBits(h, v);
    h ^= h >> 29;
    h *= 0xbf58476d1ce4e5b9ull;
    h ^= h >> 32;
    const int index = wireSet.count++;
    WireEdge& edge = wireSet.edges[index];
    edge.a = a;
    edge.b = b;
    for (uint32_t k = uint32_t(h) & (wireHashSize - 1);; k = (k + 1) & (wireHashSize - 1)) {
        if (wireSet.stamp[k] != wireSet.generation) {
            wireSet.stamp[k] = wireSet.generation;
            wireSet.last[k] = index;
            edge.slot = int32_t(k);
            return;
        }
        const WireEdge& seen = wireSet.edges[wireSet.last[k]];
        if (std::memcmp(&seen.a, &a, sizeof a) == 0 && std::memcmp(&seen.b, &b, sizeof b) == 0) {
            wireSet.last[k] = index;
            edge.slot = int32_t(k);
            return;
        }
    }
}

// Emits the slab's lines in their order, each only at its last copy.
void emitWireEdges() {
    for (int i = 0; i < wireSet.count; ++i) {
        const WireEdge& e = wireSet.edges[i];
        if (wireSet.last[e.slot] != i) continue;
        render.vertex3dv(e.a.c);
        render.vertex3dv(e.b.c);
    }
}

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
        blob.base = float(nextRandom() * double(l) * 0.0016276538 + 5);
        blob.frequency = float(nextRandom() * 0.00021362957 - 3.5);
        blob.amplitude = float(double(l) * nextRandom() * 0.0008138269);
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

namespace {

// The slabs built while deferred: each one's new slice and flags, the last
// isoSlabCount of them and the three before (whose slices the oldest of them
// reads), and the three slices before the first.
constexpr int deferredKept = isoSlabCount + 3;
struct DeferredSlab {
    float slice[isoGridX * isoGridY];
    bool solid, wireframe;
    int32_t time;
};
struct DeferredSlabs {
    bool active = false;
    int64_t count = 0;  // built since the deferral began
    float before[3][isoGridX * isoGridY];
    DeferredSlab slabs[deferredKept];
};
DeferredSlabs deferred;

// Compiles the slab whose four slices are iso.slices into the list at ring
// position slot, with iso.time as the slab's blob time.
void compileSlab(bool solid, bool wireframe, int slot);

}  // namespace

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
    std::memmove(iso.slabBounds, iso.slabBounds + 1, sizeof iso.slabBounds[0] * (isoSlabCount - 1));
    if (deferred.active) {
        if (deferred.count == 0) std::memcpy(deferred.before, iso.slices, sizeof deferred.before);
        DeferredSlab& d = deferred.slabs[deferred.count % deferredKept];
        std::memcpy(d.slice, iso.slices[3], sizeof d.slice);
        d.solid = solid;
        d.wireframe = wireframe;
        d.time = iso.time;
        ++deferred.count;
        return;
    }
    compileSlab(solid, wireframe, isoSlabCount - 1);
}

void isoDeferSlabs(bool defer) {
    if (defer) {
        if (!deferred.active) deferred.count = 0;
        deferred.active = true;
        return;
    }
    if (!deferred.active) return;
    deferred.active = false;
    const int64_t n = deferred.count;
    if (n == 0) return;
    const int kept = int(std::min<int64_t>(n, isoSlabCount));
    // The slices of the first slab kept: the three before it, then its own.
    auto newSlice = [&](int64_t k) -> const float* {
        return k >= 0 ? deferred.slabs[k % deferredKept].slice : deferred.before[k + 3];
    };
    const int32_t finalTime = iso.time;
    for (int j = 0; j < kept; ++j) {
        const int64_t k = n - kept + j;
        for (int s = 0; s < 4; ++s)
            std::memcpy(iso.slices[s], newSlice(k - 3 + s), sizeof iso.slices[s]);
        const DeferredSlab& d = deferred.slabs[k % deferredKept];
        iso.time = d.time;
        compileSlab(d.solid, d.wireframe, isoSlabCount - kept + j);
    }
    iso.time = finalTime;
}

namespace {

void compileSlab(bool solid, bool wireframe, int slot) {
    const uint32_t first = isoLists[slot];
    float* bounds = iso.slabBounds[slot];
    for (int a = 0; a < 3; ++a) {
        bounds[a] = HUGE_VALF;
        bounds[3 + a] = -HUGE_VALF;
    }
    auto include = [bounds](double x, double y, double z) {
        const float v[3] = {float(x), float(y), float(z)};
        for (int a = 0; a < 3; ++a) {
            bounds[a] = std::min(bounds[a], v[a]);
            bounds[3 + a] = std::max(bounds[3 + a], v[a]);
        }
    };
    render.newList(first, GL_COMPILE);
    render.begin(GL_TRIANGLES);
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
                    render.normal3d(n[0], n[1], n[2]);
                    render.texCoord2f(float(p[0] * textureScale),
                                 float((iso.time + double(p[2])) * textureScale));
                    render.vertex3d(double(p[0]) - 20, double(p[1]) - 15, 1 - double(p[2]) - 99);
                    include(double(p[0]) - 20, double(p[1]) - 15, 1 - double(p[2]) - 99);
                }
            }
        }
    render.end();
    if (wireframe) {
        render.color4ub(255, 255, 255, 255);
        render.pushAttrib(GL_ALL_ATTRIB_BITS);
        render.disable(GL_LIGHTING);
        // Lines keep one weight with and without multisampling: a
        // multisampled line covers only part of the pixels it crosses.
        render.disable(GL_MULTISAMPLE);
        render.begin(GL_LINES);
        beginWireEdges();
        for (int i = 1; i <= 39; ++i)
            for (int j = 1; j <= 28; ++j) {
                const IsoCell& cell = iso.cells[at(i, j)];
                for (int t = 0; t < cell.triangleCount; ++t) {
                    const float* tri = cell.triangles[t];
                    WirePoint q[3];
                    for (int v = 0; v < 3; ++v) {
                        const float* p = tri + 3 * v;
                        const float* n = tri + 9 + 3 * v;
                        q[v].c[0] = double(p[0]) - 20 + wireLift * n[0];
                        q[v].c[1] = double(p[1]) - 15 + wireLift * n[1];
                        q[v].c[2] = 1 - double(p[2]) - 99 + wireLift * n[2];
                        include(q[v].c[0], q[v].c[1], q[v].c[2]);
                    }
                    static const int lines[3][2] = {{0, 1}, {0, 2}, {1, 2}};
                    for (const auto& l : lines) addWireEdge(q[l[0]], q[l[1]]);
                }
            }
        emitWireEdges();
        render.end();
        render.popAttrib();
    }
    render.translatef(0, 0, -1);
    render.endList();
}

}  // namespace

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

int isoSlabsBeforeFog(const float m[16], float fogEnd) {
    // A slab counts as fogged when every corner of its box lies a margin
    // beyond fogEnd in front of the eye (eye z below -fogEnd - margin); the
    // margin covers the float rounding of the GL's own transform.
    const double margin = 1.0;
    const double limit = -double(fogEnd) - margin;
    for (int k = isoSlabCount - 1; k >= 0; --k) {
        const float* b = iso.slabBounds[k];
        if (b[0] > b[3]) continue;  // draws nothing
        double nearest = -HUGE_VAL;
        for (int c = 0; c < 8; ++c) {
            const double x = b[c & 1 ? 3 : 0], y = b[c & 2 ? 4 : 1], z = double(b[c & 4 ? 5 : 2]) - k;
            nearest = std::max(nearest, double(m[2]) * x + double(m[6]) * y + double(m[10]) * z + m[14]);
        }
        if (nearest > limit) return k + 1;
    }
    return 0;
}

int isoSlabsDue(int32_t elapsedMs, int slabRate) {
    if (slabRate <= 0) return 0;
    const float period = float(1000.0 / slabRate);
    return int(std::nearbyint(double(elapsedMs) / period));
}
