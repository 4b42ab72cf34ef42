/*
 * Expands a Scene's groups into a flat array of render items, sorts the array to keep state
 * changes low, and records the GL calls that draw it into two display lists. checkRenderItems
 * measures the expansion first; its count sizes the array that ItemFiller then writes without a
 * bounds check, so the counting and filling walks have to follow the same rules. compileSceneLists
 * then goes through the sorted items, comparing each with the one before it to decide which GL
 * calls are needed. Vertex positions and normals in the shared objects are rewritten for each item
 * just before it is emitted.
 */
#include "mesh/display_lists.h"

#include "mesh/mesh.h"
#include "texgen/texture.h"

#include <algorithm>
#include <cstring>
#include <vector>

bool isDrawable(const SceneObject& object) {
    // The unsigned cast turns a negative type into a huge value, so one comparison rejects both
    // ends: -1 becomes 4294967295, which is not below 100.
    return unsigned(object.type) < 100 && object.type != ObjectType::ObjectGroup;
}

// An environment pass needs its texture; an object whose environment texture
// was not found gets no such pass (it would add an untextured white copy).
static bool hasEnvPass(const SceneObject& object) {
    return object.envTextured && object.envTexture;
}

// Must agree with ItemFiller::add, which writes this many records for the object.
static int64_t itemsOf(const SceneObject& object) { return hasEnvPass(object) ? 2 : 1; }

// Primitives the object's items emit: its faces per pass, or its edges in a
// wireframe pass.
static int64_t primitivesOf(const SceneObject& object) {
    // Hidden edges are counted although emitWireframe skips them, so for wireframes this is an
    // upper bound. A wireframe cube with an environment pass counts 36 edges plus 24 faces, 60 in
    // all.
    int64_t normalPass = object.wireframe ? object.edgeCount : object.faceCount;
    return normalPass + (hasEnvPass(object) ? object.faceCount : 0);
}

namespace {

// Counts a Scene's items with one visit per object (groups shared by several
// paths are counted once and reused), detecting cycles and deep nesting; the
// walk itself never goes deeper than maxGroupDepth.
struct ItemCounter {
    const Scene& scene;
    RenderItemCheck& check;
    std::vector<uint8_t> state;  // 0 unvisited, 1 on the current path, 2 done
    // Totals for one reference to the group at that index, final once its state is 2.
    std::vector<int64_t> items, primitives;
    std::vector<int> height;  // levels of groups below and including this one

    // Applied after each addition, so two capped values sum to at most 2^41 and int64_t cannot
    // overflow. The cap lies far above both limits in usable(), so a capped total is still
    // refused.
    static int64_t saturate(int64_t v) { return std::min<int64_t>(v, int64_t(1) << 40); }

    void visitGroup(int index, int depth) {
        // Returning here leaves the group unvisited with zero totals. The counts are then too low,
        // but tooDeep already makes the check unusable.
        if (depth > maxGroupDepth) {
            check.tooDeep = true;
            return;
        }
        state[index] = 1;
        const SceneObject& group = scene.objects[index];
        int64_t n = 0, p = 0;
        int h = 1;
        for (int c = 0; c < group.paramA; ++c) {
            const int child = findObjectIndex(scene, group.childIds[c]);
            // A child id that matches no object is skipped, here and in ItemFiller::expand alike.
            if (child < 0) continue;
            const SceneObject& object = scene.objects[child];
            if (isDrawable(object)) {
                n += itemsOf(object);
                p += primitivesOf(object);
            } else if (object.type == ObjectType::ObjectGroup) {
                // The child is an ancestor of this group or the group itself, so its totals are
                // not final; following it would never end.
                if (state[child] == 1) {
                    check.cyclic = true;
                    continue;
                }
                // A finished child is not walked again, but its totals are added for each
                // reference: a group of 10 items listed twice adds 20.
                if (state[child] == 0) visitGroup(child, depth + 1);
                n += items[child];
                p += primitives[child];
                h = std::max(h, height[child] + 1);
            }
            n = saturate(n);
            p = saturate(p);
        }
        items[index] = n;
        primitives[index] = p;
        height[index] = h;
        // The depth test alone misses a finished group reached again by a longer path. A group of
        // height 40 under a chain of 30 more gives the top one height 70, which is caught here.
        if (h > maxGroupDepth) check.tooDeep = true;
        state[index] = 2;
    }
};

// Fills the items in Scene order, expanding groups depth first.
struct ItemFiller {
    Scene& scene;
    RenderItem* items;
    int count = 0;

