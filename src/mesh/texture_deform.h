// Sampling a texture into the vertex channels a TextureDeform weights by.
#pragma once

#include "mesh/mesh_operators.h"

// Every vertex's four channels = the mean RGBA (/ 255) of the texture's kept
// pixels at the corners of the faces using it, the corners' uv taken from
// uvBase under settings (texel = round(size * uv), wrapped into the
// texture). A vertex that no face uses gets 0 in every channel. The object's
// drawn uv are its uvBase under its own settings afterwards.
void sampleTextureToVertices(SceneObject& object, const TextureNode& texture,
                             const UvTransformSettings& settings);
