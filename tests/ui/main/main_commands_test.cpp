// The main client's commands through the test desktop on the stepped clock:
// the sequential run and its end past the last entry, random order, the
// loaded list, stop against the scripted engine, refusals with the no-entry
// pointer, recall, remove, new list, and the pop-up menu's enabling rules.
#include "core/app_state.h"
#include "core/menu_check.h"
#include "platform/dos/clock.h"
#include "platform/dos/drives.h"
#include "platform/pm/controls.h"
#include "platform/pm/frame.h"
#include "platform/pm/menu.h"
#include "platform/pm/msgbox.h"
#include "platform/pm/pmwin.h"
#include "platform/pm/testdesk.h"
#include "platform/pm/testdesk_gfx.h"
#include "platform/pm/testdesk_menu.h"
#include "platform/shell/objects.h"
#include "platform/shell/user_dirs.h"
#include "resources/mp3dlg.h"
#include "resources/program_resources.h"
#include "tests/platform/pm/pm_fixture.h"
#include "tests/support/message_box_recorder.h"
#include "tests/support/mp3_fixtures.h"
#include "tests/support/scripted_engine.h"
#include "tests/support/sleep_stepper.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/main/main_window_fixture.h"
#include "ui/controls/spiral.h"
#include "ui/controls/three_d.h"
#include "ui/main/main_subclass.h"
#include "ui/main/main_window.h"
#include "ui/main/random_play.h"
#include "ui/main/status_display.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

// The plays asked for, in order, each with its path and its row in the list, or -1 for a song that
// did not come from a row. The tests send commands to the main client and judge them by this
// record and by appState. It is global because the play handler is a plain function that cannot
// carry a test object.
std::vector<std::pair<std::string, LONG>> g_played;

// Takes the place of real playback. The path is copied into a string at once, so the entry does
// not depend on how long the caller keeps its buffer.
void RecordPlay(PCSZ path, LONG index) {
    g_played.emplace_back(path, index);
}

// Creates the main window anew for each test, with the stepped clock and the recording handler in
// place, and adds short ways to fill the lists, send a command and look for the no-entry pointer.
class MainCommandsTest : public MainWindowTest {
  protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        // Comes before the window is created, so that the window runs on the stepped clock from
        // its start.
        ClockUseStepped();
        // A fatal failure inside the call would leave only that call; the wrapper makes SetUp stop
        // too, instead of going on without a window.
        ASSERT_NO_FATAL_FAILURE(CreateMainWindow());
        // The record outlives a test, so what the one before left must go.
        g_played.clear();
        SetPlayRequestHandler(RecordPlay);
        ShowMainWindow();
    }
    void TearDown() override {
        // The handler goes first, so nothing that happens while the window is taken down is
        // recorded.
        SetPlayRequestHandler(nullptr);
        MainWindowTest::TearDown();
    }
    // Puts the same path at the end of all three lists, which must stay in step row by row.
    // Numbering starts at 0 on each call, so row i holds song i only if the lists were empty.
    void AddEntries(int n) {
        for (int i = 0; i < n; ++i) {
            std::string path = "C:\\music\\song" + std::to_string(i) + ".mp3";
            for (HWND box : {appState.playlistBox.load(), appState.pathStore.load(),
                             appState.titleStore.load()})
                WinSendMsg(box, LM_INSERTITEM, MPFROMSHORT(LIT_END), MPFROMP(path.c_str()));
        }
    }
    // The send returns after the client has handled the command, and the pump then deals with
    // messages posted meanwhile, so callers can check results at once.
    void Command(USHORT id) {
        WinSendMsg(client, WM_COMMAND, MPFROMSHORT(id), nullptr);
        TestPump();
    }
    LONG Count(HWND box) {
        return LONGFROMMR(WinSendMsg(box, LM_QUERYITEMCOUNT, nullptr, nullptr));
    }
    // Searches the whole pointer log, so a test that needs a fresh answer has to clear the log
    // first.
    bool Refused() {
        auto log = TestPointerLog();
        return std::any_of(log.begin(), log.end(), [](const PointerRecord& r) {
            return r.resourceId == ID_POINTER_REFUSE;
        });
    }
};

