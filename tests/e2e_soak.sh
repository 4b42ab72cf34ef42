#!/usr/bin/env bash
# Soak: the real player under Xvfb plays the whole main show, music on through
# SDL's dummy audio driver, and exits 0 at the show's EndShow. Its resident
# memory is sampled every second. The GL driver allocates for good the first
# time a kind of drawing happens (capture textures, shader variants, the
# isosurface's display lists), so memory is judged from the moment every
# effect type of the show has been drawn (and at least 10 s into the show):
# from then on it must not grow by more than SOAK_SLACK_KB (a later effect
# of a kind already seen, with other textures, still adds driver storage),
# and over the show's last 30 s, long after every first use, by no more than
# SOAK_TAIL_KB: a steady leak per frame shows there.
# SOAK_MEMORY_CHECK=0 skips the memory judgement (the sanitizer build, whose
# quarantine of freed blocks makes resident memory say nothing about leaks).
# Args: player path, tool path. Leaves the samples in $SOAK_LOG (default: a
# temp file) as "millimilliseconds-since-the-window-opened rss-kB" lines.
set -u
player=$1
tool=$2
support=$(cd "$(dirname "$0")/support" && pwd)
. "$(dirname "$0")/support/xvfb.sh"

# The show's length in seconds (the start of its EndShow event), and the
# show time by which every effect type has started once, plus 5 s.
events=$("$tool" events @main | tail -n +2) || { echo "cannot list the main show's events"; exit 1; }
show_end=$(awk '$4 == "EndShow" { print $1 / 100; exit }' <<<"$events")
[ -n "$show_end" ] || { echo "the main show has no EndShow event"; exit 1; }
all_drawn=$(awk '$4 != "EndShow" && (!($4 in first) || $1 < first[$4]) { first[$4] = $1 }
                 END { m = 0; for (t in first) if (first[t] > m) m = first[t]; print m / 100 + 5 }' <<<"$events")
log=${SOAK_LOG:-$(mktemp)}
slack_kb=${SOAK_SLACK_KB:-16384}
tail_kb=${SOAK_TAIL_KB:-4096}

with_xvfb bash -c '
    player=$1; support=$2; log=$3
    . "$support/setup_dialog.sh"
    err=$(mktemp)
    SDL_AUDIODRIVER=dummy "$player" 2>"$err" & pid=$!
    fail() {
        echo "$*"; sed "s/^/  stderr: /" "$err"
        kill $pid 2>/dev/null; sleep 1; kill -9 $pid 2>/dev/null; exit 1
    }
    dialog=$(dialog_window $pid)
    [ -n "$dialog" ] || fail "no setup dialog"
    dialog_go_windowed "$dialog"
    win=$(show_window)
    [ -n "$win" ] || fail "no show window"
    opened=$(date +%s%N)
    : >"$log"
    while kill -0 $pid 2>/dev/null; do
        rss=$(awk "/^VmRSS:/ { print \$2 }" /proc/$pid/status 2>/dev/null)
        now=$(date +%s%N)
        [ -n "$rss" ] && echo "$(( (now - opened) / 1000000 )) $rss" >>"$log"
        sleep 1
    done
    wait $pid; code=$?
    ended=$(date +%s%N)
    [ $code -eq 0 ] || fail "exit code $code"
    echo "played $(( (ended - opened) / 1000000 )) ms after the window opened" >>"$log.end"
    echo $(( (ended - opened) / 1000000 )) >"$log.ms"
' _ "$player" "$support" "$log" || exit 1

played_ms=$(cat "$log.ms")
rm -f "$log.ms" "$log.end"
# The show started show_end seconds before the player ended (it ends in the
# frame after EndShow); everything before that was loading.
awk -v end="$played_ms" -v length_s="$show_end" -v drawn_s="$all_drawn" -v slack="$slack_kb" -v tailslack="$tail_kb" \
    -v check="${SOAK_MEMORY_CHECK:-1}" '
    { t[NR] = $1; rss[NR] = $2 }
    END {
        if (end < length_s * 1000) {
            printf "ended %.1f s after the window opened, before the %.2f s show could play\n",
                   end / 1000, length_s; exit 1
        }
        start = end - length_s * 1000      # the show clock was 0 here
        settle_s = drawn_s > 10 ? drawn_s : 10
        at10 = -1; base = -1
        for (i = 1; i <= NR; i++) {
            if (t[i] >= start + 10000 && at10 < 0) at10 = rss[i]
            if (t[i] < start + settle_s * 1000) continue
            if (base < 0) { base = rss[i]; baseAt = t[i]; peak = rss[i]; peakAt = t[i] }
            if (rss[i] > peak) { peak = rss[i]; peakAt = t[i] }
            if (t[i] >= end - 30000) {
                if (tailBase == "") tailBase = rss[i]
                if (rss[i] > tailPeak) tailPeak = rss[i]
            }
        }
        if (!check) { printf "show played for %.1f s; memory not judged\n", length_s; exit 0 }
        if (base < 0) { print "no memory samples once the show had settled"; exit 1 }
        printf "show from %.1f s to %.1f s after the window opened; rss %d kB at show time 10 s, " \
               "%d kB at %.1f s (every effect drawn), peak %d kB at %.1f s\n",
               start / 1000, end / 1000, at10, base, (baseAt - start) / 1000, peak,
               (peakAt - start) / 1000
        if (peak - base > slack) {
            printf "resident memory grew by %d kB after show time %.1f s\n", peak - base, settle_s
            exit 1
        }
        printf "last 30 s: rss from %d kB to a peak of %d kB\n", tailBase, tailPeak
        if (tailPeak - tailBase > tailslack) {
            printf "resident memory grew by %d kB in the last 30 s\n", tailPeak - tailBase
            exit 1
        }
    }' "$log"
