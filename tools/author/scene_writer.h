// The selection-list and scene sections in stream form: the exact inverse of
// the scene readers.
#pragma once

#include "author/byte_writer.h"
#include "mesh/scene.h"

#include <array>
#include <optional>
#include <vector>

void writeSelectionListSection(ByteWriter& w, const std::vector<std::vector<SelectionStep>>& lists);

struct RawMeshVertex {
    float x, y, z;        // written as pf2
    int8_t normal[3];     // value * 127
    int8_t u, v;          // value * 127
};

struct RawMeshFace {
    int16_t v[3];
    uint8_t uv[6];  // per corner u, v (value * 256); written when the mesh has faceUv
};

// One object record. Which fields are written depends on the type: the
// common header and the type parameters for drawn types, the group header for
// ObjectGroup, the deform header for TextureDeform, sourceId and count for the
// subdivision and smoothing operators.
struct ObjectRecord {
    ObjectType type = ObjectType::Cube;
    int id = 0;

    // Flag word (common header; the deform header stores the same bits).
    bool wireframe = false, flipNormals = false, mirrorU = false, mirrorV = false, swapUV = false;
    bool depthPass = true;
    int srcBlend = 1;  // indices into the blend-factor tables: GL_ONE
    int dstBlend = 0;  // GL_ZERO
    int shadeOverride = 0;
    std::optional<int> textureId;  // the deform header always writes one (0 if unset)
    int textureSubId = 0;
    std::optional<int> envTextureId;
    int envTextureSubId = 0;
    // Optional bytes: repeat factors, offsets in 255ths, colour channels.
    std::optional<int> repeatU, repeatV, offsetU, offsetV;
    std::array<std::optional<int>, 4> colour;

    // matrixFlags and matrix (common and group headers).
    bool cullEnabled = false, cullFront = false;
    int alphaRef = 0;
    Matrix4 matrix = matrixIdentity();
    bool linearPresent = false, translationPresent = false;

    // Type parameters: counts and flags by type; Sweep: paramA spine id,
    // paramB profile id; Scatter: paramD source id.
    int paramA = 0, paramB = 0, paramC = 0, paramD = 0;
    SupershapeParams supershape{};

    // RawMesh.
    std::vector<RawMeshVertex> rawVertices;
    bool faceUv = false;
    std::vector<RawMeshFace> rawFaces;

    // ObjectGroup.
    std::vector<int> childIds;

    // TextureDeform (selectionMode, listIndex, stepLimit) and the operators
    // (sourceId; count for 101..103).
    int sourceId = 0;
    int count = 1;
    int deformMode = 2, weightChannel = 0;
    int selectionMode = 0, listIndex = 0, stepLimit = -1;
    Vector3 vector{0, 0, 0};  // scale, rotation axis or offset
    float angle = 0;          // rotation only
};

struct SceneRecord {
    int id = 0;
    bool colourFromWorld = false;
    std::vector<ObjectRecord> objects;
};

// Throws std::invalid_argument when a value does not fit its field.
void writeSceneSection(ByteWriter& w, const std::vector<SceneRecord>& scenes);

// The flag word an object's fields give (presence bits included).
uint32_t objectFlagWord(const ObjectRecord& object);

// Sets the matrix and writes only the groups that differ from the identity.
void setObjectMatrix(ObjectRecord& object, const Matrix4& matrix);

// Records for the common cases.
ObjectRecord primitiveObject(ObjectType type, int id, int a = 0, int b = 0, int c = 0);
ObjectRecord groupObject(int id, std::vector<int> childIds);
// SubdivideLinear, SubdivideButterfly or Smooth, count times on sourceId.
ObjectRecord refinementObject(ObjectType type, int sourceId, int count);
