#!/usr/bin/env bash
# Fuzzes one target for a bounded time. Any crash, hang (an input that runs over ten
# seconds), sanitizer report or broken property ends the run with a failure and leaves
# the input in the found-folder as crash-*, timeout-* or oom-*.
# Usage: run_fuzzer.sh FUZZER FOUND_DIR SEED_CORPUS_DIR DICTIONARY
# To keep what runs have found, fold the inputs that add coverage into the seed corpus:
#   build-fuzz/tests/fuzz/fuzz_prefs -merge=1 tests/fuzz/corpus/prefs build-fuzz/tests/fuzz/found/prefs
set -euo pipefail
fuzzer="$1" found="$2" seeds="$3" dict="$4"
mkdir -p "$found"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:+$UBSAN_OPTIONS:}halt_on_error=1:print_stacktrace=1"
exec "$fuzzer" -max_total_time="${PEST_FUZZ_SECONDS:-30}" -timeout=10 -rss_limit_mb=2048 \
  -dict="$dict" -artifact_prefix="$found/" -print_final_stats=1 "$found" "$seeds"
