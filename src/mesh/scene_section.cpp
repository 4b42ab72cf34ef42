// The selection-list and scene sections: every object is read, built and
// changed by its operators in section order, then each Scene is compiled.
#include "mesh/scene_section.h"

#include "format/scene_format.h"
#include "mesh/display_lists.h"
#include "mesh/mesh.h"
#include "mesh/mesh_operators.h"
#include "mesh/primitives.h"
#include "mesh/scene.h"
#include "platform/render.h"
#include "texgen/texture.h"

#include <cstdio>
#include <string>

// Returns the number of lists and hands the array over through lists, null when the count is 0.
// The caller owns the array and frees it, steps included, with releaseSelectionLists.
int readSelectionListSection(ProjectStream& stream, SelectionList** lists) {
    streamBeginSection(stream, "selection-list");
    const int count = readU8(stream);
    SelectionList* result = count > 0 ? new SelectionList[size_t(count)]() : nullptr;
    for (int i = 0; i < count; ++i) {
        streamBeginRecord(stream, "list", i);
        SelectionList& list = result[i];
        list.stepCount = readU8(stream);
        list.steps = list.stepCount > 0 ? new SelectionStep[size_t(list.stepCount)]() : nullptr;
        for (int k = 0; k < list.stepCount; ++k) {
            SelectionStep& step = list.steps[k];
            // A step is two bytes followed by three 16-bit values, and the reads must stay in this
            // order because the stream has no field markers.
            step.kind = readU8(stream);
            step.op = readU8(stream);
            step.a = readU16(stream);
            step.b = readU16(stream);
            step.c = readU16(stream);
        }
    }
    *lists = result;
    streamEndSection(stream, count);
    return count;
}

// Reads the vertices, then the faces that index them, straight into the object's mesh. readObject
// calls it before the common header is read, so it must not depend on the object's flags, matrix
// or colour.
void readRawMesh(ProjectStream& stream, SceneObject& object) {
    const int vertexCount = readS16(stream);
    // Both counts are signed 16-bit values; a negative one makes its loop run zero times.
    for (int i = 0; i < vertexCount; ++i) {
        // Declarators are initialised from left to right, which gives x, y, z in stream order.
        // Calls written directly as addVertex arguments could run in another order.
        const float x = readPackedFloat(stream, 2), y = readPackedFloat(stream, 2),
                    z = readPackedFloat(stream, 2);
        float normal[3];
        for (float& n : normal) n = float(readS8(stream) / rawNormalScale);
        const float u = float(readS8(stream) / rawNormalScale);
        const float v = float(readS8(stream) / rawNormalScale);
        addVertex(object, x, y, z, u, v);
        // The reference is taken only after addVertex, since a growth moves the whole array and
        // would leave an earlier reference dangling.
        MeshVertex& vertex = object.vertices[object.vertexCount - 1];
        // The stored normal goes into both fields as read, without being normalised here.
        vertex.normal = vertex.normalSum = {normal[0], normal[1], normal[2]};
    }
    // One byte decides for the whole mesh whether each face record carries six extra bytes of
    // corner coordinates.
    const bool faceUv = readU8(stream) != 0;
    const int faceCount = readS16(stream);
    for (int i = 0; i < faceCount; ++i) {
        int corners[3];
        for (int& c : corners) c = readS16(stream);
        uint8_t uv[6] = {};
        // These bytes are consumed before the corners are checked, so that a rejected face still
        // leaves the stream at the start of the next one.
        if (faceUv) readBytes(stream, uv, sizeof uv);
        bool inRange = true;
        for (int c : corners) inRange = inRange && c >= 0 && c < object.vertexCount;
        if (!inRange) {
            streamError(stream, "raw mesh face " + std::to_string(i) +
                                    " names a vertex outside 0.." +
                                    std::to_string(object.vertexCount - 1));
            // The bad face is dropped and reading goes on, so object.faceCount can end up below
            // the stored count. New faces are therefore addressed through object.faceCount - 1 and
            // not through i.
            continue;
        }
        // Shade 2 makes the face smooth, and the three ones mark all its edges visible.
        addShadedFace(object, corners[0], corners[1], corners[2], 2, 1, 1, 1);
        if (faceUv) {
            MeshFace& face = object.faces[object.faceCount - 1];
            // The bytes run u, v for each corner in turn: corner 1's v (k = 1, c = 1) is byte 3.
            // They go into uv, the drawn coordinates, and not into uvBase, because buildPrimitive
            // leaves out the coordinate transform for a RawMesh.
            for (int k = 0; k < 3; ++k)
                for (int c = 0; c < 2; ++c)
                    face.uv[k][c] = float(uv[2 * k + c] / rawFaceUvScale);
        }
    }
}

