// The multi-column list as a user works it: clicks in any column select the
// row in every column, scrolling moves every column, separators dragged
// with the mouse change widths, gestures reach a subclass of the list
// window, and presentation parameters reach the columns.
#include "tests/platform/mclb/mclb_fixture.h"

#include "platform/pm/presparams.h"

namespace {

constexpr ULONG kThree[3] = {1, 1, 1};
constexpr LONG kRowHeight = 20;

class MclbInputTest : public MclbTest {
  protected:
    HWND MakeFilled(LONG rows, ULONG style = LS_MULTIPLESEL) {
        HWND mclb = MakeMclb(3, kThree, 600, 300, style);
        WinSendMsg(mclb, LM_SETITEMHEIGHT, MPFROMLONG(kRowHeight), nullptr);
        for (LONG i = 0; i < rows; ++i) {
            std::string n = std::to_string(i);
            Insert(mclb, MPFROMLONG(static_cast<ULONG>(LIT_END)),
                   Row({("a" + n).c_str(), ("b" + n).c_str(), ("c" + n).c_str()}));
        }
        Controls().clear();
        return mclb;
    }
    // A point inside row `index` of a column list, left of any scroll bar.
    static POINTL RowPoint(HWND list, LONG index) {
        SWP swp;
        WinQueryWindowPos(list, &swp);
        return POINTL{10, swp.cy - 1 - (index - Top(list)) * kRowHeight - kRowHeight / 2};
    }
    void ClickRow(HWND mclb, ULONG column, LONG index) {
        POINTL p = RowPoint(Column(mclb, column), index);
        ASSERT_TRUE(TestClick(Column(mclb, column), p.x, p.y));
    }
    static std::vector<USHORT> CodesFor(ULONG id) {
        std::vector<USHORT> out;
        for (auto [from, code] : Controls())
            if (from == id)
                out.push_back(code);
        return out;
    }
};

TEST_F(MclbInputTest, AClickInAnyColumnSelectsTheRowInEveryColumn) {
    HWND mclb = MakeFilled(10);
    ClickRow(mclb, 3, 2);
    ClickRow(mclb, 1, 5);
    for (ULONG c = 1; c <= 3; ++c)
        EXPECT_EQ(Selected(Column(mclb, c)), (std::vector<LONG>{2, 5})) << c;
    EXPECT_EQ(Selected(mclb), (std::vector<LONG>{2, 5}));
    ClickRow(mclb, 2, 2); // multiple selection: a second click deselects
    for (ULONG c = 1; c <= 3; ++c)
        EXPECT_EQ(Selected(Column(mclb, c)), (std::vector<LONG>{5})) << c;
    // The owner hears each change once, from the list window's id.
    EXPECT_EQ(CodesFor(kMclbId), (std::vector<USHORT>{LN_SELECT, LN_SELECT, LN_SELECT}));
    EXPECT_EQ(Controls().size(), CodesFor(kMclbId).size());

    Controls().clear();
    EXPECT_TRUE(LONGFROMMR(WinSendMsg(mclb, LM_SELECTITEM, MPFROMLONG(7), MPFROMLONG(TRUE))));
    EXPECT_TRUE(LONGFROMMR(WinSendMsg(mclb, LM_SELECTITEM, MPFROMLONG(static_cast<ULONG>(LIT_NONE)),
                                      MPFROMLONG(FALSE))));
    for (ULONG c = 1; c <= 3; ++c)
        EXPECT_TRUE(Selected(Column(mclb, c)).empty()) << c;
    EXPECT_EQ(CodesFor(kMclbId), (std::vector<USHORT>{LN_SELECT, LN_SELECT}));
    EXPECT_FALSE(LONGFROMMR(WinSendMsg(mclb, LM_SELECTITEM, MPFROMLONG(40), MPFROMLONG(TRUE))));
}

TEST_F(MclbInputTest, SingleSelectionMovesInEveryColumn) {
    HWND mclb = MakeFilled(10, 0);
    ClickRow(mclb, 2, 3);
    ClickRow(mclb, 3, 6);
    for (ULONG c = 1; c <= 3; ++c)
        EXPECT_EQ(Selected(Column(mclb, c)), (std::vector<LONG>{6})) << c;
}

TEST_F(MclbInputTest, DoubleClickAndEnterReachTheOwnerAsLnEnter) {
    HWND mclb = MakeFilled(10);
    POINTL p = RowPoint(Column(mclb, 2), 4);
    TestDoubleClick(Column(mclb, 2), p.x, p.y);
    TestPressKey(Column(mclb, 3), VK_NEWLINE);
    std::vector<USHORT> codes = CodesFor(kMclbId);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), LN_ENTER), 2);
    EXPECT_EQ(Selected(mclb), (std::vector<LONG>{4}));
}

