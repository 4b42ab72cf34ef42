// The command helpers the texture section and its side-by-side recipes share.
#include "texgen/texture_commands.h"

#include "platform/gl.h"
#include "texgen/combine.h"
#include "texgen/parallel.h"
#include "texgen/texture.h"

#include <cstdio>
#include <cstring>

// A recipe lane's copy has no stream, so its reports go only to the list in captured.
thread_local constinit CommandContext commandContext;

void reportCommand(bool error, const std::string& message) {
    if (!commandContext.stream && !commandContext.captured) return;
    char where[96];
    std::snprintf(where, sizeof where, "command %d (%s) at byte %zu: ", commandContext.command,
                  operatorName(commandContext.operatorId), commandContext.commandOffset);
    // The list comes before the stream, and the prefix is already added here, so a later replay
    // passes the messages on unchanged.
    if (commandContext.captured) commandContext.captured->push_back({error, where + message});
    else if (error) streamError(*commandContext.stream, where + message);
    else streamWarn(*commandContext.stream, where + message);
}

void reportOperatorProblem(const char* message) { reportCommand(false, message); }
void reportOperatorError(const char* message) { reportCommand(true, message); }

// Layers 0..7 become opaque black over the first size x size pixels.
void resetLayers(LayerWorkspace& ws) {
    // Each band fills its rows of Layer 0 and copies just those rows to the other Layers, so no
    // band waits for another.
    parallelRows(ws.height, ws.width, [&](int first, int end) {
        const size_t begin = size_t(first) * ws.width, stop = size_t(end) * ws.width;
        uint8_t* black = ws.layers[0];
        for (size_t i = begin; i < stop; ++i) storePixel(black, i, 0xFF000000u);
        for (int k = 1; k < layerCount; ++k)
            std::memcpy(ws.layers[k] + 4 * begin, black + 4 * begin, 4 * (stop - begin));
    });
}

// Runs on the GL thread, since it generates the name. The value-initialised node has null pixels
// until a caller stores a kept copy, which releaseTextureSection deletes.
TextureNode* newTextureNode(int textureId, int subId, int size, TextureNode** listHead) {
    TextureNode* node = new TextureNode{};
    node->next = *listHead;
    *listHead = node;
    node->textureId = textureId;
    node->size = size;
    node->subId = subId;
    glGenTextures(1, &node->glName);
    return node;
}

// The target and operator id index arrays unchecked, so only commands found usable may come here.
// The operator works in scratch, and the Layer stays unchanged until the combine.
void runTextureCommand(LayerWorkspace& ws, const TextureCommand& cmd, int writeFlags) {
    const size_t pixels = size_t(ws.width) * ws.height;
    uint8_t* layer = ws.layers[cmd.targetLayer];
    if (operatorReadsScratch[cmd.operatorId]) parallelCopy(ws.scratch, layer, pixels * 4);
    operatorTable[cmd.operatorId](ws, ws.scratch, cmd);
    combineIntoLayer(layer, ws.scratch, pixels, cmd.blendMode, writeFlags);
}

void captureCommandReports(std::vector<CommandReport>* reports, int command, int operatorId,
                           size_t offset) {
    // Only the pointer is kept, so the list must outlive the command.
    commandContext.captured = reports;
    commandContext.command = command;
    commandContext.operatorId = operatorId;
    commandContext.commandOffset = offset;
}

void replayCommandReports(ProjectStream& s, int record, size_t recordOffset,
                          const std::vector<CommandReport>& reports) {
    if (reports.empty() || !s.diag) return;
    // Moving a copy back leaves the read position of s alone.
    ProjectStream at = s;  // the diagnostics name the record as its reading did
    at.pos = recordOffset;
    streamBeginRecord(at, "texture", record);
    for (const CommandReport& r : reports) {
        if (r.error) streamError(s, r.message);
        else streamWarn(s, r.message);
    }
}

// Both counts are at least 1, as this is called for a command of a record. Command 2 of 4 in
// record 1 of 2 gives (2/2/4 + 1/2) * 0.95 = 0.7125.
float textureSectionProgress(int i, int j, int textureCount, int commandCount) {
    // The counts as floats, the arithmetic in double: 0 up to just under 0.95.
    const double tc = float(textureCount), cc = float(commandCount);
    return float((double(float(j)) / tc / cc + double(float(i)) / tc) * 0.95);
}
