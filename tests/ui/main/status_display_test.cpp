// The main window's status display and subclasses through the test desktop
// on the stepped clock: the play clock ending a song, the stream title
// poll against the scripted engine, the owner-drawn rows of a real tagged
// MP3, a missing file and the song playing, the minimum tracking size, the
// playlist pointer and files dropped from a file manager.
#include "core/app_state.h"
#include "core/menu_check.h"
#include "platform/dos/clock.h"
#include "platform/dos/drives.h"
#include "platform/pm/controls.h"
#include "platform/pm/frame.h"
#include "platform/pm/pmgpi.h"
#include "platform/pm/pmwin.h"
#include "platform/pm/presparams.h"
#include "platform/pm/testdesk.h"
#include "platform/pm/testdesk_controls.h"
#include "platform/pm/testdesk_gfx.h"
#include "resources/mp3dlg.h"
#include "resources/program_resources.h"
#include "tests/platform/pm/pm_fixture.h"
#include "tests/support/mp3_fixtures.h"
#include "tests/support/scripted_engine.h"
#include "tests/support/sleep_stepper.h"
#include "tests/support/temp_dir.h"
#include "ui/controls/spiral.h"
#include "ui/controls/three_d.h"
#include "ui/main/entry_line.h"
#include "ui/main/main_subclass.h"
#include "ui/main/main_window.h"
#include "ui/main/status_display.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Window procedures and the play handler are plain functions without an object, so what they
// record goes into globals. SetUp empties the three lists, and a test sees only its own records.
std::vector<ULONG> g_commands;      // WM_COMMAND ids the client received
std::vector<std::string> g_elapsed; // texts set into the elapsed time display
// Path and list index of each play request; the index is -1 for a song that does not come from the
// list.
std::vector<std::pair<std::string, LONG>> g_played;
// The procedures in place before the recorders. SetUp stores them, and the recorders pass messages
// on to them.
PFNWP g_clientProc = nullptr;
PFNWP g_elapsedProc = nullptr;

// Commands end here: they are noted and not passed on, so an IDM_NEXT posted at the end of a song
// starts nothing during a test. Other messages reach the real client procedure, which is why its
// timers, drawing and WM_MEASUREITEM answers can be tested.
MRESULT EXPENTRY RecordingClient(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_COMMAND) {
        g_commands.push_back(SHORT1FROMMP(mp1));
        return nullptr;
    }
    return g_clientProc(hwnd, msg, mp1, mp2);
}

// The real procedure runs first, so the text read afterwards is the new one. Keeping each text
// lets a test see a value that is replaced at once, such as 03:05 just before 00:00.
MRESULT EXPENTRY RecordingElapsed(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    MRESULT result = g_elapsedProc(hwnd, msg, mp1, mp2);
    if (msg == WM_SETWINDOWPARAMS)
        g_elapsed.push_back(TestWindowText(hwnd));
    return result;
}

// With this handler set a play request is only noted and no song starts. The path is copied into a
// std::string, so the record does not depend on the caller's buffer.
void RecordPlay(PCSZ path, LONG index) {
    g_played.emplace_back(path, index);
}

