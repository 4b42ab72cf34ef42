#!/usr/bin/env bash
# Seeds for the Project fuzzer, from our own images: each image whole, and
# each image with an empty texture section in place of its own (the later
# sections alone, small enough to mutate quickly).
# Usage: make_seeds.sh TOOL OUTDIR IMAGE...
set -euo pipefail
tool=$1 out=$2
shift 2
mkdir -p "$out"
for image in "$@"; do
    name=$(basename "$image" .prj)
    cp "$image" "$out/$name.prj"
    # validate prints "  texture  bytes BEGIN..END  N records".
    end=$("$tool" validate "$image" | awk '$1 == "texture" { split($3, r, "\\.\\."); print r[2] }')
    [ -n "$end" ] || { echo "make_seeds: no texture section in $image"; exit 1; }
    { printf '\0'; tail -c +$((end + 1)) "$image"; } >"$out/$name-without-textures.prj"
done
