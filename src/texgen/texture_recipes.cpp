#include "texgen/texture_recipes.h"

#include "anim/random.h"
#include "platform/platform.h"
#include "texgen/generator_note.h"
#include "texgen/helper_lanes.h"
#include "texgen/load_trace.h"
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

// Made textures waiting for their upload, at most, before a lane starts
// another recipe.
constexpr size_t maxExportedBytes = size_t(96) << 20;

size_t exportBytes(int size) { return size_t(size) * size * 4 + mipmapChainBytes(size); }

// The driver copies every texture into storage it takes from the GL
// thread's heap, and a fresh process faults those pages in one by one as
// the GL thread first writes them. Where freed memory stays in the heap,
// the GL thread takes that much memory before the recipes start, and the
// storage lane faults its pages in on the pool and frees it again block by
// block, ahead of the uploads, which then reuse it.
struct StorageWarming {
    std::vector<uint8_t*> blocks;
    bool started = false;
    std::atomic<bool> stop{false};
};
constexpr size_t warmingBlockBytes = size_t(8) << 20;

void warmStorage(void* context) {
    StorageWarming& warming = *static_cast<StorageWarming*>(context);
    for (uint8_t* block : warming.blocks) {
        if (!warming.stop.load(std::memory_order_relaxed)) {
            LoadTraceSpan span(TraceWarming);
            constexpr size_t page = 4096, band = size_t(1) << 20;
            parallelFor(int(warmingBlockBytes / band), 1, [&](int first, int end) {
                for (size_t at = size_t(first) * band; at < size_t(end) * band; at += page)
                    block[at] = 0;
            });
        }
        delete[] block;
    }
}

// Takes the memory for the plan's textures (every level, with room for the
// driver's padding) and starts the storage lane on it.
void startWarmingStorage(StorageWarming& warming, const SectionPlan& plan) {
    size_t bytes = 0;
    for (const PlannedRecipe& recipe : plan.recipes)
        for (const PlannedCommand& planned : recipe.commands)
            if (planned.usable && planned.cmd.operatorId == TextureOp::MakeTexture)
                bytes += exportBytes(recipe.size) + exportBytes(recipe.size) / 8 + 4096;
    const size_t lacking = platformHeapShortfall(bytes);
    if (lacking < warmingBlockBytes) return;
    for (size_t taken = 0; taken < lacking; taken += warmingBlockBytes)
        warming.blocks.push_back(new uint8_t[warmingBlockBytes]);
    warming.started = true;
    startHelperTask(StorageLane, warmStorage, &warming);
}

void stopWarmingStorage(StorageWarming& warming) {
    warming.stop = true;
    if (warming.started) finishHelperTask(StorageLane);
    warming.started = false;
}

struct SideBySide {
    SectionPlan* plan;
    PictureQueue* pictures;
    std::vector<std::vector<Outcome>> outcomes;  // per recipe, per command
    int largestSize = 0;
    std::vector<int> order;  // recipe indices, the longest first
    std::atomic<int> nextRecipe{0};  // in order
    std::vector<Outcome*> exported;  // made textures waiting for their upload
    size_t exportedBytes = 0;        // their pixels and mipmap levels
    std::atomic<bool> stop{false};
    std::mutex mutex;
    std::condition_variable changed;
    StorageWarming warming;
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
    if (op == TextureOp::MakeTexture) {
        const size_t bytes = size_t(ws.width) * ws.width * 4;
        out.pixels = new uint8_t[bytes];
        parallelCopy(out.pixels, readyLayer(ws, cmd.targetLayer), bytes);
        out.chain.reset(new uint8_t[mipmapChainBytes(ws.width)]);
        {
            LoadTraceSpan span(TraceMipmaps);
            buildMipmapChain(out.pixels, ws.width, out.chain.get());
        }
        if (planned.params[1] != 0) out.node->pixels = out.pixels;  // keepPixels
        return;
    }
    const bool picture = op == TextureOp::Text || op == TextureOp::JpegImage;
    if (picture) {
        LoadTraceSpan span(TracePictureWait);
        cmd.prepared = takePreparedPicture(*run.pictures, planned.offset);
    }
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
        {
            // Made textures wait for the GL thread to upload them: a lane
            // starts a recipe only while few wait, so that they do not pile
            // up when the uploads are slow.
            LoadTraceSpan span(TraceLaneWait);
            std::unique_lock<std::mutex> lock(run.mutex);
            run.changed.wait(lock, [&] { return run.exportedBytes <= maxExportedBytes || run.stop; });
        }
        const int k = run.nextRecipe.fetch_add(1);
        if (k >= int(run.order.size()) || run.stop) return;
        const int r = run.order[size_t(k)];
        const PlannedRecipe& recipe = run.plan->recipes[size_t(r)];
        ws.width = ws.height = recipe.size;
        resetLayers(ws);
        for (size_t j = 0; j < recipe.commands.size() && !run.stop; ++j) {
            const PlannedCommand& planned = recipe.commands[j];
            Outcome& out = run.outcomes[size_t(r)][j];
            threadGeneratorNote() = {};
            captureCommandReports(&out.reports, int(j), planned.cmd.operatorId, planned.offset);
            {
                LoadTraceSpan span(TraceCommand, r, int(j), planned.cmd.operatorId);
                if (planned.usable) runCommandOf(run, ws, planned, out);
            }
            captureCommandReports(nullptr, -1, 0, 0);
            out.note = threadGeneratorNote();
            {
                std::lock_guard<std::mutex> lock(run.mutex);
                out.done = true;
                if (out.pixels) {
                    run.exported.push_back(&out);
                    run.exportedBytes += exportBytes(recipe.size);
                }
            }
            run.changed.notify_all();
        }
    }
}

