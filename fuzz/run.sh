#!/usr/bin/env bash
# make fuzz: runs the Project fuzz target for a bounded time.
# Usage: fuzz/run.sh BUILD_DIR SECONDS JOBS
# The seeds (fuzz/make_seeds.sh) hold every section of both shows on its
# own, small; the fuzz target's budgets are far below validate's so that no
# run takes long. The run ends by reporting its runs per second.
# Fork mode keeps each fuzzing process short-lived, but a process still holds
# every Project it has loaded (the player never frees one), so running out of
# memory there says nothing by itself: each input that did is replayed alone
# afterwards, and only one that still runs out of memory, or any crash or
# input over 60 s, fails the run. Inputs that fail are left in
# BUILD_DIR/fuzz-crashes.
set -uo pipefail
build=$1 seconds=$2 jobs=$3
root=$(cd "$(dirname "$0")/.." && pwd)
fuzzer=$build/fuzz/fuzz-project
crashes=$build/fuzz-crashes
mkdir -p "$build/fuzz-work" "$crashes" "$build/fuzz-ooms"
export ASAN_OPTIONS=detect_leaks=0
limits=(-timeout=60 -malloc_limit_mb=512 -rss_limit_mb=3072 -max_len=65536)
"$fuzzer" -fork="$jobs" -ignore_crashes=0 -ignore_timeouts=0 -ignore_ooms=1 \
    -max_total_time="$seconds" "${limits[@]}" -artifact_prefix="$build/fuzz-ooms/" \
    "$build/fuzz-work" "$build/fuzz-corpus" "$root/tests/fuzz_regressions" 2>&1 |
    tee "$build/fuzz.log"
code=${PIPESTATUS[0]}
# Fork mode's status lines read "#RUNS: cov: ... exec/s: N ...".
runs=$(grep -oE '^#[0-9]+: cov' "$build/fuzz.log" | tail -1 | tr -dc '0-9')
[ -n "$runs" ] && echo "fuzz: $runs runs in $seconds s, $((runs / seconds)) runs/s on $jobs jobs"
# Crashes and timeouts stop the run; move them where they belong.
for f in "$build"/fuzz-ooms/crash-* "$build"/fuzz-ooms/timeout-*; do
    [ -e "$f" ] && mv "$f" "$crashes/"
done
[ $code -eq 0 ] || { echo "fuzz: stopped (exit $code); inputs in $crashes"; exit 1; }
failed=0
for f in "$build"/fuzz-ooms/oom-*; do
    [ -e "$f" ] || continue
    if "$fuzzer" "${limits[@]}" -rss_limit_mb=2048 "$f" >"$f.log" 2>&1; then
        rm -f "$f" "$f.log"
    else
        echo "fuzz: $(basename "$f") runs out of memory on its own"
        mv "$f" "$f.log" "$crashes/"
        failed=1
    fi
done
[ $failed -eq 0 ] || exit 1
echo "fuzz: no crash, hang or huge allocation in $seconds s"
