// The search window through the test desktop: its frame and drive menus,
// drive searches with their progress and end, stop and close while busy,
// refusals, the menus' enabling rules, the context menu and playing a row,
// removing rows, the settings and the column widths.
#include "tests/support/started_threads.h"
#include "tests/ui/search/search_fixture.h"

#include "core/app_state.h"
#include "platform/pm/bitmap.h"
#include "platform/pm/dialog.h"
#include "platform/pm/pointer.h"
#include "tests/support/scripted_engine.h"

#include <filesystem>
#include <map>

namespace {

// The expected numbers rest on a screen of 1024 by 768, so that is asserted first. Two thirds in
// whole numbers give 682 by 512, which leaves the corner at 171, 128.
TEST_F(SearchWindowTest, OpensCentredAtTwoThirdsOfTheScreen) {
    ASSERT_EQ(WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN), 1024);
    ASSERT_EQ(WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN), 768);
    Open();
    SWP pos;
    ASSERT_TRUE(WinQueryWindowPos(frame, &pos));
    EXPECT_EQ(pos.cx, 682);
    EXPECT_EQ(pos.cy, 512);
    EXPECT_EQ(pos.x, (1024 - 682) / 2);
    EXPECT_EQ(pos.y, (768 - 512) / 2);
    EXPECT_TRUE(WinIsWindowVisible(frame));
    EXPECT_EQ(Title(), "Tarvine - Search/Edit");
    EXPECT_EQ(TestClassName(list), "MCLBCls");
    EXPECT_EQ(SearchStartDirectory.Get(), "D:");
    HWND systemMenu = WinWindowFromID(frame, FID_SYSMENU);
    // Minimize and Hide must be gone from the system menu while Close stays, as the window is
    // closed from there.
    for (USHORT gone : {SC_MINIMIZE, SC_HIDE})
        EXPECT_FALSE(WinSendMsg(systemMenu, MM_ISITEMVALID, MPFROM2SHORT(gone, TRUE), nullptr));
    EXPECT_TRUE(WinSendMsg(systemMenu, MM_ISITEMVALID, MPFROM2SHORT(SC_CLOSE, TRUE), nullptr));
    // The list fills the client.
    SWP client_pos, list_pos;
    WinQueryWindowPos(client, &client_pos);
    WinQueryWindowPos(list, &list_pos);
    EXPECT_EQ(list_pos.cx, client_pos.cx);
    EXPECT_EQ(list_pos.cy, client_pos.cy);
}

TEST_F(SearchWindowTest, DriveButtonsAndDriveItemsForTheDrivesPresent) {
    Open();
    std::vector<TestMenuItem> bar = TestMenuItems(Bar());
    ASSERT_EQ(bar.size(), 4u);
    // A drive's menu id is its letter's place in the alphabet: C is 3, D is 4 and Z is 26. The
    // same ids serve the bar's buttons and the popup's drive items, and are sent as WM_COMMAND ids
    // in later tests.
    const USHORT ids[] = {3, 4, 26};
    for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(bar[k].id, ids[k]);
        EXPECT_TRUE(bar[k].style & MIS_BITMAP);
    }
    EXPECT_EQ(bar[3].id, IDM_FIND_OPTIONS);
    EXPECT_EQ(bar[3].text, "~Options");
    EXPECT_TRUE(WinIsWindowVisible(Bar()));
    // The temporary folders have no volume label: the letter, a colon, a blank.
    std::vector<TestMenuItem> drives = DriveItems();
    ASSERT_EQ(drives.size(), 3u);
    const char* texts[] = {"C: ", "D: ", "Z: "};
    for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(drives[k].id, ids[k]);
        EXPECT_EQ(drives[k].text, texts[k]);
    }
    // The buttons show the letters on bitmaps as high as a menu.
    for (USHORT id : ids) {
        MENUITEM item;
        ASSERT_TRUE(WinSendMsg(Bar(), MM_QUERYITEM, MPFROM2SHORT(id, FALSE), &item));
        BITMAPINFOHEADER info{};
        // For an item with MIS_BITMAP, hItem holds the bitmap's handle, which is what the size is
        // read from.
        ASSERT_TRUE(GpiQueryBitmapParameters(item.hItem, &info)) << id;
        EXPECT_EQ(static_cast<LONG>(info.cx), WinQuerySysValue(HWND_DESKTOP, SV_CYMENU)) << id;
    }
}