TEST_F(MainCommandsTest, SequentialRunPlaysInOrderAndEndsPastTheLastEntry) {
    AddEntries(3);
    for (LONG expected = 0; expected < 3; ++expected) {
        // The loop uses the button's id and the steps after it the menu's; both must drive the
        // same run.
        Command(IDB_NEXT);
        // Asserted before back(), which must not be called on an empty vector.
        ASSERT_EQ(g_played.size(), static_cast<size_t>(expected + 1));
        EXPECT_EQ(g_played.back().first, "C:\\music\\song" + std::to_string(expected) + ".mp3");
        EXPECT_EQ(g_played.back().second, expected);
        EXPECT_EQ(appState.noAutoAdvance.load(), 0u);
    }
    // Past the last entry nothing starts and the run ends.
    Command(IDM_NEXT);
    EXPECT_EQ(g_played.size(), 3u);
    EXPECT_EQ(appState.noAutoAdvance.load(), 1u);
    // The position goes back to 0 when the run ends, which is why the next command plays row 0 and
    // not the row after the last.
    EXPECT_EQ(appState.nextPosition.load(), 0);
    // The next one starts at the top again.
    Command(IDM_NEXT);
    ASSERT_EQ(g_played.size(), 4u);
    EXPECT_EQ(g_played.back().second, 0);
}

TEST_F(MainCommandsTest, ShortenedListStartsAgainFromTheTop) {
    AddEntries(2);
    // Position 5 lies beyond the two rows, as if the list had been cut meanwhile. Unlike a
    // position equal to the count, which ends the run, this one must play row 0 at once.
    appState.nextPosition = 5;
    Command(IDM_NEXT);
    ASSERT_EQ(g_played.size(), 1u);
    EXPECT_EQ(g_played[0].second, 0);
}

TEST_F(MainCommandsTest, RandomRunPicksByTheGeneratorAndEndsAfterNPlusOneSongs) {
    AddEntries(4);
    SetMenuItemChecked(appState.popupMenu.load(), IDM_RANDOM, TRUE);
    // The same seed gives the same numbers. The expected rows are drawn first, and the second
    // seeding lets the program draw the identical series.
    SeedRandomPlay(7);
    std::vector<LONG> expected;
    // Four entries mean five songs. A row is n times the drawn number over 32767: with n = 4, a
    // draw of 20000 gives 80000 / 32767 = 2.
    for (int k = 0; k < 5; ++k)
        expected.push_back(static_cast<LONG>(4u * NextRandomPlay() / 32767u));
    SeedRandomPlay(7);
    for (int k = 0; k < 5; ++k) {
        Command(IDM_NEXT);
        ASSERT_EQ(g_played.size(), static_cast<size_t>(k + 1));
        EXPECT_EQ(g_played.back().second, expected[k]);
        // The flag goes up together with the fifth song, which still plays; there is no extra
        // empty step as in the sequential run.
        EXPECT_EQ(appState.noAutoAdvance.load(), k == 4 ? 1u : 0u) << k;
    }
}

// n x r outgrows 32 bits from 131,073 entries on: the picks still reach
// the whole list.
TEST_F(MainCommandsTest, RandomPicksReachTheEndOfAVeryLongList) {
    constexpr LONG n = 200000;
    HWND list = appState.playlistBox.load();
    // Only the visible list is filled, and with empty texts, because the test compares rows and
    // not paths.
    for (LONG i = 0; i < n; ++i)
        WinSendMsg(list, LM_INSERTITEM, MPFROMSHORT(LIT_END), MPFROMP(""));
    ASSERT_EQ(Count(list), n);
    SetMenuItemChecked(appState.popupMenu.load(), IDM_RANDOM, TRUE);
    SeedRandomPlay(7);
    std::vector<LONG> expected;
    // The count is widened before the multiplication, so the expected rows are worked out in 64
    // bits.
    for (int k = 0; k < 8; ++k)
        expected.push_back(static_cast<LONG>(std::uint64_t{n} * NextRandomPlay() / 32767u));
    // Makes sure the seed tests something: a product cut to 32 bits could give at most 4294967295
    // / 32767 = 131076, so a row above 140000 is out of its reach.
    ASSERT_GT(*std::max_element(expected.begin(), expected.end()), 140000);
    SeedRandomPlay(7);
    for (int k = 0; k < 8; ++k)
        Command(IDM_NEXT);
    std::vector<LONG> picked;
    for (const auto& play : g_played)
        picked.push_back(play.second);
    EXPECT_EQ(picked, expected);
}

