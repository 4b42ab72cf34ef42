// Texture generation on one thread and on many gives the same bytes: every
// texture of a load (as uploaded and as kept), the diagnostics, where the
// stream ends and the generator state left for the later sections.
#include "anim/random.h"
#include "author/project_writer.h"
#include "platform/gl.h"
#include "project/project.h"
#include "shell/loading_display.h"
#include "shell/shell.h"
#include "support/gl_context.h"
#include "support/perf_fixtures.h"
#include "texgen/helper_lanes.h"
#include "texgen/operators.h"
#include "texgen/parallel.h"
#include "texgen/texture.h"
#include "texgen/texture_upload.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using Pixels = std::vector<uint8_t>;

// Runs the same texture work in different ways and requires identical results. loadWith loads a
// project with a given thread count and copies out its textures and bookkeeping, and
// expectSameLoad compares a one-thread run with runs on more threads. Smaller tests check the band
// splitter, the helper lane, the mipmap chain against GLU, operators that ignore old scratch
// contents, and cancelling. Thread count, generator state, texture workspace and key state are
// shared between tests, so each test sets what it depends on before it starts.
struct LoadedTexture {
    int textureId, subId, size;
    Pixels uploaded, kept;  // uploaded: every mipmap level, level 0 first
};

// Holds plain copies, so two loads can be compared after their GL textures are deleted. end is the
// stream position where reading stopped.
struct LoadResult {
    std::vector<LoadedTexture> textures;  // in list order
    uint32_t generatorState = 0;
    size_t end = 0;
    std::string error;
    std::vector<std::string> warnings;
};

// Every level of the bound texture, down to 1 x 1.
Pixels boundTextureLevels(int size) {
    Pixels pixels;
    // Packs rows without padding, so a level takes exactly s * s * 4 bytes. For size 32 the levels
    // 32, 16, 8, 4, 2 and 1 add up to 1365 pixels, or 5460 bytes.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    for (int level = 0, s = size; s >= 1; ++level, s /= 2) {
        const size_t at = pixels.size();
        pixels.resize(at + size_t(s) * s * 4);
        glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data() + at);
    }
    return pixels;
}

Pixels uploadedPixels(const TextureNode& node) {
    glBindTexture(GL_TEXTURE_2D, node.glName);
    return boundTextureLevels(node.size);
}

// The texture state an upload leaves that a draw can see.
struct TextureState {
    // The first four values belong to the bound texture; the unpack settings belong to the context
    // and would carry over into later uploads.
    GLint minFilter, magFilter, baseLevel, maxLevel, unpackAlignment, unpackRowLength;
    bool operator==(const TextureState&) const = default;
};
TextureState boundTextureState() {
    TextureState t{};
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &t.minFilter);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &t.magFilter);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, &t.baseLevel);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, &t.maxLevel);
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &t.unpackAlignment);
    glGetIntegerv(GL_UNPACK_ROW_LENGTH, &t.unpackRowLength);
    return t;
}

// The context comes first because loading creates GL textures. The generator state is copied as
// soon as the load returns, and each texture is read back before its GL name is deleted.
LoadResult loadWith(int threads, const std::vector<uint8_t>& image) {
    useOffscreenContext(64, 64);
    setTextureThreads(threads);
    seedRandom(12345);  // the same state before either load
    StreamDiagnostics diag;
    ProjectStream s = makeStream(image.data(), image.size(), &diag);
    ProjectLists lists;
    loadProject(s, lists);
    LoadResult r;
    r.generatorState = randomState.state;
    r.end = s.pos;
    r.error = diag.error;
    r.warnings = diag.warnings;
    for (TextureNode* n = lists.textures; n; n = n->next) {
        LoadedTexture t{n->textureId, n->subId, n->size, uploadedPixels(*n), {}};
        // A null pointer means the node keeps no pixels. kept then stays empty, so loads that
        // disagree about keeping them compare unequal.
        if (n->pixels) t.kept.assign(n->pixels, n->pixels + size_t(n->size) * n->size * 4);
        r.textures.push_back(std::move(t));
        glDeleteTextures(1, &n->glName);
    }
    setTextureThreads(0);
    return r;
}