// Each test gets its own frame and client, while appState is global and outlives them. A test that
// changes further fields of appState has to put them back itself.
class MainDisplayTest : public PmTest {
  protected:
    void SetUp() override {
        PmTest::SetUp();
        // From here on time moves only when a test steps it, with TestStepClock or a SleepStepper,
        // so the number of timer ticks is exact.
        ClockUseStepped();
        ASSERT_TRUE(RegisterProgramResources());
        ASSERT_TRUE(Register3DControls(hab));
        ASSERT_TRUE(RegisterSpiralClass(hab));
        // The class has to be registered before WinCreateStdWindow below can make the client from
        // it.
        ASSERT_TRUE(WinRegisterClass(hab, WC_TARVINE, MainWindow, CS_SIZEREDRAW, 0));
        // This width enters the minimum frame height; the tracking size test counts it twice, as 2
        // * 4.
        appState.sizeBorderWidth = 4;
        ULONG flags = FCF_SIZEBORDER;
        // Creating the client also creates its controls, so window handles in appState such as
        // elapsedTimeWindow can be used as soon as this returns.
        frame = WinCreateStdWindow(HWND_DESKTOP, 0, &flags, WC_TARVINE, "", 0, NULLHANDLE,
                                   ID_MAIN_FRAME, &client);
        ASSERT_NE(frame, NULLHANDLE);
        SubclassMainFrame(frame);
        g_commands.clear();
        g_elapsed.clear();
        g_played.clear();
        // The returned procedure is stored at once because the recorder calls it for the messages
        // it does not keep.
        g_clientProc = WinSubclassWindow(client, RecordingClient);
        g_elapsedProc = WinSubclassWindow(appState.elapsedTimeWindow.load(), RecordingElapsed);
        SetPlayRequestHandler(RecordPlay);
        // The frame gets its size and is shown before the pump, so the tests start with a window
        // that is laid out and can be clicked or read pixel by pixel.
        WinSetWindowPos(frame, HWND_TOP, 50, 50, 600, 240, SWP_MOVE | SWP_SIZE | SWP_SHOW);
        TestPump();
    }
    void TearDown() override {
        SetPlayRequestHandler(nullptr);
        // After a failed ASSERT in SetUp googletest still runs TearDown, and then the frame may
        // not exist.
        if (frame)
            WinDestroyWindow(frame);
        // The tests share appState, so a starting song, a connected stream or a total time left
        // behind would change how the next window behaves. The window is destroyed before the
        // values are put back.
        appState.playStarting = 0;
        appState.volumeApplied = 0;
        appState.noAutoAdvance = 1;
        appState.streamConnected = 0;
        appState.elapsedSeconds = 0;
        appState.nowPlaying.Clear();
        appState.lastTrackTitle.Set("0");
        appState.totalTimeText.Set("00:00");
        ClockUseReal();
        PmTest::TearDown();
    }
    // One tick a second: each TestStepClock(1000) then counts one second of the song.
    void StartClock() { WinStartTimer(hab, client, TID_CLOCK, 1000); }
    LONG Count(ULONG id) const {
        return static_cast<LONG>(std::count(g_commands.begin(), g_commands.end(), id));
    }
    std::string Elapsed() const { return TestWindowText(appState.elapsedTimeWindow.load()); }

    HWND frame{NULLHANDLE};
    HWND client{NULLHANDLE};
};

// 03:05 is 3 * 60 + 5 = 185 seconds. After 184 ticks the display stands at 03:04 and no next song
// has been asked for; one more tick ends the song.
TEST_F(MainDisplayTest, SongOfThreeMinutesFiveEndsAtTheHundredAndEightyFifthTick) {
    appState.totalTimeText.Set("03:05");
    // Zero lets the end of the song post IDM_NEXT; with 1 the clock only resets the display, as
    // the next test shows.
    appState.noAutoAdvance = 0;
    StartClock();
    for (int tick = 0; tick < 184; ++tick)
        TestStepClock(1000);
    EXPECT_EQ(Elapsed(), "03:04");
    EXPECT_EQ(Count(IDM_NEXT), 0);

    TestStepClock(1000);
    ASSERT_GE(g_elapsed.size(), 2u);
    // The last tick sets two texts, first 03:05 and then 00:00, so the full time is the last but
    // one record.
    EXPECT_EQ(g_elapsed[g_elapsed.size() - 2], "03:05");
    EXPECT_EQ(Elapsed(), "00:00");
    EXPECT_EQ(Count(IDM_NEXT), 1);

    // The clock has stopped: nothing more is counted or posted.
    TestStepClock(5000);
    EXPECT_EQ(Elapsed(), "00:00");
    EXPECT_EQ(Count(IDM_NEXT), 1);
}

TEST_F(MainDisplayTest, SongEndWithoutAutoAdvancePostsNothing) {
    appState.totalTimeText.Set("00:03");
    appState.noAutoAdvance = 1;
    StartClock();
    for (int tick = 0; tick < 3; ++tick)
        TestStepClock(1000);
    EXPECT_EQ(Elapsed(), "00:00");
    EXPECT_EQ(Count(IDM_NEXT), 0);
}

// Each case starts one second before the time shown. Minutes are not folded into hours: 3660 + 1
// is 61 minutes and 1 second, and 5999 + 1 gives minutes of three digits.
TEST_F(MainDisplayTest, ElapsedTimeIsMinutesAndSeconds) {
    struct Case {
        ULONG before;
        const char* shown;
    };
    for (const Case& c : {Case{0, "00:01"}, Case{59, "01:00"}, Case{599, "10:00"},
                          Case{3660, "61:01"}, Case{5999, "100:00"}}) {
        // With an empty total the clock does not end the song, so the tick only adds a second to
        // the start value.
        appState.totalTimeText.Set("");
        appState.elapsedSeconds = c.before;
        StartClock();
        TestStepClock(1000);
        EXPECT_EQ(Elapsed(), c.shown) << c.before;
        // The timer is stopped before the next case sets another start value and starts it again.
        WinStopTimer(hab, client, TID_CLOCK);
    }
}

