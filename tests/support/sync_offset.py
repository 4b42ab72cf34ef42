#!/usr/bin/env python3
"""How far the picture lies behind the music, from a recording of both.

Usage: sync_offset.py DIR TOOL LIMIT_MS
DIR holds what sync_record (sync.sh) recorded: video.raw (grey frames of
W x H, W and H in video.size) with video.log (ffmpeg's showinfo: each frame's
time), audio.raw (mono 16-bit, 44.1 kHz) with audio.log (ashowinfo: each
packet's time and samples); both times on the one wall clock of the
recording. TOOL is brimlight-tool.

The music's time: where the soundtrack's first sound lies in the recording
(refined by matching the samples around it) gives the recording time at
which the music is at 0 s. The show's time: the show's cuts (where most
of the picture changes from one 10 ms to the next, in brimlight-tool's
render of the show) that the recording covers; the recording time of each
is when its frames turn from the picture before the cut to the one after
it. The offset is that time less the time the music is at the
cut: positive when the picture is behind. Prints them; their median must
lie within -LIMIT_MS .. +LIMIT_MS.
"""
import array
import os
import re
import statistics
import subprocess
import sys
import tempfile

RATE = 44100


def fail(message):
    print(f"sync: {message}")
    sys.exit(1)


def packet_times(log, pattern):
    times = []
    for line in open(log, errors="replace"):
        m = re.search(pattern, line)
        if m:
            times.append(tuple(float(g) for g in m.groups()))
    return times


def soundtrack(tool, work):
    subprocess.run([tool, "export", work], check=True, stdout=subprocess.DEVNULL)
    pcm = os.path.join(work, "soundtrack.pcm")
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-i", os.path.join(work, "soundtrack.mp3"),
                    "-ac", "1", "-ar", str(RATE), "-t", "40", "-f", "s16le", pcm], check=True)
    a = array.array("h")
    a.frombytes(open(pcm, "rb").read())
    return a


def first_sound(samples, threshold=300):
    for i, x in enumerate(samples):
        if abs(x) > threshold:
            return i
    return None


def best_lag(recorded, at, music, music_at, reach, n=2048):
    """The lag k (samples) for which recorded[at + k:] best matches music[music_at:]."""
    ref = music[music_at:music_at + n]
    best = None
    for k in range(-reach, reach + 1):
        start = at + k
        if start < 0 or start + n > len(recorded):
            continue
        d = sum(abs(x - y) for x, y in zip(ref[::4], recorded[start:start + n:4]))
        if best is None or d < best[0]:
            best = (d, k)
    return best[1]


