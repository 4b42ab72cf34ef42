#!/usr/bin/env bash
# The picture follows the music: the player full screen with Music on a
# sound server of the test's own (a PulseAudio null sink), its screen and the
# sink recorded together for 36 s from before GO!; the show's cuts must show within
# -120 .. +120 ms of the music reaching them (support/sync_offset.py).
# Usage: e2e_sync.sh PLAYER TOOL. The recording is kept on failure.
set -u
player=$1 tool=$2
support=$(cd "$(dirname "$0")/support" && pwd)
. "$support/xvfb.sh"
. "$support/sound.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/brim-sync.XXXXXX")
sound_start "$work/sound" || exit 1
trap sound_stop EXIT
XVFB_SIZE=1280x1024 XVFB_MODES="800x600" SDL_AUDIODRIVER=pulseaudio with_xvfb bash -c '
    player=$1; tool=$2; support=$3; work=$4
    . "$support/setup_dialog.sh"
    . "$support/sync.sh"
    "$player" 2>"$work/stderr" & pid=$!
    fail() { echo "$*"; sed "s/^/  stderr: /" "$work/stderr"; kill $pid 2>/dev/null; exit 1; }
    dialog=$(dialog_window $pid)
    [ -n "$dialog" ] || fail "no setup dialog"
    # The recording from before GO!, so that it holds the music'"'"'s start.
    sync_record "$work/recording" 36 800x600
    sleep 4
    xdotool key --window "$dialog" Return
    show=$(show_window)
    [ -n "$show" ] || fail "no show window after GO!"
    sync_check "$work/recording" "$tool" 120; rc=$?
    press_escape "$show" $pid
    wait $pid || fail "exit code $?"
    exit $rc
' _ "$player" "$tool" "$support" "$work"
rc=$?
sound_stop
if [ $rc -eq 0 ]; then rm -rf "$work"; else echo "kept: $work"; fi
exit $rc