TEST_F(MainCommandsTest, NextIsRefusedWithEmptyListOrWhileStarting) {
    // The first round has an empty list and no start under way. The second has an entry, so only
    // the flag can cause the refusal.
    for (int starting : {0, 1}) {
        if (starting)
            AddEntries(1);
        appState.playStarting = static_cast<ULONG>(starting);
        // The point differs by one pel between the rounds, so the second is a real move as well.
        TestMouseMove(client, 300, 40 + starting); // the pointer back to normal
        TestPump();
        // Must follow the move, so that Refused sees only pointers set by the command.
        TestClearPointerLog();
        std::uint64_t before = ClockNowMs();
        {
            // The clock does not run by itself, so something has to advance it while the command
            // waits. The block ends the stepper before the time is read again.
            SleepStepper stepper(100);
            Command(IDM_NEXT);
        }
        // The refusal has to last at least half a second on the stepped clock.
        EXPECT_GE(ClockNowMs() - before, 500u) << starting;
        EXPECT_TRUE(Refused()) << starting;
        EXPECT_TRUE(g_played.empty()) << starting;
    }
}

TEST_F(MainCommandsTest, ListLoadedStartsTheStartSongOrTheFirstEntry) {
    AddEntries(2);
    // No start song is set yet, so the command falls back to row 0.
    Command(IDM_LIST_LOADED);
    ASSERT_EQ(g_played.size(), 1u);
    EXPECT_EQ(g_played[0].second, 0);

    std::snprintf(appState.startSong, sizeof appState.startSong, "C:\\given.mp3");
    appState.startSongGiven = 1;
    // Set to 1 so that the 0 expected at the end can only come from the command.
    appState.noAutoAdvance = 1;
    std::uint64_t before = ClockNowMs();
    {
        SleepStepper stepper(500);
        Command(IDM_LIST_LOADED);
    }
    // With a start song the command must let at least two seconds pass before it plays.
    EXPECT_GE(ClockNowMs() - before, 2000u);
    ASSERT_EQ(g_played.size(), 2u);
    EXPECT_EQ(g_played[1].first, "C:\\given.mp3");
    // The song was given by path and not taken from a row, hence -1, even though the list has
    // entries.
    EXPECT_EQ(g_played[1].second, -1);
    EXPECT_EQ(appState.noAutoAdvance.load(), 0u);
}

TEST_F(MainCommandsTest, StopTellsTheEngineAndEndsRipping) {
    ScriptedEngine engine;
    ASSERT_TRUE(engine.Running());
    HWND menu = appState.popupMenu.load();
    // From here to the command, each state that Stop must undo is set to its opposite: ripping
    // checked, a play starting, advancing allowed and a title remembered.
    SetMenuItemChecked(menu, IDM_RIP_STREAM, TRUE);
    WinSendMsg(menu, MM_SETITEMTEXT, MPFROMSHORT(IDM_RIP_STREAM), MPFROMP("S~top Ripping"));
    appState.playStarting = 1;
    appState.noAutoAdvance = 0;
    appState.lastTrackTitle.Set("A track");
    Command(IDB_STOP);
    auto texts = engine.CommandTexts();
    // The engine may have been sent other commands too, so the whole list is searched. The text
    // must match exactly, with its trailing blank.
    EXPECT_TRUE(std::find(texts.begin(), texts.end(), "*stop ") != texts.end());
    EXPECT_EQ(appState.playStarting.load(), 0u);
    EXPECT_EQ(appState.noAutoAdvance.load(), 1u);
    EXPECT_FALSE(IsMenuItemChecked(menu, IDM_RIP_STREAM));
    EXPECT_EQ(appState.lastTrackTitle.Get(), "");
    // With the last title gone, the song window falls back to the program's name.
    EXPECT_EQ(TestWindowText(appState.songInfoWindow.load()), "Tarvine");
}

