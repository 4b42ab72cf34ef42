/*
 * Provides what the commands share: splitting arguments, reading option values, loading a Project
 * image and reporting problems. parseArgs fills a CommandArgs, which optionNumber and
 * optionSamples then query. openProjectImage chains the loading steps: the bytes are fetched
 * first, then the offscreen engine is started, then the Project is loaded with checks, and the
 * first failure ends the chain. Helpers hand failures back as false, most with a message, and
 * report turns a message into stderr output and an exit code.
 */
#include "tool/tool.h"

#include "data/embedded.h"
#include "platform/platform.h"
#include "shell/engine.h"
#include "shell/loading_display.h"
#include "texgen/load_trace.h"
#include "texgen/workspace.h"
#include "timeline/event.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#ifndef _WIN32
#include <unistd.h>
#endif

bool CommandArgs::has(const std::string& name) const {
    return std::any_of(options.begin(), options.end(),
                       [&](const auto& o) { return o.first == name; });
}

// An option given without a value returns its empty string, not the fallback; only has tells a
// bare flag from an absent one.
std::string CommandArgs::get(const std::string& name, const std::string& fallback) const {
    for (const auto& o : options)
        if (o.first == name) return o.second;
    return fallback;
}

bool parseArgs(int argc, char** argv, const std::vector<std::string>& valueless,
               const std::vector<std::string>& valued, CommandArgs& out, std::string* error) {
    auto listed = [](const std::vector<std::string>& names, const std::string& name) {
        return std::find(names.begin(), names.end(), name) != names.end();
    };
    for (int i = 0; i < argc; ++i) {
        const std::string a = argv[i];
        std::string name;
        // Names are stored without dashes, and one dash works like two: "-msaa" and "--msaa" both
        // become "msaa". A lone "-" is positional, while a lone "--" becomes the name "-" and is
        // refused unless that is listed.
        if (a.size() > 2 && a.compare(0, 2, "--") == 0) name = a.substr(2);
        else if (a == "-o") name = "o";
        else if (a.size() > 1 && a[0] == '-') name = a.substr(1);
        else {
            out.positional.push_back(a);
            continue;
        }
        const std::string shown = (name == "o" ? "-" : "--") + name;
        if (!listed(valueless, name) && !listed(valued, name)) {
            *error = "unknown option " + (a.compare(0, 2, "--") == 0 ? a : "-" + name);
            return false;
        }
        // Refusing repeats here keeps names unique in options, so get, which returns the first
        // match, has no second value to overlook.
        if (out.has(name)) {
            *error = "option " + shown + " is given twice";
            return false;
        }
        if (listed(valueless, name)) {
            out.options.push_back({name, ""});
        } else if (i + 1 < argc) {
            // The next argument is taken whatever it looks like, so a value may start with a dash,
            // as in "--start -5".
            out.options.push_back({name, argv[++i]});
        } else {
            *error = "option " + shown + " needs a value";
            return false;
        }
    }
    return true;
}

bool parseNumber(const std::string& text, double& out) {
    // strtod skips leading white space and would accept " 2", so that is refused beforehand.
    if (text.empty() || std::isspace(uint8_t(text[0]))) return false;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    // A non-zero *end means text was left over, as in "2s". The finite test refuses "inf", "nan"
    // and overflow such as "1e999".
    if (*end != 0 || !std::isfinite(v)) return false;
    out = v;
    return true;
}

bool parseNumber(const std::string& text, float& out) {
    double v = 0;
    // A number can fit a double and not a float: "1e39" passes the first test but becomes infinite
    // when narrowed.
    if (!parseNumber(text, v) || !std::isfinite(float(v))) return false;
    out = float(v);
    return true;
}

bool optionNumber(const CommandArgs& args, const std::string& name, double& out) {
    // An absent option counts as success and leaves out as it was, so callers can put their
    // default there first.
    return !args.has(name) || parseNumber(args.get(name), out);
}