void expectSameLoad(const LoadResult& one, const LoadResult& many, const char* what) {
    SCOPED_TRACE(what);
    EXPECT_EQ(many.generatorState, one.generatorState);
    EXPECT_EQ(many.end, one.end);
    EXPECT_EQ(many.error, one.error);
    // The comparison is sensitive to order, so warnings have to come out in the one-thread order
    // however the work was spread.
    EXPECT_EQ(many.warnings, one.warnings);
    ASSERT_EQ(many.textures.size(), one.textures.size());
    for (size_t k = 0; k < one.textures.size(); ++k) {
        const LoadedTexture &a = one.textures[k], &b = many.textures[k];
        SCOPED_TRACE("texture " + std::to_string(a.textureId) + "-" + std::to_string(a.subId));
        EXPECT_EQ(b.textureId, a.textureId);
        EXPECT_EQ(b.subId, a.subId);
        EXPECT_EQ(b.size, a.size);
        // Whole-image comparisons with a short message instead of a dump.
        EXPECT_TRUE(b.uploaded == a.uploaded) << "uploaded pixels differ";
        EXPECT_TRUE(b.kept == a.kept) << "kept pixels differ";
    }
}

}  // namespace

TEST(ParallelBands, CoverTheRangeExactlyOnce) {
    struct Case {
        int threads, count, minBand;
    };
    // 0 threads stands for the hardware's count. The rows include an empty range, a single item,
    // and ranges that minBand does not divide, such as 97 by 50.
    const Case cases[] = {{0, 0, 1},    {0, 1, 1},   {0, 7, 1},     {0, 1024, 8}, {0, 1023, 8},
                          {0, 97, 50},  {0, 99, 50}, {3, 1000, 1},  {2, 5, 1},    {1, 300, 1},
                          {0, 65536, 512}};
    for (const Case& c : cases) {
        setTextureThreads(c.threads);
        std::vector<std::atomic<int>> hits(size_t(std::max(c.count, 1)));
        std::atomic<int> shortBands{0};
        parallelFor(c.count, c.minBand, [&](int begin, int end) {
            // A band below minBand is allowed only at the end of the range: cutting 97 items at 50
            // leaves 47, which ends at count and is not counted. The counter is atomic because
            // bands can run at the same time.
            if (end - begin < c.minBand && end != c.count) ++shortBands;
            for (int i = begin; i < end; ++i) ++hits[size_t(i)];
        });
        for (int i = 0; i < c.count; ++i)
            ASSERT_EQ(hits[size_t(i)].load(), 1) << c.threads << " threads, item " << i << " of " << c.count;
        EXPECT_EQ(shortBands.load(), 0) << "only the last band may be short";
    }
    setTextureThreads(0);
    EXPECT_EQ(textureThreads(), int(std::max(1u, std::thread::hardware_concurrency())));
}

TEST(ParallelBands, LoopsInsideABandRunOnItsThread) {
    setTextureThreads(0);
    std::vector<std::atomic<int>> hits(64 * 64);
    // Outer bands start further loops while the pool is already in use, and an inner loop that
    // waited for busy threads could hang. Each of the 4096 cells has to be hit exactly once, so no
    // inner band may be lost or repeated.
    parallelFor(64, 1, [&](int begin, int end) {
        for (int row = begin; row < end; ++row)
            parallelFor(64, 1, [&](int b, int e) {
                for (int i = b; i < e; ++i) ++hits[size_t(row) * 64 + i];
            });
    });
    for (const std::atomic<int>& h : hits) ASSERT_EQ(h.load(), 1);
}

