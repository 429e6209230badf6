// The layer clock: stepped sleepers wake only when their deadline is passed,
// a scaled clock shortens waits, and switching never moves time back.
// After each step the test waits until every sleeper has looked at the
// clock, so a sleeper still counted is one the step did not wake.
#include "platform/dos/clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

struct ClockTest : testing::Test {
    // The clock mode belongs to the whole process, so it goes back to real time even after a
    // failed assertion.
    void TearDown() override { ClockUseReal(); }
};

// A step taken before a sleeper is registered may not count towards its wait, which would then
// never end.
void WaitForSleepers(int count) {
    while (ClockSleeperCount() < count)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void StepAndSettle(std::uint64_t ms) {
    ClockAdvance(ms);
    while (!ClockSleepersSettled())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TEST_F(ClockTest, SteppedClockWakesSleepersWhenTheirDeadlinePasses) {
    ClockUseStepped();
    std::uint64_t start = ClockNowMs();
    // Each sleeper sets its own bit, so the value tells who woke: 1 is the short one, 3 is both.
    std::atomic<int> woken{0};
    std::thread shortSleeper([&] {
        DosSleep(100);
        woken |= 1;
    });
    std::thread longSleeper([&] {
        DosSleep(1000);
        woken |= 2;
    });
    WaitForSleepers(2);
    // 99 ms reaches neither deadline and 1 more lands exactly on the short one. After 99 + 1 + 899
    // = 999 ms the long sleeper still lacks 1.
    StepAndSettle(99);
    EXPECT_EQ(ClockSleeperCount(), 2);
    EXPECT_EQ(woken.load(), 0);
    StepAndSettle(1);
    EXPECT_EQ(ClockSleeperCount(), 1);
    shortSleeper.join();
    EXPECT_EQ(woken.load(), 1);
    StepAndSettle(899);
    EXPECT_EQ(ClockSleeperCount(), 1);
    ClockAdvance(1);
    longSleeper.join();
    EXPECT_EQ(woken.load(), 3);
    EXPECT_EQ(ClockNowMs() - start, 1000u);
    EXPECT_EQ(ClockSleeperCount(), 0);
}

TEST_F(ClockTest, AWaitWatchingAnEventLooksAtTheClockAfterEachStepToo) {
    ClockUseStepped();
    std::atomic<bool> returned{false};
    std::thread waiter([&] {
        // The predicate never holds, so the deadline alone can end the wait, and false is how a
        // timeout is told.
        EXPECT_FALSE(ClockWaitUntil(ClockNowMs() + 50, [] { return false; }));
        returned = true;
    });
    WaitForSleepers(1);
    StepAndSettle(49);
    EXPECT_EQ(ClockSleeperCount(), 1);
    EXPECT_FALSE(returned.load());
    StepAndSettle(1);
    EXPECT_EQ(ClockSleeperCount(), 0);
    waiter.join();
    EXPECT_TRUE(returned.load());
}

TEST_F(ClockTest, AStepIsSettledOnlyOnceEverySleeperHasLookedAtIt) {
    ClockUseStepped();
    // The waiter's predicate can be held, so that it cannot look at the
    // clock again until the test lets it.
    std::atomic<bool> hold{false}, held{false};
    std::thread waiter([&] {
        ClockWaitUntil(ClockNowMs() + 1000, [&] {
            while (hold) {
                held = true;
                std::this_thread::yield();
            }
            held = false;
            return false;
        });
    });
    WaitForSleepers(1);
    hold = true;
    // Once held is set, the waiter is stuck inside its predicate and cannot have looked at the
    // step that follows.
    while (!held)
        std::this_thread::yield();
    ClockAdvance(1);
    EXPECT_FALSE(ClockSleepersSettled());
    hold = false;
    while (!ClockSleepersSettled())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(ClockSleeperCount(), 1);
    StepAndSettle(999);
    EXPECT_EQ(ClockSleeperCount(), 0);
    waiter.join();
}

TEST_F(ClockTest, ScaledClockShortensRealWaits) {
    ClockUseScaled(1000.0);
    auto realStart = std::chrono::steady_clock::now();
    std::uint64_t start = ClockNowMs();
    // At 1000 times the speed, 5000 ms last about 5 real ms. The 4 second bound allows for a slow
    // machine and is still below an unscaled wait.
    DosSleep(5000);
    EXPECT_GE(ClockNowMs() - start, 5000u);
    EXPECT_LT(std::chrono::steady_clock::now() - realStart, std::chrono::seconds(4));
    EXPECT_LE(ClockRealSliceMs(5000), 50);
}

TEST_F(ClockTest, WaitUntilEndsEarlyWhenThePredicateHolds) {
    ClockUseStepped();
    std::atomic<bool> flag{false};
    std::thread setter([&] {
        // The flag rises only once the wait is under way. Nobody advances the clock, so the
        // predicate must end it.
        WaitForSleepers(1);
        flag = true;
    });
    EXPECT_TRUE(ClockWaitUntil(ClockNowMs() + 10000, [&] { return flag.load(); }));
    setter.join();
    // The deadline equals the current time and the clock stands still, so this must return at once
    // or it would hang.
    EXPECT_FALSE(ClockWaitUntil(ClockNowMs(), [] { return false; }));
}

TEST_F(ClockTest, SwitchingModesNeverGoesBack) {
    ClockUseScaled(500.0);
    // 2000 ms pass in about 4 real ms, which puts the layer clock ahead. Simply reading the real
    // clock after the switch would go back.
    DosSleep(2000);
    std::uint64_t scaled = ClockNowMs();
    ClockUseReal();
    EXPECT_GE(ClockNowMs(), scaled);
    ClockUseStepped();
    std::uint64_t stepped = ClockNowMs();
    EXPECT_GE(stepped, scaled);
    ClockAdvance(5);
    EXPECT_EQ(ClockNowMs(), stepped + 5);
}

} // namespace
