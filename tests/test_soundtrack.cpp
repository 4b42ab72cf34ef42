// The soundtrack: deterministic rendering, the MP3 encoder wrapper, the
// embedded image, the harmony of the score, and a clean mix (no full-scale
// samples, no clicks, dynamics between the sections, drops that pump with the
// kick, an open top end, a mono bass, a last chord with a bottom that rings
// until the show ends and nothing after).
#include "data/embedded.h"
#include "music/beat_grid.h"
#include "music/dsp.h"
#include "music/effects.h"
#include "music/instruments.h"
#include "music/mp3_encoder.h"
#include "music/parts.h"
#include "music/render.h"
#include "music/score.h"

#include <gtest/gtest.h>
#include <mpg123.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace BeatGrid;

uint64_t hashSamples(const std::vector<float>& a, const std::vector<float>& b) {
    uint64_t h = 1469598103934665603ull;
    for (const std::vector<float>* v : {&a, &b})
        for (float x : *v) {
            uint32_t bits;
            std::memcpy(&bits, &x, 4);
            for (int i = 0; i < 4; ++i) h = (h ^ ((bits >> (8 * i)) & 0xFF)) * 1099511628211ull;
        }
    return h;
}

struct Decoded {
    bool ok = false;
    long rate = 0;
    int channels = 0;
    std::vector<float> left, right;
};

// Decodes a whole MP3 image in memory (gapless: the encoder's delay and
// padding are trimmed as the info frame says).
Decoded decodeMp3(const uint8_t* data, size_t size) {
    Decoded out;
    int err = 0;
    mpg123_handle* mh = mpg123_new(nullptr, &err);
    if (!mh) return out;
    mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_GAPLESS | MPG123_QUIET, 0);
    mpg123_format_none(mh);
    mpg123_format(mh, 44100, MPG123_STEREO, MPG123_ENC_FLOAT_32);
    if (mpg123_open_feed(mh) != MPG123_OK || mpg123_feed(mh, data, size) != MPG123_OK) {
        mpg123_delete(mh);
        return out;
    }
    std::vector<float> block(4608);
    for (;;) {
        size_t done = 0;
        int r = mpg123_read(mh, block.data(), block.size() * sizeof(float), &done);
        if (r == MPG123_NEW_FORMAT) {
            int encoding;
            mpg123_getformat(mh, &out.rate, &out.channels, &encoding);
        }
        for (size_t i = 0; i + 1 < done / sizeof(float); i += 2) {
            out.left.push_back(block[i]);
            out.right.push_back(block[i + 1]);
        }
        if (r == MPG123_NEED_MORE || r == MPG123_DONE) break;
        if (r != MPG123_OK && r != MPG123_NEW_FORMAT) {
            mpg123_delete(mh);
            return out;
        }
    }
    mpg123_delete(mh);
    out.ok = out.rate > 0;
    return out;
}

// A click is a sample-to-sample jump far above the signal around it: each
// jump |x[n] - x[n-1]| is compared with the largest jump in the 10 ms on
// either side (leaving out the samples right next to it, so a click does not
// hide itself). Periodic corners of a waveform and noise have their equals
// nearby; a discontinuity does not.
struct Click {
    int64_t frame;
    double jump, local;
};

std::vector<Click> findClicks(const std::vector<float>& x, double ratio = 3.0,
                              double floor = 0.002) {
    const int64_t n = int64_t(x.size());
    const int64_t reach = 441, gap = 3;
    std::vector<double> jump(size_t(n), 0.0);
    for (int64_t i = 1; i < n; ++i) jump[size_t(i)] = std::fabs(double(x[size_t(i)]) - x[size_t(i - 1)]);
    // Running maxima over [i - reach, i - gap] and [i + gap, i + reach].
    auto windowMax = [&](int64_t lo, int64_t hi) {
        std::vector<double> out(size_t(n), 0.0);
        std::deque<int64_t> q;
        int64_t next = 0;
        for (int64_t i = 0; i < n; ++i) {
            int64_t a = i + lo, b = i + hi;
            for (; next <= b && next < n; ++next) {
                while (!q.empty() && jump[size_t(q.back())] <= jump[size_t(next)]) q.pop_back();
                q.push_back(next);
            }
            while (!q.empty() && q.front() < a) q.pop_front();
            out[size_t(i)] = q.empty() ? 0.0 : jump[size_t(q.front())];
        }
        return out;
    };
    std::vector<double> before = windowMax(-reach, -gap), after = windowMax(gap, reach);
    std::vector<Click> clicks;
    for (int64_t i = 1; i < n; ++i) {
        double j = jump[size_t(i)];
        if (j < floor) continue;
        double local = std::max(before[size_t(i)], after[size_t(i)]);
        if (j > ratio * local && (clicks.empty() || i - clicks.back().frame > 64))
            clicks.push_back({i, j, local});
    }
    return clicks;
}

