/*
 * Bounds the work of the costliest frame a loaded Project can ask for and fails the load when that
 * is over the limit. An Estimator first gathers the highest rate of each emitter, then prices one
 * event at a time from its parameters. estimateFrameWork turns each price into a gain at the
 * event's start and a loss after its end, and sweeps these in clock order to find the peak.
 * checkFrameWork refuses excessive spawn rates first and only then compares the peak with the
 * budget.
 */
#include "project/frame_budget.h"

#include "format/event_format.h"
#include "mesh/scene.h"
#include "project/project.h"
#include "timeline/event.h"
#include "timeline/screen_params.h"
#include "world/particles.h"
#include "world/world.h"
#include "world/world_section.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

// Weights in units of about one pixel written, measured on llvmpipe: a
// capture copies the 1024 x 1024 texture of an 800 x 600 window, a quad
// fills at most the window, a triangle costs its set-up and binning.
constexpr int64_t windowPixels = 800 * 600;
constexpr int64_t capturePixels = 1024 * 1024;
constexpr int64_t perEvent = 4096;           // the attribute save and the projection
constexpr int64_t perTriangle = 256;
constexpr int64_t perVertex = 64;
constexpr int64_t perObjectDraw = 2048;      // matrices, material, the list call
constexpr int64_t perParticleDrawn = 256;    // a sorted, faded billboard
constexpr int64_t perTrailPoint = 64;
constexpr int64_t perSpawn = 64;             // its random draws and its placement
constexpr int64_t perParticleVisit = 8;      // one particle against one object in a step
constexpr int64_t perRandomDraw = 4;
constexpr int64_t tunnelWork = int64_t(64) << 20;  // about 50,000 lines a frame, and its field
// 41 x 41 is 1,681 points; at perVertex they cost 107,584 units, less than a quarter of a window
// fill.
constexpr int gridPoints = 41 * 41;
// Saturation for one event's work: 65,535 events of it still add up in int64.
constexpr int64_t eventCap = int64_t(1) << 46;

// Negative values and NaN fail v >= 0 and become the cap too. The tests come before the cast
// because converting a double that int64 cannot hold is undefined.
int64_t capped(double v) { return v >= double(eventCap) || !(v >= 0) ? eventCap : int64_t(v); }

// The largest value a rate track can give: every key and points between
// them (the curves can overshoot their keys), or an oscillator's swing.
double rateTrackBound(const SplineTrack& track) {
    const int n = track.keyCount;
    // Starting at 0 keeps the bound from being negative, whatever the track gives.
    double best = 0;
    auto at = [&](float t) { best = std::max(best, double(evaluate(track, t))); };
    if (track.interpolation >= SineOscillator && track.interpolation <= SquareOscillator) {
        // 1,025 samples from -1 to 2 in steps of 3/1024; the key times are added after them.
        for (int i = 0; i <= 1024; ++i) at(float(-1.0 + 3.0 * i / 1024));
        for (int i = 0; i < n; ++i) at(track.keys[i].time);
        return best;
    }
    // Limits the cost of long tracks: up to 4,096 keys take 8n - 7 evaluations (3 keys take 17),
    // longer ones only their n keys. Keys at 0 and 0.8 are also sampled at 0.1, 0.2 and so on to
    // 0.7.
    const int between = n > 4096 ? 1 : 8;
    for (int i = 0; i < n; ++i) {
        at(track.keys[i].time);
        if (i + 1 < n)
            for (int k = 1; k < between; ++k)
                at(float(track.keys[i].time +
                         (double(track.keys[i + 1].time) - track.keys[i].time) * k / between));
    }
    return best;
}

// Holds a reference to the lists, so they must outlive it. The constructor settles maxRate for all
// Worlds; face counts and World draw costs are worked out on first use and kept, since many events
// can show the same World.
struct Estimator {
    const ProjectLists& lists;
    // The highest rate each emitter may play at, by block.
    std::unordered_map<const EmitterBlock*, double> maxRate;
    std::unordered_map<const Scene*, int64_t> sceneFaces;
    // drawWork is indexed like lists.worlds, with -1 for a World not weighed yet; memo is scratch
    // space for weighWorldDraws.
    std::vector<int64_t> drawWork, memo;

