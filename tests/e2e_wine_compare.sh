#!/usr/bin/env bash
# The Windows build against the host build.
# Textures: the texture dump (brimlight-texdump.exe, under Wine) and
# brimlight-tool textures load both embedded Project images; every texture
# whose recipe neither draws text nor decodes a picture must match byte for
# byte. Those that do depend on the platform's font rasteriser and JPEG
# decoder: how many pixels differ, and by how much at most, is printed for
# each kind.
# Frames: a few frames of the main show, played at 60 frames per second by
# both builds; they may differ where text and pictures show and by the
# edge pixels that the C runtimes' maths move, not more (under a fifth of
# the pixels); one of them also with 4x multisampling (the offscreen
# context's multisampled framebuffer and its resolve).
# Maths: maths-table of both builds; how many results differ and by how
# many units in the last place at most, per function.
# Audio: the Windows build's soundtrack (decoded by ACM) on a null sink is
# as long as the MP3 (within 0.1 s) and its playing position moves on while
# it plays (how fast it moves against the wall clock is printed: the sound
# server's pace depends on how busy the machine is). Its decoded samples
# line up with a decoder that trims the encoder's delay and padding
# (ffmpeg): the same length, and the music at the same sample, so the show
# keeps time with it as on Linux.
# Usage: e2e_wine_compare.sh PLAYER TOOL; the Windows build is found in
# $BRIM_WINDOWS_BUILD.
set -u
tool=$2
. "$(dirname "$0")/support/wine.sh"
wine_test wine-compare "$tool" brimlight-texdump.exe sound
dump=$exe
frames="14 30"
maths_linux=$(dirname "$tool")/tests/maths-table
maths_windows=${BRIM_WINDOWS_BUILD}/maths-table.exe

with_xvfb bash -c '
    . "$1/wine.sh"
    wine "$2" "$3/windows" > "$3/dump.log" 2>&1 &&
        wine "$2" --frames "$3/windows/frames" $4 >> "$3/dump.log" 2>&1 &&
        wine "$2" --frames "$3/windows/frames-msaa" --msaa 4 30 >> "$3/dump.log" 2>&1 &&
        wine "$5" > "$3/maths-windows.txt" 2>>"$3/dump.log" &&
        wine "$2" --audio > "$3/audio.txt" 2>>"$3/dump.log" &&
        wine "$2" --pcm "$3/windows.pcm" >> "$3/dump.log" 2>&1 &&
        wine "$2" --faces Arial Verdana "Courier New" Tahoma Impact "Times New Roman" \
            "Trebuchet MS" "Lucida Console" > "$3/faces.txt" 2>>"$3/dump.log"
    rc=$?; wine_stop; exit $rc' _ "$support" "$dump" "$work" "$frames" "$maths_windows" ||
    { echo "the Windows dumps failed:"; cat "$work/dump.log"; exit 1; }

failures=0
# The faces the text textures are drawn with: where the prefix lacks one,
# GDI draws a substitute, and those textures differ from Linux for that.
tr -d '\r' < "$work/faces.txt" | while IFS=: read -r name face; do
    face=${face# }
    case "${face% (GDI font mapper)}" in
    "$name") echo "font: $name is $name" ;;
    *) echo "font: $name is missing under Wine: drawn with $face instead" ;;
    esac
done
for image in loading main; do
    "$tool" textures "@$image" "$work/linux/$image" >/dev/null || { echo "brimlight-tool textures @$image failed"; exit 1; }
    linux_count=$(ls "$work/linux/$image" | grep -c '\.png$')
    windows_count=$(wc -l < "$work/windows/$image/contents")
    [ "$linux_count" = "$windows_count" ] ||
        { echo "$image: $windows_count textures on Windows, $linux_count on Linux"; failures=$((failures + 1)); }
    while read -r stem size kind; do
        png=$work/linux/$image/$stem.png
        raw=$work/windows/$image/$stem.rgba
        [ -f "$png" ] || { echo "$image $stem: not made on Linux"; failures=$((failures + 1)); continue; }
        differing=$(compare -metric AE -size "${size}x${size}" -depth 8 "rgba:$raw" "$png" null: 2>&1)
        peak=$(compare -metric PAE -size "${size}x${size}" -depth 8 "rgba:$raw" "$png" null: 2>&1)
        peak=${peak%% *}
        echo "texture $image $kind $stem $size ${differing%% *} $((peak * 255 / 65535))"
        if [ "$kind" = plain ] && ! cmp -s <(convert "$png" -depth 8 rgba:-) "$raw"; then
            echo "$image $stem: differs from the Linux build (${differing%% *} pixels, by up to $((peak * 255 / 65535)))"
            failures=$((failures + 1))
        fi
    done < "$work/windows/$image/contents"
done > "$work/report"
grep -v '^texture ' "$work/report"
# A summary per kind: textures, how many differ, pixels differing, largest
# difference of a channel (0..255).
awk '$1 == "texture" {
        k = $3; n[k]++; if ($6 > 0) d[k]++; px[k] += $6; total[k] += $5 * $5
        if ($7 > peak[k]) peak[k] = $7 }
     END { for (k in n) printf "%-10s %3d textures, %3d differ, %.3f%% of their pixels, by up to %d\n",
           k, n[k], d[k], 100 * px[k] / total[k], peak[k] }' "$work/report" | sort
