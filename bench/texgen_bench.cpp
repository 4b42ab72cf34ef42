/*
 * Runs one operator, or its literal model, repeatedly on a reproducible input image. Both runners
 * fill the shared workspace first, then copy Layer 0 into the scratch image with the clock stopped
 * before each timed call. An operator that works in place thus never sees its own earlier output
 * there. The Layers themselves are filled once per run, not per iteration.
 */
#include "texgen_bench.h"

#include "anim/random.h"
#include "texgen/parallel.h"

#include <cstring>

void prepareTexgenWorkspace(int size) {
    // Allocated once at full capacity; later calls only change the size and refill.
    if (!workspace.scratch) createWorkspace(workspaceCapacity);
    workspace.width = workspace.height = size;
    // Smooth gradients with random bytes mixed in, different per Layer.
    const size_t pixels = size_t(size) * size;
    for (int k = 0; k < layerCount; ++k) {
        // A fixed seed per Layer gives the same bytes on every call.
        seedRandom(uint32_t(k + 1));
        uint8_t* layer = workspace.layers[k];
        for (size_t i = 0; i < pixels; ++i) {
            const int x = int(i % size), y = int(i / size);
            layer[4 * i] = uint8_t(x * 255 / size);
            // The offset wraps: at size 256, y = 128, Layer 7 gives 127 + 217 = 344, stored as 88.
            layer[4 * i + 1] = uint8_t(y * 255 / size + k * 31);
            layer[4 * i + 2] = uint8_t(nextRandom());
            layer[4 * i + 3] = uint8_t(nextRandom() >> 4);
        }
    }
}

void runTexgenOperator(benchmark::State& state, int operatorId, std::vector<uint8_t> params) {
    const int size = int(state.range(0));
    prepareTexgenWorkspace(size);
    params.resize(32);
    TextureCommand cmd{};
    cmd.operatorId = int8_t(operatorId);
    cmd.params = params.data();
    const size_t bytes = size_t(size) * size * 4;
    for (auto _ : state) {
        // On the pool, as the section reader copies: the workers are still
        // looking for work when the operator starts, as they are in a load.
        state.PauseTiming();
        parallelCopy(workspace.scratch, workspace.layers[0], bytes);
        state.ResumeTiming();
        operatorTable[operatorId](workspace, workspace.scratch, cmd);
        benchmark::DoNotOptimize(workspace.scratch);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

void runLiteralForm(benchmark::State& state,
                    void (*model)(LayerWorkspace&, uint8_t*, const uint8_t*),
                    std::vector<uint8_t> params) {
    const int size = int(state.range(0));
    prepareTexgenWorkspace(size);
    params.resize(32);
    const size_t bytes = size_t(size) * size * 4;
    for (auto _ : state) {
        state.PauseTiming();
        // A plain copy on the calling thread, unlike the pooled one above.
        std::memcpy(workspace.scratch, workspace.layers[0], bytes);
        state.ResumeTiming();
        model(workspace, workspace.scratch, params.data());
        benchmark::DoNotOptimize(workspace.scratch);
        benchmark::ClobberMemory();
    }
}
