// TextureDeform: texture-weighted scaling, rotation or movement of the
// selected vertices of an earlier object, baked into their base positions.
#include "mesh/texture_deform.h"

#include "mesh/mesh.h"
#include "mesh/selection.h"
#include "texgen/texture.h"

#include <cmath>
#include <vector>

using D = double;

namespace {

// Only the seven settings fields are copied here; the drawn uv follow once applyUvTransform runs,
// so both callers pair the two.
void setUvSettings(SceneObject& object, const UvTransformSettings& s) {
    object.repeatU = s.repeatU, object.repeatV = s.repeatV;
    object.offsetU = s.offsetU, object.offsetV = s.offsetV;
    object.mirrorU = s.mirrorU, object.mirrorV = s.mirrorV, object.swapUV = s.swapUV;
}

// round(size * t) reduced modulo size into 0 .. size - 1; coordinates too
// large for a whole number of texels, or not finite, give 0.
int texelIndex(float t, int size) {
    // With size 256, t = 1 gives 256 and wraps to 0, while t = -0.25 gives -64 and wraps to 192.
    const D r = std::nearbyint(D(size) * t);
    if (!std::isfinite(r)) return 0;
    D m = std::fmod(r, D(size));
    // fmod keeps the sign of the dividend, so a negative remainder is moved up by one size to stay
    // a valid index.
    if (m < 0) m += size;
    return int(m);
}

// The switch in TextureDeform matches these against a plain int, so the numbers are part of its
// interface.
enum DeformMode { scaleMode = 0, rotateMode = 1, moveMode = 2 };

}  // namespace

void sampleTextureToVertices(SceneObject& object, const TextureNode& texture,
                             const UvTransformSettings& settings) {
    // Saved before the overwrite, because the object must get its own settings back at the end.
    const UvTransformSettings own = uvTransformOf(object);
    setUvSettings(object, settings);
    applyUvTransform(object);

    // Counts face corners per vertex: one shared by six faces averages six samples, even where
    // several hit the same texel.
    std::vector<int32_t> samples(size_t(object.vertexCount), 0);
    for (int v = 0; v < object.vertexCount; ++v)
        for (float& c : object.vertices[v].channel) c = 0;
    const int size = texture.size;
    if (texture.pixels && size > 0)
        for (int f = 0; f < object.faceCount; ++f) {
            const MeshFace& face = object.faces[f];
            const int corners[3] = {face.vert0, face.vert1, face.vert2};
            for (int k = 0; k < 3; ++k) {
                const int x = texelIndex(face.uv[k][0], size), y = texelIndex(face.uv[k][1], size);
                // Rows of size texels, four bytes each; widening y first keeps the product out of
                // int range limits.
                const uint8_t* texel = texture.pixels + (size_t(y) * size + x) * 4;
                MeshVertex& vertex = object.vertices[corners[k]];
                for (int c = 0; c < 4; ++c)
                    vertex.channel[c] = float(vertex.channel[c] + texel[c] / 255.0);
                samples[size_t(corners[k])]++;
            }
        }
    for (int v = 0; v < object.vertexCount; ++v) {
        const int n = samples[size_t(v)];
        if (n == 0) continue;  // used by no face: the channels stay 0
        for (float& c : object.vertices[v].channel) c = float(D(c) / n);
    }

    setUvSettings(object, own);
    applyUvTransform(object);
}

void TextureDeform(SceneObject& source, const TextureNode& texture,
                   const UvTransformSettings& settings, int selectionMode,
                   const SelectionList* list, int stepLimit, int deformMode, int weightChannel,
                   Vector3 vector, float angle) {
    // Rejected before anything is touched: 0 to 3 index a channel, 4 means the average of the
    // first three.
    if (weightChannel < 0 || weightChannel > 4) return;
    sampleTextureToVertices(source, texture, settings);
    if (selectionMode == 0) {
        for (int v = 0; v < source.vertexCount; ++v) source.vertices[v].affected = 1;
    } else {
        if (list) applySelectionList(source, list->steps, list->stepCount, stepLimit);
        else applySelectionList(source, nullptr, 0, -1);
        selectVertices(source, selectionMode);
    }

    for (int v = 0; v < source.vertexCount; ++v) {
        MeshVertex& vertex = source.vertices[v];
        const Vector3 b = vertex.base;
        // An unselected vertex keeps pos equal to base, so the final copy leaves its base
        // unchanged.
        vertex.pos = b;
        if (!vertex.affected) continue;
        const float* ch = vertex.channel;
        const float w = weightChannel == 4 ? float((D(ch[0]) + ch[1] + ch[2]) * 0.33333334f)
                                           : ch[weightChannel];
        switch (deformMode) {
        case scaleMode:
            // The weight scales the change, not the size: vector.x 1, w 0.5 and b.x 2 give 3, and
            // w 0 changes nothing.
            vertex.pos = {float((D(vector.x) * w + 1) * b.x), float((D(vector.y) * w + 1) * b.y),
                          float((D(vector.z) * w + 1) * b.z)};
            break;
        case rotateMode:
            // The weight scales the angle, so w 0.5 turns the vertex half as far about the same
            // axis.
            vertex.pos = transformDirection(matrixFromAxisAngle(vector, float(D(angle) * w)), b);
            break;
        case moveMode:
            vertex.pos = {float(b.x + D(vector.x) * w), float(b.y + D(vector.y) * w),
                          float(b.z + D(vector.z) * w)};
            break;
        default: break;  // other modes leave the vertex where it is
        }
    }
    // Baking makes the result the next starting shape, so a repeated call deforms the already
    // deformed vertices.
    for (int v = 0; v < source.vertexCount; ++v) source.vertices[v].base = source.vertices[v].pos;
}
