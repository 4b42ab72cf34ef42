/*
 * Builds the object list of one scene in memory while a score describes it. SceneBuilder appends
 * one record per object or operator and stamps it with the next id; for objects it hands back an
 * Obj, whose chained setters edit that same record in place. Operators share the list and the id
 * counter but return nothing to chain on. Records refer to one another by id, so an object has to
 * be added before an operator, sweep, scatter or group can name it.
 */
#include "show_scenes.h"

#include "show_builder.h"

#include <cmath>
#include <stdexcept>

namespace {

constexpr double degreesToRadians = 3.14159265358979323846 / 180.0;

// Narrows a texture reference to what a mesh record accepts. Recipes hand out sub-ids up to 255,
// so a texture exported late in a long recipe can exist and still be refused here.
int subIdForMesh(const TexRef& t, const std::string& name) {
    if (t.sub > 7)
        throw std::invalid_argument("texture " + name + " has sub-id " + std::to_string(t.sub) +
                                    "; Scenes and Worlds reach sub-ids 0..7 only");
    return t.sub;
}

// Stores a 0..1 value in 255ths, rounded to nearest: 0.5 gives 127.5 and so 128. The range test
// comes after the rounding, so a tiny overshoot such as 1.001 (255.255) lands on 255 instead of
// throwing.
int unitByte(float value, const char* what) {
    const long v = std::lround(value * 255.0);
    if (v < 0 || v > 255) throw std::invalid_argument(std::string(what) + " is not 0..1");
    return int(v);
}

}  // namespace

int Obj::id() const { return record().id; }
// Looked up by index on every call, because adding an object may reallocate the list. An Obj
// therefore stays usable after later adds, while a reference returned from here may not. The
// SceneBuilder must keep its address as long as its Objs are in use.
ObjectRecord& Obj::record() const { return scene->object(index); }

Obj& Obj::transform(const Matrix4& m) {
    ObjectRecord& o = record();
    // The new matrix is the left factor so that it acts after the transforms already there. With
    // scale(2, 2, 2).move(1, 0, 0) a point at x = 1 goes to 2 and then to 3; moving first would
    // give 4.
    setObjectMatrix(o, matrixMultiply(m, o.matrix));
    return *this;
}

Obj& Obj::move(float x, float y, float z) { return transform(matrixTranslation(x, y, z)); }
Obj& Obj::scale(float x, float y, float z) { return transform(matrixScaling(x, y, z)); }
Obj& Obj::rotate(Vector3 axis, float degrees) {
    return transform(matrixFromAxisAngle(vectorNormalize(axis), float(degrees * degreesToRadians)));
}

std::string SceneBuilder::place(size_t objectIndex) const {
    return "Scene " + sceneName + ", object " + std::to_string(objectIndex);
}

Obj& Obj::texture(const std::string& name, std::source_location where) {
    const TexRef t = scene->builder().texture(name, scoreLine(where) + ": " + scene->place(index));
    record().textureId = t.id;
    record().textureSubId = subIdForMesh(t, name);
    return *this;
}

Obj& Obj::envTexture(const std::string& name, std::source_location where) {
    const TexRef t = scene->builder().texture(name, scoreLine(where) + ": " + scene->place(index));
    record().envTextureId = t.id;
    record().envTextureSubId = subIdForMesh(t, name);
    return *this;
}

Obj& Obj::repeat(int u, int v) {
    record().repeatU = u;
    record().repeatV = v;
    return *this;
}

Obj& Obj::offsetUV(float u, float v) {
    record().offsetU = unitByte(u, "u offset");
    record().offsetV = unitByte(v, "v offset");
    return *this;
}

Obj& Obj::mirror(bool u, bool v) {
    record().mirrorU = u;
    record().mirrorV = v;
    return *this;
}

Obj& Obj::swapUV() {
    record().swapUV = true;
    return *this;
}

Obj& Obj::colour(Rgba c) {
    record().colour = {c.r, c.g, c.b, c.a};
    return *this;
}

// Takes the object out of the depth pass as well as setting the factors. No setter here puts
// depthPass back to true, so a later blendInDepthPass changes the factors only.
Obj& Obj::blend(MeshBlend b) {
    blendInDepthPass(b);
    record().depthPass = false;
    return *this;
}

Obj& Obj::blendInDepthPass(MeshBlend b) {
    record().srcBlend = b.src;
    record().dstBlend = b.dst;
    return *this;
}

Obj& Obj::wireframe() {
    record().wireframe = true;
    return *this;
}

