#!/usr/bin/env bash
# Seeds for the Project fuzzer, from our own images: each image whole, each
# image with an empty texture section in place of its own (the later
# sections alone), and each later section on its own between empty ones, so
# that mutations of every section are small and quick to load.
# Usage: make_seeds.sh TOOL OUTDIR IMAGE...
set -euo pipefail
tool=$1 out=$2
shift 2
mkdir -p "$out"
# The empty form of each section, in reading order: a zero count (the event
# count is 16-bit).
empty=('\0' '\0' '\0' '\0' '\0\0')
for image in "$@"; do
    name=$(basename "$image" .prj)
    cp "$image" "$out/$name.prj"
    # validate prints "  NAME  bytes BEGIN..END  N records" per section.
    ranges=$("$tool" validate "$image" | awk '$2 == "bytes" { split($3, r, "\\.\\."); print $1, r[1], r[2] }')
    [ "$(echo "$ranges" | wc -l)" -eq 5 ] || { echo "make_seeds: $image has not five sections"; exit 1; }
    texturesEnd=$(echo "$ranges" | awk '$1 == "texture" { print $3 }')
    { printf '\0'; tail -c +$((texturesEnd + 1)) "$image"; } >"$out/$name-without-textures.prj"
    k=0
    while read -r section begin end; do
        if [ $k -gt 0 ] && [ $end -gt $begin ]; then
            {
                for ((j = 0; j < k; ++j)); do printf "${empty[j]}"; done
                # head first: tail reads all it gets, so nothing dies of SIGPIPE.
                head -c "$end" "$image" | tail -c +$((begin + 1))
                for ((j = k + 1; j < 5; ++j)); do printf "${empty[j]}"; done
            } >"$out/$name-$section-only.prj"
        fi
        k=$((k + 1))
    done <<<"$ranges"
done
