// The list box: items and their order, texts, handles, search, selection
// with LN_ notifications, owner drawing of only the visible rows, mouse and
// keys as a user gives them, and insertion from another thread.
#include "platform/pm/controls.h"
#include "platform/pm/pmgpi.h"
#include "platform/pm/testdesk.h"
#include "tests/platform/pm/pm_fixture.h"

#include <string>
#include <thread>
#include <vector>

namespace {

// Exercises the list box through the messages a program would send and through simulated clicks,
// keys and wheel turns. Each list is a child of an owner window whose procedure, OwnerProc, logs
// notifications and drawn rows and can paint the rows itself. The helpers of ListBoxTest wrap the
// packing of parameters and results; those that pass through 16 bits suit small lists only, so the
// tests of large lists read whole LONG values. The logs and the drawing switch are shared, and
// SetUp resets them for each test.
constexpr ULONG kListId = 300;
// Given as the answer to WM_MEASUREITEM. A list of the default height of 100 therefore shows five
// owner-drawn rows.
constexpr LONG kRowHeight = 20;

std::vector<std::pair<USHORT, USHORT>> g_controls; // (id, notification)
std::vector<LONG> g_drawn;                         // idItem of each WM_DRAWITEM
bool g_ownerDraws = true;

MRESULT EXPENTRY OwnerProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_CONTROL: g_controls.emplace_back(SHORT1FROMMP(mp1), SHORT2FROMMP(mp1)); return nullptr;
    case WM_MEASUREITEM: return MRFROMSHORT(kRowHeight);
    case WM_DRAWITEM: {
        auto* item = static_cast<POWNERITEM>(mp2);
        g_drawn.push_back(item->idItem);
        // The row is logged before the owner declines, so g_drawn counts requests to draw, whoever
        // paints in the end. FALSE hands the row back to the list box.
        if (!g_ownerDraws)
            return MRFROMLONG(FALSE);
        // Puts the presentation space into RGB mode; without it the fill colours would be taken
        // for indexes into the colour table.
        GpiCreateLogColorTable(item->hps, 0, LCOLF_RGB, 0, 0, nullptr);
        WinFillRect(item->hps, &item->rclItem, item->fsState ? 0x00FF00 : 0x000000);
        // Clearing both states tells the list box that the selection is already shown. Otherwise
        // it would highlight the row itself, over the owner's green.
        item->fsState = item->fsStateOld = FALSE;
        return MRFROMLONG(TRUE);
    }
    default: return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

class ListBoxTest : public PmTest {
  protected:
    void SetUp() override {
        PmTest::SetUp();
        g_controls.clear();
        g_drawn.clear();
        g_ownerDraws = true;
        ASSERT_TRUE(WinRegisterClass(hab, "Owner", OwnerProc, 0, 0));
        owner = WinCreateWindow(HWND_DESKTOP, "Owner", "", WS_VISIBLE, 0, 0, 300, 200, 0, HWND_TOP,
                                1, nullptr, nullptr);
    }
    void TearDown() override {
        WinDestroyWindow(owner);
        PmTest::TearDown();
    }
    // The owner window is both parent and owner: as owner it gets the WM_CONTROL, measure and draw
    // messages, and as parent it takes the list with it when TearDown destroys it.
    HWND MakeList(ULONG style, LONG cy = 100) {
        return WinCreateWindow(owner, WC_LISTBOX, "", WS_VISIBLE | style, 0, 0, 200, cy, owner,
                               HWND_TOP, kListId, nullptr, nullptr);
    }
    static LONG Insert(HWND lb, LONG at, const char* text) {
        return static_cast<LONG>(
            LONGFROMMR(WinSendMsg(lb, LM_INSERTITEM, MPFROMLONG(at), MPFROMP(text))));
    }
    // The message packs the index and the buffer size into 16 bits each, so this reads items up to
    // 65,535 only, cut to 63 characters by the buffer.
    static std::string ItemText(HWND lb, LONG index) {
        char buffer[64];
        WinSendMsg(lb, LM_QUERYITEMTEXT, MPFROM2SHORT(static_cast<USHORT>(index), sizeof buffer),
                   buffer);
        return buffer;
    }
    static std::vector<std::string> Items(HWND lb) {
        std::vector<std::string> out;
        LONG n = static_cast<LONG>(LONGFROMMR(WinSendMsg(lb, LM_QUERYITEMCOUNT, nullptr, nullptr)));
        for (LONG i = 0; i < n; ++i)
            out.push_back(ItemText(lb, i));
        return out;
    }
    // Extends the low 16 bits with their sign, so that negative codes such as LIT_NONE compare
    // equal. An index above 32,767 would come out negative too: 40,000 would read as -25,536.
    static LONG Result(MRESULT r) { return static_cast<SHORT>(SHORT1FROMMR(r)); }
    HWND owner{NULLHANDLE};
};

using Strings = std::vector<std::string>;

TEST_F(ListBoxTest, InsertsAtTheEndAtAnIndexAndSorted) {
    HWND lb = MakeList(0);
    EXPECT_EQ(Insert(lb, LIT_END, "b"), 0);
    // LIT_END in the low half only, as MPFROMSHORT(LIT_END) packs it.
    EXPECT_EQ(Result(WinSendMsg(lb, LM_INSERTITEM, MPFROMSHORT(static_cast<USHORT>(LIT_END)),
                                MPFROMP("d"))),
              1);
    EXPECT_EQ(Insert(lb, 0, "a"), 0);
    // The list is a, b, d by now; inserting at 2 moves "d" up to 3.
    EXPECT_EQ(Insert(lb, 2, "c"), 2);
    EXPECT_EQ(Items(lb), (Strings{"a", "b", "c", "d"}));
    // With four items, 9 lies past the end; the insertion is refused, not turned into an append.
    EXPECT_EQ(Result(WinSendMsg(lb, LM_INSERTITEM, MPFROMLONG(9), MPFROMP("x"))), LIT_ERROR);
    HWND sorted = MakeList(0);
    // The mixed case matters: by plain character codes "Bravo" and "Delta" would come before
    // "alpha".
    for (const char* t : {"Delta", "alpha", "charlie", "Bravo"})
        Insert(sorted, LIT_SORTASCENDING, t);
    EXPECT_EQ(Items(sorted), (Strings{"alpha", "Bravo", "charlie", "Delta"}));
    HWND down = MakeList(0);
    for (const char* t : {"b", "c", "a"})
        Insert(down, LIT_SORTDESCENDING, t);
    EXPECT_EQ(Items(down), (Strings{"c", "b", "a"}));
}

TEST_F(ListBoxTest, TextsHandlesDeletionAndSearch) {
    HWND lb = MakeList(0);
    for (const char* t : {"One", "Two", "Three", "Twelve"})
        Insert(lb, LIT_END, t);
    EXPECT_EQ(LONGFROMMR(WinSendMsg(lb, LM_QUERYITEMTEXTLENGTH, MPFROMLONG(2), nullptr)), 5u);
    // Index 4 is one past the last item and gives an error, so that it can't be mistaken for an
    // empty text.
    EXPECT_EQ(Result(WinSendMsg(lb, LM_QUERYITEMTEXTLENGTH, MPFROMLONG(4), nullptr)), LIT_ERROR);
    char small[3];
    // Three bytes hold two characters and the closing zero; the result counts the characters
    // without the zero.
    EXPECT_EQ(LONGFROMMR(WinSendMsg(lb, LM_QUERYITEMTEXT, MPFROM2SHORT(2, sizeof small), small)),
              2u);
    EXPECT_EQ(std::string(small), "Th");
    EXPECT_TRUE(LONGFROMMR(WinSendMsg(lb, LM_SETITEMTEXT, MPFROMLONG(0), MPFROMP("Zero"))));
    EXPECT_TRUE(LONGFROMMR(WinSendMsg(lb, LM_SETITEMHANDLE, MPFROMLONG(1), MPFROMLONG(0xABCD))));
    EXPECT_EQ(LONGFROMMR(WinSendMsg(lb, LM_QUERYITEMHANDLE, MPFROMLONG(1), nullptr)), 0xABCDu);
    // The start item itself is looked at last, if at all. From 1, "tw" skips "Two" and finds
    // "Twelve" at 3; from 3 it runs past the end and comes round to 1. LIT_FIRST begins with item
    // 0.
    struct Search {
        USHORT flags;
        LONG start;
        const char* text;
        LONG found;
    } searches[] = {
        {0, LIT_FIRST, "two", 1},
        {LSS_CASESENSITIVE, LIT_FIRST, "two", LIT_NONE},
        {LSS_PREFIX, LIT_FIRST, "tw", 1},
        {LSS_PREFIX, 1, "tw", 3}, // after the start, wrapping round
        {LSS_PREFIX, 3, "tw", 1},
        {LSS_SUBSTRING, LIT_FIRST, "ree", 2},
        {0, LIT_FIRST, "nothing", LIT_NONE},
    };
    for (const Search& s : searches)
        EXPECT_EQ(Result(WinSendMsg(lb, LM_SEARCHSTRING,
                                    MPFROM2SHORT(s.flags, static_cast<USHORT>(s.start)),
                                    MPFROMP(s.text))),
                  s.found)
            << s.text << " " << s.start;
    EXPECT_EQ(LONGFROMMR(WinSendMsg(lb, LM_DELETEITEM, MPFROMLONG(1), nullptr)), 3u);
    EXPECT_EQ(Items(lb), (Strings{"Zero", "Three", "Twelve"}));
    // The handle 0xABCD belonged to "Two" and went with it. "Three" is now item 1 and brings its
    // own handle, still 0.
    EXPECT_EQ(LONGFROMMR(WinSendMsg(lb, LM_QUERYITEMHANDLE, MPFROMLONG(1), nullptr)), 0u);
    WinSendMsg(lb, LM_DELETEALL, nullptr, nullptr);
    EXPECT_EQ(LONGFROMMR(WinSendMsg(lb, LM_QUERYITEMCOUNT, nullptr, nullptr)), 0u);
    EXPECT_EQ(Result(WinSendMsg(lb, LM_QUERYTOPINDEX, nullptr, nullptr)), LIT_NONE);
}

TEST_F(ListBoxTest, SingleSelectionFollowsInsertionsAndDeletionsAndNotifies) {
    HWND lb = MakeList(0);
    for (const char* t : {"a", "b", "c"})
        Insert(lb, LIT_END, t);
    EXPECT_EQ(Result(WinSendMsg(lb, LM_QUERYSELECTION, MPFROMLONG(LIT_FIRST), nullptr)), LIT_NONE);
    WinSendMsg(lb, LM_SELECTITEM, MPFROMLONG(1), MPFROMLONG(TRUE));
    EXPECT_EQ(g_controls, (std::vector<std::pair<USHORT, USHORT>>{{kListId, LN_SELECT}}));
    // The selection belongs to the item, not to the index: "b" moves from 1 to 2 here and back to
    // 1 when the new first item is deleted. Deleting "b" itself leaves nothing selected, and no
    // neighbour takes over.
    Insert(lb, 0, "first");
    EXPECT_EQ(Result(WinSendMsg(lb, LM_QUERYSELECTION, MPFROMLONG(LIT_FIRST), nullptr)), 2);
    WinSendMsg(lb, LM_DELETEITEM, MPFROMLONG(0), nullptr);
    EXPECT_EQ(Result(WinSendMsg(lb, LM_QUERYSELECTION, MPFROMLONG(LIT_FIRST), nullptr)), 1);
    WinSendMsg(lb, LM_DELETEITEM, MPFROMLONG(1), nullptr);
    EXPECT_EQ(Result(WinSendMsg(lb, LM_QUERYSELECTION, MPFROMLONG(LIT_FIRST), nullptr)), LIT_NONE);
    EXPECT_FALSE(LONGFROMMR(WinSendMsg(lb, LM_SELECTITEM, MPFROMLONG(7), MPFROMLONG(TRUE))));
}

TEST_F(ListBoxTest, MultipleSelectionIsQueriedInOrder) {
    HWND lb = MakeList(LS_MULTIPLESEL);
    for (int i = 0; i < 6; ++i)
        Insert(lb, LIT_END, "x");
    // Selected out of order on purpose, so that the ascending answer below can't come from the
    // order of the clicks.
    for (LONG i : {4, 1, 3})
        WinSendMsg(lb, LM_SELECTITEM, MPFROMLONG(i), MPFROMLONG(TRUE));
    WinSendMsg(lb, LM_SELECTITEM, MPFROMLONG(3), MPFROMLONG(FALSE));
    std::vector<LONG> selected;
    for (LONG i = LIT_FIRST;;) {
        // Each answer is the start of the next query, which must look strictly after it. If it
        // included the start, the loop would find the same item for ever.
        i = Result(WinSendMsg(lb, LM_QUERYSELECTION, MPFROMLONG(i), nullptr));
        if (i == LIT_NONE)
            break;
        selected.push_back(i);
    }
    EXPECT_EQ(selected, (std::vector<LONG>{1, 4}));
    // LIT_NONE with FALSE clears the whole selection in one message.
    WinSendMsg(lb, LM_SELECTITEM, MPFROMLONG(LIT_NONE), MPFROMLONG(FALSE));
    EXPECT_EQ(Result(WinSendMsg(lb, LM_QUERYSELECTION, MPFROMLONG(LIT_FIRST), nullptr)), LIT_NONE);
}

TEST_F(ListBoxTest, HoldsMoreItemsThanAShortCountsWithWholeIndexes) {
    HWND lb = MakeList(LS_OWNERDRAW);
    for (int i = 0; i < 40000; ++i)
        Insert(lb, LIT_END, std::to_string(i).c_str());
    // Read as a whole value, since Result would make a negative number of this count.
    EXPECT_EQ(LONGFROMMR(WinSendMsg(lb, LM_QUERYITEMCOUNT, nullptr, nullptr)), 40000u);
    EXPECT_EQ(ItemText(lb, 39999), "39999");
    EXPECT_EQ(LONGFROMMR(WinSendMsg(lb, LM_QUERYITEMTEXTLENGTH, MPFROMLONG(39999), nullptr)), 5u);
    // Only the rows on screen are ever drawn.
    g_drawn.clear();
    WinSendMsg(lb, LM_SETTOPINDEX, MPFROMLONG(35000), nullptr);
    // Paints at once, so g_drawn is filled before it is checked.
    WinUpdateWindow(lb);
    ASSERT_FALSE(g_drawn.empty());
    // Five whole rows fit into 100 pixels; the sixth allows for a row partly in view.
    EXPECT_LE(g_drawn.size(), static_cast<std::size_t>(100 / kRowHeight + 1));
    EXPECT_EQ(g_drawn.front(), 35000);
}

// Beyond 65,535 items: texts read whole by index, items 65,532..65,535
// named whole, and sorted insertion with a sort column in the high half.
TEST_F(ListBoxTest, ItemsBeyondAShortAreReadNamedAndInsertedWhole) {
    HWND lb = MakeList(0);
    constexpr LONG kItems = 70001;
    for (LONG i = 0; i < kItems; ++i)
        ASSERT_EQ(Insert(lb, LIT_END, ("item " + std::to_string(i)).c_str()), i);
    char buffer[32];
    // These lie on both sides of the 16-bit limit. Cut to a short, 65,532 to 65,535 read as -4 to
    // -1, where LIT_END and the sort codes also lie, so a whole index must not be taken for one of
    // them.
    for (LONG i : {0, 65531, 65532, 65533, 65534, 65535, 65536, 70000}) {
        std::string want = "item " + std::to_string(i);
        EXPECT_EQ(WinQueryLboxItemText(lb, i, buffer, sizeof buffer),
                  static_cast<LONG>(want.size()));
        EXPECT_EQ(std::string(buffer), want) << i;
        EXPECT_EQ(LONGFROMMR(WinSendMsg(lb, LM_QUERYITEMTEXTLENGTH, MPFROMLONG(i), nullptr)),
                  want.size())
            << i;
    }
    // Cut to the buffer with its zero; nothing for no item.
    EXPECT_EQ(WinQueryLboxItemText(lb, 70000, buffer, 4), 3);
    EXPECT_STREQ(buffer, "ite");
    // One past the end. The buffer still holds "ite" from the call before and must be emptied, not
    // left as it was.
    EXPECT_EQ(WinQueryLboxItemText(lb, kItems, buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(WinQueryLboxItemText(lb, -1, buffer, sizeof buffer), 0);
    // A size with no buffer behind it: nothing can be copied, and the answer is 0.
    LISTITEMTEXT none{sizeof buffer, nullptr};
    EXPECT_EQ(LONGFROMMR(WinSendMsg(lb, LM_QUERYITEMTEXTBYINDEX, MPFROMLONG(1), &none)), 0u);

    // Items 65,532..65,535 are set, queried and deleted by their index.
    EXPECT_TRUE(LONGFROMMR(WinSendMsg(lb, LM_SETITEMTEXT, MPFROMLONG(65533), MPFROMP("set"))));
    WinQueryLboxItemText(lb, 65533, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "set");
    EXPECT_TRUE(LONGFROMMR(WinSendMsg(lb, LM_SELECTITEM, MPFROMLONG(65534), MPFROMLONG(TRUE))));
    // Read whole, because 65,534 cut to a short would look like -2.
    EXPECT_EQ(static_cast<LONG>(
                  LONGFROMMR(WinSendMsg(lb, LM_QUERYSELECTION, MPFROMLONG(LIT_FIRST), nullptr))),
              65534);
    EXPECT_EQ(
        static_cast<LONG>(LONGFROMMR(WinSendMsg(lb, LM_DELETEITEM, MPFROMLONG(65532), nullptr))),
        kItems - 1);
    WinQueryLboxItemText(lb, 65532, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "set");
    // An insertion at a whole index beyond 65,535 lands there.
    EXPECT_EQ(static_cast<LONG>(
                  LONGFROMMR(WinSendMsg(lb, LM_INSERTITEM, MPFROMLONG(69000), MPFROMP("at")))),
              69000);
    WinQueryLboxItemText(lb, 69000, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "at");
    WinQueryLboxItemText(lb, 69001, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "item 69001"); // one deleted before 65,533 moved them up
    // LIT_END in the low half with anything above it appends.
    EXPECT_EQ(
        static_cast<LONG>(LONGFROMMR(WinSendMsg(
            lb, LM_INSERTITEM, MPFROM2SHORT(static_cast<USHORT>(LIT_END), 3), MPFROMP("last")))),
        kItems);
    WinQueryLboxItemText(lb, kItems, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "last");
}

// Sorted insertion as the search threads send it, a sort column in the high
// half: a plain list box sorts by the low half.
TEST_F(ListBoxTest, SortedInsertionReadsTheLowHalfWhateverTheHighHalfHolds) {
    // The high half varies from 0 to 0xFFFF, where the whole value is the negative code itself, as
    // MPFROMLONG would pass it. The order must depend on the low half alone.
    struct Case {
        LONG how;
        USHORT high;
        Strings want;
    } cases[] = {
        {LIT_SORTASCENDING, 0, {"alpha", "Bravo", "charlie", "Delta"}},
        {LIT_SORTASCENDING, 2, {"alpha", "Bravo", "charlie", "Delta"}},
        {LIT_SORTASCENDING, 0xFFFF, {"alpha", "Bravo", "charlie", "Delta"}},
        {LIT_SORTDESCENDING, 4, {"Delta", "charlie", "Bravo", "alpha"}},
        {LIT_SORTDESCENDING, 0x7FFF, {"Delta", "charlie", "Bravo", "alpha"}},
    };
    for (const Case& c : cases) {
        HWND lb = MakeList(0);
        for (const char* t : {"charlie", "Delta", "alpha", "Bravo"})
            EXPECT_GE(static_cast<LONG>(LONGFROMMR(WinSendMsg(
                          lb, LM_INSERTITEM, MPFROM2SHORT(static_cast<USHORT>(c.how), c.high),
                          MPFROMP(t)))),
                      0)
                << c.high;
        EXPECT_EQ(Items(lb), c.want) << c.how << " " << c.high;
        WinDestroyWindow(lb);
    }
}

TEST_F(ListBoxTest, OwnerDrawnRowsUseTheMeasuredHeightAndTheOwnersColours) {
    HWND lb = MakeList(LS_OWNERDRAW);
    for (int i = 0; i < 10; ++i)
        Insert(lb, LIT_END, "row");
    WinSendMsg(lb, LM_SELECTITEM, MPFROMLONG(1), MPFROMLONG(TRUE));
    // Row 1 spans y 60..79 from the bottom of the 100-pixel list.
    EXPECT_EQ(TestWindowPixel(lb, 5, 99), 0x000000);
    EXPECT_EQ(TestWindowPixel(lb, 5, 79), 0x00FF00);
    EXPECT_EQ(TestWindowPixel(lb, 5, 60), 0x00FF00);
    EXPECT_EQ(TestWindowPixel(lb, 5, 59), 0x000000);
    // An owner that declines leaves the drawing to the list box.
    g_ownerDraws = false;
    WinInvalidateRect(lb, nullptr, FALSE);
    // The points at x 150 lie well to the right of the short text, so they show the background and
    // not a letter.
    EXPECT_EQ(TestWindowPixel(lb, 150, 70), 0x000080); // the default selection colour
    EXPECT_EQ(TestWindowPixel(lb, 150, 90), 0xFFFFFF);
}

TEST_F(ListBoxTest, ClicksAndKeysSelectAndNotifyAsForAUser) {
    HWND lb = MakeList(LS_OWNERDRAW);
    for (int i = 0; i < 20; ++i)
        Insert(lb, LIT_END, "row");
    // The y is 100 - 40 - 5 = 55, and row 2 covers 40 to 59.
    TestClick(lb, 10, 100 - 2 * kRowHeight - 5); // inside row 2
    EXPECT_EQ(Result(WinSendMsg(lb, LM_QUERYSELECTION, MPFROMLONG(LIT_FIRST), nullptr)), 2);
    TestDoubleClick(lb, 10, 100 - 2 * kRowHeight - 5);
    TestPressKey(lb, VK_DOWN);
    TestPressKey(lb, VK_NEWLINE);
    EXPECT_EQ(Result(WinSendMsg(lb, LM_QUERYSELECTION, MPFROMLONG(LIT_FIRST), nullptr)), 3);
    std::vector<USHORT> codes;
    for (auto [id, code] : g_controls) {
        EXPECT_EQ(id, kListId);
        codes.push_back(code);
    }
    // The click selects row 2 and the double click adds only LN_ENTER, as that row is selected
    // already. The Down key then selects row 3, and the Enter key reports it.
    EXPECT_EQ(codes, (std::vector<USHORT>{LN_SELECT, LN_ENTER, LN_SELECT, LN_ENTER}));
    // End moves to the last row and scrolls it into view.
    TestPressKey(lb, VK_END);
    EXPECT_EQ(Result(WinSendMsg(lb, LM_QUERYSELECTION, MPFROMLONG(LIT_FIRST), nullptr)), 19);
    // With five rows in view, the last of 20 items is at the bottom when the top one is 20 - 5 =
    // 15.
    EXPECT_EQ(Result(WinSendMsg(lb, LM_QUERYTOPINDEX, nullptr, nullptr)), 15);
}

TEST_F(ListBoxTest, EachWheelNotchScrollsThreeRowsWithinTheList) {
    HWND lb = MakeList(LS_OWNERDRAW); // 5 rows of 20 items shown
    for (int i = 0; i < 20; ++i)
        Insert(lb, LIT_END, "row");
    auto top = [&] { return Result(WinSendMsg(lb, LM_QUERYTOPINDEX, nullptr, nullptr)); };
    struct Case {
        int notches;
        LONG top; // after the turn
    };
    // Each turn starts where the last one ended: 0 + 3 = 3, then 3 + 6 = 9, then 9 + 9 = 18 held
    // at 15, the largest top index. Going back, 15 - 3 = 12, and 12 - 15 is held at 0.
    const Case turns[] = {{-1, 3}, {-2, 9}, {-3, 15}, {1, 12}, {5, 0}};
    for (const Case& c : turns) {
        ASSERT_TRUE(TestWheel(lb, 100, 50, c.notches));
        EXPECT_EQ(top(), c.top) << c.notches << " notches";
    }
}

TEST_F(ListBoxTest, AnotherThreadFillsTheListInOrder) {
    HWND lb = MakeList(0);
    constexpr int kItems = 3000;
    std::thread reader([&] {
        // A thread needs its own anchor block and message queue before it may send window
        // messages.
        HAB wHab = WinInitialize(0);
        HMQ wHmq = WinCreateMsgQueue(wHab, 0);
        // WinSendMsg returns only when the list's thread has handled the insertion. This keeps the
        // items in order and the temporary string alive long enough.
        for (int i = 0; i < kItems; ++i)
            WinSendMsg(lb, LM_INSERTITEM, MPFROMLONG(LIT_END), MPFROMP(std::to_string(i).c_str()));
        WinPostMsg(owner, WM_QUIT, nullptr, nullptr);
        WinDestroyMsgQueue(wHmq);
        WinTerminate(wHab);
    });
    QMSG qmsg;
    // The list belongs to this thread, so the other thread's sends are handled while this loop
    // waits for messages. The WM_QUIT posted after the last insertion ends it.
    while (WinGetMsg(hab, &qmsg, NULLHANDLE, 0, 0))
        WinDispatchMsg(hab, &qmsg);
    // Joining before the loop would hang: the reader would wait for its first send to be handled,
    // and this thread for the reader.
    reader.join();
    ASSERT_EQ(LONGFROMMR(WinSendMsg(lb, LM_QUERYITEMCOUNT, nullptr, nullptr)),
              static_cast<ULONG>(kItems));
    for (int i : {0, 1, 1500, kItems - 1})
        EXPECT_EQ(ItemText(lb, i), std::to_string(i));
}

} // namespace
