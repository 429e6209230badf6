// Menus as programs ask them and users drive them: tables loaded by id and
// queried with MM_ messages, attributes through submenus, pop-ups chosen by
// click and key, the owner's WM_INITMENU, WM_MENUEND and posted WM_COMMAND,
// subclasses that see mouse moves first, menu bars, and what is drawn.
#include "platform/pm/frame.h"
#include "platform/pm/menu.h"
#include "platform/pm/presparams.h"
#include "platform/pm/resources.h"
#include "platform/pm/testdesk.h"
#include "platform/pm/testdesk_menu.h"
#include "tests/platform/pm/pm_fixture.h"

#if __has_include("platform/pm/bitmap.h")
#include "platform/pm/bitmap.h"
// Set where the bitmap header exists. The menu bar test then draws a real picture, and otherwise
// it checks just that the cell has some width.
#define MENU_BITMAPS 1
#endif

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <iterator>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

// The first submenu. Positions count from 0 and include the separator, so 225 is at 0, 506 at 1,
// 516 at 2 and 1999 at 4. 506 starts checked, which the attribute and drawing tests rely on.
const MenuTemplateItem kOptions[] = {
    {225, "~Add Dir"},     {506, "~Random", MIS_TEXT, MIA_CHECKED},
    {516, "Re~move Item"}, {0, nullptr, MIS_SEPARATOR},
    {1999, "Rip S~tream"},
};
const MenuTemplate kOptionsMenu{kOptions, std::size(kOptions)};
// Two numbered entries with ids 100 and 101. The insert test appends 102 behind them and expects
// position 2.
const MenuTemplateItem kRecall[] = {{100, "~1. "}, {101, "~2. "}};
const MenuTemplate kRecallMenu{kRecall, std::size(kRecall)};
// The top level has four items, two of which open submenus. The submenu templates are held by
// pointer, so they are defined above and last as long as this table.
const MenuTemplateItem kMain[] = {
    {501, "~Options", MIS_TEXT | MIS_SUBMENU, 0, &kOptionsMenu},
    {515, "~Item Info "},
    {514, "~P Info"},
    {511, "~Recall", MIS_TEXT | MIS_SUBMENU, 0, &kRecallMenu},
};
const MenuTemplate kMainMenu{kMain, std::size(kMain)};

// The usual way to open: the given item is placed at the point, the menu is held to the screen,
// and both mouse button 1 and keys work. Tests drop or add single flags to see their effect.
constexpr ULONG kPopup =
    PU_POSITIONONITEM | PU_HCONSTRAIN | PU_VCONSTRAIN | PU_MOUSEBUTTON1 | PU_KEYBOARD;

// One message the owner received. The last field depends on the message: for WM_INITMENU whether
// the menu was visible, for WM_COMMAND whether the source was CMDSRC_MENU, and for WM_MENUEND a
// plain false. A WM_COMMAND entry with true therefore means that it came from a menu.
struct Got {
    ULONG msg;
    USHORT id;
    bool menuVisible; // WM_INITMENU: was the menu already shown
    bool operator==(const Got&) const = default;
};
// GoogleTest finds this by argument lookup and uses it to print readable values when a comparison
// fails.
void PrintTo(const Got& g, std::ostream* os) {
    *os << "{msg " << g.msg << ", id " << g.id << ", " << g.menuVisible << "}";
}
// What OwnerProc recorded, in order of arrival. SetUp empties it, and tests that loop over several
// pop-ups clear it between rounds.
std::vector<Got> g_got;
HWND g_destroyWhenChosen = NULLHANDLE; // the owner destroys this menu on hearing of a choice

// The owner of the menus under test. It records the start and end of menus and the commands, and
// can destroy the menu in the middle of a choice. Other messages take the default path.
MRESULT EXPENTRY OwnerProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_MENUSELECT:
        // A nonzero second half of mp1 marks a real choice, not just a moved highlight. The handle
        // is cleared before the destroy call, so messages that arrive during destruction cannot
        // start a second one.
        if (SHORT2FROMMP(mp1) && g_destroyWhenChosen)
            WinDestroyWindow(std::exchange(g_destroyWhenChosen, NULLHANDLE));
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    case WM_INITMENU:
        g_got.push_back({msg, SHORT1FROMMP(mp1), WinIsWindowVisible(HWNDFROMMP(mp2)) != FALSE});
        return nullptr;
    case WM_MENUEND: g_got.push_back({msg, SHORT1FROMMP(mp1), false}); return nullptr;
    case WM_COMMAND:
        // A command is logged on dispatch, so a posted one appears after TestPump and not at the
        // moment of the choice.
        g_got.push_back({msg, SHORT1FROMMP(mp1), SHORT1FROMMP(mp2) == CMDSRC_MENU});
        return nullptr;
    default: return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

