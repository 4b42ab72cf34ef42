#!/usr/bin/env bash
# The real player under Xvfb: past the setup dialog (windowed), it opens its
# window, draws frames, and exits 0 on Escape and on a window close request;
# both its windows carry the application's icon.
set -u
player=$1
. "$(dirname "$0")/support/xvfb.sh"

run_case() {
    local how=$1
    with_xvfb bash -c '
        player=$1; how=$2; support=$3
        . "$support/setup_dialog.sh"
        "$player" & pid=$!
        dialog=$(dialog_window $pid)
        [ -n "$dialog" ] || { echo "no setup dialog"; kill $pid; exit 1; }
        icon_of() { xprop -id "$1" _NET_WM_ICON 2>/dev/null | grep -c "Icon (64 x 64)"; }
        [ "$(icon_of "$dialog")" -ge 1 ] || { echo "the setup dialog has no icon"; kill $pid; exit 1; }
        dialog_go_windowed "$dialog"
        win=$(show_window)
        [ -n "$win" ] || { echo "no show window"; kill $pid; exit 1; }
        [ "$(icon_of "$win")" -ge 1 ] || { echo "the show window has no icon"; kill $pid; exit 1; }
        # Something other than black is drawn inside the window within the
        # first seconds (the loading show, then the show; either may open dark).
        drawn=0
        for i in $(seq 1 40); do
            mean=$(import -window "$win" -format "%[fx:int(mean*10000)]" info: 2>/dev/null)
            [ "${mean:-0}" -gt 0 ] && { drawn=1; break; }
            sleep 0.25
        done
        [ $drawn -eq 1 ] || { echo "window stayed black"; kill $pid; exit 1; }
        case $how in
            escape) xdotool windowactivate --sync "$win" 2>/dev/null; xdotool key --window "$win" Escape ;;
            close) python3 "$support/send_close.py" "$win" ;;
        esac
        # Loading the main show under a busy machine can take a while; Escape
        # during the load ends the process at its next progress report.
        for i in $(seq 1 300); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
        if kill -0 $pid 2>/dev/null; then echo "player still running after $how"; kill $pid; exit 1; fi
        wait $pid; code=$?
        [ $code -eq 0 ] || { echo "exit code $code after $how"; exit 1; }
        echo "$how: ok"
    ' _ "$player" "$how" "$(dirname "$0")/support"
}

run_case escape || exit 1
run_case close || exit 1
