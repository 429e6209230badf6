// Dragging list rows with button 2 as a user does: moves within a list with
// the drop on row halves, drops on the row's own place, scrolling zones on
// the timer, lists that refuse, copy and discard into another list,
// owner-drawn rows, context menus and the end of the list.
#include "platform/dos/beep.h"
#include "platform/dos/clock.h"
#include "platform/mclb/mclb.h"
#include "platform/pm/controls.h"
#include "platform/pm/pmgpi.h"
#include "platform/pm/pointer.h"
#include "platform/pm/testdesk.h"
#include "resources/mp3dlg.h"
#include "resources/program_resources.h"
#include "tests/platform/pm/pm_fixture.h"
#include "tests/support/sleep_stepper.h"
#include "ui/search/row_drag.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// The ids tell the lists apart in the owner's messages and are the keys of g_answers, so they must
// differ from one another.
constexpr ULONG kListA = 101;
constexpr ULONG kListB = 102;
constexpr ULONG kListRefusing = 103;
constexpr ULONG kOwnerDrawn = 104;
constexpr ULONG kMultiColumn = 105;
// This has to differ from the font's row height, or the owner-drawn test could not tell which of
// the two the drag used; that test asserts it.
constexpr LONG kOwnerDrawnHeight = 24;

// What the owners were told, and what the accepting owner answers.
std::map<ULONG, MRESULT> g_answers; // by list id
// Both logs are globals that outlive a test, so SetUp clears them. The window procedure below
// appends to them in the order the messages arrive.
std::vector<std::pair<ULONG, HWND>> g_queries;
std::vector<std::pair<ULONG, LONG>> g_contextRows;

