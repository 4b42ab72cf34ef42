// The isosurface tunnel: tables, field, slab ring and slab catch-up.
#include "author/effect_writer.h"
#include "author/project_writer.h"
#include "platform/gl.h"
#include "project/project.h"
#include "shell/engine.h"
#include "support/gl_context.h"
#include "support/reference_image.h"
#include "timeline/effect_table_entries.h"
#include "timeline/event.h"
#include "timeline/event_section.h"
#include "world/isosurface.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

TEST(MarchingCubes, EdgeTableIsEveryEdgeBetweenSides) {
    for (int c = 0; c < 256; ++c) {
        uint16_t expected = 0;
        for (int e = 0; e < 12; ++e) {
            bool a = c >> isoEdgeCorners[e][0] & 1, b = c >> isoEdgeCorners[e][1] & 1;
            if (a != b) expected |= uint16_t(1 << e);
        }
        ASSERT_EQ(isoTables.edges[c], expected) << c;
        // Triangles use exactly the crossed edges, at most five of them.
        uint16_t used = 0;
        int n = 0;
        while (n < 16 && isoTables.triangles[c][n] != -1) used |= uint16_t(1 << isoTables.triangles[c][n++]);
        EXPECT_EQ(n % 3, 0) << c;
        EXPECT_LE(n / 3, 5) << c;
        EXPECT_EQ(used, expected) << c;
    }
}

TEST(MarchingCubes, TriangleTableIsTheClassicOne) {
    const int8_t first[4][7] = {{0, 8, 3, -1}, {0, 1, 9, -1}, {1, 8, 3, 9, 8, 1, -1}, {1, 2, 10, -1}};
    for (int c = 1; c <= 4; ++c)
        for (int k = 0; k < 7; ++k) {
            EXPECT_EQ(isoTables.triangles[c][k], first[c - 1][k]) << c;
            if (first[c - 1][k] == -1) break;
        }
    // The whole table against the published rows: one line per case after
    // the comment lines, edge numbers separated by spaces.
    std::ifstream file(std::string(TEST_SOURCE_DIR) + "/reference/marching_cubes_triangles.txt");
    ASSERT_TRUE(file) << "the published table is missing";
    std::string line;
    int c = 0;
    while (std::getline(file, line)) {
        if (!line.empty() && line[0] == '#') continue;
        ASSERT_LT(c, 256);
        std::istringstream row(line);
        int edge = 0, k = 0;
        while (row >> edge) {
            ASSERT_LT(k, 15) << c;
            EXPECT_EQ(isoTables.triangles[c][k++], edge) << "case " << c << " entry " << k - 1;
        }
        EXPECT_EQ(isoTables.triangles[c][k], -1) << "case " << c << " has more triangles";
        ++c;
    }
    EXPECT_EQ(c, 256);
}

