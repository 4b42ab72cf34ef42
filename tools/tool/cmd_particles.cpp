// brimlight-tool particles IMAGE --time T [--fps N]: plays the Project up to
// show time T exactly as render does (offscreen, the clock advanced by
// 1/fps per frame, every event), then prints as JSON every emitter's
// particles in slot order, its step clock and the random generator's state.
#include "anim/random.h"
#include "format/world_format.h"
#include "platform/gl.h"
#include "shell/shell.h"
#include "tool/json.h"
#include "tool/progress.h"
#include "tool/show_session.h"
#include "tool/tool.h"
#include "world/particles.h"
#include "world/world.h"
#include "world/world_playback.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

const char* particlesUsage =
    "usage: brimlight-tool particles IMAGE --time T [--fps N] [--size WxH] [--aspect W:H]\n"
    "  plays IMAGE to show time T (seconds) as render does and prints every emitter's\n"
    "  particles as JSON.\n";

std::string number(float v) { return jsonNumber(v); }
std::string vector3(Vector3 v) { return jsonVector(v); }

// Bytes are widened by to_string and come out as numbers, not characters: 255, 128, 0, 255 prints
// as [255, 128, 0, 255].
std::string colour(const uint8_t c[4]) {
    return "[" + std::to_string(c[0]) + ", " + std::to_string(c[1]) + ", " + std::to_string(c[2]) +
           ", " + std::to_string(c[3]) + "]";
}

// A null trail leaves both trail fields out. The strings made for each printf are temporaries that
// live until that call ends, so their c_str() must not be kept beyond it.
void printParticle(const Particle& p, const Vector3* trail, bool last) {
    std::printf("          {\"alive\": %d, \"mortal\": %d, \"position\": %s, "
                "\"previousPosition\": %s, \"velocity\": %s,\n",
                p.alive, p.mortal, vector3(p.position).c_str(),
                vector3(p.previousPosition).c_str(), vector3(p.velocity).c_str());
    // The age is worked out here from the life left: totalLife 100 and life 30 print age 70.
    std::printf("           \"life\": %d, \"totalLife\": %d, \"age\": %d, \"startColour\": %s, "
                "\"endColour\": %s,\n",
                p.life, p.totalLife, p.totalLife - p.life, colour(p.startColour).c_str(),
                colour(p.endColour).c_str());
    std::printf("           \"size\": %s, \"angle\": %s, \"spinRate\": %s", number(p.size).c_str(),
                number(p.angle).c_str(), number(p.spinRate).c_str());
    if (trail) {
        // The trail goes out from index 0 in storage order, not turned to start at the head, so
        // trailHead is printed beside it.
        std::printf(",\n           \"trailHead\": %d, \"trail\": [", p.trailHead);
        for (int k = 0; k < particleTrailLength; ++k)
            std::printf("%s%s", k ? ", " : "", vector3(trail[k]).c_str());
        std::printf("]");
    }
    std::printf("}%s\n", last ? "" : ",");
}

// The block gives the emitter's settings, while its clock and particles are looked up in the
// playback state. The values are therefore those left by the last frame drawn.
void printEmitter(const WorldObject& o, const EmitterBlock& e, WorldPlayback& playback, bool last) {
    const EmitterClock& c = emitterClock(playback, e);
    std::printf("      {\"object\": %d, \"type\": %d, \"stepClock\": %d, \"maxParticles\": %d, "
                "\"emitAccumulator\": %s,\n       \"particles\": [\n",
                o.id, o.type, c.lastStepTime, e.maxParticles, number(c.emitAccumulator).c_str());
    const Particle* particles = emitterParticles(playback, e);
    // Every slot is printed, dead ones too, so an entry's place in the list is its slot number.
    // With maxParticles 0 the list is empty.
    for (int i = 0; i < e.maxParticles; ++i)
        printParticle(particles[i], particleTrail(playback, e, i), i == e.maxParticles - 1);
    std::printf("       ]}%s\n", last ? "" : ",");
}

}  // namespace

