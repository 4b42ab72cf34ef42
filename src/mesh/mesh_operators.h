// The mesh operators that scene objects 100..103 run on an earlier object of
// their Scene, in section order; they change the source in place.
#pragma once

#include "mesh/scene.h"

// The texture-coordinate transform a TextureDeform samples with (the
// operator object's own repeat, offset, mirror and swap settings).
struct UvTransformSettings {
    uint8_t repeatU, repeatV;
    float offsetU, offsetV;
    bool mirrorU, mirrorV, swapUV;
};

// The settings of an object, as the operators take them.
inline UvTransformSettings uvTransformOf(const SceneObject& object) {
    return {object.repeatU, object.repeatV, object.offsetU, object.offsetV,
            object.mirrorU, object.mirrorV, object.swapUV};
}

// Samples texture's kept pixels into the source's vertex channels, selects
// vertices (selectionMode 0 all; otherwise through list, running its steps up
// to stepLimit, -1 for all) and scales (deformMode 0, by vector), rotates
// (1, about axis vector by angle) or moves (2, by vector) each affected
// vertex in proportion to its weightChannel, baking the result into base.
// The scene reader has checked that texture has kept pixels, weightChannel is
// 0..4 and, unless selectionMode is 0, that list is valid and stepLimit is
// -1 or below its stepCount; list is null when selectionMode is 0 and the
// index names no list.
void TextureDeform(SceneObject& source, const TextureNode& texture,
                   const UvTransformSettings& settings, int selectionMode,
                   const SelectionList* list, int stepLimit, int deformMode, int weightChannel,
                   Vector3 vector, float angle);

// One 1-to-4 split of every face: edge midpoints when linear, the modified
// butterfly points otherwise.
void subdivide(SceneObject& object, bool linear);

// One pass moving every vertex towards the average of its neighbours.
void smoothOnce(SceneObject& object);