TEST(MarchingCubes, TrianglesFaceTheLowSide) {
    // One corner below the level (or one above): the triangle's normal in the
    // cube's embedding points towards the low corner (or away from the high one).
    const float position[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                  {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
    auto mid = [&](int e, int axis) {
        return (position[isoEdgeCorners[e][0]][axis] + position[isoEdgeCorners[e][1]][axis]) / 2;
    };
    for (int corner = 0; corner < 8; ++corner)
        for (bool inverted : {false, true}) {
            int c = inverted ? 255 ^ (1 << corner) : 1 << corner;
            const int8_t* t = isoTables.triangles[c];
            float u[3], v[3], n[3], towards[3];
            for (int a = 0; a < 3; ++a) {
                u[a] = mid(t[1], a) - mid(t[0], a);
                v[a] = mid(t[2], a) - mid(t[0], a);
                towards[a] = position[corner][a] - mid(t[0], a);
            }
            n[0] = u[1] * v[2] - u[2] * v[1];
            n[1] = u[2] * v[0] - u[0] * v[2];
            n[2] = u[0] * v[1] - u[1] * v[0];
            float d = n[0] * towards[0] + n[1] * towards[1] + n[2] * towards[2];
            EXPECT_GT(inverted ? -d : d, 0) << corner << inverted;
        }
}

TEST(MarchingCubes, LevelValueIsNotBelow) {
    Vector3 corners[8], normals[8];
    float values[8];
    for (int k = 0; k < 8; ++k) {
        corners[k] = {float(k & 1), float(k >> 1 & 1), float(k >> 2)};
        normals[k] = {0, 0, 1};
        values[k] = 10.0f;
    }
    IsoCell cell{};
    EXPECT_EQ(marchCube(corners, normals, values, isoLevel, cell), 0);
    values[0] = 9.999f;
    EXPECT_EQ(marchCube(corners, normals, values, isoLevel, cell), 1);
    EXPECT_EQ(cell.triangleCount, 1);
    // The vertex on an edge whose far end sits on the level is that end.
    Vector3 p = interpolateEdge(10.0f, {0, 0, 0}, {2, 0, 0}, 5.0f, 10.0f);
    EXPECT_EQ(p.x, 2.0f);
    p = interpolateEdge(10.0f, {0, 0, 0}, {2, 0, 0}, 5.0f, 15.0f);
    EXPECT_EQ(p.x, 1.0f);
    p = interpolateEdge(10.0f, {0, 0, 0}, {2, 0, 0}, 7.0f, 7.0f);  // flat edge: the first end
    EXPECT_EQ(p.x, 0.0f);
}

TEST(Isosurface, FieldBorder) {
    isoInit(3, 1, 1, 0.5f, 0.5f, 1, 1, 0.5f, 0.5f, 0.5f);
    isoUpdate(iso.slices[3], 10.0f);
    EXPECT_EQ(isoField(1, 10), -100000.0f);
    EXPECT_EQ(isoField(39, 10), -100000.0f);
    EXPECT_EQ(isoField(10, 29), -100000.0f);
    EXPECT_GT(isoField(0, 10), 0.0f);  // row 0 is not part of the border
    EXPECT_GT(isoField(20, 15), 0.0f);
    EXPECT_GE(iso.blobs[0].strength, 5.0f);
    EXPECT_EQ(iso.blobs[0].base, 70.0f);
    for (const IsoMotion& m : iso.motion) {
        EXPECT_GE(std::fabs(m.Sa), 0.1f);
        EXPECT_GE(std::fabs(m.Ac), 0.1f);
    }
}

TEST(Isosurface, RangesTooSmallStillEnd) {
    // Speed byte 5 (range 0.196) can never give 0.1: the draws give up.
    EXPECT_FALSE(isoInit(1, 5 * 0.039215688f, 1, 0.5f, 0.5f, 1, 1, 0.5f, 0.5f, 0.5f));
    EXPECT_TRUE(isoInit(1, 1, 1, 0.5f, 0.5f, 1, 1, 0.5f, 0.5f, 0.5f));
}

TEST(Isosurface, SlabCatchUpRounding) {
    // slabRate 10: a period of 100 ms.
    EXPECT_EQ(isoSlabsDue(140, 10), 1);
    EXPECT_EQ(isoSlabsDue(150, 10), 2);
    EXPECT_EQ(isoSlabsDue(250, 10), 2);  // ties to even
    EXPECT_EQ(isoSlabsDue(49, 10), 0);
    EXPECT_EQ(isoSlabsDue(5000, 0), 0);  // rate 0 builds nothing
}

TEST(Isosurface, RingRotationAndEmptySlabs) {
    useOffscreenContext(64, 48);
    std::vector<uint32_t> before(isoLists, isoLists + isoSlabCount);
    isoInit(3, 1, 1, 0.5f, 0.5f, 1, 1, 0.5f, 0.5f, 0.5f);
    int32_t time = iso.time;
    isoBuildSlab(false, false, 2);
    EXPECT_EQ(iso.time, time + 2);
    for (int k = 0; k + 1 < isoSlabCount; ++k) EXPECT_EQ(isoLists[k], before[k + 1]);
    EXPECT_EQ(isoLists[isoSlabCount - 1], before[0]);

    // Solid 0 and wireframe 0: the list holds only the translation.
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    GLfloat feedback[64];
    glFeedbackBuffer(64, GL_3D, feedback);
    glRenderMode(GL_FEEDBACK);
    glCallList(isoLists[isoSlabCount - 1]);
    EXPECT_EQ(glRenderMode(GL_RENDER), 0);
    GLfloat m[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    EXPECT_EQ(m[14], -1.0f);

    // A solid slab of a real field draws triangles.
    isoUpdate(iso.slices[3], 50.0f);
    for (int k = 0; k < 4; ++k) isoBuildSlab(true, false, 1);
    glLoadIdentity();
    std::vector<GLfloat> big(1 << 20);
    glFeedbackBuffer(GLsizei(big.size()), GL_3D, big.data());
    glRenderMode(GL_FEEDBACK);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-30, 30, -30, 30, -1000, 1000);
    glCallList(isoLists[isoSlabCount - 1]);
    EXPECT_GT(glRenderMode(GL_RENDER), 0);
}

// The texture coordinates a solid slab emits: (x * 0.075, (isoTime + z) *
// 0.075) with the double 0.075, vertex for vertex as the cells hold them.
TEST(Isosurface, SlabTextureCoordinates) {
    useOffscreenContext(64, 48);
    isoInit(5, 1, 1, 0.5f, 0.5f, 1, 1, 0.5f, 0.5f, 0.5f);
    for (int k = 0; k < 3; ++k) isoBuildSlab(true, false, 3);
    glDisable(GL_CULL_FACE);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-30, 30, -30, 30, -1000, 1000);
    std::vector<GLfloat> feedback(1 << 22);
    glFeedbackBuffer(GLsizei(feedback.size()), GL_3D_COLOR_TEXTURE, feedback.data());
    glRenderMode(GL_FEEDBACK);
    glCallList(isoLists[isoSlabCount - 1]);
    const int used = glRenderMode(GL_RENDER);
    ASSERT_GT(used, 0);
    const double k = 0.075;
    size_t at = 0;
    int triangles = 0, wrong = 0;
    for (int i = 1; i <= 37; ++i)
        for (int j = 1; j <= 27; ++j) {
            const IsoCell& cell = iso.cells[i * isoGridY + j];
            for (int t = 0; t < cell.triangleCount; ++t, ++triangles) {
                ASSERT_LE(at + 2 + 3 * 11, size_t(used));
                ASSERT_EQ(feedback[at], GLfloat(GL_POLYGON_TOKEN));
                ASSERT_EQ(feedback[at + 1], 3.0f);
                at += 2;
                for (int v = 0; v < 3; ++v, at += 11) {
                    const float* p = cell.triangles[t] + 3 * v;
                    // x, y, z, then four colour values, then s, t, r, q.
                    wrong += feedback[at + 7] != float(p[0] * k);
                    wrong += feedback[at + 8] != float((iso.time + double(p[2])) * k);
                }
            }
        }
    EXPECT_GT(triangles, 50);
    EXPECT_EQ(at, size_t(used));
    EXPECT_EQ(wrong, 0);
}

// The slab marches every cell inside the border, the last column and row
// included: a field whose surface lies only near the far side gives
// triangles in the cells of column 37 and, turned, in row 27.
TEST(Isosurface, SlabMarchesTheCellsNextToTheBorder) {
    useOffscreenContext(64, 48);
    for (bool alongX : {true, false}) {
        isoInit(5, 1, 1, 0.5f, 0.5f, 1, 1, 0.5f, 0.5f, 0.5f);
        // Every blob standing still at (37.6, 15) or (20, 27.6), strength 5.
        for (int k = 0; k < isoBlobCount; ++k) {
            iso.motion[k] = IsoMotion{};
            iso.motion[k].Ag = alongX ? 0.44f : 0;
            iso.motion[k].Ad = alongX ? 0 : 0.42f;
            iso.blobs[k].amplitude = 0;
            iso.blobs[k].base = 5;
        }
        for (int k = 0; k < 3; ++k) isoBuildSlab(true, false, 1);
        std::memset(static_cast<void*>(iso.cells), 0, sizeof iso.cells);
        isoBuildSlab(true, false, 1);
        int last = 0;
        for (int n = 1; n <= (alongX ? 27 : 37); ++n)
            last += iso.cells[alongX ? 37 * isoGridY + n : n * isoGridY + 27].triangleCount;
        EXPECT_GT(last, 0) << (alongX ? "column 37" : "row 27");
    }
}

// The wireframe's lines of a slab as they were defined: three per triangle,
// cell by cell, lifted along the normals.
static void drawEveryTriangleEdge() {
    glBegin(GL_LINES);
    for (int i = 1; i <= 39; ++i)
        for (int j = 1; j <= 28; ++j) {
            const IsoCell& cell = iso.cells[i * isoGridY + j];
            for (int t = 0; t < cell.triangleCount; ++t) {
                double q[3][3];
                for (int v = 0; v < 3; ++v) {
                    const float* p = cell.triangles[t] + 3 * v;
                    const float* n = cell.triangles[t] + 9 + 3 * v;
                    q[v][0] = double(p[0]) - 20 + 0.05 * n[0];
                    q[v][1] = double(p[1]) - 15 + 0.05 * n[1];
                    q[v][2] = 1 - double(p[2]) - 99 + 0.05 * n[2];
                }
                const int lines[3][2] = {{0, 1}, {0, 2}, {1, 2}};
                for (const auto& l : lines) {
                    glVertex3dv(q[l[0]]);
                    glVertex3dv(q[l[1]]);
                }
            }
        }
    glEnd();
}

// A shared edge is drawn once, and the picture is the one every edge gives:
// fogged lines seen at a slant, where lines meet at equal depths.
TEST(Isosurface, WireframeDrawsSharedEdgesOnce) {
    const int W = 400, H = 300;
    useOffscreenContext(W, H);
    isoInit(7, 1.2f, 1.2f, 0.43f, 0.43f, 0.8f, 0.8f, 0.27f, 0.27f, 0.78f);
    for (int k = 0; k < 4; ++k) isoBuildSlab(false, true, 2);
    int triangles = 0;
    for (const IsoCell& cell : iso.cells) triangles += cell.triangleCount;
    ASSERT_GT(triangles, 100);

    auto setView = [&](const float eye[3]) {
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        gluPerspective(60, double(W) / H, 0.1, 200);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        gluLookAt(eye[0], eye[1], eye[2], 0, 0, -98.5, 0, 1, 0);
    };
    const GLfloat fog[4] = {0.2f, 0.4f, 0.6f, 1};
    glFogfv(GL_FOG_COLOR, fog);
    glFogi(GL_FOG_MODE, GL_LINEAR);
    glFogf(GL_FOG_START, 5);
    glFogf(GL_FOG_END, 40);
    glEnable(GL_FOG);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);

    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-30, 30, -30, 30, -1000, 1000);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    std::vector<GLfloat> feedback(1 << 20);
    glFeedbackBuffer(GLsizei(feedback.size()), GL_3D, feedback.data());
    glRenderMode(GL_FEEDBACK);
    glCallList(isoLists[isoSlabCount - 1]);
    const int used = glRenderMode(GL_RENDER);
    ASSERT_GT(used, 0);
    int lines = 0;
    for (int at = 0; at < used; at += 7) {
        ASSERT_TRUE(feedback[at] == GL_LINE_TOKEN || feedback[at] == GL_LINE_RESET_TOKEN);
        ++lines;
    }
    // Neighbouring triangles share edges: fewer than three lines each (edges
    // match by their ends in drawing order, so only some of them pair up).
    EXPECT_LT(lines, 3 * triangles * 9 / 10);
    EXPECT_GT(lines, triangles);

    // Several slabs, each from several eyes.
    int differing = 0, lit = 0;
    for (int slab = 0; slab < 4; ++slab)
        for (int view = 0; view < 6; ++view) {
            isoBuildSlab(false, true, 2);
            const float eye[3] = {float(view * 5 - 12), float(12 - view * 4), float(-70 - view * 3)};
            glClearColor(0, 0, 0, 1);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            setView(eye);
            glCallList(isoLists[isoSlabCount - 1]);
            std::vector<uint8_t> once = readFramebuffer(W, H);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            setView(eye);
            glColor4ub(255, 255, 255, 255);
            drawEveryTriangleEdge();
            std::vector<uint8_t> every = readFramebuffer(W, H);
            for (size_t i = 0; i < once.size(); ++i) {
                differing += once[i] != every[i];
                lit += every[i] != 0;
            }
        }
    EXPECT_GT(lit, 10000);
    EXPECT_EQ(differing, 0);
    glDisable(GL_FOG);
}

