// The multi-column list window: creation from its record, columns as list
// boxes, the LM_ messages on whole rows, sorted insertion by column, column
// widths, and rows, selection and scrolling kept in step.
#include "tests/platform/mclb/mclb_fixture.h"

#include "platform/pm/presparams.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>

namespace {

// Drives real list windows by message and then compares two views of the same rows: the list
// window's, where a row is one text joined by the separator, and the column list boxes', where it
// is split into fields. Rows go in through Insert or InsertSorted, whose answer is the index the
// row landed at, and come back through Text, Texts and Count. Column numbers are 1-based and row
// indexes 0-based. The tests build their own windows, but within a test the steps depend on order,
// since later indexes count on earlier insertions and deletions. This array gives equal weights
// and also serves windows with fewer than nine columns.
constexpr ULONG kNine[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};

TEST_F(MclbTest, CreatesOneListBoxPerColumnOwnedByTheList) {
    HWND mclb = MakeMclb(9, kNine);
    ASSERT_NE(mclb, NULLHANDLE);
    EXPECT_EQ(TestClassName(mclb), "MCLBCls");
    for (ULONG c = 1; c <= 9; ++c) {
        HWND list = Column(mclb, c);
        ASSERT_NE(list, NULLHANDLE) << c;
        // "#7" is how the class name of the system's own list box, WC_LISTBOX, reads, so the
        // columns answer the standard LM_ messages directly.
        EXPECT_EQ(TestClassName(list), "#7");
        EXPECT_EQ(WinQueryWindow(list, QW_OWNER), mclb);
        EXPECT_TRUE(WinIsWindowVisible(list));
    }
    EXPECT_EQ(TestFindWindows("MCLBFrm", 0, mclb).size(), 1u);
    // There is one separator window per column, the last column included. How many of them show is
    // a different matter: with nine visible columns the width test below counts eight.
    EXPECT_EQ(TestFindWindows("MCLBSep", 0, mclb).size(), 9u);
    // The fonts of the record go to the title area and to every column.
    MCLBINFO fonts;
    fonts.ulColumns = 2;
    fonts.pszTitles = "A\tB";
    fonts.pszTitleFont = "12.Helv";
    fonts.pszListFont = "8.Tms Rmn";
    HWND withFonts = WinCreateWindow(owner, MCLB_CLASS, nullptr, WS_VISIBLE, 0, 0, 200, 100, owner,
                                     HWND_TOP, 3, &fonts, nullptr);
    ASSERT_NE(withFonts, NULLHANDLE);
    char font[32] = {};
    // QPF_NOINHERIT limits the query to the window's own parameters; without it a font set on an
    // owner could satisfy the check.
    WinQueryPresParam(WinWindowFromID(withFonts, MCLB_TITLEID), PP_FONTNAMESIZE, 0, nullptr,
                      sizeof font, font, QPF_NOINHERIT);
    EXPECT_STREQ(font, "12.Helv");
    for (ULONG c = 1; c <= 2; ++c) {
        // Emptied before each query, so that a query that finds nothing cannot pass on the text
        // left by the one before.
        font[0] = '\0';
        WinQueryPresParam(Column(withFonts, c), PP_FONTNAMESIZE, 0, nullptr, sizeof font, font,
                          QPF_NOINHERIT);
        EXPECT_STREQ(font, "8.Tms Rmn");
    }
    // Registering again is harmless; a bad record makes no window.
    EXPECT_TRUE(MclbRegisterClasses(hab));
    MCLBINFO bad;
    // Only the size is wrong here. Three columns are a valid count, so the refusal must come from
    // cbSize alone.
    bad.cbSize = 100;
    bad.ulColumns = 3;
    EXPECT_EQ(WinCreateWindow(owner, MCLB_CLASS, nullptr, WS_VISIBLE, 0, 0, 10, 10, owner, HWND_TOP,
                              2, &bad, nullptr),
              NULLHANDLE);
    MCLBINFO none;
    none.ulColumns = 0;
    EXPECT_EQ(WinCreateWindow(owner, MCLB_CLASS, nullptr, WS_VISIBLE, 0, 0, 10, 10, owner, HWND_TOP,
                              2, &none, nullptr),
              NULLHANDLE);
    // Without creation data there is no column count to build from, and creation fails just as it
    // does for a bad record.
    EXPECT_EQ(WinCreateWindow(owner, MCLB_CLASS, nullptr, WS_VISIBLE, 0, 0, 10, 10, owner, HWND_TOP,
                              2, nullptr, nullptr),
              NULLHANDLE);
}

TEST_F(MclbTest, RowsSplitIntoColumnsAndComeBackWhole) {
    HWND mclb = MakeMclb(3, kNine);
    EXPECT_EQ(Insert(mclb, MPFROMLONG(static_cast<ULONG>(LIT_END)), Row({"a", "b", "c"})), 0);
    // LIT_END arrives in two widths: as a long it fills mp1 with 0xFFFFFFFF, as a short it gives
    // 0x0000FFFF. Both must append. The row has one field for three columns, so the other two
    // cells become empty.
    EXPECT_EQ(Insert(mclb, MPFROMSHORT(static_cast<USHORT>(LIT_END)), Row({"d"})), 1);
    // The fourth field has no column and is dropped; row 0 later reads back as e, f, g.
    EXPECT_EQ(Insert(mclb, MPFROMLONG(0), Row({"e", "f", "g", "extra"})), 0);
    // Three rows exist at this point, so 9 lies past the end. The refused row must leave no trace,
    // which the count of 4 after one more insertion confirms.
    EXPECT_EQ(Insert(mclb, MPFROMLONG(9), Row({"x"})), LIT_ERROR);
    EXPECT_EQ(Insert(mclb, MPFROMLONG(1), ""), 1);
    EXPECT_EQ(Count(mclb), 4);
    EXPECT_EQ(Texts(Column(mclb, 1)), (std::vector<std::string>{"e", "", "a", "d"}));
    EXPECT_EQ(Texts(Column(mclb, 2)), (std::vector<std::string>{"f", "", "b", ""}));
    EXPECT_EQ(Texts(Column(mclb, 3)), (std::vector<std::string>{"g", "", "c", ""}));
    // The whole row joined with the separator; missing fields come back empty.
    EXPECT_EQ(Text(mclb, 2), Row({"a", "b", "c"}));
    EXPECT_EQ(Text(mclb, 3), Row({"d", "", ""}));
    EXPECT_EQ(Text(mclb, 0), Row({"e", "f", "g"}));
    // Separators count towards the length and the closing zero does not: three letters and two
    // separators make 5.
    EXPECT_EQ(LONGFROMMR(WinSendMsg(mclb, LM_QUERYITEMTEXTLENGTH, MPFROMLONG(2), nullptr)), 5u);
    EXPECT_EQ(static_cast<LONG>(
                  LONGFROMMR(WinSendMsg(mclb, LM_QUERYITEMTEXTLENGTH, MPFROMLONG(7), nullptr))),
              LIT_ERROR);
    // Cut to the buffer, zero included.
    EXPECT_EQ(Text(mclb, 2, 3), Row({"a"}) + kSep);
    EXPECT_EQ(Text(mclb, 9), "");

    EXPECT_TRUE(LONGFROMMR(WinSendMsg(mclb, LM_SETITEMHANDLE, MPFROMLONG(2), MPFROMLONG(77))));
    EXPECT_EQ(LONGFROMMR(WinSendMsg(mclb, LM_QUERYITEMHANDLE, MPFROMLONG(2), nullptr)), 77u);
}

TEST_F(MclbTest, DeletionKeepsEveryColumnInStep) {
    HWND mclb = MakeMclb(3, kNine);
    for (const char* r : {"a", "b", "c", "d"})
        Insert(mclb, MPFROMLONG(static_cast<ULONG>(LIT_END)), Row({r, r, r}));
    // The answer is the number of rows left, 4 - 1 = 3, not the index deleted.
    EXPECT_EQ(
        static_cast<LONG>(LONGFROMMR(WinSendMsg(mclb, LM_DELETEITEM, MPFROMLONG(1), nullptr))), 3);
    for (ULONG c = 1; c <= 3; ++c)
        EXPECT_EQ(Texts(Column(mclb, c)), (std::vector<std::string>{"a", "c", "d"})) << c;
    EXPECT_EQ(Text(mclb, 1), Row({"c", "c", "c"}));
    EXPECT_EQ(
        static_cast<LONG>(LONGFROMMR(WinSendMsg(mclb, LM_DELETEITEM, MPFROMLONG(5), nullptr))),
        LIT_ERROR);
    EXPECT_TRUE(LONGFROMMR(WinSendMsg(mclb, LM_DELETEALL, nullptr, nullptr)));
    EXPECT_EQ(Count(mclb), 0);
    for (ULONG c = 1; c <= 3; ++c)
        EXPECT_EQ(Count(Column(mclb, c)), 0);
    EXPECT_EQ(Text(mclb, 0), "");
}

// One sorting run: the rows are inserted one by one with these keys in the given 1-based column,
// and expected lists that column from top to bottom afterwards.
struct SortCase {
    const char* name;
    USHORT column;
    bool ascending;
    std::vector<std::string> keys;     // inserted in this order, in the column
    std::vector<std::string> expected; // the column's texts afterwards
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case's name in
// messages instead of a dump of the struct.
void PrintTo(const SortCase& c, std::ostream* os) {
    *os << c.name;
}

class MclbSortTest : public MclbTest, public testing::WithParamInterface<SortCase> {};

TEST_P(MclbSortTest, PlacesTheRowByItsColumnAndTheOthersFollow) {
    const SortCase& c = GetParam();
    HWND mclb = MakeMclb(9, kNine);
    int n = 0;
    for (const std::string& key : c.keys) {
        std::vector<std::string> fields(9);
        // Every cell gets a text of its own, such as r2c4 for row 2, field 4, so a cell that ended
        // up in another row would be noticed.
        for (int k = 0; k < 9; ++k)
            fields[static_cast<std::size_t>(k)] = "r" + std::to_string(n) + "c" + std::to_string(k);
        fields[c.column - 1u] = key;
        std::string row;
        for (int k = 0; k < 9; ++k)
            row += (k ? std::string(1, kSep) : "") + fields[static_cast<std::size_t>(k)];
        LONG at = InsertSorted(mclb, c.column, c.ascending, row);
        // This has to stop the test on an error code, because the next line uses the answer as a
        // row index.
        ASSERT_GE(at, 0);
        EXPECT_EQ(Text(mclb, at), row);
        ++n;
    }
    EXPECT_EQ(Texts(Column(mclb, c.column)), c.expected);
    // Every row stays whole: the other columns moved with their key.
    for (LONG i = 0; i < Count(mclb); ++i) {
        std::string row = Text(mclb, i);
        // Picks a column other than the sorted one to compare with: column 2 when sorting by
        // column 1, otherwise column 1.
        std::string first = Texts(Column(mclb, c.column == 1 ? 2 : 1))[static_cast<std::size_t>(i)];
        // The neighbour's text must sit at its own field's start in the joined row. Column 1
        // starts at 0; column 2 starts behind the first separator, so in a row beginning with
        // A.mp3 and r1c1 the separator is at 5 and r1c1 at 6.
        ASSERT_EQ(row.find(first), c.column == 1 ? row.find(kSep) + 1 : 0u) << row;
    }
}

// The expected orders are those of text, not of numbers: 1,024 comes before 10,000 because a comma
// sorts below the digit 0, and 9,999 comes last. Letter case is ignored, so A.mp3 and a.mp3 are
// equal and stay in order of arrival. Empty keys come first ascending and last descending.
INSTANTIATE_TEST_SUITE_P(
    Columns, MclbSortTest,
    testing::Values(
        SortCase{"SongAscending",
                 1,
                 true,
                 {"b.mp3", "A.mp3", "c.mp3", "a.mp3"},
                 {"A.mp3", "a.mp3", "b.mp3", "c.mp3"}},
        SortCase{
            "SongDescending", 1, false, {"b.mp3", "A.mp3", "c.mp3"}, {"c.mp3", "b.mp3", "A.mp3"}},
        SortCase{"SizeAscendingByText",
                 3,
                 true,
                 {"9,999", "10,000", "512", "1,024"},
                 {"1,024", "10,000", "512", "9,999"}},
        SortCase{"SizeDescendingByText",
                 3,
                 false,
                 {"9,999", "10,000", "512"},
                 {"9,999", "512", "10,000"}},
        SortCase{
            "YearAscending", 7, true, {"1999", "", "1987", "2001"}, {"", "1987", "1999", "2001"}},
        SortCase{"CommentDescending", 9, false, {"m", "z", "", "a"}, {"z", "m", "a", ""}}),
    [](const testing::TestParamInfo<SortCase>& info) { return info.param.name; });

TEST_F(MclbTest, SortedInsertionWithMissingFieldsAndBadColumns) {
    HWND mclb = MakeMclb(9, kNine);
    // Rows without tag fields: sorted by Artist (5) they share the empty key
    // and keep their order of arrival.
    EXPECT_EQ(InsertSorted(mclb, 5, true, Row({"one.mp3", "C:\\"})), 0);
    EXPECT_EQ(InsertSorted(mclb, 5, true, Row({"two.mp3", "C:\\"})), 1);
    EXPECT_EQ(InsertSorted(mclb, 5, true, Row({"t.mp3", "C:\\", "1", "T", "Abba"})), 2);
    // The empty Artist key goes behind the two equal ones but ahead of Abba, hence 2 and not 3.
    EXPECT_EQ(InsertSorted(mclb, 5, true, Row({"three.mp3"})), 2);
    EXPECT_EQ(Texts(Column(mclb, 1)),
              (std::vector<std::string>{"one.mp3", "two.mp3", "three.mp3", "t.mp3"}));
    EXPECT_EQ(Text(mclb, 2), Row({"three.mp3", "", "", "", "", "", "", "", ""}));
    // A column beyond the nine: LIT_ERROR and nothing inserted.
    EXPECT_EQ(InsertSorted(mclb, 10, true, Row({"x"})), LIT_ERROR);
    EXPECT_EQ(InsertSorted(mclb, 200, false, Row({"x"})), LIT_ERROR);
    EXPECT_EQ(Count(mclb), 4);
    // A bare LIT_SORTASCENDING sorts by the first column.
    EXPECT_EQ(Insert(mclb, MPFROMLONG(static_cast<ULONG>(LIT_SORTASCENDING)), Row({"a.mp3"})), 0);
    EXPECT_EQ(Insert(mclb, MPFROMSHORT(static_cast<USHORT>(LIT_SORTASCENDING)), Row({"zz.mp3"})),
              5);
}

TEST_F(MclbTest, RelativeWidthsShareTheWidthAndZeroHidesAColumn) {
    constexpr ULONG kTwo[9] = {1, 1, 0, 0, 0, 0, 0, 0, 0};
    HWND mclb = MakeMclb(9, kTwo, 604, 300);
    std::vector<ULONG> w = Widths(mclb, 9);
    EXPECT_EQ(w[0], 300u); // 604 less one 4-pixel separator, halved
    EXPECT_EQ(w[1], 300u);
    for (int c = 2; c < 9; ++c) {
        EXPECT_EQ(w[static_cast<std::size_t>(c)], 0u);
        EXPECT_FALSE(WinIsWindowVisible(Column(mclb, static_cast<ULONG>(c + 1))));
    }
    auto shownSeparators = [&] {
        int n = 0;
        // Hidden separators still exist as windows, so visibility has to be asked of each one.
        for (HWND sep : TestFindWindows(MCLB_SEPCLASS, 0, mclb))
            n += WinIsWindowVisible(sep) ? 1 : 0;
        return n;
    };
    EXPECT_EQ(shownSeparators(), 1);
    constexpr ULONG kTags[9] = {15, 5, 6, 10, 10, 5, 5, 5, 3};
    EXPECT_TRUE(LONGFROMMR(WinSendMsg(mclb, 4201, MPFROMP(kTags), nullptr)));
    w = Widths(mclb, 9);
    ULONG sum = 0;
    for (ULONG x : w)
        sum += x;
    // The exact sum shows that no pixel is lost to rounding: 604 less eight separators of 4 leaves
    // 572 to share among weights that add up to 64.
    EXPECT_EQ(sum, 604u - 8 * 4);
    // Widths are whole pixels, so the 15 to 5 ratio holds only nearly: 572 * 15 / 64 is about 134
    // and 572 * 5 / 64 about 44.7.
    EXPECT_NEAR(static_cast<double>(w[0]) / w[1], 3.0, 0.1);
    for (ULONG c = 1; c <= 9; ++c)
        EXPECT_TRUE(WinIsWindowVisible(Column(mclb, c)));
    EXPECT_EQ(shownSeparators(), 8);
    // Column 2 starts right of column 1 and its separator.
    SWP first, second;
    WinQueryWindowPos(Column(mclb, 1), &first);
    WinQueryWindowPos(Column(mclb, 2), &second);
    EXPECT_EQ(first.x, 0);
    EXPECT_EQ(second.x, static_cast<LONG>(w[0]) + 4);
    // All weights zero: no column shows.
    constexpr ULONG kNone[9] = {};
    EXPECT_TRUE(LONGFROMMR(WinSendMsg(mclb, MCLB_SETCOLSIZES, MPFROMP(kNone), nullptr)));
    for (ULONG c = 1; c <= 9; ++c)
        EXPECT_FALSE(WinIsWindowVisible(Column(mclb, c)));
    EXPECT_EQ(shownSeparators(), 0);
    // A null weight array is answered with FALSE, unlike an array of zeros, which is valid and
    // hides the columns.
    EXPECT_FALSE(LONGFROMMR(WinSendMsg(mclb, MCLB_SETCOLSIZES, nullptr, nullptr)));
}

TEST_F(MclbTest, ThousandsOfSortedRowsStayOrderedAndWhole) {
    HWND mclb = MakeMclb(3, kNine);
    // The fixed seed gives the same keys and deletions on each run, so a failure can be repeated.
    std::mt19937 random(11);
    std::vector<std::string> keys;
    for (int i = 0; i < 3000; ++i) {
        std::string key = "k" + std::to_string(random() % 100000);
        keys.push_back(key);
        ASSERT_GE(InsertSorted(mclb, 2, false, Row({("s" + key).c_str(), key.c_str(), "x"})), 0);
    }
    // The plain byte order of std::greater agrees with the window's order because the keys hold
    // only a small k and digits. Keys may repeat, but rows with the same key are identical, so
    // their order among themselves cannot show.
    std::sort(keys.begin(), keys.end(), std::greater<>());
    EXPECT_EQ(Texts(Column(mclb, 2)), keys);
    std::vector<std::string> songs = Texts(Column(mclb, 1));
    for (std::size_t i = 0; i < keys.size(); ++i)
        ASSERT_EQ(songs[i], "s" + keys[i]) << i;
    // The divisor is the number of rows still there, 3000 at first and 1001 at the last step, so
    // the index always names an existing row.
    for (int i = 0; i < 2000; ++i)
        WinSendMsg(mclb, LM_DELETEITEM, MPFROMLONG(static_cast<ULONG>(random() % (3000 - i))),
                   nullptr);
    std::vector<std::string> left = Texts(Column(mclb, 2));
    ASSERT_EQ(left.size(), 1000u);
    EXPECT_TRUE(std::is_sorted(left.begin(), left.end(), std::greater<>()));
    songs = Texts(Column(mclb, 1));
    for (std::size_t i = 0; i < left.size(); ++i)
        ASSERT_EQ(Text(mclb, static_cast<LONG>(i)), Row({songs[i].c_str(), left[i].c_str(), "x"}));
}

// The list box takes mp1 values 0xFFFC..0xFFFF for LIT_ values; the rows
// there are still reached whole, in every column.
TEST_F(MclbTest, RowsFrom65532OnAreReachedLikeAnyOther) {
    HWND mclb = MakeMclb(3, kNine);
    // Seven digits with leading zeros make text order equal to number order. Rows use the even
    // numbers 2 * i, which leaves an odd key free between any two neighbours.
    auto key = [](LONG i) {
        char text[16];
        std::snprintf(text, sizeof text, "k%07d", static_cast<int>(i));
        return std::string(text);
    };
    constexpr LONG kRows = 65560;
    for (LONG i = 0; i < kRows; ++i) {
        std::string k = key(2 * i);
        ASSERT_EQ(Insert(mclb, MPFROMLONG(static_cast<ULONG>(LIT_END)), Row({k.c_str(), "b", "c"})),
                  i);
    }
    auto columnText = [&](ULONG column, LONG index) { return Text(Column(mclb, column), index); };
    for (LONG i : {65531, 65532, 65533, 65534, 65535})
        for (ULONG c = 1; c <= 3; ++c)
            ASSERT_EQ(columnText(c, i), c == 1 ? key(2 * i) : c == 2 ? "b" : "c") << i;
    // A sorted row that belongs at 65,533.
    std::string k = key(2 * 65533 - 1);
    // The key is k0131065, between k0131064 at row 65,532 and k0131066 at row 65,533, so the new
    // row takes index 65,533. That is 0xFFFD, one of the values the list box would read as a LIT_
    // code.
    EXPECT_EQ(InsertSorted(mclb, 1, true, Row({k.c_str(), "new", "row"})), 65533);
    EXPECT_EQ(columnText(1, 65533), k);
    EXPECT_EQ(columnText(2, 65533), "new");
    EXPECT_EQ(columnText(3, 65534), "c");
    EXPECT_EQ(Count(Column(mclb, 3)), kRows + 1);
    // Handles, selection, top row and deletion there.
    EXPECT_TRUE(LONGFROMMR(WinSendMsg(mclb, LM_SETITEMHANDLE, MPFROMLONG(65533), MPFROMLONG(5))));
    EXPECT_EQ(LONGFROMMR(WinSendMsg(mclb, LM_QUERYITEMHANDLE, MPFROMLONG(65533), nullptr)), 5u);
    EXPECT_TRUE(LONGFROMMR(WinSendMsg(mclb, LM_SELECTITEM, MPFROMLONG(65534), MPFROMLONG(TRUE))));
    for (ULONG c = 1; c <= 3; ++c)
        EXPECT_EQ(static_cast<LONG>(
                      LONGFROMMR(WinSendMsg(Column(mclb, c), LM_QUERYSELECTION,
                                            MPFROMLONG(static_cast<ULONG>(LIT_FIRST)), nullptr))),
                  65534)
            << c;
    // The search starts behind the row given, and the only selected row is 65,534 itself, so
    // nothing is found.
    EXPECT_EQ(static_cast<LONG>(
                  LONGFROMMR(WinSendMsg(mclb, LM_QUERYSELECTION, MPFROMLONG(65534), nullptr))),
              LIT_NONE);
    EXPECT_TRUE(LONGFROMMR(WinSendMsg(mclb, LM_SETTOPINDEX, MPFROMLONG(65533), nullptr)));
    for (ULONG c = 1; c <= 3; ++c)
        EXPECT_EQ(Top(Column(mclb, c)), 65533) << c;
    EXPECT_EQ(
        static_cast<LONG>(LONGFROMMR(WinSendMsg(mclb, LM_DELETEITEM, MPFROMLONG(65533), nullptr))),
        kRows);
    for (ULONG c = 1; c <= 3; ++c)
        EXPECT_EQ(Count(Column(mclb, c)), kRows) << c;
    // With the inserted row gone, the row it had pushed down to 65,534 is back at its old index.
    EXPECT_EQ(columnText(1, 65533), key(2 * 65533));
    EXPECT_EQ(Text(mclb, 65533), Row({key(2 * 65533).c_str(), "b", "c"}));
    // Rows beyond 65,535, which LM_QUERYITEMTEXT cannot name, read whole.
    char buffer[32];
    MCLBTEXT text{sizeof buffer, buffer};
    // The eight characters of the key, two separators, b and c make 12; the closing zero is not
    // counted.
    EXPECT_EQ(LONGFROMMR(WinSendMsg(mclb, MCLB_QUERYROWTEXT, MPFROMLONG(kRows - 1), &text)), 12u);
    EXPECT_EQ(std::string(buffer), Row({key(2 * (kRows - 1)).c_str(), "b", "c"}));
    MCLBTEXT small{5, buffer};
    // A buffer of 5 holds four characters and the zero. Row 65,540 begins with k0131080, so k013
    // is what fits, and the answer is the length copied rather than the full length.
    EXPECT_EQ(LONGFROMMR(WinSendMsg(mclb, MCLB_QUERYROWTEXT, MPFROMLONG(65540), &small)), 4u);
    EXPECT_STREQ(buffer, "k013");
    // kRows is one past the last index, and such a row gives 0 rather than an error code.
    EXPECT_EQ(LONGFROMMR(WinSendMsg(mclb, MCLB_QUERYROWTEXT, MPFROMLONG(kRows), &text)), 0u);
    EXPECT_EQ(LONGFROMMR(WinSendMsg(mclb, MCLB_QUERYROWTEXT, MPFROMLONG(1), nullptr)), 0u);
    // The list box's call reads the list window's rows the same way.
    char whole[32];
    EXPECT_EQ(WinQueryLboxItemText(mclb, kRows - 1, whole, sizeof whole), 12);
    EXPECT_EQ(std::string(whole), Row({key(2 * (kRows - 1)).c_str(), "b", "c"}));
    EXPECT_EQ(WinQueryLboxItemText(mclb, kRows, whole, sizeof whole), 0);
    EXPECT_STREQ(whole, "");
    EXPECT_EQ(static_cast<LONG>(
                  LONGFROMMR(WinSendMsg(Column(mclb, 1), LM_QUERYSELECTION,
                                        MPFROMLONG(static_cast<ULONG>(LIT_FIRST)), nullptr))),
              65533); // the selected row moved up with the others
}

// The list box reads insertion places whose low half is 0xFFFD..0xFFFF as
// LIT_ values at any height; a sorted row that belongs at 131,069 still
// lands there in every column.
TEST_F(MclbTest, ASortedRowLandsAt131069InEveryColumn) {
    HWND mclb = MakeMclb(2, kNine);
    auto key = [](LONG i) {
        char text[16];
        std::snprintf(text, sizeof text, "k%07d", static_cast<int>(i));
        return std::string(text);
    };
    // This is 0x20000 rows, enough for the place tested below to be an ordinary one in the middle,
    // with three rows behind it.
    constexpr LONG kRows = 131072;
    for (LONG i = 0; i < kRows; ++i)
        ASSERT_EQ(
            Insert(mclb, MPFROMLONG(static_cast<ULONG>(LIT_END)), Row({key(2 * i).c_str(), "b"})),
            i);
    constexpr LONG kAt = 0x1FFFD;
    std::string k = key(2 * kAt - 1);
    // The key k0262137 falls between k0262136 at 131,068 and k0262138 at 131,069, so the row
    // belongs at 0x1FFFD, whose low half is 0xFFFD.
    EXPECT_EQ(InsertSorted(mclb, 1, true, Row({k.c_str(), "new"})), kAt);
    char text[32];
    for (ULONG c = 1; c <= 2; ++c) {
        EXPECT_EQ(Count(Column(mclb, c)), kRows + 1) << c;
        WinQueryLboxItemText(Column(mclb, c), kAt, text, sizeof text);
        EXPECT_STREQ(text, c == 1 ? k.c_str() : "new") << c;
        // The row formerly at this place must have moved down by one in both columns, which shows
        // an insertion and not an overwrite.
        WinQueryLboxItemText(Column(mclb, c), kAt + 1, text, sizeof text);
        EXPECT_STREQ(text, c == 1 ? key(2 * kAt).c_str() : "b") << c;
    }
    WinQueryLboxItemText(mclb, kAt, text, sizeof text);
    EXPECT_EQ(std::string(text), Row({k.c_str(), "new"}));
}

} // namespace
