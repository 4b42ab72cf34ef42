/*
 * Builds project images in memory for loading and drawing. The recipe functions return command
 * lists that the texture writer turns into a section, and the scene project is assembled the same
 * way from object records. The effect show instead keeps the front of the embedded loading project
 * and puts a new event section behind it, with sectionOffsets finding the place to cut. The order
 * given by effectTypesShown sets the time slots for both effectTypesProject and effectTypeClock.
 */
#include "support/perf_fixtures.h"

#include "author/effect_writer.h"
#include "author/project_writer.h"
#include "author/scene_writer.h"
#include "author/texture_writer.h"
#include "data/embedded.h"
#include "format/stream.h"
#include "platform/jpeg_decoder.h"
#include "timeline/event.h"

#include <cmath>

namespace {

using Bytes = std::vector<uint8_t>;
using Commands = std::vector<TextureCommandRecord>;

// The defaults write all four channels and replace what is there; recipes pass channels or a blend
// only where they differ.
TextureCommandRecord op(int operatorId, int layer, Bytes params, int channels = writeChannelsRGBA,
                        int blend = BlendReplace) {
    return textureCommand(operatorId, layer, std::move(params), channels, blend);
}

// A colourful 512 x 512 picture: rings and diagonal stripes.
Bytes picture() {
    const int size = 512;
    Bytes rgba(size_t(size) * size * 4);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Rings are centred on (256, 200), above the middle of the picture, and repeat about
            // every 57 pixels, which is 9 times two pi.
            const double d = std::hypot(x - 256.0, y - 200.0);
            uint8_t* p = &rgba[(size_t(y) * size + x) * 4];
            // The sine keeps this between 1 and 255, so the cast does not wrap.
            p[0] = uint8_t(128 + 127 * std::sin(d / 9));
            // The largest sum is 1022, and 1022 / 4 gives 255, so the ramp just fits a byte.
            p[1] = uint8_t((x + y) / 4);
            // Bit 6 of x ^ y is set where exactly one coordinate lies in an odd 64-pixel band,
            // which makes a checkerboard of 64-pixel squares.
            p[2] = uint8_t(((x ^ y) & 64) ? 220 : 40);
            p[3] = 255;
        }
    return encodeJpeg(rgba.data(), size, size, 88);
}

// Layer 0 is exported three times with distortions in between, so an export has to take the layer
// as it stands at that command. Layer 2 is a blurred and embossed copy of layer 0 and must be
// finished before BumpDisplace, which reads its channel 0 as the height.
TextureRecipe marble() {
    using namespace TextureOp;
    // The first number is the size exponent and the second the texture id. The sizes in the header
    // fit 32 << exponent: 5 gives 1024, 3 gives 256 and 0 gives 32.
    return {5, 10, Commands{
        op(FractalNoise, 0, {5}, writeChannelsRGB),
        op(ColourMap, 0, {30, 20, 60, 255, 230, 200, 160, 255, 0}),
        op(CellDistance, 1, {40, 60, 3}),
        op(ShadeByLayer, 0, {1, 0}),
        makeTextureCommand(0, 0),
        op(Twirl, 0, {170}),
        op(SineWarp, 0, {3, 2, 12, 9}),
        makeTextureCommand(0, 1),
        op(CopyLayer, 2, {0}),
        op(Blur, 2, {3, 2}),
        op(Emboss, 2, {}),
        op(BumpDisplace, 0, {2, 0, 160}),
        makeTextureCommand(0, 2, true),
        makeTextureCommand(2, 3),
    }};
}