// The ring is drawn up to the last slab that is not wholly past the fog's
// end (a margin of one unit beyond it); empty slabs draw nothing either way.
TEST(Isosurface, SlabsPastTheFogAreLeftOut) {
    const IsoState saved = iso;
    for (auto& b : iso.slabBounds) {
        const float box[6] = {-20, -15, -99, 20, 15, -98};
        std::copy(box, box + 6, b);
    }
    // The effect's matrix: the slabs start 96 units nearer; slab k's box
    // then spans eye z -3 - k to -2 - k.
    const float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 96, 1};
    EXPECT_EQ(isoSlabsBeforeFog(m, 90), 89);  // slab 88 reaches -90: within the margin
    EXPECT_EQ(isoSlabsBeforeFog(m, 200), isoSlabCount);
    EXPECT_EQ(isoSlabsBeforeFog(m, 0.5f), 0);
    // A far slab that bends back into view keeps every slab before it.
    iso.slabBounds[95][5] = -5;
    EXPECT_EQ(isoSlabsBeforeFog(m, 90), 96);
    // One that draws nothing does not.
    iso.slabBounds[95][0] = 1;
    iso.slabBounds[95][3] = 0;
    EXPECT_EQ(isoSlabsBeforeFog(m, 90), 89);
    iso = saved;
}

