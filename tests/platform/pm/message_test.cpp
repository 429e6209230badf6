// Sending and posting within and across threads: where procedures run, no
// deadlock when two threads send to each other, messages to windows that are
// gone, order of posted messages and WM_QUIT.
#include "platform/pm/pm_internal.h"
#include "tests/platform/pm/pm_fixture.h"

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

constexpr ULONG WM_ADD = WM_USER + 1;    // returns mp1 + mp2
constexpr ULONG WM_BOUNCE = WM_USER + 2; // sends WM_ADD to the window in mp1
constexpr ULONG WM_WHERE = WM_USER + 3;  // returns 1 when run on the test's main thread
constexpr ULONG WM_INSEND = WM_USER + 4; // returns WinInSendMsg
constexpr ULONG WM_RECORD = WM_USER + 5; // appends mp1 to g_received

// Set in SetUp before a test starts any thread, so TestProc may compare against it without a lock.
std::thread::id g_mainThread;
// Needs no lock: WM_RECORD goes only to windows made on the main thread, whose procedure runs
// there, and the tests read it there too. A window of another thread must not receive WM_RECORD.
std::vector<ULONG> g_received;

MRESULT EXPENTRY TestProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_ADD: return MRFROMLONG(LONGFROMMP(mp1) + LONGFROMMP(mp2));
    case WM_BOUNCE:
        // The nested send adds 20 to mp2, and the extra 1 proves that the reply came back through
        // this procedure. With mp2 = 1 the result is 1 + 20 + 1 = 22.
        return MRFROMLONG(1 + LONGFROMMR(WinSendMsg(HWNDFROMMP(mp1), WM_ADD, MPFROMLONG(20),
                                                    MPFROMLONG(LONGFROMMP(mp2)))));
    case WM_WHERE: return MRFROMLONG(std::this_thread::get_id() == g_mainThread);
    case WM_INSEND: return MRFROMLONG(WinInSendMsg(0));
    case WM_RECORD: g_received.push_back(LONGFROMMP(mp1)); return nullptr;
    default: return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

HWND MakeTestWindow() {
    // The window belongs to the thread that calls this, and its procedure runs there. The tests
    // choose the serving thread by where they make this call.
    return WinCreateWindow(HWND_OBJECT, "MessageTest", "", 0, 0, 0, 0, 0, NULLHANDLE, HWND_TOP, 1,
                           nullptr, nullptr);
}

class MessageTest : public PmTest {
  protected:
    void SetUp() override {
        // Must come first, because it creates the anchor block and the queue that the class and
        // the window below need.
        PmTest::SetUp();
        g_mainThread = std::this_thread::get_id();
        g_received.clear();
        ASSERT_TRUE(WinRegisterClass(hab, "MessageTest", TestProc, 0, 4));
        window = MakeTestWindow();
        ASSERT_NE(window, NULLHANDLE);
    }
    // Runs the message loop until WM_QUIT.
    void Loop() {
        // WinGetMsg returns FALSE on WM_QUIT, so messages queued behind it stay for a later Loop
        // or Pump.
        QMSG qmsg;
        while (WinGetMsg(hab, &qmsg, NULLHANDLE, 0, 0))
            WinDispatchMsg(hab, &qmsg);
    }
    HWND window{NULLHANDLE};
};

TEST_F(MessageTest, SendOnTheOwnThreadCallsTheProcedureDirectly) {
    EXPECT_EQ(LONGFROMMR(WinSendMsg(window, WM_ADD, MPFROMLONG(2), MPFROMLONG(3))), 5u);
    // The window bounces to itself, so its procedure is entered a second time while the first call
    // is still running.
    EXPECT_EQ(LONGFROMMR(WinSendMsg(window, WM_BOUNCE, MPFROMHWND(window), MPFROMLONG(1))), 22u);
    EXPECT_EQ(LONGFROMMR(WinSendMsg(window, WM_INSEND, nullptr, nullptr)), 0u);
}

TEST_F(MessageTest, SendFromAnotherThreadRunsOnTheWindowsThreadAndWaits) {
    std::atomic<ULONG> sum{0}, where{0}, inSend{0};
    std::thread sender([&] {
        // A thread without a queue of its own may send too.
        sum = LONGFROMMR(WinSendMsg(window, WM_ADD, MPFROMLONG(40), MPFROMLONG(2)));
        where = LONGFROMMR(WinSendMsg(window, WM_WHERE, nullptr, nullptr));
        inSend = LONGFROMMR(WinSendMsg(window, WM_INSEND, nullptr, nullptr));
        // Posted only after all three sends have returned, so Loop cannot end while one of them
        // still waits for an answer.
        WinPostMsg(window, WM_CLOSE, nullptr, nullptr); // the default posts WM_QUIT
    });
    // Has to run before the join: the sender blocks in WinSendMsg until this thread serves it from
    // its message loop.
    Loop();
    sender.join();
    EXPECT_EQ(sum.load(), 42u);
    EXPECT_EQ(where.load(), 1u);
    EXPECT_EQ(inSend.load(), 1u);
}

