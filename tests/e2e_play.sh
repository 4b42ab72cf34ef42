#!/usr/bin/env bash
# brimlight-tool play under Xvfb: bad usage and bad input before any window;
# then a window that shows the show, takes the keys (overlay, seeks, pause,
# reload) and exits 0 on Escape and on a window close request, 143 on SIGTERM.
set -u
tool=$2
. "$(dirname "$0")/support/xvfb.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

expect_code() {
    local want=$1; shift
    "$tool" play "$@" >/dev/null 2>&1
    local got=$?
    [ $got -eq $want ] || { echo "play $*: exit $got, wanted $want"; exit 1; }
}
expect_code 2
expect_code 2 @main --from soon
expect_code 2 @main --from -3
expect_code 2 @main --size 10
expect_code 2 @main --loop
expect_code 2 @main --watch
expect_code 1 "$work/missing.prj"
expect_code 1 @nothing
# No display: a message and exit 1, not a window that shows nothing.
out=$(timeout 60 env -u DISPLAY -u WAYLAND_DISPLAY "$tool" play @main --no-music 2>&1); code=$?
[ $code -eq 1 ] || { echo "no display: exit $code: $out"; exit 1; }
echo "no display: ok"
"$tool" export "$work" >/dev/null || { echo "export failed"; exit 1; }

run_case() {
    local how=$1
    with_xvfb bash -c '
        tool=$1; how=$2; support=$3; image=$4
        "$tool" play "$image" --from 20 --no-music --size 640x360 & pid=$!
        win=""
        for i in $(seq 1 100); do
            win=$(xdotool search --name "Brimlight" 2>/dev/null | head -1)
            [ -n "$win" ] && break
            sleep 0.1
        done
        [ -n "$win" ] || { echo "no window"; kill $pid; exit 1; }
        # Loaded and playing: something other than black in the window.
        for i in $(seq 1 100); do
            mean=$(import -window "$win" -format "%[fx:int(mean*1000)]" info: 2>/dev/null)
            [ "${mean:-0}" -gt 0 ] && break
            sleep 0.2
        done
        [ "${mean:-0}" -gt 0 ] || { echo "window is black"; kill $pid; exit 1; }
        sleep 2
        for key in f Right shift+Right Next space Left r space Home; do
            xdotool key --window "$win" "$key"
            sleep 0.3
        done
        sleep 2
        kill -0 $pid 2>/dev/null || { echo "play ended on its own"; exit 1; }
        case $how in
            escape) xdotool key --window "$win" Escape 2>/dev/null ;;  # the release finds no window
            close) python3 "$support/send_close.py" "$win" ;;
            term) kill -TERM $pid ;;
        esac
        for i in $(seq 1 100); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
        if kill -0 $pid 2>/dev/null; then echo "play still running after $how"; kill $pid; exit 1; fi
        wait $pid; code=$?
        want=0; [ "$how" = term ] && want=143  # the status of the signal
        [ $code -eq $want ] || { echo "exit code $code after $how"; exit 1; }
        echo "$how: ok"
    ' _ "$tool" "$how" "$(dirname "$0")/support" "$work/main.prj"
}

run_case escape || exit 1
run_case close || exit 1
run_case term || exit 1
# As render does, play refuses a start past the show's end.
out=$(with_xvfb "$tool" play @loading --from 100 --no-music 2>&1); code=$?
[ $code -eq 1 ] && [[ $out == *"past the end"* ]] || { echo "play --from past the end: exit $code: $out"; exit 1; }
echo "from past the end: ok"