// What every list of the ring draws, in ring order, through feedback.
static std::vector<GLfloat> ringFeedback() {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-30, 30, -30, 30, -1000, 1000);
    glMatrixMode(GL_MODELVIEW);
    glDisable(GL_CULL_FACE);
    std::vector<GLfloat> all, one(1 << 20);
    for (uint32_t list : isoLists) {
        glLoadIdentity();
        glTranslatef(0, 0, 90);
        glFeedbackBuffer(GLsizei(one.size()), GL_3D_COLOR_TEXTURE, one.data());
        glRenderMode(GL_FEEDBACK);
        glCallList(list);
        const int used = glRenderMode(GL_RENDER);
        all.insert(all.end(), one.begin(), one.begin() + std::max(used, 0));
        all.push_back(-1);  // the end of one list
    }
    return all;
}

// Slabs built while deferred leave the ring, blob time, slices, cells and
// slab boxes as building each one does, with fewer slabs than the ring
// holds and with more (the older ones are then never compiled).
TEST(Isosurface, DeferredSlabsEndAsBuiltOnes) {
    useOffscreenContext(64, 48);
    for (int slabs : {7, 130}) {
        SCOPED_TRACE(slabs);
        auto start = [] {
            iso = IsoState{};
            isoInit(7, 1.2f, 1.2f, 0.43f, 0.43f, 0.8f, 0.8f, 0.27f, 0.27f, 0.78f);
            for (int k = 0; k < isoSlabCount; ++k) isoBuildSlab(true, true, 2);
        };
        start();
        const std::vector<uint32_t> order(isoLists, isoLists + isoSlabCount);
        for (int k = 0; k < slabs; ++k) isoBuildSlab(true, k % 3 != 0, 2);
        const std::vector<GLfloat> built = ringFeedback();
        const IsoState builtState = iso;
        const std::vector<uint32_t> builtOrder(isoLists, isoLists + isoSlabCount);

        std::copy(order.begin(), order.end(), isoLists);
        start();
        isoDeferSlabs(true);
        for (int k = 0; k < slabs; ++k) isoBuildSlab(true, k % 3 != 0, 2);
        isoDeferSlabs(false);
        EXPECT_EQ(std::vector<uint32_t>(isoLists, isoLists + isoSlabCount), builtOrder);
        EXPECT_EQ(iso.time, builtState.time);
        EXPECT_EQ(std::memcmp(iso.slices, builtState.slices, sizeof iso.slices), 0);
        int cellsDiffering = 0;  // beyond its count a cell keeps older slabs' triangles
        for (int c = 0; c < isoGridX * isoGridY; ++c) {
            const IsoCell &a = iso.cells[c], &b = builtState.cells[c];
            cellsDiffering += a.triangleCount != b.triangleCount ||
                              std::memcmp(a.triangles, b.triangles, sizeof a.triangles[0] * a.triangleCount);
        }
        EXPECT_EQ(cellsDiffering, 0);
        EXPECT_EQ(std::memcmp(iso.slabBounds, builtState.slabBounds, sizeof iso.slabBounds), 0);
        EXPECT_EQ(std::memcmp(iso.blobs, builtState.blobs, sizeof iso.blobs), 0);
        EXPECT_TRUE(ringFeedback() == built);
    }
}