TEST(ParallelBands, HelperTaskRunsBesideTheCaller) {
    setTextureThreads(0);
    // With one thread nothing could run beside the caller, and the task below spins until the
    // caller releases it.
    if (textureThreads() == 1) GTEST_SKIP() << "one core";
    std::atomic<bool> release{false};
    std::atomic<long> sum{0};
    struct Task {
        std::atomic<bool>* release;
        std::atomic<long>* sum;
    } task{&release, &sum};
    // The task works on release, sum and task in this stack frame, so finishHelperTask has to be
    // reached before they go out of scope. The check in between is an EXPECT, which carries on
    // after a failure.
    startHelperTask(FirstRecipeLane,
        [](void* context) {
            Task& t = *static_cast<Task*>(context);
            while (!t.release->load()) std::this_thread::yield();
            // Band work from the helper uses the pool like any caller.
            parallelFor(10000, 10, [&](int begin, int end) {
                // Adds up locally and touches the shared atomic once per band. The full total,
                // 49,995,000, fits even a 32-bit long.
                long s = 0;
                for (int i = begin; i < end; ++i) s += i;
                *t.sum += s;
            });
        },
        &task);
    EXPECT_FALSE(helperTaskDone(FirstRecipeLane)) << "the task waits for this thread";
    release = true;
    finishHelperTask(FirstRecipeLane);
    EXPECT_TRUE(helperTaskDone(FirstRecipeLane));
    EXPECT_EQ(sum.load(), 10000L * 9999 / 2);
}

// The chain built on the pool and uploaded level by level is the one
// gluBuild2DMipmaps makes, on content with every byte value.
TEST(ParallelLoad, MipmapChainMatchesTheLibraryChain) {
    useOffscreenContext(64, 64);
    std::mt19937 random(7);
    for (int size : {32, 64, 256, 512, 1024}) {
        SCOPED_TRACE(size);
        Pixels level0(size_t(size) * size * 4);
        // Random bytes make differences in rounding likely to show, and the fixed seed repeats the
        // same images on each run.
        for (uint8_t& b : level0) b = uint8_t(random());
        GLuint names[2];
        glGenTextures(2, names);
        glBindTexture(GL_TEXTURE_2D, names[0]);
        gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGBA8, size, size, GL_RGBA, GL_UNSIGNED_BYTE,
                          level0.data());
        // Levels and state are read from whichever texture is bound, so both are taken before
        // names[1] replaces names[0].
        const Pixels library = boundTextureLevels(size);
        const TextureState libraryState = boundTextureState();

        Pixels chain(mipmapChainBytes(size));
        buildMipmapChain(level0.data(), size, chain.data());
        glBindTexture(GL_TEXTURE_2D, names[1]);
        uploadMipmapChain(level0.data(), size, chain.data());
        EXPECT_TRUE(boundTextureLevels(size) == library) << "levels differ";
        EXPECT_TRUE(boundTextureState() == libraryState);
        glDeleteTextures(2, names);
    }
}

// The operators the section reader gives no copy of the target Layer give
// the same pixels whatever the scratch image held.
TEST(ParallelLoad, OperatorsThatDoNotReadScratchIgnoreIt) {
    useOffscreenContext(64, 64);
    const std::vector<std::pair<int, std::vector<uint8_t>>> cases = {
        {TextureOp::RadialGradient, {200}},
        {TextureOp::SinePlasma, {3, 2}},
        {TextureOp::Noise, {3, 7}},
        {TextureOp::NoiseOctaves, {1, 5, 150, 2}},
        {TextureOp::CellDistance, {30, 50, 4}},
        {TextureOp::CopyLayer, {2}},
        {TextureOp::RingShape, {40, 30, 100, 140}},
        {TextureOp::CornerGradient, {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 9, 8, 7, 6, 5, 4}},
        {TextureOp::RoundRect, {20, 30, 90, 60, 200}},
        {TextureOp::ScatterShapes, {40, 0, 30, 255, 1, 2, 30, 9}},
        {TextureOp::FractalNoise, {3}},
        {TextureOp::Displace, {1, 0, 40, 2, 1, 60}},
        {TextureOp::Twirl, {200}},
        {TextureOp::SineWarp, {3, 5, 20, 30}},
        {TextureOp::BumpDisplace, {1, 2, 180}},
        {TextureOp::RotoZoom, {100, 120, 200, 180, 1, 40}},
        {TextureOp::Emboss, {}},
    };
    std::vector<bool> covered(operatorCount, false);
    for (int size : {32, 256}) {
        workspace.width = workspace.height = size;
        const size_t bytes = size_t(size) * size * 4;
        std::mt19937 random(3);
        for (int k = 0; k < layerCount; ++k)
            for (size_t i = 0; i < bytes; ++i) workspace.layers[k][i] = uint8_t(random());
        for (const auto& [op, params] : cases) {
            covered[op] = true;
            std::vector<uint8_t> p = params;
            p.resize(32);
            TextureCommand cmd{};
            cmd.operatorId = int8_t(op);
            cmd.params = p.data();
            Pixels results[2];
            for (int fill : {0, 1}) {
                if (fill) std::memset(workspace.scratch, 0x5A, bytes);
                else std::memcpy(workspace.scratch, workspace.layers[0], bytes);
                operatorTable[op](workspace, workspace.scratch, cmd);
                results[fill].assign(workspace.scratch, workspace.scratch + bytes);
            }
            EXPECT_TRUE(results[0] == results[1]) << operatorName(op) << " at " << size;
        }
    }
    // Text is covered by its own tests; JpegImage never gets the copy.
    covered[TextureOp::Text] = covered[TextureOp::JpegImage] = covered[TextureOp::MakeTexture] = true;
    for (int op = 0; op < operatorCount; ++op)
        EXPECT_TRUE(operatorReadsScratch[op] || covered[op]) << operatorName(op) << " is not tried";
}