namespace {

// What the whole section has built so far, against its limits.
struct SectionBudget {
    // Running total over all Scenes of the section; spend adds to it after a mesh has been built
    // or refined.
    int64_t vertices = 0;
    // Sum of the face counts that checkRenderItems gives for the Scenes, counted per drawn
    // instance.
    int64_t primitives = 0;
    bool exhausted = false;  // nothing more is generated or refined
};

// What one object record needs besides the stream.
struct SceneReader {
    ProjectStream& stream;
    Scene& scene;
    TextureNode* textures;
    SelectionList* lists;
    int listCount;
    // A reference, because a new reader is made for each Scene while the totals must carry over
    // from one to the next.
    SectionBudget& budget;

    // Charges vertices that already exist, so it cannot stop the mesh at hand; it sets exhausted,
    // which readObject and readRefinement test before they build more.
    void spend(int64_t vertices) {
        // A checked load also counts the memory: each vertex comes with about
        // two faces, three edges and its edge-list entries.
        constexpr int64_t bytesPerVertex =
            sizeof(MeshVertex) + 2 * sizeof(MeshFace) + 3 * sizeof(MeshEdge) + 6 * sizeof(int32_t);
        // Once exhausted is set the short circuit skips streamSpend, so the memory budget is not
        // charged or reported again.
        if (!budget.exhausted && !streamSpend(stream, BudgetMemory, vertices * bytesPerVertex,
                                              "the object's mesh"))
            budget.exhausted = true;
        budget.vertices += vertices;
        // Reaching the limit exactly is still allowed. The test of exhausted keeps the error to a
        // single report, and suppresses it when the memory budget ran out first.
        if (budget.vertices > maxSectionVertices && !budget.exhausted) {
            budget.exhausted = true;
            error("the section builds more than " + std::to_string(maxSectionVertices) +
                  " vertices");
        }
    }

    void warn(const std::string& message) { streamWarn(stream, message); }
    void error(const std::string& message) { streamError(stream, message); }

    // Bits 0..23 of a flag word. drawn: the object is drawn, so a blend index
    // outside its table matters.
    void applyFlagWord(SceneObject& object, uint32_t flags, bool drawn) {
        // The targets of these masks are bool, so any non-zero result becomes true wherever the
        // bit lies; an 8-bit target would lose the high bits.
        object.wireframe = flags & flagWireframe;
        object.flipNormals = flags & flagFlipNormals;
        object.mirrorU = flags & flagMirrorU;
        object.mirrorV = flags & flagMirrorV;
        object.swapUV = flags & flagSwapUV;
        object.depthPass = flags & flagDepthPass;
        const uint32_t src = (flags >> srcBlendShift) & srcBlendMask;
        // Index 6, for instance, selects GL_SRC_ALPHA; 9 and above lie past the table and fall
        // back to GL_ONE.
        if (src < uint32_t(sourceBlendCount)) {
            object.srcBlend = sourceBlendFactors[src];
        } else {
            object.srcBlend = GL_ONE;
            if (drawn)
                warn("source blend index " + std::to_string(src) + " outside 0..8, GL_ONE used");
        }
        // There is no range check here, so dstBlendMask must not let through more than 7, the last
        // index of the table.
        object.dstBlend = destinationBlendFactors[(flags >> dstBlendShift) & dstBlendMask];
        object.textured = flags & flagTextured;
        object.envTextured = flags & flagEnvTextured;
        object.shadeOverride = int32_t((flags >> shadeOverrideShift) & shadeOverrideMask);
    }