TEST_F(MclbInputTest, ScrollingAnyColumnScrollsThemAll) {
    HWND mclb = MakeFilled(100);
    // Page down on the one scroll bar showing, the last column's.
    HWND last = Column(mclb, 3);
    SWP swp;
    WinQueryWindowPos(last, &swp);
    ASSERT_TRUE(TestClick(last, swp.cx - 5, 5));
    LONG top = Top(last);
    EXPECT_GT(top, 0);
    for (ULONG c = 1; c <= 3; ++c)
        EXPECT_EQ(Top(Column(mclb, c)), top) << c;
    EXPECT_EQ(Top(mclb), top);
    // Keys in the first column scroll the others along.
    WinSetFocus(HWND_DESKTOP, Column(mclb, 1));
    TestPressKey(Column(mclb, 1), VK_HOME);
    for (ULONG c = 1; c <= 3; ++c)
        EXPECT_EQ(Top(Column(mclb, c)), 0) << c;
    TestPressKey(Column(mclb, 1), VK_END);
    EXPECT_GT(Top(Column(mclb, 1)), 50);
    for (ULONG c = 2; c <= 3; ++c)
        EXPECT_EQ(Top(Column(mclb, c)), Top(Column(mclb, 1))) << c;
    // And the list window's own LM_SETTOPINDEX.
    EXPECT_TRUE(LONGFROMMR(WinSendMsg(mclb, LM_SETTOPINDEX, MPFROMLONG(30), nullptr)));
    for (ULONG c = 1; c <= 3; ++c)
        EXPECT_EQ(Top(Column(mclb, c)), 30) << c;
    // A click on a scrolled row selects that row everywhere.
    ClickRow(mclb, 2, 32);
    EXPECT_EQ(Selected(Column(mclb, 1)), (std::vector<LONG>{32}));
    // Deleting rows keeps the tops equal.
    for (int i = 0; i < 80; ++i)
        WinSendMsg(mclb, LM_DELETEITEM, MPFROMLONG(0), nullptr);
    for (ULONG c = 2; c <= 3; ++c)
        EXPECT_EQ(Top(Column(mclb, c)), Top(Column(mclb, 1))) << c;
}