// The ring drawn in parts draws what one call of the same lists draws, in
// the same order, for counts around the parts' boundaries.
TEST(Isosurface, RingDrawnInPartsIsOneCall) {
    useOffscreenContext(64, 48);
    iso = IsoState{};
    isoInit(7, 1.2f, 1.2f, 0.43f, 0.43f, 0.8f, 0.8f, 0.27f, 0.27f, 0.78f);
    for (int k = 0; k < isoSlabCount; ++k) isoBuildSlab(true, true, 2);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-30, 30, -30, 30, -1000, 1000);
    glMatrixMode(GL_MODELVIEW);
    glDisable(GL_CULL_FACE);
    std::vector<GLfloat> buffer(1 << 24);
    auto feedback = [&](auto draw) {
        glLoadIdentity();
        glTranslatef(0, 0, 90);
        glFeedbackBuffer(GLsizei(buffer.size()), GL_3D, buffer.data());
        glRenderMode(GL_FEEDBACK);
        draw();
        const int used = glRenderMode(GL_RENDER);
        EXPECT_GE(used, 0) << "feedback buffer too small";
        GLfloat m[16];
        glGetFloatv(GL_MODELVIEW_MATRIX, m);
        std::vector<GLfloat> out(buffer.begin(), buffer.begin() + std::max(used, 0));
        out.insert(out.end(), m, m + 16);  // where the ring left the matrix
        return out;
    };
    for (int count : {0, 1, 24, 25, 26, 50, 74, 76, 99, 100}) {
        SCOPED_TRACE(count);
        const std::vector<GLfloat> parts = feedback([&] { isoDrawRing(count); });
        const std::vector<GLfloat> whole =
            feedback([&] { glCallLists(count, GL_UNSIGNED_INT, isoLists); });
        EXPECT_TRUE(parts == whole);
        if (count >= 24) {  // the first slabs of a new ring are empty
            EXPECT_GT(parts.size(), 16u);
        }
    }
}

