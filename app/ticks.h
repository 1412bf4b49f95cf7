// The tick counter (1/60 s) and the yield to the event loop, with seams for tests.
#pragma once

#include <functional>

namespace ticks {

// Ticks since an arbitrary start, as a number (1 tick = 1/60 s).
double now();

// Replaces the clock behind now(); an empty function restores the steady clock.
void setClock(std::function<double()> clock);

// Lets timers and painting run, never user input. Time-sliced: it returns at once
// unless about 8 ms have passed since it last let events run, and in a tight loop it
// reads the clock only on every few calls, so that a caller may call it on every pass
// of its loop at almost no cost. pause() makes the next call look at the clock again.
void yield();

// Sleeps a few milliseconds; polling loops call it so that they do not spin a core.
// Replaceable so that tests with a fake clock need not sleep.
void pause();
void setPause(std::function<void()> pause);

} // namespace ticks