// Picks the commands out of the log, in order, for tests that do not care about the WM_INITMENU
// and WM_MENUEND messages around them.
std::vector<Got> Commands() {
    std::vector<Got> out;
    for (const Got& g : g_got)
        if (g.msg == WM_COMMAND)
            out.push_back(g);
    return out;
}

// Returns the item's attribute bits that lie within mask. With deep set, submenus are searched
// too. An id that is not found reads as 0, the same as an item with those bits clear.
USHORT Attr(HWND menu, USHORT id, bool deep, USHORT mask) {
    return SHORT1FROMMR(
        WinSendMsg(menu, MM_QUERYITEMATTR, MPFROM2SHORT(id, deep), MPFROMSHORT(mask)));
}

// Changes just the bits in mask to those in values, so mask MIA_CHECKED with values 0 removes a
// check mark. The result tells whether the item was found.
bool SetAttr(HWND menu, USHORT id, bool deep, USHORT mask, USHORT values) {
    return WinSendMsg(menu, MM_SETITEMATTR, MPFROM2SHORT(id, deep), MPFROM2SHORT(mask, values)) !=
           nullptr;
}

// Reads an item's text, submenus included. The size passed covers the terminating zero, so size 5
// yields at most 4 characters. The string is then cut to the returned length, which is 0 for an
// unknown id.
std::string Text(HWND menu, USHORT id, USHORT size = 64) {
    std::string buffer(size, '\0');
    auto n =
        SHORT1FROMMR(WinSendMsg(menu, MM_QUERYITEMTEXT, MPFROM2SHORT(id, size), buffer.data()));
    buffer.resize(n);
    return buffer;
}

// The TRUE asks for the selection in open submenus as well: with 501 open and 225 highlighted
// inside it, the top menu answers 225.
USHORT Selected(HWND menu) {
    return SHORT1FROMMR(WinSendMsg(menu, MM_QUERYSELITEMID, MPFROM2SHORT(0, TRUE), nullptr));
}

// Gives each test an owner window and menu 500, loaded but not yet shown. Clearing the globals in
// SetUp keeps one test's messages out of the next one's log.
class MenuPopupTest : public PmTest {
  protected:
    void SetUp() override {
        PmTest::SetUp();
        g_got.clear();
        g_destroyWhenChosen = NULLHANDLE;
        TestClearMenuCommandLog();
        // The table has to be registered under id 500 before WinLoadMenu below can find it.
        PmRegisterMenu(500, &kMainMenu);
        ASSERT_TRUE(WinRegisterClass(hab, "MenuOwner", OwnerProc, 0, 0));
        owner = WinCreateWindow(HWND_DESKTOP, "MenuOwner", "", WS_VISIBLE, 0, 0, 300, 300, 0,
                                HWND_TOP, 1, nullptr, nullptr);
        menu = WinLoadMenu(owner, NULLHANDLE, 500);
        ASSERT_NE(menu, NULLHANDLE);
    }
    void TearDown() override {
        // The menu goes first, while its owner still exists.
        WinDestroyWindow(menu);
        WinDestroyWindow(owner);
        PmTest::TearDown();
    }
    // Pops the menu up at desktop point (200, 300). With PU_POSITIONONITEM the given item lies
    // under that point, and with PU_SELECTITEM the item is also the starting selection.
    bool Open(ULONG options = kPopup, LONG item = 515) {
        return WinPopupMenu(HWND_DESKTOP, owner, menu, 200, 300, item, options) != FALSE;
    }
    // Finds the submenu window of an item at any depth. The id must exist, because the answer to
    // the query is not looked at. A plain item gives a null handle, which the item rectangle test
    // uses to tell the two kinds apart.
    HWND Submenu(USHORT id) {
        MENUITEM mi;
        WinSendMsg(menu, MM_QUERYITEM, MPFROM2SHORT(id, TRUE), &mi);
        return mi.hwndSubMenu;
    }
    HWND owner{NULLHANDLE};
    HWND menu{NULLHANDLE};
};

