// Message boxes: answered from the test script by pressing their buttons,
// logged, modal over a disabled owner, serving other threads' sends while
// open, and shown by the Qt thread when another thread asks.
#include "platform/pm/controls.h"
#include "platform/pm/msgbox.h"
#include "platform/pm/testdesk.h"
#include "tests/platform/pm/pm_fixture.h"

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

std::vector<ULONG> g_enables;

MRESULT EXPENTRY OwnerProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_ENABLE: g_enables.push_back(LONGFROMMP(mp1)); return nullptr;
    case WM_USER: return MRFROMLONG(LONGFROMMP(mp1) * 2);
    case WM_TIMER: // the user presses Esc in the open box
        WinStopTimer(WinQueryAnchorBlock(hwnd), hwnd, 1);
        for (HWND box : TestFindWindows("#Message box"))
            TestPressKey(box, VK_ESC);
        return nullptr;
    default: return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

// Keys typed into whatever has the focus once the box is open; after
// them, a click on another button than the one expected, which answers
// only a box the keys left waiting.
std::string g_typed;
ULONG g_expected = 0;
MRESULT EXPENTRY TypingProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg != WM_TIMER)
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    WinStopTimer(WinQueryAnchorBlock(hwnd), hwnd, 1);
    if (g_typed == "\r")
        TestPressKey(NULLHANDLE, VK_NEWLINE);
    else
        TestType(NULLHANDLE, g_typed);
    TestPump();
    for (ULONG id : {MBID_OK, MBID_YES, MBID_NO, MBID_ABORT, MBID_CANCEL})
        if (HWND other = TestFindWindow(id, WC_BUTTON); other && id != g_expected) {
            WinPostMsg(other, BM_CLICK, nullptr, nullptr);
            break;
        }
    return nullptr;
}

class MessageBoxTest : public PmTest {
  protected:
    void SetUp() override {
        PmTest::SetUp();
        g_enables.clear();
        TestClearLogs();
        TestScriptMessageBoxes(false);
        ASSERT_TRUE(WinRegisterClass(hab, "BoxOwner", OwnerProc, 0, 0));
        owner = WinCreateWindow(HWND_DESKTOP, "BoxOwner", "", WS_VISIBLE, 0, 0, 400, 300, 0,
                                HWND_TOP, 1, nullptr, nullptr);
    }
    void TearDown() override {
        TestScriptMessageBoxes(false);
        WinDestroyWindow(owner);
        PmTest::TearDown();
    }
    HWND owner{NULLHANDLE};
};

TEST_F(MessageBoxTest, AQueuedAnswerPressesItsButtonAndTheBoxIsLogged) {
    TestQueueMessageBoxAnswer(MBID_NO);
    ULONG answer = WinMessageBox(HWND_DESKTOP, owner, "Delete the list?", "Tarvine", 42,
                                 MB_YESNO | MB_ICONQUESTION);
    EXPECT_EQ(answer, MBID_NO);
    auto log = TestMessageBoxLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].caption, "Tarvine");
    EXPECT_EQ(log[0].text, "Delete the list?");
    EXPECT_EQ(log[0].style, MB_YESNO | MB_ICONQUESTION);
    EXPECT_EQ(log[0].id, 42u);
    EXPECT_EQ(log[0].answer, MBID_NO);
    // The owner was disabled while the box was shown.
    EXPECT_EQ(g_enables, (std::vector<ULONG>{FALSE, TRUE}));
    EXPECT_TRUE(WinIsWindowEnabled(owner));
    // The box is gone.
    EXPECT_TRUE(TestFindWindows("#Message box").empty());
}

TEST_F(MessageBoxTest, ScriptedBoxesPressTheirDefaultButton) {
    TestScriptMessageBoxes(true);
    struct Case {
        ULONG style;
        ULONG answer;
    } cases[] = {
        {MB_OK, MBID_OK},
        {MB_YESNOCANCEL | MB_DEFBUTTON2, MBID_NO},
        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, MBID_IGNORE},
        {MB_OKCANCEL | MB_DEFBUTTON3, MBID_CANCEL}, // past the last button: the last
    };
    for (const Case& c : cases)
        EXPECT_EQ(WinMessageBox(HWND_DESKTOP, owner, "x", nullptr, 0, c.style), c.answer)
            << c.style;
    EXPECT_EQ(TestMessageBoxLog().front().caption, "Error");
}