TEST_F(SearchWindowTest, ChoosingADriveButtonSearchesItAndReportsTheEnd) {
    // The first argument picks the drive by position among the three: 0 is C, 1 is D and 2 is Z.
    // The files cover the root, nested folders, an extension in capitals and one file that must
    // not be listed.
    MakeFile(2, "a.mp3");
    MakeFile(2, "music/b.MP3");
    MakeFile(2, "music/rock/c.mp3");
    MakeFile(2, "notes.txt");
    Open();
    ASSERT_TRUE(TestPickMenuItem(Bar(), 26));
    TestPump();
    ASSERT_TRUE(WaitUntilListed());
    EXPECT_EQ(Count(), 3);
    EXPECT_EQ(LastSearchDrive.Get(), "Z");
    EXPECT_EQ(Title(), "Z:\\ - 3 MP3 files found.");
    EXPECT_TRUE(PointerShown(ID_POINTER_SEARCH));
    // Keyed by song name, so the test doesn't depend on the order of the rows. Field 1 is the song
    // and field 2 its location.
    std::map<std::string, std::string> found;
    for (LONG i = 0; i < Count(); ++i)
        found[Field(i, 1)] = Field(i, 2);
    EXPECT_EQ(found["a.mp3"], "Z:\\");
    EXPECT_EQ(found["b.MP3"], "Z:\\music\\");
    EXPECT_EQ(found["c.mp3"], "Z:\\music\\rock\\");
    // The end beeps (the window is still busy when told) before the box.
    std::vector<ShownBox> shown = Boxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].caption, "Tarvine - Information");
    EXPECT_EQ(shown[0].kind, MessageBoxKind::Information);
    EXPECT_EQ(shown[0].beepsBefore, 1u);
    EXPECT_EQ(Beeps1750(), 1u);
    EXPECT_EQ(SearchStop.load(), 0u);
}

TEST_F(SearchWindowTest, ChoosingADriveItemOfThePopupSearchesItToo) {
    MakeFile(1, "d.mp3");
    Open();
    // The second argument is the mouse button; button 2 brings up the context menu, even with no
    // rows to click on.
    ClickRow(0, 2); // over the empty list
    TestPump();
    ASSERT_EQ(TestOpenMenu(), Popup());
    ASSERT_TRUE(TestPickMenuItem(Popup(), 4));
    TestPump();
    ASSERT_TRUE(WaitUntilListed());
    ASSERT_EQ(Count(), 1);
    // The literal is split after \x02 because D is a hex digit and would be read as part of the
    // escape. Nine characters are compared: five of the song, the separator and three of the
    // location. What follows in the row is left open.
    EXPECT_EQ(Row(0).substr(0, 9), "d.mp3\x02"
                                   "D:\\");
    EXPECT_EQ(LastSearchDrive.Get(), "D");
}

TEST_F(SearchWindowTest, StopEndsTheSearchAtOnce) {
    for (int i = 0; i < 30; ++i)
        MakeFile(2, Numbered("s", i, ".mp3"));
    Open();
    // The search thread waits for this thread to take its first message.
    WinSendMsg(client, WM_COMMAND, MPFROMSHORT(26), nullptr);
    ASSERT_EQ(SearchBusy.load(), 1u);
    // Sent rather than posted, and with no pump since the search began, so the stop arrives before
    // this thread has taken any message from the search thread.
    WinSendMsg(client, WM_COMMAND, MPFROMSHORT(IDM_FIND_BAR_STOP), nullptr);
    EXPECT_EQ(SearchStop.load(), 1u);
    ASSERT_TRUE(WaitUntilListed());
    // At most the one file already on its way may be listed, out of thirty. A stopped search still
    // ends in the usual way, with its count in the title.
    EXPECT_LE(Count(), 1);
    EXPECT_EQ(Title(), "Z:\\ - " + std::to_string(Count()) + " MP3 files found.");
}

TEST_F(SearchWindowTest, CloseWhileBusyBeepsAndStaysAndASecondCloseDestroys) {
    for (int i = 0; i < 5; ++i)
        MakeFile(2, Numbered("s", i, ".mp3"));
    Open();
    WinSendMsg(client, WM_COMMAND, MPFROMSHORT(26), nullptr);
    ASSERT_EQ(SearchBusy.load(), 1u);
    // Both logs are emptied after the search has started, so that the beep and the pointers found
    // below belong to the close.
    ClearBeepLog();
    TestClearPointerLog();
    WinSendMsg(frame, WM_CLOSE, nullptr, nullptr);
    EXPECT_TRUE(WinIsWindow(hab, frame));
    EXPECT_EQ(Beeps1750(), 1u);
    EXPECT_TRUE(PointerShown(ID_POINTER_REFUSE));
    EXPECT_TRUE(PointerShown(ID_POINTER_WAIT));
    EXPECT_EQ(SearchStop.load(), 1u);
    // The refused close has asked the search to stop. Only after it has ended can the next close
    // destroy the window.
    ASSERT_TRUE(WaitUntilListed());
    EXPECT_TRUE(WinIsWindow(hab, frame));
    // Closed from the system menu as a user would.
    TestDoubleClick(WinWindowFromID(frame, FID_SYSMENU), 4, 4);
    ASSERT_TRUE(WaitFor([&] { return !WinIsWindow(hab, frame); }));
    // The popup must go with the window, and its handle must read as null afterwards.
    EXPECT_EQ(SearchPopupMenu(), NULLHANDLE);
    EXPECT_TRUE(TestFindWindows(WC_FIND_FILE).empty());
}

