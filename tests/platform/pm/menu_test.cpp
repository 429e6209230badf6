// Menus from templates: queries and changes by MM_ messages, pop-up menus
// chosen by mouse, hover and keys, submenus, ending without a choice, a
// subclass that sees the pointer first, and a frame's menu bar.
#include "platform/pm/frame.h"
#include "platform/pm/menu.h"
#include "platform/pm/resources.h"
#include "platform/pm/testdesk.h"
#include "tests/platform/pm/pm_fixture.h"

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

// 202 is disabled from the start, so tests can click it without preparing anything first.
const MenuTemplateItem kOptions[] = {
    {201, "~Loud"},
    {202, "~Quiet", MIS_TEXT, MIA_DISABLED},
};
const MenuTemplate kOptionsMenu{kOptions, 2};
// Five entries, the separator included, so 104 is at position 4. The part after a tab is the key
// hint, and it belongs to the item's text when queried.
const MenuTemplateItem kItems[] = {
    {101, "~Play\tF5"},          {102, "~Random", MIS_TEXT, MIA_CHECKED},
    {0, nullptr, MIS_SEPARATOR}, {103, "~Options", MIS_SUBMENU, 0, &kOptionsMenu},
    {104, "E~xit\tF3"},
};
const MenuTemplate kMenu{kItems, 5};

// What the owner heard, as short words with ids, so that a whole run can be compared in one line.
// SetUp empties it.
std::vector<std::string> g_log;

// Turns menu messages into log lines. The id is the low half of mp1 in the messages logged here,
// so it is read once before the switch.
MRESULT EXPENTRY OwnerProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    std::string id = std::to_string(SHORT1FROMMP(mp1));
    switch (msg) {
    case WM_INITMENU: g_log.push_back("init " + id); return nullptr;
    case WM_MENUEND: g_log.push_back("end " + id); return nullptr;
    case WM_MENUSELECT:
        // WM_MENUSELECT also comes when the highlight just moves. A nonzero second half marks a
        // real choice, and those are the ones logged.
        if (SHORT2FROMMP(mp1))
            g_log.push_back("chose " + id);
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    case WM_COMMAND:
        // The " menu" ending confirms that the command names a menu as its source.
        g_log.push_back("command " + id + (SHORT1FROMMP(mp2) == CMDSRC_MENU ? " menu" : ""));
        return nullptr;
    default: return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

PFNWP g_menuProc = nullptr;
int g_movesSeen = 0;
// Takes mouse moves away from the menu, as a program with its own hover handling would, and passes
// other messages to the procedure it replaced.
MRESULT EXPENTRY HoverSubclass(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_MOUSEMOVE) {
        ++g_movesSeen;
        return MRFROMLONG(TRUE); // the menu itself never sees the pointer
    }
    return g_menuProc(hwnd, msg, mp1, mp2);
}

// Provides a visible owner and menu 500, with helpers that reach an item by its id and not by
// fixed coordinates.
class MenuTest : public PmTest {
  protected:
    void SetUp() override {
        PmTest::SetUp();
        g_log.clear();
        PmRegisterMenu(500, &kMenu);
        ASSERT_TRUE(WinRegisterClass(hab, "MenuOwner", OwnerProc, 0, 0));
        owner = WinCreateWindow(HWND_DESKTOP, "MenuOwner", "", WS_VISIBLE, 100, 100, 300, 200, 0,
                                HWND_TOP, 1, nullptr, nullptr);
        // Loaded without a real owner. The window named in WinPopupMenu hears the messages, which
        // is how they reach OwnerProc.
        menu = WinLoadMenu(HWND_OBJECT, 0, 500);
        ASSERT_NE(menu, NULLHANDLE);
    }
    void TearDown() override {
        WinDestroyWindow(menu);
        WinDestroyWindow(owner);
        PmTest::TearDown();
    }
    // The centre of an item, in the coordinates of the menu that holds it.
    POINTL Centre(HWND m, USHORT id) {
        RECTL r{};
        WinSendMsg(m, MM_QUERYITEMRECT, MPFROM2SHORT(id, FALSE), &r);
        return POINTL{(r.xLeft + r.xRight) / 2, (r.yBottom + r.yTop) / 2};
    }
    void Click(HWND m, USHORT id) {
        POINTL p = Centre(m, id);
        TestClick(m, p.x, p.y);
    }
    HWND Submenu(HWND m, USHORT id) {
        MENUITEM item;
        WinSendMsg(m, MM_QUERYITEM, MPFROM2SHORT(id, FALSE), &item);
        return item.hwndSubMenu;
    }
    // Opens the menu over the owner for both mouse and keys. A failed assertion here returns from
    // this helper but not from the test that called it.
    void Popup() {
        ASSERT_TRUE(WinPopupMenu(owner, owner, menu, 20, 20, 0,
                                 PU_HCONSTRAIN | PU_VCONSTRAIN | PU_MOUSEBUTTON1 | PU_KEYBOARD));
    }
    HWND owner{NULLHANDLE};
    HWND menu{NULLHANDLE};
};

using Log = std::vector<std::string>;