    // Each byte is in the stream only when its flag is set, in exactly this order. A missing one
    // leaves the default from readObject: repeat 1, offset 0.
    void readOffsetBytes(SceneObject& object, uint32_t flags) {
        if (flags & flagRepeatU) object.repeatU = readU8(stream);
        if (flags & flagRepeatV) object.repeatV = readU8(stream);
        if (flags & flagOffsetU) object.offsetU = float(readU8(stream) / offsetByteScale);
        if (flags & flagOffsetV) object.offsetV = float(readU8(stream) / offsetByteScale);
    }

    // Returns null after a warning. The object's textured or envTextured flag stays set in that
    // case, so the flag alone does not prove that there is a texture.
    TextureNode* lookUpTexture(int id, int subId, const char* what) {
        TextureNode* texture = findTexture(id, subId, textures);
        if (!texture)
            warn(std::string(what) + " (id " + std::to_string(id) + ", sub-id " +
                 std::to_string(subId) + ") not found");
        return texture;
    }

    // Reads the part shared by all drawn types. The flag words say which optional fields follow,
    // so a read added, dropped or moved here shifts everything after it in the stream.
    void readCommonHeader(SceneObject& object) {
        object.id = readU16(stream);
        const uint32_t flags = readU32(stream);
        const uint8_t matrixFlags = readU8(stream);
        object.alphaRef = readU8(stream);
        readMatrix(stream, 2, object.matrix, matrixFlags & matrixLinearPresent,
                   matrixFlags & matrixTranslationPresent);
        object.cullEnabled = matrixFlags & matrixCullEnabled;
        object.cullFront = matrixFlags & matrixCullFront;
        applyFlagWord(object, flags, true);
        readOffsetBytes(object, flags);
        // Channels without a flag keep the 255 set by readObject: with only flagColourG set and a
        // byte of 128, the colour is (255, 128, 255, 255).
        const uint32_t colourBits[4] = {flagColourR, flagColourG, flagColourB, flagColourA};
        for (int c = 0; c < 4; ++c)
            if (flags & colourBits[c]) object.colour[c] = readU8(stream);
        if (flags & flagTextured) {
            // The id is a byte in the stream, but the sub-id was packed into the flag word that
            // was read earlier.
            const int id = readU8(stream);
            object.texture = lookUpTexture(id, (flags >> textureSubIdShift) & subIdMask,
                                           "texture, drawn untextured:");
        }
        if (flags & flagEnvTextured) {
            const int id = readU8(stream);
            object.envTexture = lookUpTexture(id, (flags >> envTextureSubIdShift) & subIdMask,
                                              "environment texture, no environment pass:");
        }
    }

    // Searches the Scene while it is still being filled. Objects further on hold id 0 until they
    // are read, so a non-zero id finds only what came earlier in the section; sources must precede
    // their users.
    SceneObject* lookUpObject(int id, const char* role) {
        SceneObject* object = findObject(scene, id);
        if (!object) warn(std::string(role) + " id " + std::to_string(id) + " is not in the scene");
        return object;
    }

