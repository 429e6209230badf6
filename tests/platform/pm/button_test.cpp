// Buttons as a user presses them: push buttons post WM_COMMAND to their
// owner, check boxes and radio buttons send BN_CLICKED and keep their
// checks, auto radio buttons clear the rest of their group.
#include "platform/pm/controls.h"
#include "platform/pm/frame.h"
#include "platform/pm/testdesk.h"
#include "tests/platform/pm/pm_fixture.h"

#include <vector>

namespace {

// Presses buttons with simulated clicks, drags and keys and checks what their owner hears of it.
// OwnerProc appends each WM_COMMAND and WM_CONTROL to g_got, which SetUp empties before each test.
// Control notifications are sent and stand in the list when the click returns, while commands are
// posted and arrive only with TestPump.
struct Got {
    ULONG msg;
    USHORT id;
    USHORT code;
    bool operator==(const Got&) const = default;
};
// Global because a window procedure has no access to the fixture.
std::vector<Got> g_got;

MRESULT EXPENTRY OwnerProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    // The two messages are packed differently: a command has its source in the second parameter, a
    // control notification has its code in the upper half of the first.
    case WM_COMMAND: g_got.push_back({msg, SHORT1FROMMP(mp1), SHORT1FROMMP(mp2)}); return nullptr;
    case WM_CONTROL: g_got.push_back({msg, SHORT1FROMMP(mp1), SHORT2FROMMP(mp1)}); return nullptr;
    default: return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

PFNWP g_buttonProc = nullptr;
// Swallows the release of button 1 and passes the rest to the procedure that WinSubclassWindow
// returned, so the button sees a press that never ends.
MRESULT EXPENTRY NoRelease(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_BUTTON1UP)
        return MRFROMLONG(TRUE);
    return g_buttonProc(hwnd, msg, mp1, mp2);
}

class ButtonTest : public PmTest {
  protected:
    void SetUp() override {
        PmTest::SetUp();
        g_got.clear();
        ASSERT_TRUE(WinRegisterClass(hab, "ButtonOwner", OwnerProc, 0, 0));
        owner = WinCreateWindow(HWND_DESKTOP, "ButtonOwner", "", WS_VISIBLE, 0, 0, 300, 300, 0,
                                HWND_TOP, 1, nullptr, nullptr);
    }
    void TearDown() override {
        WinDestroyWindow(owner);
        PmTest::TearDown();
    }
    // HWND_BOTTOM places each new button behind the earlier ones. The order of creation is thus
    // the order of the siblings, on which the radio groups depend.
    HWND Make(ULONG style, ULONG id, LONG y, PCSZ text = "~Play") {
        return WinCreateWindow(owner, WC_BUTTON, text, WS_VISIBLE | style, 10, y, 80, 24, owner,
                               HWND_BOTTOM, id, nullptr, nullptr);
    }
    static ULONG Check(HWND b) {
        return LONGFROMMR(WinSendMsg(b, BM_QUERYCHECK, nullptr, nullptr));
    }
    HWND owner{NULLHANDLE};
};

TEST_F(ButtonTest, PushButtonsPostWmCommandWhenReleasedOnThem) {
    HWND play = Make(BS_PUSHBUTTON, 250, 10);
    ASSERT_NE(play, NULLHANDLE);
    TestClick(play, 40, 12);
    EXPECT_TRUE(g_got.empty()); // posted, not sent
    TestPump();
    EXPECT_EQ(g_got, (std::vector<Got>{{WM_COMMAND, 250, CMDSRC_PUSHBUTTON}}));
    g_got.clear();
    TestDrag(play, 40, 12, 200, 200); // released elsewhere
    TestPressKey(play, VK_SPACE);
    WinSendMsg(play, BM_CLICK, nullptr, nullptr);
    TestPump();
    // The space key and BM_CLICK give one command each, the drag that ended outside gives none.
    EXPECT_EQ(g_got.size(), 2u);
    g_got.clear();
    WinEnableWindow(play, FALSE);
    TestClick(play, 40, 12);
    TestPump();
    EXPECT_TRUE(g_got.empty());
    // Enabled again, so that the silence below is due to NoRelease alone.
    WinEnableWindow(play, TRUE);
    g_buttonProc = WinSubclassWindow(play, NoRelease);
    TestClick(play, 40, 12);
    TestPump();
    EXPECT_TRUE(g_got.empty());
}

TEST_F(ButtonTest, CheckBoxesToggleAndNotify) {
    HWND box = Make(BS_AUTOCHECKBOX, 7, 10, "Random");
    HWND three = Make(BS_AUTO3STATE, 8, 40, "Three");
    TestClick(box, 5, 12);
    EXPECT_EQ(Check(box), 1u);
    TestClick(box, 5, 12);
    EXPECT_EQ(Check(box), 0u);
    EXPECT_EQ(g_got, (std::vector<Got>{{WM_CONTROL, 7, BN_CLICKED}, {WM_CONTROL, 7, BN_CLICKED}}));
    std::vector<ULONG> states;
    for (int i = 0; i < 3; ++i) {
        TestClick(three, 5, 12);
        states.push_back(Check(three));
    }
    // Each click moves one state on: checked, indeterminate, then back to unchecked.
    EXPECT_EQ(states, (std::vector<ULONG>{1, 2, 0}));
    // Returns the state before the change, here 0 from the second click.
    EXPECT_EQ(LONGFROMMR(WinSendMsg(box, BM_SETCHECK, MPFROMSHORT(1), nullptr)), 0u);
    EXPECT_EQ(Check(box), 1u);
}

TEST_F(ButtonTest, AutoRadioButtonsClearTheRestOfTheirGroupOnly) {
    // WS_GROUP starts a group that runs up to the next button with that style: A, B and C form
    // one, Other begins the next.
    HWND a = Make(BS_AUTORADIOBUTTON | WS_GROUP, 1, 10, "A");
    HWND b = Make(BS_AUTORADIOBUTTON, 2, 40, "B");
    HWND c = Make(BS_AUTORADIOBUTTON, 3, 70, "C");
    HWND other = Make(BS_AUTORADIOBUTTON | WS_GROUP, 4, 100, "Other");
    TestClick(other, 5, 12);
    TestClick(a, 5, 12);
    TestClick(c, 5, 12);
    EXPECT_EQ(Check(a), 0u);
    EXPECT_EQ(Check(b), 0u);
    EXPECT_EQ(Check(c), 1u);
    EXPECT_EQ(Check(other), 1u);
    // The index counts from 0 within the group and may be asked of any member: A answers 2 because
    // C is checked.
    EXPECT_EQ(static_cast<SHORT>(SHORT1FROMMR(WinSendMsg(a, BM_QUERYCHECKINDEX, nullptr, nullptr))),
              2);
    EXPECT_EQ(
        static_cast<SHORT>(SHORT1FROMMR(WinSendMsg(other, BM_QUERYCHECKINDEX, nullptr, nullptr))),
        0);
}

} // namespace