TEST_F(MenuTest, ItemsFromTheTemplateAnswerTheMmMessages) {
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(menu, MM_QUERYITEMCOUNT, nullptr, nullptr)), 5);
    char text[32];
    WinSendMsg(menu, MM_QUERYITEMTEXT, MPFROM2SHORT(101, sizeof text), text);
    EXPECT_STREQ(text, "~Play\tF5");
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(menu, MM_QUERYITEMATTR, MPFROM2SHORT(102, FALSE),
                                      MPFROMSHORT(MIA_CHECKED))),
              MIA_CHECKED);
    WinSendMsg(menu, MM_SETITEMATTR, MPFROM2SHORT(102, FALSE), MPFROM2SHORT(MIA_CHECKED, 0));
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(menu, MM_QUERYITEMATTR, MPFROM2SHORT(102, FALSE),
                                      MPFROMSHORT(MIA_CHECKED))),
              0);
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(menu, MM_ITEMIDFROMPOSITION, MPFROMSHORT(4), nullptr)), 104);
    EXPECT_EQ(
        SHORT1FROMMR(WinSendMsg(menu, MM_ITEMPOSITIONFROMID, MPFROM2SHORT(104, FALSE), nullptr)),
        4);
    // The result is an unsigned 16-bit value and MIT_ERROR is negative, so it is cast to SHORT for
    // the two to compare equal.
    EXPECT_EQ(static_cast<SHORT>(
                  SHORT1FROMMR(WinSendMsg(menu, MM_ITEMIDFROMPOSITION, MPFROMSHORT(9), nullptr))),
              MIT_ERROR);
    // Items of submenus are found when asked to include them.
    MENUITEM item;
    EXPECT_FALSE(LONGFROMMR(WinSendMsg(menu, MM_QUERYITEM, MPFROM2SHORT(201, FALSE), &item)));
    EXPECT_TRUE(LONGFROMMR(WinSendMsg(menu, MM_QUERYITEM, MPFROM2SHORT(201, TRUE), &item)));
    // 202 is found but disabled, so it is not valid to choose, while its neighbour 201 is.
    EXPECT_FALSE(LONGFROMMR(WinSendMsg(menu, MM_ISITEMVALID, MPFROM2SHORT(202, TRUE), nullptr)));
    EXPECT_TRUE(LONGFROMMR(WinSendMsg(menu, MM_ISITEMVALID, MPFROM2SHORT(201, TRUE), nullptr)));
    // Answers with the number of items left, one fewer than the five at the start.
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(menu, MM_DELETEITEM, MPFROM2SHORT(104, FALSE), nullptr)), 4);
    EXPECT_EQ(WinLoadMenu(HWND_OBJECT, 0, 999), NULLHANDLE);
}

TEST_F(MenuTest, AClickOnAnItemPostsItsCommandAndEndsTheMenu) {
    Popup();
    EXPECT_TRUE(WinIsWindowVisible(menu));
    Click(menu, 101);
    EXPECT_FALSE(WinIsWindowVisible(menu));
    TestPump();
    // The choice is reported while the menu is still in use, then the menu ends. The posted
    // command arrives last, during TestPump.
    EXPECT_EQ(g_log, (Log{"init 500", "chose 101", "end 500", "command 101 menu"}));
}

// The highlight follows the pointer, but a submenu opens only on a click (or
// a key, or MM_SELECTITEM), as in PM: hover menus add the opening on hover.
TEST_F(MenuTest, AClickOpensASubmenuWhoseDisabledItemsCannotBeChosen) {
    Popup();
    // Worked out after the pop-up is shown, then used to move the pointer without pressing a
    // button.
    POINTL options = Centre(menu, 103);
    TestMouseMove(menu, options.x, options.y);
    HWND sub = Submenu(menu, 103);
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(menu, MM_QUERYSELITEMID, MPFROMSHORT(FALSE), nullptr)), 103);
    EXPECT_FALSE(WinIsWindowVisible(sub));
    Click(menu, 103);
    ASSERT_TRUE(WinIsWindowVisible(sub));
    // A click on a disabled item is ignored and the submenu stays open, so the next click can
    // still choose 201.
    Click(sub, 202);
    EXPECT_TRUE(WinIsWindowVisible(sub));
    Click(sub, 201);
    EXPECT_FALSE(WinIsWindowVisible(sub));
    EXPECT_FALSE(WinIsWindowVisible(menu));
    TestPump();
    // "chose 202" must not appear. The submenu ends before the menu that opened it, and the
    // command follows both.
    EXPECT_EQ(g_log,
              (Log{"init 500", "init 103", "chose 201", "end 103", "end 500", "command 201 menu"}));
}

TEST_F(MenuTest, KeysMoveChooseAndUseMnemonics) {
    Popup();
    // The first Down selects 101 and the second 102, which the Enter key then chooses. The "x"
    // typed below is the mnemonic of "E~xit".
    TestPressKey(menu, VK_DOWN);
    TestPressKey(menu, VK_DOWN);
    TestPressKey(menu, VK_NEWLINE);
    Popup();
    TestType(menu, "x");
    TestPump();
    // Both commands stand at the end because messages are pumped just once, after the second menu
    // has closed.
    EXPECT_EQ(g_log, (Log{"init 500", "chose 102", "end 500", "init 500", "chose 104", "end 500",
                          "command 102 menu", "command 104 menu"}));
}

