// Cost of one estimate, the work done between a key press and the next output shown.
#include "app/ticks.h"
#include "engine/citables.h"
#include "engine/estimator.h"

#include <benchmark/benchmark.h>

namespace {

constexpr double kSpread = 7.0;

// A list of the two seeds 0 and 100 and `answers` answers, each given at the previous
// estimate and alternating failure and success so that the estimate keeps refining.
Estimator runOf(int answers) {
    Estimator e;
    e.startBestPest(0, 100);
    double x = e.finalThreshold(kSpread);
    for (int i = 0; i < answers; ++i) {
        e.insertstimulus(x, i % 2);
        x = e.finalThreshold(kSpread);
    }
    return e;
}

// One estimate over a list of the given number of answers (plus the two seeds).
// 51 answers is the longest test run; 998 fills the list to its capacity.
void BM_FinalThreshold(benchmark::State& state) {
    Estimator e = runOf(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(e.finalThreshold(kSpread));
    state.counters["entries"] = e.nrstimulus;
}
BENCHMARK(BM_FinalThreshold)->Arg(0)->Arg(10)->Arg(51)->Arg(998)->Unit(benchmark::kMicrosecond);

// The same estimate with a yield hook installed, as the main window runs it; the hook
// itself does nothing, so this measures the cost of calling it on every pass.
void BM_FinalThresholdWithYield(benchmark::State& state) {
    Estimator e = runOf(static_cast<int>(state.range(0)));
    long calls = 0;
    e.setYield([&calls] { ++calls; });
    for (auto _ : state)
        benchmark::DoNotOptimize(e.finalThreshold(kSpread));
    benchmark::DoNotOptimize(calls);
}
BENCHMARK(BM_FinalThresholdWithYield)->Arg(51)->Unit(benchmark::kMicrosecond);

// The same estimate with the GUI's own yield as the hook. There is no application
// object here, so the hook never lets events run: this is the cost of its time-slice
// test, which is all that nearly every call of a real estimate does.
void BM_FinalThresholdWithTicksYield(benchmark::State& state) {
    Estimator e = runOf(static_cast<int>(state.range(0)));
    e.setYield([] { ticks::yield(); });
    for (auto _ : state)
        benchmark::DoNotOptimize(e.finalThreshold(kSpread));
}
BENCHMARK(BM_FinalThresholdWithTicksYield)->Arg(51)->Unit(benchmark::kMicrosecond);

// A whole test run of 51 answers: START's estimate and one estimate per answer.
void BM_WholeRun(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(runOf(51).nrstimulus);
}
BENCHMARK(BM_WholeRun)->Unit(benchmark::kMillisecond);

void BM_CummGauss(benchmark::State& state) {
    Estimator e;
    double x = 0.0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(e.CummGauss(x, 50.0, 3.5));
        x = x < 100.0 ? x + 0.37 : 0.0;
    }
}
BENCHMARK(BM_CummGauss);

void BM_FillTables(benchmark::State& state) {
    for (auto _ : state) {
        CiTables t;
        t.fill();
        benchmark::DoNotOptimize(t.hre4[50]);
    }
}
BENCHMARK(BM_FillTables);

} // namespace
