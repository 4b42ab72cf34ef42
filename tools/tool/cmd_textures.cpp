// brimlight-tool textures IMAGE OUTDIR: writes every texture of a Project as
// the RGBA8 pixels its GL texture holds.
#include "platform/gl.h"
#include "texgen/texture.h"
#include "tool/png_write.h"
#include "tool/progress.h"
#include "tool/tool.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

// Level 0 of the texture as it was uploaded, row 0 first.
static bool readTexture(const TextureNode& node, std::vector<uint8_t>& pixels, std::string* error) {
    glBindTexture(GL_TEXTURE_2D, node.glName);
    GLint width = 0, height = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    // glGetTexImage writes as many pixels as the GL level holds, so a texture larger than
    // node.size would run past the buffer sized below, and a smaller one would leave zeros in it.
    if (width != node.size || height != node.size) {
        *error = "texture (" + std::to_string(node.textureId) + ", " + std::to_string(node.subId) +
                 ") holds " + std::to_string(width) + "x" + std::to_string(height) +
                 " pixels, not " + std::to_string(node.size);
        return false;
    }
    // Four bytes a pixel, multiplied as size_t: a size of 256 gives 262144 bytes. The caller's
    // vector is reused from texture to texture.
    pixels.assign(size_t(node.size) * node.size * 4, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return true;
}

int commandTextures(int argc, char** argv) {
    CommandArgs args;
    std::string error;
    if (!parseArgs(argc, argv, {}, {}, args, &error) || args.positional.size() != 2 ||
        !args.options.empty()) {
        return reportUsage(error, "usage: brimlight-tool textures IMAGE OUTDIR\n");
    }
    const std::string outDir = args.positional[1];
    ProjectLists lists;
    StreamDiagnostics diag;
    if (int code = openProjectImage(args.positional[0], lists, diag)) return code;
    std::error_code ec;
    // A directory that already exists is no error here; the second test catches a path where no
    // directory stands afterwards.
    std::filesystem::create_directories(outDir, ec);
    if (ec || !std::filesystem::is_directory(outDir))
        return report(exitBadInput, "cannot create directory " + outDir);

    int written = 0, count = 0, done = 0;
    // The list carries no length, so it is walked once beforehand to give the progress display its
    // total.
    for (TextureNode* node = lists.textures; node; node = node->next) ++count;
    Progress progress = startProgress("textures");
    std::vector<uint8_t> pixels;
    for (TextureNode* node = lists.textures; node; node = node->next) {
        // Counted before the duplicate test, so skipped nodes advance the progress too and it ends
        // at count, while written may stay lower.
        updateProgress(progress, ++done, count);
        // A key made twice: only the texture lookups find is written.
        if (findTexture(node->textureId, node->subId, lists.textures) != node) continue;
        // The first failure ends the command; files written before it stay in the directory.
        if (!readTexture(*node, pixels, &error)) return report(exitBadInput, error);
        const std::string path = outDir + "/texture-" + std::to_string(node->textureId) + "-" +
                                 std::to_string(node->subId) + ".png";
        if (!writePng(path, node->size, node->size, pixels.data(), &error))
            return report(exitBadInput, error);
        ++written;
    }
    std::printf("%d textures written to %s\n", written, outDir.c_str());
    for (const std::string& w : diag.warnings) std::printf("warning: %s\n", w.c_str());
    return exitOk;
}
