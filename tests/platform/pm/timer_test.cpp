// Timers on the stepped clock: due after their timeout, at most one pending
// however far the clock moves, below posted messages, startable from any
// thread, gone with their window.
#include "platform/dos/clock.h"
#include "tests/platform/pm/pm_fixture.h"

#include <thread>
#include <vector>

namespace {

// Tests timers on a clock that moves only when ClockAdvance is called, so each due time is exact
// and no test has to sleep. Most tests start timers, move the clock and compare what Drain takes
// from the queue with the expected list. The last one lets other threads start the timer and move
// the clock while this thread waits for the message.
MRESULT EXPENTRY PlainProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

class TimerTest : public PmTest {
  protected:
    void SetUp() override {
        PmTest::SetUp();
        // Switched before any timer starts, so no due time is reckoned from the real clock.
        ClockUseStepped();
        ASSERT_TRUE(WinRegisterClass(hab, "TimerTest", PlainProc, 0, 0));
        // A child of HWND_OBJECT is never shown; it serves only as a target for messages.
        window = WinCreateWindow(HWND_OBJECT, "TimerTest", "", 0, 0, 0, 0, 0, 0, HWND_TOP, 1,
                                 nullptr, nullptr);
        ASSERT_NE(window, NULLHANDLE);
    }
    // The base fixture is taken down while the stepped clock still holds. The real clock then
    // comes back for later tests in the same program.
    void TearDown() override {
        PmTest::TearDown();
        ClockUseReal();
    }
    // Every message waiting now, as (msg, mp1) pairs.
    std::vector<std::pair<ULONG, ULONG>> Drain() {
        std::vector<std::pair<ULONG, ULONG>> got;
        QMSG qmsg;
        // The zero filters let any window and message through. PM_REMOVE is what ends the loop, as
        // a message left in place would be found again. The first parameter is the timer's id for
        // WM_TIMER and the posted value for WM_USER.
        while (WinPeekMsg(hab, &qmsg, NULLHANDLE, 0, 0, PM_REMOVE))
            got.emplace_back(qmsg.msg, LONGFROMMP(qmsg.mp1));
        return got;
    }
    using Got = std::vector<std::pair<ULONG, ULONG>>;
    HWND window{NULLHANDLE};
};

TEST_F(TimerTest, FiresWhenDueAndAtMostOncePending) {
    ASSERT_EQ(WinStartTimer(hab, window, 7, 100), 7u);
    // One step short of the timeout gives nothing, and the next step to exactly 100 makes the
    // timer due.
    ClockAdvance(99);
    EXPECT_EQ(Drain(), Got{});
    ClockAdvance(1);
    EXPECT_EQ(Drain(), (Got{{WM_TIMER, 7}}));
    EXPECT_EQ(Drain(), Got{});
    // Ten periods pass unread: one WM_TIMER, not ten.
    ClockAdvance(1000);
    EXPECT_EQ(Drain(), (Got{{WM_TIMER, 7}}));
    // The clock stood at 1100 at the last read, so nothing is due at 1199 and one message at 1200.
    // The periods missed before are not made up.
    ClockAdvance(99);
    EXPECT_EQ(Drain(), Got{});
    ClockAdvance(1);
    EXPECT_EQ(Drain(), (Got{{WM_TIMER, 7}}));
}

TEST_F(TimerTest, PeekWithoutRemoveLeavesTheTimerPending) {
    WinStartTimer(hab, window, 1, 50);
    ClockAdvance(50);
    QMSG qmsg;
    ASSERT_TRUE(WinPeekMsg(hab, &qmsg, NULLHANDLE, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(qmsg.msg, WM_TIMER);
    EXPECT_EQ(Drain(), (Got{{WM_TIMER, 1}}));
}

TEST_F(TimerTest, PostedMessagesComeBeforeDueTimers) {
    WinStartTimer(hab, window, 1, 10);
    WinStartTimer(hab, window, 2, 20);
    // Both timers are due before the messages are posted, yet the messages come first. The timers
    // follow, the one due at 10 before the one due at 20.
    ClockAdvance(30);
    WinPostMsg(window, WM_USER, MPFROMLONG(5), nullptr);
    WinPostMsg(window, WM_USER, MPFROMLONG(6), nullptr);
    EXPECT_EQ(Drain(), (Got{{WM_USER, 5}, {WM_USER, 6}, {WM_TIMER, 1}, {WM_TIMER, 2}}));
}

TEST_F(TimerTest, StopRestartAndDestroyEndTimers) {
    WinStartTimer(hab, window, 1, 10);
    WinStartTimer(hab, window, 2, 10);
    EXPECT_TRUE(WinStopTimer(hab, window, 1));
    EXPECT_FALSE(WinStopTimer(hab, window, 1));
    // Restarting replaces the timeout.
    WinStartTimer(hab, window, 2, 500);
    // Timer 2 would have been due at 10 under its first timeout. It stays silent at 100 and fires
    // at 500.
    ClockAdvance(100);
    EXPECT_EQ(Drain(), Got{});
    ClockAdvance(400);
    EXPECT_EQ(Drain(), (Got{{WM_TIMER, 2}}));
    // Timer 2 is still running here, so only the destruction of its window can keep it from
    // firing.
    WinDestroyWindow(window);
    ClockAdvance(1000);
    EXPECT_EQ(Drain(), Got{});
    EXPECT_EQ(WinStartTimer(hab, window, 3, 10), 0u);
    EXPECT_FALSE(WinStopTimer(hab, window, 2));
}

TEST_F(TimerTest, TimersWithoutAWindowGetAnIdOfTheLayer) {
    // The id passed in is not used without a window. The layer's ids lie above TID_USERMAX, apart
    // from those callers choose, and stopping the timer needs the returned one.
    ULONG a = WinStartTimer(hab, NULLHANDLE, 0, 10);
    ULONG b = WinStartTimer(hab, NULLHANDLE, 0, 10);
    EXPECT_GT(a, TID_USERMAX);
    EXPECT_NE(a, b);
    ClockAdvance(10);
    QMSG qmsg;
    ASSERT_TRUE(WinPeekMsg(hab, &qmsg, NULLHANDLE, 0, 0, PM_REMOVE));
    EXPECT_EQ(qmsg.hwnd, NULLHANDLE);
    EXPECT_EQ(qmsg.msg, WM_TIMER);
    EXPECT_TRUE(WinStopTimer(hab, NULLHANDLE, a));
    EXPECT_TRUE(WinStopTimer(hab, NULLHANDLE, b));
}

TEST_F(TimerTest, ATimerStartedFromAnotherThreadWakesTheLoopWhenTheClockMoves) {
    // Joined at once, so the timer is in place before the clock moves. The thread passes 0 because
    // it has no anchor block of its own.
    std::thread([&] { EXPECT_EQ(WinStartTimer(0, window, 9, 200), 9u); }).join();
    // The clock moves on a second thread because this one may already be blocked in WinGetMsg. The
    // message must arrive whichever comes first.
    std::thread stepper([] { ClockAdvance(200); });
    QMSG qmsg;
    ASSERT_TRUE(WinGetMsg(hab, &qmsg, NULLHANDLE, 0, 0));
    stepper.join();
    EXPECT_EQ(qmsg.msg, WM_TIMER);
    EXPECT_EQ(qmsg.hwnd, window);
    EXPECT_EQ(SHORT1FROMMP(qmsg.mp1), 9);
}

} // namespace
