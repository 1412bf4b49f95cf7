#!/usr/bin/env bash
# Builds everything (installing what it needs) and runs every test: the fuzzers, the
# whole suite under AddressSanitizer and UndefinedBehaviorSanitizer, and last the whole
# suite in a plain build, whose ctest summary is what this command prints at its end.
# Both suites include installing the build to a prefix and driving that installed copy
# in a real X server, and the spoken read-out through a real audio server.
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$top/tools/deps.sh"
export QT_QPA_PLATFORM=offscreen
jobs=$(nproc)
# Every test has a home of its own in its build tree; the tests run with an empty
# scratch folder as HOME, which must still be empty at the end.
home_guard=$(mktemp -d)
trap 'rm -rf "$home_guard"' EXIT
home_untouched() {
  if [ -n "$(ls -A "$home_guard")" ]; then
    echo "The tests wrote into the home folder:" >&2
    (cd "$home_guard" && find . -mindepth 1) >&2
    return 1
  fi
}

cmake -S "$top" -B "$top/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON >/dev/null
cmake --build "$top/build" -j "$jobs"

asan_opts="detect_leaks=0:abort_on_error=1:halt_on_error=1"
cmake -S "$top" -B "$top/build-asan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPEST_SANITIZE=ON \
      -DBUILD_TESTING=ON -DPEST_BUILD_BENCH=OFF >/dev/null
cmake --build "$top/build-asan" -j "$jobs"

# libFuzzer needs clang; only the fuzz targets are built in this tree.
CC=clang CXX=clang++ cmake -S "$top" -B "$top/build-fuzz" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DPEST_BUILD_FUZZ=ON -DPEST_BUILD_BENCH=OFF >/dev/null
cmake --build "$top/build-fuzz" -j "$jobs" --target fuzz_prefs fuzz_textnumber

echo "== fuzzing the PREFS reader and the text-to-number conversion"
HOME="$home_guard" ctest --test-dir "$top/build-fuzz" -L fuzz --output-on-failure -j "$jobs"
home_untouched

echo "== tests under AddressSanitizer and UndefinedBehaviorSanitizer"
ASAN_OPTIONS="$asan_opts" UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
  HOME="$home_guard" ctest --test-dir "$top/build-asan" --output-on-failure -j "$jobs" --timeout 900
home_untouched

echo "== tests"
HOME="$home_guard" ctest --test-dir "$top/build" --output-on-failure -j "$jobs" --timeout 900
home_untouched
