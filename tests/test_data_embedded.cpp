// The embedded Projects as the player loads and plays them: frames of the
// main show and the loading show, and every texture, mesh and World answer
// the tools give for them, each against a checksum in tests/reference.
//
// Mesa's software renderer draws these frames bit for bit the same over
// repeated runs and any LP_NUM_THREADS, and the textures are those of one
// texture thread, so the checksums are exact. `make references` writes them
// again after a change that is meant to move them.
#include "data/embedded.h"
#include "support/run_command.h"
#include "support/temp_path.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Checksums = std::map<std::string, std::string>;  // name -> 16 hex digits

std::string hexHash(const uint8_t* data, size_t size) {
    uint64_t h = 1469598103934665603ull;  // FNV-1a, 64 bits
    for (size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 1099511628211ull;
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
    return text;
}

std::string hashText(const std::string& s) {
    return hexHash(reinterpret_cast<const uint8_t*>(s.data()), s.size());
}

// The pixels of a PNG (RGBA, with its size), so that a different zlib or
// libpng writing the same picture hashes the same.
std::string hashPngPixels(const std::string& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return "unreadable";
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image) + 8);
    if (!png_image_finish_read(&image, nullptr, pixels.data() + 8, 0, nullptr)) return "unreadable";
    for (int i = 0; i < 4; ++i) {
        pixels[i] = uint8_t(image.width >> (8 * i));
        pixels[4 + i] = uint8_t(image.height >> (8 * i));
    }
    return hexHash(pixels.data(), pixels.size());
}

std::string readWhole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

CommandRun tool(const std::string& arguments) {
    return runCommand(std::string(TOOL_PATH) + " " + arguments + " 2>/dev/null");
}

// Every file of dir by name; PNGs by their pixels.
void addFolder(Checksums& sums, const std::string& prefix, const fs::path& dir) {
    for (const auto& entry : fs::directory_iterator(dir)) {
        const fs::path& p = entry.path();
        sums[prefix + p.filename().string()] =
            p.extension() == ".png" ? hashPngPixels(p.string()) : hashText(readWhole(p));
    }
}

fs::path referencePath(const std::string& name) {
    return fs::path(TEST_SOURCE_DIR) / "reference" / (name + ".txt");
}

Checksums readChecksums(const std::string& name) {
    Checksums sums;
    std::ifstream in(referencePath(name));
    std::string key, value;
    while (in >> key >> value) sums[key] = value;
    return sums;
}

// Compares with tests/reference/<name>.txt (or writes it with
// BRIMLIGHT_UPDATE_REFERENCES set); names every entry that differs.
// Frames that differ are copied from framesDir to the test's temporary
// directory for a look.
void expectChecksums(const std::string& name, const Checksums& actual, const fs::path& framesDir = {}) {
    if (std::getenv("BRIMLIGHT_UPDATE_REFERENCES")) {
        std::ofstream out(referencePath(name));
        for (const auto& [key, value] : actual) out << key << ' ' << value << '\n';
        ASSERT_TRUE(out.good()) << referencePath(name);
        return;
    }
    const Checksums expected = readChecksums(name);
    ASSERT_FALSE(expected.empty()) << "missing reference " << referencePath(name);
    std::vector<std::string> differing;
    for (const auto& [key, value] : expected) {
        auto it = actual.find(key);
        if (it == actual.end() || it->second != value) differing.push_back(key);
    }
    for (const auto& [key, value] : actual)
        if (!expected.count(key)) differing.push_back(key + " (new)");
    if (differing.empty()) return;
    std::string list;
    for (size_t i = 0; i < differing.size() && i < 12; ++i) list += " " + differing[i];
    std::string where;
    if (!framesDir.empty()) {
        const fs::path keep = fs::path(testing::TempDir()) / ("brimlight-" + name);
        fs::create_directories(keep);
        for (const std::string& key : differing)
            if (fs::exists(framesDir / key)) fs::copy_file(framesDir / key, keep / key, fs::copy_options::overwrite_existing);
        where = "; their pictures are in " + keep.string();
    }
    ADD_FAILURE() << name << ": " << differing.size() << " of " << expected.size()
                  << " differ:" << list << (differing.size() > 12 ? " ..." : "") << where;
}

