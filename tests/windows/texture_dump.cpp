// The Windows build's counterpart of brimlight-tool textures and render,
// for comparing the two builds.
//
// brimlight-texdump OUTDIR: loads both embedded Project images on an
// offscreen context, as the player does, and writes every texture the
// lookups find as OUTDIR/<main|loading>/texture-<id>-<sub>.rgba (raw RGBA8,
// size x size, Layer row 0 first), the pixels brimlight-tool textures
// writes as PNG. OUTDIR/<image>/contents lists each texture with its size
// and whether its recipe draws text or decodes a picture (those depend on
// the platform's rasteriser and decoder).
//
// brimlight-texdump --frames OUTDIR [--msaa N] S...: plays the embedded main
// show at 60 frames per second at 800 x 600 as brimlight-tool render @main
// --time S [--msaa N] does, and writes the frame at each time S (seconds,
// ascending) as OUTDIR/frame-<S>.rgba (top row first).
//
// brimlight-texdump --audio: opens the embedded soundtrack on the sound
// device as the player does, plays it for two seconds and prints the
// playing position against the wall clock, then the soundtrack's length.
//
// brimlight-texdump --faces NAME...: prints "NAME: FACE" for each face name,
// FACE the one GDI's font mapper draws it with.
#include "data/embedded.h"
#include "format/texture_format.h"
#include "platform/audio.h"
#include "platform/font_rasteriser.h"
#include "platform/gl.h"
#include "platform/platform.h"
#include "platform/win32/win32_local.h"
#include "shell/app.h"
#include "shell/engine.h"
#include "texgen/texture.h"
#include "tool/show_session.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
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

int dumpFrames(const std::string& outDir, const std::vector<double>& times, int msaa) {
    EmbeddedImage main = embeddedMainProject();
    const std::vector<uint8_t> image(main.data, main.data + main.size);
    ShowSession session;
    RenderOptions options;
    options.msaa = msaa;
    std::string error;
    if (!openShowSession(session, image, options, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    std::filesystem::create_directories(outDir);
    std::vector<uint8_t> rgba;
    int64_t k = 0;
    for (double time : times) {
        const int64_t last = std::llround(time * 60);
        for (; k <= last; ++k) drawSessionFrame(session, frameClock(k, 60));
        readSessionFrame(session, rgba);
        char name[64];
        std::snprintf(name, sizeof name, "/frame-%g.rgba", time);
        FILE* out = std::fopen((outDir + name).c_str(), "wb");
        if (!out) return 1;
        std::fwrite(rgba.data(), 1, rgba.size(), out);
        std::fclose(out);
    }
    std::printf("%zu frames written to %s\n", times.size(), outDir.c_str());
    return 0;
}

// The soundtrack decoded as the player decodes it, raw 16-bit PCM.
int writePcm(const char* path) {
    const EmbeddedImage mp3 = embeddedSoundtrack();
    std::vector<uint8_t> pcm;
    int rate = 0, channels = 0;
    std::string error;
    if (!decodeSoundtrackPcm(mp3.data, mp3.size, &pcm, &rate, &channels, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    FILE* out = std::fopen(path, "wb");
    if (!out || std::fwrite(pcm.data(), 1, pcm.size(), out) != pcm.size()) return 1;
    std::fclose(out);
    std::printf("pcm %d Hz %d channels %zu frames\n", rate, channels, pcm.size() / (2 * size_t(channels)));
    return 0;
}

int playAudio() {
    const EmbeddedImage mp3 = embeddedSoundtrack();
    std::string error;
    const uint32_t opening = platformMilliseconds();
    AudioStream* stream = audioOpen(mp3.data, mp3.size, &error);
    if (!stream) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    std::printf("opened in %u ms\n", unsigned(platformMilliseconds() - opening));
    audioPlay(stream);  // waits for the decode
    std::printf("playing %u ms after the open\n", unsigned(platformMilliseconds() - opening));
    const uint32_t start = platformMilliseconds();
    for (int i = 0; i <= 4; ++i) {
        while (platformMilliseconds() - start < uint32_t(i) * 500) {
        }
        std::printf("wall %.3f position %.3f\n", (platformMilliseconds() - start) / 1000.0,
                    audioPositionSeconds(stream));
    }
    audioSeek(stream, 1e6);  // past the end: the position stops at the end
    std::printf("length %.3f\n", audioPositionSeconds(stream));
    audioStop(stream);
    audioFree(stream);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::string(argv[1]) == "--audio") return playAudio();
    if (argc >= 2 && std::string(argv[1]) == "--faces") {
        for (int i = 2; i < argc; ++i)
            std::printf("%s: %s\n", argv[i], describeFontFace(argv[i], false, false).c_str());
        return 0;
    }
    if (argc == 3 && std::string(argv[1]) == "--pcm") return writePcm(argv[2]);
    if (argc >= 3 && std::string(argv[1]) == "--frames") {
        std::vector<double> times;
        int msaa = 0, i = 3;
        if (argc >= 5 && std::string(argv[3]) == "--msaa") {
            msaa = std::atoi(argv[4]);
            i = 5;
        }
        for (; i < argc; ++i) times.push_back(std::atof(argv[i]));
        return dumpFrames(argv[2], times, msaa);
    }
    if (argc != 2) {
        std::fprintf(stderr,
                     "usage: brimlight-texdump OUTDIR | --frames OUTDIR [--msaa N] S... | --audio | "
                     "--faces NAME...\n");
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