TEST_F(SearchWindowTest, EveryCommandWhileBusyBeepsAndADriveCommandEndsThere) {
    for (int i = 0; i < 5; ++i)
        MakeFile(2, Numbered("s", i, ".mp3"));
    // The decoy for command 3: if the busy window took up drive C after all, this song would turn
    // up among the rows.
    MakeFile(0, "other.mp3");
    Open();
    WinSendMsg(client, WM_COMMAND, MPFROMSHORT(26), nullptr);
    ASSERT_EQ(SearchBusy.load(), 1u);
    ClearBeepLog();
    const USHORT commands[] = {3, IDM_FIND_REMOVE, IDM_FIND_BAR_REMOVE, IDM_FIND_PLAY,
                               IDM_FIND_STOP};
    for (USHORT id : commands)
        WinSendMsg(client, WM_COMMAND, MPFROMSHORT(id), nullptr);
    // One beep for each command, five in all, and the stop command is no exception.
    EXPECT_EQ(Beeps1750(), std::size(commands));
    EXPECT_EQ(LastSearchDrive.Get(), "Z"); // drive C: was not taken up
    ASSERT_TRUE(WaitUntilListed());
    for (LONG i = 0; i < Count(); ++i)
        EXPECT_NE(Field(i, 1), "other.mp3");
}

// The disabled items of a menu, by id.
std::map<USHORT, bool> Disabled(HWND menu) {
    // Enabled items get an entry too, with false. Looking up an id that isn't in the menu also
    // gives false, the same answer as for an enabled item.
    std::map<USHORT, bool> states;
    for (const TestMenuItem& item : TestMenuItems(menu))
        states[item.id] = item.disabled;
    return states;
}

TEST_F(SearchWindowTest, EnablingRulesOfThePopupAndTheOptionsMenu) {
    Open();
    // Idle, no rows.
    ClickRow(0, 2);
    TestPump();
    ASSERT_EQ(TestOpenMenu(), Popup());
    auto states = Disabled(Popup());
    EXPECT_FALSE(states[IDM_FIND_SETTINGS]);
    EXPECT_FALSE(states[IDM_FIND_LOAD_LIST]);
    EXPECT_FALSE(states[IDM_FIND_STOP]);
    // Saving needs at least one row, Remove and Play need a selected one, and Stop, Load List and
    // Settings need neither.
    EXPECT_TRUE(states[IDM_FIND_SAVE_LIST]);
    EXPECT_TRUE(states[IDM_FIND_REMOVE]);
    EXPECT_TRUE(states[IDM_FIND_PLAY]);
    TestMenuPressKey(VK_ESC);
    TestPump();

    // Rows, none selected: Save List, but not Remove or Play.
    AddRow("a.mp3", "D:\\");
    AddRow("b.mp3", "D:\\");
    ASSERT_TRUE(TestPickMenuItem(Bar(), IDM_FIND_OPTIONS));
    TestPump();
    HWND options = Submenu(Bar(), IDM_FIND_OPTIONS);
    states = Disabled(options);
    EXPECT_FALSE(states[IDM_FIND_BAR_SAVE_LIST]);
    EXPECT_FALSE(states[IDM_FIND_BAR_SETTINGS]);
    EXPECT_FALSE(states[IDM_FIND_BAR_STOP]);
    EXPECT_TRUE(states[IDM_FIND_BAR_REMOVE]);
    // The first Escape closes the Options submenu and the second leaves the menu bar.
    TestMenuPressKey(VK_ESC);
    TestMenuPressKey(VK_ESC);
    TestPump();

    // Busy with a row selected: the readers and the settings are disabled,
    // Remove is enabled.
    ClickRow(1);
    // Set by hand, with no search running, so the rules can be read at leisure. No search will end
    // and clear it, so the test puts it back to 0 itself.
    SearchBusy = 1;
    ASSERT_TRUE(TestPickMenuItem(Bar(), IDM_FIND_OPTIONS));
    TestPump();
    states = Disabled(options);
    EXPECT_TRUE(states[IDM_FIND_BAR_SAVE_LIST]);
    EXPECT_TRUE(states[IDM_FIND_BAR_SETTINGS]);
    EXPECT_FALSE(states[IDM_FIND_BAR_REMOVE]);
    EXPECT_FALSE(states[IDM_FIND_BAR_STOP]);
    TestMenuPressKey(VK_ESC);
    TestMenuPressKey(VK_ESC);
    TestPump();
    ClickRow(0, 2);
    TestPump();
    ASSERT_EQ(TestOpenMenu(), Popup());
    states = Disabled(Popup());
    EXPECT_TRUE(states[IDM_FIND_LOAD_LIST]);
    EXPECT_TRUE(states[IDM_FIND_SAVE_LIST]);
    EXPECT_TRUE(states[IDM_FIND_SETTINGS]);
    // Enabled doesn't mean quietly accepted: sent while the window is busy, Remove and Play beep
    // like the other commands.
    EXPECT_FALSE(states[IDM_FIND_REMOVE]);
    EXPECT_FALSE(states[IDM_FIND_PLAY]);
    EXPECT_FALSE(states[IDM_FIND_STOP]);
    TestMenuPressKey(VK_ESC);
    TestPump();
    SearchBusy = 0;
}

