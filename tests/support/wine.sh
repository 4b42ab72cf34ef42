# Runs the Windows build under Wine, for the end-to-end tests. Source it,
# then: wine_test NAME TOOL PROGRAM [sound] (below) for the start every such
# test shares, or wine_prefix BUILD_DIR TEST_DIR, which exports a WINEPREFIX
# of the test's own in TEST_DIR. The first call makes a base prefix under BUILD_DIR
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

# Ends the prefix's Wine processes (the wineserver and what it runs).
wine_stop() {
    wineserver -k 2>/dev/null
    wineserver -w 2>/dev/null
}

# wine_test NAME TOOL PROGRAM [sound]: the start of a Wine test. PROGRAM (an
# .exe of the Windows build, found in $BRIM_WINDOWS_BUILD) must exist; sets
# exe to it, support to this folder (xvfb.sh and sound.sh sourced), work to
# a new folder of the test's own and WINEPREFIX to a prefix in it (made from
# the base prefix beside TOOL). With "sound", a sound server of its own
# plays (sound_stop ends it, also on exit).
wine_test() {
    exe=${BRIM_WINDOWS_BUILD:-}/$3
    [ -f "$exe" ] || { echo "no $3 at $exe (make windows builds it)"; exit 1; }
    support=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
    . "$support/xvfb.sh"
    . "$support/sound.sh"
    work=$(mktemp -d "${TMPDIR:-/tmp}/brim-$1.XXXXXX")
    wine_prefix "$(dirname "$2")" "$work" || exit 1
    if [ "${4:-}" = sound ]; then
        sound_start "$work/sound" || exit 1
        trap sound_stop EXIT
    fi
}
