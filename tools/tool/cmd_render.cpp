// brimlight-tool render: plays a Project frame by frame exactly as the
// player would, with the clock advanced by 1/fps per frame, and writes PNG
// frames, an MP4, or frame-time statistics.
#include "platform/gl.h"
#include "shell/shell.h"
#include "timeline/event.h"
#include "tool/frame_writer.h"
#include "tool/png_write.h"
#include "tool/progress.h"
#include "tool/show_session.h"
#include "tool/tool.h"
#include "tool/video_pipe.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <vector>

static const char* renderUsage =
    "usage: brimlight-tool render IMAGE [--time S | --from S --to S] [--fps N] [--size WxH]\n"
    "                             [--aspect W:H] [--loading-progress P] [--msaa N] [--bench]\n"
    "                             -o OUT\n"
    "  OUT is a .png file, a pattern with one %d (e.g. frame-%05d.png) for a range,\n"
    "  or a .mp4 file (needs ffmpeg). --bench prints frame times and needs no -o.\n"
    "  --msaa N draws with N samples per pixel (antialiased edges; 0: off).\n";

static int usageError(const std::string& message) {
    if (!message.empty()) std::fprintf(stderr, "brimlight-tool: %s\n", message.c_str());
    std::fputs(renderUsage, stderr);
    return exitUsage;
}

static bool endsWith(const std::string& s, const std::string& suffix) {
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Checks that pattern holds exactly one integer conversion (%d or %0Nd) and
// no other conversions; %% stands for a percent sign.
static bool validFramePattern(const std::string& pattern) {
    int conversions = 0;
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '%') continue;
        if (i + 1 < pattern.size() && pattern[i + 1] == '%') {
            ++i;
            continue;
        }
        size_t j = i + 1;
        while (j < pattern.size() && std::isdigit(uint8_t(pattern[j])) && j - i <= 2) ++j;
        if (j >= pattern.size() || pattern[j] != 'd') return false;
        ++conversions;
        i = j;
    }
    return conversions == 1;
}

static std::string framePath(const std::string& pattern, int64_t n) {
    std::string out;
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '%') {
            out += pattern[i];
            continue;
        }
        if (pattern[i + 1] == '%') {
            out += '%';
            ++i;
            continue;
        }
        size_t j = i + 1;
        int width = 0;
        while (std::isdigit(uint8_t(pattern[j]))) width = width * 10 + (pattern[j++] - '0');
        char number[48];
        std::snprintf(number, sizeof number, "%0*lld", std::min(width, 20), static_cast<long long>(n));
        out += number;
        i = j;
    }
    return out;
}

static void printBench(const std::vector<double>& ms, const std::vector<int32_t>& clocks) {
    if (ms.empty()) return;
    std::vector<double> sorted = ms;
    std::sort(sorted.begin(), sorted.end());
    auto at = [&](double q) { return sorted[std::min(sorted.size() - 1, size_t(q * sorted.size()))]; };
    // The slowest whole second of show time by total render time.
    std::vector<double> perSecond;
    for (size_t i = 0; i < ms.size(); ++i) {
        size_t second = size_t(std::max(0, clocks[i]) / 100);
        if (perSecond.size() <= second) perSecond.resize(second + 1, 0.0);
        perSecond[second] += ms[i];
    }
    size_t slowest = size_t(std::max_element(perSecond.begin(), perSecond.end()) - perSecond.begin());
    std::printf("frames %zu\nmin %.3f ms\nmedian %.3f ms\np99 %.3f ms\nmax %.3f ms\n", ms.size(),
                sorted.front(), at(0.5), at(0.99), sorted.back());
    std::printf("median fps %.1f\nslowest second %zu..%zu s (%.1f ms of rendering)\n",
                1000.0 / at(0.5), slowest, slowest + 1, perSecond[slowest]);
}