TEST_F(MenuPopupTest, LoadsTableAndAnswersQueries) {
    EXPECT_EQ(WinLoadMenu(owner, NULLHANDLE, 999), NULLHANDLE);
    EXPECT_EQ(TestClassName(menu), WC_MENU);
    EXPECT_EQ(WinQueryWindowUShort(menu, QWS_ID), 500);
    EXPECT_EQ(WinQueryWindow(menu, QW_OWNER), owner);
    EXPECT_FALSE(WinIsWindowVisible(menu));

    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(menu, MM_QUERYITEMCOUNT, nullptr, nullptr)), 4);
    std::vector<USHORT> ids;
    // Runs one position past the end on purpose: there are four items, so position 4 has to answer
    // MIT_ERROR.
    for (SHORT i = 0; i <= 4; ++i)
        ids.push_back(
            SHORT1FROMMR(WinSendMsg(menu, MM_ITEMIDFROMPOSITION, MPFROMSHORT(i), nullptr)));
    EXPECT_EQ(ids, (std::vector<USHORT>{501, 515, 514, 511, static_cast<USHORT>(MIT_ERROR)}));

    MENUITEM mi;
    // 506 sits in the "~Options" submenu, so the search fails without the submenu flag and
    // succeeds with it.
    EXPECT_FALSE(WinSendMsg(menu, MM_QUERYITEM, MPFROM2SHORT(506, FALSE), &mi));
    ASSERT_TRUE(WinSendMsg(menu, MM_QUERYITEM, MPFROM2SHORT(506, TRUE), &mi));
    // The position counts within the submenu that holds the item, not from the top menu.
    EXPECT_EQ(mi.iPosition, 1);
    EXPECT_EQ(mi.afAttribute & MIA_CHECKED, MIA_CHECKED);
    ASSERT_TRUE(WinSendMsg(menu, MM_QUERYITEM, MPFROM2SHORT(501, FALSE), &mi));
    EXPECT_TRUE(mi.afStyle & MIS_SUBMENU);
    EXPECT_EQ(TestClassName(mi.hwndSubMenu), WC_MENU);
    // A submenu window takes the id of the item that opens it. That is why its WM_INITMENU and
    // WM_MENUEND carry 501 in the tests below.
    EXPECT_EQ(WinQueryWindowUShort(mi.hwndSubMenu, QWS_ID), 501);
    EXPECT_EQ(
        SHORT1FROMMR(WinSendMsg(menu, MM_ITEMPOSITIONFROMID, MPFROM2SHORT(516, TRUE), nullptr)), 2);

    // Texts are found in submenus; a short buffer gets a cut, terminated text.
    EXPECT_EQ(Text(menu, 1999), "Rip S~tream");
    EXPECT_TRUE(WinSendMsg(menu, MM_SETITEMTEXT, MPFROMSHORT(1999), MPFROMP("S~top Ripping")));
    EXPECT_EQ(Text(menu, 1999), "S~top Ripping");
    // Five bytes hold four characters and the terminator, so "S~top Ripping" is cut to "S~to". The
    // tilde counts as a character.
    EXPECT_EQ(Text(menu, 1999, 5), "S~to");
    EXPECT_EQ(Text(menu, 4242), "");
}

TEST_F(MenuPopupTest, AttributesSetAndReadAlsoThroughSubmenus) {
    struct Case {
        USHORT id;
        bool deep;
        USHORT mask, values;
        bool found;
    };
    // The cases run in order on one menu, and their effects stay for the checks after the loop:
    // 515 ends up disabled, 1999 checked and 506 unchecked.
    const Case cases[] = {
        {515, false, MIA_DISABLED, MIA_DISABLED, true},
        {1999, true, MIA_CHECKED, MIA_CHECKED, true},
        {506, true, MIA_CHECKED, 0, true},
        {225, false, MIA_DISABLED, MIA_DISABLED, false}, // in a submenu, not searched
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(SetAttr(menu, c.id, c.deep, c.mask, c.values), c.found);
        // Reads back with submenus included whatever the case used. For 225 this shows that the
        // failed change really left the item alone, and did not just report failure.
        EXPECT_EQ(Attr(menu, c.id, true, c.mask), c.found ? c.values : 0);
    }
    EXPECT_EQ(Attr(menu, 1999, false, MIA_CHECKED), 0); // not searched: nothing found
    // Invalid because the first case above disabled 515.
    EXPECT_FALSE(WinSendMsg(menu, MM_ISITEMVALID, MPFROM2SHORT(515, FALSE), nullptr));
    EXPECT_TRUE(WinSendMsg(menu, MM_ISITEMVALID, MPFROM2SHORT(225, TRUE), nullptr));
    // An item under a disabled submenu item cannot be chosen either.
    SetAttr(menu, 501, false, MIA_DISABLED, MIA_DISABLED);
    EXPECT_FALSE(WinSendMsg(menu, MM_ISITEMVALID, MPFROM2SHORT(225, TRUE), nullptr));
    // Disabling the parent blocks the choice but does not touch the child's own attribute, so
    // enabling 501 again would be enough to free 225.
    EXPECT_EQ(Attr(menu, 225, true, MIA_DISABLED), 0);
}