std::string describe(const std::vector<Click>& clicks) {
    std::string s;
    for (size_t i = 0; i < clicks.size() && i < 8; ++i) {
        double t = double(clicks[i].frame) / sampleRate;
        char line[128];
        std::snprintf(line, sizeof line, "  %.4f s (bar %.3f): jump %.4f, around %.5f\n", t,
                      (t * 100 - originHundredths) / barHundredths, clicks[i].jump, clicks[i].local);
        s += line;
    }
    return s;
}

const Song& song() {
    static const Song s = composeSong();
    return s;
}

const StereoBuffer& master() {
    static const StereoBuffer b = renderSong(song());
    return b;
}

double peakOf(const StereoBuffer& b, int64_t from, int64_t to) {
    double p = 0;
    for (int64_t i = from; i < to; ++i)
        p = std::max({p, std::fabs(double(b.left[size_t(i)])), std::fabs(double(b.right[size_t(i)]))});
    return p;
}

double rmsDb(const StereoBuffer& b, int64_t from, int64_t to) {
    double e = 0;
    for (int64_t i = from; i < to; ++i)
        e += double(b.left[size_t(i)]) * b.left[size_t(i)] + double(b.right[size_t(i)]) * b.right[size_t(i)];
    return 10.0 * std::log10(e / double(2 * (to - from)) + 1e-30);
}

int64_t barStart(int bar) { return int64_t(bar) * barSamples + originSamples; }

// The mid signal of [from, to) through a fourth-order band-pass (two
// second-order high-passes at lo, two low-passes at hi).
std::vector<float> midBand(const StereoBuffer& b, int64_t from, int64_t to, double lo, double hi) {
    Svf h[2], l[2];
    for (Svf& f : h) f.set(lo, 0.7071);
    for (Svf& f : l) f.set(hi, 0.7071);
    std::vector<float> out(size_t(to - from));
    for (int64_t i = from; i < to; ++i) {
        double x = 0.5 * (double(b.left[size_t(i)]) + b.right[size_t(i)]);
        for (Svf& f : h) f.process(x), x = f.high;
        for (Svf& f : l) f.process(x), x = f.low;
        out[size_t(i - from)] = float(x);
    }
    return out;
}

double rmsDb(const std::vector<float>& x, size_t from, size_t to) {
    double e = 0;
    for (size_t i = from; i < to; ++i) e += double(x[i]) * x[i];
    return 10.0 * std::log10(e / double(to - from) + 1e-30);
}

}  // namespace

TEST(SoundtrackGrid, HundredthsAndSamplesAgree) {
    for (int n = 0; n <= barCount * 4; ++n)
        ASSERT_EQ(int64_t(beat(n)) * sampleRate / 100, originSamples + n * beatSamples) << n;
    EXPECT_EQ(bar(showEndBar), 18519);
    EXPECT_EQ(at(2, 1, 2), bar(2) + beatHundredths + 2 * sixteenthHundredths);
}

TEST(SoundtrackScore, BeatsLandOnTheGridAndEveryVoiceEndsInTime) {
    const Song& s = song();
    ASSERT_FALSE(s.kicks.empty());
    for (int64_t k : s.kicks) ASSERT_EQ((k - originSamples) % (2 * sixteenthSamples), 0) << k;
    for (const Track& t : s.tracks) {
        ASSERT_TRUE(std::is_sorted(t.notes.begin(), t.notes.end(),
                                   [](const Note& a, const Note& b) { return a.start < b.start; }));
        for (const Note& n : t.notes) {
            ASSERT_GE(n.start, 0) << t.name;
            // Nothing is cut off by the end of the track.
            ASSERT_LE(n.start + instrumentTable[t.instrument].length(t, n), s.length) << t.name;
        }
    }
    EXPECT_EQ(s.length, lengthSamples);
}

