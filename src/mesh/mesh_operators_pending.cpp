// Stand-in bodies until the operators are built: they change nothing.
#include "mesh/mesh_operators.h"

void TextureDeform(SceneObject&, const TextureNode&, const UvTransformSettings&, int,
                   const SelectionList*, int, int, int, Vector3, float) {}

void subdivide(SceneObject&, bool) {}

void smoothOnce(SceneObject&) {}