TEST_F(MenuPopupTest, InsertDeleteAndRemoveItems) {
    // The fields are position, style, attributes, id, submenu and item handle. Position 1 puts 700
    // between 501 and 515, and the reply is the position it received.
    MENUITEM mi{1, MIS_TEXT, 0, 700, 0, 0};
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(menu, MM_INSERTITEM, &mi, MPFROMP("~New"))), 1);
    mi = MENUITEM{MIT_END, MIS_TEXT, MIA_DISABLED, 102, 0, 0};
    // The handle is fetched now because, once 511 is deleted, there is no item left to ask for it.
    HWND recall = Submenu(511);
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(recall, MM_INSERTITEM, &mi, MPFROMP("~3. "))), 2);
    EXPECT_EQ(Text(menu, 102), "~3. ");
    EXPECT_EQ(Attr(menu, 102, true, MIA_DISABLED), MIA_DISABLED);
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(menu, MM_ITEMIDFROMPOSITION, MPFROMSHORT(1), nullptr)), 700);

    // Deleting destroys the submenu; removing keeps it for another use.
    HWND options = Submenu(501);
    // The reply is the number of items left: four from the table plus 700 makes five, and deleting
    // 511 leaves four. Removing 501 below leaves three.
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(menu, MM_DELETEITEM, MPFROM2SHORT(511, FALSE), nullptr)), 4);
    EXPECT_FALSE(WinIsWindow(hab, recall));
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(menu, MM_REMOVEITEM, MPFROM2SHORT(501, FALSE), nullptr)), 3);
    EXPECT_TRUE(WinIsWindow(hab, options));
    EXPECT_EQ(Text(menu, 225), "");
    // A removed submenu no longer goes away with the menu, so the test has to destroy it.
    WinDestroyWindow(options);
}

TEST_F(MenuPopupTest, PopupChosenByClickPostsCommandAfterInitMenuAndMenuEnd) {
    ASSERT_TRUE(Open());
    // WM_INITMENU comes before the menu shows.
    ASSERT_FALSE(g_got.empty());
    EXPECT_EQ(g_got.front(), (Got{WM_INITMENU, 500, false}));
    EXPECT_EQ(TestOpenMenu(), menu);
    EXPECT_TRUE(WinIsWindowVisible(menu));
    // The item asked for lies under the point given.
    RECTL r;
    ASSERT_TRUE(WinSendMsg(menu, MM_QUERYITEMRECT, MPFROM2SHORT(515, FALSE), &r));
    // The rectangle is in menu coordinates while the pop-up point was in desktop ones, so both
    // corners are mapped before comparing. The left and bottom edges belong to the item, the right
    // and top edges do not.
    POINTL corners[2] = {{r.xLeft, r.yBottom}, {r.xRight, r.yTop}};
    WinMapWindowPoints(menu, HWND_DESKTOP, corners, 2);
    EXPECT_TRUE(corners[0].x <= 200 && 200 < corners[1].x && corners[0].y <= 300 &&
                300 < corners[1].y);

    // 225 lies in a submenu, so the helper goes through "~Options" first. That is where the
    // WM_INITMENU for 501 in the log comes from.
    ASSERT_TRUE(TestPickMenuItem(menu, 225));
    EXPECT_FALSE(WinIsWindowVisible(menu));
    EXPECT_TRUE(TestOpenMenus().empty());
    EXPECT_TRUE(Commands().empty()); // posted, not sent
    TestPump();
    // Menus end from the inside out, 501 before 500. The command comes last because it was posted
    // while the other messages were sent during the choice.
    EXPECT_EQ(g_got, (std::vector<Got>{{WM_INITMENU, 500, false},
                                       {WM_INITMENU, 501, false},
                                       {WM_MENUEND, 501, false},
                                       {WM_MENUEND, 500, false},
                                       {WM_COMMAND, 225, true}}));
    auto log = TestMenuCommandLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].owner, owner);
    EXPECT_TRUE(log[0].pointer);
}