TEST(SoundtrackRender, StretchesMixTheSameWhereverTheyAreCut) {
    // Bars 19.5 to 20.5 in one piece and cut in the middle of sounding notes.
    const Song& s = song();
    const int64_t a = barStart(19) + barSamples / 2, c = a + barSamples, b = a + 12345;
    Buses whole, first, second;
    mixVoices(s, a, c, -1, whole);
    mixVoices(s, a, b, -1, first);
    mixVoices(s, b, c, -1, second);
    std::vector<float> joinedL = first.dry.left, joinedR = first.dry.right;
    joinedL.insert(joinedL.end(), second.dry.left.begin(), second.dry.left.end());
    joinedR.insert(joinedR.end(), second.dry.right.begin(), second.dry.right.end());
    EXPECT_EQ(hashSamples(joinedL, joinedR), hashSamples(whole.dry.left, whole.dry.right));
    EXPECT_EQ(joinedL, whole.dry.left);
}

TEST(SoundtrackRender, DeterministicAcrossRunsAndThreadCounts) {
    // An excerpt from a freshly composed song hashes the same.
    Song again = composeSong();
    Buses one, two;
    mixVoices(song(), barStart(16), barStart(18), -1, one);
    mixVoices(again, barStart(16), barStart(18), -1, two);
    EXPECT_EQ(hashSamples(one.dry.left, one.dry.right), hashSamples(two.dry.left, two.dry.right));

    RenderOptions options;
    options.threads = 3;
    StereoBuffer three = renderSong(song(), options);
    EXPECT_EQ(hashSamples(three.left, three.right), hashSamples(master().left, master().right));
}

TEST(SoundtrackMix, NoSampleReachesFullScale) {
    const StereoBuffer& m = master();
    ASSERT_EQ(m.frames(), lengthSamples);
    double peak = peakOf(m, 0, m.frames());
    EXPECT_LE(peak, songLimiter.ceiling);
    EXPECT_LT(peak, 1.0);
    EXPECT_GT(peak, 0.5);  // and it is not quiet either
}

TEST(SoundtrackScore, SectionsHaveTheirOwnProgressions) {
    // Four-bar cells of chords (roots and voicings) up to the last hit.
    auto cellAt = [](int first) {
        std::vector<int> cell;
        for (int bar = first; bar < first + 4; ++bar) {
            Chord c = chordAt(bar);
            cell.push_back(c.bass);
            cell.insert(cell.end(), std::begin(c.tones), std::end(c.tones));
        }
        return cell;
    };
    std::map<std::vector<int>, int> bars;
    for (int first = 0; first + 4 <= lastHitBar; first += 4) bars[cellAt(first)] += 4;
    int most = 0, substantial = 0;
    for (const auto& [cell, count] : bars) {
        most = std::max(most, count);
        if (count >= 8) ++substantial;
    }
    EXPECT_LE(2 * most, lastHitBar) << "one progression on more than half of the bars";
    EXPECT_GE(substantial, 3);
    // The finale's progression is heard nowhere before it.
    const std::vector<int> finale = cellAt(finaleBar);
    int heardBefore = -1;
    for (int first = 0; first < finaleBar && heardBefore < 0; first += 4)
        if (cellAt(first) == finale) heardBefore = first;
    EXPECT_EQ(heardBefore, -1) << "the finale's chords already at bar " << heardBefore;
    // From the first drop on, each eight-bar phrase changes at least three of
    // the roots of the one before.
    for (int first = dropBar + 8; first + 8 <= lastHitBar; first += 8) {
        int changed = 0;
        for (int k = 0; k < 8; ++k) changed += chordAt(first + k).bass != chordAt(first - 8 + k).bass;
        EXPECT_GE(changed, 3) << "bars " << first << " to " << first + 7 << " repeat the phrase before";
    }
}

