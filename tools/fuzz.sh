#!/usr/bin/env bash
# Builds the fuzz targets (the fuzz preset: clang, build/fuzz) and runs every one of them, one per core:
# first over its corpus (fuzz/corpus/NAME) without libFuzzer, then fuzzing for a bounded time.
# Exits non-zero on any crash, leak, UB report or timeout; the input is kept in
# build/fuzz/artifacts/.
#
#   tools/fuzz.sh [SECONDS]           fuzzing time per target (default 10; 0: replay only)
#   FUZZ_TARGETS="convert areas" tools/fuzz.sh 600
#   FUZZ_JOBS=4                       parallel targets (default: the number of cores)
#   FUZZ_GROWN=build/fuzz/grown       keep the inputs a run adds (default: dropped after it)
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-${FUZZ_SECONDS:-10}}
jobs=${FUZZ_JOBS:-$(nproc)}
build=build/fuzz

source tools/install-missing.sh
install_missing clang libclang-rt-14-dev cmake ninja-build libicu-dev libcli11-dev libtomlplusplus-dev
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

targets=${FUZZ_TARGETS:-$(cat "$build/fuzz-targets.txt")}
mkdir -p "$build/artifacts" "$build/logs"
scratch_base=/tmp
[ -d /dev/shm ] && [ -w /dev/shm ] && scratch_base=/dev/shm
scratch=$(mktemp -d "$scratch_base/rowsmith-fuzz.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

export ROWSMITH_FUZZ_SCRATCH="$scratch" BUILD="$build" SECONDS_EACH="$seconds" GROWN="${FUZZ_GROWN:-$scratch/grown}"
export ASAN_OPTIONS="detect_leaks=1:allocator_may_return_null=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

# One target: replay, then fuzz. Prints one summary line; fails on any finding.
run_one() {
    local t=$1 log="$BUILD/logs/$1.log" rc=0
    : >"$log"
    "$BUILD/fuzz/$t-repro" -timeout=10 "fuzz/corpus/$t" >>"$log" 2>&1 || rc=$?
    if [ "$rc" -ne 0 ]; then
        echo "$t: FAILED replaying fuzz/corpus/$t (exit $rc), see $log"
        tail -n 30 "$log" | sed "s/^/  $t| /"
        return 1
    fi
    local replayed
    replayed=$(tail -n 1 "$log" | grep -o '[0-9]* inputs' || echo "? inputs")
    if [ "$SECONDS_EACH" -eq 0 ]; then
        echo "$t: replayed $replayed"
        return 0
    fi
    mkdir -p "$GROWN/$t"
    "$BUILD/fuzz/fuzz-$t" -max_total_time="$SECONDS_EACH" -timeout=1 -rss_limit_mb=2048 -max_len=4096 \
        -print_final_stats=1 -artifact_prefix="$BUILD/artifacts/$t-" \
        "$GROWN/$t" "fuzz/corpus/$t" >>"$log" 2>&1 || rc=$?
    local runs
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo "?")
    if [ "$rc" -ne 0 ]; then
        echo "$t: FAILED fuzzing (exit $rc) after $runs runs, see $log; input in $BUILD/artifacts/"
        grep -E 'ERROR|FAULT|TIMEOUT|runtime error|SUMMARY' "$log" | head -n 10 | sed "s/^/  $t| /"
        return 1
    fi
    echo "$t: replayed $replayed, fuzzed ${SECONDS_EACH}s: $runs runs, no findings"
}
export -f run_one

echo "Fuzz targets: $(echo $targets | wc -w), $jobs at a time, ${seconds}s of fuzzing each"
status=0
printf '%s\n' $targets | xargs -P "$jobs" -I{} bash -c 'run_one "$@"' _ {} || status=1
if [ "$status" -ne 0 ]; then
    echo "tools/fuzz.sh: findings above" >&2
    exit 1
fi
echo "tools/fuzz.sh: every target ran clean"