TEST_F(MenuTest, EscapeOrAClickElsewhereEndsWithoutACommandAndGivesTheFocusBack) {
    // Gives the owner the focus first, so there is a known window for the menu to hand it back to.
    WinSetFocus(HWND_DESKTOP, owner);
    Popup();
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), menu);
    TestPressKey(menu, VK_ESC);
    EXPECT_FALSE(WinIsWindowVisible(menu));
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), owner);
    Popup();
    // A point inside the 300 by 200 owner but outside the menu. The click closes the pop-up and
    // chooses nothing.
    TestClick(owner, 250, 150);
    EXPECT_FALSE(WinIsWindowVisible(menu));
    TestPump();
    EXPECT_EQ(g_log, (Log{"init 500", "end 500", "init 500", "end 500"}));
}

TEST_F(MenuTest, ASubclassSeesThePointerFirstAndSelectsByMessage) {
    g_menuProc = WinSubclassWindow(menu, HoverSubclass);
    Popup();
    POINTL play = Centre(menu, 101);
    TestMouseMove(menu, play.x, play.y);
    EXPECT_GT(g_movesSeen, 0);
    // The pointer is over 101, yet nothing is selected, because the subclass kept the move.
    // MIT_NONE is negative, hence the cast.
    EXPECT_EQ(
        static_cast<SHORT>(SHORT1FROMMR(WinSendMsg(menu, MM_QUERYSELITEMID, nullptr, nullptr))),
        MIT_NONE);
    // Selection by message still works, which is what a subclass doing its own hover handling
    // depends on.
    WinSendMsg(menu, MM_SELECTITEM, MPFROM2SHORT(104, FALSE), MPFROM2SHORT(0, FALSE));
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(menu, MM_QUERYSELITEMID, nullptr, nullptr)), 104);
    WinSendMsg(menu, MM_ENDMENUMODE, MPFROMSHORT(TRUE), nullptr);
    EXPECT_FALSE(WinIsWindowVisible(menu));
}

TEST_F(MenuTest, AFramesMenuBarSitsUnderTheTitleAndReportsToTheClient) {
    ULONG flags = FCF_TITLEBAR | FCF_MENU | FCF_SIZEBORDER;
    HWND client = NULLHANDLE;
    // The client is of class "MenuOwner", so commands the frame passes on end up in g_log. The id
    // 500 selects the menu registered in SetUp, which FCF_MENU asks for.
    HWND frame =
        WinCreateStdWindow(HWND_DESKTOP, 0, &flags, "MenuOwner", "Bar", 0, 0, 500, &client);
    ASSERT_NE(frame, NULLHANDLE);
    WinSetWindowPos(frame, HWND_TOP, 0, 0, 400, 300, SWP_MOVE | SWP_SIZE | SWP_SHOW);
    HWND bar = WinWindowFromID(frame, FID_MENU);
    ASSERT_NE(bar, NULLHANDLE);
    SWP b, c, t;
    WinQueryWindowPos(bar, &b);
    WinQueryWindowPos(client, &c);
    WinQueryWindowPos(WinWindowFromID(frame, FID_TITLEBAR), &t);
    // y counts upwards, so the top edge of the bar meets the bottom of the title bar, and the top
    // of the client meets the bottom of the bar.
    EXPECT_EQ(b.y + b.cy, t.y);
    EXPECT_EQ(c.y + c.cy, b.y);
    Click(bar, 103);
    HWND sub = Submenu(bar, 103);
    ASSERT_TRUE(WinIsWindowVisible(sub));
    Click(sub, 201);
    TestPump();
    ASSERT_FALSE(g_log.empty());
    EXPECT_EQ(g_log.back(), "command 201 menu");
    WinDestroyWindow(frame);
}

TEST_F(MenuTest, AnotherThreadsPopupIsShownByTheQtThread) {
    std::atomic<BOOL> shown{FALSE};
    // The worker has no message loop of its own. Its request is carried out while this thread runs
    // the loop below, and the WM_QUIT posted afterwards ends that loop.
    std::thread worker([&] {
        shown = WinPopupMenu(owner, owner, menu, 20, 20, 0, PU_MOUSEBUTTON1 | PU_KEYBOARD);
        WinPostMsg(owner, WM_QUIT, nullptr, nullptr);
    });
    QMSG qmsg;
    while (WinGetMsg(hab, &qmsg, NULLHANDLE, 0, 0))
        WinDispatchMsg(hab, &qmsg);
    // Joining after the loop is safe from hanging, as WM_QUIT is posted once WinPopupMenu has
    // returned.
    worker.join();
    EXPECT_TRUE(shown.load());
    // The call returned without waiting for a choice, so the menu is still up and takes Esc from
    // this thread.
    EXPECT_TRUE(WinIsWindowVisible(menu));
    TestPressKey(menu, VK_ESC);
    EXPECT_FALSE(WinIsWindowVisible(menu));
}

} // namespace