// The pictures of the queue in the order the lanes will want them. The
// first recipe of every lane starts at once and they run at about the same
// pace, so their pictures go first, each when its recipe has done the work
// of the commands before it (recipe by recipe, the lanes starting on the
// later ones would wait for their first picture until the earlier ones had
// all of theirs). The other recipes' follow in the order the recipes run,
// each recipe's in reading order. Either way a lane that waits for a
// picture has taken every one prepared before it for its recipe, so the
// pictures prepared ahead never fill the queue's bound with pictures no
// lane can reach.
void orderPictures(PictureQueue& pictures, const SectionPlan& plan, const std::vector<int>& order,
                   int lanes) {
    std::vector<int> rank(plan.recipes.size());
    for (size_t k = 0; k < order.size(); ++k) rank[size_t(order[k])] = int(k);
    std::vector<std::pair<int, int64_t>> wanted;  // (rank past the first ones, work before it)
    for (const PictureQueue::Job& job : pictures.jobs) {
        // The recipe holding the command: the last that starts before it.
        const auto after = std::upper_bound(
            plan.recipes.begin(), plan.recipes.end(), job.offset,
            [](size_t offset, const PlannedRecipe& recipe) { return offset < recipe.offset; });
        const size_t r = after == plan.recipes.begin() ? 0 : size_t(after - plan.recipes.begin() - 1);
        if (rank[r] >= lanes) {
            wanted.emplace_back(rank[r], 0);
            continue;
        }
        int64_t at = 0;
        for (const PlannedCommand& planned : plan.recipes[r].commands) {
            if (planned.offset >= job.offset) break;
            at += planned.work;
        }
        wanted.emplace_back(0, at);
    }
    pictures.order.clear();
    for (size_t k = 0; k < pictures.jobs.size(); ++k) pictures.order.push_back(k);
    std::stable_sort(pictures.order.begin(), pictures.order.end(),
                     [&](size_t a, size_t b) { return wanted[a] < wanted[b]; });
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
    stopWarmingStorage(run.warming);
    return false;
}

}  // namespace

void runRecipesSideBySide(ProjectStream& s, SectionPlan& plan, PictureQueue& pictures,
                          TextureNode** listHead) {
    beginLoadTrace();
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
            if (!planned.usable || planned.cmd.operatorId != TextureOp::MakeTexture) continue;
            outcomes[j].node =
                newTextureNode(recipe.textureId, planned.params[0], recipe.size, listHead);
            ++textures;
        }
    }
    // The longest recipes first, and the pictures in the order their
    // recipes run.
    for (int r = 0; r < int(plan.recipes.size()); ++r) run.order.push_back(r);
    std::stable_sort(run.order.begin(), run.order.end(), [&](int a, int b) {
        return plan.recipes[size_t(a)].work > plan.recipes[size_t(b)].work;
    });
    const int lanes = std::min(recipeLaneCount, int(plan.recipes.size()));
    orderPictures(pictures, plan, run.order, lanes);
    startPreparingPictures(pictures);
    startWarmingStorage(run.warming, plan);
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
            const uint64_t start = loadTraceNow();
            std::unique_lock<std::mutex> lock(run.mutex);
            run.changed.wait(lock, [&] {
                return !run.exported.empty() ||
                       (r < plan.recipes.size() &&
                        (j == plan.recipes[r].commands.size() || run.outcomes[r][j].done));
            });
            exported.swap(run.exported);
            uploadTally.waitNanoseconds += loadTraceNow() - start;
            if (loadTrace.on) noteLoadTrace(TraceGlWait, start);
        }
        size_t uploadedBytes = 0;
        for (Outcome* out : exported) {
            uploadedBytes += exportBytes(out->node->size);
            {
                LoadTraceSpan span(TraceUpload, -1, -1, out->node->size);
                uploadTextureLevels(*out->node, out->pixels, out->chain.get());
            }
            out->chain.reset();
            if (!out->node->pixels) delete[] out->pixels;  // kept pixels stay with the node
            out->pixels = nullptr;
            ++uploaded;
        }
        exported.clear();
        if (uploadedBytes) {
            {
                std::lock_guard<std::mutex> lock(run.mutex);
                run.exportedBytes -= uploadedBytes;
            }
            run.changed.notify_all();
        }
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
        }
    }
    for (int k = 0; k < lanes; ++k) finishHelperTask(FirstRecipeLane + k);
    stopWarmingStorage(run.warming);
    if (last.drew) seedRandom(last.state);
    if (!plan.recipes.empty()) workspace.width = workspace.height = plan.recipes.back().size;
    endLoadTrace();
}
