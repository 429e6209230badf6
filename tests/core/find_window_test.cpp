// FindWindowByClass over the top-level windows of this process and of
// another process: the self-search warns with a beep and a box and hands
// the focus over, the close flag sends WM_CLOSE, otherwise the window is
// shown, gets the focus and a beep.
#include "core/find_window.h"
#include "core/window_message_box.h"
#include "platform/dos/beep.h"
#include "platform/dos/clock.h"
#include "platform/pm/frame.h"
#include "platform/pm/msgbox.h"
#include "platform/pm/testdesk.h"
#include "platform/shell/window_registry.h"
#include "tests/platform/pm/pm_fixture.h"
#include "tests/support/child_process.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace {

// The box text is compared character by character, so the line break and the space after it count
// as well.
constexpr const char* kWarning =
    "Another instance of Tarvine was detected.\n Try Drag & Drop on the window.";

// The frames that got WM_CLOSE, in order of arrival. It is global because a window procedure is a
// plain function and cannot reach the fixture; SetUp empties it for each test.
std::vector<HWND> g_closed;

// All test classes share this procedure, which leaves everything to the default, so the client
// windows differ in nothing but their class name.
MRESULT EXPENTRY ClientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// The procedure that subclassing replaced. One variable serves all the frames because MakeFrame
// creates them in the same way and subclasses each one once.
PFNWP g_frameProc = nullptr;
MRESULT EXPENTRY RecordCloseProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    // The close request is recorded and goes no further, so the frame stays alive and TearDown can
    // still destroy it.
    if (msg == WM_CLOSE) {
        g_closed.push_back(hwnd);
        return nullptr;
    }
    return g_frameProc(hwnd, msg, mp1, mp2);
}

// Another instance, without Qt: lists a frame of class "Tarvine" in the
// window registry and writes each request it gets as a line to the parent.
constexpr HWND kOtherFrame = 0x30010007;

// Runs in the child process. It reports "ready" only once its frame is registered, so a parent
// that waits for this line cannot search too early. _exit ends the child at once, without exit
// handlers or static destructors.
void ServeAsOtherInstance(int out) {
    if (!RegisterTopWindow(kOtherFrame, "Tarvine", "Tarvine"))
        _exit(1);
    WriteChildLine(out, "ready");
    // The time limit ends the child after about 20 seconds even if nobody stops it.
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < end) {
        pollfd p{RaiseRequestFd(), POLLIN, 0};
        // The result is not needed: after a request or after 100 ms without one, the loop reads
        // what is there, and an empty list writes no line.
        poll(&p, 1, 100);
        for (const WindowRequest& r : ReadWindowRequests())
            WriteChildLine(out, r.close ? "close" : "raise");
    }
}

// Sets up a desktop with four client classes and logs for beeps, boxes and close requests. A test
// makes its frames, calls FindWindowByClass and then compares the return value with the logs, the
// focus and the visibility of the frames.
class FindWindowTest : public PmTest {
  protected:
    void SetUp() override {
        PmTest::SetUp();
        // The clock, the box scripting and the box sink are settings beyond this object, so
        // TearDown puts them back for the tests that follow.
        ClockUseScaled(1000.0); // the beeps' 100 ms
        SetBeepSoundEnabled(false);
        ClearBeepLog();
        UseWindowMessageBoxes();
        TestScriptMessageBoxes(true);
        TestClearLogs();
        g_closed.clear();
        ASSERT_TRUE(WinRegisterClass(hab, "Tarvine", ClientProc, 0, 0));
        ASSERT_TRUE(WinRegisterClass(hab, "Find File", ClientProc, 0, 0));
        ASSERT_TRUE(WinRegisterClass(hab, "Other", ClientProc, 0, 0));
        // This name begins with "Tarvine", so a comparison of the beginning only would take it for
        // a match.
        ASSERT_TRUE(WinRegisterClass(hab, "Tarvine2", ClientProc, 0, 0));
    }
    void TearDown() override {
        for (HWND frame : frames)
            WinDestroyWindow(frame);
        TestScriptMessageBoxes(false);
        SetMessageBoxSink(nullptr);
        ClockUseReal();
        PmTest::TearDown();
    }
    // The class name belongs to the client window, while the returned handle is the frame around
    // it. The tests therefore search by the client's class and expect the focus or the close
    // message at the frame.
    HWND MakeFrame(PCSZ clientClass, bool visible = true) {
        ULONG flags = FCF_SIZEBORDER;
        HWND client = NULLHANDLE;
        HWND frame = WinCreateStdWindow(HWND_DESKTOP, visible ? WS_VISIBLE : 0, &flags, clientClass,
                                        "", 0, NULLHANDLE, 10, &client);
        WinSetWindowPos(frame, 0, 10, 10, 200, 50, SWP_MOVE | SWP_SIZE);
        EXPECT_NE(frame, NULLHANDLE) << clientClass;
        // A null result would mean that no procedure was replaced; the one stored earlier is then
        // kept.
        if (PFNWP previous = WinSubclassWindow(frame, RecordCloseProc))
            g_frameProc = previous;
        frames.push_back(frame);
        return frame;
    }
    static std::vector<BeepRecord> Beeps() { return BeepLog(); }
    static void ExpectBeeps(size_t count) {
        std::vector<BeepRecord> beeps = BeepLog();
        // A failed ASSERT leaves only this helper, not the test that called it; here it keeps the
        // loop from running over a wrong number of beeps.
        ASSERT_EQ(beeps.size(), count);
        for (const BeepRecord& beep : beeps) {
            EXPECT_EQ(beep.frequency, 1750u);
            EXPECT_EQ(beep.duration, 100u);
        }
    }
    std::vector<HWND> frames;
};

