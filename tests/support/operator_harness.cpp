/*
 * Fills layers of the shared workspace with test pixels, runs an operator or its literal model on
 * a copy in the scratch image, and returns the pixels as vectors that compareImages can match. The
 * calls share the workspace's width and height, which decide how many bytes are filled, copied and
 * compared, so setTextureSize has to come first.
 */
#include "support/operator_harness.h"

#include <cstring>
#include <random>

namespace {
size_t pixelBytes() { return 4 * size_t(workspace.width) * workspace.height; }
}  // namespace

void setTextureSize(int size) {
    // Created once with workspaceCapacity; later calls change only the width and height.
    if (!workspace.scratch) createWorkspace(workspaceCapacity);
    workspace.width = workspace.height = size;
}

void fillLayerRandom(int layer, uint32_t seed) {
    std::mt19937 gen(seed);
    uint8_t* p = workspace.layers[layer];
    for (size_t i = 0; i < pixelBytes(); ++i) p[i] = uint8_t(gen());
}

void fillLayerBlocks(int layer, uint32_t seed) {
    std::mt19937 gen(seed);
    const int size = workspace.width;
    uint8_t* p = workspace.layers[layer];
    for (int y = 0; y < size; ++y) {
        uint32_t pixel = gen();
        for (int x = 0; x < size; ++x) {
            // About one pixel in 23 draws a new colour, so runs average some 23 pixels, cut short
            // where a row ends.
            if (gen() % 23 == 0) pixel = gen();
            std::memcpy(p + 4 * (size_t(y) * size + x), &pixel, 4);
        }
    }
}

void fillLayer(int layer, uint32_t pixel) {
    uint8_t* p = workspace.layers[layer];
    for (size_t i = 0; i < pixelBytes(); i += 4) std::memcpy(p + i, &pixel, 4);
}

Pixels layerPixels(int layer) {
    return Pixels(workspace.layers[layer], workspace.layers[layer] + pixelBytes());
}

static TextureCommand commandFor(int layer, const std::vector<uint8_t>& params) {
    TextureCommand cmd{};
    cmd.targetLayer = int8_t(layer);
    cmd.writeR = cmd.writeG = cmd.writeB = cmd.writeA = true;
    // The command borrows the vector's storage, so params must outlive the operator call.
    cmd.params = params.data();
    return cmd;
}

Pixels runOperator(TextureOperator op, int layer, const std::vector<uint8_t>& params) {
    // Pixels and channels the operator leaves alone therefore show the layer's own values in the
    // result.
    std::memcpy(workspace.scratch, workspace.layers[layer], pixelBytes());
    op(workspace, workspace.scratch, commandFor(layer, params));
    return Pixels(workspace.scratch, workspace.scratch + pixelBytes());
}

Pixels runLiteral(LiteralOperator model, int layer, const std::vector<uint8_t>& params) {
    std::memcpy(workspace.scratch, workspace.layers[layer], pixelBytes());
    model(workspace, workspace.scratch, params.data());
    return Pixels(workspace.scratch, workspace.scratch + pixelBytes());
}

uint32_t pixelOf(const Pixels& image, int x, int y) {
    uint32_t p;
    std::memcpy(&p, image.data() + 4 * (size_t(y) * workspace.width + x), 4);
    return p;
}

ImageDiff compareImages(const Pixels& got, const Pixels& want) {
    ImageDiff diff;
    const int size = workspace.width;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            if (pixelOf(got, x, y) != pixelOf(want, x, y)) {
                // The old count is zero only at the first mismatch in row order, so the position
                // and colours stay at that one while the count goes on.
                if (diff.count++ == 0) {
                    diff.x = x;
                    diff.y = y;
                    diff.got = pixelOf(got, x, y);
                    diff.want = pixelOf(want, x, y);
                }
            }
    return diff;
}