// The comparison ignores case: "song b" counts as the same title as "Song A", and "TUNE c" as the
// same as "Tune B". An empty reply differs from "Tune" and clears the display.
TEST_F(MainDisplayTest, StreamTitleChangesOnlyWhenItsFirstFourCharactersDiffer) {
    ScriptedEngine engine;
    ASSERT_TRUE(engine.Running());
    HWND info = appState.songInfoWindow.load();
    // A text no reply contains, so that a title written without a stream would be noticed.
    WinSetWindowText(info, "before");
    WinStartTimer(hab, client, TID_STATUS, 500);

    // No stream: the engine is not asked.
    engine.Script("*id3track", {"Song A"});
    TestStepClock(500);
    EXPECT_TRUE(engine.CommandTexts().empty());
    EXPECT_EQ(TestWindowText(info), "before");

    appState.streamConnected = 1;
    struct Step {
        const char* reply;
        const char* shown;
    };
    for (const Step& s : {Step{"Song A", "Song A"}, Step{"song b", "Song A"},
                          Step{"Tune B", "Tune B"}, Step{"TUNE c", "Tune B"}, Step{"", ""}}) {
        engine.Script("*id3track", {s.reply});
        TestStepClock(500);
        EXPECT_EQ(TestWindowText(info), s.shown) << s.reply;
        EXPECT_EQ(appState.lastTrackTitle.Get(), s.shown) << s.reply;
    }
    // A title of 260 characters is shown whole.
    std::string longest = "Long " + std::string(255, 'x');
    engine.Script("*id3track", {longest});
    TestStepClock(500);
    EXPECT_EQ(TestWindowText(info), longest);
    EXPECT_EQ(appState.lastTrackTitle.Get(), longest);
    auto commands = engine.CommandTexts();
    // Five steps and the long title make six questions; the tick without a stream added none.
    ASSERT_EQ(commands.size(), 6u);
    EXPECT_EQ(commands.back(), "*id3track");
}

// Malformed track replies: an empty message, a full reply without a zero
// byte, a zero byte inside, control bytes. The title shown is the text up to
// its first zero byte, at most 260 characters.
TEST_F(MainDisplayTest, MalformedTrackRepliesShowACutTextOrNothing) {
    using namespace std::string_literals;
    ScriptedEngine engine;
    ASSERT_TRUE(engine.Running());
    HWND info = appState.songInfoWindow.load();
    appState.streamConnected = 1;
    WinStartTimer(hab, client, TID_STATUS, 500);
    // The s suffix keeps the zero bytes inside the strings; a plain literal would end at the first
    // one when converted. Neighbouring cases differ within their first four characters, otherwise
    // the poll would keep the old title and the case would test nothing. Replies of 2048 and 4000
    // characters are both cut to 260.
    const struct {
        std::string reply;
        std::string shown;
    } cases[] = {
        {"First", "First"},
        {"", ""},
        {std::string(2048, 'z'), std::string(260, 'z')},
        {"Nul \0behind"s, "Nul "},
        {"\0"s, ""},
        {"\x01\x02\xff\r\n", "\x01\x02\xff\r\n"},
        {std::string(4000, 'w'), std::string(260, 'w')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply.size());
        engine.Script("*id3track", {c.reply});
        TestStepClock(500);
        EXPECT_EQ(TestWindowText(info), c.shown);
        EXPECT_EQ(appState.lastTrackTitle.Get(), c.shown);
    }
}

// A total time that is no "mm:ss" never ends the song early: the clock goes
// on counting and no next song is asked for.
TEST_F(MainDisplayTest, ATotalTimeThatIsNoTimeNeverEndsTheSong) {
    appState.noAutoAdvance = 0;
    // No text, letters, a negative minute, a number too large for 32 bits, colons without digits
    // and bytes outside ASCII.
    for (const char* total : {"", "abc", "-1:00", "99999999999", "::::", "\xff\xfe"}) {
        SCOPED_TRACE(total);
        // SetUp clears the records once per test, so each total has to start with an empty list
        // and a zero count of its own.
        g_commands.clear();
        appState.elapsedSeconds = 0;
        appState.totalTimeText.Set(total);
        StartClock();
        // 150 ticks are 2 minutes and 30 seconds, so the display proves that no tick was lost or
        // reset.
        for (int tick = 0; tick < 150; ++tick)
            TestStepClock(1000);
        EXPECT_EQ(Elapsed(), "02:30");
        EXPECT_EQ(Count(IDM_NEXT), 0);
        WinStopTimer(hab, client, TID_CLOCK);
    }
}