int commandRender(int argc, char** argv) {
    CommandArgs args;
    std::string error;
    if (!parseArgs(argc, argv, {"bench"},
                   {"time", "from", "to", "fps", "size", "aspect", "o", "loading-progress", "msaa"},
                   args,
                   &error))
        return usageError(error);
    if (args.positional.size() != 1) return usageError("render needs exactly one IMAGE");

    RenderOptions options;
    double fps = 60;
    auto number = [&](const char* name, double& out) {
        if (!args.has(name)) return true;
        char* end = nullptr;
        std::string text = args.get(name);
        out = std::strtod(text.c_str(), &end);
        return end && *end == 0 && !text.empty() && std::isfinite(out);
    };
    double time = 0, from = 0, to = 0, loadingProgress = 0;
    if (!number("fps", fps) || fps <= 0 || fps > 1000) return usageError("--fps wants a number above 0 and at most 1000");
    if (!number("time", time) || !number("from", from) || !number("to", to) ||
        !number("loading-progress", loadingProgress))
        return usageError("times are numbers of seconds");
    if (args.has("size") && !parseSize(args.get("size"), options.width, options.height))
        return usageError("--size wants WxH, each 16..8192, e.g. 1280x720");
    if (args.has("aspect") && !parseAspect(args.get("aspect"), options.monitorAspect))
        return usageError("--aspect wants W:H, e.g. 16:9");
    double msaa = 0;
    if (!number("msaa", msaa) || !(msaa == 0 || msaa == 1 || msaa == 2 || msaa == 4 || msaa == 8 ||
                                   msaa == 16))
        return usageError("--msaa wants 0, 2, 4, 8 or 16 samples per pixel");
    options.msaa = int(msaa);
    const bool bench = args.has("bench");
    const bool hasTime = args.has("time"), hasRange = args.has("from") || args.has("to");
    const bool loadingMode = args.has("loading-progress");
    if (hasTime && hasRange) return usageError("give --time or --from/--to, not both");
    if (hasRange && !(args.has("from") && args.has("to"))) return usageError("--from needs --to");
    if (hasRange && to < from) return usageError("--to is before --from");
    if (time < 0 || from < 0) return usageError("times start at 0");
    if (loadingMode && (loadingProgress < 0 || loadingProgress > 1))
        return usageError("--loading-progress is between 0 and 1");
    const std::string out = args.get("o");
    if (!bench && out.empty()) return usageError("render needs -o OUT");
    const bool video = endsWith(out, ".mp4");
    if (!out.empty() && !video && !endsWith(out, ".png"))
        return usageError("OUT must end in .png or .mp4: " + out);
    const bool single = hasTime || loadingMode;
    if (!bench && !video && !single && !validFramePattern(out))
        return usageError("a range of frames needs OUT with one %d, e.g. frame-%05d.png");

    // The folder of OUT exists before the work, not after it.
    if (!bench) {
        const std::filesystem::path folder = std::filesystem::path(out).parent_path();
        std::error_code ec;
        if (!folder.empty()) std::filesystem::create_directories(folder, ec);
        if (ec) return report(exitBadInput, "cannot create " + folder.string() + ": " + ec.message());
    }

    std::vector<uint8_t> image;
    if (!loadImageBytes(args.positional[0], image, &error)) return report(exitBadInput, error);
    options.loadingShowOnly = loadingMode;
    ShowSession session;
    if (!openShowSession(session, image, options, &error)) return report(exitBadInput, error);

    // The frames to play and the ones to write: show frame k is at clock
    // frameClock(k, fps); the loading display's repaints are listed.
    int64_t first = 0, last = 0;
    std::vector<int32_t> loadingClocks;
    if (loadingMode) {
        // The loading display repaints about every 100 ms of loading.
        int32_t target = int32_t(std::nearbyint(loadingProgress * 1000));
        for (int32_t t = 0; t < target; t += 10) loadingClocks.push_back(t);
        loadingClocks.push_back(target);
        first = last = int64_t(loadingClocks.size()) - 1;
    } else {
        // Nothing plays after the show ends: times past it are refused.
        const double endSeconds = showEndClock(*session.playing) / 100.0;
        const int64_t endFrame = int64_t(std::floor(endSeconds * fps + 1e-9));
        char end[64];
        std::snprintf(end, sizeof end, "the show ends at %.2f s", endSeconds);
        if (hasTime) {
            if (time * fps > double(endFrame) + 0.5)
                return report(exitBadInput, "--time " + args.get("time") + " is past the end: " + end);
            first = last = std::llround(time * fps);
        } else if (hasRange) {
            if (from * fps > double(endFrame) + 1e-9 || to * fps > double(endFrame) + 1 - 1e-9)
                return report(exitBadInput, "--from " + args.get("from") + " --to " +
                                                args.get("to") + " reaches past the end: " + end);
            first = int64_t(std::ceil(from * fps - 1e-9));
            last = int64_t(std::floor(to * fps + 1e-9));
            if (last < first)
                return report(exitBadInput, "no frame lies between --from and --to at this --fps");
        } else {
            first = 0;
            last = endFrame;
        }
    }

    VideoPipe pipe;
    if (video && !bench &&
        !openVideoPipe(pipe, out, options.width, options.height, fps, double(first) / fps, &error))
        return report(exitBadInput, error);

    // A range of PNG files is encoded on worker threads, in frame order.
    FrameWriter frames;
    const bool pngRange = !bench && !video && !single;
    if (pngRange) openFrameWriter(frames, options.width, options.height, frameWriterThreads());

    Progress progress = startProgress(bench ? "frames timed" : "frames");
    std::vector<double> frameMs;
    std::vector<int32_t> benchClocks;
    std::vector<uint8_t> rgba;
    clearQuitRequest();
    const int64_t total = last + 1;
    for (int64_t k = 0; k < total; ++k) {
        auto t0 = std::chrono::steady_clock::now();
        const int32_t clock = loadingMode ? loadingClocks[size_t(k)] : frameClock(k, fps);
        drawSessionFrame(session, clock);
        if (bench) {
            glFinish();
            frameMs.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
            benchClocks.push_back(clock);
        }
        if (!bench && k >= first) {
            readSessionFrame(session, rgba);
            if (video) {
                if (!writeVideoFrame(pipe, rgba.data(), rgba.size())) {
                    closeVideoPipe(pipe, &error);
                    return report(exitBadInput, error);
                }
            } else if (pngRange) {
                if (!queueFrame(frames, framePath(out, k - first), rgba.data(), &error)) {
                    closeFrameWriter(frames, nullptr);
                    return report(exitBadInput, error);
                }
            } else if (!writePng(out, options.width, options.height, rgba.data(), &error)) {
                return report(exitBadInput, error);
            }
        }
        updateProgress(progress, k + 1, total, clock / 100.0);
        // The player stops after the frame in which the show ended.
        if (shell.input.quitRequested && !single) break;
    }
    if (video && !bench && !closeVideoPipe(pipe, &error)) return report(exitBadInput, error);
    if (pngRange && !closeFrameWriter(frames, &error)) return report(exitBadInput, error);
    if (bench) printBench(frameMs, benchClocks);
    return exitOk;
}
