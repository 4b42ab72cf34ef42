#!/usr/bin/env bash
# The Windows player under Wine plays the whole main show on the wall clock
# (windowed, Music unticked) and its end-of-show event ends it with 0, before
# the soundtrack (two silent bars longer than the show) would end. Usage:
# e2e_wine_endshow.sh PLAYER TOOL; the Windows build is found in
# $BRIM_WINDOWS_BUILD.
set -u
tool=$2
. "$(dirname "$0")/support/wine.sh"
wine_test wine-endshow "$tool" brimlight.exe

with_xvfb bash -c '
    exe=$1; support=$2; work=$3
    . "$support/setup_dialog.sh"
    . "$support/wine.sh"
    wine "$exe" >"$work/stderr" 2>&1 & pid=$!
    fail() { echo "$*"; sed "s/^/  stderr: /" "$work/stderr"; kill $pid 2>/dev/null; wine_stop; exit 1; }
    dialog=$(dialog_window $pid)
    [ -n "$dialog" ] || fail "no setup dialog"
    dialog_click "$dialog" 52 109    # Fullscreen off
    dialog_click "$dialog" 52 133   # Music off
    xdotool key --window "$dialog" Return
    go=$(date +%s)
    [ -n "$(show_window 100)" ] || fail "no show window after GO!"
    # The show ends itself at 185.19 s of the main loop, after the load.
    while kill -0 $pid 2>/dev/null && [ $(($(date +%s) - go)) -lt 230 ]; do sleep 1; done
    kill -0 $pid 2>/dev/null && fail "still running $(($(date +%s) - go)) s after GO!"
    wait $pid; code=$?
    ended=$(($(date +%s) - go))
    wine_stop
    [ $code = 0 ] || fail "exit code $code, not 0"
    [ $ended -ge 185 ] || fail "ended after $ended s, before the end of the show"
    echo "the show ended itself $ended s after GO!"
' _ "$exe" "$support" "$work"
rc=$?
[ $rc -eq 0 ] && rm -rf "$work"
exit $rc