// The colours shown in the text of each row (background left out).
std::vector<std::set<LONG>> RowColours(HWND list, LONG rows, LONG rowHeight, LONG background) {
    RECTL rect;
    WinQueryWindowRect(list, &rect);
    std::vector<std::set<LONG>> colours(static_cast<std::size_t>(rows));
    for (LONG row = 0; row < rows; ++row) {
        // Presentation Manager counts y upwards from the bottom edge, and yTop lies just outside
        // the window. With yTop 100 and rows 16 high, row 0 covers y 99 down to 84 and row 1
        // covers 83 down to 68.
        LONG top = rect.yTop - row * rowHeight - 1;
        for (LONG y = top; y > top - rowHeight; --y)
            for (LONG x = 0; x < 40; ++x) {
                LONG pixel = TestWindowPixel(list, x, y);
                // A negative value is not taken as a colour. What remains is the text, as long as
                // the caller passes the background these rows really have.
                if (pixel != background && pixel >= 0)
                    colours[static_cast<std::size_t>(row)].insert(pixel);
            }
    }
    return colours;
}

// One entry is a row in three list boxes, which must keep the same index for it: its path, its
// title and the visible row. The visible row has no text of its own because it is drawn from the
// other two. It is added last, when both stores already hold the entry.
void AddEntry(const std::string& path, const std::string& title) {
    WinSendMsg(appState.pathStore.load(), LM_INSERTITEM, MPFROMSHORT(LIT_END),
               MPFROMP(path.c_str()));
    WinSendMsg(appState.titleStore.load(), LM_INSERTITEM, MPFROMSHORT(LIT_END),
               MPFROMP(title.c_str()));
    WinSendMsg(appState.playlistBox.load(), LM_INSERTITEM, MPFROMSHORT(LIT_END), MPFROMP(""));
}

std::string TitleAt(LONG index) {
    // Room for 260 characters and the zero byte. The buffer starts zeroed, so a query that copies
    // nothing gives an empty string.
    char text[261] = {};
    WinQueryLboxItemText(appState.titleStore.load(), index, text, sizeof text);
    return text;
}

TEST_F(MainDisplayTest, RowsShowTheTagTitleThePlayingSongAndMissingFiles) {
    std::string dir = MakeTempDir("rows");
    std::string tagged =
        MakeMp3(dir, "tagged", 0.5, {"--id3v1-only", "--ta", "Artist", "--tt", "Title"});
    std::string plain = MakeMp3(dir, "plain", 0.5, {});
    ASSERT_FALSE(tagged.empty());
    ASSERT_FALSE(plain.empty());
    std::string taggedPath = PathFromHost(tagged);
    std::string plainPath = PathFromHost(plain);
    // No file of this name is made in the directory, so this entry is the missing one.
    std::string missingPath = PathFromHost(dir) + "\\gone.mp3";
    ASSERT_FALSE(taggedPath.empty());

    AddEntry(taggedPath, "tagged.mp3");
    AddEntry(missingPath, "gone.mp3");
    AddEntry(plainPath, "plain.mp3");
    AddEntry("http://radio.example/stream", "http://radio.example/stream");
    appState.nowPlaying.Set(plainPath);
    HWND list = appState.playlistBox.load();
    // nowPlaying was set after the rows were added, so the whole list is painted again before the
    // pixels are read.
    WinInvalidateRect(list, nullptr, TRUE);
    TestPump();

    // Painting also changes the stored title: the name given to AddEntry gives way to the tag's
    // artist and title. The missing file and the one without a tag keep their file names.
    EXPECT_EQ(TitleAt(0), "Artist - Title");
    EXPECT_EQ(TitleAt(1), "gone.mp3");
    EXPECT_EQ(TitleAt(2), "plain.mp3");

    // The client answers WM_MEASUREITEM with the height of a playlist row; asking it the same way
    // finds the pixels of each row for any font.
    LONG rowHeight =
        LONGFROMMR(WinSendMsg(client, WM_MEASUREITEM, MPFROMSHORT(ID_PLAYLIST), nullptr));
    ASSERT_GT(rowHeight, 0);
    auto colours = RowColours(list, 4, rowHeight, 0x000000);
    EXPECT_TRUE(colours[0].count(0x00FF00)) << "tagged entry green";
    EXPECT_FALSE(colours[0].count(0xFF0000));
    EXPECT_TRUE(colours[1].count(0xFF0000)) << "missing file red";
    EXPECT_TRUE(colours[2].count(0xFFFFFF)) << "playing entry white";
    EXPECT_FALSE(colours[2].count(0x00FF00));
    EXPECT_TRUE(colours[3].count(0x00FF00)) << "stream green";

    // A selected row: white on blue for the playing entry, green on blue else.
    WinSendMsg(list, LM_SELECTITEM, MPFROMSHORT(2), MPFROMSHORT(TRUE));
    TestPump();
    // The selected row has a blue background, so blue is the colour to leave out now.
    auto selected = RowColours(list, 3, rowHeight, 0x0000FF);
    EXPECT_TRUE(selected[2].count(0xFFFFFF));
    // A point on the bottom line of the list, below the selected row: the blue must not have
    // spread there.
    EXPECT_TRUE(TestWindowPixel(list, 300, 0) != 0x0000FF);
    WinSendMsg(list, LM_SELECTITEM, MPFROMSHORT(0), MPFROMSHORT(TRUE));
    TestPump();
    selected = RowColours(list, 1, rowHeight, 0x0000FF);
    EXPECT_TRUE(selected[0].count(0x00FF00));
    // No black in the scanned part of the row means that the selection colour filled it behind the
    // text.
    EXPECT_FALSE(selected[0].count(0x000000));
}

