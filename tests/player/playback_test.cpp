// The play threads against the scripted engine, on windows of the test
// desktop and the stepped clock: what the engine is told and when, and what
// the displays, the recall list and the window list show.
#include "core/app_state.h"
#include "platform/dos/beep.h"
#include "platform/dos/clock.h"
#include "platform/dos/drives.h"
#include "platform/pm/controls.h"
#include "platform/pm/menu.h"
#include "platform/pm/pmwin.h"
#include "platform/pm/switchlist.h"
#include "platform/pm/testdesk.h"
#include "player/playback.h"
#include "player/volume.h"
#include "resources/mp3dlg.h"
#include "tests/support/message_box_recorder.h"
#include "tests/support/mp3_fixtures.h"
#include "tests/support/scripted_engine.h"
#include "tests/support/temp_dir.h"
#include "tests/vorn/engine_process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

// StartPlayback runs a play thread that sends text commands to a ScriptedEngine, which replies by
// command text and logs each command with its clock time. The test thread acts as the window
// thread: RunUntil serves messages and steps the clock when another thread sleeps, so waits of
// seconds pass quickly and can still be measured. Both threads meet in the global appState, which
// SetUp fills with window handles and TearDown clears once the play thread has ended. The Volume
// fixture adds a model of an engine whose volume moves in steps.
std::atomic<int> nextCommands{0};
std::atomic<int> clockTicks{0};

// Counts the two messages the tests ask about and keeps them from the default handling. Posted
// messages arrive only while the test thread pumps, so a test serves its windows before it reads a
// counter.
MRESULT ClientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_COMMAND && SHORT1FROMMP(mp1) == IDM_NEXT) {
        ++nextCommands;
        return nullptr;
    }
    if (msg == WM_TIMER && SHORT1FROMMP(mp1) == TID_CLOCK) {
        ++clockTicks;
        return nullptr;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// Builds the fixed 1085-byte reply to "*rawinfo": the info list at 256, the title at 512 and the
// detail at 640. Each replace overwrites as many bytes as it inserts, so later fields keep their
// offsets and unused bytes stay zero. The title field thus has 640 - 512 = 128 bytes.
std::string RawRecord(const std::string& infoList, const std::string& title,
                      const std::string& detail) {
    std::string record(1085, '\0');
    record.replace(256, infoList.size(), infoList);
    record.replace(512, title.size(), title);
    record.replace(640, detail.size(), detail);
    return record;
}

} // namespace

class Playback : public testing::Test {
  protected:
    void SetUp() override {
        // The last argument 0 keeps a platform that is already set in the environment.
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        hab = WinInitialize(0);
        hmq = WinCreateMsgQueue(hab, 0);
        // From here on time moves only when a test steps it; this has to come before any play
        // thread sleeps or reads the clock.
        ClockUseStepped();
        WinRegisterClass(hab, "PlaybackTestClient", ClientProc, 0, 0);
        frame = WinCreateWindow(HWND_DESKTOP, "PlaybackTestClient", "Tarvine", 0, 0, 0, 300, 200,
                                NULLHANDLE, HWND_TOP, 1, nullptr, nullptr);
        client = WinCreateWindow(frame, "PlaybackTestClient", "", WS_VISIBLE, 0, 0, 300, 200, frame,
                                 HWND_TOP, 2, nullptr, nullptr);
        // Kept low against its twelve rows, so that a row can be scrolled to the top. Multiple
        // selection lets a test see a single row being deselected.
        playlist = WinCreateWindow(client, WC_LISTBOX, "", WS_VISIBLE | LS_MULTIPLESEL, 0, 0, 200,
                                   40, client, HWND_TOP, 3, nullptr, nullptr);
        recall = WinCreateWindow(HWND_OBJECT, WC_LISTBOX, "", 0, 0, 0, 10, 10, NULLHANDLE, HWND_TOP,
                                 4, nullptr, nullptr);
        auto text = [&](ULONG id) {
            return WinCreateWindow(client, WC_STATIC, "", WS_VISIBLE, 0, 0, 50, 10, client,
                                   HWND_TOP, id, nullptr, nullptr);
        };
        elapsed = text(10);
        total = text(11);
        songInfo = text(12);
        volumeEntry = text(13);
        spiral = WinCreateWindow(client, "PlaybackTestClient", "", WS_VISIBLE, 0, 0, 10, 10, client,
                                 HWND_TOP, 14, nullptr, nullptr);
        // WindowListTitle reads this entry back through switchHandle, so it shows what the player
        // wrote to the window list.
        SWCNTRL entry;
        entry.hwnd = frame;
        CopyTitle(entry, "Tarvine");
        entry.uchVisibility = SWL_VISIBLE;
        switchHandle = WinAddSwitchEntry(&entry);

        appState.mainFrame = frame;
        appState.mainClient = client;
        appState.playlistBox = playlist;
        appState.recallStore = recall;
        appState.popupMenu = 0;
        appState.elapsedTimeWindow = elapsed;
        appState.totalTimeWindow = total;
        appState.songInfoWindow = songInfo;
        appState.volumeEntry = volumeEntry;
        appState.spiralWindow = spiral;
        // With 0 here StartPlayback refuses every entry and shows a box.
        appState.engineStarted = 1;
        appState.playStarting = 0;
        appState.noAutoAdvance = 0;
        appState.streamConnected = 0;
        // Marks the saved volume as applied already; otherwise the first successful start would
        // send volume commands, which most tests do not script.
        appState.volumeApplied = 1;
        appState.volumeSyncSteps = 0;
        appState.savedVolume.Clear();
        appState.volumeReply.Clear();
        appState.nowPlaying.Clear();
        nextCommands = 0;
        clockTicks = 0;
        // Fills rows 0 to 11; the test with 70,000 rows carries on from 12.
        for (int row = 0; row < 12; ++row) {
            std::string text = "C:\\MUSIC\\Song " + std::to_string(row) + ".mp3";
            WinSendMsg(playlist, LM_INSERTITEM, MPFROMSHORT(static_cast<USHORT>(LIT_END)),
                       MPFROMP(text.c_str()));
        }
    }
    void TearDown() override {
        // The play thread uses the windows, the engine and the stepped clock, so it must be driven
        // to its end before those are taken away.
        RunUntil([] { return appState.playStarting.load() == 0; });
        engine.Stop();
        WinRemoveSwitchEntry(switchHandle);
        WinDestroyWindow(recall);
        WinDestroyWindow(frame);
        ClockUseReal();
        // The handles are global and would otherwise point the next test at destroyed windows.
        for (auto* handle :
             {&appState.mainFrame, &appState.mainClient, &appState.playlistBox,
              &appState.recallStore, &appState.elapsedTimeWindow, &appState.totalTimeWindow,
              &appState.songInfoWindow, &appState.volumeEntry, &appState.spiralWindow})
            *handle = 0;
        WinDestroyMsgQueue(hmq);
        WinTerminate(hab);
    }
    static void CopyTitle(SWCNTRL& entry, const char* title) {
        std::snprintf(entry.szSwtitle, sizeof entry.szSwtitle, "%s", title);
    }