TEST_F(MenuPopupTest, DisabledItemCannotBeChosenAndEscEndsWithoutCommand) {
    SetAttr(menu, 514, false, MIA_DISABLED, MIA_DISABLED);
    ASSERT_TRUE(Open());
    // The helper reports success even though the item is disabled. It is the menu still being
    // open, checked below, that shows nothing was chosen.
    EXPECT_TRUE(TestPickMenuItem(menu, 514));
    EXPECT_TRUE(TestMenuPressKey(VK_ENTER)); // it is selected, still not chosen
    EXPECT_EQ(TestOpenMenu(), menu);
    // Into a submenu with the keys; Esc closes that submenu, then the menu.
    WinSendMsg(menu, MM_SELECTITEM, MPFROM2SHORT(511, FALSE), MPFROM2SHORT(0, FALSE));
    ASSERT_EQ(TestOpenMenus().size(), 2u);
    TestMenuPressKey(VK_ESC);
    EXPECT_EQ(TestOpenMenus(), std::vector<HWND>{menu});
    // A disabled submenu item opens nothing, by selection or keys.
    SetAttr(menu, 511, false, MIA_DISABLED, MIA_DISABLED);
    WinSendMsg(menu, MM_SELECTITEM, MPFROM2SHORT(511, FALSE), MPFROM2SHORT(0, FALSE));
    // A disabled item can still carry the highlight. What is refused is opening or choosing it.
    EXPECT_EQ(Selected(menu), 511);
    TestMenuPressKey(VK_RIGHT);
    TestMenuPressKey(VK_ENTER);
    EXPECT_EQ(TestOpenMenus(), std::vector<HWND>{menu});
    TestMenuPressKey(VK_ESC);
    EXPECT_TRUE(TestOpenMenus().empty());
    EXPECT_FALSE(WinIsWindowVisible(menu));
    TestPump();
    EXPECT_TRUE(Commands().empty());
    ASSERT_FALSE(g_got.empty());
    EXPECT_EQ(g_got.back(), (Got{WM_MENUEND, 500, false}));
}

TEST_F(MenuPopupTest, KeysMoveSelectOpenAndChoose) {
    ASSERT_TRUE(Open());
    // Nothing is selected at first, so the first Down goes to 501 and the second to 515. Up then
    // returns to 501, which Right can open.
    TestMenuPressKey(VK_DOWN);
    TestMenuPressKey(VK_DOWN);
    EXPECT_EQ(Selected(menu), 515);
    TestMenuPressKey(VK_UP);
    TestMenuPressKey(VK_RIGHT); // opens "~Options" with its first item selected
    EXPECT_EQ(Selected(menu), 225);
    // Moves from 225 to 506, which Enter then chooses. That command stays queued until the pump
    // after the second pop-up, so both commands are checked together.
    TestMenuPressKey(VK_DOWN);
    TestMenuPressKey(VK_ENTER);
    // Mnemonics: "o" opens Options, "t" chooses "Rip S~tream".
    ASSERT_TRUE(Open());
    TestMenuType("ot");
    TestPump();
    EXPECT_EQ(Commands(), (std::vector<Got>{{WM_COMMAND, 506, true}, {WM_COMMAND, 1999, true}}));
    // The log tells a choice by key from one by mouse.
    EXPECT_FALSE(TestMenuCommandLog().back().pointer);
    // Without PU_KEYBOARD keys do nothing.
    ASSERT_TRUE(Open(PU_MOUSEBUTTON1));
    // "p" would match "~P Info" if keys were accepted. The command count staying at two and the
    // menu staying open show that it was ignored.
    TestMenuType("p");
    TestPump();
    EXPECT_EQ(Commands().size(), 2u);
    EXPECT_EQ(TestOpenMenu(), menu);
    // PU_SELECTITEM starts on the item given: Enter chooses it.
    ASSERT_TRUE(Open(kPopup | PU_SELECTITEM, 514));
    EXPECT_EQ(Selected(menu), 514);
    TestMenuPressKey(VK_ENTER);
    TestPump();
    EXPECT_EQ(Commands().back(), (Got{WM_COMMAND, 514, true}));
}

