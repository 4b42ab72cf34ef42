#!/usr/bin/env python3
"""The producer's figures of a rendered soundtrack, section by section.

    soundtrack_figures.py MP3 GRID_HEADER

Decodes MP3 with ffmpeg and prints, with the sections and bars read from the
beat grid header:
  * the mean short-term loudness (EBU R128, 3 s) of every section from its
    third bar to its end;
  * the beat-by-beat chroma similarity of the second drop's first eight bars
    to the first drop's (pitch classes of 130-2000 Hz from a 4096-point window
    at 11,025 Hz at each beat's start, cosine similarity, averaged);
  * the chords heard in every bar, eight bars a line, and whether a phrase
    repeats the one before it;
  * band levels (40-120 Hz in dBFS, 2-5 kHz and 5-10 kHz in dB below it, all
    through fourth-order filters), how far the off-beat stands above the
    high band's floor, and the left-right correlation of the full band, above
    150 Hz and below 120 Hz, per section;
  * the silent beat before the second drop (RMS of its middle 300 ms);
  * the last eight bars: where their loudest moment is, and the level of the
    ring-out through the end card's hold and in the show's last 100 ms.
"""
import re
import subprocess
import sys

import numpy as np

RATE = 44100


def grid(path):
    text = open(path).read()
    origin = int(re.search(r"originHundredths = (\d+);", text).group(1)) / 100
    sixteenth = int(re.search(r"sixteenthHundredths = (\d+);", text).group(1)) / 100
    bars = {m.group(1): int(m.group(2))
            for m in re.finditer(r"^constexpr int (\w+)Bar = (\d+);", text, re.M)}
    return origin, 16 * sixteenth, bars


def decode(mp3, rate, channels):
    raw = subprocess.run(["ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-i", mp3,
                          "-f", "f32le", "-ac", str(channels), "-ar", str(rate), "-"],
                         check=True, capture_output=True).stdout
    return np.frombuffer(raw, dtype="<f4").reshape(-1, channels).astype(np.float64)


def loudness_series(mp3, key):
    """(end time, loudness) every 100 ms: key S is short-term (3 s), M momentary (400 ms)."""
    out = subprocess.run(["ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-i", mp3,
                          "-af", "asetnsamples=n=4410:p=1,ebur128=metadata=1,"
                          f"ametadata=print:key=lavfi.r128.{key}:file=-", "-f", "null", "-"],
                         check=True, capture_output=True, text=True).stdout
    times = [float(t) + 0.1 for t in re.findall(r"pts_time:([0-9.]+)", out)]
    values = [float(v) for v in re.findall(rf"lavfi\.r128\.{key}=(-?[0-9.]+|-inf)", out)]
    return np.array(times[:len(values)]), np.array(values)


def db(x):
    return 10 * np.log10(max(x, 1e-20))


def butter_gain(f, low=None, high=None):
    """Power gain of a fourth-order high-pass at low and low-pass at high, each
    two second-order Butterworth sections (-6 dB at the corner)."""
    g = np.ones_like(f)
    if low:
        g *= 1 / (1 + (low / np.maximum(f, 1e-9)) ** 4) ** 2
    if high:
        g *= 1 / (1 + (f / high) ** 4) ** 2
    return g


def band_figures(stereo, a, b):
    """Band powers (mean of both channels) and correlations of [a, b) seconds."""
    seg = stereo[int(a * RATE):int(b * RATE)]
    n = len(seg)
    L, R = np.fft.rfft(seg[:, 0]), np.fft.rfft(seg[:, 1])
    f = np.fft.rfftfreq(n, 1 / RATE)
    pl, pr, cross = np.abs(L) ** 2, np.abs(R) ** 2, np.real(L * np.conj(R))
    scale = 2 / n / n  # Parseval for a one-sided spectrum

    def power(g):
        return scale * np.sum(g * (pl + pr)) / 2

    def corr(g):
        return np.sum(g * cross) / np.sqrt(np.sum(g * pl) * np.sum(g * pr) + 1e-30)

    return {
        "bass": power(butter_gain(f, 40, 120)),
        "presence": power(butter_gain(f, 2000, 5000)),
        "air": power(butter_gain(f, 5000, 10000)),
        "corr": corr(np.ones_like(f)),
        "corrHigh": corr(butter_gain(f, 150)),
        "corrLow": corr(butter_gain(f, None, 120)),
    }