Obj& Obj::flipNormals() {
    record().flipNormals = true;
    return *this;
}

Obj& Obj::cull(bool front) {
    record().cullEnabled = true;
    record().cullFront = front;
    return *this;
}

Obj& Obj::smoothShading() {
    record().shadeOverride = 2;
    return *this;
}

Obj& Obj::flatShading() {
    record().shadeOverride = 1;
    return *this;
}

Obj& Obj::alphaRef(int ref) {
    record().alphaRef = ref;
    return *this;
}

SceneBuilder::SceneBuilder(ShowBuilder& show, int id, bool colourFromWorld, std::string name)
    : show(show), sceneName(std::move(name)) {
    record.id = id;
    record.colourFromWorld = colourFromWorld;
}

// Overwrites whatever id the record came with, which is why the generators can pass 0. Ids count
// from 0 in every scene, so they mean something only within their own SceneBuilder.
Obj SceneBuilder::add(ObjectRecord o) {
    o.id = nextId++;
    record.objects.push_back(std::move(o));
    return Obj(*this, record.objects.size() - 1);
}

void SceneBuilder::addOperator(ObjectRecord o) {
    o.id = nextId++;
    record.objects.push_back(std::move(o));
}

Obj SceneBuilder::cube() { return add(primitiveObject(ObjectType::Cube, 0)); }

Obj SceneBuilder::sphere(int latitudeLines, int segments) {
    if (latitudeLines < 3 || segments < 1)
        throw std::invalid_argument("a sphere needs 3 latitude lines and 1 segment");
    return add(primitiveObject(ObjectType::Sphere, 0, latitudeLines, segments));
}

Obj SceneBuilder::cylinder(int segments, int heightSteps, bool caps) {
    if (segments < 3 || heightSteps < 1)
        throw std::invalid_argument("a cylinder needs 3 segments and 1 height step");
    return add(primitiveObject(ObjectType::Cylinder, 0, segments, heightSteps, caps ? 1 : 0));
}

// The cap flag comes before the height steps here, but after them in cylinder. bool and int
// convert into each other, so a swapped pair still compiles.
Obj SceneBuilder::cone(int segments, bool baseCap, int heightSteps) {
    if (segments < 3 || heightSteps < 1)
        throw std::invalid_argument("a cone needs 3 segments and 1 height step");
    return add(primitiveObject(ObjectType::Cone, 0, segments, baseCap ? 1 : 0, heightSteps));
}

Obj SceneBuilder::grid(int stepsX, int stepsZ) {
    if (stepsX < 1 || stepsZ < 1) throw std::invalid_argument("a grid needs a step each way");
    return add(primitiveObject(ObjectType::Grid, 0, stepsX, stepsZ));
}

Obj SceneBuilder::arcPath(int points, int degrees) {
    if (points < 2) throw std::invalid_argument("a path needs 2 points");
    return add(primitiveObject(ObjectType::ArcPath, 0, points, degrees));
}

Obj SceneBuilder::linePath(int points) {
    if (points < 2) throw std::invalid_argument("a path needs 2 points");
    return add(primitiveObject(ObjectType::LinePath, 0, points));
}

// Stores only the ids of the two paths, so both have to come from this SceneBuilder; an Obj of
// another scene would name whichever object has that number here.
Obj SceneBuilder::sweep(const Obj& spine, const Obj& profile) {
    return add(primitiveObject(ObjectType::Sweep, 0, spine.id(), profile.id()));
}

Obj SceneBuilder::ring(int segments, float innerRadius) {
    if (segments < 3) throw std::invalid_argument("a ring needs 3 segments");
    // Spreads 0..0.5 over a whole byte, hence 510: 0.25 becomes 127.5 and is stored as 128, and
    // 0.5 becomes 255.
    const long b = std::lround(innerRadius * 510.0);
    if (b < 0 || b > 255) throw std::invalid_argument("ring inner radius is not 0..0.5");
    return add(primitiveObject(ObjectType::Ring, 0, segments, int(b)));
}

Obj SceneBuilder::scatter(const Obj& source, float bladeWidth, int bladesPerFace,
                          float bladeHeight) {
    ObjectRecord o = primitiveObject(ObjectType::Scatter, 0, int(std::lround(bladeWidth * 255)),
                                     bladesPerFace, int(std::lround(bladeHeight * 255)));
    o.paramD = source.id();
    return add(std::move(o));
}

Obj SceneBuilder::supershape(const SupershapeParams& p) {
    if (p.phiSteps < 1 || p.thetaSteps < 1)
        throw std::invalid_argument("a supershape needs a step each way");
    ObjectRecord o = primitiveObject(ObjectType::Supershape, 0);
    o.supershape = p;
    return add(std::move(o));
}

