/*
 * Encodes selection lists and scenes, choosing a different record layout for groups, deforms,
 * refinement operators and drawn objects. Optional fields leave no gap when absent: a flag word or
 * matrix flag byte goes out first and tells the reader which bytes follow, so flags and payload
 * must be derived from the same record fields. Range checks happen while writing, so after an
 * exception the ByteWriter holds a partial section and should be discarded. The record builders at
 * the end fill in the fields their type needs and leave the defaults elsewhere.
 */
#include "author/scene_writer.h"

#include "format/scene_format.h"

#include <stdexcept>
#include <string>

// Both bounds are inclusive. Returning the value lets the check wrap the argument of a write, so a
// number too large for its field throws with the field's name instead of being cut to fit.
static int checked(int value, int lo, int hi, const char* field) {
    if (value < lo || value > hi)
        throw std::invalid_argument(std::string(field) + " " + std::to_string(value) +
                                    " outside " + std::to_string(lo) + ".." + std::to_string(hi));
    return value;
}

void writeSelectionListSection(ByteWriter& w, const std::vector<std::vector<SelectionStep>>& lists) {
    w.u8(checked(int(lists.size()), 0, 255, "selection-list count"));
    for (const auto& list : lists) {
        w.u8(checked(int(list.size()), 0, 255, "selection step count"));
        for (const SelectionStep& step : list) {
            w.u8(checked(step.kind, 0, 255, "step kind"));
            w.u8(checked(step.op, 0, 255, "step op"));
            w.u16(checked(step.a, 0, 0xFFFF, "step a"));
            w.u16(checked(step.b, 0, 0xFFFF, "step b"));
            w.u16(checked(step.c, 0, 0xFFFF, "step c"));
        }
    }
}

// The optionals are tested for presence, not for value: a textureId of 0 still sets flagTextured,
// and a colour channel of 0 still sets its bit. Each presence bit promises a byte that the calling
// header writer must then supply.
uint32_t objectFlagWord(const ObjectRecord& o) {
    uint32_t flags = 0;
    if (o.wireframe) flags |= flagWireframe;
    if (o.flipNormals) flags |= flagFlipNormals;
    if (o.mirrorU) flags |= flagMirrorU;
    if (o.mirrorV) flags |= flagMirrorV;
    if (o.swapUV) flags |= flagSwapUV;
    if (o.depthPass) flags |= flagDepthPass;
    // Checking against the unshifted mask keeps an oversized index from spilling into the
    // neighbouring bits of the word.
    flags |= uint32_t(checked(o.srcBlend, 0, int(srcBlendMask), "srcBlend")) << srcBlendShift;
    flags |= uint32_t(checked(o.dstBlend, 0, int(dstBlendMask), "dstBlend")) << dstBlendShift;
    if (o.textureId) flags |= flagTextured;
    flags |= uint32_t(checked(o.textureSubId, 0, int(subIdMask), "texture sub-id"))
             << textureSubIdShift;
    if (o.envTextureId) flags |= flagEnvTextured;
    flags |= uint32_t(checked(o.envTextureSubId, 0, int(subIdMask), "env texture sub-id"))
             << envTextureSubIdShift;
    flags |= uint32_t(checked(o.shadeOverride, 0, int(shadeOverrideMask), "shadeOverride"))
             << shadeOverrideShift;
    if (o.repeatU) flags |= flagRepeatU;
    if (o.repeatV) flags |= flagRepeatV;
    if (o.offsetU) flags |= flagOffsetU;
    if (o.offsetV) flags |= flagOffsetV;
    const uint32_t colourBits[4] = {flagColourR, flagColourG, flagColourB, flagColourA};
    for (int c = 0; c < 4; ++c)
        if (o.colour[c]) flags |= colourBits[c];
    return flags;
}

// The matrix is stored by rows, with the translation in elements 3, 7 and 11 and the linear part
// in the nine indices listed below. Comparison is exact, so even a rounding residue makes the
// whole linear group present. A pure move by (0, 5, 0) sets m[7] to 5 and gives translationPresent
// alone. The bottom row is not examined. Assigning object.matrix directly leaves both presence
// flags as they were.
void setObjectMatrix(ObjectRecord& object, const Matrix4& matrix) {
    object.matrix = matrix;
    const Matrix4 identity = matrixIdentity();
    object.linearPresent = false;
    for (int index : {0, 1, 2, 4, 5, 6, 8, 9, 10})
        if (matrix.m[index] != identity.m[index]) object.linearPresent = true;
    object.translationPresent = matrix.m[3] != 0 || matrix.m[7] != 0 || matrix.m[11] != 0;
}

// An unset optional writes nothing at all; its cleared bit in the flag word tells the reader to
// skip it.
static void writeByte(ByteWriter& w, const std::optional<int>& value, const char* field) {
    if (value) w.u8(checked(*value, 0, 255, field));
}