// Options are checked before the image is loaded, and the JSON is printed only after the whole
// run, so a refused command line or time prints no partial JSON.
int commandParticles(int argc, char** argv) {
    CommandArgs args;
    std::string error;
    if (!parseArgs(argc, argv, {}, {"time", "fps", "size", "aspect"}, args, &error))
        return reportUsage(error, particlesUsage);
    if (args.positional.size() != 1) return reportUsage("particles needs exactly one IMAGE", particlesUsage);
    for (const auto& [name, value] : args.options)
        if (name != "time" && name != "fps" && name != "size" && name != "aspect")
            return reportUsage("unknown option --" + name, particlesUsage);
    double time = 0, fps = 60;
    if (!args.has("time") || !parseNumber(args.get("time"), time) || time < 0)
        return reportUsage("particles needs --time T, seconds from 0", particlesUsage);
    if (args.has("fps") && (!parseNumber(args.get("fps"), fps) || fps <= 0 || fps > 1000))
        return reportUsage("--fps wants a number above 0 and at most 1000", particlesUsage);
    RenderOptions options;
    if (args.has("size") && !parseSize(args.get("size"), options.width, options.height))
        return reportUsage("--size wants WxH, e.g. 1280x720", particlesUsage);
    if (args.has("aspect") && !parseAspect(args.get("aspect"), options.monitorAspect))
        return reportUsage("--aspect wants W:H, e.g. 16:9", particlesUsage);

    std::vector<uint8_t> image;
    if (!loadImageBytes(args.positional[0], image, &error)) return report(exitBadInput, error);
    ShowSession session;
    if (!openShowSession(session, image, options, &error)) return report(exitBadInput, error);

    // The frames render --time T plays: 0 .. round(T * fps), stopping after
    // the frame in which the show ends.
    // Nothing plays after the show ends: a time past it is refused.
    const double endSeconds = showEndClock(*session.playing) / 100.0;
    // The small 1e-9 keeps a product just under a whole frame from losing that frame, and the half
    // frame allows for rounding. For an end at 10 s and 60 fps the limit is 600.5: 10.005 s
    // (600.3) passes, 10.01 s (600.6) is refused.
    if (time * fps > std::floor(endSeconds * fps + 1e-9) + 0.5) {
        char end[64];
        std::snprintf(end, sizeof end, "the show ends at %.2f s", endSeconds);
        return report(exitBadInput, "--time " + args.get("time") + " is past the end: " + end);
    }
    // The nearest frame is taken: 1.01 s at 60 fps is 60.6, so the last frame is 61 and 62 frames
    // are played, counting frame 0.
    const int64_t last = std::llround(time * fps);
    Progress progress = startProgress("frames");
    // The loop takes a quit request as its sign to stop, so one left over from before would end it
    // after the first frame.
    clearQuitRequest();
    int64_t played = 0;
    // Declared outside the loop because the JSON reports the clock of the last frame drawn.
    int32_t clock = 0;
    // The particles follow the events, not the pixels: every handler runs as
    // in render, with nothing rasterised.
    const bool discard = rasterDiscardWorks();
    // Where discarding does not work the frames are simply drawn in full, which is slower but runs
    // the same handlers.
    if (discard) glEnable(GL_RASTERIZER_DISCARD);
    // Playing starts at frame 0 whatever the time asked for, because particles, step clocks and
    // the random state build up from frame to frame.
    for (int64_t k = 0; k <= last; ++k) {
        clock = frameClock(k, fps);
        drawSessionFrame(session, clock);
        ++played;
        updateProgress(progress, k + 1, last + 1, clock / 100.0);
        // Looked at after the frame is drawn and counted, so the frame that ends the show is
        // included and framesPlayed can be less than last + 1.
        if (shell.input.quitRequested) break;
    }

    if (discard) glDisable(GL_RASTERIZER_DISCARD);
    ProjectLists& lists = *session.playing;
    std::printf("{\n  \"time\": %s, \"fps\": %s, \"framesPlayed\": %lld, \"clock\": %d,\n",
                number(float(time)).c_str(), number(float(fps)).c_str(),
                static_cast<long long>(played), clock);
    std::printf("  \"randomState\": %u,\n  \"worlds\": [", lists.playback.random.state);
    bool firstWorld = true;
    for (int w = 0; w < lists.worldCount; ++w) {
        const World& world = lists.worlds[w];
        // Counted first for two reasons: a World without emitters is left out, and the loop below
        // can tell which emitter is the last. With emitters at objects 1 and 3 of five, object 3
        // makes seen 2 and gets no comma.
        int emitters = 0;
        for (int i = 0; i < world.objectCount; ++i)
            if (emitterBlock(world.objects[i])) ++emitters;
        if (emitters == 0) continue;
        // The comma comes before each World but the first printed, since it is not known here
        // whether a later one has emitters.
        std::printf("%s\n    {\"world\": %d, \"emitters\": [\n", firstWorld ? "" : ",", world.id);
        firstWorld = false;
        for (int i = 0, seen = 0; i < world.objectCount; ++i)
            if (const EmitterBlock* e = emitterBlock(world.objects[i]))
                printEmitter(world.objects[i], *e, lists.playback.world, ++seen == emitters);
        std::printf("    ]}");
    }
    std::printf("\n  ]\n}\n");
    return exitOk;
}
