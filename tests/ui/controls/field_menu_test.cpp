// Entry-field context menus in a dialog, driven with mouse button 2: the
// items each kind offers for a selection, a text and the clipboard, the
// disabled ones drawn red, what each command does to the field and the
// clipboard, one menu per kind for every field, and the hover instance that
// lives from the menu's opening to its end.
#include "platform/pm/clipboard.h"
#include "platform/pm/controls.h"
#include "platform/pm/dialog.h"
#include "platform/pm/frame.h"
#include "platform/pm/menu.h"
#include "platform/pm/pmwin.h"
#include "platform/pm/testdesk_controls.h"
#include "tests/ui/controls/controls_fixture.h"
#include "ui/controls/field_menu.h"
#include "ui/controls/hover_menu.h"

#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace {

// SetUp gives the first three a context menu. kPlain gets none: it shows that a field without one
// opens nothing, and it holds the focus before a click moves it elsewhere.
constexpr ULONG kEdit = 301, kReadOnly = 302, kOtherEdit = 303, kPlain = 304;

const DialogItem kItems[] = {
    {WC_ENTRYFIELD, "", kEdit, 8, 70, 120, 10, WS_VISIBLE | WS_TABSTOP},
    {WC_ENTRYFIELD, "", kReadOnly, 8, 50, 120, 10, WS_VISIBLE | WS_TABSTOP | ES_READONLY},
    {WC_ENTRYFIELD, "", kOtherEdit, 8, 30, 120, 10, WS_VISIBLE | WS_TABSTOP},
    {WC_ENTRYFIELD, "", kPlain, 8, 10, 120, 10, WS_VISIBLE | WS_TABSTOP},
};
const DialogTemplate kDialog{
    0, "Tag", 40, 60, 180, 100, WS_VISIBLE, FCF_TITLEBAR, nullptr, kItems, std::size(kItems)};

// Below the context-menu procedure: what reaches the field itself.
PFNWP g_fieldProc = nullptr;
// Global because a window procedure is called without a test object; SetUp clears it, so nothing
// carries over from an earlier test.
std::vector<MPARAM> g_setSel;
// Notes the first parameter of EM_SETSEL and passes each message on unchanged. It is installed
// before the menu is attached, so a message runs from the menu's procedure through this one to the
// field, and what is noted here is what the menu's code really sent down.
MRESULT EXPENTRY Recorder(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == EM_SETSEL)
        g_setSel.push_back(mp1);
    return g_fieldProc(hwnd, msg, mp1, mp2);
}

struct Offer {
    bool cut, copy, paste, clear, selectAll;
    // Compares all five flags at once, so one EXPECT_EQ checks a whole menu.
    bool operator==(const Offer&) const = default;
};
// googletest finds this function by its name and uses it to print an Offer in a failure message,
// in place of the raw bytes.
void PrintTo(const Offer& o, std::ostream* os) {
    *os << "{cut " << o.cut << ", copy " << o.copy << ", paste " << o.paste << ", delete "
        << o.clear << ", select all " << o.selectAll << "}";
}

