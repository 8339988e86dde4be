#!/bin/sh
# Runs each fuzz target for SECONDS (20 by default) on its corpus, and prints its figures.
#   tests/fuzz/run.sh BUILD_DIR [SECONDS]
# The corpus in the tree seeds a copy in BUILD_DIR/fuzz-corpus; what a run finds stays there
# (copy new inputs back by hand to keep them). A crash fails the run and leaves its input in
# BUILD_DIR/fuzz-crashes.
set -eu
build=$1
seconds=${2:-20}
here=$(cd "$(dirname "$0")" && pwd)
failed=0
mkdir -p "$build/fuzz-crashes"
for target in datagram phonepage remote; do
    corpus="$build/fuzz-corpus/$target"
    mkdir -p "$corpus"
    cp -n "$here/corpus/$target/"* "$corpus/" 2>/dev/null || true
    log="$build/fuzz-$target.log"
    if "$build/bin/tamblex-fuzz-$target" -max_total_time="$seconds" -print_final_stats=1 \
        -artifact_prefix="$build/fuzz-crashes/$target-" "$corpus" >"$log" 2>&1; then
        result=passed
    else
        result=FAILED
        failed=1
    fi
    # Executions and their rate, and the edges covered of all the target links instrumented
    # (the server's loop and the platform layer included, which no input reaches).
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
    covered=$(grep -E '^#[0-9]+.*cov: ' "$log" | tail -n 1 | sed 's/.*cov: \([0-9]*\).*/\1/')
    edges=$(sed -n 's/^INFO: Loaded 1 modules *(\([0-9]*\) inline 8-bit counters.*/\1/p' "$log")
    echo "fuzz $target: $result in ${seconds} s: ${runs:-?} runs, ${rate:-?} a second," \
        "${covered:-?} of ${edges:-?} edges"
done
exit "$failed"
