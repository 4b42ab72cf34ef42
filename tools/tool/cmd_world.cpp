// brimlight-tool world IMAGE --world ID [--camera ID --camera-time T]
//                          [--clip ID --time T]
// Prints, as JSON, the camera a world render would compute at camera time T
// and every object's state after evaluating the clip at time T.
#include "tool/tool.h"
#include "world/camera.h"
#include "world/world.h"
#include "world/world_playback.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

static const char* worldUsage =
    "usage: brimlight-tool world IMAGE --world ID [--camera ID --camera-time T] "
    "[--clip ID --time T]\n";

static bool parseInt(const std::string& text, int& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(text.c_str(), &end, 10);
    if (*end || errno || v < -2147483647L || v > 2147483647L) return false;
    out = int(v);
    return true;
}

static bool parseFloat(const std::string& text, float& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    float v = std::strtof(text.c_str(), &end);
    if (*end || errno || !std::isfinite(v)) return false;
    out = v;
    return true;
}

// Floats read back to the same single-precision value; JSON has no NaN.
static std::string number(float v) {
    if (!std::isfinite(v)) return "null";
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", double(v));
    return text;
}

static std::string vector3(Vector3 v) {
    return "[" + number(v.x) + ", " + number(v.y) + ", " + number(v.z) + "]";
}

static void printObject(const WorldObject& o, const ObjectMotion& m, bool last) {
    std::printf("    {\"id\": %d, \"position\": %s, \"scale\": %s,\n", o.id,
                vector3(m.position).c_str(), vector3(m.scale).c_str());
    std::printf("     \"rotation\": [%s, %s, %s, %s], \"colour\": [%d, %d, %d, %d],\n",
                number(m.rotation.x).c_str(), number(m.rotation.y).c_str(),
                number(m.rotation.z).c_str(), number(m.rotation.w).c_str(), m.colour[0],
                m.colour[1], m.colour[2], m.colour[3]);
    std::printf("     \"nestedClip\": %d, \"nestedTime\": %s,\n     \"localMatrix\": [", m.nestedClip,
                number(m.nestedTime).c_str());
    for (int i = 0; i < 16; ++i) std::printf("%s%s", i ? ", " : "", number(m.localMatrix.m[i]).c_str());
    std::printf("]}%s\n", last ? "" : ",");
}

int commandWorld(int argc, char** argv) {
    CommandArgs args;
    std::string error;
    int worldId = 0, cameraId = 0, clipId = 0;
    float cameraTime = 0, clipTime = 0;
    bool usageOk = parseArgs(argc, argv, {}, {"world", "camera", "camera-time", "clip", "time"},
                             args, &error) &&
                   args.positional.size() == 1 &&
                   args.has("world") && parseInt(args.get("world"), worldId);
    const bool withCamera = args.has("camera"), withClip = args.has("clip");
    if (withCamera != args.has("camera-time") || withClip != args.has("time")) {
        error = "--camera needs --camera-time and --clip needs --time";
        usageOk = false;
    }
    if (usageOk && withCamera && !(parseInt(args.get("camera"), cameraId) &&
                                   parseFloat(args.get("camera-time"), cameraTime))) {
        error = "--camera takes an id and --camera-time a number";
        usageOk = false;
    }
    if (usageOk && withClip &&
        !(parseInt(args.get("clip"), clipId) && parseFloat(args.get("time"), clipTime))) {
        error = "--clip takes an id and --time a number";
        usageOk = false;
    }
    if (!usageOk) return reportUsage(error, worldUsage);

    ProjectLists lists;
    StreamDiagnostics diag;
    if (int code = openProjectImage(args.positional[0], lists, diag)) return code;
    World* world = findWorld(lists.worlds, worldId, lists.worldCount);
    WorldPlayback& playback = lists.playback.world;
    if (!world) return report(exitBadInput, "the Project has no World " + std::to_string(worldId));

    // What a world render computes, from the initial shared camera and
    // without camera-shake offsets.
    CameraState camera{};
    if (withCamera) {
        if (findCameraIndex(*world, cameraId) < 0)
            return report(exitBadInput, "World " + std::to_string(worldId) + " has no camera " +
                                            std::to_string(cameraId));
        evaluateWorldCamera(*world, cameraId, cameraTime, camera);
    }
    if (withClip) {
        const int clip = findClipIndex(*world, clipId);
        if (clip < 0)
            return report(exitBadInput, "World " + std::to_string(worldId) + " has no clip " +
                                            std::to_string(clipId));
        for (int i = 0; i < world->objectCount; ++i) {
            const WorldObject& o = world->objects[i];
            ObjectMotion& m = objectMotion(playback, o);
            evaluateObjectTransform(m, o.clips[clip], clipTime);
            evaluateObjectAppearance(m, o.clips[clip], clipTime);
        }
    }
    updateLocalMatrices(*world, playback);

    std::printf("{\n  \"world\": %d,\n", world->id);
    if (withCamera)
        std::printf("  \"camera\": {\"id\": %d, \"time\": %s, \"eye\": %s, \"target\": %s, "
                    "\"up\": %s, \"roll\": %s, \"fieldOfView\": %s},\n",
                    cameraId, number(cameraTime).c_str(), vector3(camera.eye).c_str(),
                    vector3(camera.target).c_str(), vector3(camera.up).c_str(),
                    number(camera.roll).c_str(), number(camera.fieldOfView).c_str());
    if (withClip)
        std::printf("  \"clip\": {\"id\": %d, \"time\": %s},\n", clipId, number(clipTime).c_str());
    std::printf("  \"objects\": [\n");
    for (int i = 0; i < world->objectCount; ++i)
        printObject(world->objects[i], objectMotion(playback, world->objects[i]),
                    i == world->objectCount - 1);
    std::printf("  ]\n}\n");
    return exitOk;
}