// Renders IMAGE through the tool (loaded and played as the player does)
// and checksums each frame's pixels.
Checksums renderedFrames(const std::string& arguments, const fs::path& dir) {
    const CommandRun run = tool("render " + arguments + " --size 160x120 -o " + (dir / "f-%03d.png").string());
    EXPECT_EQ(run.code, 0) << arguments;
    Checksums sums;
    addFolder(sums, "", dir);
    return sums;
}

}  // namespace

// The window's icon is built in whole (a short one would be left out and
// the window would go without), and it is not blank.
TEST(EmbeddedIcon, IsWholeAndNotBlank) {
    const EmbeddedImage icon = embeddedIcon();
    ASSERT_EQ(icon.size, size_t(embeddedIconSize) * embeddedIconSize * 4);
    int opaque = 0;
    for (size_t i = 3; i < icon.size; i += 4) opaque += icon.data[i] == 255;
    EXPECT_GT(opaque, embeddedIconSize * embeddedIconSize / 4);
}

// The whole main show at two frames a second: every effect type and every
// World is on screen in some of these frames.
TEST(EmbeddedPlayback, MainShowFrames) {
    const fs::path dir = tempPath("main-frames");
    expectChecksums("embedded_main_frames", renderedFrames("@main --from 0 --to 185.19 --fps 2", dir), dir);
}

// The loading show as a Project of its own, and the loading display over
// the main load at a few points of its progress.
TEST(EmbeddedPlayback, LoadingShowFrames) {
    const fs::path dir = tempPath("loading-frames");
    Checksums sums = renderedFrames("@loading --from 0 --to 10 --fps 4", dir);
    for (const char* progress : {"0", "0.3", "0.75", "1"}) {
        const fs::path one = dir / (std::string("progress-") + progress + ".png");
        EXPECT_EQ(tool("render @loading --size 160x120 --loading-progress " + std::string(progress) +
                       " -o " + one.string())
                      .code,
                  0);
        sums[one.filename().string()] = hashPngPixels(one.string());
    }
    expectChecksums("embedded_loading_frames", sums, dir);
}

// What the tools answer about the loaded content: every texture and mesh,
// the event list and what validate reports.
TEST(EmbeddedPlayback, ContentAnswers) {
    Checksums sums;
    for (const char* image : {"@main", "@loading"}) {
        const std::string name = image + 1;
        const fs::path textures = tempPath(name + "-textures"), meshes = tempPath(name + "-meshes");
        EXPECT_EQ(tool(std::string("textures ") + image + " " + textures.string()).code, 0);
        EXPECT_EQ(tool(std::string("meshes ") + image + " " + meshes.string()).code, 0);
        addFolder(sums, name + "/", textures);
        addFolder(sums, name + "/", meshes);
        sums[name + "/events"] = hashText(tool(std::string("events ") + image).output);
        sums[name + "/validate"] = hashText(tool(std::string("validate ") + image).output);
    }
    expectChecksums("embedded_content", sums);
}

// Each World's evaluated camera and objects, and the particles at two times.
TEST(EmbeddedPlayback, WorldAnswers) {
    Checksums sums;
    // Worlds 5 and 6 of the main show have no camera 0; their answer is the refusal.
    for (int world = 0; world < 10; ++world) {
        const CommandRun run = tool("world @main --world " + std::to_string(world) +
                                    " --camera 0 --clip 0 --camera-time 0.7 --time 0.4");
        sums["main/world-" + std::to_string(world)] = hashText(std::to_string(run.code) + run.output);
    }
    for (const char* time : {"75", "140"})
        sums[std::string("main/particles-") + time] =
            hashText(tool(std::string("particles @main --fps 1 --time ") + time).output);
    expectChecksums("embedded_worlds", sums);
}