    // Serves the windows and moves the clock whenever the play thread sleeps,
    // until ready() holds; false after the clock limit.
    bool RunUntil(const std::function<bool()>& ready, std::uint64_t clockLimitMs = 60000) {
        std::uint64_t start = ClockNowMs();
        // Two limits are needed. The clock limit ends a wait in which threads keep sleeping; the
        // real-time limit ends one in which nothing sleeps and the stepped clock therefore stands
        // still.
        auto realEnd = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!ready()) {
            if (ClockNowMs() - start > clockLimitMs || std::chrono::steady_clock::now() > realEnd)
                return false;
            // The play thread may be waiting for this thread to handle a message, so the windows
            // are served on each turn before the clock is looked at.
            TestPump();
            // A thread waiting for the busy pipe counts as a sleeper for a
            // moment; only a sleep that lasts is stepped over.
            if (ClockSleeperCount() > 0) {
                std::this_thread::sleep_for(std::chrono::microseconds(500));
                // Small steps of 5 ms wake a sleeper close to its due time, well within the 50 ms
                // that the timing checks allow.
                if (ClockSleeperCount() > 0)
                    TestStepClock(5);
            } else {
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        }
        // Serves what was posted just as the condition became true, so the caller sees the
        // finished state.
        TestPump();
        return true;
    }
    // Plays the entry and serves the windows until the play thread has ended.
    void Play(const char* entry, LONG index) {
        StartPlayback(entry, index);
        // StartPlayback sets playStarting before it returns, so this cannot pass before the thread
        // has begun. After a refused start the flag is 0 and the wait ends at once.
        ASSERT_TRUE(RunUntil([] { return appState.playStarting.load() == 0; }));
    }
    std::string WindowListTitle() {
        SWCNTRL entry;
        WinQuerySwitchEntry(switchHandle, &entry);
        return entry.szSwtitle;
    }
    std::vector<std::string> RecallEntries() {
        std::vector<std::string> entries;
        LONG count = LONGFROMMR(WinSendMsg(recall, LM_QUERYITEMCOUNT, nullptr, nullptr));
        for (LONG i = 0; i < count; ++i) {
            // The same size, 261, goes into the message as the limit, and the zeroed buffer leaves
            // an empty string if nothing is written.
            char text[261] = {};
            WinSendMsg(recall, LM_QUERYITEMTEXT, MPFROM2SHORT(static_cast<USHORT>(i), 261),
                       MPFROMP(text));
            entries.push_back(text);
        }
        return entries;
    }
    // Clock time of the first command of this text after `from`, or -1.
    static std::int64_t TimeOf(const std::vector<ReceivedCommand>& log, const std::string& text,
                               std::size_t from = 0) {
        for (std::size_t i = from; i < log.size(); ++i)
            if (log[i].text == text)
                return static_cast<std::int64_t>(log[i].clockMs);
        return -1;
    }

