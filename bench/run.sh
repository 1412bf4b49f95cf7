#!/bin/sh
# Builds the benchmarks in a Release tree and prints every figure of bench/README.md:
# the estimator's, then the main window's without an audio server, then the fresh
# starts and the key-to-click latency against a private PulseAudio null sink when
# pulseaudio is installed.
# Usage: bench/run.sh [build-dir]   (default: build-bench beside this folder)
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-bench}

if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPEST_BUILD_BENCH=ON
fi
cmake --build "$build" --target bench_all

echo "== machine: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg)"

echo "== estimator (Google Benchmark, medians of 5 repetitions)"
"$build/bench/estimator_bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true

# A runtime folder of our own keeps Qt quiet and any desktop's audio server out of reach.
# Qt's messages and the one line about the missing sound output go to a file there and
# are shown only when the harness fails.
scratch=$(mktemp -d)
pa_pid=
cleanup() {
    if [ -n "$pa_pid" ]; then
        kill "$pa_pid" 2>/dev/null || true
        wait "$pa_pid" 2>/dev/null || true
    fi
    rm -rf "$scratch"
}
trap cleanup EXIT INT TERM

echo "== main window, no audio server"
mkdir -p "$scratch/none"
chmod 700 "$scratch/none"
XDG_RUNTIME_DIR="$scratch/none" PULSE_SERVER="unix:$scratch/none/no-server" \
    "$build/bench/window_bench" 2>"$scratch/none/stderr.txt" || {
    cat "$scratch/none/stderr.txt" >&2
    exit 1
}

echo "== fresh starts again, with a PulseAudio null sink (sound really plays)"
if command -v pulseaudio >/dev/null 2>&1; then
    pa="$scratch/pulse"
    mkdir -p "$pa"
    chmod 700 "$pa"
    HOME="$pa" XDG_RUNTIME_DIR="$pa" pulseaudio --daemonize=no --exit-idle-time=-1 --disallow-exit -n \
        --load=module-null-sink --load=module-native-protocol-unix \
        --log-target="file:$pa/pulse.log" &
    pa_pid=$!
    ready=no
    for _ in $(seq 50); do
        if HOME="$pa" XDG_RUNTIME_DIR="$pa" pactl info >/dev/null 2>&1; then
            ready=yes
            break
        fi
        sleep 0.1
    done
    if [ "$ready" = yes ]; then
        HOME="$pa" XDG_RUNTIME_DIR="$pa" "$build/bench/window_bench" fresh 2>"$pa/stderr.txt" || {
            cat "$pa/stderr.txt" >&2
            exit 1
        }
        echo "== key press to click, recorded at the same null sink"
        HOME="$pa" XDG_RUNTIME_DIR="$pa" "$build/bench/click_bench" 2>"$pa/click-stderr.txt" || {
            cat "$pa/click-stderr.txt" >&2
            exit 1
        }
    else
        echo "skipped: the null sink did not start (see $pa/pulse.log)"
    fi
else
    echo "skipped: pulseaudio is not installed"
fi