bool optionSamples(const CommandArgs& args, int& samples, const char* name) {
    if (!args.has(name)) return true;
    const std::string text = args.get(name);
    // The text itself is compared, so other spellings of an allowed number, such as "04" or "4.0",
    // are refused.
    for (const char* allowed : {"0", "2", "4", "8", "16"})
        if (text == allowed) {
            samples = std::atoi(allowed);
            return true;
        }
    return false;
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
    // A Project image is a few MB; anything far larger is not one (and
    // /dev/zero would never end).
    constexpr size_t maxImageBytes = size_t(64) << 20;
    // Opened without blocking, so that a fifo with no writer cannot stall
    // the command; only a regular file is read.
#ifdef _WIN32
    struct stat info {};
    if (stat(image.c_str(), &info) != 0) {
        *error = "cannot open " + image + ": " + std::strerror(errno);
        return false;
    }
    const bool regular = S_ISREG(info.st_mode);
    FILE* in = regular ? std::fopen(image.c_str(), "rb") : nullptr;
#else
    const int fd = open(image.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *error = "cannot open " + image + ": " + std::strerror(errno);
        return false;
    }
    // Zeroed so that the directory test below reads a defined mode even when fstat fails.
    struct stat info {};
    const bool regular = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    // Non-blocking mode was needed only for the open; it is cleared before the reads.
    if (regular) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    FILE* in = regular ? fdopen(fd, "rb") : nullptr;
    // Once fdopen succeeds the stream owns the descriptor and fclose closes it. Without a stream
    // it has to be closed here.
    if (!in) close(fd);
#endif
    if (!regular) {
        *error = image + (S_ISDIR(info.st_mode) ? " is a directory" : " is not a regular file") +
                 ", not a Project image";
        return false;
    }
    if (!in) {
        *error = "cannot open " + image + ": " + std::strerror(errno);
        return false;
    }
    bytes.clear();
    uint8_t buffer[65536];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, in)) > 0) {
        // Tested before the insert, so bytes never grows past 64 MB, and on what was really read,
        // so a file that grows meanwhile is caught too.
        if (bytes.size() + got > maxImageBytes) {
            std::fclose(in);
            *error = image + " is larger than " + std::to_string(maxImageBytes >> 20) +
                     " MB, more than any Project image";
            return false;
        }
        bytes.insert(bytes.end(), buffer, buffer + got);
    }
    const bool failed = std::ferror(in);
    // Saved before fclose, which may overwrite errno.
    const int code = errno;
    std::fclose(in);
    if (failed) {
        *error = "cannot read " + image + ": " + std::strerror(code);
        return false;
    }
    return true;
}

bool startOffscreenEngine(int width, int height, std::string* error, int samples) {
    if (!platformCreateOffscreenContext(width, height, error, samples)) return false;
    setWindowSize(width, height);
    return initialiseEngine(error);
}

bool loadCheckedProject(const std::vector<uint8_t>& bytes, ProjectLists& lists,
                        StreamDiagnostics& diag) {
    ProjectStream stream = makeStream(bytes.data(), bytes.size(), &diag);
    // diag belongs to the caller, so its address is registered only for the duration of the load
    // and withdrawn afterwards.
    setOutOfMemoryPlace("brimlight-tool", &diag);
    loadProjectWithDisplay(stream, lists);
    if (stream.cancelled) std::exit(0);  // Escape during the loading display
    setOutOfMemoryPlace("brimlight-tool", nullptr);
    // This check and the next run only while nothing has failed, so the first problem found is the
    // one reported.
    if (!diag.failed && loadTrace.writeError) {
        diag.failed = true;
        diag.error = std::string("cannot write the load trace ") + loadTrace.path + ": " +
                     std::strerror(loadTrace.writeError);
    }
    // A sound image is consumed exactly. With 1000 bytes and the stream at 990, the load fails
    // with "10 bytes follow the event section at byte 990".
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
    // An empty error prints the usage alone, but the exit code is exitUsage either way.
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