    // The blocks' own rates go in first, then clip tracks can only raise them: a block rate of 5
    // with a track peaking at 40 gives 40, with a peak of 3 it stays 5.
    explicit Estimator(const ProjectLists& l) : lists(l) {
        for (int w = 0; w < l.worldCount; ++w)
            for (int i = 0; i < l.worlds[w].objectCount; ++i)
                if (const EmitterBlock* b = emitterBlock(l.worlds[w].objects[i]))
                    maxRate[b] = std::max(0.0, double(b->rate));
        // A clip an event plays sets its emitters' rates from their tracks.
        std::map<std::pair<const World*, int>, bool> seen;
        for (int e = 0; e < l.eventCount; ++e) {
            const Event& event = l.events[e];
            if (event.type != WorldAnimate) continue;
            const WorldAnimateParams p = loadParams<WorldAnimateParams>(event.params);
            // clipIndex picks an entry of each object's clips below, so an index outside the
            // World's clips is skipped here.
            if (!p.world || p.clipIndex < 0 || p.clipIndex >= p.world->clipCount) continue;
            // Events that play the same clip of the same World share one sampling of its tracks.
            if (!seen.emplace(std::make_pair(p.world, p.clipIndex), true).second) continue;
            for (int i = 0; i < p.world->objectCount; ++i) {
                const WorldObject& o = p.world->objects[i];
                const EmitterBlock* b = emitterBlock(o);
                const SplineTrack* track = b ? o.clips[p.clipIndex].rateTrack : nullptr;
                if (track && track->keyCount)
                    maxRate[b] = std::max(maxRate[b], rateTrackBound(*track));
            }
        }
        drawWork.assign(size_t(l.worldCount), -1);
    }

    // The entry is inserted as 0 and filled only when new, so a Scene is counted once. Negative
    // face counts add nothing, and the sum stops at eventCap.
    int64_t facesOf(const Scene* scene) {
        if (!scene) return 0;
        auto [it, added] = sceneFaces.emplace(scene, 0);
        if (added)
            for (int i = 0; i < scene->renderItemCount; ++i)
                if (const SceneObject* o = scene->renderItems[i].object)
                    it->second = std::min(eventCap, it->second + std::max(0, o->faceCount));
        return it->second;
    }

    // An emitter is priced as if all its particles were alive: 100 particles with trails of 10
    // points cost 2048 + 100 * (256 + 640) = 91,648. A mesh of 1,000 faces costs 2048 + 256,000 =
    // 258,048.
    int64_t objectDrawWork(const WorldObject& o) {
        if (const EmitterBlock* b = emitterBlock(o)) {
            const int64_t n = std::max(0, b->maxParticles);
            return perObjectDraw + n * (perParticleDrawn + (b->trails ? b->trailPoints * perTrailPoint : 0));
        }
        // Only the instance's own call is counted here; the World it shows is left to
        // weighWorldDraws.
        if (o.type == WorldInstance) return perObjectDraw;
        return perObjectDraw + facesOf(o.ref.scene) * perTriangle;
    }

    // One frame of a World drawn, nested Worlds included.
    int64_t worldDrawWork(const World* world) {
        // The index comes from pointer subtraction, so world must point into lists.worlds.
        const int w = int(world - lists.worlds);
        if (drawWork[size_t(w)] < 0) {
            // Every weighing starts from a memo reset to -2 throughout.
            memo.assign(size_t(lists.worldCount), -2);
            const int64_t v = weighWorldDraws(
                lists.worlds, w, [this](const WorldObject& o) { return objectDrawWork(o); }, eventCap, memo);
            // A negative answer counts as the most an event can cost; storing the cap also keeps
            // it apart from the -1 mark.
            drawWork[size_t(w)] = v < 0 ? eventCap : v;
        }
        return drawWork[size_t(w)];
    }

    // One step of a World's particle systems.
    int64_t simulationWork(const World& world) {
        // Summed in double so that large counts cannot overflow before capped() cuts the total.
        // With 10 objects, one of them an emitter of rate 4 and 100 particles, it is 5 * 64 + 100
        // * 168 + 10 * 64 = 17,760.
        double work = 0;
        for (int i = 0; i < world.objectCount; ++i) {
            const EmitterBlock* b = emitterBlock(world.objects[i]);
            if (!b) continue;
            work += (maxRate[b] + 1) * perSpawn +
                    double(std::max(0, b->maxParticles)) *
                        (2.0 * world.objectCount * perParticleVisit + perParticleVisit);
        }
        return capped(work + double(world.objectCount) * perVertex);
    }