TEST(SoundtrackMix, CalmSectionsSitBelowTheDropsAndEachDropHits) {
    const StereoBuffer& m = master();
    auto rms = [&](int first, int last) { return rmsDb(m, barStart(first), barStart(last)); };
    // The three drops (the first, the second, the finale) on average.
    const double drops = 10.0 * std::log10((std::pow(10.0, rms(dropBar, grooveBar) / 10) +
                                            std::pow(10.0, rms(drop2Bar, bridgeBar) / 10) +
                                            std::pow(10.0, rms(finaleBar, fillBar) / 10)) / 3);
    struct Calm {
        const char* name;
        int first, last;
    };
    for (const Calm& c : {Calm{"intro", introBar, dropBar}, Calm{"breakdown", breakdownBar, buildBar}}) {
        EXPECT_LE(rms(c.first, c.last), drops - 4.0) << c.name;
        EXPECT_GE(rms(c.first, c.last), drops - 6.0) << c.name;
    }
    for (int bar : {dropBar, drop2Bar, finaleBar})
        EXPECT_GE(rms(bar, bar + 1), rms(bar - 1, bar) + 3.0) << "drop at bar " << bar;
    // Each drop is louder than the one before.
    EXPECT_GE(rms(drop2Bar, bridgeBar), rms(dropBar, grooveBar) + 1.0);
    EXPECT_GE(rms(finaleBar, fillBar), rms(drop2Bar, bridgeBar) + 1.0);
    // The beat before the second drop is silent (its middle 300 ms).
    const int64_t gap = barStart(drop2Bar) - beatSamples;
    EXPECT_LT(rmsDb(m, gap + sampleRate * 7 / 100, barStart(drop2Bar) - sampleRate * 7 / 100), -40.0);
    EXPECT_GT(rmsDb(m, gap - beatSamples, gap), -25.0);  // and the beat before it is not
}

TEST(SoundtrackMix, TheTopEndIsOpenInTheFullSections) {
    // The share of the band above 8 kHz (three second-order high-passes).
    const StereoBuffer& m = master();
    auto airShareDb = [&](int first, int last) {
        double air = 0, all = 0;
        for (const std::vector<float>* channel : {&m.left, &m.right}) {
            Svf f[3];
            for (Svf& stage : f) stage.set(8000.0, 0.7071);
            for (int64_t i = barStart(first); i < barStart(last); ++i) {
                double x = (*channel)[size_t(i)];
                all += x * x;
                for (Svf& stage : f) {
                    stage.process(x);
                    x = stage.high;
                }
                air += x * x;
            }
        }
        return 10.0 * std::log10(air / all);
    };
    for (int first : {dropBar, grooveBar, drop2Bar, finaleBar})
        EXPECT_GE(airShareDb(first, first + 16 > fillBar ? fillBar : first + 16), -26.0) << first;
}

TEST(SoundtrackMix, TheDropsPumpWithTheKick) {
    // The 400-2000 Hz band, averaged over the kick-only beats (one and three)
    // in 10 ms steps after the kick: the side-chain dips it by at least 5 dB
    // and it swells back before the next beat.
    const StereoBuffer& m = master();
    const int64_t beat = barSamples / 4, bin = sampleRate / 100;
    for (auto [first, last] : {std::pair{dropBar + 2, dropBar + 15},
                               std::pair{drop2Bar + 2, drop2Bar + 15},
                               std::pair{finaleBar + 2, fillBar - 1}}) {
        const int64_t from = barStart(first) - beat;
        const std::vector<float> band = midBand(m, from, barStart(last), 400.0, 2000.0);
        std::vector<double> energy(size_t(beat / bin), 0.0);
        for (int bar = first; bar < last; ++bar)
            for (int b : {0, 2}) {
                size_t kick = size_t(barStart(bar) + b * beat - from);
                for (size_t k = 0; k < energy.size(); ++k)
                    energy[k] += std::pow(10.0, rmsDb(band, kick + k * bin, kick + (k + 1) * bin) / 10);
            }
        const auto [low, high] = std::minmax_element(energy.begin(), energy.end());
        EXPECT_GE(10.0 * std::log10(*high / *low), 5.0) << "bars " << first << "-" << last;
        EXPECT_LT(low - energy.begin(), 15) << "the dip comes right after the kick";
    }
}

