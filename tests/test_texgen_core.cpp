// Texture generator core: workspace and texture list, the texture section
// with its combine step and MakeTexture, the shared samplers, the generators
// and the colour operators, and `brimlight-tool textures`.
#include "anim/random.h"
#include "author/project_writer.h"
#include "author/texture_writer.h"
#include "platform/gl.h"
#include "platform/jpeg_decoder.h"
#include "project/project.h"
#include "support/gl_context.h"
#include "support/temp_path.h"
#include "support/run_command.h"
#include "support/texgen_literal_generators.h"
#include "texgen/combine.h"
#include "texgen/operators.h"
#include "texgen/parallel.h"
#include "texgen/texture.h"
#include "texgen/texture_commands.h"
#include "texgen/texture_section.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using Pixels = std::vector<uint8_t>;

// Packs the channels with R in the lowest byte, the order in which loadPixel and storePixel see a
// pixel here. Nothing is masked, so each argument must lie in 0..255; a larger value would spill
// into the next channel.
uint32_t rgba(int r, int g, int b, int a) {
    return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16 | uint32_t(a) << 24;
}
// Rows follow each other without padding, and loadPixel takes an index in pixels, not bytes: (3,
// 2) in an image of size 32 is pixel 67.
uint32_t pixelOf(const Pixels& image, int size, int x, int y) {
    return loadPixel(image.data(), size_t(y) * size + x);
}

// The workspace is one global shared by the tests in this program. It is created once, at full
// capacity, and keeps whatever the last operator left in it, so the helpers below set the size and
// the scratch image before each run.
void ensureWorkspace() {
    if (!workspace.scratch) createWorkspace(workspaceCapacity);
}

// A deterministic, varied image: every byte from the generator.
Pixels patternImage(int size, uint32_t seed) {
    Pixels image(size_t(size) * size * 4);
    seedRandom(seed);
    // This draws from the shared random generator, so a test that wants to replay an operator's
    // random sequence has to call seedRandom again after building a pattern image.
    for (uint8_t& b : image) b = uint8_t(nextRandom());
    return image;
}

// Runs one operator directly on the workspace: scratch starts as `input`
// (a copy of the "target Layer"), Layers as given by `layers`.
Pixels runOperator(int size, int op, std::vector<uint8_t> params, const Pixels& input,
                   const std::vector<std::pair<int, Pixels>>& layers = {}) {
    // The operator is called straight from operatorTable, without the combine step, so neither
    // write flags nor a blend mode play a part and the result is the scratch image itself. `input`
    // and each image in `layers` must hold at least size * size * 4 bytes, because that many are
    // copied from them.
    ensureWorkspace();
    workspace.width = workspace.height = size;
    const size_t bytes = size_t(size) * size * 4;
    for (const auto& [index, pixels] : layers) std::copy_n(pixels.data(), bytes, workspace.layers[index]);
    std::copy_n(input.data(), bytes, workspace.scratch);
    // Pads the parameters with zeros to 32 bytes, so that an operator given a short list, or an
    // empty one as with Invert, reads zeros and not memory past the end of the vector.
    params.resize(32);
    TextureCommand cmd{};
    cmd.operatorId = int8_t(op);
    cmd.params = params.data();
    operatorTable[op](workspace, workspace.scratch, cmd);
    // The result is copied out because the next call overwrites the same scratch buffer.
    return Pixels(workspace.scratch, workspace.scratch + bytes);
}

// A generator should not depend on what scratch held before. Starting from a noisy image and not a
// blank one makes a pixel that the generator left unwritten show up as a wrong value in the
// comparisons.
Pixels runGenerator(int size, int op, std::vector<uint8_t> params) {
    return runOperator(size, op, std::move(params), patternImage(size, 99));
}

// The grey values of an image whose four channels must agree.
std::vector<int> greyValues(const Pixels& image) {
    // Keeps the first byte of each pixel. The checks are EXPECT and not ASSERT, since ASSERT
    // cannot be used in a function that returns a value; after a mismatch the test is marked
    // failed and the full list is still returned.
    std::vector<int> v(image.size() / 4);
    for (size_t i = 0; i < v.size(); ++i) {
        EXPECT_EQ(image[4 * i], image[4 * i + 1]);
        EXPECT_EQ(image[4 * i], image[4 * i + 3]);
        v[i] = image[4 * i];
    }
    return v;
}

// Largest step between horizontal or vertical neighbours inside the image,
// and across the wrap edges.
struct EdgeSteps {
    int inside = 0, acrossWrap = 0;
};
// Each pixel is compared with its right and lower neighbour, taken modulo the size, so every
// neighbouring pair is visited once. For size 32, the right neighbour of x = 31 is x = 0. Callers
// take an image as tiling when the largest step across the wrap is no larger than the largest step
// inside.
EdgeSteps edgeSteps(const std::vector<int>& v, int size) {
    EdgeSteps e;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            int right = std::abs(v[size_t(y) * size + x] - v[size_t(y) * size + (x + 1) % size]);
            int down = std::abs(v[size_t(y) * size + x] - v[size_t((y + 1) % size) * size + x]);
            // The two directions are sorted separately: the pixel at (size - 1, 0) counts its
            // horizontal step as a wrap step and its vertical one as an inside step.
            int& horizontal = x == size - 1 ? e.acrossWrap : e.inside;
            int& vertical = y == size - 1 ? e.acrossWrap : e.inside;
            horizontal = std::max(horizontal, right);
            vertical = std::max(vertical, down);
        }
    return e;
}

// Loads a Project whose only content is this texture section.
struct LoadedTextures {
    // `image` owns the bytes that the stream reads. `sectionBytes` is the length of the texture
    // section, which stands at the very start of the image, so it is also the offset at which the
    // next section begins; the tests compare it with the offsets recorded in `diag`.
    ProjectLists lists;
    StreamDiagnostics diag;
    std::vector<uint8_t> image;
    size_t sectionBytes = 0;
};

LoadedTextures loadTextureSection(const std::vector<TextureRecipe>& recipes) {
    // Loading uploads the textures to OpenGL, so a context has to be current before loadProject
    // runs.
    useOffscreenContext(64, 64);
    LoadedTextures out;
    ProjectImage image;
    writeTextureSection(image.textures, recipes);
    out.sectionBytes = image.textures.size();
    // The assembled bytes are stored in the result before the stream is made, because the stream
    // is given a plain pointer to them and another to the diagnostics.
    out.image = assembleProject(image);
    ProjectStream s = makeStream(out.image.data(), out.image.size(), &out.diag);
    loadProject(s, out.lists);
    return out;
}

// Takes hand-written section bytes and so goes around the writer, which lets damaged records reach
// the loader. With laterSections false the image stops right at the end of the given bytes, so
// reading on runs into the end of the data.
LoadedTextures loadRawSection(const std::vector<uint8_t>& section, bool laterSections) {
    useOffscreenContext(64, 64);
    LoadedTextures out;
    out.image = section;
    if (laterSections) out.image.insert(out.image.end(), {0, 0, 0, 0, 0});  // all empty
    out.sectionBytes = section.size();
    ProjectStream s = makeStream(out.image.data(), out.image.size(), &out.diag);
    loadProject(s, out.lists);
    return out;
}

// Reads mipmap level 0 back from OpenGL, so it shows what was uploaded and not what the node keeps
// in memory. It needs a current context and leaves this texture bound and the pack alignment at 1.
Pixels glTexturePixels(const TextureNode& node) {
    Pixels pixels(size_t(node.size) * node.size * 4);
    glBindTexture(GL_TEXTURE_2D, node.glName);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

// By default all four channels are written in replace mode, so the target Layer ends up equal to
// the operator's result. Tests of masks and blending pass their own values.
TextureCommandRecord command(int op, int layer, std::vector<uint8_t> params,
                             int channels = writeChannelsRGBA, int blend = BlendReplace) {
    return textureCommand(op, layer, std::move(params), channels, blend);
}

}  // namespace