TEST_F(MclbInputTest, DraggingASeparatorMovesWidthBetweenItsTwoColumns) {
    HWND mclb = MakeFilled(5);
    std::vector<ULONG> before = Widths(mclb, 3);
    HWND sep = WinWindowFromID(mclb, MCLB_SEPID); // right of column 1
    ASSERT_TRUE(WinIsWindowVisible(sep));
    SWP swp;
    WinQueryWindowPos(sep, &swp);
    EXPECT_EQ(swp.x, static_cast<LONG>(before[0]));
    ASSERT_TRUE(TestDrag(sep, 2, 100, 62, 100));
    std::vector<ULONG> after = Widths(mclb, 3);
    EXPECT_EQ(after[0], before[0] + 60);
    EXPECT_EQ(after[1], before[1] - 60);
    EXPECT_EQ(after[2], before[2]);
    SWP list2;
    WinQueryWindowPos(Column(mclb, 2), &list2);
    EXPECT_EQ(list2.x, static_cast<LONG>(after[0]) + 4);
    // Dragged far to the left the column keeps a sliver; the release ends
    // the drag, so later movement changes nothing.
    WinQueryWindowPos(sep, &swp);
    ASSERT_TRUE(TestDrag(sep, 2, 100, -1000, 100));
    after = Widths(mclb, 3);
    EXPECT_EQ(after[0], 2u);
    EXPECT_EQ(after[0] + after[1], before[0] + before[1]);
    TestMouseMove(Column(mclb, 2), 100, 100);
    EXPECT_EQ(Widths(mclb, 3), after);
    EXPECT_EQ(WinQueryCapture(HWND_DESKTOP), NULLHANDLE);
    // Pressed, moved with the button held (through the title area and over
    // the next column), released: the width follows the pointer.
    WinQueryWindowPos(sep, &swp);
    ASSERT_TRUE(TestMouseDown(sep, 1, 100));
    EXPECT_EQ(WinQueryCapture(HWND_DESKTOP), sep);
    // Points in the list window's space: the separator moves meanwhile.
    TestMouseMove(mclb, swp.x + 41, 290, 1);
    TestMouseMove(mclb, swp.x + 81, 150, 1);
    TestMouseUp(mclb, swp.x + 81, 150);
    EXPECT_EQ(WinQueryCapture(HWND_DESKTOP), NULLHANDLE);
    std::vector<ULONG> moved = Widths(mclb, 3);
    EXPECT_EQ(moved[0], after[0] + 80);
    EXPECT_EQ(moved[0] + moved[1], after[0] + after[1]);
    after = moved;
    // Sizing the window keeps the proportions the user made.
    WinSetWindowPos(mclb, NULLHANDLE, 0, 0, 1200 - 8 + 8, 300, SWP_SIZE);
    std::vector<ULONG> wide = Widths(mclb, 3);
    EXPECT_NEAR(static_cast<double>(wide[2]) / after[2], 2.0, 0.05);
}

// A subclass of the list window, as a row-drag handler lays over it.
std::vector<std::pair<ULONG, POINTL>> g_gestures;
std::vector<POINTL> g_moves;
PFNWP g_mclbProc = nullptr;

MRESULT EXPENTRY GestureSubclass(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_BEGINDRAG || msg == WM_ENDDRAG || msg == WM_CONTEXTMENU) {
        g_gestures.emplace_back(msg, POINTL{static_cast<SHORT>(SHORT1FROMMP(mp1)),
                                            static_cast<SHORT>(SHORT2FROMMP(mp1))});
        return MRFROMLONG(msg == WM_CONTEXTMENU ? 55 : TRUE);
    }
    if (msg == WM_MOUSEMOVE)
        g_moves.push_back(
            POINTL{static_cast<SHORT>(SHORT1FROMMP(mp1)), static_cast<SHORT>(SHORT2FROMMP(mp1))});
    return g_mclbProc(hwnd, msg, mp1, mp2);
}

TEST_F(MclbInputTest, GesturesOfTheColumnsReachASubclassOfTheListWindow) {
    HWND mclb = MakeFilled(10);
    g_gestures.clear();
    g_mclbProc = WinSubclassWindow(mclb, GestureSubclass);
    ASSERT_NE(g_mclbProc, nullptr);
    HWND column2 = Column(mclb, 2);
    SWP swp;
    WinQueryWindowPos(column2, &swp);
    TestClick(column2, 30, 40, 2);
    // A button-2 drag from column 3 to column 2: begin and end come through.
    SWP swp3;
    WinQueryWindowPos(Column(mclb, 3), &swp3);
    TestDrag(Column(mclb, 3), 20, 100, swp.x + 7 - swp3.x, 100, 2);
    ASSERT_GE(g_gestures.size(), 3u);
    EXPECT_EQ(g_gestures[0].first, WM_CONTEXTMENU);
    EXPECT_EQ(g_gestures[0].second.x, swp.x + 30); // mapped into the list window
    EXPECT_EQ(g_gestures[0].second.y, swp.y + 40);
    auto begin = std::find_if(g_gestures.begin(), g_gestures.end(),
                              [](const auto& g) { return g.first == WM_BEGINDRAG; });
    ASSERT_NE(begin, g_gestures.end());
    EXPECT_EQ(begin->second.x, swp3.x + 20);
    EXPECT_EQ(begin->second.y, swp3.y + 100);
    EXPECT_EQ(g_gestures.back().first, WM_ENDDRAG);
    EXPECT_EQ(g_gestures.back().second.x, swp.x + 7);
    EXPECT_EQ(g_gestures.back().second.y, swp.y + 100);
    // While the list window holds the capture, movement over a column
    // reaches it too, in its own coordinates.
    g_moves.clear();
    WinSetCapture(HWND_DESKTOP, mclb);
    TestMouseMove(column2, 30, 40);
    WinSendMsg(column2, WM_MOUSEMOVE, MPFROM2SHORT(5, 6), nullptr);
    WinSetCapture(HWND_DESKTOP, NULLHANDLE);
    TestMouseMove(column2, 31, 40);
    ASSERT_EQ(g_moves.size(), 2u);
    EXPECT_EQ(g_moves[0].x, swp.x + 30);
    EXPECT_EQ(g_moves[1].x, swp.x + 5);
    EXPECT_EQ(g_moves[1].y, swp.y + 6);
    // The list window's answer goes back to the column's sender.
    EXPECT_EQ(LONGFROMMR(WinSendMsg(column2, WM_CONTEXTMENU, MPFROM2SHORT(1, 1), nullptr)), 55u);
    WinSubclassWindow(mclb, g_mclbProc);
}