TEST(SoundtrackMix, TheDropsAreWiderThanTheBreakdown) {
    // Side over mid energy per section: every drop opens at least 1 dB wider
    // than the breakdown. The breakdown still folds to mono (left and right
    // above 150 Hz correlate by 0.3 or more), and the drops are wide without
    // going out of phase (0.1 to 0.6).
    const StereoBuffer& m = master();
    struct Width {
        double sideOverMidDb, highCorrelation;
    };
    auto width = [&](int first, int last) {
        double mid = 0, side = 0, ll = 0, rr = 0, lr = 0;
        Svf hl[2], hr[2];
        for (Svf& f : hl) f.set(150.0, 0.7071);
        for (Svf& f : hr) f.set(150.0, 0.7071);
        for (int64_t i = barStart(first); i < barStart(last); ++i) {
            double l = m.left[size_t(i)], r = m.right[size_t(i)];
            mid += (l + r) * (l + r);
            side += (l - r) * (l - r);
            for (Svf& f : hl) f.process(l), l = f.high;
            for (Svf& f : hr) f.process(r), r = f.high;
            ll += l * l;
            rr += r * r;
            lr += l * r;
        }
        return Width{10.0 * std::log10(side / mid), lr / std::sqrt(ll * rr)};
    };
    const Width breakdown = width(breakdownBar, buildBar);
    EXPECT_GE(breakdown.highCorrelation, 0.3);
    for (auto [first, last] : {std::pair{dropBar, grooveBar}, std::pair{drop2Bar, bridgeBar},
                               std::pair{finaleBar, fillBar}}) {
        const Width drop = width(first, last);
        EXPECT_GT(drop.sideOverMidDb, breakdown.sideOverMidDb + 1.0)
            << "bars " << first << "-" << last << " against the breakdown's " << breakdown.sideOverMidDb;
        EXPECT_GE(drop.highCorrelation, 0.1) << "bars " << first << "-" << last;
        EXPECT_LE(drop.highCorrelation, 0.6) << "bars " << first << "-" << last;
    }
}

TEST(SoundtrackMix, TheLastChordRingsThroughTheEndCardAndEndsWithTheShow) {
    const StereoBuffer& m = master();
    const int64_t hit = barStart(lastHitBar), end = int64_t(showEnd) * sampleRate / 100;
    const int64_t fade = int64_t(at(lastHitBar, 2)) * sampleRate / 100;  // the picture's fade
    EXPECT_GE(end - hit, int64_t(1.5 * sampleRate));
    // The chord is the loudest moment of the last eight bars, by 2 dB: 400 ms
    // windows every 100 ms, above 200 Hz, where the kick's body would not count.
    StereoBuffer high;
    high.left.assign(m.left.begin() + barStart(lastHitBar - 8), m.left.begin() + end);
    high.right.assign(m.right.begin() + barStart(lastHitBar - 8), m.right.begin() + end);
    highpassInPlace(high, 200.0f);
    highpassInPlace(high, 200.0f);
    double before = -200, chord = -200;
    const int64_t window = sampleRate * 4 / 10;
    for (int64_t a = 0; a + window <= high.frames(); a += sampleRate / 10) {
        double level = rmsDb(high, a, a + window);
        if (barStart(lastHitBar - 8) + a + window <= hit) before = std::max(before, level);
        if (barStart(lastHitBar - 8) + a >= hit) chord = std::max(chord, level);
    }
    EXPECT_GT(chord, before + 2.0);
    // It has a bottom: its 40-120 Hz band after the kick (beats two and
    // three) is within 8 dB of the finale's.
    const std::vector<float> chordLow = midBand(m, hit, hit + barSamples * 3 / 4, 40.0, 120.0);
    const std::vector<float> finaleLow = midBand(m, barStart(finaleBar), barStart(fillBar), 40.0, 120.0);
    EXPECT_GT(rmsDb(chordLow, size_t(barSamples / 4), chordLow.size()),
              rmsDb(finaleLow, size_t(barSamples), finaleLow.size()) - 8.0);
    // It rings above -30 dBFS until the fade, falls under it in the show's
    // last 100 ms, and nothing sounds after the show.
    for (int64_t a = hit; a + sampleRate / 20 <= fade; a += sampleRate / 20)
        ASSERT_GT(rmsDb(m, a, a + sampleRate / 20), -30.0) << double(a) / sampleRate << " s";
    EXPECT_LT(rmsDb(m, end - sampleRate / 10, end), -30.0);
    EXPECT_LT(peakOf(m, end, m.frames()), 1e-4);
    EXPECT_GE(m.frames() - end, int64_t(sampleRate));  // the clock reaches the show's end
}