// A song started from outside the list (here dropped; also recalled or the
// start song) is drawn as the one playing, the song before it no longer is.
TEST_F(MainDisplayTest, ASongStartedFromOutsideTheListIsDrawnAsTheOnePlaying) {
    ScriptedEngine engine;
    ASSERT_TRUE(engine.Running());
    engine.Script("*playtime", {"00:30"});
    // The recorder would only note the request. The real player has to run here, for it is what
    // changes nowPlaying.
    SetPlayRequestHandler(nullptr);
    appState.engineStarted = 1;
    appState.volumeApplied = 1;
    std::string dir = MakeTempDir("outside");
    std::string first = PathFromHost(dir + "/first.mp3");
    std::string second = PathFromHost(dir + "/second.mp3");
    // The files only have to exist: without a tag they keep their titles, and they are drawn green
    // and not red.
    std::ofstream(dir + "/first.mp3") << "x";
    std::ofstream(dir + "/second.mp3") << "x";
    AddEntry(first, "first.mp3");
    AddEntry(second, "second.mp3");
    appState.nowPlaying.Set(first);
    HWND list = appState.playlistBox.load();
    WinInvalidateRect(list, nullptr, TRUE);
    TestPump();
    LONG rowHeight =
        LONGFROMMR(WinSendMsg(client, WM_MEASUREITEM, MPFROMSHORT(ID_PLAYLIST), nullptr));
    ASSERT_GT(rowHeight, 0);
    auto colours = RowColours(list, 2, rowHeight, 0x000000);
    ASSERT_TRUE(colours[0].count(0xFFFFFF));
    ASSERT_TRUE(colours[1].count(0x00FF00));

    {
        // Sleeps on the stepped clock end only when somebody moves it. The stepper does so while
        // this thread handles messages.
        SleepStepper stepper(100);
        EXPECT_TRUE(TestDropFiles(list, 30, 30, {dir + "/second.mp3"}));
        // The real clock limits the wait, so a song that never finishes starting fails the ASSERT
        // below and does not hang the test.
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // The messages are pumped once before the flag is first read; read earlier, it could still
        // be 0 because the request had not been handled yet.
        do {
            TestPump();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        } while (appState.playStarting.load() != 0 && std::chrono::steady_clock::now() < until);
        ASSERT_EQ(appState.playStarting.load(), 0u);
        // TearDown does not reset this field.
        appState.engineStarted = 0;
    }
    // Nothing is invalidated by the test this time: both rows have to be repainted because the
    // player changed the song.
    TestPump();
    ASSERT_EQ(appState.nowPlaying.Get(), second);
    colours = RowColours(list, 2, rowHeight, 0x000000);
    EXPECT_TRUE(colours[0].count(0x00FF00)) << "the song before: green";
    EXPECT_FALSE(colours[0].count(0xFFFFFF));
    EXPECT_TRUE(colours[1].count(0xFFFFFF)) << "the song playing: white";
    EXPECT_FALSE(colours[1].count(0x00FF00));
}