// Pixelate gets 37 by 50 cells, which do not divide 1024 evenly: cells are 27 by 20 pixels,
// leaving 25 columns and 24 rows for the partial cells at the edges.
TextureRecipe plasma() {
    using namespace TextureOp;
    return {5, 11, Commands{
        op(SinePlasma, 0, {3, 5}),
        op(Noise, 1, {4, 9}),
        op(NoiseOctaves, 2, {1, 7, 150, 3}),
        op(MixLayer, 0, {1, 100}),
        op(MaskedMix, 0, {2, 1, 0}),
        op(ColourMap, 0, {0, 40, 80, 255, 255, 180, 60, 255, 1}),
        op(HueSaturation, 0, {40, 60}, writeChannelsRGB),
        op(Contrast, 0, {190}),
        op(Lighten, 3, {0}),
        op(Invert, 3, {}, writeChannelsRGB),
        op(ClampChannel, 3, {2, 40, 200}),
        op(SineChannel, 3, {1, 3}),
        op(Shade, 3, {150}),
        makeTextureCommand(0, 0),
        makeTextureCommand(3, 1, true),
        op(Pixelate, 0, {37, 50}),
        makeTextureCommand(0, 2),
    }};
}

// Layers 1 and 4 are drawn before Displace because it takes the horizontal shift from one and the
// vertical shift from the other. Layers 2, 3 and 4 are later blended into layer 0 by adding,
// subtracting and multiplying. The ScatterShapes bytes 44 and 1 form a 16-bit count, 44 + 256 =
// 300 shapes.
TextureRecipe shapes() {
    using namespace TextureOp;
    return {5, 12, Commands{
        op(CornerGradient, 0, {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 0, 255}),
        op(RadialGradient, 1, {220}),
        op(RingShape, 2, {60, 30, 140, 100}),
        op(FillRect, 0, {10, 20, 100, 60}),
        op(RoundRect, 3, {30, 40, 150, 100, 128}),
        op(ScatterShapes, 4, {44, 1, 40, 255, 1, 2, 20, 5}),
        op(Displace, 0, {1, 0, 40, 4, 0, 30}),
        op(RotoZoom, 0, {100, 120, 200, 180, 1, 40}),
        op(Offset, 0, {64, 32}),
        makeTextureCommand(0, 0),
        op(CopyLayer, 5, {0}),
        op(CellMosaic, 5, {64, 7}),
        op(CopyLayer, 6, {0}),
        op(DirectionalBlur, 6, {1, 0, 24}),
        op(CopyLayer, 0, {2}, writeChannelsRGB, BlendAdd),
        op(CopyLayer, 0, {3}, writeChannelsRGB, BlendSubtract),
        op(CopyLayer, 0, {4}, writeChannelsRGBA, BlendMultiply),
        makeTextureCommand(0, 1),
        makeTextureCommand(5, 2),
        makeTextureCommand(6, 3),
        makeTextureCommand(4, 4),
    }};
}

// Mixes a JPEG picture and text with an ordinary operator. The picture is drawn and encoded again
// each time the recipe is built.
TextureRecipe captionedPicture() {
    using namespace TextureOp;
    return {5, 13, Commands{
        jpegImageCommand(0, picture()),
        textCommand(1, {40, 10, 100, 1, 0, 0, 2}, "Brimlight"),
        op(Lighten, 0, {1}),
        makeTextureCommand(0, 0),
        textCommand(2, {24, 20, 30, 0, 1, 8, 0}, "load benchmark"),
        makeTextureCommand(2, 1),
    }};
}

// Ten exports in a row, then the next recipe resets every Layer.
TextureRecipe manyExports() {
    using namespace TextureOp;
    Commands c{
        op(Noise, 0, {3, 1}),
        op(ScatterShapes, 1, {1, 1, 40, 255, 0, 2, 24, 5}),
        op(Twirl, 2, {60}),
        op(ColourMap, 3, {0, 0, 0, 255, 255, 255, 0, 255, 0}),
    };
    // Cycles through layers 0 to 3 without changing them, so layers 0 and 1 are exported three
    // times and layers 2 and 3 twice, under ten different indices.
    for (int k = 0; k < 10; ++k) c.push_back(makeTextureCommand(k % 4, k));
    return {3, 20, c};
}