    // Each type adds to the base cost what its drawing or stepping takes; types without a case
    // cost perEvent alone.
    int64_t eventWork(const Event& e) {
        int64_t work = perEvent;
        const uint8_t* block = e.params;
        switch (e.type) {
        case ImageQuad:
        case ClearBuffers: work += windowPixels; break;
        case CaptureScreen: work += capturePixels; break;
        case ZoomEcho: {
            const FeedbackParams p = loadParams<FeedbackParams>(block);
            // Each echo is charged a window fill and a capture, 1,528,576 units, so 10 echoes cost
            // about 15.3 million.
            work += p.count * (windowPixels + capturePixels);
            break;
        }
        case BlurPasses: {
            const FeedbackParams p = loadParams<FeedbackParams>(block);
            work += 2 * p.count * (windowPixels + capturePixels);
            break;
        }
        case ContrastGlow: {
            const FeedbackParams p = loadParams<FeedbackParams>(block);
            // Widened before the addition so that the sum of the two counts is made in 64 bits.
            work += (int64_t(p.count) + p.amount) * (windowPixels + capturePixels);
            break;
        }
        case ZoomBlur: work += loadParams<FeedbackParams>(block).count * windowPixels; break;
        case MosaicCells: {
            const MosaicCellsParams p = loadParams<MosaicCellsParams>(block);
            const int64_t cells = std::clamp(p.cellCount, 0, 8192);
            const double r = std::max(std::fabs(double(p.radiusStart)), std::fabs(double(p.radiusEnd)));
            // The share of the window one cell covers, from its larger radius: 0.5 gives 0.19635,
            // or 94,248 pixels. It is held at 1, since a cell cannot fill more than the window.
            const double cover = r < 2 ? std::min(1.0, 3.1416 * r * r / 4) : 1.0;
            const double perCell = p.slices * double(perTriangle) + cover * windowPixels +
                                   (p.jitter != 0 ? 2000.0 * perRandomDraw : 0);
            // 100 cells of 20 slices at radius 0.5 without jitter cost 100 * (5,120 + 94,248) =
            // 9,936,800.
            work += capped(double(cells) * perCell);
            break;
        }
        case WaveGrid: work += windowPixels + gridPoints * perVertex; break;
        case GridWarp: work += windowPixels + capturePixels + gridPoints * perVertex; break;
        case Isosurface: work += tunnelWork + windowPixels; break;
        case WorldRender: {
            const WorldRenderParams p = loadParams<WorldRenderParams>(block);
            if (p.world) work += windowPixels + worldDrawWork(p.world);
            break;
        }
        case WorldAnimate: {
            const WorldAnimateParams p = loadParams<WorldAnimateParams>(block);
            if (p.world) work += simulationWork(*p.world);
            break;
        }
        case ResetParticles: {
            const ResetParticlesParams p = loadParams<ResetParticlesParams>(block);
            if (p.world)
                for (int i = 0; i < p.world->objectCount; ++i)
                    if (const EmitterBlock* b = emitterBlock(p.world->objects[i]))
                        work += std::max(0, b->maxParticles);
            break;
        }
        default: break;
        }
        return std::min(work, eventCap);
    }
};

}  // namespace

