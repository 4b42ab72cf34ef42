// The texture section: runs every recipe's commands on the workspace and
// turns the exported Layers into GL textures.
#include "texgen/texture_section.h"

#include "platform/gl.h"
#include "project/project.h"
#include "texgen/combine.h"
#include "texgen/operators.h"
#include "texgen/parallel.h"
#include "texgen/picture_prepare.h"
#include "texgen/texture.h"
#include "texgen/texture_upload.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The command being run, so that operators can report problems with it.
struct SectionContext {
    ProjectStream* stream = nullptr;
    int command = -1;
    int operatorId = 0;
    size_t commandOffset = 0;
};
SectionContext context;

void reportCommand(bool error, const std::string& message) {
    if (!context.stream) return;
    char where[96];
    std::snprintf(where, sizeof where, "command %d (%s) at byte %zu: ", context.command,
                  operatorName(context.operatorId), context.commandOffset);
    if (error) streamError(*context.stream, where + message);
    else streamWarn(*context.stream, where + message);
}

// Layers 0..7 become opaque black over the first size x size pixels.
void resetLayers(LayerWorkspace& ws) {
    parallelRows(ws.height, ws.width, [&](int first, int end) {
        const size_t begin = size_t(first) * ws.width, stop = size_t(end) * ws.width;
        uint8_t* black = ws.layers[0];
        for (size_t i = begin; i < stop; ++i) storePixel(black, i, 0xFF000000u);
        for (int k = 1; k < layerCount; ++k)
            std::memcpy(ws.layers[k] + 4 * begin, black + 4 * begin, 4 * (stop - begin));
    });
}

TextureNode* makeTexture(const LayerWorkspace& ws, int layer, int textureId, int subId,
                         bool keepPixels, TextureNode** listHead) {
    const int size = ws.width;
    const size_t bytes = size_t(size) * size * 4;
    TextureNode* node = new TextureNode{};
    node->next = *listHead;
    *listHead = node;
    node->textureId = textureId;
    node->size = size;
    node->subId = subId;
    if (keepPixels) {
        node->pixels = new uint8_t[bytes];
        parallelCopy(node->pixels, ws.layers[layer], bytes);
    }
    glGenTextures(1, &node->glName);
    return node;
}

// One operator command: the target Layer into the scratch image (for the
// operators that read it), the operator, the combine.
struct CommandStep {
    LayerWorkspace* ws;
    const TextureCommand* cmd;
    int writeFlags;
};

void runCommand(void* context) {
    const CommandStep& step = *static_cast<const CommandStep*>(context);
    LayerWorkspace& ws = *step.ws;
    const TextureCommand& cmd = *step.cmd;
    const size_t pixels = size_t(ws.width) * ws.height;
    uint8_t* layer = ws.layers[cmd.targetLayer];
    if (operatorReadsScratch[cmd.operatorId]) parallelCopy(ws.scratch, layer, pixels * 4);
    operatorTable[cmd.operatorId](ws, ws.scratch, cmd);
    combineIntoLayer(layer, ws.scratch, pixels, cmd.blendMode, step.writeFlags);
}

void runReset(void* context) { resetLayers(*static_cast<LayerWorkspace*>(context)); }

// Reads the parameters of a command whose operator id, target and flags are
// already in cmd, into params. False when the command cannot be run.
bool readParameters(ProjectStream& s, TextureCommand& cmd, uint8_t* params) {
    const int op = cmd.operatorId;
    bool usable = true;
    if (op == TextOperator) {
        readBytes(s, params, textFixedBytes);
        const void* end = std::memchr(streamPointer(s), 0, streamRemaining(s));
        if (end) {
            cmd.text = reinterpret_cast<const char*>(streamPointer(s));
            skipBytes(s, static_cast<const uint8_t*>(end) - streamPointer(s) + 1);
        } else {
            reportCommand(true, "the string has no terminator");
            skipBytes(s, streamRemaining(s));
            usable = false;
        }
    } else if (op == JpegImageOperator) {
        uint32_t length = readU32(s);
        std::memcpy(params, &length, 4);
        cmd.data = streamPointer(s);
        cmd.dataLength = length;
        if (length > streamRemaining(s)) usable = false;  // skipBytes reports it
        skipBytes(s, length);
    } else if (op == MakeTextureOperator) {
        readBytes(s, params, makeTextureParamBytes);
    } else {
        readBytes(s, params, operatorParamSize[op]);
    }

    // Layer and channel indices inside the parameters.
    const OperatorIndexParams& indices = operatorIndexParams[op];
    for (int b = 0; b < 32; ++b) {
        if ((indices.layers >> b) & 1 && params[b] >= layerCount) {
            reportCommand(true, "parameter byte " + std::to_string(b) + " names Layer " +
                                    std::to_string(params[b]) + " (0..7); using 7");
            params[b] = layerCount - 1;
        }
        if ((indices.channels >> b) & 1 && params[b] > 3) {
            reportCommand(true, "parameter byte " + std::to_string(b) + " names channel " +
                                    std::to_string(params[b]) + " (0..3); using 3");
            params[b] = 3;
        }
    }
    return usable;
}

}  // namespace

TextureNode* findTexture(int textureId, int subId, TextureNode* head) {
    for (TextureNode* node = head; node; node = node->next)
        if (node->textureId == textureId && node->subId == subId) return node;
    return nullptr;
}

void reportOperatorProblem(const char* message) { reportCommand(false, message); }