// Songs on drive D: that exist, for the play tests.
class SearchPlayTest : public SearchWindowTest {
  protected:
    void SetUp() override {
        SearchWindowTest::SetUp();
        ASSERT_TRUE(engine.Running());
        // Marks the engine as started, with the scripted engine standing in for it, so that the
        // commands to play can be read back from it.
        appState.engineStarted = 1;
        for (const char* name : {"one.mp3", "two.mp3", "three.mp3"})
            MakeFile(1, std::string("music/") + name);
    }
    void TearDown() override {
        // A song may still be on its way to the engine when a test ends. Resetting appState before
        // playStarting is back at 0 would change it under that work.
        WaitFor([] { return appState.playStarting.load() == 0; });
        ResetAppState();
        SearchWindowTest::TearDown();
    }
    // The songs the engine was told to play.
    std::vector<std::string> Shouted() {
        std::vector<std::string> songs;
        for (const std::string& command : engine.CommandTexts())
            if (command.rfind("*shout ", 0) == 0)
                songs.push_back(command.substr(7));
        return songs;
    }
    ScriptedEngine engine;
};

TEST_F(SearchPlayTest, PlaySongPlaysTheRowUnderThePointerNotTheSelection) {
    Open();
    AddRow("one.mp3", "D:\\music\\");
    AddRow("two.mp3", "D:\\music\\");
    AddRow("three.mp3", "D:\\music\\");
    ClickRow(0);
    // Row 0 is already selected when row 2 gets the context click. Playing the first selected row
    // would give one.mp3, so the expected three.mp3 can come only from the row under the pointer.
    ClickRow(2, 2);
    TestPump();
    EXPECT_EQ(SearchContextRow(), 2);
    EXPECT_EQ(Selected(), (std::vector<LONG>{0, 2})); // added to the selection
    ASSERT_EQ(TestOpenMenu(), Popup());
    ASSERT_TRUE(TestPickMenuItem(Popup(), IDM_FIND_PLAY));
    TestPump();
    ASSERT_TRUE(WaitFor([&] { return !Shouted().empty(); }));
    EXPECT_EQ(Shouted(), (std::vector<std::string>{"D:\\music\\three.mp3"}));
    EXPECT_TRUE(PointerShown(ID_POINTER_WAIT));
}

TEST_F(SearchPlayTest, ContextMenuBelowTheLastRowHasNoRowAndPlaySongRefuses) {
    Open();
    AddRow("one.mp3", "D:\\music\\");
    AddRow("two.mp3", "D:\\music\\");
    ClickRow(1);
    ClickRow(5, 2); // below the last row
    TestPump();
    EXPECT_EQ(SearchContextRow(), LIT_NONE);
    EXPECT_EQ(Selected(), (std::vector<LONG>{1}));
    ASSERT_EQ(TestOpenMenu(), Popup());
    EXPECT_FALSE(Disabled(Popup())[IDM_FIND_PLAY]); // a row is selected
    TestClearPointerLog();
    std::uint64_t before = ClockNowMs();
    // The two probes give thread ids from before and after the pick, and so mark off the threads
    // started between them.
    TID threadsBefore = ProbeThreadId();
    ASSERT_TRUE(TestPickMenuItem(Popup(), IDM_FIND_PLAY));
    TestPump();
    EXPECT_TRUE(PointerShown(ID_POINTER_REFUSE));
    // The refusal pointer stays for a while: at least 500 ms pass on the clock before the pump
    // returns.
    EXPECT_GE(ClockNowMs() - before, 500u);
    // Whatever the pick started has ended: nothing was played.
    TID threadsAfter = ProbeThreadId();
    // An empty list of songs proves nothing while a thread could still send one, so those threads
    // must have ended first.
    ASSERT_TRUE(WaitFor([&] { return ThreadsEndedBetween(threadsBefore, threadsAfter); }));
    EXPECT_TRUE(Shouted().empty());
}