// Events of cost 5 over clocks 0 to 100 and cost 7 over 50 to 150 give running sums 5, 12, 7 and 0
// at clocks 0, 50, 101 and 151, so the worst is 12 at clock 50.
FrameWork estimateFrameWork(const ProjectLists& lists) {
    Estimator estimator(lists);
    std::vector<int64_t> work(size_t(lists.eventCount));
    // (clock, change): an event adds its work from its start and takes it
    // away after its end.
    std::vector<std::pair<int64_t, int64_t>> changes;
    for (int i = 0; i < lists.eventCount; ++i) {
        const Event& e = lists.events[i];
        if (e.end < e.start) continue;
        work[size_t(i)] = estimator.eventWork(e);
        changes.push_back({e.start, work[size_t(i)]});
        // An event is still active at its end clock, hence the + 1, made in 64 bits so that the
        // largest int32 end does not overflow.
        changes.push_back({int64_t(e.end) + 1, -work[size_t(i)]});
    }
    std::sort(changes.begin(), changes.end());
    FrameWork result;
    int64_t sum = 0;
    for (size_t k = 0; k < changes.size(); ++k) {
        sum += changes[k].second;
        // The sum is judged only after all changes of a clock are in; halfway through them it
        // matches no real frame.
        const bool lastAtClock = k + 1 == changes.size() || changes[k + 1].first != changes[k].first;
        if (lastAtClock && sum > result.worst) {
            result.worst = sum;
            // A new peak needs work added at this clock, so it is some event's start and fits in
            // int32. On a tie the earliest clock stays.
            result.clock = int32_t(changes[k].first);
        }
    }
    for (int i = 0; i < lists.eventCount; ++i) {
        const Event& e = lists.events[i];
        if (e.end < e.start || result.clock < e.start || result.clock > e.end) continue;
        ++result.events;
        // Every active event costs at least perEvent, so costliest is set whenever one is active;
        // equal costs keep the lower index.
        if (work[size_t(i)] > result.costliestWork) {
            result.costliestWork = work[size_t(i)];
            result.costliest = i;
        }
    }
    return result;
}

namespace {

// Clocks are hundredths of a second: 1234 gives "12.34 s".
std::string seconds(int64_t clock) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f s", double(clock) / 100);
    return text;
}

std::string eventName(const ProjectLists& lists, int i) {
    const Event& e = lists.events[i];
    return "event " + std::to_string(i) + " (" + effectTypeName(e.type) + ", " + seconds(e.start) +
           " to " + seconds(e.end) + ")";
}

// An emitter whose rate makes one step spawn more than a frame may, or its
// accumulator reach 2^24, where a step could never end.
bool checkSpawns(ProjectStream& s, const ProjectLists& lists) {
    Estimator estimator(lists);
    for (int i = 0; i < lists.eventCount; ++i) {
        const Event& e = lists.events[i];
        if (e.type != WorldAnimate || e.end < e.start) continue;
        const WorldAnimateParams p = loadParams<WorldAnimateParams>(e.params);
        if (!p.world) continue;
        for (int k = 0; k < p.world->objectCount; ++k) {
            const EmitterBlock* b = emitterBlock(p.world->objects[k]);
            if (!b) continue;
            // The highest rate plus one, the same figure simulationWork charges for spawning.
            const double owed = estimator.maxRate[b] + 1;
            if (owed <= double(maxSpawnsPerStep)) continue;
            streamError(s, eventName(lists, i) + " plays emitter " +
                               std::to_string(p.world->objects[k].id) + " of World " +
                               std::to_string(p.world->id) + " at a rate of up to " +
                               std::to_string(estimator.maxRate[b]) + ": a step would spawn more than " +
                               std::to_string(maxSpawnsPerStep) + " particles");
            // The first offending emitter ends the check, so one load reports one.
            return false;
        }
    }
    return true;
}

}  // namespace

bool checkFrameWork(ProjectStream& s, const ProjectLists& lists) {
    // True here means that no new error was raised; an earlier failure keeps its own message and
    // place.
    if (!s.diag || streamFailed(s)) return true;
    // The messages name their events; no single record is the place.
    s.diag->section = "event";
    s.diag->record = -1;
    if (!checkSpawns(s, lists)) return false;
    const FrameWork f = estimateFrameWork(lists);
    // Recorded before the comparison, so the listener gets the figure for loads that pass as well.
    s.diag->budgetUsed[BudgetFrameWork] = f.worst;
    const int64_t limit = s.diag->budgetLimit[BudgetFrameWork];
    if (f.worst <= limit) return true;
    streamError(s, "the frame at " + seconds(f.clock) + " would take " + std::to_string(f.worst) +
                       " units of work, over the budget of " + std::to_string(limit) + " for " +
                       loadBudgetName(BudgetFrameWork) + ": " + std::to_string(f.events) +
                       " events are active then, the costliest " + eventName(lists, f.costliest) +
                       " with " + std::to_string(f.costliestWork));
    return false;
}
