// brimlight-tool world IMAGE --world ID [--camera ID --camera-time T]
//                          [--clip ID --time T]
// Prints, as JSON, the camera a world render would compute at camera time T
// and every object's state after evaluating the clip at time T. Worlds,
// cameras and clips go by id or, with the image's map of names, by name.
#include "tool/json.h"
#include "tool/names.h"
#include "tool/tool.h"
#include "world/camera.h"
#include "world/world.h"
#include "world/world_playback.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

static const char* worldUsage =
    "usage: brimlight-tool world IMAGE --world ID [--camera ID --camera-time T] "
    "[--clip ID --time T]\n"
    "  IDs are numbers, or names where the image's map of names has them\n"
    "  (brimlight-tool world @main --world space --camera orbit --camera-time 0.5 --clip main --time 0)\n";

static std::string number(float v) { return jsonNumber(v); }
static std::string vector3(Vector3 v) { return jsonVector(v); }

// ' "name": "space",' when the map names it.
static std::string nameField(const std::string& name) {
    // The leading space and the closing comma belong to the field itself, so a caller can print it
    // straight after another field's comma and an empty result still leaves valid JSON.
    return name.empty() ? "" : " \"name\": " + jsonString(name) + ",";
}

// Prints one element of the "objects" array from the object's id and its evaluated motion. last
// drops the comma after the closing brace, since JSON allows none before the "]". The strings
// behind the c_str() calls are temporaries that live until the end of their printf statement, so
// none of these pointers may be kept for a later one.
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

// Works in stages: check the arguments, turn names into ids, open the image, evaluate the camera
// and clip into local state, then print. This function prints its JSON only after the last check
// that can fail, so a failure here does not leave half an object on stdout. Keep new checks above
// the first printf.
int commandWorld(int argc, char** argv) {
    CommandArgs args;
    std::string error;
    int worldId = 0, cameraId = 0, clipId = 0;
    float cameraTime = 0, clipTime = 0;
    // Exactly one positional argument, the image, is required. The checks that follow run only
    // while usageOk still holds, so the first error found is the one reported.
    bool usageOk = parseArgs(argc, argv, {}, {"world", "camera", "camera-time", "clip", "time"},
                             args, &error) &&
                   args.positional.size() == 1;
    if (usageOk && !args.has("world")) {
        error = "world needs --world";
        usageOk = false;
    }
    const bool withCamera = args.has("camera"), withClip = args.has("clip");
    // Compares presence, so an option and its time must come both or not at all: --camera-time
    // alone fails just as --camera alone does.
    if (usageOk && (withCamera != args.has("camera-time") || withClip != args.has("time"))) {
        error = "--camera needs --camera-time and --clip needs --time";
        usageOk = false;
    }
    if (usageOk && withCamera && !parseNumber(args.get("camera-time"), cameraTime)) {
        error = "--camera-time takes a number";
        usageOk = false;
    }
    if (usageOk && withClip && !parseNumber(args.get("time"), clipTime)) {
        error = "--time takes a number";
        usageOk = false;
    }
    if (!usageOk) return reportUsage(error, worldUsage);

    const std::string& image = args.positional[0];
    std::vector<uint8_t> bytes;
    if (!loadImageBytes(image, bytes, &error)) return report(exitBadInput, error);
    const ImageNames names = findImageNames(image, bytes);
    // The World comes first because camera and clip names are looked up within it: || stops at the
    // first failure, so worldId is set before the other two calls read it. The World's own lookup
    // has no World around it, hence -1.
    if (!resolveId(names, NameKind::world, args.get("world"), -1, worldId, &error) ||
        (withCamera && !resolveId(names, NameKind::camera, args.get("camera"), worldId, cameraId, &error)) ||
        (withClip && !resolveId(names, NameKind::clip, args.get("clip"), worldId, clipId, &error)))
        return report(exitBadInput, error);

    ProjectLists lists;
    StreamDiagnostics diag;
    if (int code = openProjectImage(image, lists, diag)) return code;
    World* world = findWorld(lists.worlds, worldId, lists.worldCount);
    // A reference into lists, so the motions written and printed below live only as long as lists
    // does.
    WorldPlayback& playback = lists.playback.world;
    if (!world) return report(exitBadInput, "the Project has no World " + std::to_string(worldId));

    // What a world render computes, from the initial shared camera and
    // without camera-shake offsets.
    CameraState camera{};
    if (withCamera) {
        // resolveId takes a plain number without asking whether the image has it, so the ids still
        // have to be looked up in the loaded World here and for the clip below.
        if (findCameraIndex(*world, cameraId) < 0)
            return report(exitBadInput, "World " + std::to_string(worldId) + " has no camera " +
                                            std::to_string(cameraId));
        evaluateWorldCamera(*world, cameraId, cameraTime, ShakeOffsets{}, camera);
    }
    if (withClip) {
        // An object's clips are reached by position, not by id, so the id is turned into an index
        // once and used for all the objects.
        const int clip = findClipIndex(*world, clipId);
        if (clip < 0)
            return report(exitBadInput, "World " + std::to_string(worldId) + " has no clip " +
                                            std::to_string(clipId));
        for (int i = 0; i < world->objectCount; ++i) {
            const WorldObject& o = world->objects[i];
            // Taken by reference: both evaluations write into the playback's own entry for this
            // object, which the matrix update and the printing read again later. A copy would lose
            // the result.
            ObjectMotion& m = objectMotion(playback, o);
            evaluateObjectTransform(m, o.clips[clip], clipTime);
            evaluateObjectAppearance(m, o.clips[clip], clipTime);
        }
    }
    // Has to follow the clip evaluation, so that the matrices belong to the motions printed beside
    // them. It also runs without --clip, and then works on the motions as they were after loading.
    updateLocalMatrices(*world, playback);

    std::printf("{\n  \"world\": %d,%s\n", world->id,
                nameField(nameOf(names, NameKind::world, world->id)).c_str());
    // The camera and clip fields appear only when asked for. Each can end in a comma without a
    // test because "objects" is printed after them in either case.
    if (withCamera)
        std::printf("  \"camera\": {\"id\": %d,%s \"time\": %s, \"eye\": %s, \"target\": %s, "
                    "\"up\": %s, \"roll\": %s, \"fieldOfView\": %s},\n",
                    cameraId, nameField(nameOf(names, NameKind::camera, cameraId, worldId)).c_str(),
                    number(cameraTime).c_str(), vector3(camera.eye).c_str(),
                    vector3(camera.target).c_str(), vector3(camera.up).c_str(),
                    number(camera.roll).c_str(), number(camera.fieldOfView).c_str());
    if (withClip)
        std::printf("  \"clip\": {\"id\": %d,%s \"time\": %s},\n", clipId,
                    nameField(nameOf(names, NameKind::clip, clipId, worldId)).c_str(),
                    number(clipTime).c_str());
    std::printf("  \"objects\": [\n");
    // With no objects the loop prints nothing and the array stays empty but valid. With three, i
    // == 2 is the one printed without a comma.
    for (int i = 0; i < world->objectCount; ++i)
        printObject(world->objects[i], objectMotion(playback, world->objects[i]),
                    i == world->objectCount - 1);
    std::printf("  ]\n}\n");
    return exitOk;
}