MRESULT EXPENTRY AcceptingOwner(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    // The low half of mp1 is the id of the list under the pointer, the high half the notification
    // code, and mp2 the list the row comes from.
    if (msg == WM_CONTROL && SHORT2FROMMP(mp1) == LN_DRAG_QUERYDROP) {
        g_queries.emplace_back(SHORT1FROMMP(mp1), HWNDFROMMP(mp2));
        auto it = g_answers.find(SHORT1FROMMP(mp1));
        // A list without an entry gets a null answer, which means no drop. That holds for kListB
        // until a test gives it an answer.
        return it == g_answers.end() ? nullptr : it->second;
    }
    if (msg == WM_CONTROL && SHORT2FROMMP(mp1) == LN_DRAG_CONTEXTMENU) {
        // The row is taken from the whole of mp2, so indexes above 65,535 arrive uncut, and
        // LIT_NONE stays negative after the cast to LONG.
        g_contextRows.emplace_back(SHORT1FROMMP(mp1), static_cast<LONG>(LONGFROMMP(mp2)));
        return MRFROMLONG(1);
    }
    if (msg == WM_MEASUREITEM)
        return MRFROMLONG(kOwnerDrawnHeight);
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// Builds the owner's answer to a drop query: 1 in the low half accepts the drop, and the high half
// says whether the row is moved, copied or discarded.
MRESULT Accept(USHORT mode) {
    return MRFROM2SHORT(1, mode);
}

// Sets up two owners, one that answers drop queries and one that leaves them to the default window
// procedure, with two lists in the first and one in the second. The clock is stepped, so scrolling
// ticks happen only when time is moved on.
class RowDragTest : public PmTest {
  protected:
    void SetUp() override {
        PmTest::SetUp();
        ClockUseStepped();
        // The stepper comes after the switch to the stepped clock, and TearDown removes it before
        // the real clock returns. Without it, code sleeping through a beep would wait for time
        // that nobody moves.
        stepper = std::make_unique<SleepStepper>(10); // beeps wait on the clock
        ASSERT_TRUE(RegisterProgramResources());
        ASSERT_TRUE(MclbRegisterClasses(hab));
        ASSERT_TRUE(WinRegisterClass(hab, "RowDragOwner", AcceptingOwner, 0, 0));
        ASSERT_TRUE(WinRegisterClass(hab, "RowDragDeaf", WinDefWindowProc, 0, 0));
        // The answers are assigned afresh for each test, so an entry that an earlier test added
        // for kListB does not carry over.
        g_answers = {{kListA, Accept(ROW_DROP_MOVE)},
                     {kOwnerDrawn, Accept(ROW_DROP_MOVE)},
                     {kMultiColumn, Accept(ROW_DROP_MOVE)}};
        g_queries.clear();
        g_contextRows.clear();
        owner = WinCreateWindow(HWND_DESKTOP, "RowDragOwner", "", WS_VISIBLE, 0, 0, 700, 500,
                                NULLHANDLE, HWND_TOP, 1, nullptr, nullptr);
        // This owner has the default window procedure and so never accepts a drop. It stands above
        // the other owner, from y 520, so the two do not overlap.
        deaf = WinCreateWindow(HWND_DESKTOP, "RowDragDeaf", "", WS_VISIBLE, 0, 520, 300, 200,
                               NULLHANDLE, HWND_TOP, 2, nullptr, nullptr);
        ASSERT_TRUE(owner && deaf);
        // The lists are 200 wide, so A spans x 20 to 220 and B 300 to 500, with a gap between
        // them. Starting at y 150 also leaves A room above and below, which the scrolling test
        // needs.
        listA = List(owner, kListA, 20, 150, 0);
        listB = List(owner, kListB, 300, 150, 0);
        refusing = List(deaf, kListRefusing, 20, 20, 0);
        TestPump();
        height = FontHeight(listA);
        // RowY works with quarters of a row; with a height below 4 they would round to 0 and the
        // upper and lower half could no longer be told apart.
        ASSERT_GT(height, 4);
        // The pointer is set to the arrow before the logs are cleared, so the pointer log holds
        // just what the test itself brings about.
        WinSetPointer(HWND_DESKTOP, WinQuerySysPointer(HWND_DESKTOP, SPTR_ARROW, FALSE));
        TestClearLogs();
        ClearBeepLog();
    }
    void TearDown() override {
        // Destroying an owner destroys its child lists as well, so the lists need no cleanup of
        // their own, even if a test has already destroyed one.
        WinDestroyWindow(owner);
        WinDestroyWindow(deaf);
        stepper.reset();
        ClockUseReal();
        PmTest::TearDown();
    }

    // A list of 200 x 150 with the handler; `rows` rows "Row i" with
    // item handles 100 + i.
    HWND List(HWND parent, ULONG id, LONG x, LONG y, int rows, ULONG style = 0) {
        HWND list = WinCreateWindow(parent, "#7", "", WS_VISIBLE | LS_MULTIPLESEL | style, x, y,
                                    200, 150, parent, HWND_TOP, id, nullptr, nullptr);
        EXPECT_NE(list, NULLHANDLE);
        EXPECT_TRUE(InstallRowDragHandler(list, NULLHANDLE));
        Fill(list, rows);
        return list;
    }
    static void Fill(HWND list, int rows) {
        // The list is emptied first, so the rows appended below get the indexes 0, 1, 2 and so on,
        // and the loop counter can serve as the item index for the handle.
        WinSendMsg(list, LM_DELETEALL, nullptr, nullptr);
        for (int i = 0; i < rows; ++i) {
            std::string text = "Row " + std::to_string(i);
            WinSendMsg(list, LM_INSERTITEM, MPFROMSHORT(static_cast<USHORT>(LIT_END)),
                       const_cast<char*>(text.c_str()));
            // The index is passed as a whole long because one test fills 70,010 rows. The handle,
            // 100 + i, later shows whether it travelled with its row.
            WinSendMsg(list, LM_SETITEMHANDLE, MPFROMLONG(static_cast<ULONG>(i)),
                       MPFROMLONG(100 + i));
        }
    }
    static LONG FontHeight(HWND list) {
        HPS hps = WinGetPS(list);
        POINTL box[TXTBOX_COUNT];
        // The height of a text box around a single space is the height of a text row; the width
        // plays no part.
        GpiQueryTextBox(hps, 1, " ", TXTBOX_COUNT, box);
        WinReleasePS(hps);
        return box[TXTBOX_TOPLEFT].y - box[TXTBOX_BOTTOMLEFT].y;
    }
    // The height in the list of a point in the upper or lower quarter of
    // the row shown at `visible` (0 the top row).
    static LONG RowY(HWND list, LONG visible, LONG rowHeight, bool lower) {
        RECTL rect;
        WinQueryWindowRect(list, &rect);
        // yTop lies just outside the window, so the topmost pixel is yTop - 1. In a list 150 high
        // with rows of 16, row 2 covers 117 down to 102; the upper point is 150 - 1 - 32 - 4 = 113
        // and the lower one 150 - 1 - 32 - 12 = 105.
        return rect.yTop - 1 - visible * rowHeight - (lower ? 3 * rowHeight / 4 : rowHeight / 4);
    }
    static std::vector<std::string> Rows(HWND list) {
        std::vector<std::string> rows;
        LONG n = LONGFROMMR(WinSendMsg(list, LM_QUERYITEMCOUNT, nullptr, nullptr));
        for (LONG i = 0; i < n; ++i) {
            char text[128] = "";
            WinQueryLboxItemText(list, i, text, sizeof text);
            rows.emplace_back(text);
        }
        return rows;
    }
    static std::vector<LONG> Selected(HWND list) {
        std::vector<LONG> rows;
        LONG at = LIT_FIRST;
        // Each query starts behind the row found last. The cast to SHORT turns the 16-bit answer
        // 0xFFFF into -1, which is LIT_NONE; without it the value would be 65,535 and the loop
        // would not end. It also means this helper is for rows below 32,768.
        while ((at = static_cast<SHORT>(SHORT1FROMMR(WinSendMsg(
                    list, LM_QUERYSELECTION, MPFROMSHORT(static_cast<USHORT>(at)), nullptr)))) !=
               LIT_NONE)
            rows.push_back(at);
        return rows;
    }
    static ULONG Handle(HWND list, LONG row) {
        return LONGFROMMR(
            WinSendMsg(list, LM_QUERYITEMHANDLE, MPFROMLONG(static_cast<ULONG>(row)), nullptr));
    }
    static LONG Top(HWND list) {
        return static_cast<LONG>(LONGFROMMR(WinSendMsg(list, LM_QUERYTOPINDEX, nullptr, nullptr)));
    }
    static std::vector<ULONG> Beeps() {
        std::vector<ULONG> out;
        for (const BeepRecord& b : BeepLog()) {
            // The length is checked here for every beep, so the tests compare only the
            // frequencies.
            EXPECT_EQ(b.duration, 50u);
            out.push_back(b.frequency);
        }
        return out;
    }
    static std::vector<ULONG> PointersShown() {
        std::vector<ULONG> ids;
        for (const PointerRecord& r : TestPointerLog())
            ids.push_back(r.resourceId);
        return ids;
    }
    // Drags from the middle of `fromRow` (shown) of `from` to (x, y) of `to`.
    void DragTo(HWND from, LONG fromRow, HWND to, LONG x, LONG y) {
        // The drag is given entirely in the coordinates of the list it starts in, so the end point
        // is mapped there from the target list.
        POINTL end{x, y};
        WinMapWindowPoints(to, from, &end, 1);
        // RowY gives a quarter of the way down the row, and another quarter leads to its middle.
        // The height is that of listA, so the source list must have rows of the same height.
        LONG startY = RowY(from, fromRow, height, false) - height / 4;
        TestDrag(from, 30, startY, end.x, end.y, 2);
        TestPump();
    }

    std::unique_ptr<SleepStepper> stepper;
    HWND owner{NULLHANDLE};
    HWND deaf{NULLHANDLE};
    HWND listA{NULLHANDLE};
    HWND listB{NULLHANDLE};
    HWND refusing{NULLHANDLE};
    LONG height{0};
};

// Builds the expected rows from their numbers: {0, 2, 1} becomes "Row 0", "Row 2", "Row 1".
std::vector<std::string> Named(std::initializer_list<int> order) {
    std::vector<std::string> rows;
    for (int i : order)
        rows.push_back("Row " + std::to_string(i));
    return rows;
}

TEST_F(RowDragTest, TheRowDraggedIsTheRowTheListItselfHitsToTheEdgePixel) {
    RECTL rect;
    WinQueryWindowRect(listA, &rect);
    for (LONG row : {0, 3}) {
        LONG topPixel = rect.yTop - 1 - row * height;
        // The first and the last pixel of the row are tried, where an error of one would hit the
        // neighbour. With rows of 16 in a list 150 high, row 3 is pressed at 101 and at 86.
        for (LONG y : {topPixel, topPixel - height + 1}) {
            SCOPED_TRACE(testing::Message() << "row " << row << " at " << y);
            Fill(listA, 5);
            // The click lets the list do its own hit test. The drag then starts at the same
            // height, and the row that ends up last must be the one the click selected.
            TestClick(listA, 60, y);
            ASSERT_EQ(Selected(listA), std::vector<LONG>{row});
            TestDrag(listA, 30, y, 120, 10, 2); // to the space below the rows
            TestPump();
            EXPECT_EQ(Rows(listA).back(), "Row " + std::to_string(row));
        }
    }
}

struct MoveCase {
    PCSZ name;
    LONG dragged;
    LONG onto;  // the row shown, or -1 for the empty space below the rows
    bool lower; // the lower half of that row
    std::vector<std::string> after;
    // This is the index after the drop, so it follows the moved row: row 2 dropped behind row 0 is
    // selected as 1.
    LONG selected;
    std::vector<ULONG> beeps;
};

TEST_F(RowDragTest, MovingWithinTheListDropsBeforeOrBehindTheRowAimedAt) {
    // A drop goes into a gap between rows. The gaps directly above and below the dragged row are
    // its own place, so row 2 dropped on either half of itself or on the upper half of row 3 stays
    // put and beeps at 700. The last row dropped below the end does the same.
    const MoveCase cases[] = {
        {"third onto the lower half of the first", 2, 0, true, Named({0, 2, 1, 3, 4}), 1, {}},
        {"third onto the upper half of the first", 2, 0, false, Named({2, 0, 1, 3, 4}), 0, {}},
        {"onto its own row, upper half", 2, 2, false, Named({0, 1, 2, 3, 4}), 2, {700}},
        {"onto its own row, lower half", 2, 2, true, Named({0, 1, 2, 3, 4}), 2, {700}},
        {"onto the upper half of the next row", 2, 3, false, Named({0, 1, 2, 3, 4}), 2, {700}},
        {"onto the lower half of the next row", 2, 3, true, Named({0, 1, 3, 2, 4}), 3, {}},
        {"below the last row", 2, -1, false, Named({0, 1, 3, 4, 2}), 4, {}},
        {"the last row below the last row", 4, -1, false, Named({0, 1, 2, 3, 4}), 4, {700}},
        {"the first row onto the last", 0, 4, true, Named({1, 2, 3, 4, 0}), 4, {}},
    };
    for (const MoveCase& c : cases) {
        SCOPED_TRACE(c.name);
        Fill(listA, 5);
        // Another row selected before: the drag selects the dragged row alone.
        WinSendMsg(listA, LM_SELECTITEM, MPFROMSHORT(c.dragged == 1 ? 3 : 1), MPFROMLONG(TRUE));
        ClearBeepLog();
        // The height 20 is near the bottom edge. It lies in the empty space as long as the five
        // rows take up less than 130 of the list's 150.
        LONG y = c.onto < 0 ? 20 : RowY(listA, c.onto, height, c.lower);
        DragTo(listA, c.dragged, listA, 120, y);
        EXPECT_EQ(Rows(listA), c.after);
        EXPECT_EQ(Selected(listA), std::vector<LONG>{c.selected});
        // The item handle went with its row.
        std::string moved = "Row " + std::to_string(c.dragged);
        for (LONG i = 0; i < 5; ++i)
            if (Rows(listA)[static_cast<std::size_t>(i)] == moved) {
                // The handle was set from the row's first index, so finding 100 plus that number
                // beside the moved text shows that text and handle travelled together.
                EXPECT_EQ(Handle(listA, i), 100u + static_cast<ULONG>(c.dragged));
            }
        EXPECT_EQ(Beeps(), c.beeps);
        // The mouse capture taken for the drag must be given back after every drop, including
        // those that change nothing.
        EXPECT_EQ(WinQueryCapture(HWND_DESKTOP), NULLHANDLE);
    }
    // The owner was asked with the list's id and the list itself as source.
    ASSERT_FALSE(g_queries.empty());
    EXPECT_EQ(g_queries.back(), std::make_pair(kListA, listA));
}

TEST_F(RowDragTest, OwnerDrawnRowsHaveTheHeightTheOwnerMeasures) {
    HWND drawn = List(owner, kOwnerDrawn, 20, 320, 5, LS_OWNERDRAW);
    TestPump();
    ASSERT_NE(kOwnerDrawnHeight, height);
    // DragTo is not used here because it reckons with the font height. With rows of 24 in a list
    // 150 high, the start is at 98 inside row 2 and the end at 131 in the lower half of row 0.
    // Reckoned with rows of 16, the same points would fall on rows 3 and 1.
    POINTL end{120, RowY(drawn, 0, kOwnerDrawnHeight, true)};
    TestDrag(drawn, 30, RowY(drawn, 2, kOwnerDrawnHeight, false) + 3, end.x, end.y, 2);
    TestPump();
    EXPECT_EQ(Rows(drawn), Named({0, 2, 1, 3, 4}));
    EXPECT_EQ(Selected(drawn), std::vector<LONG>{1});
}

TEST_F(RowDragTest, ARowOfAMultiColumnListMovesWholeFromAnyColumn) {
    const std::string sep(1, '\x02');
    MCLBINFO info;
    // The three titles are split at the separator given below, the same character that divides the
    // fields of each inserted row.
    info.ulColumns = 3;
    info.pszTitles = "Song\x02Location\x02Size";
    info.chSeparator = '\x02';
    HWND mclb = WinCreateWindow(owner, "MCLBCls", nullptr, WS_VISIBLE | LS_MULTIPLESEL, 250, 320,
                                420, 170, owner, HWND_TOP, kMultiColumn, &info, nullptr);
    ASSERT_NE(mclb, NULLHANDLE);
    ASSERT_TRUE(InstallRowDragHandler(mclb, NULLHANDLE));
    std::vector<std::string> rows;
    for (int i = 0; i < 4; ++i) {
        std::string row = "song" + std::to_string(i) + sep + "C:\\dir" + std::to_string(i) + sep +
                          std::to_string(1000 + i);
        rows.push_back(row);
        WinSendMsg(mclb, LM_INSERTITEM, MPFROMSHORT(static_cast<USHORT>(LIT_END)),
                   const_cast<char*>(row.c_str()));
        WinSendMsg(mclb, LM_SETITEMHANDLE, MPFROMSHORT(static_cast<USHORT>(i)),
                   MPFROMLONG(100 + i));
    }
    TestPump();
    // The columns are child windows with the ids 1 to 3. The mouse acts on a column, while rows,
    // selection and handles are asked of the whole list.
    HWND first = WinWindowFromID(mclb, 1);
    HWND second = WinWindowFromID(mclb, 2);
    HWND third = WinWindowFromID(mclb, 3);
    ASSERT_TRUE(first && second && third);
    LONG h = FontHeight(first);
    // Pressed on the third row in the second column, dropped on the lower
    // half of the first row in the third column.
    POINTL start{20, RowY(first, 2, h, false) - h / 4};
    POINTL end{20, RowY(first, 0, h, true)};
    // Both points are worked out in the first column. The start moves to the second column, where
    // the button goes down. The end goes to the third, keeping its 20 from that column's left
    // edge, and from there into the coordinates of the second, since the drag takes both ends in
    // one window.
    WinMapWindowPoints(first, second, &start, 1);
    WinMapWindowPoints(first, third, &end, 1);
    WinMapWindowPoints(third, second, &end, 1);
    TestDrag(second, start.x, start.y, end.x, end.y, 2);
    TestPump();
    EXPECT_EQ(Rows(mclb), (std::vector<std::string>{rows[0], rows[2], rows[1], rows[3]}));
    EXPECT_EQ(Selected(mclb), std::vector<LONG>{1});
    EXPECT_EQ(Handle(mclb, 1), 102u);
    // The second column is asked directly, which shows that the location moved along with the
    // song.
    EXPECT_EQ(Rows(second)[1], "C:\\dir2");
    ASSERT_FALSE(g_queries.empty());
    // The source named to the owner is the multi-column list, not the column in which the button
    // went down.
    EXPECT_EQ(g_queries.back(), std::make_pair(kMultiColumn, mclb));
    EXPECT_TRUE(Beeps().empty());
    // A right click in the third column names the row under it.
    POINTL click{20, RowY(first, 3, h, false)};
    WinMapWindowPoints(first, third, &click, 1);
    TestClick(third, click.x, click.y, 2);
    EXPECT_EQ(g_contextRows.back(), std::make_pair(kMultiColumn, LONG{3}));
}

TEST_F(RowDragTest, HeldAboveTheListItScrollsUpATickAtATimeUntilTheFirstRowShows) {
    Fill(listA, 20);
    // Three rows are hidden above the top, so the list can scroll up exactly three times before
    // the first row shows.
    WinSendMsg(listA, LM_SETTOPINDEX, MPFROMSHORT(3), nullptr);
    ASSERT_EQ(Top(listA), 3);
    LONG rate = WinQuerySysValue(HWND_DESKTOP, SV_SCROLLRATE);
    RECTL rect;
    WinQueryWindowRect(listA, &rect);
    LONG y = RowY(listA, 1, height, false);
    // The button goes down on the second row shown, which is row 4 because row 3 is at the top.
    // Pressing alone starts nothing; the move that follows does.
    TestMouseDown(listA, 30, y, 2);
    TestMouseMove(listA, 45, y, 2); // the drag begins with row 4
    // Two pixels above the upper edge is within the scrolling zone, which reaches as far from the
    // list as a menu is high.
    TestMouseMove(listA, 45, rect.yTop + 2, 2);
    EXPECT_EQ(PointersShown().back(), ID_POINTER_DRAG_UP);
    std::vector<LONG> tops;
    for (int tick = 0; tick < 5; ++tick) {
        TestStepClock(static_cast<ULONG>(rate));
        tops.push_back(Top(listA));
    }
    // Each step of one scroll rate moves the list by one row, from 3 to 0. The last two ticks must
    // leave it at 0.
    EXPECT_EQ(tops, (std::vector<LONG>{2, 1, 0, 0, 0}));
    // Held just below it, it scrolls down.
    TestMouseMove(listA, 45, rect.yBottom - 3, 2);
    EXPECT_EQ(PointersShown().back(), ID_POINTER_DRAG_DOWN);
    tops.clear();
    for (int tick = 0; tick < 3; ++tick) {
        TestStepClock(static_cast<ULONG>(rate));
        tops.push_back(Top(listA));
    }
    EXPECT_EQ(tops, (std::vector<LONG>{1, 2, 3}));
    // Further away than a menu's height, nothing scrolls.
    LONG menu = WinQuerySysValue(HWND_DESKTOP, SV_CYMENU);
    // This point is two pixels beyond the zone below the list, so the pointer changes to the one
    // for no drop and the ticks stop having an effect.
    TestMouseMove(listA, 45, rect.yBottom - menu - 2, 2);
    EXPECT_EQ(PointersShown().back(), ID_POINTER_DRAG_NODROP);
    // Time for three ticks passes, so a timer still scrolling would have moved the top row
    // visibly.
    TestStepClock(static_cast<ULONG>(3 * rate));
    EXPECT_EQ(Top(listA), 3);
    // Dropped outside every list: nothing moves, the scrolling stops.
    TestMouseUp(listA, 45, rect.yBottom - menu - 2, 2);
    TestPump();
    EXPECT_EQ(Rows(listA)[4], "Row 4");
    EXPECT_EQ(WinQueryCapture(HWND_DESKTOP), NULLHANDLE);
    // The pointer returns to the zone that scrolled before, now without a drag. The top row must
    // stay where it is, however much time passes.
    TestMouseMove(listA, 45, rect.yBottom - 3);
    TestStepClock(static_cast<ULONG>(3 * rate));
    EXPECT_EQ(Top(listA), 3);
}

TEST_F(RowDragTest, AListWhoseOwnerDoesNotAnswerShowsNoDropAndTakesNothing) {
    Fill(listA, 5);
    Fill(refusing, 2);
    // The drop is aimed at a real row of the refusing list, so only the missing answer of its
    // owner can prevent it. It ends silently, unlike a drop on the row's own place.
    DragTo(listA, 1, refusing, 100, RowY(refusing, 0, height, true));
    EXPECT_EQ(PointersShown().back(), ID_POINTER_DRAG_NODROP);
    EXPECT_EQ(Rows(listA), Named({0, 1, 2, 3, 4}));
    EXPECT_EQ(Rows(refusing), Named({0, 1}));
    EXPECT_TRUE(Beeps().empty());
}

// One way of accepting a row into another list, with the pointer expected over the target and both
// lists as they should be afterwards.
struct ModeCase {
    PCSZ name;
    USHORT mode;
    ULONG pointer;
    std::vector<std::string> source;
    std::vector<std::string> target;
    std::vector<LONG> targetSelected;
};

TEST_F(RowDragTest, IntoAnotherListTheRowIsMovedCopiedOrDiscardedAsItsOwnerSays) {
    // Row 1 of A is dropped on the lower half of the first row of B, so it lands at index 1, ahead
    // of B's own "Row 1". Move takes it out of A and copy leaves it there. Discard takes it out of
    // A too, but B gets no row and no selection.
    const ModeCase cases[] = {
        {"move",
         ROW_DROP_MOVE,
         ID_POINTER_DRAG_MOVE,
         Named({0, 2}),
         {"Row 0", "Row 1", "Row 1"},
         {1}},
        {"copy",
         ROW_DROP_COPY,
         ID_POINTER_DRAG_COPY,
         Named({0, 1, 2}),
         {"Row 0", "Row 1", "Row 1"},
         {1}},
        {"discard", ROW_DROP_DISCARD, ID_POINTER_DRAG_DISCARD, Named({0, 2}), Named({0, 1}), {}},
    };
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(c.name);
        g_answers[kListB] = Accept(c.mode);
        g_queries.clear();
        // The logs are cleared for each mode, so the last pointer and the last query checked below
        // come from this drag and not from the one before.
        TestClearLogs();
        Fill(listA, 3);
        Fill(listB, 2);
        DragTo(listA, 1, listB, 100, RowY(listB, 0, height, true));
        EXPECT_EQ(PointersShown().back(), c.pointer);
        EXPECT_EQ(Rows(listA), c.source);
        EXPECT_EQ(Rows(listB), c.target);
        EXPECT_EQ(Selected(listB), c.targetSelected);
        if (c.mode != ROW_DROP_DISCARD) {
            EXPECT_EQ(Handle(listB, 1), 101u);
        }
        ASSERT_FALSE(g_queries.empty());
        EXPECT_EQ(g_queries.back(), std::make_pair(kListB, listA));
    }
}

