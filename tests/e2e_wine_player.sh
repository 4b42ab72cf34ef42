#!/usr/bin/env bash
# The Windows player under Wine on Xvfb: its native setup dialog (how it
# looks, Escape, "Quit", a close request, Escape in an open list), "GO!" in
# windowed mode without music, unticked once with Tab and Space and once
# with clicks and the most antialiasing the dialog offers (the loading show
# and the main show drawn on the wall clock; Escape and closing the window
# end it with 0), full screen with music on a silent sound device (a
# PulseAudio null sink): the 1280 x 1024 desktop switches to the dialog's
# 800 x 600 and comes back after (e2e_wine_sync checks that its picture
# follows the music); and music with no sound device at all (the message,
# exit 1).
# A second start while one runs ends at once with 0, the first brought to
# the front.
# Usage: e2e_wine_player.sh PLAYER TOOL; the Windows build is found in
# $BRIM_WINDOWS_BUILD. Screenshots are left in $SCREENSHOT_DIR (default: the
# test's own directory, which is kept on failure).
set -u
tool=$2
. "$(dirname "$0")/support/wine.sh"
wine_test wine-player "$tool" brimlight.exe sound
shots=${SCREENSHOT_DIR:-$work}

XVFB_SIZE=1280x1024 XVFB_MODES="1024x768 800x600 640x480" with_xvfb bash -c '
    exe=$1; support=$2; shots=$3; work=$4
    . "$support/setup_dialog.sh"
    . "$support/wine.sh"
    . "$support/xvfb.sh"
    failures=0
    err=$work/stderr

    # colours FILE: how many colours a screenshot holds.
    colours() { convert "$1" -format "%k" info: 2>/dev/null || echo 0; }

    # start_player [nosound]: nosound keeps every Wine sound driver from
    # loading; otherwise the null sink plays.
    start_player() {
        local overrides=$WINEDLLOVERRIDES
        [ "${1:-}" = nosound ] && overrides="$overrides;winealsa.drv,winepulse.drv,wineoss.drv=d"
        WINEDLLOVERRIDES=$overrides BRIMLIGHT_STARTUP_TRACE=1 wine "$exe" >"$err" 2>&1 &
        pid=$!
    }
    now_ms() { echo $(($(date +%s%N) / 1000000)); }
    since() { local ms=$(($(now_ms) - $1)); printf "%d.%02d" $((ms / 1000)) $((ms % 1000 / 10)); }
    finish() {  # CASE EXPECTED_CODE: waits up to 10 s for the player
        local code=none
        for _ in $(seq 1 100); do
            kill -0 $pid 2>/dev/null || break
            sleep 0.1
        done
        if kill -0 $pid 2>/dev/null; then
            echo "$1: still running"; kill $pid; failures=$((failures + 1)); wine_stop; return
        fi
        wait $pid; code=$?
        if [ "$code" != "$2" ]; then
            echo "$1: exit code $code, not $2"; sed "s/^/  stderr: /" "$err"
            failures=$((failures + 1))
        else
            echo "$1: ok"
        fi
    }
    fail_case() {
        echo "$1: $2"; sed "s/^/  stderr: /" "$err"; failures=$((failures + 1))
        kill $pid 2>/dev/null; wine_stop
    }

    # The dialog: centred on the 1280 x 1024 screen, a sensible size, drawn;
    # Escape quits without a show.
    start_player
    started=$(now_ms)
    dialog=$(dialog_window $pid)
    if [ -z "$dialog" ]; then fail_case look "no setup dialog"; else
        echo "dialog shown after $(since $started) s"
        eval "$(xdotool getwindowgeometry --shell "$dialog")"
        [ $((2 * X + WIDTH - 1280)) -le 2 ] && [ $((1280 - 2 * X - WIDTH)) -le 2 ] &&
            [ $((2 * Y + HEIGHT - 1024)) -le 2 ] && [ $((1024 - 2 * Y - HEIGHT)) -le 2 ] ||
            { echo "look: not centred: ${WIDTH}x${HEIGHT} at $X,$Y"; failures=$((failures + 1)); }
        [ "$WIDTH" -ge 200 ] && [ "$WIDTH" -le 500 ] && [ "$HEIGHT" -ge 180 ] &&
            [ "$HEIGHT" -le 500 ] || { echo "look: odd size ${WIDTH}x${HEIGHT}"; failures=$((failures + 1)); }
        import -window root "$shots/brimlight-wine-dialog.png"
        [ "$(colours "$shots/brimlight-wine-dialog.png")" -ge 8 ] ||
            { echo "look: the dialog looks empty"; failures=$((failures + 1)); }
        xdotool key --window "$dialog" Escape
        finish look 0
        [ -z "$(show_window 1)" ] || { echo "look: a show window opened"; failures=$((failures + 1)); }
    fi

    # "Quit" and a close request end the dialog with 0; Escape in an open
    # list closes the list, not the dialog.
    for how in quit-button close keyboard; do
        start_player
        dialog=$(dialog_window $pid)
        [ -n "$dialog" ] || { fail_case $how "no setup dialog"; continue; }
        case $how in
        quit-button) dialog_click "$dialog" 110 161 ;;
        close) python3 "$support/send_close.py" "$dialog" ;;
        keyboard)
            dialog_click "$dialog" 120 45   # the mode list opens
            xdotool key Escape
            sleep 0.5
            kill -0 $pid 2>/dev/null || echo "keyboard: Escape in the open list ended the dialog"
            kill -0 $pid 2>/dev/null || failures=$((failures + 1))
            xdotool key Escape ;;
        esac
        finish $how 0
    done

    # A second start while the dialog is up ends with 0 and opens no second
    # dialog; the first is brought to the front and still answers.
    start_player
    dialog=$(dialog_window $pid)
    if [ -z "$dialog" ]; then fail_case second-start "no setup dialog"; else
        first=$pid
        start_player
        finish second-start 0
        pid=$first
        dialogs=$(xdotool search --name "^Brimlight setup$" 2>/dev/null | wc -l)
        [ "$dialogs" = 1 ] ||
            { echo "second-start: $dialogs setup dialogs"; failures=$((failures + 1)); }
        kill -0 $pid 2>/dev/null ||
            { echo "second-start: the first player ended"; failures=$((failures + 1)); }
        xdotool key --window "$dialog" Escape
        finish first-start 0
    fi

    # Windowed, Music unticked: the loading show, then the main show on the
    # wall clock; Escape (or a close request) ends it with 0.
    for how in escape close; do
        start_player
        dialog=$(dialog_window $pid)
        [ -n "$dialog" ] || { fail_case windowed-$how "no setup dialog"; continue; }
        if [ $how = escape ]; then
            # The dialog manager does the keyboard: Tab from the mode list to
            # Fullscreen, Space unticks it, the same for Music.
            xdotool key --window "$dialog" Tab space Tab space
        else
            dialog_click "$dialog" 52 109    # Fullscreen off
            dialog_click "$dialog" 52 133   # Music off
            dialog_click "$dialog" 120 76   # the most antialiasing offered
            xdotool key End Return
        fi
        go=$(now_ms)
        xdotool key --window "$dialog" Return
        show=$(show_window 100)
        [ -n "$show" ] || { fail_case windowed-$how "no show window after GO!"; continue; }
        # The first picture that is not black: the loading show.
        first=""
        for i in $(seq 1 100); do
            import -window "$show" "$work/frame.png" 2>/dev/null
            if [ "$(colours "$work/frame.png")" -ge 64 ]; then first=$i; break; fi
            sleep 0.1
        done
        [ -n "$first" ] || { fail_case windowed-$how "nothing drawn within 10 s"; continue; }
        if [ $how = escape ]; then
            echo "first loading-show frame $(since $go) s after GO!"
            # The player'"'"'s own timeline of the start-up (milliseconds from
            # main). Without a window manager, Wine'"'"'s X11 driver waits up to
            # 2 s for one to withdraw the closed dialog: GO! to "dialog closed".
            grep "^startup:" "$err" | tr -d "\r" | sed "s/^/  /"
            cp "$work/frame.png" "$shots/brimlight-wine-loading.png"
            sleep 6
            import -window "$show" "$shots/brimlight-wine-show-a.png"
            sleep 2
            import -window "$show" "$shots/brimlight-wine-show-b.png"
            # (One of the two may fall on a fade through black.)
            [ "$(colours "$shots/brimlight-wine-show-a.png")" -ge 64 ] ||
                [ "$(colours "$shots/brimlight-wine-show-b.png")" -ge 64 ] ||
                { echo "windowed: the main show looks empty"; failures=$((failures + 1)); }
            diff=$(compare -metric AE "$shots/brimlight-wine-show-a.png" \
                   "$shots/brimlight-wine-show-b.png" null: 2>&1)
            [ "${diff%% *}" != 0 ] ||
                { echo "windowed: the show stands still on the wall clock"; failures=$((failures + 1)); }
            eval "$(xdotool getwindowgeometry --shell "$show")"
            echo "show window ${WIDTH}x${HEIGHT} at $X,$Y"
            [ "$Y" -gt 0 ] || { echo "windowed: Tab and Space left Fullscreen ticked"; failures=$((failures + 1)); }
            press_escape "$show" $pid
        else
            grep "antialiasing" "$err" &&
                { echo "windowed-close: no multisampled window"; failures=$((failures + 1)); }
            python3 "$support/send_close.py" "$show"
        fi
        finish windowed-$how 0
    done

    # Full screen with Music on the null sink.
    start_player
    dialog=$(dialog_window $pid)
    if [ -z "$dialog" ]; then fail_case music "no setup dialog"; else
        xdotool key --window "$dialog" Return
        show=$(show_window 100)
        if [ -z "$show" ]; then fail_case music "no show window after GO!"; else
            sleep 8
            [ "$(xvfb_current_size)" = 800x600 ] ||
                { echo "music: the display is $(xvfb_current_size) during the show, not 800x600"
                  failures=$((failures + 1)); }
            # It plays: two screenshots 2 s apart differ, and one of them
            # (the other may fall on a fade through black) is drawn.
            import -window root "$shots/brimlight-wine-fullscreen-a.png"
            sleep 2
            import -window root "$shots/brimlight-wine-fullscreen-b.png"
            diff=$(compare -metric AE "$shots/brimlight-wine-fullscreen-a.png" \
                   "$shots/brimlight-wine-fullscreen-b.png" null: 2>&1)
            { [ "$(colours "$shots/brimlight-wine-fullscreen-a.png")" -ge 64 ] ||
              [ "$(colours "$shots/brimlight-wine-fullscreen-b.png")" -ge 64 ]; } &&
                [ "${diff%% *}" != 0 ] ||
                { echo "music: the show does not play"; failures=$((failures + 1)); }
            press_escape "$show" $pid
            finish music 0
            [ "$(xvfb_current_size)" = 1280x1024 ] ||
                { echo "music: the desktop mode 1280x1024 did not come back: $(xvfb_current_size)"
                  failures=$((failures + 1)); }
        fi
    fi

    # Music with no sound device: the message box says to untick Music;
    # dismissed, the player ends with 1.
    start_player nosound
    dialog=$(dialog_window $pid)
    if [ -z "$dialog" ]; then fail_case no-sound "no setup dialog"; else
        dialog_click "$dialog" 52 109    # Fullscreen off
        xdotool key --window "$dialog" Return
        box=""
        for _ in $(seq 1 150); do
            box=$(xdotool search --name "^Error!$" 2>/dev/null | head -1)
            [ -n "$box" ] && break
            sleep 0.1
        done
        if [ -z "$box" ]; then fail_case no-sound "no message box"; else
            sleep 0.5
            import -window root "$shots/brimlight-wine-no-sound.png"
            grep -q "Untick \"Music\"" "$err" ||
                { echo "no-sound: the message does not say to untick Music"; failures=$((failures + 1)); }
            xdotool key --window "$box" Return
            finish no-sound 1
        fi
    fi
    wine_stop
    exit $((failures > 0))
' _ "$exe" "$support" "$shots" "$work"
rc=$?
sound_stop
[ $rc -eq 0 ] && [ -z "${SCREENSHOT_DIR:-}" ] && rm -rf "$work"
[ $rc -eq 0 ] || echo "kept: $work"
exit $rc
