// Automation lanes and the finishing pass over a composed song.
#include "music/score.h"

#include <algorithm>

// The points must be sorted by sample, as add leaves them. Outside them the first or last value
// holds; between (0, 0) and (100, 1), sample 25 gives 0.25. The divisor cannot be zero, as b lies
// strictly after sample and a does not.
float Lane::at(int64_t sample) const {
    if (points.empty()) return defaultValue;
    auto after = std::upper_bound(points.begin(), points.end(), sample,
                                  [](int64_t s, const auto& p) { return s < p.first; });
    if (after == points.begin()) return points.front().second;
    if (after == points.end()) return points.back().second;
    const auto& a = *(after - 1);
    const auto& b = *after;
    double x = double(sample - a.first) / double(b.first - a.first);
    return float(a.second + (b.second - a.second) * x);
}

void Lane::fill(int64_t from, int count, float* out) const {
    if (points.empty()) {
        std::fill(out, out + count, defaultValue);
        return;
    }
    // One search finds the start, then the position only moves forward, giving the values of at
    // without a search per sample.
    auto after = std::upper_bound(points.begin(), points.end(), from,
                                  [](int64_t s, const auto& p) { return s < p.first; });
    for (int i = 0; i < count; ++i) {
        int64_t s = from + i;
        while (after != points.end() && after->first <= s) ++after;
        if (after == points.begin()) {
            out[i] = points.front().second;
        } else if (after == points.end()) {
            out[i] = points.back().second;
        } else {
            const auto& a = *(after - 1);
            double x = double(s - a.first) / double(after->first - a.first);
            out[i] = float(a.second + (after->second - a.second) * x);
        }
    }
}

void Lane::add(int64_t sample, float value) {
    // A point at an already used sample goes behind the existing one, which makes the value jump
    // there.
    auto pos = std::upper_bound(points.begin(), points.end(), sample,
                                [](int64_t s, const auto& p) { return s < p.first; });
    points.insert(pos, {sample, value});
}

// This must run before mixing: mixVoices stops at the first note past its range, and the ducking
// searches the kicks by bisection.
void finishSong(Song& song) {
    song.kicks.clear();
    for (Track& track : song.tracks) {
        std::stable_sort(track.notes.begin(), track.notes.end(),
                         [](const Note& a, const Note& b) { return a.start < b.start; });
        if (track.instrument == Kick)
            for (const Note& n : track.notes) song.kicks.push_back(n.start);
    }
    std::sort(song.kicks.begin(), song.kicks.end());
}
