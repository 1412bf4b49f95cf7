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
    const auto t = Steady::now();
    if (t - lastYield() < std::chrono::milliseconds(8))
        return;
    lastYield() = t;
    if (QCoreApplication::instance())
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void pause() {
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