    // The environment item shares the object and matrix of the normal item; only its pass number
    // differs.
    void add(SceneObject& object, const Matrix4& matrix) {
        items[count++] = RenderItem{&object, 0, matrix};
        if (hasEnvPass(object)) items[count++] = RenderItem{&object, 1, matrix};
    }

    // parent already includes this group's own matrix. There is no cycle or depth guard, so this
    // may run only after checkRenderItems has found the Scene usable.
    void expand(const SceneObject& group, const Matrix4& parent) {
        for (int c = 0; c < group.paramA; ++c) {
            const int index = findObjectIndex(scene, group.childIds[c]);
            if (index < 0) continue;
            SceneObject& child = scene.objects[index];
            const Matrix4 matrix = matrixMultiply(parent, child.matrix);
            if (isDrawable(child)) add(child, matrix);
            else if (child.type == ObjectType::ObjectGroup) expand(child, matrix);
        }
    }
};

}  // namespace

RenderItemCheck checkRenderItems(const Scene& scene) {
    RenderItemCheck check;
    ItemCounter counter{scene, check, std::vector<uint8_t>(size_t(scene.objectCount), 0),
                        std::vector<int64_t>(size_t(scene.objectCount), 0),
                        std::vector<int64_t>(size_t(scene.objectCount), 0),
                        std::vector<int>(size_t(scene.objectCount), 0)};
    // Each object in the array is a starting point, even one that is also a group's child. A
    // sphere plus a group containing it gives two items, one placed by its own matrix and one
    // through the group.
    for (int i = 0; i < scene.objectCount; ++i) {
        const SceneObject& object = scene.objects[i];
        if (isDrawable(object)) {
            check.itemCount += itemsOf(object);
            check.faceCount += primitivesOf(object);
        } else if (object.type == ObjectType::ObjectGroup) {
            if (counter.state[i] == 0) counter.visitGroup(i, 1);
            check.itemCount += counter.items[i];
            check.faceCount += counter.primitives[i];
        }
        check.itemCount = ItemCounter::saturate(check.itemCount);
        check.faceCount = ItemCounter::saturate(check.faceCount);
    }
    return check;
}

// Negative: x is drawn first. Depth-pass objects first, normal passes before
// environment passes, untextured before textured, then by texture key.
static int compareItems(const RenderItem& x, const RenderItem& y) {
    const SceneObject& a = *x.object;
    const SceneObject& b = *y.object;
    if (a.depthPass != b.depthPass) return a.depthPass ? -1 : 1;
    if (x.envPass != y.envPass) return x.envPass ? 1 : -1;
    if (a.textured != b.textured) return a.textured ? 1 : -1;
    // textureKey dereferences its argument, so the sort depends on compileSceneLists having
    // cleared textured on objects with a null texture. Environment items are ordered by this
    // ordinary texture too, not by their environment texture.
    if (a.textured) return textureKey(a.texture) - textureKey(b.texture);
    return 0;
}

static bool sameColour(const SceneObject& a, const SceneObject& b) {
    return std::memcmp(a.colour, b.colour, 4) == 0;
}

// Compares by key, so two nodes with equal keys count as the same texture. Two nulls are equal,
// and a null differs from any node.
static bool differentTextures(const TextureNode* a, const TextureNode* b) {
    if (!a || !b) return a != b;
    return textureKey(a) != textureKey(b);
}

