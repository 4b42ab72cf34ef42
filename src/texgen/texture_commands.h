// What running one texture command needs, shared by the section reader
// (texture_section.cpp) and the side-by-side recipes (texture_recipes.cpp).
#pragma once

#include "format/stream.h"
#include "texgen/operators.h"

#include <cstddef>
#include <string>
#include <vector>

struct TextureNode;

// A problem an operator reported while its command ran.
struct CommandReport {
    bool error;
    std::string message;
};

// The command being run on this thread, so that operators can report
// problems with it: to the stream, or into a list when recipes run side by
// side.
struct CommandContext {
    ProjectStream* stream = nullptr;
    int command = -1;
    int operatorId = 0;
    size_t commandOffset = 0;
    std::vector<CommandReport>* captured = nullptr;
};
// Constant-initialised, so no thread-local wrapper runs on access.
extern thread_local constinit CommandContext commandContext;

// Reports a problem with the current command (error or warning).
void reportCommand(bool error, const std::string& message);
// Layers 0..7 become opaque black over the first size x size pixels. Each
// is filled when a command first uses it (readyLayer), so that Layers a
// recipe never uses cost nothing.
void resetLayers(LayerWorkspace& ws);
// Layer k, filled first if it is still to become black.
uint8_t* readyLayer(LayerWorkspace& ws, int k);
// The target Layer into the scratch image when the operator reads it, the
// operator, the combine.
void runTextureCommand(LayerWorkspace& ws, const TextureCommand& cmd, int writeFlags);
// A new node at the head of the list, with its GL name.
TextureNode* newTextureNode(int textureId, int subId, int size, TextureNode** listHead);
// Operator problems of the command this thread runs go to reports (until
// called with null).
void captureCommandReports(std::vector<CommandReport>* reports, int command, int operatorId,
                           size_t offset);
// Hands reports on to the stream's diagnostics as of record `record`.
void replayCommandReports(ProjectStream& s, int record, size_t recordOffset,
                          const std::vector<CommandReport>& reports);
// The loading progress reported after command j of texture record i.
float textureSectionProgress(int i, int j, int textureCount, int commandCount);
