// The one clock of the layer: every wait, timer and time stamp goes through it.
// The product runs on real time; tests switch to a clock they scale or step,
// so the program's fixed waits cost no real seconds.
#pragma once

#include "platform/os2def.h"

#include <cstdint>
#include <functional>

// Milliseconds on the layer's clock since an arbitrary start; never goes back.
std::uint64_t ClockNowMs();

// Suspends the calling thread for the given clock milliseconds (0 yields).
APIRET DosSleep(ULONG milliseconds);

// Waits until the clock reaches the deadline or the predicate becomes true,
// checking the predicate at least every few real milliseconds. Returns the
// predicate's last value. Used by the layer's waits that also watch an event.
bool ClockWaitUntil(std::uint64_t deadlineMs, const std::function<bool()>& ready);

// Real milliseconds to wait at most before looking at the clock again when a
// wait of clockMs is due (the full time on the real clock, a short slice on
// a scaled or stepped one).
int ClockRealSliceMs(std::uint64_t clockMs);

// Test clocks. Scaled: clock time runs `factor` times faster than real time.
// Stepped: clock time stands still and moves only by ClockAdvance; every
// sleeper whose deadline is passed wakes. ClockUseReal goes back.
void ClockUseScaled(double factor);
void ClockUseStepped();
void ClockUseReal();
void ClockAdvance(std::uint64_t milliseconds);
// Number of threads currently blocked in DosSleep or a clock wait; lets a
// test step the clock once the threads under test have gone to sleep. Waits
// on a pipe are not counted.
int ClockSleeperCount();
// True when every thread still blocked on the clock has looked at it since
// the last ClockAdvance; a thread whose deadline that step passed is no
// longer counted by then. A test steps, waits for this, and then knows from
// ClockSleeperCount which threads the step woke.
bool ClockSleepersSettled();