def references(tool, end, size, work):
    """Frames of the show from 0 s to end, every 10 ms, grey, of the given size."""
    video = os.path.join(work, "refs.mp4")
    subprocess.run([tool, "render", "@main", "--from", "0", "--to", f"{end:.2f}", "--fps", "100",
                    "--size", f"{size[0]}x{size[1]}", "-o", video],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    raw = subprocess.run(["ffmpeg", "-v", "error", "-i", video, "-f", "rawvideo", "-pix_fmt", "gray", "-"],
                         check=True, capture_output=True).stdout
    n = size[0] * size[1]
    return [raw[i:i + n] for i in range(0, len(raw) - n + 1, n)]


def envelope(samples, block=441):
    """Mean loudness of each 10 ms."""
    return [sum(abs(x) for x in samples[i:i + block:3]) / len(samples[i:i + block:3])
            for i in range(0, len(samples) - block + 1, block)]


def music_heard(audio, audio_env, music, music_env, at, guess):
    """Where the music's sample `at` lies in the recording (a sample index),
    searched within 0.2 s of the sample `guess` (less than half a beat: the
    beats look alike): by loudness over 2 s, then by the samples around it."""
    first = max(0, at // 441 - 100)
    ref = music_env[first:first + 200]
    inside = at // 441 - first  # the block of `at` within ref
    best = None
    for block in range(guess // 441 - 20, guess // 441 + 21):
        start = block - inside
        if start < 0 or start + len(ref) > len(audio_env):
            continue
        d = sum(abs(x - y) for x, y in zip(ref, audio_env[start:start + len(ref)]))
        if best is None or d < best[0]:
            best = (d, block)
    if best is None:
        return None
    coarse = best[1] * 441 + at % 441
    return coarse + best_lag(audio, coarse, music, at, reach=600)


def distance(a, b):
    return sum(abs(x - y) for x, y in zip(a[::7], b[::7])) / len(a[::7])


def main():
    folder, tool, limit = sys.argv[1], sys.argv[2], float(sys.argv[3]) / 1000
    w, h = (int(v) for v in open(os.path.join(folder, "video.size")).read().split("x"))
    frame_bytes = w * h
    video = open(os.path.join(folder, "video.raw"), "rb").read()
    # ffmpeg prints the times with six digits: the exact ones are pts in
    # the filters' time base (x11grab's microseconds; the audio's samples).
    video_base = packet_times(os.path.join(folder, "video.log"), r"config in time_base: (\d+)/(\d+)")
    video_base = video_base[0][0] / video_base[0][1] if video_base else 1e-6
    frame_times = [p * video_base for (p,) in packet_times(os.path.join(folder, "video.log"),
                                                           r"n:\s*\d+ pts:\s*(\d+)")]
    count = min(len(frame_times), len(video) // frame_bytes)
    if count < 60:
        fail(f"only {count} frames recorded")
    audio = array.array("h")
    audio.frombytes(open(os.path.join(folder, "audio.raw"), "rb").read())
    packets = [(p / RATE, n) for p, n in packet_times(os.path.join(folder, "audio.log"),
                                                      r" pts:(\d+) .*nb_samples:(\d+)")]
    if not packets:
        fail("no audio recorded")

    def sample_at(t):  # the recorded sample at wall-clock time t
        seen = 0
        for p, n in packets:
            if t < p + n / RATE:
                return seen + max(0, int((t - p) * RATE))
            seen += int(n)
        return seen

    def time_of_sample(i):
        seen = 0
        for t, n in packets:
            if i < seen + n:
                return t + (i - seen) / RATE
            seen += int(n)
        return packets[-1][0] + (i - seen + packets[-1][1]) / RATE

    with tempfile.TemporaryDirectory() as work:
        music = soundtrack(tool, work)
        music_env, audio_env = envelope(music), envelope(audio)
        music_start = first_sound(music)
        heard = first_sound(audio)
        if heard is None:
            fail("the recording holds no sound: the music did not reach the sink")
        if heard < RATE // 2:
            fail("the recording starts with the music: its start is not in it")
        heard += best_lag(audio, heard, music, music_start, reach=int(0.02 * RATE))
        music_zero = time_of_sample(heard) - music_start / RATE
        # The show as brimlight-tool renders it, every 10 ms of the music
        # the recording covers, at the recording's size.
        end = frame_times[count - 1] - music_zero
        refs = references(tool, end, (w, h), work)
        offsets = []
        late = 0  # how far drop-outs have moved the music so far
        missed = []  # cuts not seen turning the picture within 1 s
        steps = [distance(refs[i], refs[i + 1]) for i in range(len(refs) - 1)]
        for i, step in enumerate(steps):
            # A cut: most of the picture changes from one 10 ms to the next,
            # far more than it moves around it.
            around = steps[max(0, i - 5):i] + steps[i + 1:i + 6]
            if step < 8 or step < 4 * max(around, default=0):
                continue
            # ... and stays changed: a flash of a frame or two may never be
            # drawn at the player's frame rate.
            if i + 12 >= len(refs) or distance(refs[i + 1], refs[i + 12]) > step / 3:
                continue
            cut = (i + 1) / 100 - 0.005  # the clock rounds the music's time to 1/100 s
            if not (frame_times[0] - music_zero + 1.1 < cut < end - 1.1):
                continue
            # When the music reaches the cut in the recording, matched there:
            # a drop-out of the sound server earlier on moves it later.
            heard_at = music_heard(audio, audio_env, music, music_env, int(cut * RATE),
                                   sample_at(music_zero + cut + late))
            if heard_at is None:
                continue  # the recording ends before the music gets there
            heard = time_of_sample(heard_at)
            late = heard - music_zero - cut
            # In the recording: the frame that changes most within 1 s of
            # the music's cut, which must turn the picture from the one
            # before the cut to the one after it.
            before, after = refs[max(0, i - 1)], refs[min(len(refs) - 1, i + 2)]
            frames = [k for k in range(1, count) if abs(frame_times[k] - heard) <= 1.0]
            frame = lambda k: video[k * frame_bytes:(k + 1) * frame_bytes]
            k = max(frames, key=lambda k: distance(frame(k), frame(k - 1)))
            if not (distance(frame(k - 1), before) < distance(frame(k - 1), after) and
                    distance(frame(k), after) < distance(frame(k), before)):
                # Text cards differ between the platforms' faces, and a stall
                # of the player on a loaded machine can hold a cut back: such
                # a cut is left out, and said so.
                missed.append(cut)
                continue
            seen = (frame_times[k - 1] + frame_times[k]) / 2
            offsets.append((cut, seen - heard, late))
    for cut in missed:
        print(f"sync: the cut at {cut:.3f} s does not show within 1 s of the music reaching it")
    if not offsets:
        fail("no cut of the show is seen following the music")
    intervals = [b - a for a, b in zip(frame_times[:count - 1], frame_times[1:count])]
    print("sync: recorded %d frames (every %.1f ms), the music from %.3f s into the recording"
          % (count, 1000 * statistics.median(intervals), music_zero - frame_times[0]))
    for cut, offset, late in offsets:
        print(f"sync: the cut at {cut:.3f} s shows {1000 * offset:+.0f} ms after the music reaches it"
              f" (the music {1000 * late:+.0f} ms off its start's pace there)")
    median = statistics.median(o for _, o, _ in offsets)
    print(f"sync: the picture is {1000 * median:+.0f} ms behind the music (median of {len(offsets)})")
    if abs(median) > limit:
        fail(f"the picture's offset from the music lies outside -{limit * 1000:.0f} .. "
             f"+{limit * 1000:.0f} ms")


main()