TEST_F(MessageTest, ThreadsSendingToEachOtherAtOnceDoNotDeadlock) {
    std::atomic<HWND> workerWindow{NULLHANDLE};
    std::atomic<bool> workerReady{false}, go{false};
    std::atomic<ULONG> workerSum{0};
    // The sum over all rounds is 2000 * 21 + 1999000 = 2041000, which fits a ULONG and is not
    // zero.
    constexpr ULONG kRounds = 2000;
    std::thread worker([&] {
        HAB wHab = WinInitialize(0);
        HMQ wHmq = WinCreateMsgQueue(wHab, 0);
        // Stored before workerReady is set, so the main thread never loads a null handle once it
        // sees the flag.
        workerWindow = MakeTestWindow();
        workerReady = true;
        // Holds the worker back until both threads can start their rounds together, which makes
        // their sends cross.
        while (!go)
            std::this_thread::yield();
        ULONG total = 0;
        // Each send bounces back: the main thread's procedure sends to this
        // thread's window while this thread waits in its own send.
        for (ULONG i = 0; i < kRounds; ++i)
            total += LONGFROMMR(
                WinSendMsg(window, WM_BOUNCE, MPFROMHWND(workerWindow.load()), MPFROMLONG(i)));
        // Written once, after the last round. The main thread takes zero to mean that the worker
        // is still sending.
        workerSum = total;
        // Serve the main thread's remaining sends until it is done.
        QMSG qmsg;
        while (WinGetMsg(wHab, &qmsg, NULLHANDLE, 0, 0))
            WinDispatchMsg(wHab, &qmsg);
        WinDestroyMsgQueue(wHmq);
        WinTerminate(wHab);
    });
    while (!workerReady)
        std::this_thread::yield();
    go = true;
    ULONG mainTotal = 0;
    // The worker answers each of these by sending WM_ADD back to this thread, which must serve it
    // while waiting for its own reply.
    for (ULONG i = 0; i < kRounds; ++i)
        mainTotal += LONGFROMMR(
            WinSendMsg(workerWindow.load(), WM_BOUNCE, MPFROMHWND(window), MPFROMLONG(i)));
    // The worker may still be sending: serve it until it is done.
    while (workerSum.load() == 0)
        Pump();
    // Safe to end the worker's loop only now: this thread's sends are finished, and a nonzero
    // workerSum shows that the worker's are too.
    WinPostMsg(workerWindow.load(), WM_QUIT, nullptr, nullptr);
    worker.join();
    ULONG expected = 0;
    // Round i returns 1 + 20 + i in both directions, so both totals must match this sum.
    for (ULONG i = 0; i < kRounds; ++i)
        expected += 21 + i;
    EXPECT_EQ(mainTotal, expected);
    EXPECT_EQ(workerSum.load(), expected);
}

TEST_F(MessageTest, MessagesToWindowsThatAreGoneReturnZero) {
    std::atomic<HWND> orphan{NULLHANDLE};
    // A thread that ends without destroying its queue leaves a window that
    // no thread serves: sends return 0 at once, posts fail.
    std::thread([&] {
        HAB wHab = WinInitialize(0);
        WinCreateMsgQueue(wHab, 0);
        orphan = MakeTestWindow();
    }).join();
    ASSERT_NE(orphan.load(), NULLHANDLE);
    // A procedure that ran would return 1 + 1 = 2, so a null result shows that nobody handled the
    // message.
    EXPECT_EQ(WinSendMsg(orphan, WM_ADD, MPFROMLONG(1), MPFROMLONG(1)), nullptr);
    EXPECT_FALSE(WinPostMsg(orphan, WM_ADD, nullptr, nullptr));
    EXPECT_EQ(WinStartTimer(hab, orphan, 1, 10), 0u);

    std::atomic<HWND> remote{NULLHANDLE};
    // The constructor returns only after the callback has run, so remote is already set on the
    // next line.
    LoopThread loop([&] { remote = MakeTestWindow(); });
    // Shows that the window answers while it exists, so the null result after its destruction has
    // no other cause.
    EXPECT_EQ(LONGFROMMR(WinSendMsg(remote, WM_ADD, MPFROMLONG(1), MPFROMLONG(1))), 2u);
    // Destroyed from this thread: the layer has its own thread do it.
    EXPECT_TRUE(WinDestroyWindow(remote));
    EXPECT_FALSE(WinIsWindow(hab, remote));
    EXPECT_EQ(WinSendMsg(remote, WM_ADD, MPFROMLONG(1), MPFROMLONG(1)), nullptr);
    // A posted message whose window is gone before it is dispatched.
    HWND local = MakeTestWindow();
    // This message is still queued when the window goes, while the hand-built one below stands for
    // a message already taken from the queue. Neither may reach TestProc.
    ASSERT_TRUE(WinPostMsg(local, WM_RECORD, MPFROMLONG(1), nullptr));
    QMSG stale;
    stale.hwnd = local;
    stale.msg = WM_RECORD;
    stale.mp1 = MPFROMLONG(2);
    WinDestroyWindow(local);
    EXPECT_EQ(WinDispatchMsg(hab, &stale), nullptr);
    Pump();
    EXPECT_TRUE(g_received.empty());
}

