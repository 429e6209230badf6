// The search settings dialog through the test desktop: what its first
// opening shows, a tag column checking Tagdata, OK storing the settings and
// Cancel leaving them alone.
#include "platform/pm/controls.h"
#include "platform/pm/dialog.h"
#include "platform/pm/frame.h"
#include "platform/pm/menu.h"
#include "platform/pm/pmgpi.h"
#include "platform/pm/pmwin.h"
#include "platform/pm/testdesk.h"
#include "platform/pm/testdesk_dialog.h"
#include "playlist/search_state.h"
#include "resources/mp3dlg.h"
#include "resources/program_resources.h"
#include "tests/platform/pm/pm_fixture.h"
#include "ui/search/search_settings_dialog.h"

#include <string>
#include <vector>

namespace {

// Settings such as SearchSortColumn and the queue of dialog actions outlive a test, so both are
// cleared before and after each one. A test sets what it needs, hands Run a function that works
// inside the open dialog, and then checks the values it copied out or the stored settings.
class SearchSettingsTest : public PmTest {
  protected:
    void SetUp() override {
        PmTest::SetUp();
        ASSERT_TRUE(RegisterProgramResources());
        ResetSearchSettings();
        TestClearDialogActions();
    }
    void TearDown() override {
        TestClearDialogActions();
        ResetSearchSettings();
        PmTest::TearDown();
    }

    // Runs the dialog; `act` runs inside it, then the button `end` is pressed.
    ULONG Run(std::function<void(HWND)> act, ULONG end) {
        // The action has to be queued before the dialog opens, because RunSearchSettingsDialog
        // returns only with the dialog's result. It holds its own copies of act and end, while the
        // tests' lambdas may capture locals by reference since Run outlasts them.
        TestQueueDialogAction(ID_SEARCH_SETTINGS_DIALOG, [act, end](HWND dialog) {
            act(dialog);
            TestPressDialogButton(dialog, end);
        });
        return RunSearchSettingsDialog(HWND_DESKTOP);
    }