TEST_F(RowDragTest, ContextMenusTellTheOwnerTheRowOrNone) {
    Fill(listA, 3);
    // A button 2 click without movement asks for the context menu and does not start a drag. The
    // owner is told the row, or LIT_NONE below the last row and in an empty list.
    TestClick(listA, 50, RowY(listA, 1, height, true), 2);
    TestClick(listA, 50, 10, 2); // below the last row
    Fill(listB, 0);
    TestClick(listB, 50, RowY(listB, 0, height, false), 2);
    EXPECT_EQ(g_contextRows, (std::vector<std::pair<ULONG, LONG>>{
                                 {kListA, 1}, {kListA, LIT_NONE}, {kListB, LIT_NONE}}));
    EXPECT_TRUE(Beeps().empty());
}

// Rows beyond 65,536: the row dragged is the one shown, text and handle, and
// the context menu names its row whole.
TEST_F(RowDragTest, RowsBeyond65536AreDraggedAndNamedWhole) {
    // Cut to 16 bits, row 70,000 would become 4,464, a row that also exists. An index shortened
    // anywhere on the way would therefore show up as the wrong text and handle.
    constexpr int kRows = 70010;
    constexpr LONG kRow = 70000;
    Fill(listA, kRows);
    Fill(listB, 2);
    WinSendMsg(listA, LM_SETTOPINDEX, MPFROMLONG(kRow), nullptr);
    ASSERT_EQ(Top(listA), kRow);
    TestPump();
    g_answers[kListB] = Accept(ROW_DROP_COPY);
    // DragTo counts rows as shown, so 0 is the top row, which is row 70,000 after the scrolling
    // above.
    DragTo(listA, 0, listB, 100, RowY(listB, 0, height, true));
    EXPECT_EQ(Rows(listB), (std::vector<std::string>{"Row 0", "Row 70000", "Row 1"}));
    EXPECT_EQ(Handle(listB, 1), 100u + kRow);
    g_contextRows.clear();
    TestClick(listA, 50, RowY(listA, 1, height, true), 2);
    // The second row shown is row 70,001. Shortened to 16 bits it would be reported as 4,465.
    EXPECT_EQ(g_contextRows, (std::vector<std::pair<ULONG, LONG>>{{kListA, kRow + 1}}));
}