// The same commands at a small size reach the rounding limits of size-relative parameters. In the
// literal model, Blur's distance 4 becomes (4 * 128) >> 8 = 2 pixels at size 128 but 0 at size 32,
// where the blur changes nothing.
TextureRecipe smallRecipe(int sizeExponent, int textureId) {
    using namespace TextureOp;
    return {sizeExponent, textureId, Commands{
        op(SinePlasma, 0, {2, 1}),
        op(Blur, 0, {2, 4}),
        op(FractalNoise, 1, {2}),
        op(Emboss, 1, {}),
        op(CellMosaic, 0, {8, 3}),
        op(Noise, 2, {10, 4}),  // finer than the texture: one value per pixel
        op(RadialGradient, 3, {255}),
        op(MixLayer, 0, {1, 90}),
        makeTextureCommand(0, 0),
        makeTextureCommand(2, 1),
    }};
}

std::vector<uint8_t> imageBytes(EmbeddedImage image) {
    return std::vector<uint8_t>(image.data, image.data + image.size);
}

}  // namespace

std::vector<uint8_t> largeTextureProject() {
    ProjectImage image;
    writeTextureSection(image.textures,
                        {marble(), plasma(), shapes(), captionedPicture(), manyExports(),
                         smallRecipe(2, 21), smallRecipe(1, 22), smallRecipe(0, 23)});
    return assembleProject(image);
}

std::vector<uint8_t> subdivisionSceneProject() {
    SceneRecord scene{1, false, {}};
    // Refinements follow the primitive whose number they repeat, so the sphere is subdivided first
    // and smoothed afterwards.
    scene.objects = {
        primitiveObject(ObjectType::Sphere, 1, 24, 32),
        refinementObject(ObjectType::SubdivideButterfly, 1, 2),
        refinementObject(ObjectType::Smooth, 1, 1),
        primitiveObject(ObjectType::Cylinder, 2, 16, 8),
        refinementObject(ObjectType::SubdivideLinear, 2, 2),
        primitiveObject(ObjectType::Cube, 3),
        refinementObject(ObjectType::SubdivideButterfly, 3, 4),
    };
    ProjectImage image;
    writeSceneSection(image.scenes, {scene});
    return assembleProject(image);
}

// A type's position in this list, not its number, decides its time slot. A change of order here
// moves the events and the clocks together.
std::vector<int> effectTypesShown() {
    std::vector<int> types;
    for (int type = 1; type < effectTypeCount; ++type)
        if (type != NoEffect) types.push_back(type);
    types.push_back(EndShow);
    return types;
}

int32_t effectTypeClock(int type) {
    const std::vector<int> types = effectTypesShown();
    // Slot k runs from k * 100 to k * 100 + 99 and the clock points at its middle: the third type,
    // k = 2, is drawn from 200 to 299 and gives 250. A type that is not in the show gives -1.
    for (size_t k = 0; k < types.size(); ++k)
        if (types[k] == type) return int32_t(k) * 100 + 50;
    return -1;
}

WaveGridParams litWaveGrid(const BlendLook& look) {
    WaveGridParams p{};
    p.look = look;
    p.speed = 2;
    // The column weights become 3, 4, 5, 6 and the row weights 2, 1, 0, -1, so the third wave has
    // no row part and the fourth has a negative one.
    for (int k = 0; k < 4; ++k) {
        p.columnWeight[k] = 3.0f + k;
        p.rowWeight[k] = 2.0f - k;
        p.frequency[k] = 1;
        p.phaseRate[k] = 1;
    }
    p.lit = 1;
    return p;
}