    HAB hab{0};
    HMQ hmq{0};
    HWND frame{0}, client{0}, playlist{0}, recall{0}, elapsed{0}, total{0}, songInfo{0},
        volumeEntry{0}, spiral{0};
    HSWITCH switchHandle{0};
    ScriptedEngine engine;
};

TEST_F(Playback, FileStartsAndShowsItsTimeInfoAndTitle) {
    ASSERT_TRUE(engine.Running());
    const char path[] = "C:\\MUSIC\\Some Song.mp3";
    engine.Script(std::string("*shout ") + path, {"ok"});
    engine.Script("*playtime", {"03:25"});
    // The first record lacks the title: the thread asks a second time.
    engine.Script("*rawinfo", {RawRecord("MPEG 1,Other", "", "x")});

    StartPlayback(path, 1);
    EXPECT_EQ(appState.playStarting.load(), 1u);
    // The condition also plays the engine's part: when the first "*rawinfo" is in the log it
    // replaces the reply, so the second question gets a record with a title. Doing so again while
    // the count is still 1 changes nothing.
    ASSERT_TRUE(RunUntil([&] {
        std::vector<std::string> texts = engine.CommandTexts();
        if (std::count(texts.begin(), texts.end(), "*rawinfo") == 1)
            engine.Script("*rawinfo",
                          {RawRecord("MPEG 1,  Layer   III ,44100", "A   Tag  Title", "x")});
        // The text between the first and second commas of the new list, "  Layer   III ", trimmed
        // and with its runs of spaces cut to one.
        return TestWindowText(songInfo) == "Layer III";
    }));
    std::uint64_t infoShownAt = ClockNowMs();
    ASSERT_TRUE(RunUntil([&] { return appState.playStarting.load() == 0; }));
    // The format stays up for about a second before the title replaces it; 990 allows for the
    // clock's steps.
    EXPECT_GE(ClockNowMs() - infoShownAt, 990u);

    std::vector<ReceivedCommand> log = engine.Log();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log[0].text, std::string("*shout ") + path);
    std::int64_t shout = static_cast<std::int64_t>(log[0].clockMs);
    std::int64_t playtime = TimeOf(log, "*playtime");
    // The thread gives the engine about 2000 ms after "*shout" before it asks for the play time,
    // and 250 ms more before it asks for the record.
    EXPECT_NEAR(playtime - shout, 2000, 50);
    std::int64_t raw = TimeOf(log, "*rawinfo");
    EXPECT_NEAR(raw - playtime, 250, 50);
    std::vector<std::string> texts = engine.CommandTexts();
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "*rawinfo"), 2);

    EXPECT_EQ(TestWindowText(total), "03:25");
    EXPECT_EQ(TestWindowText(songInfo), "A Tag Title");
    EXPECT_EQ(appState.nowPlaying.Get(), path);
    // The window list takes the file name without folder and extension, while the song info shows
    // the title from the record.
    EXPECT_EQ(WindowListTitle(), "Some Song");
    EXPECT_EQ(RecallEntries(), std::vector<std::string>{path});
    EXPECT_EQ(LONGFROMMR(WinSendMsg(playlist, LM_QUERYTOPINDEX, nullptr, nullptr)), 1);
    // The play clock runs on the client.
    EXPECT_TRUE(RunUntil([] { return clockTicks.load() >= 2; }, 3000));
    EXPECT_EQ(nextCommands.load(), 0);
    // The reset stops both clocks.
    ResetPlayDisplay();
    // Ticks queued before the reset are served now, so that they are part of the count taken next.
    TestPump();
    int ticks = clockTicks.load();
    TestStepClock(1500);
    TestStepClock(1500);
    EXPECT_EQ(clockTicks.load(), ticks);
    EXPECT_EQ(TestWindowText(songInfo), "Tarvine");
    EXPECT_EQ(TestWindowText(elapsed), "00:00");
}

TEST_F(Playback, FileWithoutTitleShowsItsNameAndRecallKeepsNewestFirst) {
    ASSERT_TRUE(engine.Running());
    engine.Script("*playtime", {"00:03"});
    engine.Script("*rawinfo", {RawRecord("a,b", "", "")});
    Play("C:\\MUSIC\\A.mp3", -1);
    Play("C:\\MUSIC\\B  b.mp3", -1);
    // Without a title the file name is shown with its extension, and its two spaces become one.
    // The recall list below keeps the path exactly as given.
    EXPECT_EQ(TestWindowText(songInfo), "B b.mp3");
    // Playing A again moves its entry to the front and does not add a third.
    Play("C:\\MUSIC\\A.mp3", -1);
    EXPECT_EQ(RecallEntries(),
              (std::vector<std::string>{"C:\\MUSIC\\A.mp3", "C:\\MUSIC\\B  b.mp3"}));
}

