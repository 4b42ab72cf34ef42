# The end-to-end tests' sound server. Source it.
# A silent sound device that plays in real time: a PulseAudio server of the
# test's own with a null sink (ALSA's null PCM is no good here: under Wine it
# plays several times faster than real time). sound_start DIR starts it
# and exports PULSE_SERVER; sound_stop ends it. Its sink is "null"; what it
# plays can be recorded from "null.monitor".
sound_start() {
    mkdir -p "$1"
    command -v pulseaudio >/dev/null || { echo "pulseaudio missing"; return 1; }
    HOME=$1 pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no -F /dev/null \
        --load="module-null-sink" \
        --load="module-native-protocol-unix socket=$1/pulse.sock auth-anonymous=1" \
        >"$1/pulse.log" 2>&1 &
    sound_pid=$!
    for _ in $(seq 1 50); do
        [ -S "$1/pulse.sock" ] && break
        sleep 0.1
    done
    [ -S "$1/pulse.sock" ] || { echo "the sound server did not start:"; cat "$1/pulse.log"; return 1; }
    export PULSE_SERVER=unix:$1/pulse.sock
}
sound_stop() {
    [ -n "${sound_pid:-}" ] && kill "$sound_pid" 2>/dev/null && wait "$sound_pid" 2>/dev/null
    sound_pid=""
}

