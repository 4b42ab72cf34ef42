#!/usr/bin/env bash
# The real player under Xvfb shows its loading show while the main show
# loads: the screen is recorded at 20 frames a second from the moment the
# setup dialog closes, and frames of the window that hold the loading show
# (bright on black, no dialog grey; the main show opens dark) are counted.
set -u
player=$1
. "$(dirname "$0")/support/xvfb.sh"

with_xvfb bash -c '
    player=$1; support=$2
    . "$support/setup_dialog.sh"
    dir=$(mktemp -d)
    trap "rm -rf $dir" EXIT
    "$player" & pid=$!
    dialog=$(dialog_window $pid)
    [ -n "$dialog" ] || { echo "no setup dialog"; kill $pid; exit 1; }
    ffmpeg -loglevel error -f x11grab -draw_mouse 0 -framerate 20 -video_size 1024x768 \
        -i "$DISPLAY" -t 6 "$dir/frame-%03d.png" & recorder=$!
    sleep 0.5
    dialog_go_windowed "$dialog"
    win=$(show_window)
    [ -n "$win" ] || { echo "no show window"; kill $pid $recorder; exit 1; }
    eval "$(xdotool getwindowgeometry --shell "$win")"
    wait $recorder
    xdotool windowactivate --sync "$win" 2>/dev/null
    press_escape "$win" $pid
    kill $pid 2>/dev/null; wait $pid 2>/dev/null
    loading=0
    for f in "$dir"/frame-*.png; do
        # mean brightness, and the share of the setup dialog'"'"'s grey
        read -r mean grey < <(convert "$f" -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage \
            -scale 160x120! -format "%[fx:mean] " -write info: \
            -fx "abs(r-0.941)<0.02&&abs(g-0.941)<0.02&&abs(b-0.941)<0.02" \
            -format "%[fx:mean]\n" info:)
        awk -v m="$mean" -v g="$grey" "BEGIN { exit !(m > 0.035 && m < 0.3 && g < 0.01) }" &&
            loading=$((loading + 1))
    done
    echo "recorded frames showing the loading show: $loading"
    [ $loading -ge 2 ] || { echo "the loading show was not seen"; exit 1; }
' _ "$player" "$(dirname "$0")/support"