class FieldMenuTest : public ControlsTest {
  protected:
    void SetUp() override {
        ControlsTest::SetUp();
        g_setSel.clear();
        dialog = WinCreateDlg(HWND_DESKTOP, HWND_DESKTOP, nullptr, &kDialog, nullptr);
        ASSERT_NE(dialog, NULLHANDLE);
        for (ULONG id : {kEdit, kReadOnly, kOtherEdit})
            WinSendDlgItemMsg(dialog, id, EM_SETTEXTLIMIT, MPFROMSHORT(260), nullptr);
        // Has to come before AttachEditFieldMenu: a recorder installed later would sit above the
        // menu's procedure and miss what that sends down.
        g_fieldProc = WinSubclassWindow(Field(kEdit), Recorder);
        ASSERT_TRUE(AttachEditFieldMenu(dialog, kEdit));
        ASSERT_TRUE(AttachReadOnlyFieldMenu(dialog, kReadOnly));
        ASSERT_TRUE(AttachEditFieldMenu(dialog, kOtherEdit));
        // The dialog has no item 999; attaching must report this.
        EXPECT_FALSE(AttachEditFieldMenu(dialog, 999));
        // The clipboard belongs to the desktop and not to the dialog, so text from an earlier test
        // could otherwise enable Paste.
        ASSERT_TRUE(TestEmptyClipboard());
        TestPump();
    }
    void TearDown() override {
        // The base class goes first: it ends a menu left open before the dialog with the menu's
        // owner field is destroyed.
        ControlsTest::TearDown();
        WinDestroyWindow(dialog);
    }
    HWND Field(ULONG id) { return WinWindowFromID(dialog, id); }
    // Button 2 on the middle of the field; the menu that opened.
    HWND RightClick(ULONG id) {
        RECTL r;
        WinQueryWindowRect(Field(id), &r);
        // Kept in the field's coordinates for the test that compares the click with the place of
        // an item. A window's own rectangle starts at 0,0, so half its right and top edges is the
        // middle.
        clickAt = POINTL{r.xRight / 2, r.yTop / 2};
        TestClick(Field(id), clickAt.x, clickAt.y, 2);
        return TestOpenMenu();
    }
    // Turns the item ids into flags by their distance from the kind's base: with base 1190, item
    // 1196 is Cut and 1192 is Select All. An item missing from the menu leaves its flag false; an
    // unknown id fails the test.
    Offer Offered(HWND menu, USHORT base) {
        Offer o{};
        for (const TestMenuItem& item : TestMenuItems(menu)) {
            bool on = !item.disabled;
            switch (item.id - base) {
            case 6: o.cut = on; break;
            case 5: o.copy = on; break;
            case 4: o.paste = on; break;
            case 3: o.clear = on; break;
            case 2: o.selectAll = on; break;
            default: ADD_FAILURE() << "item " << item.id;
            }
        }
        return o;
    }
    std::string Text(ULONG id) { return TestWindowText(Field(id)); }
    std::pair<USHORT, USHORT> Selection(ULONG id) {
        // The result packs both ends of the selection, the start in the low half and the end in
        // the high half.
        MRESULT sel = WinSendMsg(Field(id), EM_QUERYSEL, nullptr, nullptr);
        return {SHORT1FROMMR(sel), SHORT2FROMMR(sel)};
    }
    // Sets the text first, because the selection's offsets refer to it. No clipboard value means
    // an emptied clipboard, which differs from an empty text. A failed ASSERT leaves just this
    // function, not the test that called it.
    void Prepare(ULONG id, const char* text, LONG first, LONG last,
                 std::optional<std::string> clipboard) {
        WinSetWindowText(Field(id), text);
        ASSERT_TRUE(TestSelectText(Field(id), first, last));
        if (clipboard)
            ASSERT_TRUE(TestSetClipboardText(*clipboard));
        else
            ASSERT_TRUE(TestEmptyClipboard());
    }
    // The key closes the menu; the pump then works off the messages still waiting, so that the
    // next step finds the menu gone.
    void Escape() {
        TestMenuPressKey(VK_ESC);
        TestPump();
    }
    HWND dialog{NULLHANDLE};
    POINTL clickAt{};
};

TEST_F(FieldMenuTest, TheMenusHoldTheFiveItemsUnderTheirKindsIds) {
    using Items = std::vector<std::pair<USHORT, std::string>>;
    // The expected order and texts are the same for both kinds; the zero ids are filled in below
    // from each kind's base.
    const Items texts = {
        {0, "Cu~t"}, {0, "~Copy"}, {0, "~Paste"}, {0, "~Delete"}, {0, "Select ~All"}};
    for (auto [field, menuId, base] : {std::tuple{kEdit, ID_EDIT_FIELD_MENU, 1190},
                                       std::tuple{kReadOnly, ID_READONLY_FIELD_MENU, 1290}}) {
        SCOPED_TRACE(menuId);
        HWND menu = RightClick(field);
        ASSERT_NE(menu, NULLHANDLE);
        EXPECT_EQ(WinQueryWindowUShort(menu, QWS_ID), menuId);
        // The owner is the clicked field, which is where the menu sends its commands.
        EXPECT_EQ(WinQueryWindow(menu, QW_OWNER), Field(field));
        Items got;
        for (const TestMenuItem& item : TestMenuItems(menu))
            got.emplace_back(item.id, item.text);
        Items expected = texts;
        // The ids fall while the position rises: for the edit menu Cut at 0 gets 1196 and Select
        // All at 4 gets 1192.
        for (std::size_t i = 0; i < expected.size(); ++i)
            expected[i].first = static_cast<USHORT>(base + 6 - i);
        EXPECT_EQ(got, expected);
        Escape();
    }
}

struct OfferCase {
    const char* name;
    ULONG field;
    const char* text;
    LONG first, last;
    std::optional<std::string> clipboard;
    Offer offer;
};

