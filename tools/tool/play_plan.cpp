/*
 * Decides which frames and partial steps a seek has to play, without playing anything itself.
 * planFastForward lets its helpers append candidates for the lead-in, particles, last frames and
 * tunnel to one vector, unordered and with repeats, then drops those out of range, sorts the rest
 * and merges duplicates. The helpers take their clocks from the same frame grid through addGrid,
 * which is what makes steps wanted for different reasons coincide and merge. eventWorld ties
 * events to Worlds, both here and in stepPlays.
 */
#include "tool/play_plan.h"

#include "timeline/event.h"
#include "tool/show_session.h"
#include "world/particles.h"
#include "world/world.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

namespace {

struct Span {
    int32_t from, to;  // inclusive clocks
};

// The frames of a fixed-rate grid that fall within [from, to].
void addGrid(std::vector<FastForwardStep>& out, int32_t from, int32_t to, double fps,
             StepKind kind, World* world = nullptr) {
    if (to < from) return;
    // Starts one frame below the estimate, so rounding in frameClock cannot skip a frame; for from
    // 100 at 60 fps that is k = 59. Frames that turn out too early fail the test against from.
    for (int64_t k = std::max<int64_t>(0, int64_t(std::floor(from * fps / 100)) - 1);; ++k) {
        const int32_t clock = frameClock(k, fps);
        if (clock > to) break;
        if (clock >= from) out.push_back({clock, kind, world});
    }
}

// The first and the last frame that playing at 60 fps draws within
// [from, to]; from itself for a span that falls between two frames
// (playing it is safer than missing a short reset).
int32_t gridClock(int32_t from, int32_t to, bool last) {
    // Frames at 60 fps are under two hundredths apart, so three clocks at the wanted end are
    // enough: for the last frame of 100 to 200, only 198 to 200 is searched.
    std::vector<FastForwardStep> c;
    addGrid(c, last ? std::max(from, to - 2) : from, last ? to : std::min(to, from + 2),
            fastForwardFps, StepKind::frame);
    return c.empty() ? from : last ? c.back().clock : c.front().clock;
}

bool playable(const Event& e) { return e.start <= e.end; }

bool animates(const Event& e, const World* world) {
    return e.type == WorldAnimate && playable(e) && eventWorld(e) == world;
}

// The World's animation before `before` and from `floor` on, merged, latest
// first.
std::vector<Span> animationSpans(const ProjectLists& lists, const World* world, int32_t floor,
                                 int32_t before) {
    std::vector<Span> spans;
    for (int i = 0; i < lists.eventCount; ++i) {
        const Event& e = lists.events[i];
        if (!animates(e, world)) continue;
        // Spans are inclusive, hence before - 1. An event wholly outside the range ends up with
        // from after to and is dropped.
        const Span s{std::max(e.start, floor), std::min(e.end, before - 1)};
        if (s.from <= s.to) spans.push_back(s);
    }
    std::sort(spans.begin(), spans.end(), [](Span a, Span b) { return a.from < b.from; });
    std::vector<Span> merged;
    for (Span s : spans) {
        // Overlapping animations must not count twice towards a particle's life: 0-50 and 30-80
        // become 0-80.
        if (!merged.empty() && s.from <= merged.back().to) merged.back().to = std::max(merged.back().to, s.to);
        else merged.push_back(s);
    }
    std::reverse(merged.begin(), merged.end());
    return merged;
}

void addParticleSteps(std::vector<FastForwardStep>& out, const ProjectLists& lists, World& world,
                      int32_t drawFrom) {
    const int32_t life = longestParticleLife(world);
    if (life == 0) return;
    // Nothing alive before the World's last reset outlives it.
    int32_t floor = 0;
    for (int i = 0; i < lists.eventCount; ++i) {
        const Event& e = lists.events[i];
        if (e.type == ResetParticles && playable(e) && eventWorld(e) == &world && e.start < drawFrom)
            floor = std::max(floor, gridClock(e.start, std::min(e.end, drawFrom - 1), true));
    }
    for (int i = 0; i < lists.eventCount; ++i) {
        const Event& e = lists.events[i];
        // Added even for animations that the backward walk below never reaches, as long as they
        // end at or after the floor.
        if (animates(e, &world) && e.start < drawFrom && e.end >= floor)
            out.push_back({gridClock(e.start, std::min(e.end, drawFrom - 1), false), StepKind::world,
                           &world});
    }
    int32_t needed = life;
    for (const Span& s : animationSpans(lists, &world, floor, drawFrom)) {
        // Walks back until the animated time adds up to life. With life 300 and spans 900-1000 and
        // 400-700, the first is taken whole and leaves 200, so the second starts at 500. A
        // negative life takes each span whole, down to the floor.
        const int32_t from = life < 0 ? s.from : std::max(s.from, s.to - needed);
        addGrid(out, from, s.to, fastForwardFps, StepKind::world, &world);
        needed -= s.to - from;
        if (life > 0 && needed <= 0) break;
    }
}

void addLastFrames(std::vector<FastForwardStep>& out, const ProjectLists& lists, int32_t drawFrom) {
    for (int i = 0; i < lists.eventCount; ++i) {
        const Event& e = lists.events[i];
        World* world = eventWorld(e);
        if (!world || !playable(e) || e.start >= drawFrom) continue;
        const int32_t clock = gridClock(e.start, std::min(e.end, drawFrom - 1), true);
        if (e.type == WorldRender) out.push_back({clock, StepKind::frame, nullptr});
        else out.push_back({clock, StepKind::world, world});
    }
}

void addTunnelFrames(std::vector<FastForwardStep>& out, const ProjectLists& lists, int32_t target,
                     int32_t drawFrom) {
    bool tunnelAhead = false;
    for (int i = 0; i < lists.eventCount; ++i)
        tunnelAhead |= lists.events[i].type == Isosurface && lists.events[i].end >= target;
    if (!tunnelAhead) return;
    for (int i = 0; i < lists.eventCount; ++i) {
        const Event& e = lists.events[i];
        if (e.type != Isosurface || !playable(e) || e.start >= drawFrom) continue;
        const int32_t to = std::min(e.end, drawFrom - 1);
        out.push_back({gridClock(e.start, to, false), StepKind::tunnel, nullptr});
        // The two grids meet without overlapping: for to = 1000 the coarse one ends by 970 and the
        // fine one starts at 971. The first and last frames are added separately because a
        // one-second grid can miss them: an event starting at 250 would first be met at 300.
        addGrid(out, e.start, to - tunnelTail, tunnelFastForwardFps, StepKind::tunnel);
        addGrid(out, std::max(e.start, to - tunnelTail + 1), to, fastForwardFps, StepKind::tunnel);
        out.push_back({gridClock(e.start, to, true), StepKind::tunnel, nullptr});
    }
}

}  // namespace

