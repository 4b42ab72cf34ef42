/*
 * Builds the vertex, face and edge arrays of a SceneObject and derives its normals and texture
 * coordinates. Vertices have to be added before the faces that name them by index; addFace then
 * registers three edges through addEdge, which uses the vertices' own edge lists to find an edge
 * that already exists. The arrays come from calloc and malloc, so releaseMesh returns them with
 * free. Positions and texture coordinates keep a base copy, from which the current values can be
 * recalculated repeatedly.
 */
#include "mesh/mesh.h"

#include "texgen/texture.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <new>

// An allocation outside operator new that fails takes operator new's path:
// the installed new-handler decides (the shell's reports and ends the
// process; one that returns has freed memory, so the caller tries again),
// and without one the failure is std::bad_alloc.
static void allocationFailed() {
    const std::new_handler handler = std::get_new_handler();
    if (!handler) throw std::bad_alloc();
    handler();
}

// Grows a record array to 2 * capacity + 20 zero-filled records when full.
template <typename T>
static void growIfFull(T*& array, int32_t count, int32_t& capacity) {
    if (count < capacity) return;
    // Capacity goes 0, 20, 60, 140. Growing moves the array, so references into it must be taken
    // after this call. Records are copied bytewise, and a vertex's edgeList pointer moves with it.
    int32_t newCapacity = 2 * capacity + 20;
    T* grown;
    while (!(grown = static_cast<T*>(std::calloc(size_t(newCapacity), sizeof(T)))))
        allocationFailed();
    if (count > 0) std::memcpy(grown, array, sizeof(T) * size_t(count));
    std::free(array);
    array = grown;
    capacity = newCapacity;
}

static void appendToEdgeList(MeshVertex& vertex, int32_t edge) {
    if (vertex.edgeCount == vertex.edgeCapacity) {
        // Doubles from 6 to 12 to 24; the 6 also serves a vertex that has no list yet.
        int32_t newCapacity = vertex.edgeCapacity > 0 ? 2 * vertex.edgeCapacity : 6;
        int32_t* grown;
        while (!(grown = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * size_t(newCapacity)))))
            allocationFailed();
        if (vertex.edgeCount > 0)
            std::memcpy(grown, vertex.edgeList, sizeof(int32_t) * size_t(vertex.edgeCount));
        std::free(vertex.edgeList);
        vertex.edgeList = grown;
        vertex.edgeCapacity = newCapacity;
    }
    vertex.edgeList[vertex.edgeCount++] = edge;
}

void releaseMesh(SceneObject& object) {
    // Runs to the capacity and not the count; slots not yet used are zero-filled, and freeing a
    // null edgeList does nothing. With pointers and counts reset below, the object can be released
    // again or rebuilt.
    for (int i = 0; i < object.vertexCapacity; ++i) std::free(object.vertices[i].edgeList);
    std::free(object.vertices);
    std::free(object.faces);
    std::free(object.edges);
    object.vertices = nullptr;
    object.faces = nullptr;
    object.edges = nullptr;
    object.vertexCount = object.vertexCapacity = 0;
    object.faceCount = object.faceCapacity = 0;
    object.edgeCount = object.edgeCapacity = 0;
}

void addVertex(SceneObject& object, float x, float y, float z, float u, float v) {
    growIfFull(object.vertices, object.vertexCount, object.vertexCapacity);
    // Taken after growIfFull, which may have moved the array.
    MeshVertex& vertex = object.vertices[object.vertexCount];
    vertex = MeshVertex{};
    vertex.base = vertex.pos = {x, y, z};
    vertex.uv[0] = vertex.uvCopy[0] = u;
    vertex.uv[1] = vertex.uvCopy[1] = v;
    while (!(vertex.edgeList = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * 6))))
        allocationFailed();
    vertex.edgeCapacity = 6;
    object.vertexCount++;
}

int addEdge(SceneObject& object, int a, int b, int face, uint8_t visible) {
    growIfFull(object.edges, object.edgeCount, object.edgeCapacity);
    // Ordering the ends makes the pair independent of direction: 3 to 1 and 1 to 3 are both stored
    // as lo 1, hi 3.
    const int lo = a < b ? a : b, hi = a < b ? b : a;
    // The edge array holds each vertex pair at most once, and every edge is
    // in the lists of both its vertices, so looking through lo's list finds
    // exactly the edge a backward search of the whole array would find,
    // without that search's quadratic cost on large meshes.
    const MeshVertex& loVertex = object.vertices[lo];
    for (int k = loVertex.edgeCount - 1; k >= 0; --k) {
        const int index = loVertex.edgeList[k];
        if (index < 0 || index >= object.edgeCount) continue;
        MeshEdge& edge = object.edges[index];
        if (edge.lo == lo && edge.hi == hi) {
            // A second face on the edge takes the face1 slot, which was -1 until then; a further
            // one replaces it. The edge stays visible if any of its faces marked it so.
            edge.face1 = face;
            edge.visible |= visible;
            return index;
        }
    }
    const int index = object.edgeCount;
    object.edges[index] = MeshEdge{lo, hi, face, -1, visible};
    appendToEdgeList(object.vertices[a], index);
    appendToEdgeList(object.vertices[b], index);
    object.edgeCount++;
    return index;
}

