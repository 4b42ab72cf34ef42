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

// Turns a command line into a request, the request into a plan of frames, and the plan into PNG
// files, a video or timings. parseRender settles the output mode, and planFrames needs the opened
// session because the end of the show limits the frames. renderFrames then plays from frame 0 even
// when output starts later, since the session is advanced one frame after another. Each step
// returns early with a message, so later ones can rely on checked values, above all on the frame
// pattern.
static const char* renderUsage =
    "usage: brimlight-tool render IMAGE [--time S | --from S --to S] [--fps N] [--size WxH]\n"
    "                             [--aspect W:H] [--loading-progress P] [--msaa N] [--aniso N] [--bench]\n"
    "                             -o OUT\n"
    "  OUT is a .png file, a pattern with one %d (e.g. frame-%05d.png) for a range,\n"
    "  or a .mp4 file (needs ffmpeg). --bench prints frame times and needs no -o.\n"
    "  --msaa N draws with N samples per pixel (antialiased edges; 0: off).\n"
    "  --aniso N filters textures anisotropically with up to N samples (2..16; 0: off).\n";

// Returns the exit code so that a check can report and leave in one statement. An empty message
// prints the usage alone.
static int usageError(const std::string& message) {
    if (!message.empty()) std::fprintf(stderr, "brimlight-tool: %s\n", message.c_str());
    std::fputs(renderUsage, stderr);
    return exitUsage;
}

// The length is compared first; without that the unsigned subtraction would wrap for a string
// shorter than the suffix.
static bool endsWith(const std::string& s, const std::string& suffix) {
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Checks that pattern holds exactly one integer conversion (%d or %0Nd) and
// no other conversions; %% stands for a percent sign.
static bool validFramePattern(const std::string& pattern) {
    int conversions = 0;
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '%') continue;
        // Both signs are skipped together, so the second is not taken for the start of a
        // conversion: "100%%-%d.png" holds one conversion.
        if (i + 1 < pattern.size() && pattern[i + 1] == '%') {
            ++i;
            continue;
        }
        // At most two width digits are taken. "%05d" passes, while "%123d" stops at the 3, which
        // is not a d, and is refused.
        size_t j = i + 1;
        while (j < pattern.size() && std::isdigit(uint8_t(pattern[j])) && j - i <= 2) ++j;
        if (j >= pattern.size() || pattern[j] != 'd') return false;
        ++conversions;
        i = j;
    }
    return conversions == 1;
}

// Expands the pattern by hand instead of giving user text to printf as a format. It looks past
// each percent sign without bounds checks, so the pattern must have passed validFramePattern.
// "frame-%05d.png" with n = 12 gives frame-00012.png.
static std::string framePath(const std::string& pattern, int64_t n) {
    std::string image, out;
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
        // The width is capped at 20 so that the number fits the buffer; "%99d" pads to 20 digits.
        // Padding is with zeros even for "%5d".
        std::snprintf(number, sizeof number, "%0*lld", std::min(width, 20), static_cast<long long>(n));
        out += number;
        // Leaves i on the d; the loop's own step then moves past it.
        i = j;
    }
    return out;
}