// The menu window dies inside the WM_MENUSELECT it sent, so nothing after that message may depend
// on the window. The owner must still get exactly one WM_COMMAND with the right id.
TEST_F(MenuPopupTest, AnOwnerThatDestroysTheMenuOnHearingOfAChoiceStillGetsTheCommand) {
    struct Case {
        const char* how;
        bool (*choose)(HWND menu);
    };
    const Case cases[] = {
        {"click", [](HWND m) { return TestPickMenuItem(m, 515); }},
        {"Enter", [](HWND) { return TestMenuPressKey(VK_ENTER); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        g_got.clear();
        // The round before destroyed the menu, so a fresh one is loaded from the same table.
        if (!WinIsWindow(hab, menu))
            menu = WinLoadMenu(owner, NULLHANDLE, 500);
        ASSERT_NE(menu, NULLHANDLE);
        // Starting with 515 selected gives the Enter case something to choose. The click case
        // picks the same item, so both expect the same command.
        ASSERT_TRUE(Open(kPopup | PU_SELECTITEM, 515));
        // Armed once the menu is open, and disarmed by OwnerProc when it fires.
        g_destroyWhenChosen = menu;
        c.choose(menu);
        EXPECT_FALSE(WinIsWindow(hab, menu));
        EXPECT_TRUE(TestOpenMenus().empty());
        TestPump();
        EXPECT_EQ(Commands(), (std::vector<Got>{{WM_COMMAND, 515, true}}));
    }
}

// The procedure that the subclass replaced. A single variable serves the menu and its submenu
// because both windows have the same class procedure, which the test checks.
PFNWP g_menuProc = nullptr;
int g_moves = 0;
bool g_swallow = false;
// Counts mouse moves before the menu sees them. With g_swallow set they stop here and the
// highlight stays put; otherwise they go on to the menu's own procedure.
MRESULT EXPENTRY CountingMenu(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_MOUSEMOVE) {
        ++g_moves;
        if (g_swallow)
            return nullptr;
    }
    return g_menuProc(hwnd, msg, mp1, mp2);
}

TEST_F(MenuPopupTest, SubclassSeesMouseMovesFirstAndCanSwallowThem) {
    g_moves = 0;
    g_swallow = true;
    g_menuProc = WinSubclassWindow(menu, CountingMenu);
    ASSERT_NE(g_menuProc, nullptr);
    EXPECT_EQ(WinSubclassWindow(Submenu(501), CountingMenu), g_menuProc); // one class procedure
    ASSERT_TRUE(Open());
    ASSERT_TRUE(TestHoverMenuItem(menu, 514));
    EXPECT_EQ(g_moves, 1);
    EXPECT_EQ(Selected(menu), static_cast<USHORT>(MIT_NONE)); // swallowed
    ASSERT_TRUE(TestHoverMenuItem(menu, 501));                // away, for the next move to be one
    g_swallow = false;
    ASSERT_TRUE(TestHoverMenuItem(menu, 514));
    EXPECT_EQ(Selected(menu), 514); // passed on: the menu follows the pointer

    // What a hover menu does: select a submenu item (it opens), then the
    // submenu's first item; mouse moves then reach the submenu's subclass.
    WinSendMsg(menu, MM_SELECTITEM, MPFROM2SHORT(501, FALSE), MPFROM2SHORT(0, FALSE));
    HWND options = Submenu(501);
    ASSERT_TRUE(WinIsWindowVisible(options));
    EXPECT_EQ(g_got.back(), (Got{WM_INITMENU, 501, false}));
    WinSendMsg(options, MM_SELECTITEM, MPFROM2SHORT(225, FALSE), MPFROM2SHORT(0, FALSE));
    // Asked of the top menu, yet the answer is the item highlighted in the open submenu.
    EXPECT_EQ(Selected(menu), 225);
    g_moves = 0;
    g_swallow = true;
    // 516 belongs to the submenu, so the move goes to that window. The count of one shows that its
    // own subclass saw it, and the unchanged selection shows that it was swallowed.
    ASSERT_TRUE(TestHoverMenuItem(menu, 516));
    EXPECT_EQ(g_moves, 1);
    EXPECT_EQ(Selected(menu), 225);
    // Ends the whole chain of open menus by message, without a choice.
    WinSendMsg(menu, MM_ENDMENUMODE, MPFROMSHORT(TRUE), nullptr);
    EXPECT_TRUE(TestOpenMenus().empty());
}

TEST_F(MenuPopupTest, ItemRectsFromPositionsGiveTheItemUnderThePoint) {
    auto count = SHORT1FROMMR(WinSendMsg(menu, MM_QUERYITEMCOUNT, nullptr, nullptr));
    for (SHORT i = 0; i < count; ++i) {
        ASSERT_TRUE(Open());
        USHORT id = SHORT1FROMMR(WinSendMsg(menu, MM_ITEMIDFROMPOSITION, MPFROMSHORT(i), nullptr));
        SCOPED_TRACE(id);
        RECTL r;
        ASSERT_TRUE(WinSendMsg(menu, MM_QUERYITEMRECT, MPFROM2SHORT(id, FALSE), &r));
        // Cleared after opening, so Commands below holds just what this click produced and not the
        // commands of earlier rounds.
        g_got.clear();
        // Close to the right and bottom edges, where an error in the reported rectangle would make
        // the click hit a neighbour or miss.
        TestClick(menu, r.xRight - 2, r.yBottom + 1); // a corner of the item
        TestPump();
        if (HWND sub = Submenu(id)) {
            EXPECT_EQ(TestOpenMenus(), (std::vector<HWND>{menu, sub}));
            // A click on a submenu item leaves both menus open. They are closed here so that the
            // next round starts from a closed menu, as it does after a plain item.
            WinSendMsg(menu, MM_ENDMENUMODE, MPFROMSHORT(TRUE), nullptr);
        } else {
            EXPECT_EQ(Commands(), (std::vector<Got>{{WM_COMMAND, id, true}}));
        }
    }
}

TEST_F(MenuPopupTest, SendsFromAnotherThreadAreServedWhileTheMenuIsOpen) {
    ASSERT_TRUE(Open());
    SWP before;
    WinQueryWindowPos(menu, &before);
    std::atomic<bool> done{false};
    // The sending thread sets up its own anchor block and message queue before it uses WinSendMsg
    // on a window of the main thread.
    std::thread filler([&] {
        HAB h = WinInitialize(0);
        HMQ q = WinCreateMsgQueue(h, 0);
        for (USHORT n = 3; n < 6; ++n) {
            MENUITEM mi{MIT_END, MIS_TEXT, 0, n, 0, 0};
            WinSendMsg(menu, MM_INSERTITEM, &mi, MPFROMP("~Drive"));
        }
        WinDestroyMsgQueue(q);
        WinTerminate(h);
        done = true;
    });
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    QMSG qmsg;
    // The worker's sends wait until this thread handles messages, so joining straight away would
    // hang both. The loop keeps serving messages until the worker is done, and the time limit ends
    // it if that does not happen.
    while (!done && std::chrono::steady_clock::now() < deadline)
        if (WinPeekMsg(hab, &qmsg, NULLHANDLE, 0, 0, PM_REMOVE))
            WinDispatchMsg(hab, &qmsg);
        else
            std::this_thread::yield();
    filler.join();
    ASSERT_TRUE(done);
    // Four items from the table and the three added with ids 3, 4 and 5.
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(menu, MM_QUERYITEMCOUNT, nullptr, nullptr)), 7);
    EXPECT_EQ(TestOpenMenu(), menu);
    SWP after;
    WinQueryWindowPos(menu, &after);
    EXPECT_GT(after.cy, before.cy); // the open pop-up grew to show them
    // y counts upwards from the bottom, so y + cy is the top edge. It stays where it was and the
    // menu grows downwards.
    EXPECT_EQ(after.y + after.cy, before.y + before.cy);
}

