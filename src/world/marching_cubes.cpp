// Marching-cubes tables, derived at compile time from the corner numbering:
// corners 0-3 and 4-7 are opposite faces, edge e joins the corners listed in
// isoEdgeCorners. A case's bit k is set when corner k is below the iso level.
// Each face of the cube cuts off its runs of below-level corners (two
// separated corners on a face stay separated); the cuts chain into closed
// loops, each fanned into triangles from its lowest edge and wound so that
// the triangles face the below-level side.
#include "world/isosurface.h"

constexpr uint8_t isoEdgeCorners[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                                           {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};

namespace {

// The six faces as corner cycles, each counter-clockwise seen from outside
// the cube in the embedding corner 0 (0,0,0), 1 (1,0,0), 2 (1,1,0),
// 3 (0,1,0), 4..7 the same at z = 1.
constexpr uint8_t faces[6][4] = {{3, 2, 1, 0}, {4, 5, 6, 7}, {0, 1, 5, 4},
                                 {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}};

constexpr int edgeOf(int a, int b) {
    for (int e = 0; e < 12; ++e)
        if ((isoEdgeCorners[e][0] == a && isoEdgeCorners[e][1] == b) ||
            (isoEdgeCorners[e][0] == b && isoEdgeCorners[e][1] == a))
            return e;
    return -1;
}

constexpr MarchingCubesTables buildTables() {
    MarchingCubesTables t{};
    for (int c = 0; c < 256; ++c) {
        auto below = [c](int corner) { return (c >> corner) & 1; };
        uint16_t mask = 0;
        for (int e = 0; e < 12; ++e)
            if (below(isoEdgeCorners[e][0]) != below(isoEdgeCorners[e][1])) mask |= uint16_t(1 << e);
        t.edges[c] = mask;

        // next[e]: the edge that follows e on its loop.
        int next[12] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
        for (const auto& f : faces)
            for (int k = 0; k < 4; ++k) {
                int corner = f[k], previous = f[(k + 3) % 4];
                if (!below(corner) || below(previous)) continue;  // not the start of a run
                int m = k;
                while (below(f[(m + 1) % 4])) m = (m + 1) % 4;
                next[edgeOf(f[m], f[(m + 1) % 4])] = edgeOf(previous, corner);
            }
        int count = 0;
        bool used[12] = {};
        for (int start = 0; start < 12; ++start) {
            if (next[start] < 0 || used[start]) continue;
            int loop[12] = {}, n = 0;
            for (int e = start; !used[e]; e = next[e]) {
                used[e] = true;
                loop[n++] = e;
            }
            for (int i = 1; i + 1 < n; ++i) {
                t.triangles[c][count++] = int8_t(loop[0]);
                t.triangles[c][count++] = int8_t(loop[i]);
                t.triangles[c][count++] = int8_t(loop[i + 1]);
            }
        }
        for (int i = count; i < 16; ++i) t.triangles[c][i] = -1;
    }
    return t;
}

}  // namespace

constinit const MarchingCubesTables isoTables = buildTables();