// ---------------------------------------------------------------- workspace

TEST(TextureList, FindTextureByKey) {
    EXPECT_EQ(findTexture(1, 0, nullptr), nullptr);
    // The third and fourth values are the key (id and subId), the last one links to the next node.
    // The list is built from the tail up, so a node made later stands nearer to the head, as it
    // does after loading.
    TextureNode older{0, nullptr, 4, 2, 32, nullptr};
    TextureNode sameIdOtherSub{0, nullptr, 4, 3, 32, &older};
    TextureNode otherIdSameSub{0, nullptr, 5, 2, 32, &sameIdOtherSub};
    TextureNode newer{0, nullptr, 4, 2, 32, &otherIdSameSub};
    EXPECT_EQ(findTexture(4, 2, &newer), &newer);  // the later one of a shared key
    // Starting the search below the newest node uncovers the older one with the same key.
    EXPECT_EQ(findTexture(4, 2, &otherIdSameSub), &older);
    EXPECT_EQ(findTexture(4, 3, &newer), &sameIdOtherSub);
    // Id 5 and subId 3 both occur in the list, but in different nodes; a match needs both in one
    // node.
    EXPECT_EQ(findTexture(5, 3, &newer), nullptr);
}

// ---------------------------------------------------------------- samplers and combine

TEST(Sampling, LerpPixelEnds) {
    // The weight counts in 256ths, so t = 255 does not quite reach b on the way up: 0 + (255 * 255
    // >> 8) = 254. On the way down the shift rounds towards minus infinity, so b is reached: 255 +
    // (-65025 >> 8) = 255 - 255 = 0. At t = 128 both directions give 127.
    struct Case {
        uint32_t a, b;
        int t;
        uint32_t expected;
    } cases[] = {
        {rgba(0, 255, 10, 200), rgba(255, 0, 10, 100), 0, rgba(0, 255, 10, 200)},
        {rgba(0, 255, 10, 200), rgba(255, 0, 10, 100), 255, rgba(254, 0, 10, 100)},
        {rgba(0, 255, 0, 255), rgba(255, 0, 255, 0), 128, rgba(127, 127, 127, 127)},
        {rgba(100, 0, 0, 0), rgba(99, 0, 0, 0), 1, rgba(99, 0, 0, 0)},  // falls by floor
    };
    for (const Case& c : cases) EXPECT_EQ(lerpPixel(c.a, c.b, c.t), c.expected) << c.t;
}