TEST_F(SearchPlayTest, EnterOnARowPlaysItAndAMissingFileIsRefused) {
    Open();
    AddRow("two.mp3", "D:\\music\\");
    AddRow("gone.mp3", "D:\\music\\");
    // A double click on a row counts as Enter in a PM list, and it selects the row as well.
    TestDoubleClick(Column(), 10, RowY(0));
    TestPump();
    ASSERT_TRUE(WaitFor([&] { return !Shouted().empty(); }));
    EXPECT_EQ(Shouted(), (std::vector<std::string>{"D:\\music\\two.mp3"}));
    // Waits for the first play to finish starting, so that the second attempt is refused for its
    // missing file and not for a play still under way.
    WaitFor([] { return appState.playStarting.load() == 0; });

    ClickRow(0); // leave only the missing one selected
    TestClearPointerLog();
    TestDoubleClick(Column(), 10, RowY(1));
    TestPump();
    EXPECT_TRUE(PointerShown(ID_POINTER_REFUSE));
    // The count is still the one from the first row, so the missing file sent nothing to the
    // engine.
    EXPECT_EQ(Shouted().size(), 1u);
}

TEST_F(SearchPlayTest, ARowOfTwoHundredFiftyNineCharactersPlaysItsWholePath) {
    // D:\ + 200 + \ + 54 = a path of 258 characters; with the separator
    // the row holds the 259 the window reads.
    const std::string directory(200, 'd');
    const std::string song = std::string(50, 's') + ".mp3";
    MakeFile(1, directory + "/" + song);
    const std::string location = "D:\\" + directory + "\\";
    // In the row the song comes first: 54 characters, the separator, then 204 of location, 259
    // together. The assertion keeps the test at this limit if the names are changed.
    ASSERT_EQ(song.size() + 1 + location.size(), 259u);
    Open();
    AddRow(song, location);
    TestDoubleClick(Column(), 10, RowY(0));
    TestPump();
    ASSERT_TRUE(WaitFor([&] { return !Shouted().empty(); }));
    EXPECT_EQ(Shouted(), (std::vector<std::string>{location + song}));
}

// A list beyond 65,536 rows: Enter plays row 70,000's own song, the context
// menu names row 70,001, and Remove takes out those two rows, not the rows
// 65,536 below them.
TEST_F(SearchPlayTest, RowsBeyond65536ArePlayedNamedAndRemovedWhole) {
    Open();
    constexpr LONG kRows = 70010;
    constexpr LONG kRow = 70000;
    for (LONG i = 0; i < kRows; ++i) {
        // Row 70,000 and row 70,000 - 65,536 = 4,464 both name songs that exist. An index cut to
        // 16 bits would therefore play one.mp3, and the test would see the wrong song instead of a
        // refusal.
        if (i == kRow)
            AddRow("three.mp3", "D:\\music\\");
        else if (i == kRow - 65536)
            AddRow("one.mp3", "D:\\music\\");
        else
            AddRow("song " + std::to_string(i) + ".mp3", "D:\\x\\");
    }
    ASSERT_EQ(Count(), kRows);
    // Scrolls the row to the top of the list so that a click at its position falls inside the
    // window.
    WinSendMsg(list, LM_SETTOPINDEX, MPFROMLONG(kRow), nullptr);
    TestPump();
    TestDoubleClick(Column(), 10, RowY(kRow));
    TestPump();
    ASSERT_TRUE(WaitFor([&] { return !Shouted().empty(); }));
    EXPECT_EQ(Shouted(), (std::vector<std::string>{"D:\\music\\three.mp3"}));
    WaitFor([] { return appState.playStarting.load() == 0; });

    // Row 70,000 is still selected from the double click and the context click adds row 70,001, so
    // Remove has two rows to take.
    ClickRow(kRow + 1, 2);
    TestPump();
    EXPECT_EQ(SearchContextRow(), kRow + 1);
    ASSERT_EQ(TestOpenMenu(), Popup());
    ASSERT_TRUE(TestPickMenuItem(Popup(), IDM_FIND_REMOVE));
    TestPump();
    ASSERT_EQ(Count(), kRows - 2);
    EXPECT_EQ(Field(kRow - 1, 1), "song 69999.mp3");
    // Rows 70,000 and 70,001 are gone and the later ones moved up by two, so the old row 70,002
    // now stands at 70,000. Rows 4,464 and 4,465 must be where they were.
    EXPECT_EQ(Field(kRow, 1), "song 70002.mp3");
    EXPECT_EQ(Field(kRow - 65536, 1), "one.mp3");
    EXPECT_EQ(Field(kRow - 65535, 1), "song 4465.mp3");
}

TEST_F(SearchWindowTest, RemoveDeletesEverySelectedRow) {
    Open();
    for (const char* song : {"a.mp3", "b.mp3", "c.mp3", "d.mp3"})
        AddRow(song, "D:\\");
    // Each click adds a row and leaves the earlier ones selected. The gap at row 1 matters:
    // deleting at 0, 2 and 3 in that order without allowing for the shift would take a and d and
    // leave both b and c.
    ClickRow(0);
    ClickRow(2);
    ClickRow(3);
    ASSERT_EQ(Selected(), (std::vector<LONG>{0, 2, 3}));
    ASSERT_TRUE(TestPickMenuItem(Bar(), IDM_FIND_OPTIONS));
    TestPump();
    ASSERT_TRUE(TestPickMenuItem(Submenu(Bar(), IDM_FIND_OPTIONS), IDM_FIND_BAR_REMOVE));
    TestPump();
    ASSERT_EQ(Count(), 1);
    EXPECT_EQ(Field(0, 1), "b.mp3");
}