void addFace(SceneObject& object, int a, int b, int c, uint8_t vis01, uint8_t vis02,
             uint8_t vis12) {
    growIfFull(object.faces, object.faceCount, object.faceCapacity);
    const int f = object.faceCount;
    MeshFace& face = object.faces[f];
    face = MeshFace{};
    face.vert0 = a;
    face.vert1 = b;
    face.vert2 = c;
    const int corners[3] = {a, b, c};
    // Corners start with their vertices' coordinates; the UV variants overwrite them afterwards.
    for (int k = 0; k < 3; ++k)
        for (int i = 0; i < 2; ++i)
            face.uvBase[k][i] = face.uv[k][i] = object.vertices[corners[k]].uv[i];
    const Vector3 pa = object.vertices[a].base;
    // The order is (c - a) x (b - a). For a = (0,0,0), b = (1,0,0), c = (0,1,0) this gives
    // (0,0,-1), so the winding of a, b, c decides which way the face looks. The length is not
    // normalised here.
    face.normalRaw = face.normal = vectorCross(vectorSub(object.vertices[c].base, pa),
                                               vectorSub(object.vertices[b].base, pa));
    // addEdge never moves the face array, so the reference stays valid.
    face.edge01 = addEdge(object, a, b, f, vis01);
    face.edge02 = addEdge(object, a, c, f, vis02);
    face.edge12 = addEdge(object, b, c, f, vis12);
    object.faceCount++;
}

void addShadedFace(SceneObject& object, int a, int b, int c, uint8_t shade, uint8_t vis01,
                   uint8_t vis02, uint8_t vis12) {
    addFace(object, a, b, c, vis01, vis02, vis12);
    object.faces[object.faceCount - 1].shade = shade;
}

static void setFaceUv(MeshFace& face, float ua, float va, float ub, float vb, float uc, float vc) {
    const float uv[3][2] = {{ua, va}, {ub, vb}, {uc, vc}};
    // Both copies are set, since applyUvTransform starts again from uvBase.
    std::memcpy(face.uvBase, uv, sizeof uv);
    std::memcpy(face.uv, uv, sizeof uv);
}

void addShadedFaceUV(SceneObject& object, int a, int b, int c, uint8_t shade, float ua, float va,
                     float ub, float vb, float uc, float vc, uint8_t vis01, uint8_t vis02,
                     uint8_t vis12) {
    addShadedFace(object, a, b, c, shade, vis01, vis02, vis12);
    setFaceUv(object.faces[object.faceCount - 1], ua, va, ub, vb, uc, vc);
}

void addFaceUV(SceneObject& object, int a, int b, int c, float ua, float va, float ub, float vb,
               float uc, float vc, uint8_t vis01, uint8_t vis02, uint8_t vis12) {
    addFace(object, a, b, c, vis01, vis02, vis12);
    setFaceUv(object.faces[object.faceCount - 1], ua, va, ub, vb, uc, vc);
}

// Works from pos, so the vertices must already be transformed.
void recomputeNormals(SceneObject& object) {
    MeshVertex* vertices = object.vertices;
    for (int i = 0; i < object.vertexCount; ++i) vertices[i].normalSum = {0, 0, 0};
    for (int i = 0; i < object.faceCount; ++i) {
        MeshFace& face = object.faces[i];
        const Vector3 p0 = vertices[face.vert0].pos;
        Vector3 raw = vectorCross(vectorSub(vertices[face.vert2].pos, p0),
                                  vectorSub(vertices[face.vert1].pos, p0));
        // Flipping before the sum reverses face and vertex normals together.
        if (object.flipNormals) raw = vectorScale(raw, -1.0f);
        face.normalRaw = raw;
        // The unnormalised cross product is added, whose length is twice the triangle's area, so
        // larger faces pull a vertex normal further. Faces count here whatever their shade.
        for (int corner : {face.vert0, face.vert1, face.vert2})
            vertices[corner].normalSum = vectorAdd(vertices[corner].normalSum, raw);
        face.normal = vectorNormalize(raw);
    }
    for (int i = 0; i < object.vertexCount; ++i)
        vertices[i].normal = vectorNormalize(vertices[i].normalSum);
}

void applyUvTransform(SceneObject& object) {
    const double su = object.mirrorU ? -1.0 : 1.0;
    const double sv = object.mirrorV ? -1.0 : 1.0;
    for (int i = 0; i < object.faceCount; ++i) {
        MeshFace& face = object.faces[i];
        for (int k = 0; k < 3; ++k) {
            // Repeat, then offset, then mirror. With repeat 2, base 0.5, offset 0.25 and
            // mirroring, the result is (1 + 0.25) * -1 = -1.25. The swap comes last, so the U
            // settings still act on the base u.
            const float s = float((double(object.repeatU) * face.uvBase[k][0] + object.offsetU) * su);
            const float t = float((double(object.repeatV) * face.uvBase[k][1] + object.offsetV) * sv);
            face.uv[k][0] = object.swapUV ? t : s;
            face.uv[k][1] = object.swapUV ? s : t;
        }
    }
}

int otherEnd(const SceneObject& object, int vertex, int edge) {
    const MeshEdge& e = object.edges[edge];
    // Expects vertex to be one end of the edge; for any other index it returns lo.
    return e.lo == vertex ? e.hi : e.lo;
}

// A linear search in which the first match wins if ids repeat; -1 means not found.
int findObjectIndex(const Scene& scene, int id) {
    for (int i = 0; i < scene.objectCount; ++i)
        if (scene.objects[i].id == id) return i;
    return -1;
}

SceneObject* findObject(Scene& scene, int id) {
    const int index = findObjectIndex(scene, id);
    return index < 0 ? nullptr : &scene.objects[index];
}

// Keys stay distinct while subId is 0 to 7: texture 3, sub 2 gives 26. The pointer is
// dereferenced, so callers rule out null first.
int textureKey(const TextureNode* texture) { return texture->textureId * 8 + texture->subId; }