TEST(Isosurface, TunnelRender) {
    const int W = 320, H = 240;
    useOffscreenContext(W, H);
    timeline.monitorAspect = 4.0f / 3.0f;
    static const IsoState fresh{};  // the tunnel as a new process starts it
    iso = fresh;
    IsoParams p{};
    p.seed = 7;
    p.fieldOfView = 70;
    p.fogColour[0] = 20;
    p.fogColour[2] = 40;
    p.speedA = p.speedB = 30;
    p.amplitudeC = p.amplitudeD = 110;
    p.speedE = p.speedF = 20;
    p.amplitudeG = p.amplitudeH = 70;
    p.strengthScale = 200;
    p.solid = 1;
    p.wireframe = 0;
    p.lighting = 1;
    p.slabRate = 25;
    p.slabStep = 2;
    EventRecord e = effectEvent(Isosurface, 0, 1000, 0, isosurfaceParams(p));
    ProjectImage image;
    writeEventSection(image.events, {e});
    const std::vector<uint8_t> bytes = assembleProject(image);
    ProjectStream s = makeStream(bytes.data(), bytes.size());
    ProjectLists lists;
    ASSERT_EQ(loadProject(s, lists), 1);
    const int32_t before = iso.time;
    for (int32_t clock = 0; clock <= 200; clock += 4) drawShowFrame(clock, lists);
    // 2 s at 25 slabs per second, 2 blob-time units each.
    EXPECT_EQ(iso.time - before, 2 * 50);
    expectFramebufferMatches("isosurface_tunnel", W, H);
}