// With a null first argument the search goes by the second name. The call beeps, shows the box and
// moves the focus, but closes nothing.
TEST_F(FindWindowTest, ASelfSearchWarnsOfTheOtherInstanceAndGivesItTheFocus) {
    MakeFrame("Other");
    HWND first = MakeFrame("Tarvine");
    // The focus starts on the "Other" frame, so finding it on the match afterwards proves that the
    // call moved it.
    WinSetFocus(HWND_DESKTOP, frames[0]);
    EXPECT_EQ(FindWindowByClass(nullptr, "Tarvine", 0), 1);
    ExpectBeeps(1);
    std::vector<MessageBoxRecord> boxes = TestMessageBoxLog();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, kWarning);
    EXPECT_EQ(boxes[0].caption, "Tarvine - Information");
    EXPECT_EQ(boxes[0].style, MB_OK | MB_NOICON | MB_MOVEABLE);
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), first);
    EXPECT_TRUE(g_closed.empty());
}

TEST_F(FindWindowTest, ASelfSearchFindsTheInstanceOfAnotherProcessAndAsksItForward) {
    ChildProcess other(ServeAsOtherInstance);
    ASSERT_EQ(other.ReadLine(), "ready");
    // The only frame of this process has another class, so the result 1 can come only from the
    // child's entry in the window registry.
    MakeFrame("Other");
    EXPECT_EQ(FindWindowByClass(nullptr, "Tarvine", 0), 1);
    // The child writes "raise" for a request without the close mark; with the mark it would write
    // "close".
    EXPECT_EQ(other.ReadLine(), "raise");
    ExpectBeeps(1);
    std::vector<MessageBoxRecord> boxes = TestMessageBoxLog();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, kWarning);
}

// Neither a longer name nor a different case is a match, with or without the close flag, and a
// search without a match leaves no beep, box or close request.
TEST_F(FindWindowTest, NoMatchingClientFindsNothingAndStaysQuiet) {
    MakeFrame("Other");
    MakeFrame("Tarvine2");
    EXPECT_EQ(FindWindowByClass(nullptr, "Tarvine", 0), 0);
    EXPECT_EQ(FindWindowByClass("find file", "Tarvine", 1), 0); // case counts
    EXPECT_TRUE(Beeps().empty());
    EXPECT_TRUE(TestMessageBoxLog().empty());
    EXPECT_TRUE(g_closed.empty());
}

TEST_F(FindWindowTest, TheCloseFlagSendsWmCloseToEveryMatchingWindow) {
    HWND tarvine = MakeFrame("Tarvine");
    HWND one = MakeFrame("Find File");
    HWND two = MakeFrame("Find File");
    // The result says that something was found and is no count: two windows match and it is still
    // 1.
    EXPECT_EQ(FindWindowByClass("Find File", "Tarvine", 1), 1);
    EXPECT_EQ(g_closed.size(), 2u);
    // The two frames may be closed in either order, so each is looked up. The "Tarvine" frame must
    // be absent, although its class is the second argument.
    EXPECT_NE(std::find(g_closed.begin(), g_closed.end(), one), g_closed.end());
    EXPECT_NE(std::find(g_closed.begin(), g_closed.end(), two), g_closed.end());
    EXPECT_EQ(std::find(g_closed.begin(), g_closed.end(), tarvine), g_closed.end());
    EXPECT_TRUE(Beeps().empty());
    EXPECT_TRUE(TestMessageBoxLog().empty());
}

TEST_F(FindWindowTest, WithoutTheCloseFlagTheWindowIsShownFocusedAndBeeped) {
    MakeFrame("Tarvine");
    // The frame is created hidden, so the visibility check below proves that the call showed it.
    HWND search = MakeFrame("Find File", false);
    EXPECT_EQ(FindWindowByClass("Find File", "Tarvine", 0), 1);
    EXPECT_TRUE(WinIsWindowVisible(search));
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), search);
    ExpectBeeps(1);
    EXPECT_TRUE(g_closed.empty());
    EXPECT_TRUE(TestMessageBoxLog().empty());
}

} // namespace
