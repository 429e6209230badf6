// Focus and activation: WM_SETFOCUS to the window losing and the window
// gaining the focus, WM_ACTIVATE when the top-level window changes, keys to
// the focus window and up its parents while nobody takes them.
#include "platform/pm/testdesk.h"
#include "tests/platform/pm/pm_fixture.h"

#include <string>
#include <vector>

namespace {

// Logs which window heard each focus, activation or key message as short strings such as "gain 3",
// so a test can compare a whole sequence, order included. FocusProc appends the entries to one log
// shared by all windows; the fixture sets up windows 1 and 2 on the desktop and 3 and 4 inside
// window 1. The tests clear the log between steps, since otherwise entries of the step before
// would spoil the comparison.
std::vector<std::string> g_log;

MRESULT EXPENTRY FocusProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    std::string id = std::to_string(WinQueryWindowUShort(hwnd, QWS_ID));
    switch (msg) {
    case WM_SETFOCUS: g_log.push_back((LONGFROMMP(mp2) ? "gain " : "lose ") + id); return nullptr;
    case WM_ACTIVATE:
        g_log.push_back((LONGFROMMP(mp1) ? "active " : "inactive ") + id);
        return nullptr;
    case WM_CHAR:
        // A release is taken without an entry, so "char" stands for a press only.
        if (SHORT1FROMMP(mp1) & KC_KEYUP)
            return MRFROMLONG(TRUE);
        g_log.push_back("char " + id);
        // Window 3 takes no keys: they go on to its parent.
        return id == "3" ? WinDefWindowProc(hwnd, msg, mp1, mp2) : MRFROMLONG(TRUE);
    default: return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

class FocusTest : public PmTest {
  protected:
    void SetUp() override {
        PmTest::SetUp();
        ASSERT_TRUE(WinRegisterClass(hab, "Focus", FocusProc, 0, 0));
        one = Make(HWND_DESKTOP, 1);
        two = Make(HWND_DESKTOP, 2);
        child = Make(one, 3);
        sibling = Make(one, 4);
        // Dropping the focus first and clearing the log afterwards keeps the messages of set-up
        // out of the tests.
        WinSetFocus(HWND_DESKTOP, NULLHANDLE);
        g_log.clear();
    }
    void TearDown() override {
        WinDestroyWindow(one);
        WinDestroyWindow(two);
        PmTest::TearDown();
    }
    HWND Make(HWND parent, ULONG id) {
        return WinCreateWindow(parent, "Focus", "", WS_VISIBLE, 0, 0, 100, 100, 0, HWND_TOP, id,
                               nullptr, nullptr);
    }
    HWND one{}, two{}, child{}, sibling{};
};

using Log = std::vector<std::string>;

TEST_F(FocusTest, MovingTheFocusTellsBothWindowsAndActivatesTheirTopLevels) {
    ASSERT_TRUE(WinSetFocus(HWND_DESKTOP, child));
    EXPECT_EQ(g_log, (Log{"active 1", "gain 3"}));
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), child);
    EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), one);
    g_log.clear();
    WinSetFocus(HWND_DESKTOP, sibling);
    EXPECT_EQ(g_log, (Log{"lose 3", "gain 4"}));
    g_log.clear();
    WinSetFocus(HWND_DESKTOP, two);
    // The losing side is told completely, child before top-level window, before window 2 is
    // activated and gains the focus.
    EXPECT_EQ(g_log, (Log{"lose 4", "inactive 1", "active 2", "gain 2"}));
    WinDestroyWindow(two);
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), NULLHANDLE);
    EXPECT_FALSE(WinSetFocus(HWND_DESKTOP, two));
}

TEST_F(FocusTest, KeysGoToTheFocusWindowAndUpWhileNobodyTakesThem) {
    TestPressKey(child, VK_F3);
    // Window 3 hands the key to WinDefWindowProc, which passes it to window 1; window 1 takes it.
    EXPECT_EQ(g_log, (Log{"active 1", "gain 3", "char 3", "char 1"}));
    g_log.clear();
    TestPressKey(sibling, VK_F3);
    EXPECT_EQ(g_log, (Log{"lose 3", "gain 4", "char 4"}));
}

} // namespace
