// The command helpers the texture section and its side-by-side recipes share.
#include "texgen/texture_commands.h"

#include "platform/render.h"
#include "texgen/combine.h"
#include "texgen/parallel.h"
#include "texgen/texture.h"

#include <cstdio>
#include <cstring>
#include <utility>

// Runs single texture commands on a workspace of Layers plus a scratch image, and carries the
// problems operators report. resetLayers only marks Layers as pending black; readyLayer does the
// fill when runTextureCommand first touches one. The operator writes to scratch, which is then
// swapped or combined into the target Layer. Reports follow this thread's commandContext, so a
// lane can capture them for the loading thread to replay on its stream.
thread_local constinit CommandContext commandContext;

void reportCommand(bool error, const std::string& message) {
    // With neither a stream nor a list set the message is dropped; with both, the list wins.
    if (!commandContext.stream && !commandContext.captured) return;
    char where[96];
    std::snprintf(where, sizeof where, "command %d (%s) at byte %zu: ", commandContext.command,
                  operatorName(commandContext.operatorId), commandContext.commandOffset);
    if (commandContext.captured) commandContext.captured->push_back({error, where + message});
    else if (error) streamError(*commandContext.stream, where + message);
    else streamWarn(*commandContext.stream, where + message);
}

void reportOperatorProblem(const char* message) { reportCommand(false, message); }
void reportOperatorError(const char* message) { reportCommand(true, message); }

void resetLayers(LayerWorkspace& ws) {
    // The scratch image back as the last command left it.
    if (ws.scratchLayer >= 0) std::swap(ws.scratch, ws.layers[ws.scratchLayer]);
    ws.scratchLayer = -1;
    // One bit per Layer still to be filled: 8 Layers would give 0xFF.
    ws.blackPending = (1u << layerCount) - 1;
}

uint8_t* readyLayer(LayerWorkspace& ws, int k) {
    uint8_t* layer = ws.layers[k];
    if (!(ws.blackPending >> k & 1)) return layer;
    ws.blackPending &= ~(1u << k);
    parallelRows(ws.height, ws.width, [&](int first, int end) {
        for (size_t i = size_t(first) * ws.width; i < size_t(end) * ws.width; ++i)
            storePixel(layer, i, 0xFF000000u);
    });
    return layer;
}

// The node starts zeroed, so pixels is null until a caller hands it a kept copy; the upload loop
// frees exported pixels on that basis.
TextureNode* newTextureNode(int textureId, int subId, int size, TextureNode** listHead) {
    TextureNode* node = new TextureNode{};
    node->next = *listHead;
    *listHead = node;
    node->textureId = textureId;
    node->size = size;
    node->subId = subId;
    render.genTextures(1, &node->glName);
    return node;
}

void runTextureCommand(LayerWorkspace& ws, const TextureCommand& cmd, int writeFlags) {
    const size_t bytes = size_t(ws.width) * ws.height * 4;
    // The Layers the command reads or writes.
    readyLayer(ws, cmd.targetLayer);
    // Each set bit is the index of a parameter that names a Layer: 0b101 readies the Layers in
    // params[0] and params[2].
    for (uint32_t named = operatorIndexParams[cmd.operatorId].layers; named; named &= named - 1)
        readyLayer(ws, cmd.params[__builtin_ctz(named)]);
    // A reference to the pointer, so that the swap below exchanges the buffers in the workspace
    // itself.
    uint8_t*& layer = ws.layers[cmd.targetLayer];
    if (operatorReadsScratch[cmd.operatorId])
        parallelCopy(ws.scratch, layer, bytes);
    else if (cmd.operatorId == TextureOp::JpegImage && ws.scratchLayer >= 0)
        parallelCopy(ws.scratch, ws.layers[ws.scratchLayer], bytes);  // it may leave scratch as it is
    ws.scratchLayer = -1;
    operatorTable[cmd.operatorId](ws, ws.scratch, cmd);
    if (cmd.blendMode == BlendReplace && (writeFlags & writeChannelsRGBA) == writeChannelsRGBA) {
        // Replacing every channel: the result becomes the Layer.
        std::swap(layer, ws.scratch);
        // Scratch now holds the Layer's old pixels, so this records where the operator's output
        // went.
        ws.scratchLayer = cmd.targetLayer;
    } else {
        combineIntoLayer(layer, ws.scratch, bytes / 4, cmd.blendMode, writeFlags);
    }
}

// The list is kept by pointer and must outlive the command.
void captureCommandReports(std::vector<CommandReport>* reports, int command, int operatorId,
                           size_t offset) {
    commandContext.captured = reports;
    commandContext.command = command;
    commandContext.operatorId = operatorId;
    commandContext.commandOffset = offset;
}

void replayCommandReports(ProjectStream& s, int record, size_t recordOffset,
                          const std::vector<CommandReport>& reports) {
    if (reports.empty() || !s.diag) return;
    ProjectStream at = s;  // the diagnostics name the record as its reading did
    // Only the copy is moved, so s keeps its reading position.
    at.pos = recordOffset;
    streamBeginRecord(at, "texture", record);
    for (const CommandReport& r : reports) {
        if (r.error) streamError(s, r.message);
        else streamWarn(s, r.message);
    }
}

float textureSectionProgress(int i, int j, int textureCount, int commandCount) {
    // The counts as floats, the arithmetic in double: 0 up to just under 0.95.
    const double tc = float(textureCount), cc = float(commandCount);
    // With 2 textures of 4 commands, i = 1 and j = 2 give (0.25 + 0.5) * 0.95 = 0.7125.
    return float((double(float(j)) / tc / cc + double(float(i)) / tc) * 0.95);
}