    static std::vector<std::string> Items(HWND list) {
        std::vector<std::string> items;
        LONG count = LONGFROMMR(WinSendMsg(list, LM_QUERYITEMCOUNT, nullptr, nullptr));
        for (LONG i = 0; i < count; ++i) {
            char text[64] = {};
            WinSendMsg(list, LM_QUERYITEMTEXT, MPFROM2SHORT(static_cast<USHORT>(i), sizeof text),
                       MPFROMP(text));
            items.push_back(text);
        }
        return items;
    }
    static LONG Selected(HWND dialog) {
        // LIT_FIRST asks for the first selected row. The answer is zero-based, one less than the
        // value SearchSortColumn holds for the same column.
        return LONGFROMMR(WinSendDlgItemMsg(dialog, ID_SORT_COLUMN_LIST, LM_QUERYSELECTION,
                                            MPFROMSHORT(static_cast<USHORT>(LIT_FIRST)), nullptr));
    }
    // Clicks the column list's row as a user would.
    static void ClickColumn(HWND dialog, LONG row) {
        HWND list = WinWindowFromID(dialog, ID_SORT_COLUMN_LIST);
        FONTMETRICS metrics{};
        HPS hps = WinGetPS(list);
        GpiQueryFontMetrics(hps, sizeof metrics, &metrics);
        WinReleasePS(hps);
        RECTL rect;
        WinQueryWindowRect(list, &rect);
        // PM measures y upward from the bottom edge, so rows are counted down from yTop. With a
        // height of 16 and yTop at 160, row 2 is clicked at 160 - 32 - 8 = 120, its middle. This
        // holds while the list is scrolled to its top.
        LONG height = metrics.lMaxBaselineExt;
        TestClick(list, 10, rect.yTop - row * height - height / 2);
    }
    static void ClickButton(HWND dialog, ULONG id) { TestClick(WinWindowFromID(dialog, id), 4, 4); }
};

// Row of each column name in the list.
constexpr LONG kSize = 2, kArtist = 4, kYear = 6, kLocation = 1;

TEST_F(SearchSettingsTest, FirstOpeningShowsSongAscendingAndBothBoxesClear) {
    std::vector<std::string> names;
    // The starting values are ones the dialog can't give: -5 is no row and 9 is no check state. If
    // the action never ran, the checks below would fail instead of passing on defaults.
    LONG selected = -5;
    ULONG ascending = 9, descending = 9, tagdata = 9, concatenate = 9;
    std::string title;
    bool centred = false, trimmedMenu = false, clear = false;
    ULONG result = Run(
        [&](HWND dialog) {
            names = Items(WinWindowFromID(dialog, ID_SORT_COLUMN_LIST));
            selected = Selected(dialog);
            ascending = WinQueryButtonCheckstate(dialog, ID_SORT_ASCENDING);
            descending = WinQueryButtonCheckstate(dialog, ID_SORT_DESCENDING);
            tagdata = WinQueryButtonCheckstate(dialog, ID_TAGDATA);
            concatenate = WinQueryButtonCheckstate(dialog, ID_CONCATENATE);
            title = TestWindowText(WinWindowFromID(dialog, FID_TITLEBAR));
            SWP pos;
            WinQueryWindowPos(dialog, &pos);
            LONG cx = WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN);
            LONG cy = WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN);
            centred = pos.x == (cx - pos.cx) / 2 && pos.y == (cy - pos.cy) / 2;
            // The title bar covers none of the controls.
            SWP box, bar;
            WinQueryWindowPos(WinWindowFromID(dialog, ID_SORT_ORDER_GROUP), &box);
            WinQueryWindowPos(WinWindowFromID(dialog, FID_TITLEBAR), &bar);
            // With y growing upward, y + cy is the top edge of the group box, and it may touch the
            // title bar's lower edge but not pass it.
            clear = box.y + box.cy <= bar.y;
            HWND systemMenu = WinWindowFromID(dialog, FID_SYSMENU);
            // Set to true only in here, so the flag stays false if the action doesn't run. One
            // command still valid in the system menu turns it back.
            trimmedMenu = true;
            for (USHORT command : {SC_RESTORE, SC_SIZE, SC_MINIMIZE, SC_MAXIMIZE, SC_HIDE})
                if (WinSendMsg(systemMenu, MM_ISITEMVALID, MPFROM2SHORT(command, TRUE), nullptr))
                    trimmedMenu = false;
        },
        DID_CANCEL);
    EXPECT_EQ(result, DID_CANCEL);
    EXPECT_EQ(names, (std::vector<std::string>{"Song", "Location", "Size", "Title", "Artist",
                                               "Album", "Year", "Genre", "Comment"}));
    EXPECT_EQ(selected, 0);
    EXPECT_EQ(ascending, 1u);
    EXPECT_EQ(descending, 0u);
    EXPECT_EQ(tagdata, 0u);
    EXPECT_EQ(concatenate, 0u);
    EXPECT_EQ(title, "Search Settings");
    EXPECT_TRUE(centred);
    EXPECT_TRUE(trimmedMenu);
    EXPECT_TRUE(clear);
}

TEST_F(SearchSettingsTest, OpeningShowsTheSettingsInForce) {
    // Each setting gets a value other than the one the first opening shows, so a dialog that
    // ignored them would be noticed. The column number is one-based: 8 is Genre, row 7 of the
    // list.
    SearchSortColumn = 8;
    SearchSortAscending = 0;
    SearchConcatenate = 1;
    ReadTagsInSearch = 1;
    LONG selected = -5;
    ULONG ascending = 9, descending = 9, tagdata = 9, concatenate = 9;
    Run(
        [&](HWND dialog) {
            selected = Selected(dialog);
            ascending = WinQueryButtonCheckstate(dialog, ID_SORT_ASCENDING);
            descending = WinQueryButtonCheckstate(dialog, ID_SORT_DESCENDING);
            tagdata = WinQueryButtonCheckstate(dialog, ID_TAGDATA);
            concatenate = WinQueryButtonCheckstate(dialog, ID_CONCATENATE);
        },
        DID_CANCEL);
    EXPECT_EQ(selected, 7);
    EXPECT_EQ(ascending, 0u);
    EXPECT_EQ(descending, 1u);
    EXPECT_EQ(tagdata, 1u);
    EXPECT_EQ(concatenate, 1u);
}