failures=$((failures + $(grep -c "differs from the Linux build\|not made on Linux" "$work/report")))

# Each case: time, samples per pixel (0: none), the Windows frames' folder.
for case in $(for t in $frames; do echo "$t:0:frames"; done) 30:4:frames-msaa; do
    IFS=: read -r t msaa dir <<< "$case"
    linux=$work/linux-frame-$t-msaa$msaa.png
    "$tool" render @main --time "$t" --msaa "$msaa" -o "$linux" >/dev/null 2>&1 ||
        { echo "brimlight-tool render @main --time $t --msaa $msaa failed"; exit 1; }
    windows=rgba:$work/windows/$dir/frame-$t.rgba
    differing=$(compare -metric AE -size 800x600 -depth 8 "$windows" "$linux" null: 2>&1)
    differing=${differing%% *}
    peak=$(compare -metric PAE -size 800x600 -depth 8 "$windows" "$linux" null: 2>&1)
    peak=${peak%% *}
    printf "frame at %3s s, %dx: %6d of 480000 pixels differ (%.2f%%), by up to %d\n" "$t" "$msaa" \
        "$differing" "$(echo "$differing" | awk '{print $1 / 4800}')" $((peak * 255 / 65535))
    [ "$differing" -lt 96000 ] ||
        { echo "frame at $t s, ${msaa}x: too different"; failures=$((failures + 1)); }
done

"$maths_linux" > "$work/maths-linux.txt" || { echo "maths-table failed"; exit 1; }
python3 - "$work/maths-linux.txt" "$work/maths-windows.txt" <<'PY' || failures=$((failures + 1))
import collections, sys
count, differ, most = collections.Counter(), collections.Counter(), collections.Counter()
def ordered(bits, width):  # the float's bits as an integer that orders like the value
    return bits if bits < 1 << (width - 1) else (1 << (width - 1)) - bits
lines = list(zip(open(sys.argv[1]), (l.replace("\r", "") for l in open(sys.argv[2]))))
if not lines or any(a.split()[:2] != b.split()[:2] for a, b in lines):
    sys.exit("the two maths tables do not line up")
for a, b in lines:
    name, kind, x = a.split()
    y = b.split()[2]
    key = f"{name} ({'double' if kind == 'd' else 'float'})"
    count[key] += 1
    if x != y:
        width = 64 if kind == "d" else 32
        differ[key] += 1
        most[key] = max(most[key], abs(ordered(int(x, 16), width) - ordered(int(y, 16), width)))
for key in sorted(count):
    print(f"maths {key:16} {differ[key]:6} of {count[key]} results differ, by up to {most[key]} ulp")
PY
# The soundtrack as the Windows build plays it.
"$tool" export "$work/export" >/dev/null || { echo "brimlight-tool export failed"; exit 1; }
mp3_length=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$work/export/soundtrack.mp3")
tr -d '\r' < "$work/audio.txt" | awk -v mp3="$mp3_length" 'BEGIN { n = 0 }
    /^opened/ { printf "audio: the soundtrack opened in %s ms", $3 }
    /^playing/ { printf ", decoded (ACM, on its own thread) and playing %s ms after\n", $2 }
    /^wall/ { wall[n] = $2; position[n] = $4; n++ }
    /^length/ { length_ = $2 }
    END {
        pace = (position[n - 1] - position[1]) / (wall[n - 1] - wall[1])
        printf "audio: %.3f s decoded (the MP3: %.3f s); position %.3f s at the start, then %.2f s per second\n",
               length_, mp3, position[0], pace
        bad = 0
        if (length_ - mp3 > 0.1 || mp3 - length_ > 0.1) { print "audio: the decoded length is off"; bad = 1 }
        if (!(position[n - 1] > position[0])) { print "audio: the position stands still"; bad = 1 }
        exit bad }' || failures=$((failures + 1))

ffmpeg -v error -y -i "$work/export/soundtrack.mp3" -f s16le -acodec pcm_s16le "$work/host.pcm" ||
    { echo "ffmpeg could not decode the soundtrack"; failures=$((failures + 1)); }
python3 - "$work/host.pcm" "$work/windows.pcm" <<'PY' || failures=$((failures + 1))
import array, sys
def left(path):
    a = array.array("h")
    with open(path, "rb") as f:
        a.frombytes(f.read())
    return a[0::2]
host, windows = left(sys.argv[1]), left(sys.argv[2])
def lag_at(at, n=2048, reach=3000):  # where a window of the host's decode lies in the other
    ref = host[at:at + n]
    return min((sum(abs(x - y) for x, y in zip(ref, windows[at + k:at + k + n])), k)
               for k in range(-min(at, reach), reach))[1]
lags = [lag_at(int(t * 44100)) for t in (5, 60, 150)]
print(f"audio: the Windows decode is {len(windows)} frames, the trimmed one {len(host)}; "
      f"the music lies {lags} samples later")
sys.exit(0 if len(windows) == len(host) and lags == [0, 0, 0] else "audio: out of step with the MP3")
PY

sound_stop
if [ $failures -eq 0 ]; then rm -rf "$work"; else echo "kept: $work"; fi
[ $failures -eq 0 ]
