// Face selection programs and their conversion into the vertices a
// deformation affects.
#pragma once

#include "mesh/scene.h"

// Clears every face's selected flag, then runs steps 0 .. stepLimit (all of
// them for -1; a limit past the last step stops there) in order: grow marks
// the faces within b edge-crossings of face a, random marks c picks from
// 0 .. a seeded with b; each step's marks are ORed in, subtracted or
// toggled.
void applySelectionList(SceneObject& object, const SelectionStep* steps, int stepCount,
                        int stepLimit);

// Sets every vertex's affected flag from the face selection: mode 2 the
// vertices all of whose faces are selected (a vertex no face uses counts as
// affected), any other mode the vertices of selected faces.
void selectVertices(SceneObject& object, int mode);
