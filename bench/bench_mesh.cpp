// Scene building and display-list compilation: the mesh share of load time.
#include "author/scene_writer.h"
#include "mesh/display_lists.h"
#include "mesh/mesh.h"
#include "mesh/mesh_operators.h"
#include "mesh/primitives.h"
#include "mesh/scene_section.h"
#include "mesh/subdivide.h"
#include "support/gl_context.h"

#include <benchmark/benchmark.h>
#include <cstdlib>

// A Scene like the show's larger ones: a dense sphere, a supershape, a
// swept tube, blades scattered on a sphere and a group of instances.
static std::vector<uint8_t> typicalSceneSection() {
    SceneRecord scene{1, false, {}};
    scene.objects.push_back(primitiveObject(ObjectType::Sphere, 1, 32, 48));
    ObjectRecord shape = primitiveObject(ObjectType::Supershape, 2);
    SupershapeParams& p = shape.supershape;
    p.m1Whole = 5, p.m2Whole = 3;
    p.n1First = p.n2First = p.n3First = p.aFirst = p.bFirst = 1;
    p.n1Second = p.n2Second = p.n3Second = p.aSecond = p.bSecond = 1;
    p.spherical = 1, p.phiStart = -180, p.phiEnd = 180, p.thetaStart = -90, p.thetaEnd = 90;
    p.phiSteps = 128, p.thetaSteps = 64;
    scene.objects.push_back(shape);
    scene.objects.push_back(primitiveObject(ObjectType::ArcPath, 3, 64, 300));
    scene.objects.push_back(primitiveObject(ObjectType::ArcPath, 4, 16, 360));
    scene.objects.push_back(primitiveObject(ObjectType::Sweep, 5, 3, 4));
    ObjectRecord scatter = primitiveObject(ObjectType::Scatter, 6, 20, 4, 80);
    scatter.paramD = 1;
    scene.objects.push_back(scatter);
    scene.objects.push_back(primitiveObject(ObjectType::Cube, 7));
    scene.objects.push_back(groupObject(8, std::vector<int>(16, 7)));
    ByteWriter w;
    writeSceneSection(w, {scene});
    return w.bytes;
}

static void BM_ReadAndCompileScene(benchmark::State& state) {
    useOffscreenContext(800, 600);
    const std::vector<uint8_t> bytes = typicalSceneSection();
    int faces = 0;
    for (auto _ : state) {
        ProjectStream s = makeStream(bytes.data(), bytes.size());
        Scene* scenes = nullptr;
        readSceneSection(s, &scenes, nullptr, nullptr, 0);
        faces = 0;
        for (int i = 0; i < scenes[0].objectCount; ++i) faces += scenes[0].objects[i].faceCount;
        benchmark::DoNotOptimize(scenes);
    }
    state.counters["faces"] = faces;
}
BENCHMARK(BM_ReadAndCompileScene)->Unit(benchmark::kMillisecond);

// Building the largest mesh a record can ask for: 256 x 256 vertices.
static void BM_BuildLargestSupershape(benchmark::State& state) {
    SupershapeParams p{};
    p.n1First = p.n2First = p.n3First = p.aFirst = p.bFirst = 1;
    p.n1Second = p.n2Second = p.n3Second = p.aSecond = p.bSecond = 1;
    p.spherical = 1, p.phiEnd = 360, p.thetaEnd = 180;
    p.phiSteps = p.thetaSteps = 255;
    for (auto _ : state) {
        SceneObject o{};
        o.type = ObjectType::Supershape;
        o.repeatU = o.repeatV = 1;
        o.supershape = &p;
        buildPrimitive(o);
        benchmark::DoNotOptimize(o.edges);
    }
}
BENCHMARK(BM_BuildLargestSupershape)->Unit(benchmark::kMillisecond);

// Compiling alone: the transform, normals and emission of every item.
static void BM_CompileSceneLists(benchmark::State& state) {
    useOffscreenContext(800, 600);
    const std::vector<uint8_t> bytes = typicalSceneSection();
    ProjectStream s = makeStream(bytes.data(), bytes.size());
    Scene* scenes = nullptr;
    readSceneSection(s, &scenes, nullptr, nullptr, 0);
    Scene& scene = scenes[0];
    for (auto _ : state) {
        compileSceneLists(scene);
        benchmark::DoNotOptimize(scene.renderItems);
    }
}
BENCHMARK(BM_CompileSceneLists)->Unit(benchmark::kMillisecond);

// Refining a sphere of a few hundred faces the way the show does: two
// butterfly passes (or two linear passes and three smoothing passes).
static void refineSphere(benchmark::State& state, bool butterfly) {
    initButterflyWeights();
    int faces = 0;
    for (auto _ : state) {
        SceneObject o{};
        o.type = ObjectType::Sphere;
        o.paramA = 12, o.paramB = 16;
        o.repeatU = o.repeatV = 1;
        buildPrimitive(o);
        for (int pass = 0; pass < 2; ++pass) subdivide(o, !butterfly);
        if (!butterfly)
            for (int pass = 0; pass < 3; ++pass) smoothOnce(o);
        faces = o.faceCount;
        benchmark::DoNotOptimize(o.vertices);
        // The player keeps its meshes; the benchmark gives each one back.
        for (int v = 0; v < o.vertexCount; ++v) std::free(o.vertices[v].edgeList);
        std::free(o.vertices), std::free(o.faces), std::free(o.edges);
    }
    state.counters["faces"] = faces;
}
static void BM_SubdivideButterflyTwice(benchmark::State& state) { refineSphere(state, true); }
static void BM_SubdivideLinearAndSmooth(benchmark::State& state) { refineSphere(state, false); }
BENCHMARK(BM_SubdivideButterflyTwice)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SubdivideLinearAndSmooth)->Unit(benchmark::kMillisecond);
