#!/usr/bin/env bash
# The Windows build's textures against the host build's: the texture dump
# (brimlight-texdump.exe, under Wine) and brimlight-tool textures load both
# embedded Project images; every texture whose recipe neither draws text nor
# decodes a picture must match byte for byte. Those that do depend on the
# platform's font rasteriser and JPEG decoder: how many pixels differ, and by
# how much at most, is printed for each kind.
# Usage: e2e_wine_textures.sh PLAYER TOOL; the Windows build is found in
# $BRIM_WINDOWS_BUILD.
set -u
tool=$2
dump=${BRIM_WINDOWS_BUILD:-}/brimlight-texdump.exe
[ -f "$dump" ] || { echo "no texture dump at $dump (make windows builds it)"; exit 1; }
support=$(cd "$(dirname "$0")/support" && pwd)
. "$support/xvfb.sh"
. "$support/wine.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/brim-wine-textures.XXXXXX")
wine_prefix "$(dirname "$tool")" "$work" || exit 1

with_xvfb bash -c '. "$1/wine.sh"; wine "$2" "$3/windows" > "$3/dump.log" 2>&1; rc=$?; wine_stop; exit $rc' \
    _ "$support" "$dump" "$work" || { echo "the texture dump failed:"; cat "$work/dump.log"; exit 1; }

failures=0
for image in loading main; do
    "$tool" textures "@$image" "$work/linux/$image" >/dev/null || { echo "brimlight-tool textures @$image failed"; exit 1; }
    linux_count=$(ls "$work/linux/$image" | grep -c '\.png$')
    windows_count=$(wc -l < "$work/windows/$image/contents")
    [ "$linux_count" = "$windows_count" ] ||
        { echo "$image: $windows_count textures on Windows, $linux_count on Linux"; failures=$((failures + 1)); }
    while read -r stem size kind; do
        png=$work/linux/$image/$stem.png
        raw=$work/windows/$image/$stem.rgba
        [ -f "$png" ] || { echo "$image $stem: not made on Linux"; failures=$((failures + 1)); continue; }
        differing=$(compare -metric AE -size "${size}x${size}" -depth 8 "rgba:$raw" "$png" null: 2>&1)
        peak=$(compare -metric PAE -size "${size}x${size}" -depth 8 "rgba:$raw" "$png" null: 2>&1)
        peak=${peak%% *}
        echo "texture $image $kind $stem $size ${differing%% *} $((peak * 255 / 65535))"
        if [ "$kind" = plain ] && ! cmp -s <(convert "$png" -depth 8 rgba:-) "$raw"; then
            echo "$image $stem: differs from the Linux build (${differing%% *} pixels, by up to $((peak * 255 / 65535)))"
            failures=$((failures + 1))
        fi
    done < "$work/windows/$image/contents"
done > "$work/report"
grep -v '^texture ' "$work/report"
# A summary per kind: textures, how many differ, pixels differing, largest
# difference of a channel (0..255).
awk '$1 == "texture" {
        k = $3; n[k]++; if ($6 > 0) d[k]++; px[k] += $6; total[k] += $5 * $5
        if ($7 > peak[k]) peak[k] = $7 }
     END { for (k in n) printf "%-10s %3d textures, %3d differ, %.3f%% of their pixels, by up to %d\n",
           k, n[k], d[k], 100 * px[k] / total[k], peak[k] }' "$work/report" | sort
failures=$((failures + $(grep -c "differs from the Linux build\|not made on Linux" "$work/report")))
if [ $failures -eq 0 ]; then rm -rf "$work"; else echo "kept: $work"; fi
[ $failures -eq 0 ]