TEST_F(RowDragTest, ADragStartedWhereThereIsNoRowBeepsAndDoesNotCapture) {
    Fill(listB, 0);
    TestDrag(listB, 30, RowY(listB, 0, height, false), 120, 20, 2);
    Fill(listA, 3);
    // The press at height 20 is below the three rows, and the drop is aimed at a real row. Nothing
    // may move, because the drag never had a row to carry.
    TestDrag(listA, 30, 20, 120, RowY(listA, 0, height, false), 2);
    TestPump();
    // One beep at 440 for the empty list and one for the space below the rows; the 700 of a drop
    // on the row's own place is a different signal.
    EXPECT_EQ(Beeps(), (std::vector<ULONG>{440, 440}));
    EXPECT_EQ(Rows(listA), Named({0, 1, 2}));
    EXPECT_TRUE(Selected(listA).empty());
    EXPECT_EQ(WinQueryCapture(HWND_DESKTOP), NULLHANDLE);
}

TEST_F(RowDragTest, ASecondDragGestureEndsTheDragWithoutADrop) {
    Fill(listA, 5);
    TestMouseDown(listA, 30, RowY(listA, 2, height, false), 2);
    TestMouseMove(listA, 45, RowY(listA, 2, height, false), 2);
    // The capture shows that the drag is under way, so the check for no capture further down
    // proves that the second gesture ended it.
    EXPECT_EQ(WinQueryCapture(HWND_DESKTOP), listA);
    TestMouseDown(listA, 45, RowY(listA, 2, height, false), 2);
    TestMouseMove(listA, 45, RowY(listA, 0, height, true), 2);
    EXPECT_EQ(WinQueryCapture(HWND_DESKTOP), NULLHANDLE);
    // The button is released over another row, where a live drag would have moved row 2 behind row
    // 0. The unchanged order shows that no drop was made.
    TestMouseUp(listA, 45, RowY(listA, 0, height, true), 2);
    TestPump();
    EXPECT_EQ(Rows(listA), Named({0, 1, 2, 3, 4}));
}