bool stepPlays(const FastForwardStep& step, const Event& e) {
    switch (step.kind) {
    case StepKind::frame: return true;
    case StepKind::tunnel: return e.type == Isosurface;
    case StepKind::world:
        return (e.type == WorldAnimate || e.type == ResetParticles) && eventWorld(e) == step.world;
    }
    return false;
}

World* eventWorld(const Event& e) {
    World* world = nullptr;
    // For these types the parameters begin with the World's pointer. It is copied out bytewise, so
    // params needs no particular alignment.
    if (e.type == WorldAnimate || e.type == WorldRender || e.type == ResetParticles)
        std::memcpy(&world, e.params, sizeof world);
    return world;
}

int32_t longestParticleLife(const World& world) {
    int32_t longest = 0;
    for (int i = 0; i < world.objectCount; ++i) {
        const EmitterBlock* b = emitterBlock(world.objects[i]);
        if (!b || b->maxParticles <= 0) continue;
        // One immortal emitter settles the answer, whatever lifetimes the others have.
        if (b->life == 0) return -1;
        // Life at birth is life + round(u * lifeVariation), |u| <= 0.5; one
        // step more covers the step a particle is born in.
        const int64_t steps = int64_t(std::abs(b->life)) + std::abs(int64_t(b->lifeVariation)) / 2 + 2;
        // Rounded up to whole hundredths. Life 100 with variation 41 gives 100 + 20 + 2 = 122
        // steps; at 25 ms each that is 3050 ms, or 305.
        const int64_t hundredths = (steps * particleStepMs + 9) / 10;
        // The cap at half the range leaves room for callers to subtract the result from a clock
        // without overflow.
        longest = int32_t(std::min<int64_t>(std::max<int64_t>(longest, hundredths), INT32_MAX / 2));
    }
    return longest;
}

FastForwardPlan planFastForward(const ProjectLists& lists, int32_t target) {
    FastForwardPlan plan;
    // For target 500 the lead-in covers 490 to 499; the target's own frame is not in the plan.
    plan.drawFrom = std::max(0, target - fastForwardLeadIn);
    std::vector<FastForwardStep>& s = plan.steps;
    addGrid(s, plan.drawFrom, target - 1, fastForwardFps, StepKind::frame);
    for (int w = 0; w < lists.worldCount; ++w) addParticleSteps(s, lists, lists.worlds[w], plan.drawFrom);
    addLastFrames(s, lists, plan.drawFrom);
    addTunnelFrames(s, lists, target, plan.drawFrom);

    s.erase(std::remove_if(s.begin(), s.end(), [&](const FastForwardStep& x) {
                return x.clock < 0 || x.clock >= target;
            }),
            s.end());
    // Whole frames first at a clock; a whole frame plays every step.
    std::sort(s.begin(), s.end(), [](const FastForwardStep& a, const FastForwardStep& b) {
        if (a.clock != b.clock) return a.clock < b.clock;
        // Relies on the order in which StepKind declares its values, with frame first.
        if (a.kind != b.kind) return a.kind < b.kind;
        // std::less orders unrelated pointers consistently, which a plain < does not promise, so
        // repeats for one World end up adjacent.
        return std::less<World*>()(a.world, b.world);
    });
    std::vector<FastForwardStep> kept;
    int32_t wholeAt = -1;
    for (const FastForwardStep& x : s) {
        const FastForwardStep* last = kept.empty() ? nullptr : &kept.back();
        // At one clock, a frame followed by two steps of one World leaves just the frame. Without
        // the frame, the two equal steps become one.
        if (last && last->clock == x.clock &&
            (wholeAt == x.clock || (last->kind == x.kind && last->world == x.world)))
            continue;
        kept.push_back(x);
        if (x.kind == StepKind::frame) {
            wholeAt = x.clock;
            ++plan.wholeFrames;
        }
    }
    s = std::move(kept);
    return plan;
}