Obj SceneBuilder::rawMesh(std::vector<RawMeshVertex> vertices, std::vector<RawMeshFace> faces,
                          bool faceUv) {
    // Runs before the vertices are moved into the record, since the check needs their count. With
    // 4 vertices the valid indices are 0..3.
    for (const RawMeshFace& f : faces)
        for (int16_t v : f.v)
            if (v < 0 || size_t(v) >= vertices.size())
                throw std::invalid_argument("raw mesh face names a vertex that does not exist");
    ObjectRecord o = primitiveObject(ObjectType::RawMesh, 0);
    o.rawVertices = std::move(vertices);
    o.rawFaces = std::move(faces);
    o.faceUv = faceUv;
    return add(std::move(o));
}

Obj SceneBuilder::group(std::vector<Obj> children) {
    std::vector<int> ids;
    for (const Obj& c : children) ids.push_back(c.id());
    return add(groupObject(0, std::move(ids)));
}

// The checks all come before addOperator, so a refused call adds no record and uses up no id.
void SceneBuilder::textureDeform(const Obj& source, const std::string& texture,
                                 const DeformSettings& settings, std::source_location where) {
    const TexRef t = show.texture(texture, scoreLine(where) + ": the textureDeform of Scene " + sceneName);
    if (!t.kept)
        throw std::invalid_argument(scoreLine(where) + ": textureDeform samples " + texture +
                                    ", which must be exported with its pixels kept");
    if (settings.weightChannel < 0 || settings.weightChannel > 4)
        throw std::invalid_argument("deform weight channel is not 0..4");
    // Mode 0 works on all vertices, so the selection list is not looked at and may keep its
    // default.
    if (settings.selectionMode != 0) show.checkSelection(settings.selectionList, settings.stepLimit);
    ObjectRecord o;
    o.type = ObjectType::TextureDeform;
    o.sourceId = source.id();
    o.textureId = t.id;
    o.textureSubId = subIdForMesh(t, texture);
    o.deformMode = settings.mode;
    o.weightChannel = settings.weightChannel;
    o.vector = settings.vector;
    o.angle = settings.angle;
    o.selectionMode = settings.selectionMode;
    o.listIndex = settings.selectionList;
    o.stepLimit = settings.stepLimit;
    // A repeat of 1 is not written, which leaves the record at the value ObjectRecord starts with.
    if (settings.repeatU != 1) o.repeatU = settings.repeatU;
    if (settings.repeatV != 1) o.repeatV = settings.repeatV;
    addOperator(std::move(o));
}

void SceneBuilder::subdivide(const Obj& source, int times, bool butterfly) {
    addOperator(refinementObject(butterfly ? ObjectType::SubdivideButterfly
                                           : ObjectType::SubdivideLinear,
                                 source.id(), times));
}

void SceneBuilder::smooth(const Obj& source, int times) {
    addOperator(refinementObject(ObjectType::Smooth, source.id(), times));
}

// The leading 1 or 2 tells the two kinds of step apart, and the later numbers change meaning with
// it: the fourth is a step count here but the seed in randomFaces.
SelectionStep growFrom(int face, int steps, int op) { return {1, op, face, steps, 0}; }
SelectionStep randomFaces(int range, int seed, int picks, int op) {
    return {2, op, range, seed, picks};
}

SupershapeParams supershapeSphere(float m, float n1, float n2, float n3, int phiSteps,
                                  int thetaSteps) {
    SupershapeParams p{};
    // m is split into a whole byte and a fraction in 255ths: 5.5 gives 5 and 128. Rounding down
    // keeps the fraction from going below 0, and m has to lie from 0 to below 256 for the whole
    // part to fit.
    const int whole = int(std::floor(m));
    p.m1Whole = p.m2Whole = uint8_t(whole);
    p.m1Frac = p.m2Frac = uint8_t(std::lround((m - whole) * 255));
    p.n1First = p.n1Second = n1;
    p.n2First = p.n2Second = n2;
    p.n3First = p.n3Second = n3;
    p.aFirst = p.aSecond = p.bFirst = p.bSecond = 1;
    p.spherical = 1;
    p.phiStart = -180;
    p.phiEnd = 180;
    p.thetaStart = -90;
    p.thetaEnd = 90;
    p.phiSteps = uint8_t(phiSteps);
    p.thetaSteps = uint8_t(thetaSteps);
    return p;
}
