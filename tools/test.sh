#!/usr/bin/env bash
# Builds everything (installing what it needs) and runs every test: once in a plain
# build, once under AddressSanitizer and UndefinedBehaviorSanitizer, and the fuzzers.
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$top/tools/deps.sh"
export QT_QPA_PLATFORM=offscreen
jobs=$(nproc)

cmake -S "$top" -B "$top/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$top/build" -j "$jobs"

asan_opts="detect_leaks=0:abort_on_error=1:halt_on_error=1"
cmake -S "$top" -B "$top/build-asan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPEST_SANITIZE=ON \
      -DPEST_BUILD_BENCH=OFF >/dev/null
cmake --build "$top/build-asan" -j "$jobs"

echo "== tests under AddressSanitizer and UndefinedBehaviorSanitizer"
ASAN_OPTIONS="$asan_opts" UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
  ctest --test-dir "$top/build-asan" --output-on-failure -j "$jobs" --timeout 600

echo "== tests"
ctest --test-dir "$top/build" --output-on-failure -j "$jobs" --timeout 600
