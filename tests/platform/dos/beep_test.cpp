// DosBeep: logged with its clock time, waits its duration on the layer clock.
#include "platform/dos/beep.h"
#include "platform/dos/clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

TEST(Beep, LogsAndWaitsOnTheClock) {
    ClockUseStepped();
    ClearBeepLog();
    std::uint64_t start = ClockNowMs();
    std::thread beeper([] { EXPECT_EQ(DosBeep(440, 1000), NO_ERROR); });
    // The beep blocks until the stepped clock moves, so it runs on its own thread. Advancing
    // before it counts as a sleeper could start its wait from the later time, and the join would
    // hang.
    while (ClockSleeperCount() == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ClockAdvance(1000);
    beeper.join();
    EXPECT_EQ(DosBeep(20, 100), ERROR_INVALID_FREQUENCY);
    std::vector<BeepRecord> log = BeepLog();
    // The refused frequency leaves no record.
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].frequency, 440u);
    EXPECT_EQ(log[0].duration, 1000u);
    EXPECT_EQ(log[0].clockMs, start);
    ClearBeepLog();
    EXPECT_TRUE(BeepLog().empty());
    ClockUseReal();
}

} // namespace