// The wireframe's lines join the cells' triangle corners, each lifted 0.05
// along its normal off the surface (so that the lines are not buried in it).
TEST(Isosurface, WireframeLinesAreLiftedOffTheSurface) {
    useOffscreenContext(64, 48);
    isoInit(5, 1, 1, 0.5f, 0.5f, 1, 1, 0.5f, 0.5f, 0.5f);
    for (int k = 0; k < 3; ++k) isoBuildSlab(false, true, 3);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-30, 30, -30, 30, -1000, 1000);
    // Window coordinates of every lifted corner, to a hundredth of a pixel.
    GLdouble model[16], projection[16];
    GLint viewport[4];
    glGetDoublev(GL_MODELVIEW_MATRIX, model);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetIntegerv(GL_VIEWPORT, viewport);
    auto key = [](double x, double y) {
        return (int64_t(std::lround(x * 100)) << 32) ^ int64_t(std::lround(y * 100) & 0xffffffff);
    };
    std::vector<int64_t> lifted;
    for (int i = 1; i < isoGridX; ++i)
        for (int j = 1; j < isoGridY; ++j) {
            const IsoCell& cell = iso.cells[i * isoGridY + j];
            for (int t = 0; t < cell.triangleCount; ++t)
                for (int v = 0; v < 3; ++v) {
                    const float* p = cell.triangles[t] + 3 * v;
                    const float* n = cell.triangles[t] + 9 + 3 * v;
                    const double lift = 0.05;
                    GLdouble x, y, z;
                    gluProject(double(p[0]) - 20 + lift * n[0], double(p[1]) - 15 + lift * n[1],
                               1 - double(p[2]) - 99 + lift * n[2], model, projection, viewport, &x,
                               &y, &z);
                    for (int dx = -1; dx <= 1; ++dx)
                        for (int dy = -1; dy <= 1; ++dy)
                            lifted.push_back(key(x + dx * 0.01, y + dy * 0.01));
                }
        }
    std::sort(lifted.begin(), lifted.end());
    ASSERT_GT(lifted.size(), 9u * 150);

    std::vector<GLfloat> feedback(1 << 22);
    glFeedbackBuffer(GLsizei(feedback.size()), GL_3D, feedback.data());
    glRenderMode(GL_FEEDBACK);
    glCallList(isoLists[isoSlabCount - 1]);
    const int used = glRenderMode(GL_RENDER);
    int vertices = 0, off = 0;
    for (int at = 0; at < used;) {
        const GLfloat token = feedback[size_t(at)];
        ASSERT_TRUE(token == GLfloat(GL_LINE_TOKEN) || token == GLfloat(GL_LINE_RESET_TOKEN)) << at;
        for (int v = 0; v < 2; ++v, ++vertices) {
            const GLfloat* p = &feedback[size_t(at) + 1 + 3 * v];
            off += !std::binary_search(lifted.begin(), lifted.end(), key(p[0], p[1]));
        }
        at += 7;
    }
    EXPECT_GT(vertices, 300);
    EXPECT_EQ(off, 0) << "of " << vertices << " line ends";
}

// The camera banks by T/time times the sum of the eye's sideways and upward
// speeds along its path at blob time T = time - 98.
TEST(Isosurface, CameraBanksWithTheEyesSpeed) {
    useOffscreenContext(64, 48);
    isoInit(5, 1, 1, 0.5f, 0.5f, 1, 1, 0.5f, 0.5f, 0.5f);
    IsoParams p{};
    p.fieldOfView = 70;
    p.slabRate = 25;
    struct Motion {
        IsoMotion m;
        int32_t time;
    } cases[] = {{{0.7f, 0.4f, 3.0f, 2.0f, 0.3f, 0.6f, 1.5f, 2.5f}, 130},
                 {{0.2f, 0.9f, 1.0f, 4.0f, 0.8f, 0.1f, 3.5f, 0.5f}, 170},
                 {{0.5f, 0.5f, 2.5f, 1.5f, 0.5f, 0.5f, 2.0f, 3.0f}, 221}};
    for (const Motion& c : cases) {
        iso.motion[0] = c.m;
        iso.time = c.time;
        EffectFrame frame{};
        frame.continuing = 1;
        frame.timeMs = iso.lastBuild;  // no slab due
        frame.right = 63;
        frame.bottom = 48;
        frame.windowWidth = timeline.windowWidth;
        frame.windowHeight = timeline.windowHeight;
        frame.aspect = 4.0f / 3.0f;
        glPushAttrib(GL_ALL_ATTRIB_BITS);
        isosurfaceEffect(frame, reinterpret_cast<uint8_t*>(&p));
        GLfloat m[16];
        glGetFloatv(GL_MODELVIEW_MATRIX, m);
        glPopAttrib();
        ASSERT_EQ(iso.time, c.time);

        const double k = double(0.017452778f), T = c.time - 98.0, h = 1e-4;
        const IsoMotion& q = c.m;
        auto eyeX = [&](double t) { return (std::sin(t * q.Sa * k) * q.Ac + std::cos(t * q.Se * k) * q.Ag) * 40; };
        auto eyeY = [&](double t) { return (std::cos(t * q.Sb * k) * q.Ad + std::sin(t * q.Sf * k) * q.Ah) * 30; };
        const double speed = (eyeX(T + h) - eyeX(T - h) + eyeY(T + h) - eyeY(T - h)) / (2 * h);
        const double bank = T * speed / c.time;
        // The view's up axis is (sin bank, cos bank, 0): the camera looks down -z.
        EXPECT_NEAR(std::atan2(m[1], m[5]), std::remainder(bank, 2 * M_PI), 1e-3) << c.time;
    }
}