// The two lists run in parallel, one entry per timed frame, so clocks must be at least as long as
// ms.
static void printBench(const std::vector<double>& ms, const std::vector<int32_t>& clocks) {
    if (ms.empty()) return;
    std::vector<double> sorted = ms;
    std::sort(sorted.begin(), sorted.end());
    // Picks an actual sample, with no interpolation: for 150 frames the median is index 75 and p99
    // is index 148 (148.5 cut down). The min keeps the index inside the list.
    auto at = [&](double q) { return sorted[std::min(sorted.size() - 1, size_t(q * sorted.size()))]; };
    // The slowest whole second of show time by total render time.
    std::vector<double> perSecond;
    for (size_t i = 0; i < ms.size(); ++i) {
        // Clocks are hundredths of a second, so 250 falls in second 2. A negative clock counts
        // towards second 0.
        size_t second = size_t(std::max(0, clocks[i]) / 100);
        if (perSecond.size() <= second) perSecond.resize(second + 1, 0.0);
        perSecond[second] += ms[i];
    }
    // The list cannot be empty here, as ms has at least one entry. On a tie the earlier second
    // wins.
    size_t slowest = size_t(std::max_element(perSecond.begin(), perSecond.end()) - perSecond.begin());
    std::printf("frames %zu\nmin %.3f ms\nmedian %.3f ms\np99 %.3f ms\nmax %.3f ms\n", ms.size(),
                sorted.front(), at(0.5), at(0.99), sorted.back());
    std::printf("median fps %.1f\nslowest second %zu..%zu s (%.1f ms of rendering)\n",
                1000.0 / at(0.5), slowest, slowest + 1, perSecond[slowest]);
}