TEST_F(Playback, UnplayableFileResetsAndAsksForTheNextUnlessAutoAdvanceIsOff) {
    ASSERT_TRUE(engine.Running());
    // Both rounds fail in the same way; only the request for the next song depends on
    // noAutoAdvance.
    for (ULONG noAdvance : {0u, 1u}) {
        SCOPED_TRACE(noAdvance);
        nextCommands = 0;
        appState.noAutoAdvance = noAdvance;
        engine.ClearLog();
        std::uint64_t start = ClockNowMs();
        Play("C:\\MUSIC\\Broken.mp3", -1); // *playtime answers empty
        TestPump();
        // The play time is first asked for about 2000 ms after the start, so roughly another
        // second goes by before the thread gives up.
        EXPECT_GE(ClockNowMs() - start, 3000u);
        EXPECT_EQ(TestWindowText(songInfo), "Tarvine");
        EXPECT_EQ(TestWindowText(total), "00:00");
        EXPECT_EQ(WindowListTitle(), "!");
        EXPECT_EQ(nextCommands.load(), noAdvance ? 0 : 1);
        // An entry joins the recall list only when its start succeeds.
        EXPECT_TRUE(RecallEntries().empty());
        std::vector<std::string> texts = engine.CommandTexts();
        // Without a play time the thread never gets as far as asking for the record.
        EXPECT_EQ(std::count(texts.begin(), texts.end(), "*rawinfo"), 0);
    }
}

// Malformed replies to a file's start: a play time of a whole reply without
// a zero byte, a record of bytes 0xFF or cut short. The total shows what fits
// its eleven characters and the title falls back on the file's name.
TEST_F(Playback, MalformedTimeAndRecordRepliesShowWhatFits) {
    ASSERT_TRUE(engine.Running());
    appState.noAutoAdvance = 1;
    std::string record = RawRecord("a,b", "", "");
    // The total is cut to 11 characters: 2048 nines show as eleven. A title without a zero byte
    // ends with its field, after 128 bytes. In the cut record, 520 bytes plus "Ti" leave bytes 512
    // to 519 zero, so the title is empty and the name is used. The length 6 keeps the zero inside
    // "Tit\0le", and only "Tit" is shown.
    const struct {
        const char* name;
        std::string playtime, rawinfo, total, info;
    } cases[] = {
        {"full replies", std::string(2048, '9'), std::string(2048, '\xff'), std::string(11, '9'),
         std::string(128, '\xff')},
        {"empty record", "01:00", "", "01:00", "Odd.mp3"},
        {"record cut in its title", "-5:-5", record.substr(0, 520) + "Ti", "-5:-5", "Odd.mp3"},
        {"zero byte in the title", "1", RawRecord("a,b", std::string("Tit\0le", 6), ""), "1",
         "Tit"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        engine.Script("*playtime", {c.playtime});
        engine.Script("*rawinfo", {c.rawinfo});
        Play("C:\\MUSIC\\Odd.mp3", -1);
        EXPECT_EQ(TestWindowText(total), c.total);
        EXPECT_EQ(TestWindowText(songInfo), c.info);
        EXPECT_EQ(RecallEntries().front(), "C:\\MUSIC\\Odd.mp3");
        // Puts the displays back, so the next case cannot pass on text left by this one.
        ResetPlayDisplay();
    }
}

// Rows beyond 65,536: a file scrolls its own row to the top, and a stream
// that never answers clears the selection of that row.
TEST_F(Playback, RowsBeyond65536AreScrolledToAndDeselectedWhole) {
    ASSERT_TRUE(engine.Running());
    // Cut to 16 bits, 70000 would become 70000 - 65536 = 4464, a row that also exists, so the
    // checks would catch a shortened index.
    constexpr LONG kRow = 70000;
    // Fills the list up to row 70019. The rows after 70001 leave room to scroll both tested rows
    // to the top.
    for (LONG row = 12; row < kRow + 20; ++row)
        WinSendMsg(playlist, LM_INSERTITEM, MPFROMLONG(static_cast<ULONG>(LIT_END)),
                   MPFROMP("C:\\MUSIC\\More.mp3"));
    const char path[] = "C:\\MUSIC\\Far.mp3";
    engine.Script(std::string("*shout ") + path, {"ok"});
    engine.Script("*playtime", {"00:05"});
    engine.Script("*rawinfo", {RawRecord("MPEG 1,  Layer   III ,44100", "Far", "x")});
    Play(path, kRow);
    ASSERT_FALSE(engine.Log().empty());
    EXPECT_EQ(engine.Log()[0].text, std::string("*shout ") + path);
    EXPECT_EQ(
        static_cast<LONG>(LONGFROMMR(WinSendMsg(playlist, LM_QUERYTOPINDEX, nullptr, nullptr))),
        kRow);

    engine.ClearLog();
    engine.SetDefaultReply({""});
    // Moves the list away from the far rows, so that the last position check depends on the
    // stream's own scrolling.
    WinSendMsg(playlist, LM_SETTOPINDEX, MPFROMLONG(0), nullptr);
    // Selects the stream's row beforehand; after the failed start LM_QUERYSELECTION must find no
    // selected row at all.
    WinSendMsg(playlist, LM_SELECTITEM, MPFROMLONG(kRow + 1), MPFROMLONG(TRUE));
    Play("http://127.0.0.1:9/none", kRow + 1);
    EXPECT_EQ(
        static_cast<LONG>(LONGFROMMR(WinSendMsg(
            playlist, LM_QUERYSELECTION, MPFROMLONG(static_cast<ULONG>(LIT_FIRST)), nullptr))),
        LIT_NONE);
    EXPECT_EQ(
        static_cast<LONG>(LONGFROMMR(WinSendMsg(playlist, LM_QUERYTOPINDEX, nullptr, nullptr))),
        kRow + 1);
    EXPECT_EQ(TestWindowText(songInfo), "Error: Radio Stream No Data");
}

TEST_F(Playback, NoEngineRefusesAndChangesNothing) {
    MessageBoxRecorder boxes;
    appState.engineStarted = 0;
    // A text of its own, which would be lost if the refused start reset the displays.
    WinSetWindowText(songInfo, "Playing something");
    StartPlayback("C:\\MUSIC\\A.mp3", 0);
    // Serves the queue, so that anything the refused start had posted would take effect before the
    // checks.
    TestPump();
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, "No response from vorn.exe.");
    EXPECT_EQ(boxes.Boxes()[0].caption, "Tarvine - Error");
    EXPECT_EQ(boxes.Boxes()[0].owner, client);
    EXPECT_EQ(TestWindowText(songInfo), "Playing something");
    EXPECT_EQ(appState.playStarting.load(), 0u);
    EXPECT_TRUE(engine.Log().empty());
}

