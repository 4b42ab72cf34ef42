// Progress of long work on stderr: a bar redrawn in place on a terminal,
// otherwise a line every few seconds (seconds from the environment variable
// BRIMLIGHT_PROGRESS_INTERVAL, default 5), so that logs show it too.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

struct Progress {
    std::string unit;  // what is counted: "frames", "textures"
    bool terminal = false;
    double interval = 5;
    std::chrono::steady_clock::time_point start, lastLine;
    bool linePrinted = false;
};

Progress startProgress(const std::string& unit);
// done of total; showSeconds, when 0 or more, is the show time reached.
void updateProgress(Progress& progress, int64_t done, int64_t total, double showSeconds = -1);
