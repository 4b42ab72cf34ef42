// The benchmark runner: every benchmark, then one table of all results in
// which the measurements that have a yardstick carry their ratio beside it:
//
// - per-pixel texture operators at 1024 against the plain 1024 x 1024 copy
//   (target: at most 3 times the copy);
// - operators that have a literal form (the search and noise operators)
//   against that form, timed in the same run;
// - loads on all threads against the same load on one thread (targets:
//   the main Project's texture section at least 8 times faster, and its
//   first load in a fresh process under 80 ms);
// - the main show's frames at three window sizes: median, 99th percentile
//   and the slowest second (targets: p99 within a 60 fps frame, 30 fps at
//   1920 x 1080, and no second of show taking over a second to render);
// - stretches of frames (the tunnel): wall and CPU time per frame.
//
// With --benchmark_format the library's own reporters are used instead.
// --texture_threads=N runs the texture operators on N threads (default: all
// cores; the load benchmarks choose their own).
#include "texgen/parallel.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Result {
    std::string name;
    std::string key;  // the name without the run options the library appends
    double realNs = 0, cpuNs = 0;  // per iteration
    int64_t iterations = 0;
    std::string error;
    std::map<std::string, double> counters;
};

bool startsWith(const std::string& s, const std::string& prefix) {
    return s.compare(0, prefix.size(), prefix) == 0;
}
bool endsWith(const std::string& s, const std::string& suffix) {
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Drops the "/iterations:N", "/min_time:T" and similar parts of a name.
std::string runKey(const std::string& name) {
    std::string key;
    size_t from = 0;
    while (from <= name.size()) {
        size_t to = name.find('/', from);
        if (to == std::string::npos) to = name.size();
        const std::string part = name.substr(from, to - from);
        bool option = false;
        for (const char* o : {"iterations:", "min_time:", "repeats:", "real_time", "process_time",
                              "manual_time"})
            option = option || startsWith(part, o);
        if (!option) key += (key.empty() ? "" : "/") + part;
        from = to + 1;
    }
    return key;
}

std::string formatTime(double ns) {
    char text[32];
    if (ns >= 1e9) std::snprintf(text, sizeof text, "%.2f s", ns / 1e9);
    else if (ns >= 1e6) std::snprintf(text, sizeof text, "%.2f ms", ns / 1e6);
    else if (ns >= 1e3) std::snprintf(text, sizeof text, "%.1f us", ns / 1e3);
    else std::snprintf(text, sizeof text, "%.0f ns", ns);
    return text;
}

// Operator cases timed against their literal form, or left without a
// target when none was timed: the search and noise operators.
bool searchOrNoise(const std::string& operatorCase) {
    for (const char* name : {"CellMosaic", "CellDistance", "DirectionalBlur", "ScatterShapes",
                             "Noise", "FractalNoise"})
        if (startsWith(operatorCase, name)) return true;
    return false;
}

struct Comparison {
    std::string against;  // what the ratio is taken against
    std::string ratio;
    std::string target;
    std::string met;  // "yes", "NO" or empty without a target
};

class TableReporter : public benchmark::BenchmarkReporter {
public:
    bool ReportContext(const Context& context) override {
        PrintBasicContext(&GetErrorStream(), context);
        return true;
    }

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration) continue;
            Result r;
            r.name = run.benchmark_name();
            r.key = runKey(r.name);
            r.iterations = run.iterations;
            if (run.error_occurred) r.error = run.error_message;
            if (run.iterations > 0) {
                r.realNs = run.real_accumulated_time / double(run.iterations) * 1e9;
                r.cpuNs = run.cpu_accumulated_time / double(run.iterations) * 1e9;
            }
            for (const auto& [name, counter] : run.counters) r.counters[name] = counter.value;
            std::fprintf(stderr, "  %-60s %s\n", r.name.c_str(),
                         r.error.empty() ? formatTime(r.realNs).c_str() : r.error.c_str());
            results.push_back(std::move(r));
        }
    }

    void Finalize() override { printTable(); }