TEST_F(MessageTest, PostedMessagesKeepTheirOrderAndQuitEndsTheLoop) {
    for (ULONG i = 1; i <= 3; ++i)
        ASSERT_TRUE(WinPostMsg(window, WM_RECORD, MPFROMLONG(i), nullptr));
    // With no window given, WM_QUIT goes to the calling thread's own queue, between records 3 and
    // 4.
    ASSERT_TRUE(WinPostMsg(NULLHANDLE, WM_QUIT, nullptr, nullptr));
    ASSERT_TRUE(WinPostMsg(window, WM_RECORD, MPFROMLONG(4), nullptr));
    Loop();
    EXPECT_EQ(g_received, (std::vector<ULONG>{1, 2, 3}));
    // Record 4 was posted behind WM_QUIT and must have survived the end of the loop.
    Pump();
    EXPECT_EQ(g_received, (std::vector<ULONG>{1, 2, 3, 4}));
}

TEST_F(MessageTest, PostsFromManyThreadsAllArriveInEachSendersOrder) {
    // The product, 2000, must stay below the queue's limit of 65536. Nothing empties the queue
    // before the joins, so posters retrying on a full one would never finish.
    constexpr ULONG kThreads = 4, kEach = 500;
    std::vector<std::thread> posters;
    for (ULONG t = 0; t < kThreads; ++t)
        posters.emplace_back([&, t] {
            for (ULONG i = 0; i < kEach; ++i)
                while (!WinPostMsg(window, WM_RECORD, MPFROMLONG(t * kEach + i), nullptr))
                    std::this_thread::yield();
        });
    for (auto& p : posters)
        p.join();
    // Posted after the joins and so behind every record. The WM_QUIT it leads to cannot cut the
    // loop short.
    WinPostMsg(window, WM_CLOSE, nullptr, nullptr);
    Loop();
    ASSERT_EQ(g_received.size(), kThreads * kEach);
    std::vector<ULONG> last(kThreads, 0);
    std::vector<bool> seen(kThreads, false);
    for (ULONG value : g_received) {
        // The value holds both sender and position: 1203 is sender 2, message 203, because 2 * 500
        // + 203 = 1203.
        ULONG t = value / kEach;
        // The seen flag lets a sender's first value pass. Sender 0 starts with 0, which is not
        // greater than the initial last value of 0.
        EXPECT_TRUE(!seen[t] || value > last[t]);
        seen[t] = true;
        last[t] = value;
    }
}

TEST_F(MessageTest, PeekTakesOnlyWhatTheFilterAsksFor) {
    HWND other = MakeTestWindow();
    WinPostMsg(other, WM_RECORD, MPFROMLONG(1), nullptr);
    WinPostMsg(window, WM_ADD, nullptr, nullptr);
    WinPostMsg(window, WM_RECORD, MPFROMLONG(2), nullptr);
    QMSG qmsg;
    // Skips both earlier messages, one for its window and one for its number. PM_NOREMOVE leaves
    // the match in place, so the unfiltered peeks below still find WM_ADD first and then this
    // record.
    ASSERT_TRUE(WinPeekMsg(hab, &qmsg, window, WM_RECORD, WM_RECORD, PM_NOREMOVE));
    EXPECT_EQ(qmsg.hwnd, window);
    EXPECT_EQ(LONGFROMMP(qmsg.mp1), 2u);
    ASSERT_TRUE(WinPeekMsg(hab, &qmsg, window, 0, 0, PM_REMOVE));
    EXPECT_EQ(qmsg.msg, WM_ADD);
    ASSERT_TRUE(WinPeekMsg(hab, &qmsg, window, 0, 0, PM_REMOVE));
    EXPECT_EQ(LONGFROMMP(qmsg.mp1), 2u);
    EXPECT_FALSE(WinPeekMsg(hab, &qmsg, window, 0, 0, PM_REMOVE));
    // NULLHANDLE accepts any window of this thread, so the message that the window filter passed
    // over is still there.
    ASSERT_TRUE(WinPeekMsg(hab, &qmsg, NULLHANDLE, 0, 0, PM_REMOVE));
    EXPECT_EQ(qmsg.hwnd, other);
}