namespace {

// What the command line asks for.
struct RenderRequest {
    RenderOptions options;
    double fps = 60;
    double time = 0, from = 0, to = 0, loadingProgress = 0;
    bool hasTime = false, hasRange = false, loadingMode = false;
    bool bench = false, video = false;
    std::string image, out;
    std::string timeText, fromText, toText;  // as given, for messages
    bool single() const { return hasTime || loadingMode; }
    // Also true when no times are given at all: the whole show is then a range, and OUT needs a
    // frame pattern.
    bool pngRange() const { return !bench && !video && !single(); }
};

// The frames to play, 0 .. last, and the first of them to write or time.
struct FramePlan {
    int64_t first = 0, last = 0;
    // The loading display's repaints, in loading mode.
    std::vector<int32_t> loadingClocks;
    int32_t clock(int64_t k, double fps) const {
        // An empty list means show mode. In loading mode planFrames stores at least one clock, and
        // k must not go past plan.last.
        return loadingClocks.empty() ? frameClock(k, fps) : loadingClocks[size_t(k)];
    }
};

// Reads and checks the command line; exitOk, or exitUsage after the message.
int parseRender(int argc, char** argv, RenderRequest& r) {
    CommandArgs args;
    std::string error;
    if (!parseArgs(argc, argv, {"bench"},
                   {"time", "from", "to", "fps", "size", "aspect", "o", "loading-progress", "msaa", "aniso"},
                   args, &error))
        return usageError(error);
    if (args.positional.size() != 1) return usageError("render needs exactly one IMAGE");
    r.image = args.positional[0];
    if (!optionNumber(args, "fps", r.fps) || r.fps <= 0 || r.fps > 1000)
        return usageError("--fps wants a number above 0 and at most 1000");
    if (!optionNumber(args, "time", r.time) || !optionNumber(args, "from", r.from) ||
        !optionNumber(args, "to", r.to) ||
        !optionNumber(args, "loading-progress", r.loadingProgress))
        return usageError("times are numbers of seconds");
    if (args.has("size") && !parseSize(args.get("size"), r.options.width, r.options.height))
        return usageError("--size wants WxH, each 16..8192, e.g. 1280x720");
    if (args.has("aspect") && !parseAspect(args.get("aspect"), r.options.monitorAspect))
        return usageError("--aspect wants W:H, e.g. 16:9");
    if (!optionSamples(args, r.options.msaa)) return usageError(samplesRule);
    if (!optionSamples(args, r.options.aniso, "aniso")) return usageError(anisoRule);
    r.bench = args.has("bench");
    r.hasTime = args.has("time");
    // Either option sets the range, so that half a range is caught below instead of being taken
    // for the whole show.
    r.hasRange = args.has("from") || args.has("to");
    r.loadingMode = args.has("loading-progress");
    r.timeText = args.get("time");
    r.fromText = args.get("from");
    r.toText = args.get("to");
    if (r.hasTime && r.hasRange) return usageError("give --time or --from/--to, not both");
    if (r.hasRange && !(args.has("from") && args.has("to"))) return usageError("--from needs --to");
    if (r.hasRange && r.to < r.from) return usageError("--to is before --from");
    // A negative --to needs no test of its own: it is not below --from, and --from is not below 0.
    if (r.time < 0 || r.from < 0) return usageError("times start at 0");
    if (r.loadingMode && (r.loadingProgress < 0 || r.loadingProgress > 1))
        return usageError("--loading-progress is between 0 and 1");
    r.out = args.get("o");
    if (!r.bench && r.out.empty()) return usageError("render needs -o OUT");
    r.video = endsWith(r.out, ".mp4");
    if (!r.out.empty() && !r.video && !endsWith(r.out, ".png"))
        return usageError("OUT must end in .png or .mp4: " + r.out);
    // pngRange() reads bench, video, hasTime and loadingMode, so this check has to come after all
    // four are set.
    if (r.pngRange() && !validFramePattern(r.out))
        return usageError("a range of frames needs OUT with one %d, e.g. frame-%05d.png");
    r.options.loadingShowOnly = r.loadingMode;
    return exitOk;
}

// Show frame k is at clock frameClock(k, fps); nothing plays after the
// show ends, so times past it are refused. False with a message.
bool planFrames(const RenderRequest& r, const ProjectLists& show, FramePlan& plan,
                std::string* error) {
    if (r.loadingMode) {
        // The loading display repaints about every 100 ms of loading.
        const int32_t target = int32_t(std::nearbyint(r.loadingProgress * 1000));
        // Clocks step by 10 hundredths up to the target, which is added once on its own. Progress
        // 0.025 gives target 25 and clocks 0, 10, 20, 25, of which only the last is written;
        // progress 0 gives just 0.
        for (int32_t t = 0; t < target; t += 10) plan.loadingClocks.push_back(t);
        plan.loadingClocks.push_back(target);
        plan.first = plan.last = int64_t(plan.loadingClocks.size()) - 1;
        return true;
    }
    const double fps = r.fps;
    const double endSeconds = showEndClock(show) / 100.0;
    // The last whole frame not after the end: 12.34 s at 60 fps is 740.4, so frame 740. The 1e-9
    // guards against a product that lands just under a whole number.
    const int64_t endFrame = int64_t(std::floor(endSeconds * fps + 1e-9));
    char end[64];
    std::snprintf(end, sizeof end, "the show ends at %.2f s", endSeconds);
    if (r.hasTime) {
        if (r.time * fps > double(endFrame) + 0.5) {
            *error = "--time " + r.timeText + " is past the end: " + end;
            return false;
        }
        plan.first = plan.last = std::llround(r.time * fps);
    } else if (r.hasRange) {
        // --to may lie anywhere before the next frame, as it is rounded down later. With end frame
        // 740, a --to at 740.9 frames passes and one at 741 is refused.
        if (r.from * fps > double(endFrame) + 1e-9 || r.to * fps > double(endFrame) + 1 - 1e-9) {
            *error = "--from " + r.fromText + " --to " + r.toText + " reaches past the end: " + end;
            return false;
        }
        // Rounds inwards, so only frames within the range count: 0.01 to 0.05 s at 60 fps is 0.6
        // to 3, giving frames 1 to 3. A range of 0.001 to 0.01 s gives first 1 and last 0, which
        // the next check refuses.
        plan.first = int64_t(std::ceil(r.from * fps - 1e-9));
        plan.last = int64_t(std::floor(r.to * fps + 1e-9));
        if (plan.last < plan.first) {
            *error = "no frame lies between --from and --to at this --fps";
            return false;
        }
    } else {
        plan.first = 0;
        plan.last = endFrame;
    }
    return true;
}

// Plays the planned frames and writes (or times) the ones from plan.first.
int renderFrames(const RenderRequest& r, const FramePlan& plan, ShowSession& session) {
    std::string error;
    const int width = r.options.width, height = r.options.height;
    VideoPipe pipe;
    // The last number passed is the show time in seconds of the first written frame: frame 120 at
    // 60 fps gives 2.0.
    if (r.video && !r.bench &&
        !openVideoPipe(pipe, r.out, width, height, r.fps, double(plan.first) / r.fps, &error))
        return report(exitBadInput, error);

    // A range of PNG files is encoded on worker threads, in frame order.
    FrameWriter frames;
    const bool pngRange = r.pngRange();
    if (pngRange) openFrameWriter(frames, width, height, frameWriterThreads());

    Progress progress = startProgress(r.bench ? "frames timed" : "frames");
    std::vector<double> frameMs;
    std::vector<int32_t> benchClocks;
    std::vector<uint8_t> rgba;
    // A request left over from before would end a range after its first frame. Single-frame modes
    // ignore the request in the loop, so they still reach the one frame they write.
    clearQuitRequest();
    const int64_t total = plan.last + 1;
    for (int64_t k = 0; k < total; ++k) {
        auto t0 = std::chrono::steady_clock::now();
        const int32_t clock = plan.clock(k, r.fps);
        drawSessionFrame(session, clock);
        if (r.bench) {
            // OpenGL may return before the drawing is done; without waiting here the time would
            // cover little more than issuing the calls.
            glFinish();
            frameMs.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
            benchClocks.push_back(clock);
        }
        if (!r.bench && k >= plan.first) {
            readSessionFrame(session, rgba);
            if (r.video) {
                if (!writeVideoFrame(pipe, rgba.data(), rgba.size())) {
                    // writeVideoFrame gives no text of its own, so the message is asked for when
                    // the pipe is closed.
                    closeVideoPipe(pipe, &error);
                    return report(exitBadInput, error);
                }
            } else if (pngRange) {
                // Files are numbered from 0 whatever the start: a range from frame 120 begins with
                // number 0.
                if (!queueFrame(frames, framePath(r.out, k - plan.first), rgba.data(), &error)) {
                    // The null keeps the message from queueFrame, which is the one to report.
                    closeFrameWriter(frames, nullptr);
                    return report(exitBadInput, error);
                }
            } else if (!writePng(r.out, width, height, rgba.data(), &error)) {
                return report(exitBadInput, error);
            }
        }
        updateProgress(progress, k + 1, total, clock / 100.0);
        // The player stops after the frame in which the show ended.
        if (shell.input.quitRequested && !r.single()) break;
    }
    // Closing can still fail after every frame was handed over, so success is reported only once
    // it has worked.
    if (r.video && !r.bench && !closeVideoPipe(pipe, &error)) return report(exitBadInput, error);
    if (pngRange && !closeFrameWriter(frames, &error)) return report(exitBadInput, error);
    if (r.bench) printBench(frameMs, benchClocks);
    return exitOk;
}

}  // namespace

int commandRender(int argc, char** argv) {
    RenderRequest r;
    if (int code = parseRender(argc, argv, r)) return code;

    // The folder of OUT exists before the work, not after it.
    if (!r.bench) {
        // A bare name such as out.png has an empty parent path; nothing is created then and ec
        // stays clear. A bench run skips this, as it writes no file and may have no OUT.
        const std::filesystem::path folder = std::filesystem::path(r.out).parent_path();
        std::error_code ec;
        if (!folder.empty()) std::filesystem::create_directories(folder, ec);
        if (ec) return report(exitBadInput, "cannot create " + folder.string() + ": " + ec.message());
    }

    std::string error;
    std::vector<uint8_t> image;
    if (!loadImageBytes(r.image, image, &error)) return report(exitBadInput, error);
    ShowSession session;
    if (!openShowSession(session, image, r.options, &error)) return report(exitBadInput, error);
    FramePlan plan;
    if (!planFrames(r, *session.playing, plan, &error)) return report(exitBadInput, error);
    return renderFrames(r, plan, session);
}
