// brimlight-tool validate IMAGE: reads every section with bounds checks.
#include "tool/tool.h"

#include "mesh/scene.h"
#include "texgen/operators.h"
#include "timeline/event.h"
#include "world/world.h"

#include <cstdio>
#include <iterator>
#include <map>
#include <string>

namespace {

// Null for an unlisted type, which count() turns into a numbered entry, so a new ObjectType
// without a case here still shows up in the statistics.
const char* sceneObjectTypeName(int type) {
    switch (ObjectType(type)) {
    case ObjectType::Cube: return "Cube";
    case ObjectType::Sphere: return "Sphere";
    case ObjectType::Cylinder: return "Cylinder";
    case ObjectType::Cone: return "Cone";
    case ObjectType::Grid: return "Grid";
    case ObjectType::ArcPath: return "ArcPath";
    case ObjectType::LinePath: return "LinePath";
    case ObjectType::Sweep: return "Sweep";
    case ObjectType::Ring: return "Ring";
    case ObjectType::ObjectGroup: return "ObjectGroup";
    case ObjectType::RawMesh: return "RawMesh";
    case ObjectType::Scatter: return "Scatter";
    case ObjectType::Supershape: return "Supershape";
    case ObjectType::TextureDeform: return "TextureDeform";
    case ObjectType::SubdivideLinear: return "SubdivideLinear";
    case ObjectType::SubdivideButterfly: return "SubdivideButterfly";
    case ObjectType::Smooth: return "Smooth";
    }
    // 8 and 9 are markers: objects without geometry of their own.
    if (type == 8) return "Marker8";
    if (type == 9) return "Marker9";
    return nullptr;
}

// The type is the index into the table, so the order of the names is the mapping: 0 is Group and 8
// is Attractor, while -1 and 9 give null. A new type's name has to go at its own number.
const char* worldObjectTypeName(int type) {
    static const char* const names[] = {"Group",           "SceneInstance",  "WorldInstance",
                                        "SphereEmitter",   "BoxEmitter",     "CylinderEmitter",
                                        "PlaneDeflector",  "SphereDeflector", "Attractor"};
    return type >= 0 && type < int(std::size(names)) ? names[type] : nullptr;
}

// "Name count, Name count" in name order; a number stands for an unknown type.
std::string tally(const std::map<std::string, int>& counts) {
    // The map iterates in key order, so equal counts always print the same text: Ring 1 and Cube 2
    // become "Cube 2, Ring 1". The separator depends on text being empty, which holds only for the
    // first entry.
    std::string text;
    for (const auto& [name, count] : counts)
        text += (text.empty() ? "" : ", ") + name + " " + std::to_string(count);
    return text.empty() ? "none" : text;
}

// Unknown types keep separate entries by number: two objects of type 42 and one of type 50 become
// "type 42 2" and "type 50 1". Passing a null name is therefore allowed.
void count(std::map<std::string, int>& counts, const char* name, int type) {
    ++counts[name ? name : "type " + std::to_string(type)];
}

// One line: how often each effect type, texture operator, scene object type
// and world object type occurs in what was read.
void printStatistics(const ProjectLists& lists, const StreamDiagnostics& diag) {
    std::map<std::string, int> effects, operators, objects, worldObjects;
    for (int i = 0; i < lists.eventCount; ++i)
        count(effects, effectTypeName(lists.events[i].type), lists.events[i].type);
    // Operators are tallied by the loader in diag, indexed by operator number, not gathered from
    // the lists. Zero counts are skipped because indexing the map would create an entry and print
    // the name with a 0; += merges operators that share a name.
    for (size_t op = 0; op < diag.operatorCounts.size(); ++op)
        if (diag.operatorCounts[op]) operators[operatorName(int(op))] += diag.operatorCounts[op];
    for (int i = 0; i < lists.sceneCount; ++i)
        for (int j = 0; j < lists.scenes[i].objectCount; ++j) {
            const int type = int(lists.scenes[i].objects[j].type);
            count(objects, sceneObjectTypeName(type), type);
        }
    for (int i = 0; i < lists.worldCount; ++i)
        for (int j = 0; j < lists.worlds[i].objectCount; ++j) {
            const int type = lists.worlds[i].objects[j].type;
            count(worldObjects, worldObjectTypeName(type), type);
        }
    std::printf("statistics: effects: %s; texture operators: %s; scene objects: %s; "
                "world objects: %s\n",
                tally(effects).c_str(), tally(operators).c_str(), tally(objects).c_str(),
                tally(worldObjects).c_str());
}

}  // namespace

// Prints as much as could be read even when loading fails, so that the table shows how far it got;
// the result of the load decides the exit code only at the end.
int commandValidate(int argc, char** argv) {
    CommandArgs args;
    std::string error;
    if (!parseArgs(argc, argv, {}, {}, args, &error) || args.positional.size() != 1 ||
        !args.options.empty()) {
        return reportUsage(error, "usage: brimlight-tool validate IMAGE\n");
    }
    std::vector<uint8_t> bytes;
    if (!loadImageBytes(args.positional[0], bytes, &error)) return report(exitBadInput, error);
    if (!startOffscreenEngine(800, 600, &error)) return report(exitBadInput, error);
    ProjectLists lists;
    StreamDiagnostics diag;
    // Kept instead of returned at once: the sections, statistics, budgets and warnings below are
    // printed for a damaged image too.
    bool ok = loadCheckedProject(bytes, lists, diag);
    // Damage in the first record of the first section: most likely not a
    // Project image at all, and a table of what was read would only mislead.
    if (!ok && !diag.sections.empty() && diag.failedSection == diag.sections.front().name &&
        diag.failedRecord <= 0)
        return report(exitBadInput, args.positional[0] + " is not a Project image: its first (" +
                                        diag.failedSection + ") section cannot be read: " +
                                        diag.error);
    std::printf("%s: %zu bytes\n", args.positional[0].c_str(), bytes.size());
    for (const SectionRange& s : diag.sections)
        std::printf("  %-15s bytes %8zu..%-8zu %5d records\n", s.name.c_str(), s.begin, s.end,
                    s.count);
    printStatistics(lists, diag);
    std::printf("budgets used:");
    // The separator goes before every budget but the first, giving "budgets used: a 1 of 10; b 2
    // of 20". The casts match the arguments to %lld whatever integer type the budgets have.
    for (int b = 0; b < loadBudgetCount; ++b)
        std::printf("%s %s %lld of %lld", b ? ";" : "", loadBudgetName(b),
                    static_cast<long long>(diag.budgetUsed[b]),
                    static_cast<long long>(diag.budgetLimit[b]));
    std::printf("\n");
    // Warnings alone do not fail the command: they are listed, and "ok" still follows if the load
    // succeeded.
    for (const std::string& w : diag.warnings) std::printf("warning: %s\n", w.c_str());
    if (!ok) return report(exitBadInput, diag.error);
    std::printf("ok\n");
    return exitOk;
}