private:
    std::vector<Result> results;

    const Result* find(const std::string& name) const {
        for (const Result& r : results)
            if (r.key == name && r.error.empty()) return &r;
        return nullptr;
    }
    const Result* findSuffix(const std::string& suffix) const {
        for (const Result& r : results)
            if (endsWith(r.key, suffix) && r.error.empty()) return &r;
        return nullptr;
    }

    static std::string times(double ratio) {
        char text[32];
        std::snprintf(text, sizeof text, "%.2fx", ratio);
        return text;
    }

    Comparison compare(const Result& r) const {
        Comparison c;
        if (!r.error.empty()) return c;
        const std::string opPrefix = "runTexgenOperator/";
        const std::string& key = r.key;
        if (key == "BM_Copy1024") {
            c.against = "(the yardstick)";
        } else if (startsWith(key, opPrefix) && endsWith(key, "/1024")) {
            const std::string operatorCase =
                key.substr(opPrefix.size(), key.size() - opPrefix.size() - 5);
            const Result* literal = findSuffix("/" + operatorCase + "_literal/1024");
            const Result* copy = find("BM_Copy1024");
            if (literal) {
                c.against = "literal form";
                c.ratio = times(literal->realNs / r.realNs) + " faster";
            } else if (searchOrNoise(operatorCase)) {
                c.against = "(no literal form timed)";
            } else if (copy) {
                c.against = "1024 copy";
                c.ratio = times(r.realNs / copy->realNs);
                c.target = "<= 3x";
                c.met = r.realNs <= 3 * copy->realNs ? "yes" : "NO";
            }
        } else if (startsWith(key, "BM_FirstLoad/")) {
            // A fresh process's first load: its page faults, the kernel's
            // share of its CPU time and a second load in the same process.
            auto counter = [&](const char* name) {
                auto it = r.counters.find(name);
                return it == r.counters.end() ? -1.0 : it->second;
            };
            char text[160];
            std::snprintf(text, sizeof text, "%.0f page faults, %.0f%% kernel CPU, again %.1f ms",
                          counter("page_faults"), 100 * counter("kernel_cpu_share"),
                          counter("repeat_ms"));
            c.against = "(fresh process)";
            c.ratio = text;
            if (endsWith(key, "/threads:0")) {
                c.target = "< 80 ms";
                c.met = r.realNs < 80e6 ? "yes" : "NO";
            }
        } else if (key.find("/threads:") != std::string::npos && !endsWith(key, "/threads:1")) {
            // The same benchmark on one thread.
            const std::string base = key.substr(0, key.rfind("/threads:"));
            if (const Result* one = find(base + "/threads:1")) {
                c.against = "one thread";
                c.ratio = times(one->realNs / r.realNs) + " faster";
                if (base == "BM_LoadTextures/main") {
                    c.target = ">= 8x";
                    c.met = one->realNs >= 8 * r.realNs ? "yes" : "NO";
                    // What bounds a missed target: the uploads, which only
                    // the GL thread can make, against the time 8x allows.
                    auto upload = r.counters.find("upload_ms");
                    auto megabytes = r.counters.find("upload_mb");
                    auto wait = r.counters.find("gl_wait_ms");
                    if (c.met == "NO" && upload != r.counters.end() && megabytes != r.counters.end() &&
                        wait != r.counters.end()) {
                        char text[200];
                        std::snprintf(text, sizeof text,
                                      "; bound: GL thread uploads %.0f MB in %.1f ms (%.1f ms "
                                      "waiting) of the %.1f ms 8x allows",
                                      megabytes->second, upload->second, wait->second,
                                      one->realNs / 8e6);
                        c.ratio += text;
                    }
                }
            }
        } else if (auto gl = r.counters.find("gl_thread_ms"); gl != r.counters.end()) {
            // A stretch of frames: wall time per frame beside the CPU time
            // of the GL thread and of all threads per frame, which other
            // work on the machine disturbs less than the wall time.
            auto counter = [&](const char* name) {
                auto it = r.counters.find(name);
                return it == r.counters.end() ? -1.0 : it->second;
            };
            char text[160];
            std::snprintf(text, sizeof text,
                          "mean %.2f ms, median %.2f ms, max %.1f ms; CPU: GL thread %.2f ms, all "
                          "threads %.1f ms",
                          counter("mean_ms"), counter("frame_median_ms"), counter("max_ms"),
                          gl->second, counter("all_threads_ms"));
            c.against = "per frame";
            c.ratio = text;
        } else if (auto median = r.counters.find("median_ms"); median != r.counters.end()) {
            // A show's frames: the median as frames per second, the 99th
            // percentile against a frame of 60 fps (30 fps at 1920 x 1080),
            // and the slowest second of show, which should render in one.
            auto counter = [&](const char* name) {
                auto it = r.counters.find(name);
                return it == r.counters.end() ? -1.0 : it->second;
            };
            const double p99 = counter("p99_ms"), second = counter("slowest_second_ms");
            const bool large = key.find("w:1920") != std::string::npos;
            const double p99Target = large ? 33.0 : 16.7;
            char text[160];
            std::snprintf(text, sizeof text,
                          "median %.2f ms = %.0f fps, p99 %.1f ms, slowest second %.0f..%.0f s "
                          "%.0f ms, load %.1f",
                          median->second, 1000 / median->second, p99, counter("slowest_second"),
                          counter("slowest_second") + 1, second, counter("load"));
            c.against = "show frames";
            c.ratio = text;
            if (large) {
                std::snprintf(text, sizeof text, "p99 <= %.0f ms", p99Target);
                c.target = text;
                c.met = p99 <= p99Target ? "yes" : "NO";
            } else {
                c.target = "p99 <= 16.7 ms, 1 s";
                c.met = p99 <= p99Target && second <= 1000 ? "yes" : "NO";
            }
            // What bounds a missed target: the tunnel under its zoom echo
            // (the show's slowest frames, more than 1 % of them) needs this
            // much of the GL thread per frame whatever the other cores do.
            const size_t size = key.find("/w:");
            const Result* echo = size == std::string::npos
                                     ? nullptr
                                     : find("BM_TunnelFrames/from:10960/to:11250" + key.substr(size));
            if (c.met == "NO" && echo && echo->counters.count("gl_thread_ms")) {
                std::snprintf(text, sizeof text, "; bound: tunnel+echo GL thread %.1f ms/frame",
                              echo->counters.at("gl_thread_ms"));
                c.ratio += text;
            }
        }
        return c;
    }

    void printTable() const {
        size_t nameWidth = 9;
        for (const Result& r : results) nameWidth = std::max(nameWidth, r.name.size());
        std::vector<Comparison> comparisons;
        size_t againstWidth = 12, ratioWidth = 5;
        for (const Result& r : results) {
            comparisons.push_back(compare(r));
            againstWidth = std::max(againstWidth, comparisons.back().against.size());
            ratioWidth = std::max(ratioWidth, comparisons.back().ratio.size());
        }
        const int nw = int(nameWidth), aw = int(againstWidth), rw = int(ratioWidth);
        std::string rule(nameWidth + againstWidth + ratioWidth + 60, '-');
        std::printf("%s\n%-*s %12s %12s %10s  %-*s %-*s %-9s %s\n%s\n", rule.c_str(), nw,
                    "Benchmark", "Time", "CPU", "Iterations", aw, "Compared with", rw, "Ratio",
                    "Target", "Met", rule.c_str());
        for (size_t k = 0; k < results.size(); ++k) {
            const Result& r = results[k];
            const Comparison& c = comparisons[k];
            if (!r.error.empty()) {
                std::printf("%-*s  skipped: %s\n", nw, r.name.c_str(), r.error.c_str());
                continue;
            }
            std::printf("%-*s %12s %12s %10lld  %-*s %-*s %-9s %s\n", nw, r.name.c_str(),
                        formatTime(r.realNs).c_str(), formatTime(r.cpuNs).c_str(),
                        static_cast<long long>(r.iterations), aw, c.against.c_str(), rw,
                        c.ratio.c_str(), c.target.c_str(), c.met.c_str());
        }
        std::printf("%s\n", rule.c_str());
        std::ifstream load("/proc/loadavg");
        std::string average;
        if (load >> average)
            std::printf("%u cores; load average %s when the run ended (other work on the machine "
                        "slows the all-thread figures)\n",
                        std::thread::hardware_concurrency(), average.c_str());
    }
};

}  // namespace