    // The record is allocated here and owned by the object; releaseSceneSection deletes it.
    void readSupershape(SceneObject& object) {
        SupershapeParams* r = new SupershapeParams{};
        auto pf = [this] { return readPackedFloat(stream, 2); };
        // The fraction byte comes before the whole byte, the reverse of the struct. Bytes 51 and 3
        // give m = 3 + 51 / 255 = 3.2.
        r->m1Frac = readU8(stream);
        r->m1Whole = readU8(stream);
        // The comma operator evaluates from left to right, so the five values are taken in stream
        // order.
        r->n1First = pf(), r->n2First = pf(), r->n3First = pf(), r->aFirst = pf(), r->bFirst = pf();
        r->m2Frac = readU8(stream);
        r->m2Whole = readU8(stream);
        r->n1Second = pf(), r->n2Second = pf(), r->n3Second = pf(), r->aSecond = pf();
        r->bSecond = pf();
        r->spherical = readU8(stream);
        r->torusRadius = pf();
        r->spare = pf();
        r->growthMode = readU8(stream);
        r->growthFactor = pf();
        r->growthRate = pf();
        r->heightScaled = readU8(stream);
        r->heightFactor = pf();
        // The stream holds both starts and then both ends, whereas the struct pairs start and end
        // by angle.
        r->phiStart = readS16(stream);
        r->thetaStart = readS16(stream);
        r->phiEnd = readS16(stream);
        r->thetaEnd = readS16(stream);
        r->phiSteps = readU8(stream);
        r->thetaSteps = readU8(stream);
        object.supershape = r;
    }

    void readTypeParams(SceneObject& object) {
        if (object.type == ObjectType::Supershape) return readSupershape(object);
        const TypeParamLayout layout = typeParamLayout(object.type);
        if (layout.count == 0) return;
        // Room for four values, so a layout's count must not exceed 4.
        int32_t values[4] = {};
        for (int k = 0; k < layout.count; ++k)
            values[k] = layout.bytes[k] == 1 ? readU8(stream) : readU16(stream);
        // A Sweep's values are object ids, resolved at once into pointers; the early return keeps
        // the numbers out of paramA and paramB.
        if (object.type == ObjectType::Sweep) {
            object.spine = lookUpObject(values[0], "sweep spine");
            object.profile = lookUpObject(values[1], "sweep profile");
            return;
        }
        int32_t* params[4] = {&object.paramA, &object.paramB, &object.paramC, &object.paramD};
        for (int k = 0; k < layout.count; ++k) *params[k] = values[k];
        // paramD keeps the source's id while paramE gets the pointer, null after a warning if the
        // id is unknown.
        if (object.type == ObjectType::Scatter)
            object.paramE = lookUpObject(object.paramD, "scatter source");
    }

    // A group has its own short record: id, matrix and child ids, with no flag word, colour or
    // texture.
    void readGroup(SceneObject& object) {
        object.id = readU16(stream);
        const uint8_t matrixFlags = readU8(stream);
        readMatrix(stream, 2, object.matrix, matrixFlags & matrixLinearPresent,
                   matrixFlags & matrixTranslationPresent);
        object.paramA = readU8(stream);
        object.childIds = new int32_t[size_t(object.paramA) + 1]();
        object.children = new SceneObject*[size_t(object.paramA) + 1]();
        for (int c = 0; c < object.paramA; ++c) {
            object.childIds[c] = readU16(stream);
            // No warning for null here, because a child may be read later in the section.
            // checkScene looks the ids up again when all objects are known.
            object.children[c] = findObject(scene, object.childIds[c]);
        }
    }

