// Building and querying meshes: vertices, faces and their shared edges,
// normals, the texture-coordinate transform, object lookup by id.
#pragma once

#include "mesh/scene.h"

// Appends a vertex (base = pos = (x, y, z), uv = uvCopy = (u, v)) with an
// empty edge list of 6 entries; its index is vertexCount - 1 afterwards.
void addVertex(SceneObject& object, float x, float y, float z, float u, float v);

// Finds the edge between a and b or appends it for the given face. A found
// edge gets face1 = face and the visible byte ORed in; a new one is added to
// a's edge list and then to b's. The search goes through lo's edge list, so
// code that empties the edge array (edgeCount = 0) empties every vertex's
// list with it, and edges are only ever appended through here.
int addEdge(SceneObject& object, int a, int b, int face, uint8_t visible);

// Appends the triangle (a, b, c) with shade 0; the bytes are the visible
// flags of the edges (a, b), (a, c) and (b, c).
void addFace(SceneObject& object, int a, int b, int c, uint8_t vis01, uint8_t vis02,
             uint8_t vis12);
void addShadedFace(SceneObject& object, int a, int b, int c, uint8_t shade, uint8_t vis01,
                   uint8_t vis02, uint8_t vis12);
void addShadedFaceUV(SceneObject& object, int a, int b, int c, uint8_t shade, float ua, float va,
                     float ub, float vb, float uc, float vc, uint8_t vis01, uint8_t vis02,
                     uint8_t vis12);
void addFaceUV(SceneObject& object, int a, int b, int c, float ua, float va, float ub, float vb,
               float uc, float vc, uint8_t vis01, uint8_t vis02, uint8_t vis12);

// Frees the object's vertex, face and edge arrays and every vertex's edge
// list, up to the arrays' capacity (a rebuilt mesh leaves lists beyond its
// count), and empties the mesh.
void releaseMesh(SceneObject& object);

// Face normals from the working positions (negated with flipNormals), and
// vertex normals from their area-weighted sums.
void recomputeNormals(SceneObject& object);
// Every face's uv from its uvBase with the object's repeat, offset, mirror
// and swap settings.
void applyUvTransform(SceneObject& object);

// The edge's hi when its lo is the given vertex, else its lo.
int otherEnd(const SceneObject& object, int vertex, int edge);

// First object with this id, or -1 / null.
int findObjectIndex(const Scene& scene, int id);
SceneObject* findObject(Scene& scene, int id);

// Key under which two textures count as the same one.
int textureKey(const TextureNode* texture);