TEST_F(MainDisplayTest, DoubleClickPlaysTheEntryUnlessAStreamIsRipped) {
    AddEntry("C:\\music\\one.mp3", "one.mp3");
    AddEntry("C:\\music\\two.mp3", "two.mp3");
    HWND list = appState.playlistBox.load();
    LONG rowHeight =
        LONGFROMMR(WinSendMsg(client, WM_MEASUREITEM, MPFROMSHORT(ID_PLAYLIST), nullptr));
    RECTL rect;
    WinQueryWindowRect(list, &rect);
    // One and a half rows below the top edge is the middle of the second row: with yTop 100 and
    // rows 16 high that is y 76, inside 83 to 68.
    LONG secondRowY = rect.yTop - rowHeight - rowHeight / 2;

    HWND menu = appState.popupMenu.load();
    // The check mark of the menu item is what tells the playlist that a stream is being ripped.
    SetMenuItemChecked(menu, IDM_RIP_STREAM, TRUE);
    TestClearPointerLog();
    // The refusal waits a quarter second on the clock: a helper moves it.
    std::uint64_t before = ClockNowMs();
    {
        SleepStepper stepper(250);
        TestDoubleClick(list, 20, secondRowY);
        TestPump();
    }
    EXPECT_GE(ClockNowMs() - before, 250u);
    EXPECT_TRUE(g_played.empty());
    auto log = TestPointerLog();
    // The whole log is searched, since another pointer may have been set after the refusal.
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const PointerRecord& r) {
        return r.resourceId == ID_POINTER_REFUSE;
    }));

    SetMenuItemChecked(menu, IDM_RIP_STREAM, FALSE);
    // Set to 0 so that the last check can show that playing from the list leaves auto-advance on.
    appState.noAutoAdvance = 0;
    TestDoubleClick(list, 20, secondRowY);
    TestPump();
    ASSERT_EQ(g_played.size(), 1u);
    EXPECT_EQ(g_played[0].first, "C:\\music\\two.mp3");
    // Indexes count from zero, so the second row is 1.
    EXPECT_EQ(g_played[0].second, 1);
    EXPECT_EQ(appState.noAutoAdvance.load(), 0u);
}

// A playlist beyond 65,536 entries: row 70,000 is drawn from its own entry,
// its title switches to its own tag, and a double click plays its own path.
TEST_F(MainDisplayTest, RowsBeyond65536ShowRewriteAndPlayTheirOwnEntry) {
    std::string dir = MakeTempDir("long");
    std::string tagged =
        MakeMp3(dir, "far", 0.5, {"--id3v1-only", "--ta", "Artist", "--tt", "Far"});
    ASSERT_FALSE(tagged.empty());
    std::string taggedPath = PathFromHost(tagged);
    ASSERT_FALSE(taggedPath.empty());
    constexpr LONG kEntries = 70100; // row 70,000 can be the top row
    constexpr LONG kRow = 70000;
    for (LONG i = 0; i < kEntries; ++i) {
        std::string name = "song " + std::to_string(i) + ".mp3";
        // Only this one row names a file that exists. The numbered titles of the others tell which
        // entry a wrong index would have reached.
        AddEntry(i == kRow ? taggedPath : "C:\\music\\" + name, i == kRow ? "far.mp3" : name);
    }
    HWND list = appState.playlistBox.load();
    // The index goes in as a LONG: 70,000 does not fit 16 bits and would arrive as 70,000 - 65,536
    // = 4,464.
    WinSendMsg(list, LM_SETTOPINDEX, MPFROMLONG(kRow), nullptr);
    ASSERT_EQ(static_cast<LONG>(LONGFROMMR(WinSendMsg(list, LM_QUERYTOPINDEX, nullptr, nullptr))),
              kRow);
    WinInvalidateRect(list, nullptr, TRUE);
    TestPump();

    EXPECT_EQ(TitleAt(kRow), "Artist - Far");
    // The entry a row number cut to 16 bits would hit, and the neighbour below, must keep their
    // titles. The count after them shows that the new title replaced the old one and was not added
    // beside it.
    EXPECT_EQ(TitleAt(kRow - 65536), "song 4464.mp3");
    EXPECT_EQ(TitleAt(kRow + 1), "song 70001.mp3");
    EXPECT_EQ(
        LONGFROMMR(WinSendMsg(appState.titleStore.load(), LM_QUERYITEMCOUNT, nullptr, nullptr)),
        static_cast<ULONG>(kEntries));
    std::string line;
    // The line counts from 1, so index 70,000 shows as 70001. The result tells whether the file is
    // there, while the text is filled in either way.
    EXPECT_TRUE(EntryLine(kRow, line));
    EXPECT_EQ(line, "70001. Artist - Far");
    EXPECT_FALSE(EntryLine(kRow + 1, line)); // a missing file
    EXPECT_EQ(line, "70002. song 70001.mp3");

    LONG rowHeight =
        LONGFROMMR(WinSendMsg(client, WM_MEASUREITEM, MPFROMSHORT(ID_PLAYLIST), nullptr));
    RECTL rect;
    WinQueryWindowRect(list, &rect);
    appState.noAutoAdvance = 0;
    // Row 70,000 is the top row now, so half a row below the upper edge is its middle.
    TestDoubleClick(list, 20, rect.yTop - rowHeight / 2);
    TestPump();
    ASSERT_EQ(g_played.size(), 1u);
    EXPECT_EQ(g_played[0].first, taggedPath);
    EXPECT_EQ(g_played[0].second, kRow);
}

