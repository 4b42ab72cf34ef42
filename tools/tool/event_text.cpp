/*
 * Turns a loaded event into one line of text. describeEvent writes the fixed columns and leaves
 * the rest to paramsText, which chooses by event type how to read the parameter block: types it
 * knows become labelled values, the others a row of hex bytes. The small helpers each build one
 * piece, such as a rectangle, a World or a texture, and add a name after the id when they can. The
 * map of names is handed down as a pointer, and null means that ids are printed alone. Events must
 * be loaded first, since the blocks are read as holding World and texture pointers.
 */
#include "tool/event_text.h"

#include "format/event_format.h"
#include "texgen/texture.h"
#include "timeline/screen_params.h"
#include "world/world.h"

#include <cstdio>
#include <cstring>

static std::string rectText(const EventRect& r) {
    char text[80];
    // Four ints of at most 11 characters each and 7 of punctuation make 51, which fits the buffer
    // with its closing zero.
    std::snprintf(text, sizeof text, "(%d,%d)-(%d,%d)", r.left, r.top, r.right, r.bottom);
    return text;
}

// ":space" when the map of names n names the id, else "".
static std::string named(const ImageNames* n, NameKind kind, int id, int world = -1, int sub = 0) {
    // Null is how describeEvent says there is no usable map, so the helpers can pass n on without
    // testing it.
    if (!n) return "";
    const std::string name = nameOf(*n, kind, id, world, sub);
    return name.empty() ? "" : ":" + name;
}

static std::string worldText(World* world, const ImageNames* n) {
    return world ? "world=" + std::to_string(world->id) + named(n, NameKind::world, world->id)
                 : std::string("world=none");
}

// Clip names belong to a World, so without one only the number can be shown.
static std::string clipText(World* world, int clip, const ImageNames* n) {
    return "clip=" + std::to_string(clip) + (world ? named(n, NameKind::clip, clip, world->id) : "");
}

static std::string lookText(const BlendLook& l) {
    char text[96];
    std::snprintf(text, sizeof text, "colour=%d,%d,%d,%d..%d,%d,%d,%d blend=0x%x,0x%x",
                  l.colourStart[0], l.colourStart[1], l.colourStart[2], l.colourStart[3],
                  l.colourEnd[0], l.colourEnd[1], l.colourEnd[2], l.colourEnd[3], l.srcFactor,
                  l.dstFactor);
    return text;
}

static std::string textureText(const TextureNode* node, const ImageNames* n) {
    return node ? "texture=" + std::to_string(node->textureId) + "/" + std::to_string(node->subId) +
                      named(n, NameKind::texture, node->textureId, -1, node->subId)
                : std::string("texture=none");
}

