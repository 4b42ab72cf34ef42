// brimlight-texdump OUTDIR: loads both embedded Project images on an
// offscreen context, as the player does, and writes every texture the
// lookups find as OUTDIR/<main|loading>/texture-<id>-<sub>.rgba (raw RGBA8,
// size x size, Layer row 0 first), the pixels brimlight-tool textures
// writes as PNG. OUTDIR/<image>/contents lists each texture with its size
// and whether its recipe draws text or decodes a picture (those depend on
// the platform's rasteriser and decoder).
#include "data/embedded.h"
#include "platform/gl.h"
#include "platform/platform.h"
#include "shell/app.h"
#include "shell/shell.h"
#include "texgen/texture.h"
#include "texgen/texture_format.h"

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

// Which (textureId, subId) recipes run Text or JpegImage before their
// MakeTexture: a quiet walk over the texture section, which opens the image.
// Recipes share nothing but the generator, so a texture depends on its own
// record's commands only.
std::map<std::pair<int, int>, std::string> outsidePixels(const EmbeddedImage& image) {
    std::map<std::pair<int, int>, std::string> kinds;
    const uint8_t* p = image.data;
    const uint8_t* end = image.data + image.size;
    auto byte = [&]() { return p < end ? *p++ : 0; };
    const int textures = byte();
    for (int t = 0; t < textures && p < end; ++t) {
        byte();  // size exponent
        const int commands = byte();
        const int textureId = byte();
        std::string kind;
        for (int c = 0; c < commands && p < end; ++c) {
            const int op = byte();
            byte();  // target
            byte();  // flags
            if (op >= operatorCount) return kinds;
            if (op == TextureOp::Text) {
                p += textFixedBytes;
                while (p < end && *p) ++p;
                ++p;
                if (kind.find("text") == std::string::npos) kind += kind.empty() ? "text" : "+text";
            } else if (op == TextureOp::JpegImage) {
                uint32_t length = 0;
                for (int i = 0; i < 4; ++i) length |= uint32_t(byte()) << (8 * i);
                p += length;
                if (kind.find("jpeg") == std::string::npos) kind += kind.empty() ? "jpeg" : "+jpeg";
            } else if (op == TextureOp::MakeTexture) {
                const int subId = byte();
                byte();
                kinds[{textureId, subId}] = kind.empty() ? "plain" : kind;
            } else {
                p += operatorParamSize[op];
            }
        }
    }
    return kinds;
}

bool dump(const char* name, const EmbeddedImage& image, const std::string& outDir) {
    ProjectLists lists;
    loadProjectImage(image.data, image.size, lists);
    const std::map<std::pair<int, int>, std::string> kinds = outsidePixels(image);
    const std::string dir = outDir + "/" + name;
    std::filesystem::create_directories(dir);
    FILE* contents = std::fopen((dir + "/contents").c_str(), "w");
    if (!contents) return false;
    int written = 0;
    std::vector<uint8_t> pixels;
    for (TextureNode* node = lists.textures; node; node = node->next) {
        if (findTexture(node->textureId, node->subId, lists.textures) != node) continue;
        pixels.assign(size_t(node->size) * node->size * 4, 0);
        glBindTexture(GL_TEXTURE_2D, node->glName);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        const std::string stem = "texture-" + std::to_string(node->textureId) + "-" +
                                 std::to_string(node->subId);
        FILE* out = std::fopen((dir + "/" + stem + ".rgba").c_str(), "wb");
        if (!out) return false;
        std::fwrite(pixels.data(), 1, pixels.size(), out);
        std::fclose(out);
        auto kind = kinds.find({node->textureId, node->subId});
        std::fprintf(contents, "%s %d %s\n", stem.c_str(), node->size,
                     kind == kinds.end() ? "plain" : kind->second.c_str());
        ++written;
    }
    std::fclose(contents);
    std::printf("%s: %d textures written to %s\n", name, written, dir.c_str());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: brimlight-texdump OUTDIR\n");
        return 2;
    }
    std::string error;
    if (!platformCreateOffscreenContext(800, 600, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    setInitialGlState();
    if (!initialiseEngine(&error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    const bool ok = dump("loading", embeddedLoadingProject(), argv[1]) &&
                    dump("main", embeddedMainProject(), argv[1]);
    platformDestroyOffscreenContext();
    return ok ? 0 : 1;
}