// bench_load.cpp: the fresh process BM_FirstLoad starts.
int runFirstLoadChild(int threads);

int main(int argc, char** argv) {
    bool ownFormat = false;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--first_load_child=", 19) == 0)
            return runFirstLoadChild(std::atoi(argv[i] + 19));
        if (!std::strcmp(argv[i], "-h") || !std::strcmp(argv[i], "--help")) {
            // Our own flag, then the benchmark library's usage (which exits 0).
            std::printf("brimlight-bench [--texture_threads=N] [benchmark flags]\n"
                        "  --texture_threads=N  threads for the texture operators "
                        "(default: every core)\n\n");
            std::fflush(stdout);
            static char help[] = "--help";
            char* helpArgs[] = {argv[0], help};
            int helpCount = 2;
            benchmark::Initialize(&helpCount, helpArgs);
            return 0;
        }
        if (std::strncmp(argv[i], "--texture_threads=", 18) == 0) {
            setTextureThreads(std::atoi(argv[i] + 18));
            continue;
        }
        if (std::strncmp(argv[i], "--benchmark_format", 18) == 0) ownFormat = true;
        argv[kept++] = argv[i];
    }
    argc = kept;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    if (ownFormat) {
        benchmark::RunSpecifiedBenchmarks();
    } else {
        TableReporter table;
        benchmark::RunSpecifiedBenchmarks(&table);
    }
    benchmark::Shutdown();
    return 0;
}