// Polls are counted from 0 here: answerAtPoll 0 means that the first poll is answered, and 4 that
// the fifth is.
struct StreamCase {
    const char* name;
    int answerAtPoll;   // first poll whose "*status info" answers, -1 never
    bool artistAtFifth; // "*id3artist" answers before the fifth poll
};

TEST_F(Playback, StreamsConnectOrFail) {
    ASSERT_TRUE(engine.Running());
    // The part from # on is a name for the user. It stays in the displays, in nowPlaying and in
    // the recall list, but is not sent to the engine.
    const std::string entry = "http://127.0.0.1:8000/radio#My Station";
    const StreamCase cases[] = {
        {"at once", 0, false},
        {"after the artist wait", 4, true},
        {"never", -1, false},
        {"never, artist answers", -1, true},
    };
    for (const StreamCase& c : cases) {
        SCOPED_TRACE(c.name);
        engine.ClearLog();
        engine.SetDefaultReply({""});
        engine.Script("*status info", {""});
        engine.Script("*id3artist", {c.artistAtFifth ? "Station Title" : ""});
        // A stream that connects sets noAutoAdvance to 1, so each case has to start from 0 again.
        appState.noAutoAdvance = 0;
        nextCommands = 0;
        // The row is selected so that a failed stream can be seen to clear it.
        WinSendMsg(playlist, LM_SELECTITEM, MPFROMSHORT(2), MPFROMLONG(TRUE));

        StartPlayback(entry.c_str(), 2);
        // The song info carries the word "Connecting", while the window list shows the bare entry.
        ASSERT_TRUE(RunUntil([&] {
            return TestWindowText(songInfo) == "Connecting - " + entry &&
                   WindowListTitle() == entry;
        }));
        EXPECT_EQ(appState.nowPlaying.Get(), entry);
        int statusCount = 0;
        ASSERT_TRUE(RunUntil([&] {
            std::vector<std::string> texts = engine.CommandTexts();
            statusCount = static_cast<int>(std::count(texts.begin(), texts.end(), "*status info"));
            // When the log holds as many polls as answerAtPoll, the next one is to be answered.
            // For 4, four polls have gone by empty and the fifth gets "playing"; for 0 the reply
            // is in place before the first.
            if (c.answerAtPoll >= 0 && statusCount == c.answerAtPoll) {
                engine.Script("*status info", {"playing"});
                engine.Script("*id3artist", {"Station Title"});
            }
            return appState.playStarting.load() == 0;
        }));
        std::vector<ReceivedCommand> log = engine.Log();
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log[0].text, "*shout http://127.0.0.1:8000/radio");
        std::vector<std::uint64_t> polls;
        std::int64_t artistAt = -1;
        for (const ReceivedCommand& command : log) {
            if (command.text == "*status info")
                polls.push_back(command.clockMs);
            if (command.text == "*id3artist" && artistAt < 0)
                artistAt = static_cast<std::int64_t>(command.clockMs);
        }
        if (c.answerAtPoll < 0) {
            // The thread gives up after 15 unanswered polls, about 14 × 500 ms from first to last,
            // with 3000 ms more when the artist answers.
            EXPECT_EQ(polls.size(), 15u);
            EXPECT_EQ(TestWindowText(songInfo), "Error: Radio Stream No Data");
            EXPECT_EQ(WindowListTitle(), "Error: Radio Stream No Data");
            // A failed stream asks for the next entry, just as an unplayable file does.
            EXPECT_EQ(nextCommands.load(), 1);
            EXPECT_EQ(appState.streamConnected.load(), 0u);
            EXPECT_EQ(
                SHORT1FROMMR(WinSendMsg(playlist, LM_QUERYSELECTION,
                                        MPFROMSHORT(static_cast<USHORT>(LIT_FIRST)), nullptr)),
                static_cast<USHORT>(LIT_NONE));
        } else {
            EXPECT_EQ(polls.size(), static_cast<std::size_t>(c.answerAtPoll + 1));
            EXPECT_EQ(TestWindowText(songInfo), "Station Title");
            EXPECT_EQ(WindowListTitle(), "Station Title");
            EXPECT_EQ(appState.streamConnected.load(), 1u);
            // A connected stream turns auto-advance off.
            EXPECT_EQ(appState.noAutoAdvance.load(), 1u);
            EXPECT_EQ(RecallEntries().front(), entry);
            EXPECT_EQ(nextCommands.load(), 0);
        }
        for (std::size_t i = 1; i < polls.size(); ++i) {
            // 500 ms between polls; 3000 more before the fifth when the artist answers.
            std::uint64_t expected = (i == 4 && c.artistAtFifth) ? 3500 : 500;
            EXPECT_NEAR(static_cast<double>(polls[i] - polls[i - 1]), static_cast<double>(expected),
                        50)
                << "poll " << i;
        }
        // From the fifth poll on the artist must have been asked for, at a time after the fourth
        // poll and no later than the fifth. A stream that answers sooner is not held to this.
        if (polls.size() >= 5) {
            ASSERT_GE(artistAt, 0);
            EXPECT_LE(static_cast<std::uint64_t>(artistAt), polls[4]);
            EXPECT_GT(static_cast<std::uint64_t>(artistAt), polls[3]);
        }
        // Returns the window list title to "!", so the next case's wait for its own title cannot
        // be met by an old one.
        ResetPlayDisplay();
        TestPump();
        EXPECT_EQ(WindowListTitle(), "!");
    }
}