namespace {

// Gives the parameter bytes for one event of the given type. A type without a case here gets an
// empty block, which is meant for EndShow, so a new effect type that takes parameters needs its
// own case.
std::vector<uint8_t> effectBlock(int type) {
    const BlendLook look = blendLook({255, 255, 255, 160}, {200, 220, 255, 100}, blendSrcAlpha,
                                     blendOneMinusSrcAlpha);
    switch (type) {
    case ImageQuad: return imageQuadParams(look, true, 0, 1);
    case WorldAnimate: return worldAnimateParams(0, 0, 0, 1);
    case ClearBuffers: return clearBuffersParams(20, 30, 40, 255, true, true);
    case CaptureScreen: return captureScreenParams(0);
    case ZoomEcho: return feedbackParams(look, 0, 21, 60);
    case BlurPasses: return feedbackParams(look, 0, 11, 60);
    case ContrastGlow: return feedbackParams(look, 0, 11, 60);
    case ZoomBlur: return feedbackParams(look, 0, 11, 60);
    case WorldRender: return worldRenderParams(0, 0, 0, 0, 1, 0, 1, false);
    case ResetParticles: return resetParticlesParams(0);
    case MosaicCells: {
        MosaicCellsParams p{1000, 7, 24, 0.2f, 0.3f, 0.05f, 0, 255, 0, blendOne, blendZero, 0};
        return mosaicCellsParams(p);
    }
    case WaveGrid: {
        // Starts from the grid the timings draw and adds a texture, so the show and the timings
        // differ in that point.
        WaveGridParams p = litWaveGrid(look);
        p.textured = 1;
        return waveGridParams(p, 0, 2);
    }
    case Isosurface: {
        IsoParams p{};
        p.seed = 7;
        p.fieldOfView = 70;
        p.fogColour[2] = 40;
        p.speedA = p.speedB = 30;
        p.amplitudeC = p.amplitudeD = 110;
        p.speedE = p.speedF = 20;
        p.amplitudeG = p.amplitudeH = 70;
        p.strengthScale = 200;
        p.solid = p.lighting = 1;
        p.slabRate = 25;
        p.slabStep = 2;
        return isosurfaceParams(p);
    }
    case CameraShake: {
        // Written field by field, so the order is the format: four floats, then one byte.
        ByteWriter w;
        for (float f : {1.0f, 1.0f, 0.5f, 0.2f}) w.f32(f);
        w.u8(5);
        return w.bytes;
    }
    case GridWarp: return gridWarpParams(look, 4, 0.5f, 0.5f, 0);
    default: return {};  // EndShow
    }
}

}  // namespace

std::vector<uint8_t> effectTypesProject() {
    const std::vector<uint8_t> loading = loadingProjectBytes();
    const SectionOffsets at = sectionOffsets(loading);
    std::vector<EventRecord> events;
    const std::vector<int> types = effectTypesShown();
    for (size_t k = 0; k < types.size(); ++k) {
        const int start = int(k) * 100, end = start + 99;
        // Each slot begins with a clear, so an effect is not drawn over what the slot before it
        // left behind.
        events.push_back(effectEvent(ClearBuffers, start, end, 0, effectBlock(ClearBuffers)));
        // The clear is already in its own slot and would otherwise appear there twice.
        if (types[k] != ClearBuffers)
            events.push_back(effectEvent(types[k], start, end, 1, effectBlock(types[k])));
    }
    ByteWriter w;
    writeEventSection(w, events);
    // Everything in front of the event section is kept byte for byte; the old events and whatever
    // follows them are dropped.
    std::vector<uint8_t> image(loading.begin(), loading.begin() + long(at.event));
    image.insert(image.end(), w.bytes.begin(), w.bytes.end());
    return image;
}

// Loads the whole image and reads the section starts from the diagnostics that the load fills in.
SectionOffsets sectionOffsets(const std::vector<uint8_t>& image) {
    StreamDiagnostics diag;
    ProjectStream s = makeStream(image.data(), image.size(), &diag);
    ProjectLists lists;
    loadProject(s, lists);
    SectionOffsets at;
    // The pointers stand in the order in which the loader records sections; swapping two would
    // give both fields the wrong start. A section that was not recorded keeps offset 0.
    size_t* fields[] = {&at.texture, &at.selectionList, &at.scene, &at.world, &at.event};
    for (size_t k = 0; k < diag.sections.size() && k < 5; ++k) *fields[k] = diag.sections[k].begin;
    // After the load the stream position marks the end of the last section read.
    at.end = s.pos;
    return at;
}

std::vector<uint8_t> mainProjectBytes() { return imageBytes(embeddedMainProject()); }
std::vector<uint8_t> loadingProjectBytes() { return imageBytes(embeddedLoadingProject()); }