TEST_F(SearchSettingsTest, ATagColumnChecksTagdataAndSongOrLocationLeaveIt) {
    struct Case {
        LONG row;
        ULONG tagsBefore;
        ULONG tagsAfter;
    };
    // Each case gives the row, Tagdata before the click and Tagdata after it. Location appears
    // with both states, because it must neither check the box nor clear it.
    const Case cases[] = {
        {kArtist, 0, 1},   {kSize, 0, 1}, {kYear, 0, 1},
        {kLocation, 0, 0}, {0, 0, 0},     {kLocation, 1, 1},
    };
    for (const Case& c : cases) {
        ULONG tagdata = 9;
        LONG selected = -5;
        // Every case opens a dialog of its own and cancels it, so no case stores a setting that
        // the next one would start from.
        Run(
            [&](HWND dialog) {
                // Sets the box directly, without a click, and before the column is chosen, so that
                // any later change comes from the column.
                WinCheckButton(dialog, ID_TAGDATA, c.tagsBefore);
                // Row 1 is Location, which leaves Tagdata alone. Moving to a tag column here would
                // check the box and spoil the expected 0.
                if (c.row == 0)
                    ClickColumn(dialog, 1); // move away first, so the click on Song selects anew
                ClickColumn(dialog, c.row);
                TestPump();
                selected = Selected(dialog);
                tagdata = WinQueryButtonCheckstate(dialog, ID_TAGDATA);
            },
            DID_CANCEL);
        EXPECT_EQ(selected, c.row) << c.row;
        EXPECT_EQ(tagdata, c.tagsAfter) << c.row;
    }
}

TEST_F(SearchSettingsTest, OkStoresEverySetting) {
    ULONG result = Run(
        [](HWND dialog) {
            ClickColumn(dialog, kArtist);
            ClickButton(dialog, ID_SORT_DESCENDING);
            ClickButton(dialog, ID_CONCATENATE);
            TestPump();
        },
        DID_OK);
    EXPECT_EQ(result, DID_OK);
    // Artist is row 4 of the list and is stored as 5.
    EXPECT_EQ(SearchSortColumn.load(), 5);
    EXPECT_EQ(SearchSortAscending.load(), 0u);
    EXPECT_EQ(SearchConcatenate.load(), 1u);
    // Nothing clicked Tagdata here. Choosing Artist checked it, and OK stored that state with the
    // rest.
    EXPECT_EQ(ReadTagsInSearch.load(), 1u);
}

TEST_F(SearchSettingsTest, TagdataClearedAgainAfterATagColumnStaysClear) {
    Run(
        [](HWND dialog) {
            ClickColumn(dialog, kYear);
            // The order matters: the click on Year checks the box, so this click clears it.
            // Clicked first, it would check the box and Year would leave it checked.
            ClickButton(dialog, ID_TAGDATA); // the user clears it again
            TestPump();
        },
        DID_OK);
    EXPECT_EQ(SearchSortColumn.load(), 7);
    // OK takes the box as it stands and doesn't derive it from the column again, so sorting by
    // Year with tags unread can be stored.
    EXPECT_EQ(ReadTagsInSearch.load(), 0u);
}

TEST_F(SearchSettingsTest, CancelChangesNoSetting) {
    // A value other than the 5 that Artist would store, so a Cancel that wrote the choice would
    // show. The other three settings keep what ResetSearchSettings gave them.
    SearchSortColumn = 2;
    ULONG result = Run(
        [](HWND dialog) {
            ClickColumn(dialog, kArtist);
            ClickButton(dialog, ID_SORT_DESCENDING);
            ClickButton(dialog, ID_CONCATENATE);
            TestPump();
        },
        DID_CANCEL);
    EXPECT_EQ(result, DID_CANCEL);
    EXPECT_EQ(SearchSortColumn.load(), 2);
    EXPECT_EQ(SearchSortAscending.load(), 1u);
    EXPECT_EQ(SearchConcatenate.load(), 0u);
    EXPECT_EQ(ReadTagsInSearch.load(), 0u);
}

} // namespace