TEST_F(MclbInputTest, PresentationParametersOfTheListWindowReachTheColumns) {
    HWND mclb = MakeFilled(3);
    LONG back = 0x101010, fore = 0x00FF00, hiBack = 0x3232FF, hiFore = 0xFFFFFF;
    WinSetPresParam(mclb, PP_BACKGROUNDCOLOR, sizeof back, &back);
    WinSetPresParam(mclb, PP_FOREGROUNDCOLOR, sizeof fore, &fore);
    WinSetPresParam(mclb, PP_HILITEBACKGROUNDCOLOR, sizeof hiBack, &hiBack);
    WinSetPresParam(mclb, PP_HILITEFOREGROUNDCOLOR, sizeof hiFore, &hiFore);
    char font[] = "12.Helv";
    WinSetPresParam(mclb, PP_FONTNAMESIZE, sizeof font, font);
    for (ULONG c = 1; c <= 3; ++c) {
        HWND list = Column(mclb, c);
        LONG got = 0;
        EXPECT_EQ(WinQueryPresParam(list, PP_BACKGROUNDCOLOR, 0, nullptr, sizeof got, &got,
                                    QPF_NOINHERIT),
                  sizeof got);
        EXPECT_EQ(got, back);
        char name[32] = {};
        EXPECT_GT(
            WinQueryPresParam(list, PP_FONTNAMESIZE, 0, nullptr, sizeof name, name, QPF_NOINHERIT),
            0u);
        EXPECT_STREQ(name, "12.Helv");
    }
    ClickRow(mclb, 1, 1);
    TestPump();
    HWND list = Column(mclb, 2);
    POINTL selected = RowPoint(list, 1);
    POINTL plain = RowPoint(list, 2);
    EXPECT_EQ(TestWindowPixel(list, selected.x - 8, selected.y), hiBack);
    EXPECT_EQ(TestWindowPixel(list, plain.x - 8, plain.y), back);
    // The title area keeps the title colours of the record.
    HWND title = WinWindowFromID(mclb, MCLB_TITLEID);
    EXPECT_EQ(TestWindowPixel(title, 1, 1), 0xFFFF00);
    // Each shown column's title is written in the title text colour over
    // its own span.
    SWP bar;
    WinQueryWindowPos(title, &bar);
    std::vector<ULONG> widths = Widths(mclb, 3);
    LONG x0 = 0;
    for (ULONG c = 0; c < 3; ++c) {
        int ink = 0;
        for (LONG x = x0; x < x0 + static_cast<LONG>(widths[c]); ++x)
            for (LONG y = 0; y < bar.cy; ++y)
                ink += (TestWindowPixel(title, x, y) >> 16) < 0x80 ? 1 : 0; // dark on yellow
        EXPECT_GT(ink, 10) << c;
        x0 += static_cast<LONG>(widths[c]) + 4;
    }
}

TEST_F(MclbInputTest, TheFocusGoesToTheFirstColumn) {
    HWND mclb = MakeFilled(3);
    WinSetFocus(HWND_DESKTOP, mclb);
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), Column(mclb, 1));
}

} // namespace