TEST(SoundtrackEffects, TheBassIsMonoAndTheRestWidened) {
    // Left and right in opposite phase: all side. 60 Hz goes, 2 kHz stays,
    // raised by the side gain; a mid signal passes untouched.
    StereoBuffer side, mid;
    side.resize(sampleRate);
    mid.resize(sampleRate);
    for (int64_t i = 0; i < sampleRate; ++i) {
        double t = double(i) / sampleRate;
        float low = float(0.3 * std::sin(twoPi * 60 * t)), top = float(0.1 * std::sin(twoPi * 2000 * t));
        side.left[size_t(i)] = low + top;
        side.right[size_t(i)] = -low - top;
        mid.left[size_t(i)] = mid.right[size_t(i)] = low;
    }
    const StereoBuffer midBefore = mid;
    shapeStereo(side, 120.0f, 1.26f);
    shapeStereo(mid, 120.0f, 1.26f);
    EXPECT_EQ(mid.left, midBefore.left);
    EXPECT_EQ(mid.right, midBefore.right);
    // The second half, after the filter has settled: 2 kHz side at 0.126 is
    // an RMS of -21 dBFS; what is left of 60 Hz is far below.
    const int64_t a = sampleRate / 2, b = sampleRate;
    EXPECT_NEAR(rmsDb(side, a, b), 20 * std::log10(0.126 / std::sqrt(2.0)), 0.3);
    for (int64_t i = a; i < b; ++i) ASSERT_NEAR(side.left[size_t(i)], -side.right[size_t(i)], 1e-6);
}

TEST(ClickDetector, FindsASmallStepInASineAndInTheMix) {
    std::vector<float> sine(44100);
    for (size_t i = 0; i < sine.size(); ++i) sine[i] = float(0.1 * std::sin(twoPi * 220.0 * i / 44100.0));
    EXPECT_TRUE(findClicks(sine).empty());
    std::vector<float> stepped = sine;
    for (size_t i = 20000; i < stepped.size(); ++i) stepped[i] += 0.02f;
    auto clicks = findClicks(stepped);
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_NEAR(double(clicks[0].frame), 20000.0, 2.0);

    // The same kind of fault inside the breakdown of the real mix.
    const StereoBuffer& m = master();
    std::vector<float> excerpt(m.left.begin() + barStart(50), m.left.begin() + barStart(51));
    EXPECT_TRUE(findClicks(excerpt).empty());
    for (size_t i = 30000; i < excerpt.size(); ++i) excerpt[i] += 0.25f;
    clicks = findClicks(excerpt);
    ASSERT_FALSE(clicks.empty());
    EXPECT_NEAR(double(clicks[0].frame), 30000.0, 2.0);
}

TEST(SoundtrackMix, NoClicksInTheMix) {
    const StereoBuffer& m = master();
    auto left = findClicks(m.left), right = findClicks(m.right);
    EXPECT_TRUE(left.empty()) << left.size() << " clicks on the left:\n" << describe(left);
    EXPECT_TRUE(right.empty()) << right.size() << " clicks on the right:\n" << describe(right);
}

TEST(SoundtrackMix, NoClicksAtNoteBoundariesOfTheTonalTracks) {
    // Each melodic track on its own, dry, where a bad note start or end
    // cannot hide behind the drums.
    const Song& s = song();
    for (size_t t = 0; t < s.tracks.size(); ++t) {
        Instrument i = s.tracks[t].instrument;
        if (i != Bass && i != Supersaw && i != Keys) continue;
        RenderOptions options;
        options.soloTrack = int(t);
        options.stage = RenderStage::Voices;
        StereoBuffer dry = renderSong(s, options);
        auto clicks = findClicks(dry.left);
        EXPECT_TRUE(clicks.empty()) << s.tracks[t].name << ": " << clicks.size() << " clicks\n"
                                    << describe(clicks);
    }
}