// Pixel widths of the nine columns.
std::vector<ULONG> ColumnWidths(HWND list) {
    // The list writes one width for each column into the array, so it needs room for all nine.
    std::vector<ULONG> widths(9);
    WinSendMsg(list, MCLB_QUERYCOLSIZES, MPFROMP(widths.data()), nullptr);
    return widths;
}

TEST_F(SearchWindowTest, SettingsOkSetsTagWidthsAndCancelSetsThemAfresh) {
    Open();
    std::vector<ULONG> plain = ColumnWidths(list);
    EXPECT_GT(plain[0], 0u);
    EXPECT_GT(plain[1], 0u);
    for (std::size_t i = 2; i < 9; ++i)
        EXPECT_EQ(plain[i], 0u) << i;

    // Widths changed by hand; Cancel changes no setting but lays out again.
    const ULONG equal[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
    WinSendMsg(list, MCLB_SETCOLSIZES, MPFROMP(equal), nullptr);
    // The fifth column is hidden in the plain layout. Showing it first makes the return to the
    // plain widths visible.
    ASSERT_GT(ColumnWidths(list)[4], 0u);
    // Queued before the menu is picked, because the dialog opens and closes within the pump that
    // handles the command.
    TestQueueDialogAction(ID_SEARCH_SETTINGS_DIALOG,
                          [](HWND dialog) { TestPressDialogButton(dialog, DID_CANCEL); });
    ASSERT_TRUE(TestPickMenuItem(Bar(), IDM_FIND_OPTIONS));
    TestPump();
    ASSERT_TRUE(TestPickMenuItem(Submenu(Bar(), IDM_FIND_OPTIONS), IDM_FIND_BAR_SETTINGS));
    TestPump();
    EXPECT_EQ(ColumnWidths(list), plain);
    EXPECT_EQ(ReadTagsInSearch.load(), 0u);

    // OK with Tagdata: the tag widths, every column shown.
    TestQueueDialogAction(ID_SEARCH_SETTINGS_DIALOG, [](HWND dialog) {
        WinCheckButton(dialog, ID_TAGDATA, 1);
        TestPressDialogButton(dialog, DID_OK);
    });
    // The second round goes through the popup, so both ways to the settings are covered.
    ClickRow(0, 2);
    TestPump();
    ASSERT_TRUE(TestPickMenuItem(Popup(), IDM_FIND_SETTINGS));
    TestPump();
    EXPECT_EQ(ReadTagsInSearch.load(), 1u);
    std::vector<ULONG> tags = ColumnWidths(list);
    for (std::size_t i = 0; i < 9; ++i)
        EXPECT_GT(tags[i], 0u) << i;
    EXPECT_GT(tags[0], tags[1]); // Song 15 against Location 5
}

TEST_F(SearchWindowTest, ActivationSetsTheColumnWidthsAfresh) {
    Open();
    std::vector<ULONG> plain = ColumnWidths(list);
    // The user drags the separator right of Song; another window then
    // takes the focus, and the widths are the plain ones again.
    HWND separator = WinWindowFromID(list, MCLB_SEPID);
    ASSERT_NE(separator, NULLHANDLE);
    // Dragging to the left narrows Song, the first column, which the assertion below confirms
    // before the focus moves.
    TestDrag(separator, 1, 20, -100, 20);
    TestPump();
    ASSERT_LT(ColumnWidths(list)[0], plain[0]);
    // The widths are set afresh when the window loses the focus as well as when it gains it; the
    // second half of the test checks the other direction.
    WinSetFocus(HWND_DESKTOP, owner);
    TestPump();
    EXPECT_EQ(ColumnWidths(list), plain);
    // Changed again, they last until the window is activated.
    const ULONG equal[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
    WinSendMsg(list, MCLB_SETCOLSIZES, MPFROMP(equal), nullptr);
    ASSERT_NE(ColumnWidths(list), plain);
    WinSetFocus(HWND_DESKTOP, frame);
    TestPump();
    EXPECT_EQ(ColumnWidths(list), plain);
}

TEST_F(SearchWindowTest, CreationClearsConcatenateAndStopButKeepsTheOtherSettings) {
    // All four get values other than zero before the window opens, so that a cleared setting and a
    // kept one can be told apart.
    SearchConcatenate = 1;
    SearchStop = 1;
    ReadTagsInSearch = 1;
    SearchSortColumn = 5;
    Open();
    EXPECT_EQ(SearchConcatenate.load(), 0u);
    EXPECT_EQ(SearchStop.load(), 0u);
    EXPECT_EQ(ReadTagsInSearch.load(), 1u);
    EXPECT_EQ(SearchSortColumn.load(), 5);
}

TEST_F(SearchWindowTest, SizeAscendingPutsTenThousandBeforeNineThousand) {
    MakeFile(2, "small.mp3", 9999);
    MakeFile(2, "big.mp3", 10000);
    MakeFile(2, "mid.mp3", 50000);
    ReadTagsInSearch = 1;
    // Column 3 is Size, counted from one.
    SearchSortColumn = 3;
    Open();
    ASSERT_TRUE(TestPickMenuItem(Bar(), 26));
    TestPump();
    ASSERT_TRUE(WaitUntilListed());
    ASSERT_EQ(Count(), 3);
    // Sizes are ordered as the text shown, not as numbers: "10,000" comes before "50,000" and both
    // before "9,999", because 1, 5 and 9 are compared first.
    EXPECT_EQ(Field(0, 3), "10,000");
    EXPECT_EQ(Field(1, 3), "50,000");
    EXPECT_EQ(Field(2, 3), "9,999");
}

TEST_F(SearchWindowTest, ConcatenateKeepsTheRowsOfBothDrives) {
    MakeFile(0, "c.mp3");
    MakeFile(1, "d.mp3");
    SearchConcatenate = 1; // cleared again by the window's creation
    Open();
    SearchConcatenate = 1;
    ASSERT_TRUE(TestPickMenuItem(Bar(), 3));
    TestPump();
    ASSERT_TRUE(WaitUntilListed());
    {
        // Drops what the first search reported, so that the second starts with no boxes. The lock
        // is needed because boxes is shared with the code that records them.
        std::lock_guard guard(boxLock);
        boxes.clear();
    }
    ASSERT_TRUE(TestPickMenuItem(Bar(), 4));
    TestPump();
    ASSERT_TRUE(WaitUntilListed());
    EXPECT_EQ(Count(), 2);
}

} // namespace

namespace {

TEST_F(SearchWindowTest, SavedListReadsBackIntoTheWindow) {
    Open();
    AddRow("a.mp3", "D:\\music\\");
    AddRow("b.mp3", "D:\\");
    MakeFile(1, "music/a.mp3");
    MakeFile(1, "b.mp3");
    TestQueueFileDialogAnswer("D:\\saved.lst");
    ASSERT_TRUE(TestPickMenuItem(Bar(), IDM_FIND_OPTIONS));
    TestPump();
    ASSERT_TRUE(TestPickMenuItem(Submenu(Bar(), IDM_FIND_OPTIONS), IDM_FIND_BAR_SAVE_LIST));
    TestPump();
    // The file holds one full path to a line, location and song joined, and the last line ends in
    // a carriage return and line feed too. roots[1] is the host folder behind drive D.
    EXPECT_EQ(ReadHostFile(roots[1] + "/saved.lst"), "D:\\music\\a.mp3\r\nD:\\b.mp3\r\n");

    // Empties the list, so that the two rows counted below can only have come from the file.
    WinSendMsg(list, LM_DELETEALL, nullptr, nullptr);
    TestQueueFileDialogAnswer("D:\\saved.lst");
    ClickRow(0, 2);
    TestPump();
    ASSERT_TRUE(TestPickMenuItem(Popup(), IDM_FIND_LOAD_LIST));
    TestPump();
    ASSERT_TRUE(WaitUntilListed());
    ASSERT_EQ(Count(), 2);
    EXPECT_EQ(Field(0, 1), "a.mp3");
    EXPECT_EQ(Field(1, 1), "b.mp3");
    EXPECT_EQ(Title(), "D:\\saved.lst - 2 Entries Listed");
    std::vector<FileDialogRecord> dialogs = TestFileDialogLog();
    ASSERT_EQ(dialogs.size(), 2u);
    EXPECT_EQ(dialogs[0].title, "Save As");
    EXPECT_EQ(dialogs[1].title, "Open MP3 SongList");
}

TEST_F(SearchWindowTest, ADraggedRowMovesWithinTheList) {
    Open();
    for (const char* song : {"a.mp3", "b.mp3", "c.mp3", "d.mp3", "e.mp3"})
        AddRow(song, "D:\\");
    // The third row onto the lower half of the first.
    LONG lowerHalfOfFirst = RowY(0) - RowHeight() / 4;
    TestDrag(Column(), 10, RowY(2), 10, lowerHalfOfFirst, 2);
    TestPump();
    ASSERT_EQ(Count(), 5);
    std::vector<std::string> songs;
    for (LONG i = 0; i < 5; ++i)
        songs.push_back(Field(i, 1));
    EXPECT_EQ(songs, (std::vector<std::string>{"a.mp3", "c.mp3", "b.mp3", "d.mp3", "e.mp3"}));
    EXPECT_EQ(Selected(), (std::vector<LONG>{1}));
}

} // namespace

namespace {

// A window procedure is a plain function with no room for a test's own data, so the recorded
// titles and the procedure to pass on to are kept outside the test.
std::vector<std::string> g_titles;
PFNWP g_titleProc = nullptr;

MRESULT EXPENTRY RecordTitles(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_SETWINDOWPARAMS) {
        auto* params = static_cast<const WNDPARAMS*>(mp1);
        // The text counts only if WPM_TEXT is set, as the same message can carry other parameters.
        // Its length comes from cchText.
        if (params && (params->fsStatus & WPM_TEXT) && params->pszText)
            g_titles.emplace_back(params->pszText, params->cchText);
    }
    // Every message goes on to the earlier procedure, so the title bar behaves as usual while it
    // is watched.
    return g_titleProc(hwnd, msg, mp1, mp2);
}

TEST_F(SearchWindowTest, TheTitleBarFollowsTheSearch) {
    MakeFile(2, "music/song.mp3");
    Open();
    g_titles.clear();
    g_titleProc = WinSubclassWindow(WinWindowFromID(frame, FID_TITLEBAR), RecordTitles);
    ASSERT_TRUE(TestPickMenuItem(Bar(), 26));
    TestPump();
    ASSERT_TRUE(WaitUntilListed());
    auto shown = [&](const std::string& text) {
        return std::find(g_titles.begin(), g_titles.end(), text) != g_titles.end();
    };
    // While searching, the title names first the folder's pattern and then the file, with no
    // backslash after the colon. These titles are soon replaced, which is why they are recorded as
    // they pass and not read at the end.
    EXPECT_TRUE(shown("Z:music\\*.mp3"));
    EXPECT_TRUE(shown("Z:music\\song.mp3"));
    ASSERT_FALSE(g_titles.empty());
    EXPECT_EQ(g_titles.back(), "Z:\\ - 1 MP3 files found.");
    EXPECT_EQ(Title(), "Z:\\ - 1 MP3 files found.");
}

TEST_F(SearchWindowTest, ADriveWhoseRootIsGoneIsPassedOverSilently) {
    Open();
    // Removed after the window has opened, so the button for Z is already in the bar and can still
    // be picked.
    std::filesystem::remove_all(roots[2]);
    ClearBeepLog();
    ASSERT_TRUE(TestPickMenuItem(Bar(), 26));
    TestPump();
    // Checked straight after the pump with no wait, since no search may have begun. The drive is
    // remembered all the same.
    EXPECT_EQ(SearchBusy.load(), 0u);
    EXPECT_EQ(LastSearchDrive.Get(), "Z");
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(Beeps1750(), 0u);
    EXPECT_EQ(Title(), "Tarvine - Search/Edit");
}

TEST_F(SearchWindowTest, ThePopupOpensItsDriveSubmenuOnHoverAndTheTitleBarGrabs) {
    Open();
    ClickRow(0, 2);
    TestPump();
    ASSERT_EQ(TestOpenMenu(), Popup());
    ASSERT_TRUE(TestHoverMenuItem(Popup(), IDM_FIND_DRIVE));
    TestPump();
    std::vector<HWND> open = TestOpenMenus();
    // The popup comes first and the submenu second, opened by hovering alone. Each of the two
    // Escapes below closes one of them.
    ASSERT_EQ(open.size(), 2u);
    EXPECT_EQ(open[1], Submenu(Popup(), IDM_FIND_DRIVE));
    TestMenuPressKey(VK_ESC);
    TestMenuPressKey(VK_ESC);
    TestPump();

    TestClearPointerLog();
    TestMouseMove(WinWindowFromID(frame, FID_TITLEBAR), 40, 5);
    EXPECT_TRUE(PointerShown(ID_POINTER_OPEN_HAND));
}

} // namespace