    // Reads the whole record before judging it, so that a skipped operator still leaves the stream
    // at the next object. The operator then runs at once, on the source as earlier records have
    // left it.
    void readDeform(SceneObject& object) {
        const uint32_t flags = readU32(stream);
        // The operator itself is not drawn, so an unknown source blend index passes without a
        // warning.
        applyFlagWord(object, flags, false);
        readOffsetBytes(object, flags);
        object.sourceId = readU16(stream);
        object.deformMode = readS8(stream);
        object.weightChannel = readS8(stream);
        const int textureId = readU8(stream);
        object.paramA = readU8(stream);  // selection mode
        object.paramB = readU8(stream);  // selection-list index
        object.paramC = readS8(stream);  // step limit
        Vector3 vector{0, 0, 0};
        float angle = 0;
        // The vector is stored only for modes 0 to 2, and the angle only for mode 1. Any other
        // mode has no such bytes, and reading them would eat into the next record.
        if (object.deformMode >= 0 && object.deformMode <= 2) {
            vector.x = readPackedFloat(stream, 2);
            vector.y = readPackedFloat(stream, 2);
            vector.z = readPackedFloat(stream, 2);
            if (object.deformMode == 1) angle = readPackedFloat(stream, 2);
        }
        const int subId = (flags >> textureSubIdShift) & subIdMask;
        // Calls findTexture directly, since a missing texture is reported below together with the
        // operator's other settings.
        object.texture = findTexture(textureId, subId, textures);

        // Operators that cannot run are skipped and reported.
        SceneObject* source = lookUpObject(object.sourceId, "deform source");
        const char* problem = nullptr;
        // paramB came from an unsigned byte, so only the upper bound needs testing.
        const SelectionList* list =
            object.paramB < listCount ? &lists[object.paramB] : nullptr;
        // The order of the tests matters: pixels is read only once the texture is known to exist,
        // and stepCount only once the list is. With three steps, limits -1, 0, 1 and 2 pass and 3
        // is refused.
        if (!object.texture) problem = "its texture is not found";
        else if (!object.texture->pixels) problem = "its texture keeps no pixels";
        else if (object.weightChannel < 0 || object.weightChannel > 4)
            problem = "its weight channel is outside 0..4";
        else if (object.paramA != 0 && !list) problem = "its selection list does not exist";
        else if (object.paramA != 0 && (object.paramC < -1 || object.paramC >= list->stepCount))
            problem = "its step limit is outside -1 and the list's steps";
        if (problem) {
            warn(std::string("texture deform skipped: ") + problem + " (texture id " +
                 std::to_string(textureId) + ", sub-id " + std::to_string(subId) +
                 ", weight channel " + std::to_string(object.weightChannel) + ", list " +
                 std::to_string(object.paramB) + ", step limit " + std::to_string(object.paramC) +
                 ")");
            return;
        }
        // lookUpObject has already warned about the missing source.
        if (!source) return;
        TextureDeform(*source, *object.texture, uvTransformOf(object), object.paramA, list,
                      object.paramC, object.deformMode, object.weightChannel, vector, angle);
    }

    // Runs up to paramB passes over the source, checking the budgets before each pass. Stopping
    // early keeps the passes already made.
    void readRefinement(SceneObject& object) {
        object.sourceId = readS16(stream);
        object.paramB = readU8(stream);  // repeat count
        SceneObject* source = lookUpObject(object.sourceId, "operator source");
        if (!source) return;
        for (int n = 0; n < object.paramB && !budget.exhausted; ++n) {
            // Counted afresh for each pass because a split enlarges the mesh: a closed one with 8
            // vertices, 12 faces and 18 edges costs 38, and after one split 26 + 48 + 72 = 146.
            // Widening the first term keeps the sum in 64 bits.
            const int64_t work =
                int64_t(source->vertexCount) + source->faceCount + source->edgeCount;
            if (!streamSpend(stream, BudgetMeshWork, work,
                             object.type == ObjectType::Smooth ? "smoothing" : "subdivision")) {
                budget.exhausted = true;
                return;
            }
            // Smoothing only moves vertices, so it needs neither the size check nor a charge for
            // new ones.
            if (object.type == ObjectType::Smooth) {
                smoothOnce(*source);
                continue;
            }
            // A split makes a vertex per edge and four faces per face.
            if (int64_t(source->faceCount) * 4 > maxMeshFaces ||
                int64_t(source->vertexCount) + source->edgeCount > maxMeshVertices) {
                // Either limit leads here. A source with 600000 faces would grow to 2400000, above
                // maxMeshFaces (2097152).
                error("subdivision pass " + std::to_string(n + 1) + " of " +
                      std::to_string(object.paramB) + " would exceed " +
                      std::to_string(maxMeshFaces) + " faces");
                // Ends this operator only; exhausted stays unset, so later objects are still
                // built.
                return;
            }
            // Only the growth is charged, as the source's earlier vertices were counted when they
            // were made: going from 8 to 26 spends 18.
            const int before = source->vertexCount;
            subdivide(*source, object.type == ObjectType::SubdivideLinear);
            spend(source->vertexCount - before);
        }
    }

