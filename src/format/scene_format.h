// Byte layout of the selection-list and scene sections, shared by the
// readers and the writer.
#pragma once

#include <cstdint>

// The type byte of an object record. Values without a generator (8, 9,
// 15..99, 104..255) read the common header and get no geometry.
enum class ObjectType : uint8_t {
    Cube = 0,
    Sphere = 1,
    Cylinder = 2,
    Cone = 3,
    Grid = 4,
    ArcPath = 5,
    LinePath = 6,
    Sweep = 7,
    Ring = 10,
    ObjectGroup = 11,
    RawMesh = 12,
    Scatter = 13,
    Supershape = 14,
    TextureDeform = 100,
    SubdivideLinear = 101,
    SubdivideButterfly = 102,
    Smooth = 103,
};

// The small integer parameters of the primitive types, after the common
// header and in the order paramA, paramB, ...: each is one byte or a
// little-endian 16-bit word. Sweep's two words are the spine's and the
// profile's object ids, Scatter's last one its source object's id;
// Supershape's parameters have a layout of their own.
struct TypeParamLayout {
    int count;
    int bytes[4];
};
constexpr TypeParamLayout typeParamLayout(ObjectType type) {
    switch (type) {
    case ObjectType::Sphere:
    case ObjectType::Grid:
    case ObjectType::Ring: return {2, {1, 1}};
    case ObjectType::Cylinder:
    case ObjectType::Cone: return {3, {1, 1, 1}};
    case ObjectType::ArcPath: return {2, {1, 2}};
    case ObjectType::LinePath: return {1, {1}};
    case ObjectType::Sweep: return {2, {2, 2}};
    case ObjectType::Scatter: return {4, {2, 1, 2, 2}};
    default: return {0, {}};
    }
}

// Selection step: kind u8, op u8, a u16, b u16, c u16.
constexpr int selectionStepBytes = 8;

// Flag word of the common header (bits 0..23 also in the deform header).
constexpr uint32_t flagWireframe = 1u << 0;
constexpr uint32_t flagFlipNormals = 1u << 1;
constexpr uint32_t flagMirrorU = 1u << 2;
constexpr uint32_t flagMirrorV = 1u << 3;
constexpr uint32_t flagSwapUV = 1u << 4;
constexpr uint32_t flagDepthPass = 1u << 5;
constexpr int srcBlendShift = 7;  // 4 bits
constexpr uint32_t srcBlendMask = 0xF;
constexpr int dstBlendShift = 11;  // 3 bits
constexpr uint32_t dstBlendMask = 0x7;
constexpr uint32_t flagTextured = 1u << 14;  // a textureId byte follows
constexpr int textureSubIdShift = 15;        // 3 bits
constexpr uint32_t flagEnvTextured = 1u << 18;  // an envTextureId byte follows
constexpr int envTextureSubIdShift = 19;        // 3 bits
constexpr uint32_t subIdMask = 0x7;
constexpr int shadeOverrideShift = 22;  // 2 bits
constexpr uint32_t shadeOverrideMask = 0x3;
// Presence bits of the optional bytes, in the order the bytes follow
// (the two texture bytes come after these eight).
constexpr uint32_t flagRepeatU = 1u << 24;
constexpr uint32_t flagRepeatV = 1u << 25;
constexpr uint32_t flagOffsetU = 1u << 26;
constexpr uint32_t flagOffsetV = 1u << 27;
constexpr uint32_t flagColourR = 1u << 28;
constexpr uint32_t flagColourG = 1u << 29;
constexpr uint32_t flagColourB = 1u << 30;
constexpr uint32_t flagColourA = 1u << 31;

// matrixFlags of the common and group headers.
constexpr uint8_t matrixCullEnabled = 1 << 0;
constexpr uint8_t matrixCullFront = 1 << 1;
constexpr uint8_t matrixLinearPresent = 1 << 2;
constexpr uint8_t matrixTranslationPresent = 1 << 3;

// RawMesh block: a vertex is x, y, z pf2, then normal and uv as signed bytes.
constexpr int rawVertexBytes = 11;
constexpr int rawFaceBytes = 6;       // three int16 indices
constexpr int rawFaceUvBytes = 6;     // and, with faceUvFlag, u, v per corner
constexpr double rawNormalScale = 127;  // normal and vertex uv bytes / 127
constexpr double rawFaceUvScale = 256;  // face uv bytes / 256
constexpr double offsetByteScale = 255;  // offsetU, offsetV bytes / 255

// Smallest object records: a subdivision or smoothing operator is a type
// byte, an int16 source id and a count.
constexpr int minObjectRecordBytes = 4;
