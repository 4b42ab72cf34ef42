#!/usr/bin/env bash
# The setup dialog of the real player under Xvfb: how it looks, its ways out
# without a show (Escape, "Quit", a close request, Enter on a focused "Quit",
# Tab and Shift+Tab to "Quit" and Space or Enter on it),
# "GO!" in windowed and full-screen mode, a sound device that cannot be
# opened, and a dialog that cannot be shown at all.
# The dialog's screenshot is left in $SCREENSHOT_DIR (default: the temp dir).
set -u
player=$1
support=$(cd "$(dirname "$0")/support" && pwd)
shots=${SCREENSHOT_DIR:-${TMPDIR:-/tmp}}
. "$(dirname "$0")/support/xvfb.sh"

run_case() {
    local how=$1 size=1024x768 modes=""
    # Full screen on a 1280 x 1024 desktop that offers smaller modes: the
    # dialog proposes 800 x 600, the display switches to it and back.
    [ "$how" = go-fullscreen ] && size=1280x1024 modes="1024x768 800x600 640x480"
    XVFB_SIZE=$size XVFB_MODES=$modes with_xvfb env XVFB_SIZE=$size bash -c '
        player=$1; how=$2; support=$3; shots=$4
        . "$support/setup_dialog.sh"
        . "$support/xvfb.sh"
        err=$(mktemp)
        driver=dummy
        [ "$how" = no-audio ] && driver=no-such-driver
        SDL_AUDIODRIVER=$driver "$player" 2>"$err" & pid=$!
        fail() {
            echo "$how: $*"; sed "s/^/  stderr: /" "$err"
            kill $pid 2>/dev/null; sleep 1; kill -9 $pid 2>/dev/null; exit 1
        }
        dialog=$(dialog_window $pid)
        [ -n "$dialog" ] || fail "no setup dialog"

        case $how in
        look)
            # Centred on the 1024 x 768 screen, a sensible size, and drawn.
            eval "$(xdotool getwindowgeometry --shell "$dialog")"
            [ $((2 * X + WIDTH - 1024)) -le 2 ] && [ $((1024 - 2 * X - WIDTH)) -le 2 ] ||
                fail "not centred horizontally: x $X width $WIDTH"
            [ $((2 * Y + HEIGHT - 768)) -le 2 ] && [ $((768 - 2 * Y - HEIGHT)) -le 2 ] ||
                fail "not centred vertically: y $Y height $HEIGHT"
            [ "$WIDTH" -ge 200 ] && [ "$WIDTH" -le 500 ] && [ "$HEIGHT" -ge 180 ] &&
                [ "$HEIGHT" -le 500 ] || fail "odd size ${WIDTH}x${HEIGHT}"
            import -window "$dialog" "$shots/brimlight-dialog.png" 2>/dev/null ||
                fail "no screenshot"
            colours=$(convert "$shots/brimlight-dialog.png" -format "%k" info:)
            [ "$colours" -ge 8 ] || fail "the dialog looks empty ($colours colours)"
            xdotool key --window "$dialog" Escape 2>/dev/null ;;
        quit-button) dialog_click "$dialog" 110 161 ;;
        close) python3 "$support/send_close.py" "$dialog" ;;
        keyboard)
            # Escape in an open list closes the list, not the dialog.
            dialog_click "$dialog" 120 60
            xdotool key --window "$dialog" Escape 2>/dev/null
            sleep 0.5
            kill -0 $pid 2>/dev/null || fail "Escape in the open list ended the dialog"
            # The arrows take the focus from the first list down to "Quit";
            # Enter presses the focused button.
            hold_keys "$dialog" Up Up Down Down Down Down Down Down Down Right
            xdotool key --window "$dialog" Return 2>/dev/null ;;
        tab)
            # The focus starts on the mode list; Tab runs through the enabled
            # controls in order (Fullscreen, Music, GO!, Quit: Always on Top
            # is disabled) and Space presses the focused "Quit".
            hold_keys "$dialog" Tab Tab Tab Tab space ;;
        shift-tab)
            # Shift+Tab from the mode list goes round the end: the texture
            # filtering list, the antialiasing list, the aspect list, V-sync,
            # then "Quit"; Enter presses it.
            hold_keys "$dialog" shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab
            xdotool key --window "$dialog" Return 2>/dev/null ;;
        go-windowed|no-audio) dialog_go_windowed "$dialog" ;;
        go-fullscreen) xdotool key --window "$dialog" Return 2>/dev/null ;;
        esac

        case $how in
        go-windowed|go-fullscreen)
            mode=1024x768
            [ $how = go-fullscreen ] && mode=800x600
            show=$(show_window)
            [ -n "$show" ] || fail "no show window after GO!"
            eval "$(xdotool getwindowgeometry --shell "$show")"
            [ "${WIDTH}x$HEIGHT" = $mode ] ||
                fail "the show window is ${WIDTH}x${HEIGHT}, not the mode $mode"
            if [ $how = go-fullscreen ]; then
                [ "$X,$Y" = 0,0 ] || fail "the full-screen window lies at $X,$Y, not on the screen"
                sleep 1
                [ "$(xvfb_current_size)" = 800x600 ] ||
                    fail "the display is $(xvfb_current_size) during the show, not 800x600"
            fi
            press_escape "$show" $pid ;;
        no-audio)
            # A message box may be up (where one can be shown): dismiss it.
            for _ in $(seq 1 30); do
                kill -0 $pid 2>/dev/null || break
                box=$(xdotool search --name "^Error!$" 2>/dev/null | head -1)
                [ -n "$box" ] && xdotool key --window "$box" Return 2>/dev/null
                sleep 0.1
            done ;;
        esac

        for _ in $(seq 1 50); do
            kill -0 $pid 2>/dev/null || break
            # Quit means no show: its window never opens.
            case $how in look|quit-button|close|keyboard|tab|shift-tab)
                [ -z "$(show_window 1)" ] || fail "a show window opened" ;;
            esac
            sleep 0.1
        done
        kill -0 $pid 2>/dev/null && fail "player still running"
        wait $pid; code=$?
        case $how in
        no-audio)
            [ $code -ne 0 ] || fail "exit code 0 without an audio device"
            grep -q "no-such-driver" "$err" || fail "the device error is not shown"
            grep -q "Untick \"Music\"" "$err" || fail "no advice to untick Music" ;;
        *) [ $code -eq 0 ] || fail "exit code $code" ;;
        esac
        [ "$(xvfb_current_size)" = "$XVFB_SIZE" ] ||
            fail "the desktop mode $XVFB_SIZE did not come back: $(xvfb_current_size)"
        echo "$how: ok"
    ' _ "$player" "$how" "$support" "$shots"
}

for how in look quit-button close keyboard tab shift-tab go-windowed go-fullscreen no-audio; do
    run_case $how || exit 1
done

# No display at all: a clear message and a failure exit, neither a crash nor
# a dialog on a driver that shows nothing.
out=$(timeout 60 env -u DISPLAY -u WAYLAND_DISPLAY "$player" 2>&1); code=$?
[ $code -ne 0 ] || { echo "no-display: exit code 0"; exit 1; }
echo "$out" | grep -q "Cannot show the setup dialog" || { echo "no-display: $out"; exit 1; }
echo "no-display: ok"
