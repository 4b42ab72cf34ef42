// The selection-list and scene sections.
#pragma once

#include "format/stream.h"

struct SelectionList;
struct Scene;
struct SceneObject;
struct TextureNode;

#include <cstdint>

// What one scene section may build in all (generated and refined vertices)
// and compile (triangles and lines over all instances); damaged data asking
// for more is reported and the rest of the section builds nothing.
constexpr int64_t maxSectionVertices = 1 << 21;
constexpr int64_t maxSectionPrimitives = 1 << 21;

int readSelectionListSection(ProjectStream& stream, SelectionList** lists);
// Builds every object, runs the operators in section order and compiles
// every Scene (a GL context must be current).
int readSceneSection(ProjectStream& stream, Scene** scenes, TextureNode* textures,
                     SelectionList* lists, int listCount);

// Free what the two readers allocated (display lists included); the arrays
// themselves go too.
void releaseSelectionLists(SelectionList* lists, int listCount);
void releaseSceneSection(Scene* scenes, int sceneCount);

// The mesh block of a RawMesh record into object: vertices with their stored
// normals, faces with their own coordinates when the block has them. Faces
// naming missing vertices are skipped and reported.
void readRawMesh(ProjectStream& stream, SceneObject& object);
