// The texture section: runs every recipe's commands on the workspace and
// turns the exported Layers into GL textures.
#include "texgen/texture_section.h"

#include "platform/render.h"
#include "texgen/combine.h"
#include "texgen/load_trace.h"
#include "texgen/operators.h"
#include "texgen/parallel.h"
#include "texgen/picture_prepare.h"
#include "texgen/texture.h"
#include "texgen/texture_commands.h"
#include "texgen/texture_recipes.h"
#include "texgen/texture_upload.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Reads the parameters of a command whose operator id, target and flags are
// already in cmd, into params. False when the command cannot be run.
bool readParameters(ProjectStream& s, TextureCommand& cmd, uint8_t* params) {
    const int op = cmd.operatorId;
    bool usable = true;
    if (op == TextureOp::Text) {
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
    } else if (op == TextureOp::JpegImage) {
        uint32_t length = readU32(s);
        std::memcpy(params, &length, 4);
        cmd.data = streamPointer(s);
        cmd.dataLength = length;
        if (length > streamRemaining(s)) usable = false;  // skipBytes reports it
        skipBytes(s, length);
    } else if (op == TextureOp::MakeTexture) {
        readBytes(s, params, makeTextureParamBytes);
    } else {
        readBytes(s, params, operatorParamSize[op]);
    }

    // Layer and channel indices inside the parameters.
    const OperatorIndexParams& indices = operatorIndexParams[op];
    for (int b = 0; b < 32; ++b) {
        if ((indices.layers >> b) & 1 && params[b] >= layerCount) {
            reportCommand(true, "parameter byte " + std::to_string(b) + " names Layer " +
                                    std::to_string(params[b]) + ", outside 0..7");
            params[b] = layerCount - 1;
        }
        if ((indices.channels >> b) & 1 && params[b] > 3) {
            reportCommand(true, "parameter byte " + std::to_string(b) + " names channel " +
                                    std::to_string(params[b]) + ", outside 0..3");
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



namespace {

// What a unit of each operator's pixel work costs, in eighths of the unit
// the budget counts (about half a nanosecond of all cores): measured at
// 1024 x 1024 with the parameter bytes that cost most per unit, by
// BM_TextureWorkPerUnit, which shows how far each operator lies from the
// average. Text, JpegImage and MakeTexture are counted at one unit.
int64_t unweightedPixelWork(const TextureCommand& cmd, const uint8_t* p, int size);

constexpr uint8_t operatorWorkEighths[operatorCount] = {
    4,  2,  8,  7,  6,  8,  7,  15, 3,  4,   // RadialGradient .. ShadeByLayer
    2,  2,  4,  37, 14, 4,  5,  4,  3,  5,   // Shade .. Lighten
    5,  3,  2,  6,  10, 2,  6,  2,  5,  2,   // HueSaturation .. Contrast
    8,  1,  5,  49, 56, 8,  7,               // MakeTexture .. FractalNoise
};

// An upper bound on the pixel operations a command takes on a size x size
// workspace: the copy in and the combine out, plus what the operator does
// per pixel for each of its passes, samples, octaves, points or shapes,
// weighted by what a pixel operation of the operator costs.
int64_t commandPixelWork(const TextureCommand& cmd, const uint8_t* p, int size) {
    const int op = cmd.operatorId;
    const int64_t eighths = op >= 0 && op < operatorCount ? operatorWorkEighths[op] : 8;
    return (unweightedPixelWork(cmd, p, size) * eighths + 7) / 8;
}

int64_t unweightedPixelWork(const TextureCommand& cmd, const uint8_t* p, int size) {
    const int64_t pixels = int64_t(size) * size;
    int64_t passes = 1;
    switch (cmd.operatorId) {
    case TextureOp::Blur: passes = p[0]; break;
    case TextureOp::DirectionalBlur: passes = p[2]; break;
    case TextureOp::NoiseOctaves: passes = p[0] <= p[1] ? 2 * (p[1] - p[0] + 1) : 1; break;
    case TextureOp::FractalNoise: passes = 6; break;
    case TextureOp::CellDistance: passes = 1 + p[0]; break;
    case TextureOp::CellMosaic: passes = 1 + 2 * p[0]; break;
    case TextureOp::ScatterShapes: {
        const int64_t count = p[0] | (p[1] << 8);
        const int64_t side = p[4] ? 2 * int64_t(p[6]) + 1 : ((int64_t(size) * p[6]) >> 8) + 1;
        return 2 * pixels + count * (std::min(pixels, side * side) + 64);
    }
    default: break;
    }
    return (2 + std::max<int64_t>(passes, 1)) * pixels;
}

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
// reporting as it goes: record(size, offset) when a record starts,
// command(read) for every command read.
template <class Record, class Command>
int walkTextureSection(ProjectStream& s, const Record& record, const Command& command) {
    const int textureCount = readU8(s);
    bool readable = true;
    for (int i = 0; i < textureCount && readable; ++i) {
        const size_t recordOffset = s.pos;
        streamBeginRecord(s, "texture", i);
        if (!streamHas(s, 3)) break;
        int exponent = readU8(s);
        if (exponent > maxSizeExponent) {
            streamError(s, "size exponent " + std::to_string(exponent) + " is above 5");
            exponent = maxSizeExponent;
        }
        const int size = textureSizeFor(exponent);
        record(size, recordOffset);
        const int commandCount = readU8(s);
        const int textureId = readU8(s);

        for (int j = 0; j < commandCount; ++j) {
            commandContext.command = j;
            commandContext.commandOffset = s.pos;
            commandContext.operatorId = -1;
            if (!streamHas(s, 3)) {
                readable = false;
                break;
            }
            const int op = readU8(s);
            const int target = readU8(s);
            const int flags = readU8(s);
            commandContext.operatorId = op;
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
            if (op != TextureOp::MakeTexture &&
                (cmd.blendMode < 0 || cmd.blendMode >= blendModeCount)) {
                reportCommand(true, "blend mode " + std::to_string(cmd.blendMode) +
                                        " is not 0..3; command skipped");
                usable = false;
            }
            if (usable && s.diag) {  // a checked load: within its budgets
                char what[96];
                std::snprintf(what, sizeof what, "command %d (%s) at byte %zu", j,
                              operatorName(op), commandContext.commandOffset);
                usable = streamSpend(s, BudgetTexturePixels, commandPixelWork(cmd, params, size),
                                     what);
                // What a texture really holds: the driver's storage of it and
                // its mipmap chain, and the copy the driver was handed (the
                // heap keeps it), plus the pixels when the recipe keeps them.
                const int64_t bytes = int64_t(size) * size * 4;
                const int64_t held = 2 * bytes + int64_t(mipmapChainBytes(size));
                if (usable && op == TextureOp::MakeTexture)
                    usable = streamSpend(s, BudgetMemory, params[1] ? held + bytes : held, what);
            }
            command(CommandRead{i, j, commandCount, textureCount, textureId,
                                commandContext.commandOffset, cmd, params, flags, usable});
        }
    }
    return textureCount;
}

}  // namespace

void readTextureSection(ProjectStream& s, TextureNode** listHead) {
    streamBeginSection(s, "texture");
    *listHead = nullptr;
    commandContext = CommandContext{};
    commandContext.stream = &s;
    int textureCount = 0;
    if (textureThreads() == 1) {
        // One thread: every command runs as it is read, every texture is
        // uploaded as it is made.
        LayerWorkspace& ws = workspace;
        beginLoadTrace();
        textureCount = walkTextureSection(
            s,
            [&](int size, size_t) {
                ws.width = ws.height = size;
                resetLayers(ws);
            },
            [&](const CommandRead& c) {
                if (s.cancelled) return;  // the rest of the section is only read
                const TextureCommand& cmd = c.cmd;
                const int target = cmd.targetLayer;
                if (c.usable && cmd.operatorId == TextureOp::MakeTexture) {
                    TextureNode* node = newTextureNode(c.textureId, c.params[0], ws.width, listHead);
                    readyLayer(ws, target);
                    if (c.params[1] != 0) {
                        const size_t bytes = size_t(ws.width) * ws.width * 4;
                        node->pixels = new uint8_t[bytes];
                        std::memcpy(node->pixels, ws.layers[target], bytes);
                    }
                    LoadTraceSpan span(TraceUpload, -1, -1, ws.width);
                    uploadTexture(*node, ws.layers[target]);
                } else if (c.usable) {
                    LoadTraceSpan span(TraceCommand, c.record, c.index, cmd.operatorId);
                    runTextureCommand(ws, cmd, c.flags & writeChannelsRGBA);
                }
                streamReportProgress(s, textureSectionProgress(c.record, c.index, c.textureCount,
                                                               c.commandCount));
            });
        endLoadTrace();
    } else {
        // More: the section is read and checked first, then its recipes run
        // side by side, with the text rasterised ahead.
        SectionPlan plan;
        PictureQueue pictures;
        plan.textureCount = walkTextureSection(
            s,
            [&](int size, size_t offset) {
                PlannedRecipe& recipe = plan.recipes.emplace_back();
                recipe.size = size;
                recipe.offset = offset;
            },
            [&](const CommandRead& c) {
                PlannedRecipe& recipe = plan.recipes.back();
                recipe.textureId = c.textureId;
                recipe.commandCount = c.commandCount;
                PlannedCommand& planned = recipe.commands.emplace_back();
                planned.cmd = c.cmd;
                std::memcpy(planned.params, c.params, sizeof planned.params);
                planned.flags = c.flags;
                planned.offset = c.offset;
                planned.usable = c.usable;
                planned.work = c.usable ? commandPixelWork(c.cmd, c.params, recipe.size) : 0;
                recipe.work += planned.work;
                // The picture lane draws text and decodes pictures ahead.
                if (c.usable && (c.cmd.operatorId == TextureOp::Text ||
                                 c.cmd.operatorId == TextureOp::JpegImage))
                    addPicture(pictures, c.offset, c.cmd, recipe.size);
            });
        for (PlannedRecipe& recipe : plan.recipes)
            for (PlannedCommand& planned : recipe.commands) planned.cmd.params = planned.params;
        textureCount = plan.textureCount;
        runRecipesSideBySide(s, plan, pictures, listHead);
        stopPreparingPictures(pictures);
    }
    commandContext = CommandContext{};
    streamEndSection(s, textureCount);
}

void releaseTextureSection(TextureNode* head) {
    while (head) {
        TextureNode* next = head->next;
        if (head->glName) render.deleteTextures(1, &head->glName);
        delete[] head->pixels;
        delete head;
        head = next;
    }
}