TEST(SoundtrackParts, EnvelopesAreContinuousAndEndAtZero) {
    struct Case {
        double attack, decay, sustain, release;
        int64_t gate;
    };
    const Case cases[] = {
        {0.002, 0.1, 0.6, 0.016, 3500},   // a bass note
        {0.3, 1.0, 0.85, 0.7, 4000},      // released during the attack
        {0.001, 0.18, 0.0, 0.06, 40000},  // a pluck that decays to nothing
        {0.004, 0.35, 0.7, 0.18, 1},      // a one-sample gate
    };
    for (const Case& c : cases) {
        Envelope e(c.attack, c.decay, c.sustain, c.release, c.gate);
        const int64_t length = e.length();
        double previous = 0, maxStep = 0, last = 1;
        for (int64_t i = 0; i < length; ++i) {
            double v = e.next();
            ASSERT_GE(v, 0.0);
            ASSERT_LE(v, 1.0);
            maxStep = std::max(maxStep, std::fabs(v - previous));
            previous = last = v;
        }
        // The steepest part is the attack: 1.5 / attack samples at most.
        EXPECT_LE(maxStep, 1.5 / std::min(c.attack, c.release) / sampleRateHz + 1e-9) << c.gate;
        EXPECT_EQ(last, 0.0) << c.gate;
    }
}

TEST(SoundtrackEffects, LimiterHoldsTheCeilingWithoutJumpsAndLeavesQuietAudioAlone) {
    StereoBuffer quiet, loud;
    quiet.resize(88200);
    for (int i = 0; i < 88200; ++i) quiet.left[size_t(i)] = quiet.right[size_t(i)] = float(0.5 * std::sin(i * 0.05));
    loud = quiet;
    for (int i = 20000; i < 24410; ++i) loud.left[size_t(i)] *= 4.0f;  // a 100 ms burst to 2.0

    StereoBuffer untouched = quiet;
    limitPeaks(untouched, songLimiter);
    EXPECT_EQ(untouched.left, quiet.left);

    StereoBuffer limited = loud;
    limitPeaks(limited, songLimiter);
    EXPECT_LE(peakOf(limited, 0, limited.frames()), songLimiter.ceiling);
    // The gain moves smoothly: read it where the input is clearly non-zero.
    double previous = 1.0, maxChange = 0.0;
    for (int i = 0; i < 88200; ++i) {
        double in = loud.left[size_t(i)];
        if (std::fabs(in) < 0.1) continue;
        double g = limited.left[size_t(i)] / in;
        maxChange = std::max(maxChange, std::fabs(g - previous));
        previous = g;
    }
    EXPECT_LT(maxChange, 0.05);
    // It is a peak limiter, not a compressor: a second after the burst the
    // gain is back to one.
    EXPECT_NEAR(limited.left[70000] / loud.left[70000], 1.0, 1e-3);
}

