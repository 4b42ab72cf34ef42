#include "tool/tool.h"

#include "data/embedded.h"
#include "platform/platform.h"
#include "shell/shell.h"
#include "texgen/workspace.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>

bool CommandArgs::has(const std::string& name) const {
    return std::any_of(options.begin(), options.end(),
                       [&](const auto& o) { return o.first == name; });
}

std::string CommandArgs::get(const std::string& name, const std::string& fallback) const {
    for (const auto& o : options)
        if (o.first == name) return o.second;
    return fallback;
}

bool parseArgs(int argc, char** argv, const std::vector<std::string>& valueless,
               CommandArgs& out, std::string* error) {
    for (int i = 0; i < argc; ++i) {
        std::string a = argv[i];
        if (a.size() > 2 && a.compare(0, 2, "--") == 0) {
            std::string name = a.substr(2);
            if (std::find(valueless.begin(), valueless.end(), name) != valueless.end()) {
                out.options.push_back({name, ""});
            } else if (i + 1 < argc) {
                out.options.push_back({name, argv[++i]});
            } else {
                *error = "option --" + name + " needs a value";
                return false;
            }
        } else if (a == "-o") {
            if (i + 1 >= argc) {
                *error = "option -o needs a value";
                return false;
            }
            out.options.push_back({"o", argv[++i]});
        } else {
            out.positional.push_back(a);
        }
    }
    return true;
}

bool loadImageBytes(const std::string& image, std::vector<uint8_t>& bytes, std::string* error) {
    if (image == "@main" || image == "@loading") {
        EmbeddedImage e = image == "@main" ? embeddedMainProject() : embeddedLoadingProject();
        bytes.assign(e.data, e.data + e.size);
        return true;
    }
    if (!image.empty() && image[0] == '@') {
        *error = "unknown embedded image " + image + " (use @main or @loading)";
        return false;
    }
    std::ifstream in(image, std::ios::binary);
    if (!in) {
        *error = "cannot open " + image;
        return false;
    }
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) {
        *error = "cannot read " + image;
        return false;
    }
    return true;
}

bool startOffscreenEngine(int width, int height, std::string* error, int samples) {
    if (!platformCreateOffscreenContext(width, height, error, samples)) return false;
    shell.windowWidth = width;
    shell.windowHeight = height;
    setInitialGlState();
    return initialiseEngine(error);
}

bool loadCheckedProject(const std::vector<uint8_t>& bytes, ProjectLists& lists,
                        StreamDiagnostics& diag) {
    ProjectStream stream = makeStream(bytes.data(), bytes.size(), &diag);
    loadProject(stream, lists);
    if (!diag.failed && stream.pos != stream.size) {
        diag.failed = true;
        diag.error = std::to_string(stream.size - stream.pos) +
                     " bytes follow the event section at byte " + std::to_string(stream.pos);
    }
    return !diag.failed;
}

int report(int code, const std::string& message) {
    std::fprintf(stderr, "brimlight-tool: %s\n", message.c_str());
    return code;
}

int reportUsage(const std::string& error, const char* usage) {
    if (!error.empty()) report(exitUsage, error);
    std::fprintf(stderr, "%s", usage);
    return exitUsage;
}

int openProjectImage(const std::string& image, ProjectLists& lists, StreamDiagnostics& diag) {
    std::vector<uint8_t> bytes;
    std::string error;
    if (!loadImageBytes(image, bytes, &error)) return report(exitBadInput, error);
    if (!startOffscreenEngine(800, 600, &error)) return report(exitBadInput, error);
    if (!loadCheckedProject(bytes, lists, diag)) return report(exitBadInput, diag.error);
    return exitOk;
}