// The volume passes against an engine whose volume moves by `step` on each
// "*vol+ " and "*vol- ": the test re-scripts "*status volume" after each step
// it sees, before the clock lets the thread ask again.
struct VolumeCase {
    const char* name;
    int start;
    const char* saved;
    int expectedEnd;
    // The value left in volumeSyncSteps: 0 when the saved volume was reached, kVolumeSyncPasses
    // when the passes ran out.
    LONG expectedSteps;
};

class Volume : public Playback {
  protected:
    // Runs fn on a thread of its own and serves the windows and the engine
    // model until it ends.
    void RunOnThread(const std::function<void()>& fn, int step) {
        // The volume functions sleep on the stepped clock, which only RunUntil moves. Called on
        // the test thread they would wait for a step that never comes.
        std::atomic<bool> done{false};
        std::thread worker([&] {
            fn();
            done = true;
        });
        // Kept across turns so that each logged command moves the volume once. It starts at 0 on
        // each call, so volume steps still in the log from an earlier run would be applied again;
        // clear the log between runs that send any.
        std::size_t seen = 0;
        bool finished = RunUntil([&] {
            std::vector<std::string> texts = engine.CommandTexts();
            for (; seen < texts.size(); ++seen) {
                // The model stays within 0 and 100. With step 5, a volume of 50 goes to 55 on one
                // "*vol+ ".
                if (texts[seen] == "*vol+ ")
                    volume = std::min(100, volume + step);
                else if (texts[seen] == "*vol- ")
                    volume = std::max(0, volume - step);
                else
                    continue;
                engine.Script("*status volume", {std::to_string(volume)});
            }
            return done.load();
        });
        if (!finished)
            ADD_FAILURE() << "the volume work did not end";
        worker.join();
    }
    // Used on the test thread alone, since the RunUntil condition runs there too, so it needs no
    // lock.
    int volume{0};
};

