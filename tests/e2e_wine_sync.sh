#!/usr/bin/env bash
# The Windows player's picture follows the music under Wine: full screen
# with Music on a sound server of the test's own (a PulseAudio null sink),
# the screen and the sink recorded together for 36 s from before GO!; the
# median offset of the show's cuts from the music must lie within
# -120 .. +120 ms (support/sync_offset.py). Runs alone (RUN_SERIAL): other
# tests drawing beside it would hold its frames back.
# Usage: e2e_wine_sync.sh PLAYER TOOL; the Windows build is found in
# $BRIM_WINDOWS_BUILD. The recording is kept on failure.
set -u
tool=$2
. "$(dirname "$0")/support/wine.sh"
wine_test wine-sync "$tool" brimlight.exe sound
XVFB_SIZE=1280x1024 XVFB_MODES="800x600" with_xvfb bash -c '
    exe=$1; support=$2; work=$3; tool=$4
    . "$support/setup_dialog.sh"
    . "$support/sync.sh"
    . "$support/wine.sh"
    wine "$exe" >"$work/stderr" 2>&1 & pid=$!
    fail() { echo "$*"; sed "s/^/  stderr: /" "$work/stderr"; kill $pid 2>/dev/null; wine_stop; exit 1; }
    dialog=$(dialog_window $pid)
    [ -n "$dialog" ] || fail "no setup dialog"
    sync_record "$work/recording" 36 800x600
    sleep 4
    xdotool key --window "$dialog" Return
    show=$(show_window 100)
    [ -n "$show" ] || fail "no show window after GO!"
    sync_check "$work/recording" "$tool" 120; rc=$?
    press_escape "$show" $pid
    wait $pid || fail "exit code $?"
    wine_stop
    exit $rc
' _ "$exe" "$support" "$work" "$tool"
rc=$?
sound_stop
if [ $rc -eq 0 ]; then rm -rf "$work"; else echo "kept: $work"; fi
exit $rc