TEST_F(MainDisplayTest, VolumeArrowsSendTheVolumeCommands) {
    ScriptedEngine engine;
    ASSERT_TRUE(engine.Running());
    engine.Script("*status volume", {"42"});
    appState.volumeApplied = 1;
    HWND spin = appState.volumeSpin.load();
    {
        SleepStepper stepper(10);
        // True clicks the up arrow and false the down arrow, matching the order of *vol+ and *vol-
        // below.
        TestClickSpinArrow(spin, true);
        TestClickSpinArrow(spin, false);
        TestPump();
    }
    EXPECT_EQ(TestWindowText(appState.volumeEntry.load()), "42%");
    // Two clicks with two commands each; the list is read only after all four have arrived.
    ASSERT_TRUE(engine.WaitForCommands(4));
    auto commands = engine.CommandTexts();
    // Each arrow's command, then the volume asked for the display.
    ASSERT_EQ(commands.size(), 4u);
    EXPECT_EQ(commands[0], "*vol+ ");
    EXPECT_EQ(commands[1], "*status volume");
    EXPECT_EQ(commands[2], "*vol- ");
    EXPECT_EQ(commands[3], "*status volume");
}

TEST_F(MainDisplayTest, FrameCannotBeShrunkBelowTheBarAndHalfABar) {
    TRACKINFO track;
    WinSendMsg(frame, WM_QUERYTRACKINFO, MPFROMSHORT(TF_MOVE), MPFROMP(&track));
    LONG bar = MainBarHeight();
    ASSERT_GT(bar, 0);
    EXPECT_EQ(track.ptlMinTrackSize.x, 320);
    // One bar, half a bar, two size borders of 4 and 6 more. For a bar of 32 that is 32 + 16 + 8 +
    // 6 = 62, and without a bar 8 + 6 = 14.
    EXPECT_EQ(track.ptlMinTrackSize.y, bar + bar / 2 + 2 * 4 + 6);
    EXPECT_EQ(MinimumFrameHeight(32, 4), 62);
    EXPECT_EQ(MinimumFrameHeight(0, 4), 14);
}

TEST_F(MainDisplayTest, AroundTheSpiralTheBarShowsAsBesideItRunningAndIdle) {
    HWND spiral = appState.spiralWindow.load();
    SWP at;
    ASSERT_TRUE(WinQueryWindowPos(spiral, &at));
    ASSERT_EQ(at.cx, 22);
    ASSERT_EQ(at.cy, 22);
    const LONG beside = at.x - 4; // between the exit button and the spiral
    // The reference column must really show the bar; if a button covered it, the comparisons below
    // would prove nothing.
    ASSERT_EQ(TestWindowPixel(client, beside, at.y + 10), 0xCCCCCC); // the bar's grey
    // The frame fills the lower left 20 x 20; the two rows above it and the
    // two columns right of it show the bar, row by row as beside the spiral.
    auto expectBarAround = [&](const char* when) {
        TestPump();
        // Rows above the bar's upper edge are not bar any more, so the comparison stops there when
        // the spiral reaches higher.
        const LONG top = std::min(at.y + at.cy, MainBarHeight());
        for (LONG y = at.y; y < top; ++y) {
            for (LONG x = at.x; x < at.x + at.cx; ++x) {
                if (x >= at.x + 20 || y >= at.y + 20) {
                    EXPECT_EQ(TestWindowPixel(client, x, y), TestWindowPixel(client, beside, y))
                        << when << " at " << x << "," << y;
                }
            }
        }
    };
    expectBarAround("idle");
    WinStartTimer(hab, spiral, TID_CLOCK, 50);
    // Three ticks of 50 ms, so the spiral has drawn running frames before the pixels are compared.
    TestStepClock(150);
    expectBarAround("running");
    WinStopTimer(hab, spiral, TID_CLOCK);
    // A larger font makes the bar taller at the next layout: its etched top
    // edge leaves the spiral's rows, which show the bar's grey instead.
    const LONG before = MainBarHeight();
    static const char kLarge[] = "24.Helv";
    // The size includes the terminating zero byte of the font name.
    ASSERT_TRUE(WinSetPresParam(client, PP_FONTNAMESIZE, sizeof kLarge, const_cast<char*>(kLarge)));
    // With SWP_SIZE alone the position is ignored; the new size brings the layout that takes up
    // the font.
    WinSetWindowPos(frame, NULLHANDLE, 0, 0, 700, 260, SWP_SIZE);
    TestPump();
    // The bar must now end more than 2 rows above the spiral. The position read at the start is
    // used again, so this part relies on the spiral staying where it was.
    ASSERT_GT(MainBarHeight(), at.y + at.cy + 2) << before;
    expectBarAround("idle under a taller bar");
}