// Each case copies the block into the type's own struct and formats that. Where names go through
// text, snprintf cuts the result at 255 characters, so a very long name shortens the line instead
// of overrunning the buffer. A type without a case falls through to the hex dump at the end.
static std::string paramsText(const Event& e, const ImageNames* n) {
    char text[256];
    switch (e.type) {
    case WorldAnimate: {
        WorldAnimateParams p;
        // The block is an array of bytes, so it is copied into a typed local rather than read
        // through a cast pointer, which would break the aliasing rules and could be misaligned.
        std::memcpy(&p, e.params, sizeof p);
        std::snprintf(text, sizeof text, "%s %s anim=%g..%g", worldText(p.world, n).c_str(),
                      clipText(p.world, p.clipIndex, n).c_str(), p.animationStart, p.animationEnd);
        return text;
    }
    case WorldRender: {
        WorldRenderParams p;
        std::memcpy(&p, e.params, sizeof p);
        // Like clips, cameras are named per World, and p.world may be null, so it is tested before
        // its id is read.
        const std::string camera =
            std::to_string(p.cameraId) + (p.world ? named(n, NameKind::camera, p.cameraId, p.world->id) : "");
        std::snprintf(text, sizeof text, "%s camera=%s %s camera-time=%g..%g anim=%g..%g%s",
                      worldText(p.world, n).c_str(), camera.c_str(),
                      clipText(p.world, p.clipId, n).c_str(), p.cameraStart,
                      p.cameraEnd, p.animationStart, p.animationEnd,
                      p.keepCamera ? " keep-camera" : "");
        return text;
    }
    case ResetParticles: {
        ResetParticlesParams p;
        std::memcpy(&p, e.params, sizeof p);
        return worldText(p.world, n);
    }
    case CameraShake: {
        CameraShakeParams p;
        std::memcpy(&p, e.params, sizeof p);
        std::snprintf(text, sizeof text, "eye-scale=%g target-scale=%g amplitude=%g..%g period=%d",
                      p.eyeScale, p.targetScale, p.amplitudeStart, p.amplitudeEnd, p.period);
        return text;
    }
    case ClearBuffers:
        // This block is read byte by byte: 0 to 3 are the colour, 4 and 5 are flags that are
        // printed only when set.
        std::snprintf(text, sizeof text, "colour=%d,%d,%d,%d%s%s", e.params[0], e.params[1],
                      e.params[2], e.params[3], e.params[4] ? " clear-colour" : "",
                      e.params[5] ? " clear-depth" : "");
        return text;
    case ImageQuad: {
        const auto p = loadParams<ImageQuadParams>(e.params);
        // The flag changes only the word. The texture is printed for a flat quad too, as
        // "texture=none" if the pointer is null.
        return lookText(p.look) + (p.textured ? " textured " : " flat ") + textureText(p.texture, n);
    }
    // The cast makes the byte signed, so a stored 255 prints as slot=-1.
    case CaptureScreen: return "slot=" + std::to_string(int8_t(e.params[0]));
    // These four types share one parameter layout, so one case reads them all.
    case ZoomEcho:
    case BlurPasses:
    case ContrastGlow:
    case ZoomBlur: {
        const auto p = loadParams<FeedbackParams>(e.params);
        std::snprintf(text, sizeof text, " slot=%d count=%d amount=%d", p.slot, p.count, p.amount);
        return lookText(p.look) + text;
    }
    case MosaicCells: {
        const auto p = loadParams<MosaicCellsParams>(e.params);
        std::snprintf(text, sizeof text,
                      "cells=%d seed=%d slices=%d radius=%g..%g jitter=%g phase=%d..%d "
                      "blend=0x%x,0x%x slot=%d",
                      p.cellCount, p.seed, p.slices, p.radiusStart, p.radiusEnd, p.jitter,
                      p.phaseStart, p.phaseEnd, p.srcFactor, p.dstFactor, p.slot);
        return text;
    }
    case WaveGrid: {
        const auto p = loadParams<WaveGridParams>(e.params);
        // text is reused in each round, so every wave is appended to waves before the next one
        // overwrites it. After the loop it holds the tail, whose last space separates it from the
        // texture.
        std::string waves;
        for (int k = 0; k < 4; ++k) {
            std::snprintf(text, sizeof text, " wave%d=%g,%g,%g,%g", k, p.columnWeight[k],
                          p.rowWeight[k], p.frequency[k], p.phaseRate[k]);
            waves += text;
        }
        std::snprintf(text, sizeof text, " speed=%g%s%s ", p.speed, p.lit ? " lit" : "",
                      p.textured ? " textured" : "");
        return lookText(p.look) + waves + text + textureText(p.texture, n);
    }
    case GridWarp: {
        const auto p = loadParams<GridWarpParams>(e.params);
        std::snprintf(text, sizeof text, " mode=%d amount=%g..%g slot=%d", p.mode, p.amountStart,
                      p.amountEnd, p.slot);
        return lookText(p.look) + text;
    }
    default: break;
    }
    // Other blocks: their bytes, then the texture they refer to.
    std::string out;
    // For a type with a texture reference the dump stops where the reference starts, as that part
    // is printed as a texture instead. Other types show the full size given by the table. Two
    // bytes 1 and 255 give "bytes=01 ff", and a count of zero gives no "bytes=" at all.
    const int count = hasTextureReference(e.type) ? textureReferenceOffset(e.type)
                                                  : eventStreamParamSize[e.type];
    for (int i = 0; i < count; ++i) {
        std::snprintf(text, sizeof text, "%s%02x", i ? " " : "bytes=", e.params[i]);
        out += text;
    }
    if (hasTextureReference(e.type)) {
        TextureNode* node = blockTexture(e.params, e.type);
        out += " " + textureText(node, n);
    }
    return out;
}

// A map that was looked for but not accepted is passed on as null, so no names are added. The
// origin needs no such test because eventOrigin checks the map itself, and it returns "" for the
// default index of -1.
std::string describeEvent(const Event& e, const ImageNames* names, int index) {
    char head[160];
    // The numbers are right-aligned and the type name is padded to 14 so that lines stack in
    // columns: a start of 120 is printed after three spaces. A longer value widens its column and
    // is not cut.
    std::snprintf(head, sizeof head, "%6d %6d %3d %-14s %s -> %s ", e.start, e.end, e.track,
                  effectTypeName(e.type), rectText(e.startRect).c_str(),
                  rectText(e.endRect).c_str());
    std::string line = head + paramsText(e, names && names->present ? names : nullptr);
    const std::string origin = names ? eventOrigin(*names, index) : "";
    if (!origin.empty()) line += "  <- " + origin;
    return line;
}