float textureSectionProgress(int i, int j, int textureCount, int commandCount) {
    // The counts as floats, the arithmetic in double: 0 up to just under 0.95.
    const double tc = float(textureCount), cc = float(commandCount);
    return float((double(float(j)) / tc / cc + double(float(i)) / tc) * 0.95);
}

namespace {

// What the walk over the section hands on for each command.
struct CommandRead {
    int record, index, commandCount, textureCount, textureId;
    size_t offset;  // where the command starts in the image
    TextureCommand& cmd;
    uint8_t* params;
    int flags;
    bool usable;  // the command can run
};

// Reads the section record by record and command by command, checking and
// reporting as it goes: record(size) when a record starts, command(read)
// for every command read. The reader runs it once; when pictures are
// prepared ahead it runs first on a copy of the stream that reports nothing.
template <class Record, class Command>
int walkTextureSection(ProjectStream& s, const Record& record, const Command& command) {
    const int textureCount = readU8(s);
    bool readable = true;
    for (int i = 0; i < textureCount && readable; ++i) {
        streamBeginRecord(s, "texture", i);
        if (!streamHas(s, 3)) break;
        int exponent = readU8(s);
        if (exponent > maxSizeExponent) {
            streamError(s, "size exponent " + std::to_string(exponent) + " is above 5; using 5");
            exponent = maxSizeExponent;
        }
        record(textureSizeFor(exponent));
        const int commandCount = readU8(s);
        const int textureId = readU8(s);

        for (int j = 0; j < commandCount; ++j) {
            context.command = j;
            context.commandOffset = s.pos;
            context.operatorId = -1;
            if (!streamHas(s, 3)) {
                readable = false;
                break;
            }
            const int op = readU8(s);
            const int target = readU8(s);
            const int flags = readU8(s);
            context.operatorId = op;
            if (op >= operatorCount) {
                reportCommand(true, "unknown operator id " + std::to_string(op) +
                                        "; the rest of the section cannot be read");
                readable = false;
                break;
            }
            if (s.diag) {  // validate's statistics
                s.diag->operatorCounts.resize(operatorCount);
                ++s.diag->operatorCounts[op];
            }
            TextureCommand cmd{};
            cmd.operatorId = int8_t(op);
            cmd.blendMode = int8_t(int8_t(flags) >> blendModeShift);
            cmd.writeR = flags & writeChannelR;
            cmd.writeG = flags & writeChannelG;
            cmd.writeB = flags & writeChannelB;
            cmd.writeA = flags & writeChannelA;
            cmd.targetLayer = int8_t(target);
            // The parameter copy: the largest declared size is 16 bytes.
            uint8_t params[32] = {};
            cmd.params = params;
            bool usable = readParameters(s, cmd, params);
            if (target >= layerCount) {
                reportCommand(true, "target Layer " + std::to_string(target) +
                                        " is not 0..7; command skipped");
                usable = false;
            }
            if (op != MakeTextureOperator &&
                (cmd.blendMode < 0 || cmd.blendMode >= blendModeCount)) {
                reportCommand(true, "blend mode " + std::to_string(cmd.blendMode) +
                                        " is not 0..3; command skipped");
                usable = false;
            }
            command(CommandRead{i, j, commandCount, textureCount, textureId,
                                context.commandOffset, cmd, params, flags, usable});
        }
    }
    return textureCount;
}

}  // namespace

void readTextureSection(ProjectStream& s, TextureNode** listHead) {
    streamBeginSection(s, "texture");
    *listHead = nullptr;
    LayerWorkspace& ws = workspace;
    TextureUploads uploads;
    beginTextureUploads(uploads);

    // With threads to spare, the Text and JpegImage commands are found first
    // and worked out on the picture lane while the others run.
    PictureQueue pictures;
    if (uploads.deferred) {
        ProjectStream scan = s;
        scan.diag = nullptr;
        context.stream = nullptr;  // the scan reports nothing
        int size = 0;
        walkTextureSection(
            scan, [&](int recordSize) { size = recordSize; },
            [&](const CommandRead& c) {
                if (c.usable && (c.cmd.operatorId == TextOperator ||
                                 c.cmd.operatorId == JpegImageOperator))
                    addPicture(pictures, c.offset, c.cmd, size);
            });
        startPreparingPictures(pictures);
    }

    context.stream = &s;
    const int textureCount = walkTextureSection(
        s,
        [&](int size) {
            ws.width = ws.height = size;
            runWhileUploading(uploads, -1, runReset, &ws);
        },
        [&](const CommandRead& c) {
            TextureCommand& cmd = c.cmd;
            const int target = cmd.targetLayer;
            if (c.usable && cmd.operatorId == MakeTextureOperator) {
                TextureNode* node = makeTexture(ws, target, c.textureId, c.params[0],
                                                c.params[1] != 0, listHead);
                if (node->pixels) queueTextureUpload(uploads, node, node->pixels, -1);
                else queueTextureUpload(uploads, node, ws.layers[target], target);
            } else if (c.usable) {
                const bool picture =
                    cmd.operatorId == TextOperator || cmd.operatorId == JpegImageOperator;
                if (picture) cmd.prepared = takePreparedPicture(pictures, c.offset);
                CommandStep step{&ws, &cmd, c.flags & writeChannelsRGBA};
                runWhileUploading(uploads, target, runCommand, &step);
                if (cmd.prepared) releasePreparedPicture(pictures);
            }
            reportLoadProgress(textureSectionProgress(c.record, c.index, c.textureCount,
                                                      c.commandCount));
        });
    stopPreparingPictures(pictures);
    finishTextureUploads(uploads);
    context = SectionContext{};
    streamEndSection(s, textureCount);
}