TEST_F(MessageBoxTest, EscAnswersCancelOrNoNeverYes) {
    struct Case {
        ULONG style;
        ULONG answer;
    } cases[] = {
        {MB_OK, MBID_OK},
        {MB_OKCANCEL, MBID_CANCEL},
        {MB_YESNOCANCEL, MBID_CANCEL},
        {MB_YESNO, MBID_NO}, // "Overwrite?" closed with Esc overwrites nothing
    };
    for (const Case& c : cases) {
        WinStartTimer(hab, owner, 1, 20);
        EXPECT_EQ(WinMessageBox(HWND_DESKTOP, owner, "Replace the file?", "Tarvine", 0, c.style),
                  c.answer)
            << c.style;
    }
}

TEST_F(MessageBoxTest, AnOpenBoxServesSendsFromOtherThreadsAndAnswersAClick) {
    std::atomic<ULONG> doubled{0};
    std::thread worker([&] {
        doubled = LONGFROMMR(WinSendMsg(owner, WM_USER, MPFROMLONG(21), nullptr));
        // Then press the box's OK button, as a user would.
        HWND ok = NULLHANDLE;
        while (!ok) {
            ok = TestFindWindow(MBID_OK, WC_BUTTON);
            std::this_thread::yield();
        }
        WinPostMsg(ok, BM_CLICK, nullptr, nullptr);
    });
    EXPECT_EQ(WinMessageBox(HWND_DESKTOP, owner, "Waiting", "Tarvine", 0, MB_OKCANCEL), MBID_OK);
    worker.join();
    EXPECT_EQ(doubled.load(), 42u);
}

TEST_F(MessageBoxTest, AnotherThreadsBoxIsShownByTheQtThread) {
    TestQueueMessageBoxAnswer(MBID_RETRY);
    std::atomic<ULONG> answer{0};
    std::thread worker([&] {
        HAB wHab = WinInitialize(0);
        HMQ wHmq = WinCreateMsgQueue(wHab, 0);
        answer = WinMessageBox(HWND_DESKTOP, NULLHANDLE, "Engine busy", "Tarvine", 0,
                               MB_RETRYCANCEL | MB_WARNING);
        WinPostMsg(owner, WM_QUIT, nullptr, nullptr);
        WinDestroyMsgQueue(wHmq);
        WinTerminate(wHab);
    });
    QMSG qmsg;
    while (WinGetMsg(hab, &qmsg, NULLHANDLE, 0, 0))
        WinDispatchMsg(hab, &qmsg);
    worker.join();
    EXPECT_EQ(answer.load(), MBID_RETRY);
    ASSERT_EQ(TestMessageBoxLog().size(), 1u);
}

} // namespace

namespace {

// The box takes the keys from the window that had them: its default
// button, Enter pressing it, and the buttons' marked letters.
TEST_F(MessageBoxTest, TheOpenBoxTakesTheKeysAndGivesThemBack) {
    ASSERT_TRUE(WinRegisterClass(hab, "Typist", TypingProc, 0, 0));
    HWND typist = WinCreateWindow(HWND_DESKTOP, "Typist", "", WS_VISIBLE, 0, 0, 100, 100, 0,
                                  HWND_TOP, 2, nullptr, nullptr);
    struct Case {
        ULONG style;
        std::string typed;
        ULONG answer;
    } cases[] = {
        {MB_YESNO, "n", MBID_NO},
        {MB_YESNO, "Y", MBID_YES},
        {MB_YESNOCANCEL | MB_DEFBUTTON2, "\r", MBID_NO},
        {MB_OK, "\r", MBID_OK},
        {MB_ABORTRETRYIGNORE, "i", MBID_IGNORE},
    };
    for (const Case& c : cases) {
        WinSetFocus(HWND_DESKTOP, owner);
        g_typed = c.typed;
        g_expected = c.answer;
        WinStartTimer(hab, typist, 1, 20);
        EXPECT_EQ(WinMessageBox(HWND_DESKTOP, owner, "Create Desktop Icon ?", "Tarvine", 0,
                                c.style | MB_ICONQUESTION),
                  c.answer)
            << c.typed;
        EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), owner) << c.typed;
    }
    WinDestroyWindow(typist);
}

} // namespace