TEST(ParallelLoad, LargeRecipesMatchOneThread) {
    const std::vector<uint8_t> image = largeTextureProject();
    const LoadResult one = loadWith(1, image);
    ASSERT_EQ(one.textures.size(), 30u);
    EXPECT_EQ(one.error, "");
    EXPECT_EQ(one.end, image.size());
    // The generator state is that of the last drawing command (the 32 x 32
    // recipe's Noise), not the state the load started from.
    EXPECT_NE(one.generatorState, 12345u);
    expectSameLoad(one, loadWith(0, image), "all threads");
    // Three threads cannot divide power-of-two sizes evenly (256 = 3 * 85 + 1), which a run on 2,
    // 4 or 8 threads would not try.
    expectSameLoad(one, loadWith(3, image), "three threads");
}

TEST(ParallelLoad, MainProjectMatchesOneThread) {
    const std::vector<uint8_t> image = mainProjectBytes();
    const LoadResult one = loadWith(1, image);
    expectSameLoad(one, loadWith(0, image), "all threads");
}

// Escape during the main load cancels it at the next progress report, with
// the recipe lanes stopped first, and nothing after the texture section is
// read (the player then ends).
TEST(ParallelLoad, EscapeCancelsTheLoad) {
    useOffscreenContext(64, 64);
    const std::vector<uint8_t> image = largeTextureProject();
    const size_t allTextures = loadWith(1, image).textures.size();
    for (int threads : {1, 0}) {
        setTextureThreads(threads);
        loadState.loadingDisplayOn = true;
        shell.input.keyPressed[VK_ESCAPE_] = true;
        ProjectStream s = makeStream(image.data(), image.size());
        ProjectLists lists;
        EXPECT_EQ(loadProjectWithDisplay(s, lists), 0) << threads;
        EXPECT_TRUE(s.cancelled) << threads;
        // The stream stops at the end of the texture section: what follows
        // is the empty selection-list, scene, world and event sections.
        const ProjectImage empty;
        EXPECT_EQ(s.size - s.pos, assembleProject(empty).size() - 1) << threads;
        EXPECT_EQ(lists.worldCount, 0) << threads;
        // On one thread no recipe runs after the cancel: the textures uploaded
        // are those before it. (Side by side, the lanes may have finished
        // more by the first report, however busy the machine is.)
        size_t made = 0;
        for (TextureNode* n = lists.textures; n; n = n->next) {
            GLint width = 0;
            glBindTexture(GL_TEXTURE_2D, n->glName);
            glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
            made += width > 0;
        }
        if (threads == 1) EXPECT_LT(made, allTextures / 2);
        releaseProject(lists);
        shell.input = InputState{};
        loadState.loadingDisplayOn = false;
    }
    setTextureThreads(0);
}

TEST(ParallelLoad, LoadingShowMatchesOneThread) {
    const std::vector<uint8_t> image = loadingProjectBytes();
    const LoadResult one = loadWith(1, image);
    // Without this, a fixture that loaded no textures would make the pixel comparison below pass
    // with nothing compared.
    EXPECT_FALSE(one.textures.empty());
    expectSameLoad(one, loadWith(0, image), "all threads");
}
