// The isosurface tunnel: a field of 15 moving blobs sampled slice by slice,
// turned into slabs of triangles by marching cubes and kept as a ring of 100
// display lists that the effect flies through.
#pragma once

#include "anim/math.h"

#include <cstdint>

constexpr int isoGridX = 40;
constexpr int isoGridY = 30;
constexpr int isoBlobCount = 15;
constexpr int isoSlabCount = 100;
constexpr float isoLevel = 10.0f;

#pragma pack(push, 1)
struct IsoParams {
    uint8_t seed;
    float fieldOfView;
    uint8_t fogColour[3];
    uint8_t speedA, speedB, amplitudeC, amplitudeD;
    uint8_t speedE, speedF, amplitudeG, amplitudeH;
    uint8_t strengthScale;
    uint8_t solid, wireframe, lighting;
    uint8_t slabRate, slabStep, textured;
    struct TextureNode* texture;  // resolved from the stream's 24-bit id and sub-id
};
#pragma pack(pop)

struct IsoBlob {
    float x, y, strength;
    float frequency, amplitude, base;
};

struct IsoMotion {
    float Ac, Ad, Sa, Sb, Ag, Ah, Se, Sf;
};

struct IsoCell {
    float triangles[5][18];  // three positions, then three normals
    uint8_t triangleCount;
};

struct IsoState {
    IsoBlob blobs[isoBlobCount];
    IsoMotion motion[isoBlobCount];
    float slices[4][isoGridX * isoGridY];  // slice 3 is the newest
    IsoCell cells[isoGridX * isoGridY];
    // Per slab of the ring (in the order of isoLists) the box its
    // vertices lie in, as min x, y, z then max x, y, z in the slab's own
    // coordinates; min above max for a slab that draws nothing.
    float slabBounds[isoSlabCount][6];
    int32_t time = 0;       // blob time, advanced by slabStep per slab
    int32_t lastBuild = 0;  // demo milliseconds of the last slab build
};

extern IsoState iso;

// The tunnel's display lists, one per slab, in ring order (oldest slab
// first); initIsosurface names them at start-up.
constexpr int isoListPoolSize = isoSlabCount;
extern uint32_t isoLists[isoListPoolSize];

// Start-up on the GL context: names the ring's display lists and starts the
// slab clock (lastBuild) at the platform's milliseconds.
void initIsosurface();
// Clears the tunnel to its state before any preparation, with the last
// build at lastBuild; the ring keeps its list names.
void resetIsosurface(int32_t lastBuild);
void setIsoLastBuild(int32_t lastBuild);

// The ring as it stood when marked: the blob time and the order of its
// lists. Any slab built since changes one or the other.
struct IsoRingMark {
    int32_t time = 0;
    uint32_t order[isoListPoolSize] = {};
    bool known = false;  // false until marked
};
IsoRingMark markIsoRing();
bool isoRingUnchanged(const IsoRingMark& mark);

// While deferred, slab builds advance blob time, the slices and the ring
// but compile no display list; ending the deferral compiles the slabs built
// since that are still in the ring (at most the last 100), each from the
// slices it was built from, so the ring ends as building every slab leaves
// it. A seek that plays the tunnel unseen uses this.
void isoDeferSlabs(bool defer);

// Load-time preparation of a type-13 block: isoInit, then 100 slabs.
// Returns false when the speed or amplitude bytes are too small for the
// blob draws to succeed (the draws then stop after a bounded number of tries).
bool prepareIsosurface(const uint8_t* block);

// Seeds the blob parameters; false when a rejection draw ran out of tries.
bool isoInit(int seed, float a, float b, float c, float d, float e, float f, float g, float h,
             float l);
void isoUpdate(float* slice, float time);
float isoField(int i, int j);
Vector3 isoGridNormal(int i, int j, int slice);
void isoBuildSlab(bool solid, bool wireframe, int step);
int marchCube(const Vector3 corners[8], const Vector3 normals[8], const float values[8], float level,
              IsoCell& cell);
Vector3 interpolateEdge(float level, Vector3 a, Vector3 b, float valueA, float valueB);
// How many of the ring's slabs, nearest first, to draw under the modelview
// matrix m (column-major, that of the first slab): the slabs beyond are
// entirely further than fogEnd, so they draw only the fog colour.
int isoSlabsBeforeFog(const float m[16], float fogEnd);
// Calls the first count lists of the ring, nearest first, as one
// glCallLists would, flushing after every few slabs.
void isoDrawRing(int count);
// Number of slabs due after elapsedMs at slabRate, as the effect rounds it.
int isoSlabsDue(int32_t elapsedMs, int slabRate);

// The marching-cubes tables: per case the edges the surface crosses, and
// up to five triangles as edge numbers (rows end with -1).
struct MarchingCubesTables {
    uint16_t edges[256];
    int8_t triangles[256][16];
};
extern const MarchingCubesTables isoTables;
// The corners each edge joins.
extern const uint8_t isoEdgeCorners[12][2];

static_assert(sizeof(IsoParams) == 23 + sizeof(void*), "the stream's 27 bytes with a pointer");
