// The tick counter, its replaceable clock, the yield and the pause.
#include "app/ticks.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

class Ticks : public ::testing::Test {
  protected:
    void TearDown() override {
        ticks::setClock({});
        ticks::setPause({});
    }
};

TEST_F(Ticks, FollowTheClockThatIsSet) {
    double fake = 1234.5;
    ticks::setClock([&] { return fake; });
    EXPECT_EQ(ticks::now(), 1234.5);
    fake += 30;
    EXPECT_EQ(ticks::now(), 1264.5);
}

TEST_F(Ticks, SteadyClockComesBackAndNeverRunsBackwards) {
    ticks::setClock([] { return -1e9; });
    ticks::setClock({});
    double last = ticks::now();
    EXPECT_GE(last, 0.0);
    for (int i = 0; i < 1000; ++i) {
        const double t = ticks::now();
        ASSERT_GE(t, last);
        last = t;
    }
}

// Sixty ticks to the second: a real pause of some milliseconds shows up as at
// least that many sixtieths (no upper bound: a loaded machine may take longer).
TEST_F(Ticks, CountSixtiethsOfASecond) {
    const double before = ticks::now();
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(50))
        ticks::pause();
    EXPECT_GE(ticks::now() - before, 3.0 - 1e-9);
}

TEST_F(Ticks, PauseCanBeReplaced) {
    int calls = 0;
    ticks::setPause([&] { ++calls; });
    ticks::pause();
    ticks::pause();
    EXPECT_EQ(calls, 2);
}

class Counter : public QObject {
  public:
    int events = 0;
    bool event(QEvent* e) override {
        if (e->type() == QEvent::User) {
            ++events;
            return true;
        }
        return QObject::event(e);
    }
};

// A loop that calls yield on every pass lets posted events and timers run, and
// returns to the loop: the yield itself never waits for anything.
TEST_F(Ticks, YieldLetsPostedEventsAndTimersRun) {
    Counter counter;
    QCoreApplication::postEvent(&counter, new QEvent(QEvent::User));
    bool fired = false;
    QTimer::singleShot(0, &counter, [&] { fired = true; });
    const auto start = std::chrono::steady_clock::now();
    while ((counter.events == 0 || !fired) &&
           std::chrono::steady_clock::now() - start < std::chrono::seconds(60)) {
        ticks::yield();
        ticks::pause();
    }
    EXPECT_EQ(counter.events, 1);
    EXPECT_TRUE(fired);
}

// A loop without pauses still lets events run: the yield reads the clock less often
// in a tight loop, never not at all.
TEST_F(Ticks, TightLoopOfYieldsStillLetsEventsRun) {
    bool fired = false;
    QTimer::singleShot(0, [&] { fired = true; });
    const auto start = std::chrono::steady_clock::now();
    while (!fired && std::chrono::steady_clock::now() - start < std::chrono::seconds(60))
        ticks::yield();
    EXPECT_TRUE(fired);
}

// After a tight loop has made the yield look at the clock seldom, a polling loop
// (which pauses between its calls) gets events run on its very first call again.
TEST_F(Ticks, PauseMakesTheNextYieldLookAtTheClock) {
    ticks::setPause([] {});
    for (int i = 0; i < 200000; ++i)
        ticks::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(20)); // past the 8 ms slice
    Counter counter;
    QCoreApplication::postEvent(&counter, new QEvent(QEvent::User));
    ticks::pause();
    ticks::yield();
    EXPECT_EQ(counter.events, 1);
    ticks::setPause(nullptr);
}

} // namespace