TEST_F(MainCommandsTest, RecallPlaysAnExistingSongOnly) {
    std::string dir = MakeTempDir();
    std::string song = dir + "/r.mp3";
    // The file must really exist, but its content does not matter: one "x" is enough for Recall to
    // play it.
    FILE* f = std::fopen(song.c_str(), "w");
    std::fputs("x", f);
    std::fclose(f);
    HWND menu = appState.popupMenu.load();
    // An item's text is its number, a dot, a blank and then the path. Recall must take off that
    // front part, since the path recorded below comes without it.
    std::string os2 = "~1. " + PathFromHost(song);
    WinSendMsg(menu, MM_SETITEMTEXT, MPFROMSHORT(IDM_RECALL_1), MPFROMP(os2.c_str()));
    WinSendMsg(menu, MM_SETITEMTEXT, MPFROMSHORT(IDM_RECALL_2), MPFROMP("~2. C:\\gone.mp3"));
    Command(IDM_RECALL_2);
    Command(IDM_RECALL_3); // "~3. ": empty
    // Neither a missing file nor an empty slot may reach the play handler.
    EXPECT_TRUE(g_played.empty());
    // The menu shows the missing song's entry disabled.
    TestClick(client, 165, 10, 2); // on the bar
    TestPump();
    bool firstEnabled = false, secondDisabled = false;
    for (const TestMenuItem& top : TestMenuItems(menu))
        if (top.id == IDM_RECALL && top.submenu)
            for (const TestMenuItem& item : TestMenuItems(top.submenu)) {
                // Both conditions must hold for the same item; the flags start as false, so an
                // item that is not found fails the test too.
                firstEnabled |= item.id == IDM_RECALL_1 && !item.disabled;
                secondDisabled |= item.id == IDM_RECALL_2 && item.disabled;
            }
    EXPECT_TRUE(firstEnabled);
    EXPECT_TRUE(secondDisabled);
    // Picked from the menu opened above, so this goes the user's way and not through Command.
    ASSERT_TRUE(TestPickMenuItem(menu, IDM_RECALL_1));
    TestPump();
    ASSERT_EQ(g_played.size(), 1u);
    EXPECT_EQ(g_played[0].first, PathFromHost(song));
    EXPECT_EQ(g_played[0].second, -1);
}

TEST_F(MainCommandsTest, RemoveDeletesTheSelectedEntryFromAllThreeLists) {
    AddEntries(3);
    HWND list = appState.playlistBox.load();
    // Without a selection the command must leave all rows alone.
    Command(IDM_REMOVE_ITEM); // nothing selected
    EXPECT_EQ(Count(list), 3);
    WinSendMsg(list, LM_SELECTITEM, MPFROMSHORT(1), MPFROMSHORT(TRUE));
    // Chosen as the user does: button 2, then Options, then Remove Item.
    TestClick(client, 165, 10, 2); // on the bar
    TestPump();
    ASSERT_TRUE(TestPickMenuItem(appState.popupMenu.load(), IDM_REMOVE_ITEM));
    TestPump();
    for (HWND box : {list, appState.pathStore.load(), appState.titleStore.load()}) {
        EXPECT_EQ(Count(box), 2);
        char text[64]{};
        // Row 1 was taken out, so the former row 2 must have moved up in each list. A list that
        // was missed would still show song1 here.
        WinSendMsg(box, LM_QUERYITEMTEXT, MPFROM2SHORT(1, sizeof text), MPFROMP(text));
        EXPECT_STREQ(text, "C:\\music\\song2.mp3");
    }
}