// Groups pass withCulling as false, so cull settings on a group record are dropped rather than
// stored.
static uint8_t matrixFlags(const ObjectRecord& o, bool withCulling) {
    uint8_t flags = 0;
    if (withCulling && o.cullEnabled) flags |= matrixCullEnabled;
    if (withCulling && o.cullFront) flags |= matrixCullFront;
    if (o.linearPresent) flags |= matrixLinearPresent;
    if (o.translationPresent) flags |= matrixTranslationPresent;
    return flags;
}

// The flag word and matrix flags must lead because they decide how much of the rest exists. The
// optional bytes carry no tags, so their order here is the only thing that tells a repeat factor
// from a colour. Texture sub-ids have no byte of their own; they sit in the flag word.
static void writeCommonHeader(ByteWriter& w, const ObjectRecord& o) {
    w.u16(checked(o.id, 0, 0xFFFF, "object id"));
    w.u32(objectFlagWord(o));
    w.u8(matrixFlags(o, true));
    w.u8(checked(o.alphaRef, 0, 255, "alphaRef"));
    writeMatrix(w, 2, o.matrix, o.linearPresent, o.translationPresent);
    writeByte(w, o.repeatU, "repeatU");
    writeByte(w, o.repeatV, "repeatV");
    writeByte(w, o.offsetU, "offsetU");
    writeByte(w, o.offsetV, "offsetV");
    for (const auto& c : o.colour) writeByte(w, c, "colour");
    writeByte(w, o.textureId, "textureId");
    writeByte(w, o.envTextureId, "envTextureId");
}

// This block has a fixed layout and does not use typeParamLayout. The fractional byte of m1 and m2
// goes before the whole one, and both start angles go before both end angles.
static void writeSupershape(ByteWriter& w, const SupershapeParams& r) {
    w.u8(r.m1Frac);
    w.u8(r.m1Whole);
    for (float v : {r.n1First, r.n2First, r.n3First, r.aFirst, r.bFirst}) w.packedFloat(v, 2);
    w.u8(r.m2Frac);
    w.u8(r.m2Whole);
    for (float v : {r.n1Second, r.n2Second, r.n3Second, r.aSecond, r.bSecond}) w.packedFloat(v, 2);
    w.u8(r.spherical);
    w.packedFloat(r.torusRadius, 2);
    w.packedFloat(r.spare, 2);
    w.u8(r.growthMode);
    w.packedFloat(r.growthFactor, 2);
    w.packedFloat(r.growthRate, 2);
    w.u8(r.heightScaled);
    w.packedFloat(r.heightFactor, 2);
    w.s16(checked(r.phiStart, -32768, 32767, "phiStart"));
    w.s16(checked(r.thetaStart, -32768, 32767, "thetaStart"));
    w.s16(checked(r.phiEnd, -32768, 32767, "phiEnd"));
    w.s16(checked(r.thetaEnd, -32768, 32767, "thetaEnd"));
    w.u8(r.phiSteps);
    w.u8(r.thetaSteps);
}

static void writeTypeParams(ByteWriter& w, const ObjectRecord& o) {
    if (o.type == ObjectType::Supershape) return writeSupershape(w, o.supershape);
    static const char* const generic[4] = {"paramA", "paramB", "paramC", "paramD"};
    // The last two entries are null, and checked builds a string from the name on failure, so the
    // Sweep layout must not count more than two parameters.
    static const char* const sweep[4] = {"spine id", "profile id"};
    static const char* const scatter[4] = {"paramA", "paramB", "paramC", "source id"};
    const char* const* names = o.type == ObjectType::Sweep     ? sweep
                               : o.type == ObjectType::Scatter ? scatter
                                                               : generic;
    // The layout gives each parameter's width, and the range follows from it: 300 is rejected in a
    // one-byte field but fits a two-byte one.
    const TypeParamLayout layout = typeParamLayout(o.type);
    const int values[4] = {o.paramA, o.paramB, o.paramC, o.paramD};
    for (int k = 0; k < layout.count; ++k) {
        if (layout.bytes[k] == 1) w.u8(checked(values[k], 0, 255, names[k]));
        else w.u16(checked(values[k], 0, 0xFFFF, names[k]));
    }
}

// The counts are signed 16-bit values, hence the limit of 32767 rather than 65535. Vertex indices
// in the faces are written as given and are not compared with the vertex count.
static void writeRawMesh(ByteWriter& w, const ObjectRecord& o) {
    w.s16(checked(int(o.rawVertices.size()), 0, 32767, "raw vertex count"));
    for (const RawMeshVertex& v : o.rawVertices) {
        w.packedFloat(v.x, 2);
        w.packedFloat(v.y, 2);
        w.packedFloat(v.z, 2);
        for (int8_t n : v.normal) w.s8(n);
        w.s8(v.u);
        w.s8(v.v);
    }
    // This byte sets the stride of the face records: three indices take 6 bytes, and with faceUv
    // the six coordinate bytes make it 12.
    w.u8(o.faceUv ? 1 : 0);
    w.s16(checked(int(o.rawFaces.size()), 0, 32767, "raw face count"));
    for (const RawMeshFace& f : o.rawFaces) {
        for (int16_t v : f.v) w.s16(v);
        if (o.faceUv)
            for (uint8_t b : f.uv) w.u8(b);
    }
}