TEST_F(Volume, SavedVolumeIsReachedOrGivenUpAfterTwentyPasses) {
    ASSERT_TRUE(engine.Running());
    // With steps of 5, 50 reaches 60 through 55, and 10 reaches 0 through 5. The target 52 cannot
    // be hit: the volume swings between 55 and 50, and after an even count of twenty passes it is
    // back at 50.
    const VolumeCase cases[] = {
        {"up in two steps", 50, "60", 60, 0},
        {"down to zero", 10, "0", 0, 0},
        {"between two steps", 50, "52", 50, kVolumeSyncPasses},
        {"already there", 35, "35", 35, 0},
    };
    for (const VolumeCase& c : cases) {
        SCOPED_TRACE(c.name);
        engine.ClearLog();
        volume = c.start;
        engine.Script("*status volume", {std::to_string(volume)});
        appState.savedVolume.Set(c.saved);
        // The case that gives up leaves kVolumeSyncPasses here, which must not carry over into the
        // next one.
        appState.volumeSyncSteps = 0;
        RunOnThread(ApplySavedVolume, 5);
        EXPECT_EQ(volume, c.expectedEnd);
        EXPECT_EQ(appState.volumeSyncSteps.load(), c.expectedSteps);
        EXPECT_EQ(appState.volumeReply.Get(), std::to_string(c.expectedEnd));
    }
    std::vector<std::string> texts = engine.CommandTexts();
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "*vol+ "), 0); // "already there"
}

TEST_F(Volume, NoSavedVolumeOrNoAnswerStopsAtOnce) {
    ASSERT_TRUE(engine.Running());
    engine.Script("*status volume", {"40"});
    // First run: the engine would answer, but there is no saved volume to reach.
    appState.savedVolume.Clear();
    RunOnThread(ApplySavedVolume, 5);
    appState.savedVolume.Set("60");
    // Second run: there is a target, but the engine's volume is unknown, so no step may be sent
    // and the reply text ends up empty.
    engine.Script("*status volume", {""});
    RunOnThread(ApplySavedVolume, 5);
    std::vector<std::string> texts = engine.CommandTexts();
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "*vol+ "), 0);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "*vol- "), 0);
    EXPECT_TRUE(appState.volumeReply.IsEmpty());
}

// The second "*status volume" of QueryVolume counts when it is answered; one
// that gets no reply (an empty message reads as none) leaves the first.
TEST_F(Volume, QueryVolumeKeepsTheFirstAnswerWhenTheSecondGetsNoReply) {
    ASSERT_TRUE(engine.Running());
    struct Case {
        const char* name;
        ScriptedReply second;
        const char* expected;
    } cases[] = {
        {"answered", {"45"}, "45"},
        {"empty message", {""}, "40"},
        {"closed without reply", {"", 0, false}, "40"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine.ClearLog();
        engine.Script("*status volume", {"40"});
        std::atomic<bool> done{false};
        std::thread worker([&] {
            QueryVolume();
            done = true;
        });
        bool rescripted = false;
        EXPECT_TRUE(RunUntil([&] {
            // A command in the log means that the first question has arrived, so the new reply
            // serves the second. The flag makes the change happen once.
            if (!rescripted && !engine.CommandTexts().empty()) {
                engine.Script("*status volume", c.second);
                rescripted = true;
            }
            return done.load();
        }));
        worker.join();
        // The second question is sent in all three cases; only its effect differs.
        EXPECT_EQ(engine.CommandTexts().size(), 2u);
        EXPECT_EQ(appState.volumeReply.Get(), c.expected);
    }
}

TEST_F(Volume, ShowVolumeOnlyAfterTheSavedVolumeWasApplied) {
    ASSERT_TRUE(engine.Running());
    WinSetWindowText(volumeEntry, "70%");
    engine.Script("*status volume", {"100"});
    appState.volumeApplied = 0;
    RunOnThread(ShowVolume, 5);
    EXPECT_EQ(TestWindowText(volumeEntry), "70%");
    // Before the saved volume is applied the engine is not even asked, so the shown 70% cannot be
    // replaced by the engine's own starting volume.
    EXPECT_TRUE(engine.Log().empty());

    appState.volumeApplied = 1;
    RunOnThread(ShowVolume, 5);
    // An answer of 100 is shown and stored as 99.
    EXPECT_EQ(TestWindowText(volumeEntry), "99%");
    EXPECT_EQ(appState.volumeReply.Get(), "99");

    engine.Script("*status volume", {""});
    RunOnThread(ShowVolume, 5);
    // No answer leaves the text as it was.
    EXPECT_EQ(TestWindowText(volumeEntry), "99%");
}

TEST_F(Playback, FirstSuccessfulStartAppliesTheSavedVolumeOnce) {
    ASSERT_TRUE(engine.Running());
    appState.volumeApplied = 0;
    appState.savedVolume.Set("60");
    // Already equal to the saved volume, because Play has no model that moves it; any other value
    // would use up all the passes.
    engine.Script("*status volume", {"60"});
    engine.Script("*rawinfo", {RawRecord("a,b", "T", "x")});
    Play("C:\\MUSIC\\Broken.mp3", -1); // no play time: nothing applied
    EXPECT_EQ(appState.volumeApplied.load(), 0u);
    std::vector<std::string> texts = engine.CommandTexts();
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "*status volume"), 0);

    engine.Script("*playtime", {"00:05"});
    Play("C:\\MUSIC\\Good.mp3", -1);
    EXPECT_EQ(appState.volumeApplied.load(), 1u);
    texts = engine.CommandTexts();
    // The log is not cleared afterwards, so an unchanged count after the third start means that
    // the volume was not asked for again.
    std::ptrdiff_t asked = std::count(texts.begin(), texts.end(), "*status volume");
    EXPECT_GT(asked, 0);
    Play("C:\\MUSIC\\Good.mp3", -1);
    texts = engine.CommandTexts();
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "*status volume"), asked);
}