// Expects an open glBegin from the caller and leaves one open again, because the attribute calls
// in between are not allowed inside a begin/end pair.
static void emitWireframe(const SceneObject& object, const ListCalls& gl) {
    gl.end();
    // GL_LIGHTING_BIT saves the lighting enable and GL_TEXTURE_BIT the texture enable, so the two
    // pops below bring back what the next item compares against.
    gl.pushAttrib(GL_LIGHTING_BIT);
    gl.pushAttrib(GL_TEXTURE_BIT);
    gl.disable(GL_LIGHTING);
    gl.disable(GL_TEXTURE_2D);
    gl.begin(GL_LINES);
    for (int i = 0; i < object.edgeCount; ++i) {
        const MeshEdge& edge = object.edges[i];
        if (!edge.visible) continue;
        const Vector3 lo = object.vertices[edge.lo].pos, hi = object.vertices[edge.hi].pos;
        gl.vertex3f(lo.x, lo.y, lo.z);
        gl.vertex3f(hi.x, hi.y, hi.z);
    }
    gl.end();
    gl.popAttrib();
    gl.popAttrib();
    // Opens an empty batch so that the caller's next gl.end has a matching begin.
    gl.begin(GL_LINES);
}

// Bakes the current pos and normal values into the list, so recomputeNormals must have run for
// this item's matrix. With shade 2 each corner sends its vertex normal; with other values one face
// normal is sent first and holds for all three corners.
static void emitFaces(const SceneObject& object, const ListCalls& gl) {
    const MeshVertex* vertices = object.vertices;
    for (int i = 0; i < object.faceCount; ++i) {
        const MeshFace& face = object.faces[i];
        const bool smooth = face.shade == 2;
        if (!smooth) gl.normal3f(face.normal.x, face.normal.y, face.normal.z);
        const int corners[3] = {face.vert0, face.vert1, face.vert2};
        for (int k = 0; k < 3; ++k) {
            const MeshVertex& v = vertices[corners[k]];
            if (smooth) gl.normal3f(v.normal.x, v.normal.y, v.normal.z);
            if (object.textured) gl.texCoord2f(face.uv[k][0], face.uv[k][1]);
            gl.vertex3f(v.pos.x, v.pos.y, v.pos.z);
        }
    }
}

