#include "texgen/texture_recipes.h"

#include "anim/random.h"
#include "platform/platform.h"
#include "texgen/parallel.h"
#include "texgen/picture_prepare.h"
#include "texgen/texture.h"
#include "texgen/texture_commands.h"
#include "texgen/texture_upload.h"
#include "texgen/workspace.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace {

// What running one command left for the GL thread.
struct Outcome {
    std::vector<CommandReport> reports;
    TextureNode* node = nullptr;  // MakeTexture: made, linked and named beforehand
    uint8_t* pixels = nullptr;  // MakeTexture: the Layer as exported, size x size
    std::unique_ptr<uint8_t[]> chain;  // and its mipmap levels
    GeneratorNote note;
    bool done = false;
};

struct SideBySide {
    SectionPlan* plan;
    PictureQueue* pictures;
    std::vector<std::vector<Outcome>> outcomes;  // per recipe, per command
    int largestSize = 0;
    std::atomic<int> nextRecipe{0};
    int recipesTaken = 0;  // recipes whose results the GL thread has taken
    std::vector<Outcome*> exported;  // made textures waiting for their upload
    std::atomic<bool> stop{false};
    std::mutex mutex;
    std::condition_variable changed;
};

struct Lane {
    SideBySide* run;
    int index;
};

// A workspace of its own for every lane but the first, which uses the
// process-wide one.
struct LaneWorkspace {
    LayerWorkspace ws;
    std::vector<std::unique_ptr<uint8_t[]>> buffers;

    LaneWorkspace(int lane, int size) {
        if (lane == 0) {
            ws = workspace;
            return;
        }
        const size_t bytes = size_t(size) * size * 4;
        for (uint8_t*& layer : ws.layers) layer = buffers.emplace_back(new uint8_t[bytes]).get();
        ws.scratch = buffers.emplace_back(new uint8_t[bytes]).get();
    }
};

void runCommandOf(SideBySide& run, LayerWorkspace& ws, const PlannedCommand& planned,
                  Outcome& out) {
    TextureCommand cmd = planned.cmd;
    const int op = cmd.operatorId;
    if (op == MakeTextureOperator) {
        const size_t bytes = size_t(ws.width) * ws.width * 4;
        out.pixels = new uint8_t[bytes];
        parallelCopy(out.pixels, ws.layers[cmd.targetLayer], bytes);
        out.chain.reset(new uint8_t[mipmapChainBytes(ws.width)]);
        buildMipmapChain(out.pixels, ws.width, out.chain.get());
        if (planned.params[1] != 0) out.node->pixels = out.pixels;  // keepPixels
        return;
    }
    const bool picture = op == TextOperator || op == JpegImageOperator;
    if (picture) cmd.prepared = takePreparedPicture(*run.pictures, planned.offset);
    runTextureCommand(ws, cmd, planned.flags & writeChannelsRGBA);
    if (cmd.prepared) releasePreparedPicture(*run.pictures, planned.offset);
}

// A recipe lane: takes the next recipe in section order until none is left.
void runLane(void* context) {
    const Lane& lane = *static_cast<Lane*>(context);
    SideBySide& run = *lane.run;
    LaneWorkspace own(lane.index, run.largestSize);
    LayerWorkspace& ws = own.ws;
    for (;;) {
        const int r = run.nextRecipe.fetch_add(1);
        if (r >= int(run.plan->recipes.size()) || run.stop) return;
        {
            // Results wait for the GL thread in section order: a lane runs
            // at most a few recipes ahead of it, so that they do not pile up.
            std::unique_lock<std::mutex> lock(run.mutex);
            run.changed.wait(lock, [&] { return r < run.recipesTaken + 2 * recipeLaneCount || run.stop; });
        }
        const PlannedRecipe& recipe = run.plan->recipes[size_t(r)];
        ws.width = ws.height = recipe.size;
        resetLayers(ws);
        for (size_t j = 0; j < recipe.commands.size() && !run.stop; ++j) {
            const PlannedCommand& planned = recipe.commands[j];
            Outcome& out = run.outcomes[size_t(r)][j];
            threadGeneratorNote() = {};
            captureCommandReports(&out.reports, int(j), planned.cmd.operatorId, planned.offset);
            if (planned.usable) runCommandOf(run, ws, planned, out);
            captureCommandReports(nullptr, -1, 0, 0);
            out.note = threadGeneratorNote();
            {
                std::lock_guard<std::mutex> lock(run.mutex);
                out.done = true;
                if (out.pixels) run.exported.push_back(&out);
            }
            run.changed.notify_all();
        }
    }
}