TEST_F(MenuPopupTest, DrawnGreyWithDisabledTextInRedAndCheckMarks) {
    SetAttr(menu, 514, false, MIA_DISABLED, MIA_DISABLED);
    ASSERT_TRUE(Open(kPopup & ~PU_POSITIONONITEM));
    // Reads the pixels of an item's rectangle so that tests can ask whether a colour occurs in it,
    // without depending on the font's exact shapes.
    auto colours = [&](HWND in, USHORT id) {
        RECTL r;
        WinSendMsg(in, MM_QUERYITEMRECT, MPFROM2SHORT(id, FALSE), &r);
        std::vector<LONG> seen;
        for (LONG y = r.yBottom; y < r.yTop; ++y)
            for (LONG x = r.xLeft; x < r.xRight; ++x)
                seen.push_back(TestWindowPixel(in, x, y));
        return seen;
    };
    auto has = [](const std::vector<LONG>& seen, LONG colour) {
        return std::find(seen.begin(), seen.end(), colour) != seen.end();
    };
    std::vector<LONG> disabled = colours(menu, 514);
    std::vector<LONG> enabled = colours(menu, 515);
    EXPECT_TRUE(has(disabled, 0xFF0000));
    EXPECT_FALSE(has(disabled, 0x000000));
    EXPECT_TRUE(has(enabled, 0x000000));
    EXPECT_FALSE(has(enabled, 0xFF0000));
    // A point near the corner of the menu, clear of the text, shows the background grey.
    EXPECT_EQ(TestWindowPixel(menu, 3, 3), 0xCCCCCC);
    // A presentation parameter changes the colour of disabled text.
    LONG green = 0x00FF00;
    WinSetPresParam(menu, PP_MENUDISABLEDFGNDCOLOR, sizeof green, &green);
    EXPECT_TRUE(has(colours(menu, 514), 0x00FF00));

    // A check mark is drawn left of "~Random" only.
    WinSendMsg(menu, MM_SELECTITEM, MPFROM2SHORT(501, FALSE), MPFROM2SHORT(0, FALSE));
    HWND options = Submenu(501);
    // Counts black pixels in the 14 columns at the left of an item, the space kept for check
    // marks. The limit of 4 allows for different shapes of the mark, while an unchecked item must
    // have none.
    auto checkArea = [&](USHORT id) {
        RECTL r;
        WinSendMsg(options, MM_QUERYITEMRECT, MPFROM2SHORT(id, FALSE), &r);
        int dark = 0;
        for (LONG y = r.yBottom; y < r.yTop; ++y)
            for (LONG x = r.xLeft; x < r.xLeft + 14; ++x)
                dark += TestWindowPixel(options, x, y) == 0x000000;
        return dark;
    };
    EXPECT_GT(checkArea(506), 4);
    EXPECT_EQ(checkArea(516), 0);
}