TEST(Sampling, BilinearWrapsBothEdges) {
    ensureWorkspace();
    const int size = 32;
    // The sampler is handed only a pixel pointer, so it takes the image size for wrapping from the
    // workspace; this must match the image.
    workspace.width = workspace.height = size;
    Pixels image = patternImage(size, 7);
    auto at = [&](int x, int y) { return pixelOf(image, size, x, y); };
    // Coordinates are fixed point with 256 units to a pixel, and a whole multiple of 256 hits a
    // pixel exactly. So x = -1 lies 255/256 of the way from the last column to column 0. The final
    // case mixes vertically within each of two columns and then between the columns; since
    // lerpPixel rounds at each step, swapping the order could change the result.
    struct Case {
        int x, y;
        uint32_t expected;
    } cases[] = {
        {-256, 0, at(size - 1, 0)},
        {size * 256, 0, at(0, 0)},
        {0, -256, at(0, size - 1)},
        {5 * 256, size * 256 + 3 * 256, at(5, 3)},
        {-1, 0, lerpPixel(at(size - 1, 0), at(0, 0), 255)},
        {(size - 1) * 256 + 128, (size - 1) * 256 + 64,
         lerpPixel(lerpPixel(at(size - 1, size - 1), at(size - 1, 0), 64),
                   lerpPixel(at(0, size - 1), at(0, 0), 64), 128)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sampleBilinear(workspace, image.data(), c.x, c.y), c.expected) << c.x << "," << c.y;
}

// Multiply is d * s >> 8, so full white times full white gives 254, not 255. Add and subtract
// saturate at 255 and 0 and do not wrap around.
TEST(Combine, BlendModesAndChannelMasks) {
    struct Case {
        int mode, d, s, expected;
    } cases[] = {
        {BlendReplace, 10, 20, 20}, {BlendAdd, 200, 100, 255}, {BlendAdd, 10, 20, 30},
        {BlendSubtract, 100, 200, 0}, {BlendSubtract, 30, 20, 10},
        {BlendMultiply, 255, 255, 254}, {BlendMultiply, 128, 128, 64}, {BlendMultiply, 0, 255, 0},
    };
    for (const Case& c : cases)
        for (int flags = 0; flags < 16; ++flags) {
            // Both buffers are made anew for each combination, because the combine step changes
            // the Layer in place. They hold 16 pixels, and the count passed on is in pixels.
            Pixels layer(16 * 4, uint8_t(c.d)), scratch(16 * 4, uint8_t(c.s));
            combineIntoLayer(layer.data(), scratch.data(), 16, c.mode, flags);
            // Bit 0 of the flags stands for the first byte of a pixel and bit 3 for the fourth. A
            // byte whose bit is clear must keep the Layer's old value, so flags 0 leaves the whole
            // Layer alone.
            for (size_t i = 0; i < layer.size(); ++i)
                ASSERT_EQ(layer[i], (flags >> (i % 4)) & 1 ? c.expected : c.d)
                    << "mode " << c.mode << " flags " << flags << " byte " << i;
        }
}

// ---------------------------------------------------------------- generators

TEST(Generators, RadialGradient) {
    std::vector<int> v = greyValues(runGenerator(256, TextureOp::RadialGradient, {255}));
    EXPECT_EQ(v[128 * 256 + 128], 255);
    EXPECT_EQ(v[128 * 256 + 0], 0);
    EXPECT_EQ(v[128 * 256 + 64], 128);  // 255 - 64 * 255 / 128 = 127.5, ties to even
    EXPECT_EQ(v[0], 0);                 // no wrap: the corners stay dark
    // Radius 0 has no usable slope (255 / 0), and the generator must give black throughout, the
    // centre included.
    for (int x : greyValues(runGenerator(64, TextureOp::RadialGradient, {0}))) ASSERT_EQ(x, 0);
    std::vector<int> small = greyValues(runGenerator(64, TextureOp::RadialGradient, {51}));
    EXPECT_EQ(small[32 * 64 + 32], 255);
    EXPECT_EQ(small[32 * 64 + 32 + 6], 16);  // c = 5: 255 - 6 * 5 * 255 / 32 = 15.94
}

// Every radius byte against the formula evaluated pixel by pixel, on the
// sizes the formats allow.
TEST(Generators, RadialGradientMatchesTheFormulaOnEveryRadius) {
    auto literal = [](int size, int r, int x, int y) {
        // The slope is rounded to float while the rest is worked out in double. Changing either
        // precision could push a value across a rounding boundary and make the exact comparison
        // fail.
        const float c = float(255.0 / r);
        const int half = size / 2, dx = x - half, dy = y - half;
        double v = 255.0 - std::sqrt(double(dx * dx + dy * dy)) * c * 255.0 / half;
        // Written as !(v > 0) and not v <= 0 because of radius 0: there c is infinite, and the
        // centre gives 0 * infinity, which is not a number. Any comparison with that is false, so
        // this form turns it into 0 as well.
        if (!(v > 0)) v = 0;
        if (v > 255) v = 255;
        return int(std::lrint(v));
    };
    // The two largest sizes try only every 17th radius to limit the work. As 255 = 15 * 17, both
    // ends of the range, 0 and 255, are still covered.
    for (int size : {32, 64, 128, 256, 512, 1024})
        for (int r = 0; r < 256; r += size >= 512 ? 17 : 1) {
            const std::vector<int> v = greyValues(runGenerator(size, TextureOp::RadialGradient, {uint8_t(r)}));
            for (int y = 0; y < size; ++y)
                for (int x = 0; x < size; ++x)
                    ASSERT_EQ(v[size_t(y) * size + x], literal(size, r, x, y))
                        << "size " << size << " r " << r << " at " << x << ", " << y;
        }
}

TEST(Generators, SinePlasmaStaysBelow255AndTiles) {
    for (int size : {32, 256}) {
        std::vector<int> v = greyValues(runGenerator(size, TextureOp::SinePlasma, {1, 1}));
        EXPECT_EQ(*std::max_element(v.begin(), v.end()), 254) << size;
        EXPECT_EQ(v[0], 127);
        std::vector<int> w = greyValues(runGenerator(size, TextureOp::SinePlasma, {3, 5}));
        EdgeSteps e = edgeSteps(w, size);
        EXPECT_LE(e.acrossWrap, e.inside) << size;
        EXPECT_LT(*std::max_element(w.begin(), w.end()), 255);
    }
}

// The reference gets 1 << k as its frequency, so each step of k doubles the detail. In the {128,
// 7} case that is 128, exactly one step per pixel, and {32, 0} is the coarsest field.
TEST(Generators, NoiseMatchesTheFieldDefinition) {
    struct Case {
        int size, k, seed;
    } cases[] = {{32, 0, 1}, {32, 2, 7}, {64, 3, 200}, {256, 4, 42}, {128, 7, 3}, {1024, 1, 5}};
    for (const Case& c : cases) {
        std::vector<int> v = greyValues(runGenerator(c.size, TextureOp::Noise, {uint8_t(c.k), uint8_t(c.seed)}));
        EXPECT_EQ(v, literal::noiseField(1LL << c.k, c.seed, c.size, 255, false))
            << c.size << " k=" << c.k;
        EdgeSteps e = edgeSteps(v, c.size);
        EXPECT_LE(e.acrossWrap, e.inside) << "tiles, k=" << c.k;
    }
}

// At size 64, k = 6 already gives 64 steps across the image, one per pixel, and larger k must
// behave the same way. Only the low five bits of k count: 63 acts as 31.
TEST(Generators, NoiseFinerThanThePixelsIsOneRandomBytePerPixel) {
    for (int k : {6, 20, 30, 31, 63}) {
        std::vector<int> v = greyValues(runGenerator(64, TextureOp::Noise, {uint8_t(k), 9}));
        // Seeding comes after the generator has run, since that run moved the shared random state.
        // The expected image is then one draw per pixel, row by row, with the low byte kept.
        seedRandom(9);
        for (size_t i = 0; i < v.size(); ++i) ASSERT_EQ(v[i], nextRandom() & 255) << "k=" << k << " " << i;
    }
    // k = 32 + 3 is k = 3.
    EXPECT_EQ(runGenerator(64, TextureOp::Noise, {35, 5}), runGenerator(64, TextureOp::Noise, {3, 5}));
}

TEST(Generators, NoiseOctavesWeightsEveryOctave) {
    struct Case {
        int size, first, last, balance, offset;
    } cases[] = {{64, 1, 4, 128, 0}, {64, 0, 6, 255, 11}, {32, 2, 3, 0, 250}, {128, 3, 7, 90, 1}};
    for (const Case& c : cases) {
        std::vector<int> expected(size_t(c.size) * c.size, 0);
        // Each octave starts from an equal part of 255, rounded down: for octaves 1 to 4 that is
        // 63. The balance then tilts the weights towards one end; at 128 every octave keeps its
        // equal share.
        const int share = 255 / (c.last - c.first + 1);
        for (int k = c.first; k <= c.last; ++k) {
            // The seed is the octave number plus the offset, so octaves of one picture differ from
            // each other, and {2, 3} with offset 250 uses seeds 252 and 253.
            std::vector<int> buf = literal::noiseField(1LL << k, k + c.offset, c.size, 255, false);
            // Runs from 0 for the first octave to 1 for the last. Every case in the table has
            // first < last, so the divisor is not zero; a single octave is checked on its own
            // further down.
            double position = double(k - c.first) / double(c.last - c.first);
            // With balance 255 over octaves 0 to 6 the share is 36, and the weights climb from 0
            // to 72 in steps of 12.
            int w = int(std::nearbyint(2 * share * (0.5 + (c.balance - 128) * 0.007874015718698502 *
                                                              (position - 0.5))));
            // Both the weight and the running sum are cut to a byte, and the masks matter. For
            // octaves 2 and 3 with balance 0 the second weight rounds to -1, which the mask turns
            // into 255; the two weighted fields can then add up past 255 and wrap.
            for (size_t i = 0; i < buf.size(); ++i) expected[i] = (expected[i] + ((buf[i] * (w & 255)) >> 8)) & 255;
        }
        EXPECT_EQ(greyValues(runGenerator(c.size, TextureOp::NoiseOctaves,
                                          {uint8_t(c.first), uint8_t(c.last), uint8_t(c.balance),
                                           uint8_t(c.offset)})),
                  expected)
            << c.first << ".." << c.last;
    }
    // first > last: no octave at all.
    for (int x : greyValues(runGenerator(32, TextureOp::NoiseOctaves, {5, 4, 128, 0}))) ASSERT_EQ(x, 0);
    // first == last: the single octave gets the whole weight, 255 / 256.
    std::vector<int> single = greyValues(runGenerator(32, TextureOp::NoiseOctaves, {3, 3, 0, 2}));
    // 8 is 1 << 3 for octave 3, and the seed 5 is that octave plus the offset 2. The balance of 0
    // has nothing to tilt with just one octave.
    std::vector<int> field = literal::noiseField(8, 5, 32, 255, false);
    for (size_t i = 0; i < field.size(); ++i) ASSERT_EQ(single[i], (field[i] * 255) >> 8);
}

TEST(Generators, FractalNoise) {
    for (int size : {32, 64, 256}) {
        std::vector<int> expected(size_t(size) * size, 0);
        for (int o = 1; o <= 6; ++o) {
            // All six octaves share one seed. The fourth argument shrinks as the detail doubles:
            // 127, 63, 31, 15, 7 and 3. At size 32, octave 6 asks for 64 steps across, more than
            // there are pixels, so the finer-than-a-pixel case is covered too.
            std::vector<int> buf = literal::noiseField(1LL << o, 77, size, (1 << (8 - o)) - 1, true);
            for (size_t i = 0; i < buf.size(); ++i) expected[i] = (expected[i] + buf[i]) & 255;
        }
        Pixels first = runGenerator(size, TextureOp::FractalNoise, {77});
        EXPECT_EQ(greyValues(first), expected) << size;
        EXPECT_EQ(runGenerator(size, TextureOp::FractalNoise, {77}), first);
        EdgeSteps e = edgeSteps(expected, size);
        EXPECT_LE(e.acrossWrap, e.inside);
    }
}

TEST(Generators, CellDistance) {
    // The parameters are the number of points, the distance scale and the seed. With no points
    // there is no nearest one, and every pixel stays at the cap of 255.
    for (int x : greyValues(runGenerator(64, TextureOp::CellDistance, {0, 200, 1}))) ASSERT_EQ(x, 255);

    // One point: 0 at its feature position, the scaled distance around it.
    const int size = 64, s = 16, seed = 5;
    std::vector<int> v = greyValues(runGenerator(size, TextureOp::CellDistance, {1, s, seed}));
    // Replays the generator's first two draws to learn where the single point went. This has to
    // follow the run above, which used the same random state.
    seedRandom(seed);
    // The first draw belongs to x and the second to y; declarators are evaluated from left to
    // right, so they must stay in this order. A byte b becomes b * 64 >> 8, which lies in 0..63.
    const int px = ((nextRandom() & 255) * size) >> 8, py = ((nextRandom() & 255) * size) >> 8;
    // The dark spot lies at half the size minus the drawn position, wrapped back into the image,
    // and not at the drawn position itself.
    const int fx = (size / 2 - px + size) % size, fy = (size / 2 - py + size) % size;
    // Grey levels per pixel of distance: 16 * 10 / 64 = 2.5 here, and 39.84 for the scale of 255
    // used further down.
    const float k = float(s * 10.0 / size);
    // Offsets wrap because the point may lie close to an edge. They must stay below half the size,
    // 32, or a wrapped copy of the point would be nearer than the point itself.
    auto at = [&](int dx, int dy) { return v[size_t((fy + dy + size) % size) * size + (fx + dx + size) % size]; };
    EXPECT_EQ(at(0, 0), 0);
    EXPECT_EQ(at(3, 4), int(std::nearbyint(5 * double(k))));      // 12.5 -> 12
    EXPECT_EQ(at(-1, 1), int(std::nearbyint(std::sqrt(2.0) * double(k))));
    EXPECT_EQ(at(20, 20), 71);  // 28.28 * 2.5
    std::vector<int> steep = greyValues(runGenerator(size, TextureOp::CellDistance, {1, 255, seed}));
    EXPECT_EQ(steep[size_t(fy) * size + (fx + 6) % size], 239);  // 6 * 39.84
    EXPECT_EQ(steep[size_t(fy) * size + (fx + 7) % size], 255);  // capped

    std::vector<int> many = greyValues(runGenerator(128, TextureOp::CellDistance, {40, 60, 9}));
    EdgeSteps e = edgeSteps(many, 128);
    EXPECT_LE(e.acrossWrap, e.inside);
}

// The 16 parameter bytes are four RGBA colours in the order top left, top right, bottom left,
// bottom right. With the same colour in all four, the mixing must not lose anything to rounding.
TEST(Generators, CornerGradient) {
    std::vector<uint8_t> same;
    for (int i = 0; i < 4; ++i) same.insert(same.end(), {10, 20, 30, 40});
    Pixels flat = runGenerator(64, TextureOp::CornerGradient, same);
    for (size_t i = 0; i < flat.size() / 4; ++i) ASSERT_EQ(loadPixel(flat.data(), i), rgba(10, 20, 30, 40));

    const uint32_t c0 = rgba(0, 0, 0, 0), c1 = rgba(255, 0, 0, 255), c2 = rgba(0, 255, 0, 255),
                   c3 = rgba(0, 0, 255, 0);
    std::vector<uint8_t> params;
    for (uint32_t c : {c0, c1, c2, c3})
        for (int b = 0; b < 4; ++b) params.push_back(uint8_t(c >> (8 * b)));
    // The mixing weight is the coordinate times 256 / 64. The last column therefore gets 63 * 4 =
    // 252 and stops short of the right-hand colour, while (32, 16) gives the weights 128 and 64,
    // applied first along x and then along y.
    Pixels g = runGenerator(64, TextureOp::CornerGradient, params);
    EXPECT_EQ(pixelOf(g, 64, 0, 0), c0);
    EXPECT_EQ(pixelOf(g, 64, 63, 0), lerpPixel(c0, c1, 252));
    EXPECT_EQ(pixelOf(g, 64, 0, 63), lerpPixel(c0, c2, 252));
    EXPECT_EQ(pixelOf(g, 64, 32, 16), lerpPixel(lerpPixel(c0, c1, 128), lerpPixel(c2, c3, 128), 64));
}

// ---------------------------------------------------------------- colour operators

TEST(ColourOperators, Shade) {
    EXPECT_EQ(runOperator(8, TextureOp::Shade, {128}, Pixels(8 * 8 * 4, 77)), Pixels(8 * 8 * 4, 77));
    Pixels in = patternImage(8, 3);
    EXPECT_EQ(runOperator(8, TextureOp::Shade, {128}, in), in);
    EXPECT_EQ(runOperator(8, TextureOp::Shade, {0}, in), Pixels(in.size(), 0));
    Pixels black(8 * 8 * 4, 0);
    EXPECT_EQ(runOperator(8, TextureOp::Shade, {255}, black), Pixels(black.size(), 253));
    // Below 128 the value is scaled down: 200 * 64 / 128 = 100. Above 128 it moves towards white
    // by (255 - c) * (m - 128) / 128, rounded down: for m = 192 and c = 100 that is 77, giving
    // 177. Black at m = 129 gains 255 / 128, which is cut to 1.
    struct Case {
        int m, c, expected;
    } cases[] = {{64, 200, 100}, {127, 255, 253}, {129, 0, 1}, {192, 100, 177}, {255, 255, 255}};
    for (const Case& c : cases)
        EXPECT_EQ(runOperator(8, TextureOp::Shade, {uint8_t(c.m)}, Pixels(256, uint8_t(c.c)))[5], c.expected)
            << c.m << " " << c.c;

    // ShadeByLayer takes the mask from a channel of another Layer.
    Pixels mask(256);
    // Only the blue byte carries the mask: 128 (unchanged) on even pixels and 0 (black) on odd
    // ones. The other channels stay 0, so taking the wrong channel would blacken the even pixels
    // too.
    for (size_t i = 0; i < mask.size(); i += 4) mask[i + 2] = i % 8 ? 0 : 128;
    Pixels shaded = runOperator(8, TextureOp::ShadeByLayer, {6, 2}, in, {{6, mask}});
    for (size_t i = 0; i < shaded.size(); ++i) ASSERT_EQ(shaded[i], (i / 4) % 2 ? 0 : in[i]) << i;
}

TEST(ColourOperators, LayerCombiners) {
    // Three different seeds give three unrelated images, so picking the wrong Layer shows up.
    // MaskedMix names the second image's Layer, the mask's Layer and the mask channel, here green.
    Pixels s = patternImage(8, 1), other = patternImage(8, 2), mask = patternImage(8, 3);
    EXPECT_EQ(runOperator(8, TextureOp::CopyLayer, {4}, s, {{4, other}}), other);
    EXPECT_EQ(runOperator(8, TextureOp::MixLayer, {4, 0}, s, {{4, other}}), s);
    Pixels mixed = runOperator(8, TextureOp::MixLayer, {4, 255}, s, {{4, other}});
    Pixels maskedMix = runOperator(8, TextureOp::MaskedMix, {4, 5, 1}, s, {{4, other}, {5, mask}});
    Pixels lighter = runOperator(8, TextureOp::Lighten, {4}, s, {{4, other}});
    for (size_t i = 0; i < s.size() / 4; ++i) {
        const uint32_t a = loadPixel(s.data(), i), b = loadPixel(other.data(), i);
        // A weight of 255 is still just 255/256, so the result is compared with lerpPixel and not
        // with the other Layer itself.
        EXPECT_EQ(loadPixel(mixed.data(), i), lerpPixel(a, b, 255));
        EXPECT_EQ(loadPixel(maskedMix.data(), i), lerpPixel(a, b, mask[4 * i + 1]));
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(lighter[4 * i + c], std::max(s[4 * i + c], other[4 * i + c]));
    }
}

TEST(ColourOperators, ColourMapPalette) {
    Pixels in(8 * 8 * 4);
    // Puts the values 0, 4, ... 252 into blue and leaves the other channels at 0. The last
    // parameter, 2, selects that channel as the position between the two palette colours; its
    // original value does not survive in the output.
    for (size_t i = 0; i < in.size() / 4; ++i) in[4 * i + 2] = uint8_t(i * 4);
    const uint32_t a = rgba(255, 0, 40, 0), b = rgba(0, 255, 40, 255);
    Pixels out = runOperator(8, TextureOp::ColourMap, {255, 0, 40, 0, 0, 255, 40, 255, 2}, in);
    for (size_t i = 0; i < in.size() / 4; ++i)
        ASSERT_EQ(loadPixel(out.data(), i), lerpPixel(a, b, int(i * 4))) << i;
}

TEST(ColourOperators, ChannelOperators) {
    Pixels in = patternImage(8, 4);
    // Pixels 0 and 1 get the extremes in green, the channel that is clamped below, so both limits
    // are sure to be applied.
    in[1] = 255, in[5] = 0;  // both ends of the channel's values
    // A range that is empty or one value wide leaves the picture as it was.
    EXPECT_EQ(runOperator(8, TextureOp::ClampChannel, {1, 200, 100}, in), in);
    EXPECT_EQ(runOperator(8, TextureOp::ClampChannel, {1, 100, 100}, in), in);
    Pixels clamped = runOperator(8, TextureOp::ClampChannel, {1, 50, 150}, in);
    Pixels sine = runOperator(8, TextureOp::SineChannel, {3, 1}, in);
    for (size_t i = 0; i < in.size(); ++i) {
        EXPECT_EQ(clamped[i], i % 4 == 1 ? std::clamp<int>(in[i], 50, 150) : in[i]);
        // For the channel that SineChannel was given, only the untouched neighbours are checked
        // here; its own values are checked by the table below.
        if (i % 4 != 3) {
            EXPECT_EQ(sine[i], in[i]);
        }
    }
    // At frequency 1 the curve rises from 0 to 255 at value 127 and is almost back at 0 by 254;
    // frequency 2 already peaks at 64. The second half of the wave comes back as positive values,
    // so 150 at frequency 2 gives 137 and not 0. Frequency 0 is black throughout.
    struct Case {
        int v, frequency, expected;
    } cases[] = {{0, 1, 0}, {127, 1, 255}, {254, 1, 1}, {64, 2, 255}, {200, 3, 231},
                 {200, 2, 248}, {150, 2, 137}, {255, 0, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(runOperator(8, TextureOp::SineChannel, {0, uint8_t(c.frequency)},
                              Pixels(256, uint8_t(c.v)))[0],
                  c.expected)
            << c.v << " x" << c.frequency;
}

// The operator clears alpha in every case, whatever the input held. A hue shift of 85 is a third
// of a turn (120 degrees), taking red to green, and 170 takes it to blue. Full desaturation keeps
// the largest channel: (200, 50, 100) becomes 200 in all three.
TEST(ColourOperators, HueSaturation) {
    struct Case {
        uint32_t in;
        int hue, desaturation;
        uint32_t expected;
    } cases[] = {
        {rgba(255, 128, 0, 255), 0, 0, rgba(255, 128, 0, 0)},
        {rgba(90, 90, 90, 200), 0, 0, rgba(90, 90, 90, 0)},
        {rgba(90, 90, 90, 200), 77, 30, rgba(90, 90, 90, 0)},
        {rgba(200, 50, 100, 9), 0, 255, rgba(200, 200, 200, 0)},
        {rgba(255, 0, 0, 255), 85, 0, rgba(0, 255, 0, 0)},
        {rgba(255, 0, 0, 255), 170, 0, rgba(0, 0, 255, 0)},
        {rgba(0, 0, 0, 255), 40, 0, rgba(0, 0, 0, 0)},
        {rgba(10, 200, 120, 255), 0, 0, rgba(10, 200, 120, 0)},
    };
    for (const Case& c : cases) {
        Pixels in(256);
        for (size_t i = 0; i < 64; ++i) storePixel(in.data(), i, c.in);
        Pixels out = runOperator(8, TextureOp::HueSaturation, {uint8_t(c.hue), uint8_t(c.desaturation)}, in);
        EXPECT_EQ(loadPixel(out.data(), 9), c.expected) << std::hex << c.in << " " << c.hue;
    }
}

// Every RGB colour against the conversions read literally (loops, branches
// and divisions as written), for a few shifts and desaturations.
TEST(ColourOperators, HueSaturationMatchesTheLiteralConversionsOnEveryColour) {
    auto literal = [](double r, double g, double b, int hueShift, int desaturation) {
        // Saturation is set to 0 when the largest channel is 0, which avoids dividing by zero for
        // black. For any grey the saturation is 0 as well, and the hue stays at its placeholder of
        // -1, which is never used to pick a colour.
        const double max = std::max({r, g, b}), min = std::min({r, g, b});
        double h = -1, s = max != 0 ? (max - min) / max : 0;
        const double v = max;
        if (s != 0) {
            const double delta = max - min;
            if (r == max) h = (g - b) / delta;
            else if (g == max) h = 2 + (b - r) / delta;
            else h = 4 + (r - g) / delta;
            h *= 60;
            while (h < 0) h += 360;
            while (h >= 360) h -= 360;
        }
        // Turns the byte into degrees: 85 * 1.41176 = 120. After adding it the hue may pass 360,
        // so the loops below bring it back into 0..360.
        h += hueShift * 1.4117647058823528;
        s = (255 - desaturation) * s * 0.00392156862745098;
        while (h < 0) h += 360;
        while (h >= 360) h -= 360;
        double out[3] = {v, v, v};
        if (s != 0) {
            // The hue is below 360 at this point, so the sector i is 0 to 5 and stays inside the
            // table of six rows. Without the wrapping above, the lookup could run past its end.
            const double x = h / 60, i = std::floor(x), f = x - i;
            const double p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
            const double table[6][3] = {{v, t, p}, {q, v, p}, {p, v, t}, {p, q, v}, {t, p, v}, {v, p, q}};
            std::copy_n(table[int(i)], 3, out);
        }
        // The top byte stays 0, which matches the alpha that the operator clears.
        uint32_t packed = 0;
        for (int c = 0; c < 3; ++c)
            packed |= uint32_t(std::min(255L, std::max(0L, std::lrint(out[c])))) << (8 * c);
        return packed;
    };
    // Shifts of whole sectors (85) put many hues on sector boundaries.
    for (auto [hue, desaturation] : {std::pair{0, 0}, std::pair{40, 100}, std::pair{255, 254},
                                     std::pair{85, 1}, std::pair{128, 255}, std::pair{3, 170}}) {
        // 16 blocks of 1024 x 1024 pixels make 2^24, one pixel for each RGB colour. The block
        // number fills the top four bits of the colour and the pixel index the lower twenty.
        for (uint32_t block = 0; block < 16; ++block) {
            Pixels in(size_t(1024) * 1024 * 4);
            for (uint32_t i = 0; i < 1024 * 1024; ++i) storePixel(in.data(), i, (block << 20 | i) | 0xFF000000u);
            const Pixels out = runOperator(1024, TextureOp::HueSaturation,
                                           {uint8_t(hue), uint8_t(desaturation)}, in);
            for (uint32_t i = 0; i < 1024 * 1024; ++i) {
                const uint32_t c = block << 20 | i;
                // c stays below 2^24, so c >> 16 is already a single byte and needs no mask. The
                // input alpha of 255 is left out, since it must not influence the result.
                const uint32_t want = literal(c & 255, c >> 8 & 255, c >> 16, hue, desaturation);
                ASSERT_EQ(loadPixel(out.data(), i), want)
                    << "colour " << std::hex << c << " shift " << std::dec << hue << " desaturation "
                    << desaturation;
            }
        }
    }
}

TEST(ColourOperators, InvertAndContrast) {
    Pixels in = patternImage(16, 5);
    Pixels once = runOperator(16, TextureOp::Invert, {}, in);
    for (size_t i = 0; i < in.size(); ++i) ASSERT_EQ(once[i], 255 - in[i]);
    EXPECT_EQ(runOperator(16, TextureOp::Invert, {}, once), in);
    EXPECT_EQ(runOperator(16, TextureOp::Contrast, {128}, in), in);
    EXPECT_EQ(runOperator(16, TextureOp::Contrast, {0}, in), Pixels(in.size(), 128));
    // The result is 128 + (c - 128) * factor / 128, clamped to a byte, with the division cut
    // towards zero. For factor 200 and c = 100 this is -28 * 200 / 128 = -43.75, cut to -43,
    // giving 85. Rounding down would turn 127 at factor 255 into 126, where the table expects 127.
    struct Case {
        int factor, c, expected;
    } cases[] = {{255, 0, 0}, {255, 200, 255}, {255, 129, 129}, {255, 127, 127},  // truncation
                 {200, 100, 85}, {64, 255, 191}, {64, 0, 64}};
    for (const Case& c : cases)
        EXPECT_EQ(runOperator(8, TextureOp::Contrast, {uint8_t(c.factor)}, Pixels(256, uint8_t(c.c)))[0],
                  c.expected)
            << c.factor << " " << c.c;
}

// ---------------------------------------------------------------- texture section

TEST(TextureSection, RecipeBuildsTexturesFromLayers) {
    // 1024 first, so that the 64 texture after it must not see its leftovers.
    TextureRecipe big{5, 9, {command(TextureOp::Noise, 2, {3, 1}), makeTextureCommand(2, 0)}};
    // The first value is the size exponent and the second the texture id. The size is 32 shifted
    // left by the exponent, so 1 gives 64 and the 5 above gives 1024.
    TextureRecipe recipe{1, 7, {}};
    // The order matters: subId 3 is taken from Layer 0 before the Invert command and subId 4 after
    // it, so one Layer yields two different pictures. The third argument of makeTextureCommand
    // decides whether the node keeps its pixels in memory besides the OpenGL copy.
    recipe.commands = {
        command(TextureOp::SinePlasma, 0, {1, 2}, writeChannelsRGB),
        makeTextureCommand(0, 3, true),
        command(TextureOp::RadialGradient, 1, {200}, writeChannelR | writeChannelA),
        command(TextureOp::Invert, 0, {}, writeChannelG, BlendAdd),
        makeTextureCommand(0, 4, false),
        makeTextureCommand(1, 5, true),
        command(TextureOp::Noise, 3, {2, 2}, 0),  // no write flags: Layer 3 unchanged
        makeTextureCommand(3, 6, true),
    };
    LoadedTextures t = loadTextureSection({big, recipe});
    ASSERT_FALSE(t.diag.failed) << t.diag.error;
    EXPECT_EQ(t.diag.sections[0].end, t.sectionBytes);
    EXPECT_EQ(t.diag.sections[1].begin, t.sectionBytes);

    // Head first: the last texture made.
    std::vector<int> order;
    // Joins id and subId into one number, so 76 means texture (7, 6). The record for id 9 comes
    // first in the section and so ends up at the tail.
    for (TextureNode* n = t.lists.textures; n; n = n->next) order.push_back(n->textureId * 10 + n->subId);
    EXPECT_EQ(order, (std::vector<int>{76, 75, 74, 73, 90}));

    const int size = 64;
    // The expected pictures are made by running the same generators at the recipe's size, with the
    // write masks then applied by hand.
    Pixels plasma = runGenerator(size, TextureOp::SinePlasma, {1, 2});
    Pixels radial = runGenerator(size, TextureOp::RadialGradient, {200});
    Pixels black(plasma.size(), 0);  // a reset Layer: opaque black
    for (size_t i = 3; i < black.size(); i += 4) black[i] = 255;
    Pixels first = black, second, layer1 = black;
    for (size_t i = 0; i < plasma.size(); i += 4) {
        first[i] = first[i + 1] = first[i + 2] = plasma[i];  // RGB written, A kept
        layer1[i] = radial[i];                                // R and A written
        layer1[i + 3] = radial[i + 3];
    }
    second = first;  // G + inverted G saturates
    for (size_t i = 1; i < second.size(); i += 4) second[i] = 255;

    TextureNode* made3 = findTexture(7, 3, t.lists.textures);
    TextureNode* made4 = findTexture(7, 4, t.lists.textures);
    TextureNode* made5 = findTexture(7, 5, t.lists.textures);
    TextureNode* made6 = findTexture(7, 6, t.lists.textures);
    ASSERT_TRUE(made3 && made4 && made5 && made6);
    EXPECT_EQ(made3->size, size);
    ASSERT_NE(made3->pixels, nullptr);
    EXPECT_EQ(Pixels(made3->pixels, made3->pixels + first.size()), first);
    EXPECT_EQ(glTexturePixels(*made3), first);
    // Made without keeping the pixels, so its contents can be checked only by reading them back
    // from OpenGL.
    EXPECT_EQ(made4->pixels, nullptr);
    EXPECT_EQ(glTexturePixels(*made4), second);  // the Layer went on changing after subId 3
    EXPECT_EQ(Pixels(made5->pixels, made5->pixels + layer1.size()), layer1);
    EXPECT_EQ(Pixels(made6->pixels, made6->pixels + black.size()), black);
    EXPECT_EQ(findTexture(9, 0, t.lists.textures)->size, 1024);

    glBindTexture(GL_TEXTURE_2D, made4->glName);
    GLint minFilter = 0, magFilter = 0, levels1 = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &magFilter);
    // Level 6 of a 64-pixel texture is 64 >> 6 = 1 pixel wide; a width of 0 would mean that the
    // level was not created.
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 6, GL_TEXTURE_WIDTH, &levels1);
    EXPECT_EQ(minFilter, GL_LINEAR_MIPMAP_LINEAR);
    EXPECT_EQ(magFilter, GL_LINEAR);
    EXPECT_EQ(levels1, 1);  // the full mipmap chain down to 1 x 1
}

// Every recipe starts from opaque black Layers however its workspace was
// used before (a Layer is filled when a command first names it), and a
// command finds the scratch image as the last command left it, also after
// one that replaced a whole Layer (the two are then swapped, not copied).
TEST(TextureSection, RecipesStartFromBlackLayersAndTheScratchImageCarriesOver) {
    // These bytes do not decode as a JPEG, so the command that uses them leaves the scratch image
    // alone. Layer 3 then receives what the SinePlasma command before it left there, which is why
    // key 11 expects that plasma. The load reports the bad data, so this test does not check the
    // failed flag.
    const std::vector<uint8_t> notAJpeg(64, 0x5A);
    const std::vector<TextureRecipe> recipes = {
        {2, 1, {command(TextureOp::SinePlasma, 2, {1, 2}), command(TextureOp::Noise, 5, {3, 1}),
                makeTextureCommand(2, 0), command(TextureOp::SinePlasma, 1, {3, 1}),
                jpegImageCommand(3, notAJpeg), makeTextureCommand(3, 1)}},
        {1, 2, {makeTextureCommand(5, 0), command(TextureOp::CopyLayer, 0, {2}),
                makeTextureCommand(0, 1), makeTextureCommand(2, 2)}},
    };
    // Both thread settings must give identical pictures. The second recipe is smaller (64 after
    // 128) and reads Layers 2 and 5, which the first one filled; Layer 2 is first named only as a
    // CopyLayer parameter, and that has to count as a first use as well.
    for (int threads : {1, 0}) {
        SCOPED_TRACE(threads);
        setTextureThreads(threads);
        LoadedTextures t = loadTextureSection(recipes);
        const Pixels plasma12 = runGenerator(128, TextureOp::SinePlasma, {1, 2});
        const Pixels plasma31 = runGenerator(128, TextureOp::SinePlasma, {3, 1});
        Pixels black(64 * 64 * 4, 0);
        for (size_t i = 3; i < black.size(); i += 4) black[i] = 255;
        // The keys join id and subId: 11 is texture (1, 1).
        const std::pair<int, const Pixels*> expected[] = {
            {10, &plasma12}, {11, &plasma31}, {20, &black}, {21, &black}, {22, &black}};
        for (const auto& [key, pixels] : expected) {
            SCOPED_TRACE(key);
            TextureNode* made = findTexture(key / 10, key % 10, t.lists.textures);
            ASSERT_NE(made, nullptr);
            EXPECT_TRUE(glTexturePixels(*made) == *pixels);
        }
        releaseProject(t.lists);
    }
    // The thread setting is global and outlives this test, so it goes back to 0 for the tests that
    // follow.
    setTextureThreads(0);
}

TEST(TextureSection, ParameterBytesConsumed) {
    // Undecodable data is an error of the checked load, so the picture is a real one.
    const std::vector<uint8_t> rgba(8 * 8 * 4, 128);
    const std::vector<uint8_t> smallJpeg = encodeJpeg(rgba.data(), 8, 8, 90);
    // A command takes three bytes (operator, target, flags) plus its parameters. Text has seven
    // parameter bytes followed by the string and its terminating zero, so "Brim" adds 5 and an
    // empty string 1. A JPEG is preceded by a four-byte length.
    struct Case {
        const char* name;
        TextureCommandRecord command;
        size_t bytes;  // operator, target, flags and parameters
    } cases[] = {
        {"MakeTexture", makeTextureCommand(0, 1), 3 + 2},
        {"Text, empty", textCommand(0, {32, 0, 0, 0, 0, 0, 0}, ""), 3 + 8},
        {"Text", textCommand(0, {32, 0, 0, 1, 1, 2, 0}, "Brim"), 3 + 7 + 5},
        {"JpegImage", jpegImageCommand(0, smallJpeg), 3 + 4 + smallJpeg.size()},
        {"CornerGradient", command(TextureOp::CornerGradient, 0, std::vector<uint8_t>(16, 9)), 3 + 16},
        {"Invert", command(TextureOp::Invert, 0, {}), 3},
    };
    for (const Case& c : cases) {
        // The command between two others; the section ends where the next begins.
        TextureRecipe r{0, 1, {command(TextureOp::Shade, 0, {100}), c.command,
                               command(TextureOp::Contrast, 0, {200})}};
        LoadedTextures t = loadTextureSection({r});
        EXPECT_FALSE(t.diag.failed) << c.name << ": " << t.diag.error;
        // One byte for the recipe count, three for the record's exponent, command count and id,
        // four each for Shade and Contrast with their single parameter, and the command under test
        // between them. If the loader consumed a different number of bytes, Contrast would be read
        // from the wrong place and the section would end elsewhere.
        EXPECT_EQ(t.sectionBytes, 1 + 3 + 4 + c.bytes + 4) << c.name;
        ASSERT_GE(t.diag.sections.size(), 2u);
        EXPECT_EQ(t.diag.sections[0].end, t.sectionBytes) << c.name;
        EXPECT_EQ(t.diag.sections[1].begin, t.sectionBytes) << c.name;
    }
}

// The recipe and command counts are bytes: the writer refuses what they cannot hold.
TEST(TextureSection, WriterRefusesCountsOverAByte) {
    // One writer takes the output of all four calls. Its contents are not looked at; only whether
    // a call throws matters, and 255 is the largest count a byte can hold.
    ByteWriter w;
    EXPECT_NO_THROW(writeTextureSection(w, std::vector<TextureRecipe>(255)));
    EXPECT_THROW(writeTextureSection(w, std::vector<TextureRecipe>(256)), std::invalid_argument);
    TextureRecipe r;
    r.commands.assign(255, command(TextureOp::Invert, 0, {}));
    EXPECT_NO_THROW(writeTextureSection(w, {r}));
    r.commands.push_back(command(TextureOp::Invert, 0, {}));
    EXPECT_THROW(writeTextureSection(w, {r}), std::invalid_argument);
}

TEST(TextureSection, LoadingShowShapedSection) {
    // One 256 record of 13 commands making 3 textures.
    TextureRecipe r{3, 0, {}};
    // Spreads ten commands over Layers 0 to 2, so each Layer is written several times before the
    // three MakeTexture commands read it.
    for (int k = 0; k < 10; ++k) r.commands.push_back(command(TextureOp::Noise, k % 3, {uint8_t(k), uint8_t(k)}));
    for (int sub = 0; sub < 3; ++sub) r.commands.push_back(makeTextureCommand(sub, sub));
    LoadedTextures t = loadTextureSection({r, TextureRecipe{0, 1, {}}});  // and an empty record
    ASSERT_FALSE(t.diag.failed) << t.diag.error;
    // The empty record is counted and read like any other but adds no texture, so the loop below
    // finds only the three from the first record.
    EXPECT_EQ(t.diag.sections[0].count, 2);
    EXPECT_EQ(t.diag.sections[1].begin, t.sectionBytes);
    int count = 0;
    for (TextureNode* n = t.lists.textures; n; n = n->next) {
        EXPECT_EQ(n->size, 256);
        ++count;
    }
    EXPECT_EQ(count, 3);
}

// The arguments are the record index, the command index, the number of records and the number of
// commands in that record. The value is (record + command / commands) / records * 0.95: for (1, 0,
// 2, 5) that is 1 / 2 * 0.95 = 0.475. An index is always below its count, so 0.95 itself is not
// reached.
TEST(TextureSection, ProgressRunsUpToJustBelowTheLoadingShare) {
    EXPECT_EQ(textureSectionProgress(0, 0, 18, 40), 0.0f);
    EXPECT_LT(textureSectionProgress(17, 39, 18, 40), 0.95f);
    EXPECT_GT(textureSectionProgress(17, 39, 18, 40), 0.94f);
    EXPECT_LT(textureSectionProgress(0, 12, 1, 13), 0.95f);
    EXPECT_FLOAT_EQ(textureSectionProgress(1, 0, 2, 5), 0.475f);
}

TEST(TextureSection, DamagedRecordsAreReportedAndSkipped) {
    const std::vector<uint8_t> make = {30, 0, 0, 0, 0};  // MakeTexture from Layer 0
    // One record of size exponent 0, id 1: the command bytes given, then `make`.
    auto record = [&](std::vector<uint8_t> commands, int exponent = 0) {
        // The bytes are the record count, the size exponent, the command count of 2 and the id.
        // The good command comes second, so a texture appears only if the loader reports the
        // damaged command and still finds where the next one starts.
        std::vector<uint8_t> out = {1, uint8_t(exponent), 2, 1};
        out.insert(out.end(), commands.begin(), commands.end());
        out.insert(out.end(), make.begin(), make.end());
        return out;
    };
    // Used for damage that runs to the end of the data: nothing after it can be found again, so
    // the good command has to come first to show that earlier work is kept.
    auto withMakeFirst = [&](std::vector<uint8_t> tail) {
        std::vector<uint8_t> out = {1, 0, 2, 1};
        out.insert(out.end(), make.begin(), make.end());
        out.insert(out.end(), tail.begin(), tail.end());
        return out;
    };
    // An unknown operator has an unknown parameter length, so the rest of its record is lost and
    // no texture is made. The other damaged commands can be stepped over. The blend mode is the
    // signed upper half of the flags byte: 0x4F gives 4 and 0x8F gives -8. The JPEG case claims
    // 65535 bytes where two follow.
    struct Case {
        const char* name;
        std::vector<uint8_t> section;
        bool laterSections;  // false: the image ends inside the texture section
        const char* message;
        bool textureMade;
    } cases[] = {
        {"unknown operator", record({37, 0, 15}), true, "unknown operator id 37", false},
        {"target Layer", record({22, 8, 15}), true, "target Layer 8", true},
        {"MakeTexture Layer", record({30, 9, 0, 1, 0}), true, "target Layer 9", true},
        {"blend mode 4", record({22, 0, 0x4F}), true, "blend mode 4", true},
        {"blend mode from bit 7", record({22, 0, 0x8F}), true, "blend mode -8", true},
        {"size exponent", record({22, 0, 15}, 6), true, "size exponent 6", true},
        {"Layer in parameters", record({11, 0, 15, 200}), true, "names Layer 200", true},
        {"channel in parameters", record({17, 0, 15, 4, 10, 20}), true, "names channel 4", true},
        {"mask Layer in parameters", record({16, 0, 15, 1, 8, 0}), true, "byte 1 names Layer 8", true},
        {"truncated record", withMakeFirst({22, 0}), false, "truncated", true},
        {"text without terminator", withMakeFirst({5, 0, 15, 9, 0, 0, 0, 0, 0, 0, 65, 66}), false,
         "no terminator", true},
        {"JPEG longer than the image", withMakeFirst({35, 0, 15, 0xFF, 0xFF, 0, 0, 1, 2}), false,
         "truncated", true},
    };
    for (const Case& c : cases) {
        LoadedTextures t = loadRawSection(c.section, c.laterSections);
        EXPECT_TRUE(t.diag.failed) << c.name;
        // Only a part of the message is compared, so its wording may change around the part that
        // names the problem.
        EXPECT_NE(t.diag.error.find(c.message), std::string::npos) << c.name << ": " << t.diag.error;
        EXPECT_NE(t.diag.error.find("texture section, texture 0"), std::string::npos) << t.diag.error;
        EXPECT_EQ(t.lists.textures != nullptr, c.textureMade) << c.name;
    }
    // The clamped size exponent builds a 1024 texture.
    LoadedTextures big = loadRawSection(record({22, 0, 15}, 9), true);
    ASSERT_NE(big.lists.textures, nullptr);
    EXPECT_EQ(big.lists.textures->size, 1024);
}

TEST(TextureSection, OperatorProblemsBecomeWarningsNamingTheCommand) {
    // A k of 31 for Noise is unusual but can still be carried out, so it yields a warning and
    // leaves the failed flag clear. Shade comes first so that the reported command index, 1, is
    // not just the default of 0.
    LoadedTextures t = loadTextureSection({TextureRecipe{0, 3, {command(TextureOp::Shade, 0, {1}),
                                                                command(TextureOp::Noise, 0, {31, 1})}}});
    EXPECT_FALSE(t.diag.failed) << t.diag.error;
    ASSERT_EQ(t.diag.warnings.size(), 1u);
    EXPECT_NE(t.diag.warnings[0].find("texture 0"), std::string::npos) << t.diag.warnings[0];
    EXPECT_NE(t.diag.warnings[0].find("command 1 (Noise)"), std::string::npos) << t.diag.warnings[0];
}

// ---------------------------------------------------------------- brimlight-tool textures

namespace {

// Reads any PNG as packed RGBA, whatever format it was stored in. Returns false if the header or
// the pixel data cannot be read; the pixels count only when it returns true.
bool readPng(const std::string& path, int& width, int& height, Pixels& pixels) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    // The format has to be set between the two libpng calls, because PNG_IMAGE_SIZE works out the
    // buffer size from it.
    image.format = PNG_FORMAT_RGBA;
    pixels.assign(PNG_IMAGE_SIZE(image), 0);
    width = int(image.width);
    height = int(image.height);
    return png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) != 0;
}

