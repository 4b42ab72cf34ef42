# Runs the Windows build under Wine, for the end-to-end tests. Source it,
# then: wine_prefix BUILD_DIR TEST_DIR, which exports a WINEPREFIX of the
# test's own in TEST_DIR. The first call makes a base prefix under BUILD_DIR
# (wineboot takes a while, once); every test then gets a copy of it made of
# hard links (the registry files copied for real, as Wine rewrites them), so
# tests run side by side, each with its own wineserver.
wine_prefix() {
    local build dir=$2 base
    build=$(mkdir -p "$1" && cd "$1" && pwd)
    base=$build/wine-base
    command -v wine >/dev/null || { echo "wine missing"; return 1; }
    export WINEDEBUG=-all WINEARCH=win64 WINEDLLOVERRIDES="mscoree,mshtml="
    mkdir -p "$build"
    (
        flock 9
        if [ ! -f "$base/.made" ]; then
            rm -rf "$base"
            WINEPREFIX=$base wineboot -i >/dev/null 2>&1
            WINEPREFIX=$base wineserver -w
            touch "$base/.made"
        fi
    ) 9>"$build/wine-base.lock"
    [ -f "$base/.made" ] || { echo "the Wine prefix could not be made"; return 1; }
    rm -rf "$dir/prefix"
    mkdir -p "$dir"
    cp -al "$base" "$dir/prefix"
    for f in system.reg user.reg userdef.reg; do
        cp --remove-destination "$base/$f" "$dir/prefix/$f"
    done
    export WINEPREFIX=$dir/prefix
}

# A silent sound device that plays in real time: a PulseAudio server of the
# test's own with a null sink (ALSA's null PCM is no good here: under Wine it
# plays several times faster than real time). wine_sound_start DIR starts it
# and exports PULSE_SERVER; wine_sound_stop ends it.
wine_sound_start() {
    mkdir -p "$1"
    command -v pulseaudio >/dev/null || { echo "pulseaudio missing"; return 1; }
    HOME=$1 pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no -F /dev/null \
        --load="module-null-sink" \
        --load="module-native-protocol-unix socket=$1/pulse.sock auth-anonymous=1" \
        >"$1/pulse.log" 2>&1 &
    wine_sound_pid=$!
    for _ in $(seq 1 50); do
        [ -S "$1/pulse.sock" ] && break
        sleep 0.1
    done
    [ -S "$1/pulse.sock" ] || { echo "the sound server did not start:"; cat "$1/pulse.log"; return 1; }
    export PULSE_SERVER=unix:$1/pulse.sock
}
wine_sound_stop() {
    [ -n "${wine_sound_pid:-}" ] && kill "$wine_sound_pid" 2>/dev/null && wait "$wine_sound_pid" 2>/dev/null
    wine_sound_pid=""
}

# Ends the prefix's Wine processes (the wineserver and what it runs).
wine_stop() {
    wineserver -k 2>/dev/null
    wineserver -w 2>/dev/null
}