TEST_F(MenuPopupTest, MenuBarIsAChildWindowWithDropDowns) {
    // At y 270 and 30 high, the bar fills the top of the 300 by 300 owner. The owner is both its
    // parent and its owner, so it receives the bar's messages.
    HWND bar = WinCreateWindow(owner, WC_MENU, "", WS_VISIBLE | MS_ACTIONBAR, 0, 270, 300, 30,
                               owner, HWND_TOP, 3110, nullptr, nullptr);
    ASSERT_NE(bar, NULLHANDLE);
    HWND options = WinLoadMenu(NULLHANDLE, NULLHANDLE, 500); // any menu serves as a drop-down
    // A drive button: a 20 by 20 green bitmap where the layer has bitmaps.
    HBITMAP letter = NULLHANDLE;
#ifdef MENU_BITMAPS
    // Static, so the pixels stay valid after the test, since the registration is given just a
    // pointer to them. There are 400 of them, opaque green.
    static const std::vector<std::uint32_t> green(20 * 20, 0xFF00FF00u);
    PmRegisterBitmap(3, 20, 20, green.data());
    letter = GpiLoadBitmap(NULLHANDLE, NULLHANDLE, 3, 0, 0);
    ASSERT_NE(letter, 0u);
#endif
    MENUITEM drive{MIT_END, MIS_BITMAP, 0, 3, 0, letter};
    MENUITEM more{MIT_END, MIS_TEXT | MIS_SUBMENU | MIS_BUTTONSEPARATOR, 0, 3111, options, 0};
    WinSendMsg(bar, MM_INSERTITEM, &drive, nullptr);
    WinSendMsg(bar, MM_INSERTITEM, &more, MPFROMP("~Options"));
    RECTL r;
    ASSERT_TRUE(WinSendMsg(bar, MM_QUERYITEMRECT, MPFROM2SHORT(3111, FALSE), &r));
    EXPECT_EQ(r.xRight, 300); // after a button separator: at the right end
    ASSERT_TRUE(WinSendMsg(bar, MM_QUERYITEMRECT, MPFROM2SHORT(3, FALSE), &r));
    EXPECT_EQ(r.xLeft, 0);
#ifdef MENU_BITMAPS
    // 20 for the picture and 4 for the margins. The pixel checked next, (12, 15), is the middle of
    // this 24 by 30 cell and so lies on the picture.
    EXPECT_EQ(r.xRight - r.xLeft, 24); // the picture and its margins
    EXPECT_EQ(TestWindowPixel(bar, 12, 15), 0x00FF00);
#else
    EXPECT_GT(r.xRight - r.xLeft, 0); // a cell for the picture to come
#endif

    ASSERT_TRUE(TestPickMenuItem(bar, 515)); // "~Options", then an item of its drop-down
    TestPump();
    EXPECT_EQ(Commands(), (std::vector<Got>{{WM_COMMAND, 515, true}}));
    // The bar reports its own window id, 3110. The drop-down reports 3111, the id of the item that
    // opens it, although it was loaded as menu 500.
    EXPECT_EQ(g_got.front(), (Got{WM_INITMENU, 3110, true})); // a bar is always shown
    EXPECT_EQ(g_got[1], (Got{WM_INITMENU, 3111, false}));     // the id of the item
    EXPECT_FALSE(WinIsWindowVisible(options));
    EXPECT_TRUE(WinIsWindowVisible(bar));
    // A bar item without a submenu posts its command directly and opens no drop-down.
    ASSERT_TRUE(TestPickMenuItem(bar, 3));
    TestPump();
    EXPECT_EQ(Commands().back(), (Got{WM_COMMAND, 3, true}));
    EXPECT_TRUE(TestOpenMenus().empty());

    // A frame owner gets its menu bar as FID_MENU.
    ULONG flags = FCF_TITLEBAR;
    HWND client = NULLHANDLE;
    HWND frame =
        WinCreateStdWindow(HWND_DESKTOP, 0, &flags, nullptr, "F", 0, NULLHANDLE, 1, &client);
    HWND loaded = WinLoadMenu(frame, NULLHANDLE, 500);
    EXPECT_EQ(WinWindowFromID(frame, FID_MENU), loaded);
    EXPECT_TRUE(WinQueryWindowULong(loaded, QWL_STYLE) & MS_ACTIONBAR);
    WinDestroyWindow(frame);
    // The bar is a child of the frame and goes with it, so the test does not destroy it
    // separately.
    EXPECT_FALSE(WinIsWindow(hab, loaded));
    WinDestroyWindow(options);
#ifdef MENU_BITMAPS
    GpiDeleteBitmap(letter);
#endif
}

} // namespace