TEST(Mp3Encoder, TaggedDeterministicAndDecodesToTheInputLength) {
    const int64_t frames = 66150;  // 1.5 s
    std::vector<float> left(static_cast<size_t>(frames)), right(static_cast<size_t>(frames));
    for (int64_t i = 0; i < frames; ++i) {
        left[size_t(i)] = float(0.5 * std::sin(twoPi * 440.0 * double(i) / 44100.0));
        right[size_t(i)] = float(0.5 * std::sin(twoPi * 660.0 * double(i) / 44100.0));
    }
    Mp3Settings settings = soundtrackMp3Settings();
    std::string error;
    std::vector<uint8_t> mp3 = encodeMp3(left.data(), right.data(), frames, settings, &error);
    ASSERT_FALSE(mp3.empty()) << error;
    EXPECT_EQ(encodeMp3(left.data(), right.data(), frames, settings, &error), mp3);

    ASSERT_GE(mp3.size(), 10u);
    EXPECT_EQ(std::string(mp3.begin(), mp3.begin() + 3), "ID3");
    std::string bytes(mp3.begin(), mp3.end());
    size_t title = bytes.find("TIT2"), artist = bytes.find("TPE1");
    ASSERT_NE(title, std::string::npos);
    ASSERT_NE(artist, std::string::npos);
    EXPECT_NE(bytes.find("Quarvel08 invite", title), std::string::npos);
    EXPECT_NE(bytes.find("Brimlight", artist), std::string::npos);

    Decoded d = decodeMp3(mp3.data(), mp3.size());
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.rate, 44100);
    EXPECT_EQ(d.channels, 2);
    EXPECT_EQ(int64_t(d.left.size()), frames);  // delay and padding trimmed
    // The tones come back in the right channels, at the right level.
    double el = 0, er = 0, cross = 0;
    for (int64_t i = 1000; i < frames - 1000; ++i) {
        el += double(d.left[size_t(i)]) * d.left[size_t(i)];
        er += double(d.right[size_t(i)]) * d.right[size_t(i)];
        cross += double(d.left[size_t(i)]) * left[size_t(i)];
    }
    double n = double(frames - 2000);
    EXPECT_NEAR(std::sqrt(el / n), 0.5 / std::sqrt(2.0), 0.02);
    EXPECT_NEAR(std::sqrt(er / n), 0.5 / std::sqrt(2.0), 0.02);
    EXPECT_GT(cross / n, 0.95 * 0.125);  // in phase with the input

    std::vector<uint8_t> image = withTrailingLength(mp3);
    ASSERT_EQ(image.size(), mp3.size() + 4);
    uint32_t stored = image[mp3.size()] | image[mp3.size() + 1] << 8 |
                      image[mp3.size() + 2] << 16 | uint32_t(image[mp3.size() + 3]) << 24;
    EXPECT_EQ(stored, mp3.size());
}

// The length after the MP3 bytes is read whole (all four bytes) and never
// reaches into itself or past the image.
TEST(EmbeddedSoundtrack, StoredLengthIsClampedToTheBytesBeforeIt) {
    struct Case {
        size_t mp3Bytes;
        uint32_t stored;
        size_t expected;
    } cases[] = {
        {20, 20, 20},                     // as the build writes it
        {20, 12, 12},                     // shorter than the bytes: taken as said
        {20, 21, 20},                     // one past the bytes: clamped to them
        {20, 0x01000010, 20},             // top byte set: past the bytes, not 16
        {0, 0, 0},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> image(c.mp3Bytes, 0xAB);
        for (int i = 0; i < 4; ++i) image.push_back(uint8_t(c.stored >> (8 * i)));
        const EmbeddedImage e = soundtrackBeforeLength(image.data(), image.size());
        EXPECT_EQ(e.data, image.data());
        EXPECT_EQ(e.size, c.expected) << c.mp3Bytes << " bytes, stored " << c.stored;
    }
    const uint8_t three[3] = {3, 0, 0};
    EXPECT_EQ(soundtrackBeforeLength(three, 3).size, 0u);
}

TEST(EmbeddedSoundtrack, IsTheRenderedTrackByteForByte) {
    EmbeddedImage e = embeddedSoundtrack();
    ASSERT_GT(e.size, 1000000u);
    ASSERT_EQ(std::memcmp(e.data, "ID3", 3), 0);
    // About 190 kbit/s over the track.
    double kbps = double(e.size) * 8.0 / (double(lengthSamples) / sampleRate) / 1000.0;
    EXPECT_GT(kbps, 160.0);
    EXPECT_LT(kbps, 230.0);

    Decoded d = decodeMp3(e.data, e.size);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(int64_t(d.left.size()), lengthSamples);
    double peak = 0;
    for (size_t i = 0; i < d.left.size(); ++i)
        peak = std::max({peak, std::fabs(double(d.left[i])), std::fabs(double(d.right[i]))});
    EXPECT_LT(peak, std::pow(10.0, -0.3 / 20.0));  // decoded peaks below -0.3 dBFS
    auto clicks = findClicks(d.left);
    EXPECT_TRUE(clicks.empty()) << clicks.size() << " clicks after decoding:\n" << describe(clicks);

    // The build's bytes are what these sources give.
    std::string error;
    std::vector<uint8_t> fresh = encodeMp3(master().left.data(), master().right.data(),
                                           master().frames(), soundtrackMp3Settings(), &error);
    ASSERT_EQ(fresh.size(), e.size) << error;
    EXPECT_EQ(std::memcmp(fresh.data(), e.data, e.size), 0);
}
