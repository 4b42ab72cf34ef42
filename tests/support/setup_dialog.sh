# Drives the player's setup dialog under X, for the end-to-end tests.
# Source it; the functions need xdotool.

# dialog_window PID: prints the dialog's window id once it is open (waits up
# to 30 s, less if the player PID ends first: then it prints nothing).
dialog_window() {
    local win=""
    for _ in $(seq 1 300); do
        win=$(xdotool search --name "^Brimlight setup$" 2>/dev/null | head -1)
        [ -n "$win" ] && break
        kill -0 "$1" 2>/dev/null || break
        sleep 0.1
    done
    [ -n "$win" ] && sleep 0.3  # its first frame drawn
    echo "$win"
}

# dialog_click WINDOW X Y: a left click at X, Y in dialog units (the dialog
# is 167 x 172 units, whatever its font makes of them in pixels).
dialog_click() {
    local X Y WIDTH HEIGHT WINDOW SCREEN
    eval "$(xdotool getwindowgeometry --shell "$1")"
    xdotool mousemove $((X + WIDTH * $2 / 167)) $((Y + HEIGHT * $3 / 172)) click 1
    sleep 0.2
}

# hold_keys WINDOW KEY...: each key held for a moment, so that the dialog's
# widgets, which look at the keys once a frame, see it down.
hold_keys() {
    local win=$1; shift
    for key in "$@"; do
        xdotool keydown --window "$win" "$key" 2>/dev/null
        sleep 0.1
        xdotool keyup --window "$win" "$key" 2>/dev/null
        sleep 0.1
    done
}

# Unticks "Fullscreen" (its box at 48, 88) and presses Enter ("GO!").
dialog_go_windowed() {
    dialog_click "$1" 52 93
    xdotool key --window "$1" Return 2>/dev/null
}

# Prints the show window's id once it is open (waits up to 10 s, or the
# given number of tenths of a second).
show_window() {
    local win=""
    for _ in $(seq 1 "${1:-100}"); do
        win=$(xdotool search --name "^Brimlight - Quarvel08 invite$" 2>/dev/null | head -1)
        [ -n "$win" ] && break
        sleep 0.1
    done
    echo "$win"
}

# press_escape WINDOW PID: holds Escape for a moment (a press and release in
# one burst can pass between two frames unseen), again until PID has ended
# (up to 5 s).
press_escape() {
    for _ in $(seq 1 20); do
        kill -0 "$2" 2>/dev/null || return 0
        xdotool keydown --window "$1" Escape 2>/dev/null
        sleep 0.15
        xdotool keyup --window "$1" Escape 2>/dev/null
        sleep 0.1
    done
}