void compileSceneLists(Scene& scene, const ListCalls& gl) {
    const RenderItemCheck check = checkRenderItems(scene);
    // A refused Scene gets zero items and a null array, yet depthPassList is still compiled below,
    // as an empty list.
    const int count = check.usable() ? int(check.itemCount) : 0;
    scene.renderItemCount = count;
    scene.renderItems = count > 0 ? new RenderItem[size_t(count)]() : nullptr;
    if (count > 0) {
        ItemFiller filler{scene, scene.renderItems};
        for (int i = 0; i < scene.objectCount; ++i) {
            SceneObject& object = scene.objects[i];
            if (isDrawable(object)) filler.add(object, object.matrix);
            else if (object.type == ObjectType::ObjectGroup) filler.expand(object, object.matrix);
        }
    }
    RenderItem* items = scene.renderItems;
    // A texture that was not found leaves its object untextured, whether or
    // not the sort ever compares it.
    for (int i = 0; i < count; ++i)
        if (!items[i].object->texture) items[i].object->textured = false;
    // Equal items keep their Scene order, so the author decides which of two
    // overlapping blended objects is drawn over the other.
    std::stable_sort(items, items + count, [](const RenderItem& x, const RenderItem& y) {
        return compareItems(x, y) < 0;
    });

    // The list opens with an empty triangle batch, which matches prevPrimitive and gives the first
    // restart a begin to close.
    gl.newList(scene.depthPassList, GL_COMPILE);
    gl.begin(GL_TRIANGLES);
    const SceneObject* prev = nullptr;
    bool prevEnvPass = false;
    GLenum prevPrimitive = GL_TRIANGLES;
    const bool colourFromWorld = scene.colourFromWorld != 0;
    for (int i = 0; i < count; ++i) {
        const RenderItem& item = items[i];
        SceneObject& obj = *item.object;
        // Starts from base each time, so matrices do not accumulate when several items share one
        // object. The next such item overwrites pos, which is why the item must be emitted within
        // this iteration.
        for (int v = 0; v < obj.vertexCount; ++v)
            obj.vertices[v].pos = transformPoint(item.matrix, obj.vertices[v].base);
        recomputeNormals(obj);

        const bool env = item.envPass != 0;
        const bool first = prev == nullptr;
        // Depth objects sort first, so this is true at most once. If the very first item is a
        // blended one, the depth list closes empty; if there is none, blendPassList is never
        // opened.
        const bool passSwitch = !obj.depthPass && (first || prev->depthPass);
        const bool colourChanged =
            first || passSwitch || (!colourFromWorld && !sameColour(obj, *prev));
        const bool textureOff = !obj.textured && (first || passSwitch || prev->textured);
        const bool textureBind =
            obj.textured && (passSwitch || first || !prev->textured ||
                             textureKey(obj.texture) != textureKey(prev->texture));
        const bool blendChanged = first || passSwitch || obj.srcBlend != prev->srcBlend ||
                                  obj.dstBlend != prev->dstBlend;
        const bool envStart = env && (first || !prevEnvPass);
        const bool envRebind = obj.envTexture && !first && prevEnvPass &&
                               differentTextures(obj.envTexture, prev->envTexture);
        const bool cullChanged = first || passSwitch || obj.cullEnabled != prev->cullEnabled;
        const bool cullSideChanged =
            first || passSwitch || (obj.cullEnabled && obj.cullFront != prev->cullFront);
        const bool alphaChanged = first || passSwitch || obj.alphaRef != prev->alphaRef;
        // Environment passes are drawn as filled triangles even on a wireframe object.
        const GLenum primitive = !env && obj.wireframe ? GL_LINES : GL_TRIANGLES;
        const bool primitiveChanged = primitive != prevPrimitive;

        // GL state may not change inside glBegin/glEnd, so each state call below needs a restart.
        // Without one, the item's triangles join the batch already open. Changes to the ordinary
        // texture and blending are ignored during environment items, which set their own.
        const bool restart = passSwitch || alphaChanged || cullChanged || cullSideChanged ||
                             primitiveChanged || (colourChanged && !colourFromWorld) ||
                             (!env && (textureOff || textureBind || blendChanged)) ||
                             (env && (envStart || envRebind));
        if (restart) {
            gl.end();
            if (passSwitch) {
                gl.endList();
                gl.newList(scene.blendPassList, GL_COMPILE);
            }
            // Maps the reference from 0..255 to 0..1, so 51 becomes 0.2. GL_GREATER is strict: a
            // fragment whose alpha equals the reference is dropped.
            if (alphaChanged) gl.alphaFunc(GL_GREATER, float(obj.alphaRef / 255.0));
        }
        if (!colourFromWorld && colourChanged)
            gl.color4ub(obj.colour[0], obj.colour[1], obj.colour[2], obj.colour[3]);
        if (cullChanged) (obj.cullEnabled ? gl.enable : gl.disable)(GL_CULL_FACE);
        if (cullSideChanged) gl.cullFace(obj.cullFront ? GL_FRONT : GL_BACK);
        if (!env) {
            if (textureOff) gl.disable(GL_TEXTURE_2D);
            if (textureBind) {
                gl.enable(GL_TEXTURE_2D);
                gl.bindTexture(GL_TEXTURE_2D, obj.texture->glName);
            }
            if (blendChanged) gl.blendFunc(obj.srcBlend, obj.dstBlend);
        } else {
            // Texture coordinates are now generated by GL, and ONE, ONE blending adds the
            // environment colour to what is already drawn. Later environment items only rebind
            // when their texture differs.
            if (envStart) {
                gl.enable(GL_TEXTURE_2D);
                gl.bindTexture(GL_TEXTURE_2D, obj.envTexture->glName);
                gl.enable(GL_TEXTURE_GEN_S);
                gl.enable(GL_TEXTURE_GEN_T);
                gl.blendFunc(GL_ONE, GL_ONE);
            }
            if (envRebind) gl.bindTexture(GL_TEXTURE_2D, obj.envTexture->glName);
        }
        if (restart) gl.begin(primitive);

        if (primitive == GL_LINES) emitWireframe(obj, gl);
        else emitFaces(obj, gl);
        prev = &obj;
        prevEnvPass = env;
        prevPrimitive = primitive;
    }
    // Closes the last batch and whichever list is open: blendPassList after a pass switch,
    // otherwise depthPassList.
    gl.end();
    gl.endList();
}

void resyncColourMaterial() {
    // Leaves colour material off if the caller had it off.
    if (!render.isEnabled(GL_COLOR_MATERIAL)) return;
    // Enabling colour material copies the current colour into the tracked
    // parameters, so a disable and enable re-synchronises them.
    render.disable(GL_COLOR_MATERIAL);
    render.enable(GL_COLOR_MATERIAL);
}