TEST_F(FieldMenuTest, ItemsAreEnabledByTheSelectionTheTextAndTheClipboard) {
    // Copy needs a selection, Select All needs text, and Paste needs text on the clipboard but no
    // text in the field. Cut and Delete need a selection in a field that can be edited. In the
    // read-only cases Cut, Paste and Delete stay off even with a selection and a filled clipboard.
    const OfferCase cases[] = {
        {"edit, no selection, empty clipboard",
         kEdit,
         "Hello world",
         3,
         3,
         std::nullopt,
         {false, false, false, false, true}},
        {"edit, selection, text on the clipboard",
         kEdit,
         "Hello world",
         0,
         5,
         "x",
         {true, true, true, true, true}},
        {"edit, empty, text on the clipboard",
         kEdit,
         "",
         0,
         0,
         "x",
         {false, false, true, false, false}},
        {"edit, selection, empty clipboard",
         kEdit,
         "Hello",
         1,
         3,
         std::nullopt,
         {true, true, false, true, true}},
        {"read-only, selection, text on the clipboard",
         kReadOnly,
         "C:\\a.mp3",
         0,
         2,
         "x",
         {false, true, false, false, true}},
        {"read-only, no selection",
         kReadOnly,
         "C:\\a.mp3",
         4,
         4,
         "x",
         {false, false, false, false, true}},
        {"read-only, empty", kReadOnly, "", 0, 0, "x", {false, false, false, false, false}},
    };
    for (const OfferCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case sets text, selection and clipboard anew, so none depends on the case before
        // it.
        Prepare(c.field, c.text, c.first, c.last, c.clipboard);
        HWND menu = RightClick(c.field);
        ASSERT_NE(menu, NULLHANDLE);
        EXPECT_EQ(Offered(menu, c.field == kEdit ? 1190 : 1290), c.offer);
        // The clipboard was asked and closed again, its text left as it was.
        EXPECT_EQ(WinQueryClipbrdData(hab, CF_TEXT), 0u);
        EXPECT_EQ(TestClipboardText(), c.clipboard);
        Escape();
    }
}

// Any pixel of the colour inside the rectangle.
bool Shows(HWND window, const RECTL& r, LONG colour) {
    // The top and right edges are left out, since a rectangle here does not include them.
    for (LONG y = r.yBottom; y < r.yTop; ++y)
        for (LONG x = r.xLeft; x < r.xRight; ++x)
            if (TestWindowPixel(window, x, y) == colour)
                return true;
    return false;
}

TEST_F(FieldMenuTest, DisabledItemsAreDrawnRedOnTheGreyMenu) {
    Prepare(kReadOnly, "C:\\a.mp3", 0, 2, "x");
    HWND menu = RightClick(kReadOnly);
    ASSERT_NE(menu, NULLHANDLE);
    // The menu has to be painted before its pixels are read.
    TestPump();
    for (USHORT id : {IDM_READONLY_CUT, IDM_READONLY_COPY, IDM_READONLY_PASTE, IDM_READONLY_DELETE,
                      IDM_READONLY_SELECT_ALL}) {
        SCOPED_TRACE(id);
        RECTL r;
        ASSERT_TRUE(WinSendMsg(menu, MM_QUERYITEMRECT, MPFROM2SHORT(id, FALSE), &r));
        // With "C:" selected in the read-only field, Copy and Select All are the two items that
        // stay enabled.
        bool disabled = id != IDM_READONLY_COPY && id != IDM_READONLY_SELECT_ALL;
        // A point just inside the item's corner, clear of the text, shows the background.
        EXPECT_EQ(TestWindowPixel(menu, r.xLeft + 1, r.yBottom + 1), 0xCCCCCC);
        // Checked in both directions: a disabled item shows red and no black, an enabled one black
        // and no red.
        EXPECT_EQ(Shows(menu, r, 0xFF0000), disabled);
        EXPECT_EQ(Shows(menu, r, 0x000000), !disabled);
    }
}

struct CommandCase {
    const char* name;
    ULONG field;
    USHORT command;
    LONG first, last;
    std::optional<std::string> clipboardBefore;
    const char* textAfter;
    std::optional<std::string> clipboardAfter;
};

