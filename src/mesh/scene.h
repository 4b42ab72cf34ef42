// Meshes, scene objects and Scenes.
//
// Every mesh is an indexed triangle mesh with explicit edge records. The
// arrays grow by 2n + 20 records (zero-filled) and are referred to by index
// only, since a growth moves them. The player never frees any of it (Scenes
// live until the process ends); the preview's reload releases a whole
// Project (releaseProject).
#pragma once

#include "anim/math.h"
#include "format/scene_format.h"
#include "platform/render.h"

#include <cstdint>

struct TextureNode;

struct SelectionStep {
    int32_t kind, op, a, b, c;
};

struct SelectionList {
    int32_t stepCount;
    SelectionStep* steps;
};

struct MeshVertex {
    Vector3 base;       // lasting position in object space
    Vector3 pos;        // working position (set from base before use)
    Vector3 normalSum;  // sum of the raw normals of the faces using the vertex
    Vector3 normal;     // normalSum normalised
    float uv[2];
    float uvCopy[2];
    int32_t* edgeList;  // edges using this vertex, in the order they were added
    int32_t edgeCount;
    int32_t edgeCapacity;
    float channel[4];  // per-vertex weights (filled from a texture by the deformer)
    uint8_t affected;
    int32_t selectedFaceCount;
    int32_t faceCount;
};

struct MeshFace {
    int32_t vert0, vert1, vert2;
    int32_t edge01, edge02, edge12;
    float uvBase[3][2];  // corner coordinates before the texture-coordinate transform
    float uv[3][2];      // corner coordinates that are drawn
    Vector3 normalRaw;   // (pos2 - pos0) x (pos1 - pos0), negated with flipNormals
    Vector3 normal;
    uint8_t shade;  // 2 = smooth, anything else flat
    uint8_t selected;
};

struct MeshEdge {
    int32_t lo, hi;
    int32_t face0;
    int32_t face1;  // -1 while only one face uses the edge
    uint8_t visible;
};

struct SupershapeParams {
    uint8_t m1Whole, m1Frac;  // m = whole + frac / 255
    float n1First, n2First, n3First, aFirst, bFirst;
    uint8_t m2Whole, m2Frac;
    float n1Second, n2Second, n3Second, aSecond, bSecond;
    uint8_t spherical;  // non-zero: product form; zero: toroidal form
    float torusRadius;
    float spare;
    uint8_t growthMode;  // 0 none, 1 linear, 2 exponential
    float growthFactor;
    float growthRate;
    uint8_t heightScaled;
    float heightFactor;
    int32_t phiStart, phiEnd;      // whole degrees
    int32_t thetaStart, thetaEnd;  // whole degrees
    uint8_t phiSteps, thetaSteps;
};

struct SceneObject {
    int32_t id;
    ObjectType type;
    int32_t paramA, paramB, paramC, paramD;
    SceneObject* paramE;  // Scatter: the source object
    // The parameters that hold pointers, in their own fields so that they
    // keep their full width: Sweep's spine and profile (paramA, paramB hold
    // their ids), ObjectGroup's child ids and resolved children (paramA is the
    // child count), Supershape's parameter record.
    SceneObject* spine;
    SceneObject* profile;
    int32_t* childIds;
    SceneObject** children;
    SupershapeParams* supershape;

    MeshVertex* vertices;
    int32_t vertexCount, vertexCapacity;
    MeshFace* faces;
    int32_t faceCount, faceCapacity;
    MeshEdge* edges;
    int32_t edgeCount, edgeCapacity;

    uint32_t dstBlend;  // GL blend factors
    uint32_t srcBlend;
    bool wireframe;
    int32_t shadeOverride;  // 0 keep; 1..3 written into every face's shade
    Matrix4 matrix;         // object to Scene, row-major
    bool textured;
    TextureNode* texture;
    bool envTextured;
    TextureNode* envTexture;
    bool flipNormals;
    uint8_t repeatU, repeatV;
    bool mirrorU, mirrorV;
    bool swapUV;
    float offsetU, offsetV;
    uint8_t colour[4];
    bool depthPass;
    bool cullEnabled;
    bool cullFront;  // when culling: cull front faces instead of back faces
    uint8_t alphaRef;
    int8_t deformMode;
    int8_t weightChannel;
    int32_t sourceId;
};

// One drawn instance of an object.
struct RenderItem {
    SceneObject* object;
    uint8_t envPass;  // 1: the additive environment pass
    Matrix4 matrix;   // object to Scene
};

struct Scene {
    int32_t id;
    uint8_t colourFromWorld;  // the lists set no colour; the world object's is used
    SceneObject* objects;
    int32_t objectCount;
    // The two display lists every Scene is compiled into.
    uint32_t depthPassList;
    uint32_t blendPassList;
    int32_t renderItemCount;
    RenderItem* renderItems;
};

// GL blend factors by the indices of the scene and world flag words.
constexpr int sourceBlendCount = 9;
constexpr uint32_t sourceBlendFactors[sourceBlendCount] = {
    GL_ZERO,      GL_ONE,           GL_DST_COLOR,         GL_ONE_MINUS_DST_COLOR, GL_DST_ALPHA,
    GL_ONE_MINUS_DST_ALPHA, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA_SATURATE,
};
constexpr int destinationBlendCount = 8;
constexpr uint32_t destinationBlendFactors[destinationBlendCount] = {
    GL_ZERO,      GL_ONE,           GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR,
    GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA,
};