int runTool(const std::string& arguments) {
    // The command goes through the shell with its output thrown away, so only the exit code can be
    // tested. The arguments are not quoted, and paths must therefore contain no spaces. -1 stands
    // for a tool that did not exit normally, such as one ended by a signal.
    int status = std::system((std::string(TOOL_PATH) + " " + arguments + " >/dev/null 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST(TexturesTool, WritesTheUploadedPixels) {
    const std::filesystem::path dir = std::filesystem::path(tempPath("textures-tool"));
    // Clears what an interrupted earlier run may have left, since the number of files in the
    // output directory is checked below.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);

    std::vector<TextureRecipe> recipes = {
        {0, 5, {command(TextureOp::FractalNoise, 0, {4}, writeChannelsRGB), makeTextureCommand(0, 0, true),
                command(TextureOp::CellDistance, 1, {20, 40, 3}), makeTextureCommand(1, 1, true)}},
        // Makes key (5, 0) again: the later one is the one written.
        {2, 5, {command(TextureOp::SinePlasma, 0, {2, 3}, writeChannelR | writeChannelA),
                makeTextureCommand(0, 0, true)}},
    };
    ProjectImage image;
    writeTextureSection(image.textures, recipes);
    writeFile((dir / "fixture.prj").string(), assembleProject(image));

    ASSERT_EQ(runTool("textures " + (dir / "fixture.prj").string() + " " + (dir / "out").string()), 0);
    // The same Project loaded here gives the pixels to expect.
    LoadedTextures t = loadTextureSection(recipes);
    // Three textures are made, but two of them share the key (5, 0), so they end up in one file
    // and the directory holds two.
    int files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir / "out")) ++files;
    EXPECT_EQ(files, 2);
    for (int sub : {0, 1}) {
        const TextureNode* node = findTexture(5, sub, t.lists.textures);
        ASSERT_NE(node, nullptr);
        int w = 0, h = 0;
        Pixels pixels;
        ASSERT_TRUE(readPng((dir / "out" / ("texture-5-" + std::to_string(sub) + ".png")).string(), w, h, pixels));
        EXPECT_EQ(w, node->size);
        EXPECT_EQ(h, node->size);
        // The comparison reads the node's pixels in memory, which exist because each MakeTexture
        // in these recipes asks to keep them.
        EXPECT_EQ(pixels, Pixels(node->pixels, node->pixels + pixels.size())) << sub;
    }
    // 128 is the size of the second recipe (32 << 2), so the loop above compared the file with the
    // later texture and not with the first one of size 32.
    EXPECT_EQ(findTexture(5, 0, t.lists.textures)->size, 128);

    // A damaged image and bad usage.
    ProjectImage damaged;
    // Written as raw bytes, since this is meant to be a damaged section: one record with one
    // command whose operator id, 40, is unknown. A load error and an unreadable input file both
    // end with exit code 1, while a call without the output directory ends with 2.
    damaged.textures.raw(std::vector<uint8_t>{1, 0, 1, 0, 40, 0, 0});
    writeFile((dir / "damaged.prj").string(), assembleProject(damaged));
    EXPECT_EQ(runTool("textures " + (dir / "damaged.prj").string() + " " + (dir / "out2").string()), 1);
    EXPECT_EQ(runTool("textures " + (dir / "missing.prj").string() + " " + (dir / "out3").string()), 1);
    EXPECT_EQ(runTool("textures " + (dir / "fixture.prj").string()), 2);

    // Operator problems are printed as validate prints them; the textures
    // are still written.
    ProjectImage warned;
    writeTextureSection(warned.textures,
                        {TextureRecipe{0, 3, {command(TextureOp::Shade, 0, {1}),
                                              command(TextureOp::Noise, 0, {31, 1}),
                                              makeTextureCommand(0, 0, true)}}});
    writeFile((dir / "warned.prj").string(), assembleProject(warned));
    // Runs the tool directly and not through runTool, which discards the output. The error stream
    // is joined to the normal one, so the warning is found whichever of them it is printed to.
    const std::string command = std::string(TOOL_PATH) + " textures " + (dir / "warned.prj").string() +
                                " " + (dir / "out4").string() + " 2>&1";
    const CommandRun run = runCommand(command);
    const std::string& output = run.output;
    // Warnings alone do not change the exit code.
    EXPECT_EQ(run.code, 0) << output;
    EXPECT_NE(output.find("warning: texture section, texture 0"), std::string::npos) << output;
    EXPECT_NE(output.find("command 1 (Noise)"), std::string::npos) << output;
    EXPECT_NE(output.find("1 textures written"), std::string::npos) << output;
    std::filesystem::remove_all(dir);
}