// Beyond 65,536 entries Next plays the entry at its own position and Remove
// takes the selected entry out of all three lists.
TEST_F(MainCommandsTest, NextAndRemoveReachEntriesBeyond65536) {
    // More than 65,536 rows, so a row number cut to 16 bits would point to a wrong entry: 70000
    // would become 4464.
    constexpr int kEntries = 70010;
    AddEntries(kEntries);
    // 65535 is the last row that fits in 16 bits, 65536 would wrap to 0, and 70000 lies well
    // beyond.
    for (LONG row : {65535, 65536, 70000}) {
        g_played.clear();
        // Set directly, to reach the row without playing everything before it.
        appState.nextPosition = row;
        Command(IDM_NEXT);
        ASSERT_EQ(g_played.size(), 1u) << row;
        EXPECT_EQ(g_played[0].first, "C:\\music\\song" + std::to_string(row) + ".mp3");
        EXPECT_EQ(g_played[0].second, row);
        EXPECT_EQ(appState.nextPosition.load(), row + 1);
    }
    HWND list = appState.playlistBox.load();
    // The row goes in as a long, because MPFROMSHORT would cut 70000 to 4464.
    WinSendMsg(list, LM_SELECTITEM, MPFROMLONG(70000), MPFROMSHORT(TRUE));
    Command(IDM_REMOVE_ITEM);
    for (HWND box : {list, appState.pathStore.load(), appState.titleStore.load()}) {
        EXPECT_EQ(Count(box), kEntries - 1);
        char text[64]{};
        // LM_QUERYITEMTEXT packs the row and the buffer size into two shorts, so rows this high
        // need this call instead.
        WinQueryLboxItemText(box, 70000, text, sizeof text);
        EXPECT_STREQ(text, "C:\\music\\song70001.mp3");
        // The row that a 16-bit cut would have hit. Had it been removed, song4465 would stand here
        // now.
        WinQueryLboxItemText(box, 70000 - 65536, text, sizeof text);
        EXPECT_STREQ(text, "C:\\music\\song4464.mp3");
    }
}

TEST_F(MainCommandsTest, NewListWritesANamedListBackAndEmptiesAllThree) {
    std::string dir = MakeTempDir();
    std::string listFile = dir + "/list.lst";
    AddEntries(2);
    appState.playlistPath.Set(PathFromHost(listFile));
    MessageBoxRecorder boxes;
    Command(IDM_NEW_LIST);
    // The list has a file name, so it is written back without a question.
    EXPECT_TRUE(boxes.Boxes().empty());
    for (HWND box :
         {appState.playlistBox.load(), appState.pathStore.load(), appState.titleStore.load()})
        EXPECT_EQ(Count(box), 0);
    // The new list has no name, so a later write cannot land on the old file.
    EXPECT_EQ(appState.playlistPath.Get(), "");
    FILE* f = std::fopen(listFile.c_str(), "r");
    ASSERT_NE(f, nullptr);
    char line[128]{};
    ASSERT_NE(std::fgets(line, sizeof line, f), nullptr);
    std::fclose(f);
    // Only the first line is read, and it must name the first entry; the rest of the line is left
    // open.
    EXPECT_NE(std::string(line).find("song0.mp3"), std::string::npos);
}

TEST_F(MainCommandsTest, ProgramIconIsMadeOnlyWhenTheUserSaysYes) {
    std::snprintf(appState.programPath, sizeof appState.programPath, "C:\\Tarvine\\tarvine.exe");
    // No must come first: after a Yes the object exists, and the check that No creates nothing
    // could not hold.
    for (ULONG answer : {MBID_NO, MBID_YES}) {
        // A recorder for each round gives each its own answer and a log that starts empty.
        MessageBoxRecorder boxes(answer);
        Command(IDM_PROGRAM_ICON);
        auto log = boxes.Boxes();
        ASSERT_EQ(log.size(), 1u) << answer;
        EXPECT_EQ(log[0].text, "Create Desktop Icon ?");
        EXPECT_EQ(log[0].caption, "Tarvine");
        EXPECT_EQ(log[0].kind, MessageBoxKind::Question);
        EXPECT_EQ(WinQueryObject("<WP_Tarvine>") != 0, answer == MBID_YES) << answer;
    }
    // The desktop's tools take the entry, and MP3 files offer it.
    const std::string applications = UserDataHome() + "/applications";
    // Runs the desktop's own validator on the entry, so that tool must be installed; 0 is its exit
    // code for success.
    EXPECT_EQ(RunProgram({"desktop-file-validate", applications + "/tarvine-WP_Tarvine.desktop"}),
              0);
    EXPECT_NE(ReadHostFile(applications + "/mimeinfo.cache")
                  .find("audio/mpeg=tarvine-WP_Tarvine.desktop;"),
              std::string::npos);
    // The object and the path set at the top outlive the window, so both are put back for the
    // tests that follow.
    WinDestroyObject(WinQueryObject("<WP_Tarvine>"));
    appState.programPath[0] = '\0';
}

