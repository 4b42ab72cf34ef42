/*
 * Builds the parameter blocks of effect events and wraps them in event records. Each block is the
 * bytes of a parameter struct, cut short where a texture reference follows and then completed by
 * that reference in its file encoding. Capture slots are range-checked before they are narrowed to
 * a byte, and bad values throw std::invalid_argument.
 */
#include "author/effect_writer.h"

#include <stdexcept>
#include <string>

namespace {

// Copies the struct as it lies in memory, padding included, so the block's layout is the struct's
// own. A smaller count leaves out the trailing members.
template <class Params>
std::vector<uint8_t> bytesOf(const Params& p, size_t count = sizeof(Params)) {
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&p);
    return std::vector<uint8_t>(bytes, bytes + count);
}

// A negative textureId is written as all ones in both fields, and subId is then ignored.
void appendTextureReference(std::vector<uint8_t>& block, int textureId, int subId) {
    ByteWriter w;
    if (textureId < 0) writeTextureReference(w, 0xFFFFFF, 0xFF);
    else writeTextureReference(w, textureId, subId);
    block.insert(block.end(), w.bytes.begin(), w.bytes.end());
}

int checkedSlot(int slot) {
    if (slot < 0 || slot >= captureSlotCount)
        throw std::invalid_argument("capture slot " + std::to_string(slot) + " is not 0..5");
    return slot;
}

}  // namespace

BlendLook blendLook(Rgba start, Rgba end, uint32_t srcFactor, uint32_t dstFactor) {
    return BlendLook{{start.r, start.g, start.b, start.a}, {end.r, end.g, end.b, end.a},
                     srcFactor, dstFactor};
}

std::vector<uint8_t> imageQuadParams(const BlendLook& look, bool textured, int textureId,
                                     int subId) {
    // The null pointer only fills the member; the copy stops at the reference offset, where the
    // encoded reference takes over.
    ImageQuadParams p{look, uint8_t(textured), nullptr};
    std::vector<uint8_t> block = bytesOf(p, textureReferenceOffset(ImageQuad));
    appendTextureReference(block, textureId, subId);
    return block;
}

std::vector<uint8_t> captureScreenParams(int slot) { return {uint8_t(checkedSlot(slot))}; }

std::vector<uint8_t> feedbackParams(const BlendLook& look, int slot, int count, int amount) {
    // Checked while still int, since the uint8_t casts below would turn 256 into 0.
    if (count < 0 || count > 255 || amount < 0 || amount > 255)
        throw std::invalid_argument("feedback count and amount are bytes");
    FeedbackParams p{look, int8_t(checkedSlot(slot)), uint8_t(count), uint8_t(amount)};
    return bytesOf(p);
}

std::vector<uint8_t> mosaicCellsParams(const MosaicCellsParams& p) {
    // The struct arrives already filled, so only its slot is checked.
    checkedSlot(p.slot);
    return bytesOf(p);
}

std::vector<uint8_t> waveGridParams(const WaveGridParams& p, int textureId, int subId) {
    std::vector<uint8_t> block = bytesOf(p, textureReferenceOffset(WaveGrid));
    appendTextureReference(block, textureId, subId);
    return block;
}

std::vector<uint8_t> gridWarpParams(const BlendLook& look, int mode, float amountStart,
                                    float amountEnd, int slot) {
    GridWarpParams p{look, uint8_t(mode), amountStart, amountEnd, uint8_t(checkedSlot(slot))};
    return bytesOf(p);
}

std::vector<uint8_t> isosurfaceParams(const IsoParams& p, int textureId, int subId) {
    std::vector<uint8_t> block = bytesOf(p, textureReferenceOffset(Isosurface));
    appendTextureReference(block, textureId, subId);
    return block;
}

EventRecord effectEvent(int type, int start, int end, int track, std::vector<uint8_t> params) {
    EventRecord e;
    e.type = type;
    e.start = start;
    e.end = end;
    e.track = track;
    e.params = std::move(params);
    return e;
}

EventRecord fadeEvent(int start, int end, int track, Rgba from, Rgba to) {
    // An untextured quad blended by source alpha: fading from alpha 0 to an opaque colour
    // gradually covers the picture.
    return effectEvent(ImageQuad, start, end, track,
                       imageQuadParams(blendLook(from, to, blendSrcAlpha, blendOneMinusSrcAlpha),
                                       false));
}

std::vector<EventRecord> captureThen(int slot, const EventRecord& effect) {
    // Track 0 has nothing beneath it, so the effect must be on track 1 or higher.
    if (effect.track < 1) throw std::invalid_argument("the capture needs a track below the effect");
    // The capture shares the effect's time span and rectangles but sits one track lower: an effect
    // on track 3 gets its capture on track 2. The slot given here must be the one the effect's own
    // parameters name, as it is not compared with them.
    EventRecord capture = effectEvent(CaptureScreen, effect.start, effect.end, effect.track - 1,
                                      captureScreenParams(slot));
    capture.startRect = effect.startRect;
    capture.endRect = effect.endRect;
    return {capture, effect};
}