    // Reads one record and builds or applies it immediately, since later records may use the
    // result.
    void readObject(SceneObject& object) {
        object.type = ObjectType(readU8(stream));
        // A RawMesh stores its geometry between the type byte and the common header, so it has to
        // be read first.
        if (object.type == ObjectType::RawMesh) {
            readRawMesh(stream, object);
            spend(object.vertexCount);
        }
        // The defaults must be in place before any header is read, because the readers overwrite
        // only the fields whose flags are set.
        object.repeatU = object.repeatV = 1;
        object.offsetU = object.offsetV = 0;
        for (uint8_t& c : object.colour) c = 255;
        object.matrix = matrixIdentity();
        // Groups and operators have their own record layouts and build no mesh for themselves, so
        // they return before the common header.
        switch (object.type) {
        case ObjectType::ObjectGroup: readGroup(object); return;
        case ObjectType::TextureDeform: readDeform(object); return;
        case ObjectType::SubdivideLinear:
        case ObjectType::SubdivideButterfly:
        case ObjectType::Smooth: readRefinement(object); return;
        default: break;
        }
        readCommonHeader(object);
        readTypeParams(object);
        // Tested only after the full record has been read, which keeps the following records
        // aligned. A RawMesh keeps the geometry it has already read; other types stay empty.
        if (budget.exhausted) {
            if (object.type != ObjectType::RawMesh) object.vertexCount = object.faceCount = 0;
            return;
        }
        // Must come after readTypeParams, which supplies the sizes, source objects and supershape
        // record that the generators work from.
        const PrimitiveStatus status = buildPrimitive(object);
        spend(object.vertexCount);
        switch (status) {
        case PrimitiveStatus::Built: break;
        case PrimitiveStatus::BelowMinimum:
            warn("type " + std::to_string(int(object.type)) +
                 " parameters below the minimum, nothing built");
            break;
        case PrimitiveStatus::TooLarge:
            error("type " + std::to_string(int(object.type)) + " would build more than " +
                  std::to_string(maxMeshVertices) + " vertices");
            break;
        }
    }

    // Group children are looked up when the Scene is compiled, so they are
    // checked once every object is known. False: the Scene is not compiled.
    bool checkScene() {
        // A missing child is only a warning and does not by itself keep the Scene from being
        // compiled.
        for (int j = 0; j < scene.objectCount; ++j) {
            const SceneObject& object = scene.objects[j];
            if (object.type != ObjectType::ObjectGroup) continue;
            for (int c = 0; c < object.paramA; ++c)
                if (findObjectIndex(scene, object.childIds[c]) < 0)
                    warn("group id " + std::to_string(object.id) + " child id " +
                         std::to_string(object.childIds[c]) + " is not in the scene");
        }
        const RenderItemCheck check = checkRenderItems(scene);
        if (check.cyclic) error("a group contains itself; the scene is not drawn");
        else if (check.tooDeep)
            error("groups nested deeper than " + std::to_string(maxGroupDepth) +
                  "; the scene is not drawn");
        else if (!check.usable())
            error("groups expand to " + std::to_string(check.itemCount) + " instances and " +
                  std::to_string(check.faceCount) + " primitives; the scene is not drawn");
        if (!check.usable()) return false;
        // Added before the test and not taken back, so once the limit is passed the later Scenes
        // of the section are refused as well.
        budget.primitives += check.faceCount;
        if (budget.primitives > maxSectionPrimitives) {
            error("the section's display lists would hold more than " +
                  std::to_string(maxSectionPrimitives) + " primitives; the scene is not drawn");
            return false;
        }
        return true;
    }
};

}  // namespace