// The real engine, silent, on the real clock: a file made by lame starts and
// its play time shows.
TEST_F(Playback, RealEngineStartsAFileAndShowsItsPlayTime) {
    engine.Stop(); // the real engine serves the pipe
    // The real engine takes real time to answer, which a stepped clock would not wait for.
    // RunUntil's limit of 30 real seconds still holds.
    ClockUseReal();
    std::string dir = MakeTempDir("play");
    std::string mp3 = MakeMp3(dir, "tone", 3, {"-b", "128"});
    ASSERT_FALSE(mp3.empty());
    std::string path = PathFromHost(mp3);
    ASSERT_FALSE(path.empty());
    EngineProcess vorn;
    ASSERT_TRUE(StartEngine(vorn, {"-o", "silent"}));

    Play(path.c_str(), -1);
    // The tone lasts three seconds, so the play time comes from the file itself and not from a
    // script.
    EXPECT_EQ(TestWindowText(total), "00:03");
    EXPECT_EQ(appState.totalTimeText.Get(), "00:03");
    EXPECT_EQ(RecallEntries(), std::vector<std::string>{path});
    EXPECT_EQ(WindowListTitle(), "tone");
    EXPECT_EQ(nextCommands.load(), 0);
    Send("*quit");
    // The engine has to end by itself with status 0 after "*quit".
    EXPECT_EQ(WaitForExit(vorn, 10000), 0);
}

// While a stream is ripped a file is refused with the refusal pointer and a
// beep; a stream is not.
TEST_F(Playback, FileIsRefusedWhileRipping) {
    ASSERT_TRUE(engine.Running());
    HWND menu = WinCreateWindow(HWND_OBJECT, WC_MENU, "", 0, 0, 0, 0, 0, NULLHANDLE, HWND_TOP, 90,
                                nullptr, nullptr);
    ASSERT_NE(menu, NULLHANDLE);
    MENUITEM item;
    item.id = static_cast<USHORT>(IDM_RIP_STREAM);
    // The check mark on this menu item is how StartPlayback learns that a stream is being ripped.
    item.afAttribute = static_cast<USHORT>(MIA_CHECKED);
    WinSendMsg(menu, MM_INSERTITEM, MPFROMP(&item), MPFROMP("Rip S~tream"));
    appState.popupMenu = menu;
    // The beep is still logged but makes no sound.
    SetBeepSoundEnabled(false);
    ClearBeepLog();
    // The refusal waits inside StartPlayback, on this very thread, so nobody could step the clock
    // for it. The scaled clock runs by itself, and the 700 ms checked below pass quickly.
    ClockUseScaled(100);

    std::uint64_t start = ClockNowMs();
    StartPlayback("C:\\MUSIC\\A.mp3", -1);
    EXPECT_GE(ClockNowMs() - start, 700u);
    ASSERT_EQ(BeepLog().size(), 1u);
    EXPECT_EQ(BeepLog()[0].frequency, 1750u);
    EXPECT_EQ(BeepLog()[0].duration, 200u);
    EXPECT_EQ(appState.playStarting.load(), 0u);
    TestPump();
    EXPECT_TRUE(engine.Log().empty());

    // The stream gets a play thread again, whose sleeps RunUntil steps over.
    ClockUseStepped();
    StartPlayback("http://127.0.0.1:9/x", -1);
    EXPECT_TRUE(RunUntil([&] { return !engine.Log().empty(); }));
    EXPECT_EQ(engine.Log()[0].text, "*shout http://127.0.0.1:9/x");
    // The thread has to end before the menu it may look at is destroyed.
    RunUntil([] { return appState.playStarting.load() == 0; });
    appState.popupMenu = 0;
    WinDestroyWindow(menu);
}

TEST_F(Playback, WindowListTitleIsTheSongNameOrTheTextCut) {
    const std::string longText(100, 'x');
    // A file path gives the name without folder and extension and an address stays whole, while
    // 100 characters are cut to 63.
    const struct {
        std::string text, title;
    } cases[] = {
        {"C:\\MUSIC\\Some Song.mp3", "Some Song"},
        {"http://radio.example/live", "http://radio.example/live"},
        {longText, longText.substr(0, 63)},
    };
    for (const auto& c : cases) {
        SetWindowListTitle(c.text.c_str());
        EXPECT_EQ(WindowListTitle(), c.title);
    }
    // Setting the title also leaves the handle of the entry found in appState, and it must be the
    // one made in SetUp.
    EXPECT_EQ(appState.switchEntry.load(), switchHandle);
}
