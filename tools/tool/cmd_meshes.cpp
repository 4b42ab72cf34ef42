// brimlight-tool meshes IMAGE OUTDIR: every object of every Scene as JSON.
#include "mesh/scene.h"
#include "tool/json.h"
#include "tool/output_file.h"
#include "tool/progress.h"
#include "tool/tool.h"

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

// The object's JSON, built up in text (tool/json.h spells the values).
struct Json {
    // Calls append in order, so the order of calls is the order of the output. Nothing here adds
    // commas, quotes or brackets around keys and lists; the caller spells them through raw().
    std::string text;

    void raw(const char* s) { text += s; }
    void number(long long v) { text += std::to_string(v); }
    void floats(const float* v, int n) { text += jsonFloats(v, n); }
    void vector(const Vector3& v) { text += jsonVector(v); }
    void ints(const int32_t* v, int n) { text += jsonInts(v, n); }
};

// Builds the document by hand in a fixed key order: ids and type, then vertices, faces and edges.
// An object with no vertices still gives valid JSON, since the opening and closing brackets are
// written outside the loop and meet as "[]".
std::string objectJson(const Scene& scene, const SceneObject& o) {
    Json j;
    j.raw("{\"scene\": ");
    j.number((long long)scene.id);
    j.raw(", \"object\": ");
    j.number((long long)o.id);
    j.raw(", \"type\": ");
    j.number((long long)o.type);
    j.raw(",\n\"vertices\": [");
    for (int i = 0; i < o.vertexCount; ++i) {
        const MeshVertex& v = o.vertices[i];
        // The separator goes before each element but the first, so no comma is left after the last
        // one, which JSON would reject.
        j.raw(i ? ",\n {" : "\n {");
        j.raw("\"base\": ");
        j.vector(v.base);
        j.raw(", \"normal\": ");
        j.vector(v.normal);
        j.raw(", \"uv\": ");
        j.floats(v.uv, 2);
        j.raw(", \"channel\": ");
        j.floats(v.channel, 4);
        j.raw("}");
    }
    j.raw("],\n\"faces\": [");
    for (int i = 0; i < o.faceCount; ++i) {
        const MeshFace& f = o.faces[i];
        j.raw(i ? ",\n {" : "\n {");
        // The fields are gathered into arrays because ints() wants a pointer and a count. Readers
        // match by position, so the edge order 01, 02, 12 must stay.
        const int32_t v[3] = {f.vert0, f.vert1, f.vert2};
        const int32_t e[3] = {f.edge01, f.edge02, f.edge12};
        j.raw("\"v\": ");
        j.ints(v, 3);
        j.raw(", \"e\": ");
        j.ints(e, 3);
        for (const char* name : {"uvBase", "uv"}) {
            // The third character tells the two keys apart: 'B' in "uvBase", the terminating zero
            // in "uv", which is still inside the string.
            const float(*uv)[2] = name[2] == 'B' ? f.uvBase : f.uv;
            j.raw(", \"");
            j.raw(name);
            j.raw("\": [");
            for (int k = 0; k < 3; ++k) {
                if (k) j.raw(", ");
                j.floats(uv[k], 2);
            }
            j.raw("]");
        }
        j.raw(", \"normal\": ");
        j.vector(f.normal);
        j.raw(", \"shade\": ");
        j.number((long long)f.shade);
        j.raw("}");
    }
    j.raw("],\n\"edges\": [");
    for (int i = 0; i < o.edgeCount; ++i) {
        const MeshEdge& e = o.edges[i];
        j.raw(i ? ",\n {" : "\n {");
        j.raw("\"lo\": ");
        j.number((long long)e.lo);
        j.raw(", \"hi\": ");
        j.number((long long)e.hi);
        j.raw(", \"face0\": ");
        j.number((long long)e.face0);
        j.raw(", \"face1\": ");
        j.number((long long)e.face1);
        j.raw(", \"visible\": ");
        j.number((long long)e.visible);
        j.raw("}");
    }
    j.raw("]}\n");
    return j.text;
}

}  // namespace

int commandMeshes(int argc, char** argv) {
    CommandArgs args;
    std::string error;
    if (!parseArgs(argc, argv, {}, {}, args, &error) || args.positional.size() != 2 ||
        !args.options.empty()) {
        return reportUsage(error, "usage: brimlight-tool meshes IMAGE OUTDIR\n");
    }
    ProjectLists lists;
    StreamDiagnostics diag;
    // This code lives only inside the if, so the error_code below can reuse the name.
    if (int code = openProjectImage(args.positional[0], lists, diag)) return code;
    const std::filesystem::path outDir = args.positional[1];
    std::error_code code;
    std::filesystem::create_directories(outDir, code);
    // The result of creating the directory is not read; what counts is whether a directory is
    // there afterwards.
    if (!std::filesystem::is_directory(outDir, code))
        return report(exitBadInput, "cannot create directory " + outDir.string());
    int total = 0, written = 0;
    // Counted before any writing so that progress has its total: scenes of 3 and 2 objects give 5.
    for (int s = 0; s < lists.sceneCount; ++s) total += lists.scenes[s].objectCount;
    Progress progress = startProgress("meshes");
    for (int s = 0; s < lists.sceneCount; ++s) {
        const Scene& scene = lists.scenes[s];
        for (int i = 0; i < scene.objectCount; ++i) {
            // Names use list positions, not ids, so two objects with the same id still get
            // separate files. The third object of the first scene goes to scene-0-object-2.json.
            const std::string name =
                "scene-" + std::to_string(s) + "-object-" + std::to_string(i) + ".json";
            const std::filesystem::path path = outDir / name;
            const std::string text = objectJson(scene, scene.objects[i]);
            // The first failed write ends the command; files written before it stay in the
            // directory.
            if (!writeOutputFile(path.string(), text.data(), text.size(), &error))
                return report(exitBadInput, error);
            updateProgress(progress, ++written, total);
        }
    }
    std::printf("%d meshes of %d scenes written to %s\n", written, lists.sceneCount,
                outDir.c_str());
    return exitOk;
}