// A group has no object flag word and no alphaRef. Its matrix flags follow the id directly, and
// children are referred to by id, not by position in the scene.
static void writeGroup(ByteWriter& w, const ObjectRecord& o) {
    w.u16(checked(o.id, 0, 0xFFFF, "group id"));
    w.u8(matrixFlags(o, false));
    writeMatrix(w, 2, o.matrix, o.linearPresent, o.translationPresent);
    w.u8(checked(int(o.childIds.size()), 0, 255, "child count"));
    for (int id : o.childIds) w.u16(checked(id, 0, 0xFFFF, "child id"));
}

static void writeDeform(ByteWriter& w, const ObjectRecord& o) {
    // Only the repeat and offset bytes follow the deform header's flags.
    ObjectRecord flagsOnly = o;
    // Clearing the colours on the copy removes their presence bits. Left set, they would announce
    // colour bytes that this header never writes. The copy keeps the caller's record unchanged.
    flagsOnly.colour = {};
    w.u32(objectFlagWord(flagsOnly));
    writeByte(w, o.repeatU, "repeatU");
    writeByte(w, o.repeatV, "repeatV");
    writeByte(w, o.offsetU, "offsetU");
    writeByte(w, o.offsetV, "offsetV");
    w.u16(checked(o.sourceId, 0, 0xFFFF, "source id"));
    w.s8(checked(o.deformMode, -128, 127, "deformMode"));
    w.s8(checked(o.weightChannel, -128, 127, "weightChannel"));
    // Unlike the common header, the texture byte has a fixed place here, so an unset id is written
    // as 0 to keep the later fields aligned.
    w.u8(checked(o.textureId.value_or(0), 0, 255, "textureId"));
    w.u8(checked(o.selectionMode, 0, 255, "selectionMode"));
    w.u8(checked(o.listIndex, 0, 255, "listIndex"));
    w.s8(checked(o.stepLimit, -128, 127, "stepLimit"));
    // Modes 0 to 2 append the vector, and mode 1 adds the rotation angle after it. For other modes
    // the record ends at stepLimit, and vector and angle are ignored.
    if (o.deformMode >= 0 && o.deformMode <= 2) {
        w.packedFloat(o.vector.x, 2);
        w.packedFloat(o.vector.y, 2);
        w.packedFloat(o.vector.z, 2);
        if (o.deformMode == 1) w.packedFloat(o.angle, 2);
    }
}

void writeSceneSection(ByteWriter& w, const std::vector<SceneRecord>& scenes) {
    w.u8(checked(int(scenes.size()), 0, 255, "scene count"));
    for (const SceneRecord& scene : scenes) {
        w.u8(checked(scene.id, 0, 255, "scene id"));
        w.u8(scene.colourFromWorld ? 1 : 0);
        w.u16(checked(int(scene.objects.size()), 0, 0xFFFF, "object count"));
        for (const ObjectRecord& o : scene.objects) {
            // The type byte has to come first, since it alone tells the reader which of the record
            // layouts follows.
            w.u8(int(o.type));
            switch (o.type) {
            case ObjectType::ObjectGroup: writeGroup(w, o); break;
            case ObjectType::TextureDeform: writeDeform(w, o); break;
            case ObjectType::SubdivideLinear:
            case ObjectType::SubdivideButterfly:
            case ObjectType::Smooth:
                // These operators store a signed source id, so the limit is 32767, while a
                // deform's source id may reach 65535. They have no id field; the record's id is
                // not written.
                w.s16(checked(o.sourceId, -32768, 32767, "source id"));
                w.u8(checked(o.count, 0, 255, "count"));
                break;
            default:
                // Raw geometry goes ahead of the common header, whereas type parameters come after
                // it. Swapping the two calls would change the format.
                if (o.type == ObjectType::RawMesh) writeRawMesh(w, o);
                writeCommonHeader(w, o);
                writeTypeParams(w, o);
                break;
            }
        }
    }
}

// The matrix stays the identity with both presence flags false, so no matrix is stored unless
// setObjectMatrix or the caller changes that. paramD keeps its default of 0.
ObjectRecord primitiveObject(ObjectType type, int id, int a, int b, int c) {
    ObjectRecord o;
    o.type = type;
    o.id = id;
    o.paramA = a;
    o.paramB = b;
    o.paramC = c;
    return o;
}

ObjectRecord groupObject(int id, std::vector<int> childIds) {
    ObjectRecord o;
    o.type = ObjectType::ObjectGroup;
    o.id = id;
    o.childIds = std::move(childIds);
    return o;
}

ObjectRecord refinementObject(ObjectType type, int sourceId, int count) {
    ObjectRecord o;
    o.type = type;
    o.sourceId = sourceId;
    o.count = count;
    return o;
}