TEST_F(MainCommandsTest, NewMp3sReportsAMissingRipFolder) {
    // The temporary folder is new and "none" is not created in it, so the path is sure to be
    // missing.
    std::string missing = PathFromHost(MakeTempDir() + "/none");
    // The format adds two backslashes to the folder, and the expected message names it without
    // them, so the command must strip more than one.
    std::snprintf(appState.ripDir, sizeof appState.ripDir, "%s\\\\", missing.c_str());
    MessageBoxRecorder boxes;
    Command(IDM_NEW_MP3S);
    auto log = boxes.Boxes();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].text, "Error accessing: " + missing);
    EXPECT_EQ(log[0].caption, "Tarvine - Error");
    EXPECT_EQ(log[0].owner, client);
    appState.ripDir[0] = '\0';
}

TEST_F(MainCommandsTest, PopupMenuEnablingRules) {
    struct Case {
        bool ripping, starting, stream, entries, selected;
        // True means the item is expected to be enabled. Remove Item has no column of its own,
        // because it must follow itemInfo.
        bool saveList, options, recall, rip, itemInfo;
    };
    // Each case opens the menu on the state the previous one left.
    const Case cases[] = {
        {false, false, false, false, false, false, true, true, false, false},
        {false, false, true, true, true, true, true, true, true, true},
        {false, true, true, true, true, false, false, false, true, true},
        {true, false, false, true, false, false, false, false, true, true},
        {false, false, false, true, false, true, true, true, false, false},
    };
    AddEntries(1);
    HWND menu = appState.popupMenu.load();
    HWND list = appState.playlistBox.load();
    // Looks through the top level first, then one level of submenus. An unknown id is reported as
    // a failure and answered with false, so the remaining checks still run.
    auto disabled = [&](USHORT id) {
        for (const TestMenuItem& item : TestMenuItems(menu))
            if (item.id == id)
                return item.disabled;
        for (const TestMenuItem& top : TestMenuItems(menu))
            if (top.submenu)
                for (const TestMenuItem& item : TestMenuItems(top.submenu))
                    if (item.id == id)
                        return item.disabled;
        ADD_FAILURE() << id;
        return false;
    };
    int row = 0;
    // The order of the rows matters. In the fourth nothing is selected, yet Item Info is expected
    // to be enabled, as the third row left it, while ripping is on. Only the fifth, with ripping
    // off, expects it disabled again.
    for (const Case& c : cases) {
        if (!c.entries)
            WinSendMsg(list, LM_DELETEALL, nullptr, nullptr);
        else if (Count(list) == 0)
            AddEntries(1);
        // With false as the second value the message takes the selection away, so what the case
        // before selected does not carry over.
        WinSendMsg(list, LM_SELECTITEM, MPFROMSHORT(0), MPFROMSHORT(c.selected));
        SetMenuItemChecked(menu, IDM_RIP_STREAM, c.ripping);
        appState.playStarting = c.starting;
        appState.streamConnected = c.stream;
        TestClick(client, 165, 10, 2); // on the bar
        TestPump();
        // The item states are set when the menu opens, so they are read only after the click and
        // the pump.
        EXPECT_NE(TestOpenMenu(), NULLHANDLE) << row;
        EXPECT_EQ(disabled(IDM_SAVE_LIST), !c.saveList) << row;
        EXPECT_EQ(disabled(IDM_OPTIONS), !c.options) << row;
        EXPECT_EQ(disabled(IDM_RECALL), !c.recall) << row;
        EXPECT_EQ(disabled(IDM_RIP_STREAM), !c.rip) << row;
        EXPECT_EQ(disabled(IDM_ITEM_INFO), !c.itemInfo) << row;
        EXPECT_EQ(disabled(IDM_REMOVE_ITEM), !c.itemInfo) << row;
        // The menu has to close, so that the next round's click opens it again and the rules are
        // applied to the new state.
        TestMenuPressKey(VK_ESC);
        TestPump();
        ++row;
    }
}

} // namespace
