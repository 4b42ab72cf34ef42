// Parameter blocks of the screen-space effects in stream form, and event
// builders for the patterns the shows use (fades, capture-then-effect).
#pragma once

#include "author/event_writer.h"
#include "timeline/screen_params.h"
#include "world/isosurface.h"

#include <cstdint>
#include <vector>

struct Rgba {
    uint8_t r = 0, g = 0, b = 0, a = 255;
};

// GL blend factors as the blocks store them.
constexpr uint32_t blendZero = 0, blendOne = 1;
constexpr uint32_t blendSrcAlpha = 0x302, blendOneMinusSrcAlpha = 0x303;
constexpr uint32_t blendDstColour = 0x306;

BlendLook blendLook(Rgba start, Rgba end, uint32_t srcFactor, uint32_t dstFactor);

// Type 1. textureId < 0 writes a reference to (0xFFFFFF, 0xFF), which no
// texture list holds.
std::vector<uint8_t> imageQuadParams(const BlendLook& look, bool textured, int textureId = -1,
                                     int subId = 0);
// Type 4.
std::vector<uint8_t> captureScreenParams(int slot);
// Types 5 (ZoomEcho), 6 (BlurPasses), 9 (ContrastGlow) and 16 (ZoomBlur).
std::vector<uint8_t> feedbackParams(const BlendLook& look, int slot, int count, int amount);
// Type 11.
std::vector<uint8_t> mosaicCellsParams(const MosaicCellsParams& p);
// Type 12. The texture pointer field is ignored; the reference is written.
std::vector<uint8_t> waveGridParams(const WaveGridParams& p, int textureId, int subId);
// Type 15.
std::vector<uint8_t> gridWarpParams(const BlendLook& look, int mode, float amountStart,
                                    float amountEnd, int slot);

// One event of any type over [start, end] on the full band.
EventRecord effectEvent(int type, int start, int end, int track, std::vector<uint8_t> params);
// A flat ImageQuad over the band fading from one colour to another with
// alpha blending (fades to and from black or white, flashes).
EventRecord fadeEvent(int start, int end, int track, Rgba from, Rgba to);
// A CaptureScreen of the effect's rectangle into slot, on the track below the
// effect and over the same span, followed by the effect itself: the capture
// is drawn first in every frame, so the effect reads this frame's picture.
std::vector<EventRecord> captureThen(int slot, const EventRecord& effect);

// Type 13: the isosurface tunnel. The texture pointer field is ignored; the
// reference is written (textureId < 0: none).
std::vector<uint8_t> isosurfaceParams(const IsoParams& p, int textureId = -1, int subId = 0);
