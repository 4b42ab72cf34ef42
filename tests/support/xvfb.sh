# Runs a command on an X server of its own (Xvfb, 1024 x 768, 24 bits), for
# the end-to-end tests. The server picks a free display number itself and
# tells it (-displayfd), so tests started at once never share a display.
# Source it, then: with_xvfb COMMAND [ARG...]; returns the command's status.
with_xvfb() {
    command -v Xvfb >/dev/null || { echo "Xvfb missing"; return 1; }
    local dir xpid number="" rc
    dir=$(mktemp -d)
    # -noreset: an X server resets when its last client leaves and refuses
    # connections meanwhile, so a program started just after another one
    # (or after the readiness check below) could find no display.
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$dir/display" >"$dir/log" 2>&1 &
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
    DISPLAY=:$number "$@"; rc=$?
    kill $xpid 2>/dev/null; wait $xpid 2>/dev/null
    rm -rf "$dir"
    return $rc
}