TEST_F(MainDisplayTest, PointerOverThePlaylistIsTheHourglassWhileASongStarts) {
    HWND list = appState.playlistBox.load();
    for (ULONG starting : {1u, 0u}) {
        appState.playStarting = starting;
        TestClearPointerLog();
        TestMouseMove(list, starting ? 40 : 45, 40); // a move each time
        TestPump();
        auto log = TestPointerLog();
        ASSERT_FALSE(log.empty()) << starting;
        // Only the last pointer set counts, since that is the one the user is left with.
        EXPECT_EQ(log.back().resourceId, starting ? ID_POINTER_WAIT : ID_POINTER_HAND);
    }
}

TEST_F(MainDisplayTest, DroppedMp3FileIsPlayedOutsideTheList) {
    std::string dir = MakeTempDir("drop");
    // The mixed case of the extension shows that .mp3 is recognised in any spelling.
    std::string song = dir + "/Song.Mp3";
    std::string text = dir + "/notes.txt";
    std::ofstream(song) << "x";
    std::ofstream(text) << "x";
    HWND list = appState.playlistBox.load();
    LONG before = LONGFROMMR(WinSendMsg(list, LM_QUERYITEMCOUNT, nullptr, nullptr));

    EXPECT_TRUE(TestDropFiles(list, 30, 30, {song}));
    TestPump();
    ASSERT_EQ(g_played.size(), 1u);
    EXPECT_EQ(g_played[0].first, PathFromHost(song));
    // The song was not added to the list, so it has no index there.
    EXPECT_EQ(g_played[0].second, -1);
    EXPECT_EQ(LONGFROMMR(WinSendMsg(list, LM_QUERYITEMCOUNT, nullptr, nullptr)), before);

    // One text file is accepted but does nothing.
    EXPECT_TRUE(TestDropFiles(list, 30, 30, {text}));
    TestPump();
    EXPECT_EQ(g_played.size(), 1u);
}

TEST_F(MainDisplayTest, DroppedMp3FileGoesToThePlayer) {
    ScriptedEngine engine;
    ASSERT_TRUE(engine.Running());
    SetPlayRequestHandler(nullptr);
    appState.engineStarted = 1;
    std::string dir = MakeTempDir("play");
    std::string song = dir + "/Dropped.mp3";
    std::ofstream(song) << "x";
    std::string command = "*shout " + PathFromHost(song);
    {
        SleepStepper stepper(100);
        EXPECT_TRUE(TestDropFiles(appState.playlistBox.load(), 30, 30, {song}));
        TestPump();
        // Once the engine has a command the play has begun, so a playStarting of 0 in the loop
        // below means finished and not yet to come.
        EXPECT_TRUE(engine.WaitForCommands(1));
        // The play thread ends before the window and the engine go.
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (appState.playStarting.load() != 0 && std::chrono::steady_clock::now() < until) {
            TestPump();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_EQ(appState.playStarting.load(), 0u);
    }
    appState.engineStarted = 0;
    ASSERT_FALSE(engine.CommandTexts().empty());
    // Only the first command is compared; the player may send more after it.
    EXPECT_EQ(engine.CommandTexts().front(), command);
}

TEST_F(MainDisplayTest, SeveralNonMp3FilesAreRefusedOnlyWhileStartingAndRipping) {
    std::string dir = MakeTempDir("refuse");
    std::vector<std::string> files;
    // Several files and none of them an MP3; a playlist file such as c.m3u counts among the
    // others.
    for (const char* name : {"a.txt", "b.txt", "c.m3u"}) {
        files.push_back(dir + "/" + name);
        std::ofstream(files.back()) << "x";
    }
    HWND list = appState.playlistBox.load();
    appState.playStarting = 1;
    SetMenuItemChecked(appState.popupMenu.load(), IDM_RIP_STREAM, TRUE);
    EXPECT_FALSE(TestDropFiles(list, 30, 30, files));
    SetMenuItemChecked(appState.popupMenu.load(), IDM_RIP_STREAM, FALSE);
    // playStarting is still 1 here: with the rip mark gone the same files are accepted, yet
    // nothing is played.
    EXPECT_TRUE(TestDropFiles(list, 30, 30, files));
    TestPump();
    EXPECT_TRUE(g_played.empty());
}

} // namespace
