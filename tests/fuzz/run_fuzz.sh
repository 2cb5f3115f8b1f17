#!/usr/bin/env bash
# Runs one fuzz target for a fixed time from its seeds:
#   run_fuzz.sh FUZZER SECONDS RUN_DIR SEED_DIR...
# RUN_DIR is made afresh: corpus/ gathers what this run finds, crashing inputs land beside it.
# Any sanitizer report, crash, leak, time-out or memory overrun fails the run.
set -euo pipefail
fuzzer=$1 seconds=$2 run=$3
shift 3
# A small quarantine keeps the freed pictures of the last inputs from counting towards the
# memory limit as if they were still held.
export ASAN_OPTIONS="${ASAN_OPTIONS:-quarantine_size_mb=16}"
rm -rf "$run"
mkdir -p "$run/corpus"
exec "$fuzzer" -max_total_time="$seconds" -rss_limit_mb=512 -malloc_limit_mb=512 -timeout=25 \
    -print_final_stats=1 -artifact_prefix="$run/" "$run/corpus" "$@"