TEST_F(FieldMenuTest, EachItemSendsTheFieldItsMessage) {
    // Offsets count from 0 and the end is left out. Cutting 0 to 6 takes "Hello " with its blank
    // and leaves "world". Pasting "!" over 5 to 11 replaces " world" and gives "Hello!". Delete
    // removes the same text as Cut but leaves "x" on the clipboard.
    const CommandCase cases[] = {
        {"cut", kEdit, IDM_EDIT_CUT, 0, 6, std::nullopt, "world", "Hello "},
        {"copy", kEdit, IDM_EDIT_COPY, 6, 11, std::nullopt, "Hello world", "world"},
        {"paste", kEdit, IDM_EDIT_PASTE, 5, 11, "!", "Hello!", "!"},
        {"delete", kEdit, IDM_EDIT_DELETE, 0, 6, "x", "world", "x"},
        {"read-only copy", kReadOnly, IDM_READONLY_COPY, 0, 5, std::nullopt, "Hello world",
         "Hello"},
    };
    for (const CommandCase& c : cases) {
        SCOPED_TRACE(c.name);
        Prepare(c.field, "Hello world", c.first, c.last, c.clipboardBefore);
        ASSERT_NE(RightClick(c.field), NULLHANDLE);
        ASSERT_TRUE(TestPickMenuItem(TestOpenMenu(), c.command));
        // Lets a command still waiting in the queue reach the field before the results are read.
        TestPump();
        EXPECT_TRUE(TestOpenMenus().empty());
        EXPECT_EQ(Text(c.field), c.textAfter);
        EXPECT_EQ(TestClipboardText(), c.clipboardAfter);
    }
}

TEST_F(FieldMenuTest, SelectAllSelectsFromZeroTo32000) {
    Prepare(kEdit, "Hello world", 2, 2, std::nullopt);
    // Drops whatever Prepare caused to be recorded, so that the single entry expected below comes
    // from the menu command.
    g_setSel.clear();
    ASSERT_NE(RightClick(kEdit), NULLHANDLE);
    ASSERT_TRUE(TestPickMenuItem(TestOpenMenu(), IDM_EDIT_SELECT_ALL));
    TestPump();
    ASSERT_EQ(g_setSel.size(), 1u);
    // The command sends a fixed end far behind the text; the field cuts it to the text's length,
    // which is why the selection read back ends at 11.
    EXPECT_EQ(g_setSel[0], MPFROM2SHORT(0, 32000));
    EXPECT_EQ(Selection(kEdit), (std::pair<USHORT, USHORT>{0, 11}));
    // The read-only field's Select All makes its whole text copiable.
    Prepare(kReadOnly, "D:\\songs\\one.mp3", 0, 0, std::nullopt);
    ASSERT_NE(RightClick(kReadOnly), NULLHANDLE);
    ASSERT_TRUE(TestPickMenuItem(TestOpenMenu(), IDM_READONLY_SELECT_ALL));
    TestPump();
    EXPECT_EQ(Selection(kReadOnly), (std::pair<USHORT, USHORT>{0, 16}));
}

TEST_F(FieldMenuTest, SelectAllLiesUnderThePointer) {
    Prepare(kEdit, "Hello", 0, 0, std::nullopt);
    HWND menu = RightClick(kEdit);
    ASSERT_NE(menu, NULLHANDLE);
    POINTL click = clickAt;
    // The click is known in the field's coordinates and the item's rectangle in the menu's, so the
    // point is converted before the two are compared.
    WinMapWindowPoints(Field(kEdit), menu, &click, 1);
    RECTL r;
    ASSERT_TRUE(WinSendMsg(menu, MM_QUERYITEMRECT, MPFROM2SHORT(IDM_EDIT_SELECT_ALL, FALSE), &r));
    EXPECT_GE(click.x, r.xLeft);
    EXPECT_LT(click.x, r.xRight);
    EXPECT_GE(click.y, r.yBottom);
    EXPECT_LT(click.y, r.yTop);
}

TEST_F(FieldMenuTest, OneMenuPerKindServesEveryFieldOfThatKind) {
    Prepare(kEdit, "Hello", 0, 5, std::nullopt);
    HWND first = RightClick(kEdit);
    ASSERT_NE(first, NULLHANDLE);
    Escape();
    Prepare(kOtherEdit, "", 0, 0, std::nullopt);
    HWND second = RightClick(kOtherEdit);
    EXPECT_EQ(second, first);
    EXPECT_EQ(WinQueryWindow(second, QW_OWNER), Field(kOtherEdit));
    // The same window had Cut, Copy, Delete and Select All enabled for the first field. Here all
    // are off, so the states are worked out again at each opening and not carried over.
    EXPECT_EQ(Offered(second, 1190), (Offer{false, false, false, false, false}));
    Escape();
    // The menu outlives the field that loaded it.
    WinDestroyWindow(Field(kEdit));
    EXPECT_TRUE(WinIsWindow(hab, first));
    WinSetWindowText(Field(kOtherEdit), "abc");
    // The shared menu still opens and acts for the remaining field after the first one is gone.
    ASSERT_EQ(RightClick(kOtherEdit), first);
    ASSERT_TRUE(TestPickMenuItem(first, IDM_EDIT_SELECT_ALL));
    TestPump();
    EXPECT_EQ(Selection(kOtherEdit), (std::pair<USHORT, USHORT>{0, 3}));
}

