#include "tool/event_text.h"

#include "project/event_format.h"
#include "texgen/texture.h"
#include "world/world.h"

#include <cstdio>
#include <cstring>

static std::string rectText(const EventRect& r) {
    char text[80];
    std::snprintf(text, sizeof text, "(%d,%d)-(%d,%d)", r.left, r.top, r.right, r.bottom);
    return text;
}

static std::string worldText(World* world) {
    return world ? "world=" + std::to_string(world->id) : std::string("world=none");
}

static std::string paramsText(const Event& e) {
    char text[256];
    switch (e.type) {
    case WorldAnimate: {
        WorldAnimateParams p;
        std::memcpy(&p, e.params, sizeof p);
        std::snprintf(text, sizeof text, "%s clip=%d anim=%g..%g", worldText(p.world).c_str(),
                      p.clipIndex, p.animationStart, p.animationEnd);
        return text;
    }
    case WorldRender: {
        WorldRenderParams p;
        std::memcpy(&p, e.params, sizeof p);
        std::snprintf(text, sizeof text, "%s camera=%d clip=%d camera-time=%g..%g anim=%g..%g%s",
                      worldText(p.world).c_str(), p.cameraId, p.clipId, p.cameraStart,
                      p.cameraEnd, p.animationStart, p.animationEnd,
                      p.keepCamera ? " keep-camera" : "");
        return text;
    }
    case ResetParticles: {
        ResetParticlesParams p;
        std::memcpy(&p, e.params, sizeof p);
        return worldText(p.world);
    }
    case ClearBuffers:
        std::snprintf(text, sizeof text, "colour=%d,%d,%d,%d%s%s", e.params[0], e.params[1],
                      e.params[2], e.params[3], e.params[4] ? " clear-colour" : "",
                      e.params[5] ? " clear-depth" : "");
        return text;
    default: break;
    }
    // Other blocks: their bytes, then the texture they refer to.
    std::string out;
    int n = hasTextureReference(e.type) ? textureReferenceOffset(e.type)
                                        : eventStreamParamSize[e.type];
    for (int i = 0; i < n; ++i) {
        std::snprintf(text, sizeof text, "%s%02x", i ? " " : "bytes=", e.params[i]);
        out += text;
    }
    if (hasTextureReference(e.type)) {
        TextureNode* node = blockTexture(e.params, e.type);
        if (node) std::snprintf(text, sizeof text, " texture=%d/%d", node->textureId, node->subId);
        else std::snprintf(text, sizeof text, " texture=none");
        out += text;
    }
    return out;
}

std::string describeEvent(const Event& e) {
    char head[160];
    std::snprintf(head, sizeof head, "%6d %6d %3d %-14s %s -> %s ", e.start, e.end, e.track,
                  effectTypeName(e.type), rectText(e.startRect).c_str(),
                  rectText(e.endRect).c_str());
    return head + paramsText(e);
}