// Returns the number of Scenes and hands over the array, to be freed with releaseSceneSection. The
// objects keep pointers into textures, so the textures have to be loaded first and outlive the
// Scenes.
int readSceneSection(ProjectStream& stream, Scene** scenes, TextureNode* textures,
                     SelectionList* lists, int listCount) {
    streamBeginSection(stream, "scene");
    const int sceneCount = readU8(stream);
    Scene* result = sceneCount > 0 ? new Scene[size_t(sceneCount)]() : nullptr;
    // Static, so the text remains valid after the function returns; each Scene overwrites it.
    static char objectKind[32];
    // One budget for all Scenes, so a heavy Scene leaves less for those after it.
    SectionBudget budget;
    for (int i = 0; i < sceneCount; ++i) {
        streamBeginRecord(stream, "scene", i);
        Scene& scene = result[i];
        scene.id = readU8(stream);
        scene.colourFromWorld = readU8(stream);
        int objectCount = readU16(stream);
        // The most objects the remaining bytes could describe. Capping the count before the
        // allocation keeps a damaged count from reserving a huge array.
        const size_t most = streamRemaining(stream) / minObjectRecordBytes;
        if (size_t(objectCount) > most) {
            streamError(stream, "object count " + std::to_string(objectCount) +
                                    " does not fit in the bytes left");
            objectCount = int(most);
        }
        scene.objectCount = objectCount;
        // Sized once and never grown, so the object pointers kept by sweeps, scatters and groups
        // stay valid. The zero fill also matters for release, which frees every pointer field
        // whether or not its record set it.
        scene.objects = new SceneObject[size_t(objectCount) + 1]();
        scene.depthPassList = render.genLists(1);
        scene.blendPassList = render.genLists(1);
        SceneReader reader{stream, scene, textures, lists, listCount, budget};
        std::snprintf(objectKind, sizeof objectKind, "scene %d object", i);
        for (int j = 0; j < objectCount; ++j) {
            streamBeginRecord(stream, objectKind, j);
            reader.readObject(scene.objects[j]);
        }
        // Returns from the last object to the Scene as the current record, so that messages from
        // checkScene are reported against the Scene.
        streamBeginRecord(stream, "scene", i);
        // A Scene that is not compiled keeps its two list names empty, and
        // calling them draws nothing.
        if (reader.checkScene()) compileSceneLists(scene);
        // Covers the last twentieth of the load: with four Scenes the reports are 0.95, 0.9625,
        // 0.975 and 0.9875. The cast to double prevents an integer division that would always give
        // 0.
        streamReportProgress(stream, float(0.95 + 0.05 * double(i) / sceneCount));
    }
    *scenes = result;
    streamEndSection(stream, sceneCount);
    return sceneCount;
}

void releaseSelectionLists(SelectionList* lists, int listCount) {
    // steps is null for a list without steps, which delete[] accepts.
    for (int i = 0; i < listCount; ++i) delete[] lists[i].steps;
    delete[] lists;
}

// Frees what the objects and Scenes own. Spine, profile, source and child objects are only pointed
// to and go with the objects array, and textures are not released here.
void releaseSceneSection(Scene* scenes, int sceneCount) {
    for (int i = 0; i < sceneCount; ++i) {
        Scene& scene = scenes[i];
        // Zero is not a valid display list name in GL, so it marks a list that was never reserved.
        if (scene.depthPassList) render.deleteLists(scene.depthPassList, 1);
        if (scene.blendPassList) render.deleteLists(scene.blendPassList, 1);
        // The array has one zeroed object past the count.
        for (int j = 0; j <= scene.objectCount; ++j) {
            SceneObject& object = scene.objects[j];
            // The mesh must go before the objects array, which holds the only pointers to it.
            releaseMesh(object);
            delete[] object.childIds;
            delete[] object.children;
            delete object.supershape;
        }
        delete[] scene.objects;
        delete[] scene.renderItems;
    }
    delete[] scenes;
}
