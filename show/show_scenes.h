// Scenes as a score writes them: objects added one call each, placed and
// dressed with chained setters, operators naming the objects they change.
#pragma once

#include "author/scene_writer.h"
#include "show_textures.h"

#include <source_location>
#include <string>
#include <vector>

class ShowBuilder;
class SceneBuilder;

// Blend-factor table indices for Scene objects and emitters.
struct MeshBlend {
    int src, dst;
};
constexpr MeshBlend meshOpaque{1, 0};     // ONE, ZERO
constexpr MeshBlend meshAlpha{6, 7};      // SRC_ALPHA, ONE_MINUS_SRC_ALPHA
constexpr MeshBlend meshGlow{6, 1};       // SRC_ALPHA, ONE
constexpr MeshBlend meshAdd{1, 1};        // ONE, ONE
constexpr MeshBlend meshMultiply{2, 0};   // DST_COLOR, ZERO

// One object of a Scene. The setters chain; transforms apply in call order
// (.scale(...).rotate(...).move(...) scales first and moves last).
class Obj {
public:
    Obj(SceneBuilder& scene, size_t index) : scene(&scene), index(index) {}

    int id() const;
    ObjectRecord& record() const;

    Obj& move(float x, float y, float z);
    Obj& scale(float x, float y, float z);
    Obj& scale(float s) { return scale(s, s, s); }
    Obj& rotate(Vector3 axis, float degrees);
    Obj& transform(const Matrix4& m);  // applied after what is there

    Obj& texture(const std::string& name, std::source_location where = std::source_location::current());
    // Additive sphere-mapped second pass.
    Obj& envTexture(const std::string& name, std::source_location where = std::source_location::current());
    Obj& repeat(int u, int v);
    Obj& offsetUV(float u, float v);  // 0..1 in 255ths
    Obj& mirror(bool u, bool v);
    Obj& swapUV();
    Obj& colour(Rgba c);
    // A blended object: drawn in the second pass, without depth writes.
    Obj& blend(MeshBlend b);
    Obj& blendInDepthPass(MeshBlend b);  // blend factors, still writing depth
    Obj& wireframe();
    Obj& flipNormals();
    Obj& cull(bool front = true);  // front: hide the far side (see the mesh winding)
    Obj& smoothShading();           // every face smooth
    Obj& flatShading();             // every face flat
    Obj& alphaRef(int ref);

private:
    SceneBuilder* scene;
    size_t index;
};

// Settings of a TextureDeform beyond its source and texture.
struct DeformSettings {
    int mode = 2;           // 0 scale, 1 rotate, 2 move
    int weightChannel = 0;  // 0..3, or 4 for the mean of R, G, B
    Vector3 vector{0, 1, 0};  // scale, rotation axis or offset
    float angle = 0;          // radians, mode 1
    int selectionMode = 0;    // 0 all vertices, 1 of selected faces, 2 whose faces are all selected
    int selectionList = 0;    // index from ShowBuilder::selectionList
    int stepLimit = -1;       // -1 all steps
    int repeatU = 1, repeatV = 1;
};

class SceneBuilder {
public:
    SceneBuilder(ShowBuilder& show, int id, bool colourFromWorld, std::string name = "");

    int id() const { return record.id; }
    const std::string& name() const { return sceneName; }
    // "Scene city, object 4", for messages.
    std::string place(size_t objectIndex) const;
    const SceneRecord& scene() const { return record; }
    ObjectRecord& object(size_t index) { return record.objects[index]; }
    ShowBuilder& builder() { return show; }

    // Generators (unit-sized, centred on the origin).
    Obj cube();
    Obj sphere(int latitudeLines, int segments);
    Obj cylinder(int segments, int heightSteps, bool caps);
    Obj cone(int segments, bool baseCap, int heightSteps);
    Obj grid(int stepsX, int stepsZ);             // flat in the x-z plane, facing +y
    Obj arcPath(int points, int degrees);         // a Sweep's spine or profile
    Obj linePath(int points);
    Obj sweep(const Obj& spine, const Obj& profile);
    Obj ring(int segments, float innerRadius);    // inner radius 0..0.5
    Obj scatter(const Obj& source, float bladeWidth, int bladesPerFace, float bladeHeight);
    Obj supershape(const SupershapeParams& p);
    Obj rawMesh(std::vector<RawMeshVertex> vertices, std::vector<RawMeshFace> faces,
                bool faceUv = false);
    // Draws the children again with the group's transform.
    Obj group(std::vector<Obj> children);

    // Operators, changing an earlier object in place.
    void textureDeform(const Obj& source, const std::string& texture, const DeformSettings& settings,
                       std::source_location where = std::source_location::current());
    void subdivide(const Obj& source, int times, bool butterfly);
    void smooth(const Obj& source, int times);

    // Any record; its id is assigned here.
    Obj add(ObjectRecord o);

private:
    void addOperator(ObjectRecord o);

    ShowBuilder& show;
    SceneRecord record;
    std::string sceneName;
    int nextId = 0;
};

// Selection-list steps.
SelectionStep growFrom(int face, int steps, int op = 0);
SelectionStep randomFaces(int range, int seed, int picks, int op = 0);
constexpr int selectUnion = 0, selectSubtract = 1, selectToggle = 2;

// A supershape with both superformulas set alike (m, n1, n2, n3, a = b = 1),
// spherical, phi -180..180 and theta -90..90.
SupershapeParams supershapeSphere(float m, float n1, float n2, float n3, int phiSteps,
                                  int thetaSteps);