TEST_F(FieldMenuTest, TheMenuHoversFromItsOpeningToItsEnd) {
    Prepare(kEdit, "Hello", 0, 5, std::nullopt);
    HWND menu = RightClick(kEdit);
    ASSERT_NE(menu, NULLHANDLE);
    EXPECT_EQ(FieldMenuHoverMenu(), menu);
    // A procedure other than the standard one means the menu is subclassed while it is open.
    EXPECT_NE(reinterpret_cast<PFNWP>(WinQueryWindowPtr(menu, QWP_PFNWP)), MenuWndProc);
    // Over the items the field's pointing hand shows.
    ASSERT_TRUE(TestHoverMenuItem(menu, IDM_EDIT_COPY));
    ASSERT_TRUE(TestHoverMenuItem(menu, IDM_EDIT_COPY));
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(menu, MM_QUERYSELITEMID, nullptr, nullptr)), IDM_EDIT_COPY);
    // Must stop the test when the log is empty, because back() on an empty vector is undefined.
    ASSERT_FALSE(TestPointerLog().empty());
    EXPECT_EQ(TestPointerLog().back().resourceId, ID_POINTER_HAND);
    Escape();
    EXPECT_EQ(FieldMenuHoverMenu(), NULLHANDLE);
    // The standard procedure is back after the menu's end, so the next opening starts from an
    // unchanged menu.
    EXPECT_EQ(reinterpret_cast<PFNWP>(WinQueryWindowPtr(menu, QWP_PFNWP)), MenuWndProc);
    // The other kind's menu gets the instance next.
    HWND readOnly = RightClick(kReadOnly);
    EXPECT_NE(readOnly, menu);
    // The hover instance moves to whichever menu is open; the edit menu gave it up when it closed.
    EXPECT_EQ(FieldMenuHoverMenu(), readOnly);
    Escape();
}

TEST_F(FieldMenuTest, Button2GivesTheFieldTheFocusWhichItKeepsAfterTheMenu) {
    WinSetFocus(HWND_DESKTOP, Field(kPlain));
    Prepare(kEdit, "Hello", 0, 0, std::nullopt);
    // Set again after Prepare, so the focus starts on the other field whatever Prepare did to it.
    WinSetFocus(HWND_DESKTOP, Field(kPlain));
    ASSERT_NE(RightClick(kEdit), NULLHANDLE);
    Escape();
    // The focus stays with the clicked field and does not go back to kPlain, which had it before.
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), Field(kEdit));
    // A field without the menu shows none.
    TestClick(Field(kPlain), 5, 5, 2);
    EXPECT_EQ(TestOpenMenu(), NULLHANDLE);
}

TEST_F(FieldMenuTest, AFieldAttachedTwiceStillReachesItsOwnProcedure) {
    // SetUp has attached this field once already. If a repeated attach took the menu's own
    // procedure for the field's, a message passed down would come back to it without end.
    ASSERT_TRUE(AttachEditFieldMenu(dialog, kEdit));
    ASSERT_TRUE(AttachReadOnlyFieldMenu(dialog, kEdit)); // the kind can change
    Prepare(kEdit, "Hello", 0, 2, std::nullopt);
    HWND menu = RightClick(kEdit);
    ASSERT_NE(menu, NULLHANDLE);
    // The last attach decides the kind, although the field itself is still editable.
    EXPECT_EQ(WinQueryWindowUShort(menu, QWS_ID), ID_READONLY_FIELD_MENU);
    ASSERT_TRUE(TestPickMenuItem(menu, IDM_READONLY_SELECT_ALL));
    TestPump();
    ASSERT_FALSE(g_setSel.empty());
    EXPECT_EQ(g_setSel.back(), MPFROM2SHORT(0, 32000)); // through the recorder below
    EXPECT_EQ(Selection(kEdit), (std::pair<USHORT, USHORT>{0, 5}));
}

} // namespace
