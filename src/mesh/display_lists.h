// Compiling a Scene into its two display lists: the depth-writing pass and
// the blended pass, with the fewest state changes between instances.
#pragma once

#include "mesh/list_calls.h"
#include "mesh/scene.h"

// Instances a Scene may expand to, and triangles (or wireframe lines) its
// lists may hold; group data asking for more is refused.
constexpr int64_t maxRenderItems = 1 << 16;
constexpr int64_t maxSceneFaces = 1 << 21;
// Deepest nesting of groups that is expanded.
constexpr int maxGroupDepth = 64;
// Attribute stack entries a compiled list pushes at most (a wireframe saves
// its lighting and its texture state).
constexpr int sceneListAttribDepth = 2;

struct RenderItemCheck {
    int64_t itemCount = 0;  // saturates above maxRenderItems
    int64_t faceCount = 0;  // primitives emitted over all items, saturating
    bool cyclic = false;    // a group contains itself, directly or not
    bool tooDeep = false;   // groups nested deeper than maxGroupDepth
    bool usable() const {
        return !cyclic && !tooDeep && itemCount <= maxRenderItems && faceCount <= maxSceneFaces;
    }
};

// Drawn: every type below 100 except ObjectGroup.
bool isDrawable(const SceneObject& object);

// What expanding the Scene's groups would produce.
RenderItemCheck checkRenderItems(const Scene& scene);

// Fills the Scene's render items, sorts them and compiles depthPassList and
// (when some item needs it) blendPassList, whose names are already reserved.
// A Scene whose groups fail checkRenderItems compiles no items.
void compileSceneLists(Scene& scene, const ListCalls& calls = openGlListCalls);

// glPopAttrib restores the current colour but Mesa leaves the colour-material
// parameters at the last colour of the popped scope, and a later glColor equal
// to the restored colour does not update them. Call after every attribute pop
// that may enclose colour changes, so each list's first colour takes effect.
void resyncColourMaterial();