TEST_F(RowDragTest, DestroyingTheListDuringADragReleasesTheCaptureAndTheTimer) {
    Fill(listA, 5);
    TestMouseDown(listA, 30, RowY(listA, 2, height, false), 2);
    TestMouseMove(listA, 45, RowY(listA, 2, height, false), 2);
    // The drag is moved onto another row first, so the list is destroyed in the middle of a drag
    // whose drop would be accepted.
    TestMouseMove(listA, 45, RowY(listA, 0, height, false), 2);
    ASSERT_EQ(WinQueryCapture(HWND_DESKTOP), listA);
    EXPECT_EQ(PointersShown().back(), ID_POINTER_DRAG_MOVE);
    EXPECT_TRUE(WinDestroyWindow(listA));
    EXPECT_EQ(WinQueryCapture(HWND_DESKTOP), NULLHANDLE);
    // Time moves on and the button is released over listB after the list has gone. A timer or drag
    // state left behind would have its chance to act here, on a window that no longer exists.
    TestStepClock(200);
    TestMouseUp(listB, 45, 20, 2);
    TestPump();
    EXPECT_EQ(Rows(listB), std::vector<std::string>{});
}

TEST_F(RowDragTest, InstallingTwiceKeepsOneHandlerAndAStaleWindowIsRefused) {
    // SetUp has already installed the handler on this list, so this is the second time. It still
    // reports success, and the single drag below must move the row just once.
    EXPECT_TRUE(InstallRowDragHandler(listA, NULLHANDLE));
    Fill(listA, 5);
    DragTo(listA, 2, listA, 120, RowY(listA, 0, height, true));
    EXPECT_EQ(Rows(listA), Named({0, 2, 1, 3, 4}));
    // The window is destroyed so that its handle is stale. Installing on it must return false.
    HWND gone =
        WinCreateWindow(owner, "#7", "", 0, 0, 0, 10, 10, owner, HWND_TOP, 9, nullptr, nullptr);
    WinDestroyWindow(gone);
    EXPECT_FALSE(InstallRowDragHandler(gone, NULLHANDLE));
}

} // namespace
