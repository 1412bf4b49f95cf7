#include "ticks.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <chrono>
#include <thread>

namespace ticks {
namespace {
using Steady = std::chrono::steady_clock;

std::function<double()>& clockFn() {
    static std::function<double()> fn;
    return fn;
}
std::function<void()>& pauseFn() {
    static std::function<void()> fn;
    return fn;
}
Steady::time_point& lastYield() {
    static Steady::time_point t{};
    return t;
}

// Reading the clock costs more than one pass of the estimator's inner loop, so a
// tight loop looks at it only every `budget`-th call. The budget grows while calls
// come close together and falls back to 1 whenever a loop pauses, so a polling loop
// (which pauses between calls) still lets events run on every call.
struct ClockBudget {
    unsigned budget = 1;
    unsigned skipped = 0;
    Steady::time_point lastCheck{};
};
ClockBudget& clockBudget() {
    static ClockBudget b;
    return b;
}
constexpr unsigned kMaxBudget = 256;
} // namespace

double now() {
    if (clockFn())
        return clockFn()();
    static const Steady::time_point start = Steady::now();
    const std::chrono::duration<double> elapsed = Steady::now() - start;
    return elapsed.count() * 60.0;
}

void setClock(std::function<double()> clock) {
    clockFn() = std::move(clock);
}

void yield() {
    ClockBudget& b = clockBudget();
    if (++b.skipped < b.budget)
        return;
    b.skipped = 0;
    const auto t = Steady::now();
    if (t - b.lastCheck < std::chrono::microseconds(250) && b.budget < kMaxBudget)
        b.budget *= 2;
    else if (t - b.lastCheck > std::chrono::milliseconds(2) && b.budget > 1)
        b.budget /= 2;
    b.lastCheck = t;
    if (t - lastYield() < std::chrono::milliseconds(8))
        return;
    lastYield() = t;
    if (QCoreApplication::instance())
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void pause() {
    clockBudget().budget = 1;
    clockBudget().skipped = 0;
    if (pauseFn()) {
        pauseFn()();
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

void setPause(std::function<void()> pause) {
    pauseFn() = std::move(pause);
}

} // namespace ticks