namespace {

TEST_F(SearchWindowTest, ClosingWhileTheDrivesAreListedLeavesTheNextOpeningItsOwnDrives) {
    stepper.reset(); // the clock stands: the drive thread waits in its first pause
    ASSERT_EQ(SearchWindow(owner, "D:\\"), 1);
    // The window found by class is the client, so its parent is the frame that WM_CLOSE has to go
    // to.
    HWND first = WinQueryWindow(TestFindWindows(WC_FIND_FILE).front(), QW_PARENT);
    // Waits until a thread really sleeps on the clock, so that the close falls within the listing
    // of the drives.
    ASSERT_TRUE(WaitFor([] { return ClockSleeperCount() > 0; }));
    WinSendMsg(first, WM_CLOSE, nullptr, nullptr);
    ASSERT_FALSE(WinIsWindow(hab, first));
    // Sets the clock going again, for the first window's thread as well as for the second
    // window's.
    stepper = std::make_unique<SleepStepper>(50);
    Open();
    TestStepClock(500); // the first thread has long gone through its drives
    TestPump();
    // Three drives, and three buttons with Options in the bar. If the first thread added its
    // drives to the new window's menus, there would be more.
    EXPECT_EQ(DriveItems().size(), 3u);
    EXPECT_EQ(TestMenuItems(Bar()).size(), 4u);
}

} // namespace