// Tells the progress listener (the loading display, which draws from this
// thread's generator, not the lanes'). When it cancels the load the lanes
// are stopped; false then tells the caller to stop waiting for them.
bool reportProgress(ProjectStream& s, SideBySide& run, int lanes, float progress) {
    if (streamReportProgress(s, progress)) return true;
    {
        std::lock_guard<std::mutex> lock(run.mutex);
        run.stop = true;
    }
    run.changed.notify_all();
    for (int k = 0; k < lanes; ++k) finishHelperTask(FirstRecipeLane + k);
    stopPreparingPictures(*run.pictures);
    return false;
}

}  // namespace

void runRecipesSideBySide(ProjectStream& s, SectionPlan& plan, PictureQueue& pictures,
                          TextureNode** listHead) {
    SideBySide run;
    run.plan = &plan;
    run.pictures = &pictures;
    // Every node is made, named and linked first, in section order, so that
    // the textures can be uploaded as they come.
    size_t textures = 0;
    for (const PlannedRecipe& recipe : plan.recipes) {
        std::vector<Outcome>& outcomes = run.outcomes.emplace_back(recipe.commands.size());
        run.largestSize = std::max(run.largestSize, recipe.size);
        for (size_t j = 0; j < recipe.commands.size(); ++j) {
            const PlannedCommand& planned = recipe.commands[j];
            if (!planned.usable || planned.cmd.operatorId != MakeTextureOperator) continue;
            outcomes[j].node =
                newTextureNode(recipe.textureId, planned.params[0], recipe.size, listHead);
            ++textures;
        }
    }
    const int lanes = std::min(recipeLaneCount, int(plan.recipes.size()));
    Lane laneContexts[recipeLaneCount];
    for (int k = 0; k < lanes; ++k) {
        laneContexts[k] = {&run, k};
        startHelperTask(FirstRecipeLane + k, runLane, &laneContexts[k]);
    }

    // Uploads as the textures come; the operators' problems, the generator
    // state and the progress in section order, as one thread has them.
    GeneratorNote last;
    size_t r = 0, j = 0, uploaded = 0;
    std::vector<Outcome*> exported;
    while (r < plan.recipes.size() || uploaded < textures) {
        {
            std::unique_lock<std::mutex> lock(run.mutex);
            run.changed.wait(lock, [&] {
                return !run.exported.empty() ||
                       (r < plan.recipes.size() &&
                        (j == plan.recipes[r].commands.size() || run.outcomes[r][j].done));
            });
            exported.swap(run.exported);
        }
        for (Outcome* out : exported) {
            uploadTextureLevels(*out->node, out->pixels, out->chain.get());
            out->chain.reset();
            if (!out->node->pixels) delete[] out->pixels;  // kept pixels stay with the node
            out->pixels = nullptr;
            ++uploaded;
        }
        exported.clear();
        for (; r < plan.recipes.size(); ++r, j = 0) {
            const PlannedRecipe& recipe = plan.recipes[r];
            for (; j < recipe.commands.size(); ++j) {
                Outcome& out = run.outcomes[r][j];
                {
                    std::lock_guard<std::mutex> lock(run.mutex);
                    if (!out.done) break;
                }
                replayCommandReports(s, int(r), recipe.offset, out.reports);
                if (out.note.drew) last = out.note;
                if (!reportProgress(s, run, lanes,
                                    textureSectionProgress(int(r), int(j), plan.textureCount,
                                                           recipe.commandCount)))
                {
                    // Cancelled: what the lanes made is not uploaded.
                    for (std::vector<Outcome>& outcomes : run.outcomes)
                        for (Outcome& o : outcomes)
                            if (o.pixels && !(o.node && o.node->pixels == o.pixels))
                                delete[] o.pixels;
                    return;
                }
            }
            if (j < recipe.commands.size()) break;
            {
                std::lock_guard<std::mutex> lock(run.mutex);
                ++run.recipesTaken;
            }
            run.changed.notify_all();
        }
    }
    for (int k = 0; k < lanes; ++k) finishHelperTask(FirstRecipeLane + k);
    if (last.drew) randomState.state = last.state;
    if (!plan.recipes.empty()) workspace.width = workspace.height = plan.recipes.back().size;
}