MRESULT EXPENTRY SelfDestroying(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_USER) {
        WinDestroyWindow(hwnd);
        // The handle is stale from here on, inside the procedure too.
        return MRFROMLONG(WinIsWindow(0, hwnd) ? 1 : 2);
    }
    if (msg == WM_USER + 1) {
        // Destroying the parent takes this window along while its procedure is running, yet the 3
        // must still reach the sender.
        WinDestroyWindow(WinQueryWindow(hwnd, QW_PARENT));
        return MRFROMLONG(3);
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

TEST_F(MessageTest, AProcedureMayDestroyItsOwnWindowOrItsParent) {
    ASSERT_TRUE(WinRegisterClass(hab, "SelfDestroying", SelfDestroying, 0, 0));
    HWND a = WinCreateWindow(HWND_OBJECT, "SelfDestroying", "", 0, 0, 0, 0, 0, 0, HWND_TOP, 1,
                             nullptr, nullptr);
    EXPECT_EQ(LONGFROMMR(WinSendMsg(a, WM_USER, nullptr, nullptr)), 2u);
    // The first send destroyed the window, so this one finds no procedure and returns null, not 1
    // or 2.
    EXPECT_EQ(WinSendMsg(a, WM_USER, nullptr, nullptr), nullptr);
    HWND parent = MakeTestWindow();
    HWND child = WinCreateWindow(parent, "SelfDestroying", "", 0, 0, 0, 0, 0, 0, HWND_TOP, 2,
                                 nullptr, nullptr);
    EXPECT_EQ(LONGFROMMR(WinSendMsg(child, WM_USER + 1, nullptr, nullptr)), 3u);
    EXPECT_FALSE(WinIsWindow(hab, parent));
    EXPECT_FALSE(WinIsWindow(hab, child));
}

TEST_F(MessageTest, ASendToAThreadThatEndsWithoutServingItReturnsZero) {
    std::atomic<HWND> remote{NULLHANDLE};
    std::thread worker([&] {
        HAB wHab = WinInitialize(0);
        WinCreateMsgQueue(wHab, 0);
        remote = MakeTestWindow();
        // Waits until the send is handed over, in the send slot or the inbox.
        ThreadState& self = *Self();
        // Only watches for the request and calls no message function, since that could serve the
        // send and spoil the case.
        while (self.slot.request.load() == self.slotServed && self.inboxSize.load() == 0)
            std::this_thread::yield();
        // Ends without a loop and without destroying its queue.
    });
    while (!remote.load())
        std::this_thread::yield();
    std::thread sender(
        [&] { EXPECT_EQ(WinSendMsg(remote, WM_ADD, MPFROMLONG(1), MPFROMLONG(1)), nullptr); });
    // The sender is released by the worker's end and not by a reply, so this join would hang if
    // the pending send were forgotten.
    sender.join();
    worker.join();
}

TEST_F(MessageTest, AFullQueueRefusesPostsInsteadOfGrowing) {
    ULONG accepted = 0;
    // The cap of 200000 makes a queue without a limit fail the check below instead of filling
    // memory.
    while (accepted < 200000 && WinPostMsg(window, WM_RECORD, MPFROMLONG(accepted), nullptr))
        ++accepted;
    EXPECT_EQ(accepted, 65536u);
    Pump();
    EXPECT_EQ(g_received.size(), 65536u);
    // A refusal does not last: once the queue has been emptied it accepts posts again.
    EXPECT_TRUE(WinPostMsg(window, WM_RECORD, nullptr, nullptr));
    Pump();
}

TEST_F(MessageTest, DestroyingAParentTakesAnotherThreadsChildWithIt) {
    std::atomic<HWND> child{NULLHANDLE};
    HWND parent = MakeTestWindow();
    LoopThread loop([&] {
        // The main thread is blocked in LoopThread's constructor meanwhile, so creating this child
        // must not depend on an answer from the parent's thread.
        child = WinCreateWindow(parent, "MessageTest", "", 0, 0, 0, 0, 0, 0, HWND_TOP, 9, nullptr,
                                nullptr);
    });
    ASSERT_TRUE(WinIsWindow(hab, child));
    EXPECT_EQ(LONGFROMMR(WinSendMsg(child, WM_WHERE, nullptr, nullptr)), 0u); // not this thread
    EXPECT_TRUE(WinDestroyWindow(parent));
    // The child must be gone by the time WinDestroyWindow returns, although another thread owns
    // it.
    EXPECT_FALSE(WinIsWindow(hab, child));
}

} // namespace
