# Runs a command on an X server of its own (Xvfb, 24 bits, 1024 x 768 or
# XVFB_SIZE), for the end-to-end tests. The server picks a free display
# number itself and tells it (-displayfd), so tests started at once never
# share a display. Source it, then: with_xvfb COMMAND [ARG...]; returns the
# command's status. XVFB_MODES="800x600 640x480" gives the server those
# display modes besides its own (RandR), to switch to and back from.
with_xvfb() {
    command -v Xvfb >/dev/null || { echo "Xvfb missing"; return 1; }
    local dir xpid number="" rc
    dir=$(mktemp -d)
    # -noreset: an X server resets when its last client leaves and refuses
    # connections meanwhile, so a program started just after another one
    # (or after the readiness check below) could find no display.
    Xvfb -displayfd 3 -screen 0 "${XVFB_SIZE:-1024x768}x24" -nolisten tcp -noreset 3>"$dir/display" >"$dir/log" 2>&1 &
    xpid=$!
    for _ in $(seq 1 300); do
        number=$(head -1 "$dir/display")
        [ -n "$number" ] && break
        kill -0 $xpid 2>/dev/null || break
        sleep 0.1
    done
    if [ -z "$number" ]; then
        echo "Xvfb did not start:"; sed 's/^/  Xvfb: /' "$dir/log"
        kill $xpid 2>/dev/null; rm -rf "$dir"; return 1
    fi
    # The number comes once the server listens; on a busy machine its first
    # answer can still take a while, so wait until a client gets one.
    for _ in $(seq 1 300); do
        xdpyinfo -display ":$number" >/dev/null 2>&1 && break
        kill -0 $xpid 2>/dev/null || break
        sleep 0.1
    done
    if [ -n "${XVFB_MODES:-}" ] && ! DISPLAY=:$number xvfb_add_modes $XVFB_MODES; then
        kill $xpid 2>/dev/null; wait $xpid 2>/dev/null; rm -rf "$dir"; return 1
    fi
    DISPLAY=:$number "$@"; rc=$?
    kill $xpid 2>/dev/null; wait $xpid 2>/dev/null
    rm -rf "$dir"
    return $rc
}

# xvfb_add_modes WxH...: adds 60 Hz modes to the server's one output (the
# timings need only be plausible: Xvfb shows no signal).
xvfb_add_modes() {
    command -v xrandr >/dev/null || { echo "xrandr missing"; return 1; }
    local output size w h
    output=$(xrandr | awk '$2 == "connected" {print $1; exit}')
    for size in "$@"; do
        w=${size%x*} h=${size#*x}
        xrandr --newmode "$size" $(((w + 160) * (h + 30) * 60 / 1000))e-3 \
            $w $((w + 40)) $((w + 120)) $((w + 160)) $h $((h + 3)) $((h + 7)) $((h + 30)) \
            -hsync +vsync 2>/dev/null &&
            xrandr --addmode "$output" "$size" ||
            { echo "xrandr could not add the mode $size"; return 1; }
    done
}

# The display's current size, as RandR tells it: WIDTHxHEIGHT.
xvfb_current_size() {
    xrandr | sed -n 's/.* current \([0-9]*\) x \([0-9]*\),.*/\1x\2/p'
}
