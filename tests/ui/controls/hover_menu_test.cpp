// Hover menus on a pop-up menu shaped like the main one: the pointer alone
// opens "~Options" with "~Add Dir" selected, the item selected last is not
// selected again (also after the menu was reopened), one menu per instance,
// submenus subclassed all the way down, and the pointing hand over them.
#include "platform/pm/menu.h"
#include "platform/pm/pmwin.h"
#include "platform/pm/pointer.h"
#include "tests/ui/controls/controls_fixture.h"
#include "ui/controls/hover_menu.h"

#include <iterator>
#include <utility>

namespace {

constexpr ULONG kMenuId = 4500;
constexpr USHORT kOptions = 501, kAddDir = 225, kSearchEdit = 512, kSaveList = 509;
constexpr USHORT kItemInfo = 515, kProductInfo = 514, kRecall = 511, kOlder = 520;
constexpr USHORT kRecall1 = 100, kRecall2 = 101, kRecall3 = 102;

const MenuTemplateItem kOptionsItems[] = {
    {kAddDir, "~Add Dir"}, {kSearchEdit, "Search/~Edit"}, {kSaveList, "~Save List"}};
const MenuTemplate kOptionsMenu{kOptionsItems, std::size(kOptionsItems)};
const MenuTemplateItem kOlderItems[] = {{kRecall1, "~1. "}, {kRecall2, "~2. "}};
const MenuTemplate kOlderMenu{kOlderItems, std::size(kOlderItems)};
// A submenu whose first item opens another one.
const MenuTemplateItem kRecallItems[] = {{kOlder, "~Older", MIS_TEXT | MIS_SUBMENU, 0, &kOlderMenu},
                                         {kRecall3, "~3. "}};
const MenuTemplate kRecallMenu{kRecallItems, std::size(kRecallItems)};
const MenuTemplateItem kMainItems[] = {
    {kOptions, "~Options", MIS_TEXT | MIS_SUBMENU, 0, &kOptionsMenu},
    {0, nullptr, MIS_SEPARATOR},
    {kItemInfo, "~Item Info "},
    {kProductInfo, "~P Info"},
    {kRecall, "~Recall", MIS_TEXT | MIS_SUBMENU, 0, &kRecallMenu},
};
const MenuTemplate kMainMenu{kMainItems, std::size(kMainItems)};

constexpr ULONG kPopup = PU_HCONSTRAIN | PU_VCONSTRAIN | PU_MOUSEBUTTON1 | PU_KEYBOARD;

class HoverMenuTest : public ControlsTest {
  protected:
    void SetUp() override {
        ControlsTest::SetUp();
        PmRegisterMenu(kMenuId, &kMainMenu);
        ASSERT_TRUE(WinRegisterClass(hab, "HoverOwner", WinDefWindowProc, 0, 0));
        owner = WinCreateWindow(HWND_DESKTOP, "HoverOwner", "", WS_VISIBLE, 100, 100, 400, 300,
                                NULLHANDLE, HWND_TOP, 1, nullptr, nullptr);
        menu = WinLoadMenu(HWND_OBJECT, NULLHANDLE, kMenuId);
        ASSERT_NE(menu, NULLHANDLE);
        AUTOMENUON(menu);
    }
    void TearDown() override {
        AUTOMENUOFF(menu);
        ControlsTest::TearDown();
        WinDestroyWindow(menu);
        WinDestroyWindow(owner);
    }
    void Popup(HWND which) { ASSERT_TRUE(WinPopupMenu(owner, owner, which, 40, 250, 0, kPopup)); }
    // The instance keeps the id it selected last for the whole run: a test
    // starts from an item it does not look at.
    void Prime(HWND which) { ASSERT_TRUE(TestHoverMenuItem(which, kProductInfo)); }
    void Hover(HWND which, USHORT id) { ASSERT_TRUE(TestHoverMenuItem(which, id)); }
    HWND Submenu(HWND m, USHORT id) {
        MENUITEM item;
        WinSendMsg(m, MM_QUERYITEM, MPFROM2SHORT(id, TRUE), &item);
        return item.hwndSubMenu;
    }
    static SHORT Selected(HWND m) {
        return static_cast<SHORT>(SHORT1FROMMR(WinSendMsg(m, MM_QUERYSELITEMID, nullptr, nullptr)));
    }
    static PFNWP ProcOf(HWND hwnd) {
        return reinterpret_cast<PFNWP>(WinQueryWindowPtr(hwnd, QWP_PFNWP));
    }
    HWND owner{NULLHANDLE};
    HWND menu{NULLHANDLE};
};

TEST_F(HoverMenuTest, MovingOverOptionsOpensItAndSelectsAddDirWithoutAClick) {
    Popup(menu);
    Prime(menu);
    Hover(menu, kOptions);
    HWND options = Submenu(menu, kOptions);
    EXPECT_TRUE(WinIsWindowVisible(options));
    EXPECT_EQ(Selected(menu), kOptions);
    EXPECT_EQ(Selected(options), kAddDir);
    EXPECT_EQ(TestOpenMenus(), (std::vector<HWND>{menu, options}));
    TestPump();
    EXPECT_TRUE(TestMenuCommandLog().empty()); // selected, not chosen
}

TEST_F(HoverMenuTest, ASubmenuOpeningAnotherOpensBothWithTheirFirstItemsSelected) {
    Popup(menu);
    Prime(menu);
    Hover(menu, kRecall);
    HWND recall = Submenu(menu, kRecall);
    HWND older = Submenu(menu, kOlder);
    EXPECT_EQ(TestOpenMenus(), (std::vector<HWND>{menu, recall, older}));
    EXPECT_EQ(Selected(recall), kOlder);
    EXPECT_EQ(Selected(older), kRecall1);
    // Over an item of the innermost menu the hover procedure of that menu
    // selects it: its submenus were subclassed as well.
    Hover(menu, kRecall2);
    EXPECT_EQ(Selected(older), kRecall2);
    EXPECT_EQ(TestOpenMenus().size(), 3u);
}

TEST_F(HoverMenuTest, TheItemSelectedLastIsNotSelectedAgainUntilAnotherWasSelected) {
    Popup(menu);
    Prime(menu);
    Hover(menu, kOptions);
    HWND options = Submenu(menu, kOptions);
    ASSERT_EQ(Selected(options), kAddDir);
    // The keys move on in the submenu; the pointer moving about on
    // "~Options" again leaves that selection alone.
    ASSERT_TRUE(TestMenuPressKey(VK_DOWN));
    ASSERT_EQ(Selected(options), kSearchEdit);
    RECTL r;
    ASSERT_TRUE(WinSendMsg(menu, MM_QUERYITEMRECT, MPFROM2SHORT(kOptions, FALSE), &r));
    TestMouseMove(menu, r.xLeft + 3, r.yBottom + 2);
    Hover(menu, kOptions);
    EXPECT_EQ(Selected(options), kSearchEdit);
    // Another item in between: "~Options" selects "~Add Dir" again.
    Hover(menu, kItemInfo);
    EXPECT_EQ(Selected(menu), kItemInfo);
    EXPECT_FALSE(WinIsWindowVisible(options));
    Hover(menu, kOptions);
    EXPECT_EQ(Selected(options), kAddDir);
}

TEST_F(HoverMenuTest, TheItemSelectedLastIsRememberedWhenTheMenuIsClosedAndReopened) {
    Popup(menu);
    Prime(menu);
    Hover(menu, kOptions);
    HWND options = Submenu(menu, kOptions);
    ASSERT_EQ(Selected(options), kAddDir);
    WinSendMsg(menu, MM_ENDMENUMODE, MPFROMSHORT(TRUE), nullptr);
    ASSERT_TRUE(TestOpenMenus().empty());

    Popup(menu);
    EXPECT_EQ(Selected(menu), MIT_NONE);
    Hover(menu, kOptions);
    // The move goes on to the menu itself, whose highlight follows the
    // pointer; the hover procedure selects nothing: the submenu stays shut.
    EXPECT_EQ(Selected(menu), kOptions);
    EXPECT_FALSE(WinIsWindowVisible(options));
    EXPECT_EQ(Selected(options), MIT_NONE);
    Hover(menu, kProductInfo);
    Hover(menu, kOptions);
    EXPECT_EQ(Selected(options), kAddDir);
}

TEST_F(HoverMenuTest, ASecondMenuIsNotTakenWhileTheInstanceIsOn) {
    HWND second = WinLoadMenu(HWND_OBJECT, NULLHANDLE, kMenuId);
    ASSERT_NE(second, NULLHANDLE);
    PFNWP menuProc = ProcOf(second);
    AUTOMENUON(second);
    EXPECT_EQ(ProcOf(second), menuProc);
    EXPECT_EQ(ProcOf(Submenu(second, kOptions)), menuProc);
    Popup(second);
    Prime(second);
    Hover(second, kOptions);
    EXPECT_EQ(Selected(Submenu(second, kOptions)), MIT_NONE); // the plain menu's hover only
    WinSendMsg(second, MM_ENDMENUMODE, MPFROMSHORT(TRUE), nullptr);

    // The first menu keeps its hover menus.
    Popup(menu);
    Prime(menu);
    Hover(menu, kOptions);
    EXPECT_EQ(Selected(Submenu(menu, kOptions)), kAddDir);
    WinSendMsg(menu, MM_ENDMENUMODE, MPFROMSHORT(TRUE), nullptr);

    // Off, every menu of the tree has its procedure back; off again changes
    // nothing and still answers with its argument.
    EXPECT_EQ(AUTOMENUOFF(menu), menu);
    for (HWND m : {menu, Submenu(menu, kOptions), Submenu(menu, kRecall), Submenu(menu, kOlder)})
        EXPECT_EQ(ProcOf(m), menuProc);
    EXPECT_EQ(AUTOMENUOFF(menu), menu);
    EXPECT_EQ(ProcOf(menu), menuProc);

    // Now the second menu can have it.
    AUTOMENUON(second);
    EXPECT_NE(ProcOf(second), menuProc);
    EXPECT_NE(ProcOf(Submenu(second, kOlder)), menuProc);
    EXPECT_EQ(AUTOMENUOFF(second), second);
    WinDestroyWindow(second);
}

TEST_F(HoverMenuTest, TheTwoExportedInstancesAreIndependent) {
    HWND search = WinLoadMenu(HWND_OBJECT, NULLHANDLE, kMenuId);
    AUTOMENU1ON(search);
    Popup(search);
    ASSERT_TRUE(TestHoverMenuItem(search, kItemInfo));
    Hover(search, kOptions);
    EXPECT_EQ(Selected(Submenu(search, kOptions)), kAddDir);
    WinSendMsg(search, MM_ENDMENUMODE, MPFROMSHORT(TRUE), nullptr);
    EXPECT_EQ(AUTOMENU1OFF(search), search);
    EXPECT_EQ(ProcOf(search), MenuWndProc);
    EXPECT_NE(ProcOf(menu), MenuWndProc); // the first instance is still on
    WinDestroyWindow(search);
}

TEST_F(HoverMenuTest, AMenuDestroyedWhileOnDoesNotKeepTheInstanceFromTheNextOne) {
    HWND search = WinLoadMenu(HWND_OBJECT, NULLHANDLE, kMenuId);
    AUTOMENU1ON(search);
    WinDestroyWindow(search); // a window closed without switching off
    HWND next = WinLoadMenu(HWND_OBJECT, NULLHANDLE, kMenuId);
    AUTOMENU1ON(next);
    EXPECT_NE(ProcOf(next), MenuWndProc);
    EXPECT_EQ(AUTOMENU1OFF(next), next);
    EXPECT_EQ(ProcOf(next), MenuWndProc);
    WinDestroyWindow(next);
}

TEST_F(HoverMenuTest, TheOpenSubmenusShowThePointingHand) {
    Popup(menu);
    Prime(menu);
    // The first move over an item selects it and is used up; the next
    // reaches the menu, which asks its owner for the pointer: the menu it
    // opened from, subclassed down to the innermost.
    const std::pair<USHORT, USHORT> kOpenedBy[] = {{kOptions, kSaveList}, {kRecall, kRecall2}};
    for (auto [opener, id] : kOpenedBy) {
        SCOPED_TRACE(id);
        Hover(menu, opener);
        TestMouseMove(owner, 5, 5); // the arrow in between
        TestClearPointerLog();
        Hover(menu, id);
        EXPECT_TRUE(TestPointerLog().empty());
        Hover(menu, id);
        ASSERT_FALSE(TestPointerLog().empty());
        EXPECT_EQ(TestPointerLog().back().resourceId, ID_POINTER_HAND);
    }
    // Over the top menu the owner window decides: the arrow.
    Hover(menu, kItemInfo);
    Hover(menu, kItemInfo);
    EXPECT_EQ(TestPointerLog().back().systemPointer, SPTR_ARROW);
}

} // namespace