def offbeat_ratio(stereo, a, b, beat):
    """The 5-10 kHz band's RMS in the 60 ms after each off-beat against its
    quietest 60 ms of the beat (the floor), averaged over [a, b)."""
    seg = stereo[int(a * RATE):int(b * RATE)].mean(axis=1)
    spectrum = np.fft.rfft(seg)
    f = np.fft.rfftfreq(len(seg), 1 / RATE)
    air = np.fft.irfft(spectrum * np.sqrt(butter_gain(f, 5000, 10000)), len(seg))
    per = int(round(beat * RATE))
    win = int(0.06 * RATE)
    steps = per // win
    ratios = []
    for k in range(len(seg) // per):
        beat_audio = air[k * per:(k + 1) * per]
        levels = [np.sqrt(np.mean(beat_audio[i * win:(i + 1) * win] ** 2)) for i in range(steps)]
        off = np.sqrt(np.mean(beat_audio[per // 2:per // 2 + win] ** 2))
        ratios.append(off / max(min(levels), 1e-12))
    return float(np.median(ratios))


NAMES = ["C", "C#", "D", "Eb", "E", "F", "F#", "G", "Ab", "A", "Bb", "B"]


def chroma_of(frame, rate, lo, hi, n=4096):
    spectrum = np.abs(np.fft.rfft(frame * np.hanning(len(frame)), n))
    f = np.fft.rfftfreq(n, 1 / rate)
    c = np.zeros(12)
    keep = (f >= lo) & (f <= hi)
    pcs = np.round(12 * np.log2(f[keep] / 440.0) + 69).astype(int) % 12
    np.add.at(c, pcs, spectrum[keep])
    return c


def cosine(a, b):
    return float(np.dot(a, b) / (np.linalg.norm(a) * np.linalg.norm(b) + 1e-30))


def chord_templates():
    out = []
    for root in range(12):
        for kind, steps in (("", (0, 4, 7)), ("m", (0, 3, 7))):
            t = np.zeros(12)
            for s in steps:
                t[(root + s) % 12] = 1
            out.append((NAMES[root] + kind, t))
    return out


def bar_chord(mono, rate, start, length, templates):
    """The triad that best fits a bar: chroma of 130-2000 Hz over its eight
    half-beats and, counted as much, of the bass line (65-260 Hz, above the
    kick's tuned body) so roots weigh."""
    c = np.zeros(12)
    hop = length / 8
    for k in range(8):
        i = int((start + k * hop) * rate)
        frame = mono[i:i + 4096]
        if len(frame) < 4096:
            break
        full = chroma_of(frame, rate, 130, 2000)
        low = chroma_of(frame, rate, 65, 260)
        c += full / (full.sum() + 1e-12) + low / (low.sum() + 1e-12)
    best = max(templates, key=lambda t: cosine(c, t[1]))
    return best[0]


def shares(p, q):
    """Two phrases share a progression when, at some shift of whole bars,
    at least six of their eight bars carry the same chord."""
    n = len(p)
    return any(sum(p[i] == q[(i + k) % n] for i in range(n)) >= 6 for k in range(4))


def main():
    mp3, header = sys.argv[1], sys.argv[2]
    origin, bar, bars = grid(header)
    beat = bar / 4
    stereo = decode(mp3, RATE, 2)
    length = len(stereo) / RATE

    def t(n):
        return origin + n * bar

    order = sorted(((v, k) for k, v in bars.items() if k not in ("bar",)), key=lambda x: x[0])
    end_bar = bars["showEnd"]
    sections = []
    for i, (first, name) in enumerate(order):
        if first >= end_bar or name == "showEnd":
            continue
        last = order[i + 1][0] if i + 1 < len(order) else end_bar
        sections.append((name, first, min(last, end_bar)))

    # Short-term loudness.
    times, st = loudness_series(mp3, "S")
    print("\nshort-term loudness, mean from a section's third bar to its end (LUFS)")
    means = {}
    for name, a, b in sections:
        if b - a < 3:
            continue
        keep = (times >= t(a + 2)) & (times <= t(b))
        means[name] = float(np.mean(st[keep]))
        print(f"  {name:10s} bars {a:3d}-{b - 1:<3d} {means[name]:6.1f}")
    if {"drop", "drop2", "finale"} <= means.keys():
        print(f"  drop 2 - drop 1 {means['drop2'] - means['drop']:+.1f} LU, "
              f"finale - drop 2 {means['finale'] - means['drop2']:+.1f} LU")
    calm = [means[k] for k in ("intro", "breakdown") if k in means]
    drops = [means[k] for k in ("drop", "drop2", "finale") if k in means]
    if calm and drops:
        print(f"  intro and breakdown under the drops by {np.mean(drops) - np.mean(calm):.1f} dB "
              f"(intro {np.mean(drops) - means['intro']:.1f}, "
              f"breakdown {np.mean(drops) - means['breakdown']:.1f})")

    # Chroma of the second drop against the first, beat by beat.
    low = decode(mp3, 11025, 1)[:, 0]
    sims = []
    for k in range(32):
        frames = []
        for first in (bars["drop"], bars["drop2"]):
            i = int(round((t(first) + k * beat) * 11025))
            frames.append(chroma_of(low[i:i + 4096], 11025, 130, 2000))
        sims.append(cosine(*frames))
    print(f"\nchroma similarity of bars {bars['drop2']}-{bars['drop2'] + 7} to "
          f"{bars['drop']}-{bars['drop'] + 7}: {np.mean(sims):.2f} "
          f"(beats from {min(sims):.2f} to {max(sims):.2f})")

    # Chords heard, eight bars a line.
    templates = chord_templates()
    chords = [bar_chord(low, 11025, t(n), bar, templates) for n in range(end_bar)]
    print("\nchords heard, eight bars a line (* = shares the line above's progression)")
    phrases = [chords[i:i + 8] for i in range(0, end_bar - end_bar % 8, 8)]
    repeats = 0
    for i, p in enumerate(phrases):
        same = i > 0 and shares(p, phrases[i - 1])
        counted = same and 8 * (i - 1) >= bars["drop"]
        repeats += counted
        print(f"  bars {8 * i:3d}-{8 * i + 7:<3d} {' '.join(f'{c:3s}' for c in p)}"
              f"{'  *' if same else ''}")
    if end_bar % 8:
        print(f"  bars {end_bar - end_bar % 8:3d}-{end_bar - 1:<3d} "
              f"{' '.join(f'{c:3s}' for c in chords[end_bar - end_bar % 8:])}")
    print(f"  consecutive phrases sharing a progression after the intro: {repeats}")

    # Bands and width.
    print(f"\n{'section':10s} {'40-120':>7s} {'2-5k':>6s} {'5-10k':>6s} {'offbeat':>8s} "
          f"{'corr':>5s} {'>150':>5s} {'<120':>5s}")
    print(f"{'':10s} {'dBFS':>7s} {'dB':>6s} {'dB':>6s} {'x floor':>8s}")
    for name, a, b in sections:
        if b - a < 2:
            continue
        fig = band_figures(stereo, t(a), t(b))
        ratio = offbeat_ratio(stereo, t(a), t(b), beat)
        print(f"{name:10s} {db(fig['bass']):7.1f} {db(fig['bass']) - db(fig['presence']):6.1f} "
              f"{db(fig['bass']) - db(fig['air']):6.1f} {ratio:8.1f} {fig['corr']:5.2f} "
              f"{fig['corrHigh']:5.2f} {fig['corrLow']:5.2f}")

    # The silent beat before the second drop.
    gap_end = t(bars["drop2"])
    a, b = gap_end - beat + 0.07, gap_end - 0.07
    seg = stereo[int(a * RATE):int(b * RATE)]
    print(f"\nsilent beat {gap_end - beat:.2f}-{gap_end:.2f} s: "
          f"middle 300 ms at {db(np.mean(seg ** 2)):.1f} dBFS RMS")

    # The last eight bars and the ring-out.
    end = t(end_bar)
    hit = t(bars["lastHit"])
    win = int(0.05 * RATE)
    first = int(t(end_bar - 8) * RATE)
    last = int(end * RATE)
    levels = [(first + i * win, db(np.mean(stereo[first + i * win:first + (i + 1) * win] ** 2)))
              for i in range((last - first) // win)]
    mt, mv = loudness_series(mp3, "M")
    keep = (mt > t(end_bar - 8) + 0.4) & (mt <= end)
    top = int(np.argmax(np.where(keep, mv, -200)))
    hit_m = float(mv[keep & (mt > hit)].max())
    before_m = float(mv[keep & (mt <= hit)].max())
    at_hit = max(l for s, l in levels if s >= int(hit * RATE))
    before = max(l for s, l in levels if s < int(hit * RATE))
    print(f"\nlast eight bars ({t(end_bar - 8):.2f}-{end:.2f} s): loudest moment (momentary "
          f"loudness, 400 ms) ending at {mt[top]:.2f} s, {mv[top]:.1f} LUFS; the last hit "
          f"{hit_m:.1f}, the loudest before it {before_m:.1f} LUFS")
    print(f"  50 ms RMS: the last hit {at_hit:.1f}, the loudest before it {before:.1f} dBFS")
    ring = [(s, l) for s, l in levels if s >= int(hit * RATE)]
    below = next((s for s, l in ring if l < -30), None)
    tail = stereo[int((end - 0.1) * RATE):last]
    print(f"ring-out from {hit:.2f} s: {'falls under -30 dBFS at %.2f s' % (below / RATE) if below else 'stays over -30 dBFS'}"
          f"; the show's last 100 ms at {db(np.mean(tail ** 2)):.1f} dBFS RMS")
    after = stereo[last:]
    print(f"after the show's end ({end:.2f} s): {len(after) / RATE:.2f} s of audio"
          + (f", peak {20 * np.log10(max(np.abs(after).max(), 1e-10)):.1f} dBFS" if len(after) else ""))
    print(f"track length {length:.2f} s")


if __name__ == "__main__":
    main()
