// The whole program with the real engine, silent, on a clock ten times
// faster than real time: a new user's first start plays the example list by
// itself, each song's end starting the next; a returning user's list plays
// in order, a missing file's row is red and is passed over, and the rows
// show the tags' artist and title with their numbers.
#include "core/app_state.h"
#include "platform/dos/beep.h"
#include "platform/dos/clock.h"
#include "platform/dos/drives.h"
#include "platform/pm/controls.h"
#include "platform/pm/dialog.h"
#include "platform/pm/menu.h"
#include "platform/pm/pmwin.h"
#include "platform/pm/switchlist.h"
#include "platform/pm/testdesk.h"
#include "platform/pm/testdesk_dialog.h"
#include "resources/mp3dlg.h"
#include "tags/entry_line.h"
#include "tests/support/mp3_fixtures.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/main/program_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr double kClockSpeed = 10.0;

// Text drawn on black is smoothed towards black: a pixel of it has the hue
// of its colour, which this gives at full strength (0 for other hues).
LONG FullColour(LONG pixel) {
    LONG r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
    if (r == g && g == b)
        return 0xFFFFFF;
    if (r == 0 && b == 0)
        return 0x00FF00;
    if (g == 0 && b == 0)
        return 0xFF0000;
    return 0;
}

// The text colours of each line of text at the top of the playlist, top
// first, read from the entry numbers at the left: a line is a run of pixel
// rows with text in them.
std::vector<std::set<LONG>> TextLineColours() {
    HWND list = appState.playlistBox.load();
    RECTL rect;
    WinQueryWindowRect(list, &rect);
    std::vector<std::set<LONG>> lines;
    bool inLine = false;
    for (LONG y = rect.yTop - 1; y >= std::max<LONG>(rect.yTop - 64, 0); --y) {
        bool text = false;
        std::set<LONG> colours;
        for (LONG x = 0; x < 16; ++x) {
            LONG pixel = TestWindowPixel(list, x, y);
            if (pixel <= 0)
                continue;
            text = true;
            colours.insert(FullColour(pixel));
        }
        if (text && !inLine)
            lines.emplace_back();
        if (text)
            lines.back().insert(colours.begin(), colours.end());
        inLine = text;
    }
    return lines;
}

// The text colours of each entry shown now, by entry index.
std::map<LONG, std::set<LONG>> ShownRowColours() {
    LONG top =
        LONGFROMMR(WinSendMsg(appState.playlistBox.load(), LM_QUERYTOPINDEX, nullptr, nullptr));
    std::map<LONG, std::set<LONG>> rows;
    std::vector<std::set<LONG>> lines = TextLineColours();
    for (std::size_t i = 0; i < lines.size(); ++i)
        rows[top + static_cast<LONG>(i)] = lines[i];
    return rows;
}

std::vector<std::string> EntryLines() {
    std::vector<std::string> lines;
    LONG count =
        LONGFROMMR(WinSendMsg(appState.playlistBox.load(), LM_QUERYITEMCOUNT, nullptr, nullptr));
    for (LONG i = 0; i < count; ++i) {
        std::string line;
        EntryLine(i, line);
        lines.push_back(line);
    }
    return lines;
}

// One song as the player bar showed it, read from the log of its texts.
struct ShownSong {
    std::string fileName;          // the first text of the title display
    std::vector<std::string> info; // the title display's texts until the reset
    std::string total;             // the total time shown
    std::string lastElapsed;       // the last elapsed time before the reset
    std::uint64_t startMs{0};      // the layer's clock when the file name was shown
};

// Splits the log at each start of a song (a file name in the title display).
std::vector<ShownSong> SongsShown(const std::vector<LoggedText>& log) {
    std::vector<ShownSong> songs;
    bool open = false;
    for (const LoggedText& entry : log) {
        if (entry.window == appState.songInfoWindow.load()) {
            if (entry.text.ends_with(".mp3")) {
                songs.push_back({entry.text, {}, {}, {}, entry.clockMs});
                open = true;
            } else if (entry.text == "Tarvine") {
                open = false;
            } else if (open) {
                songs.back().info.push_back(entry.text);
            }
        } else if (open && entry.text != "00:00" && !entry.text.empty()) {
            if (entry.window == appState.totalTimeWindow.load())
                songs.back().total = entry.text;
            else if (entry.window == appState.elapsedTimeWindow.load())
                songs.back().lastElapsed = entry.text;
        }
    }
    return songs;
}

class ProgramPlayTest : public testing::Test {
  protected:
    void SetUp() override {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        ClockUseScaled(kClockSpeed);
        SetBeepSoundEnabled(false);
        TestScriptMessageBoxes(true);
        TestCancelUnansweredFileDialogs(true);
        TestClearFileDialogLog();
        TestClearLogs();
        dir = MakeTempDir("tarvine");
        ASSERT_TRUE(WriteSilentEngine(dir));
    }
    void TearDown() override {
        TestScriptMessageBoxes(false);
        TestCancelUnansweredFileDialogs(false);
        ClockUseReal();
    }
    static std::vector<HWND> BarTexts() {
        return {appState.songInfoWindow.load(), appState.elapsedTimeWindow.load(),
                appState.totalTimeWindow.load()};
    }
    static void Enlarge() {
        TestMoveByWindowManager(appState.mainFrame.load(), 20, 20, 640, 320);
        TestPump();
    }

    std::string dir;
};

TEST_F(ProgramPlayTest, ANewUserHearsTheExampleListPlayedSongAfterSong) {
    ASSERT_TRUE(WriteHostFile(dir + "/example.lst",
                              ReadHostFile(std::string(TARVINE_BIN_DIR) + "/example.lst")));
    const std::map<std::string, std::pair<std::string, std::string>> songs{
        {"Morning Scale.mp3", {"Morning Scale", "00:06"}},
        {"Evening Fifths.mp3", {"Evening Fifths", "00:05"}},
        {"Night Bells.mp3", {"Night Bells", "00:04"}},
    };
    // The first start asks for the engine.
    TestQueueFileDialogAnswer(dir + "/vorn.exe", DID_OK);
    std::vector<LoggedText> log;
    std::vector<std::string> titles, lines;
    std::string newestRecall, lastPlaying;
    int rowsChecked = 0;
    bool ran = false;
    int result = RunProgram(
        dir,
        [&](HWND) {
            TextLog texts(BarTexts());
            Enlarge();
            ASSERT_EQ(appState.engineStarted.load(), 1u);
            // Random is on for a new user: a run plays n + 1 songs, the last
            // without the clock, and nothing follows it.
            for (int song = 1; song <= 4; ++song) {
                ASSERT_TRUE(PumpUntil([&] {
                    return static_cast<int>(SongsShown(texts.Entries()).size()) == song;
                })) << song;
                std::string fileName = SongsShown(texts.Entries()).back().fileName;
                ASSERT_TRUE(songs.count(fileName)) << fileName;
                const std::string& title = songs.at(fileName).first;
                ASSERT_TRUE(PumpUntil([&] {
                    return TestWindowText(appState.songInfoWindow.load()) == title;
                })) << title;
                // The window list names the song.
                SWCNTRL entry;
                WinQuerySwitchEntry(appState.switchEntry.load(), &entry);
                EXPECT_EQ(std::string(entry.szSwtitle) + ".mp3", fileName) << song;
                // The playing row white, the others green.
                std::string playing = appState.nowPlaying.Get();
                std::vector<std::string> paths = PathItems();
                for (const auto& [index, colours] : ShownRowColours()) {
                    bool isPlaying = paths[static_cast<std::size_t>(index)] == playing;
                    EXPECT_EQ(colours, std::set<LONG>{isPlaying ? 0xFFFFFF : 0x00FF00})
                        << song << " " << index;
                    ++rowsChecked;
                }
            }
            PumpFor(static_cast<int>(9000 / kClockSpeed)); // longer than any song
            titles = TitleItems();
            lines = EntryLines();
            char recall[300] = {};
            WinSendMsg(appState.popupMenu.load(), MM_QUERYITEMTEXT,
                       MPFROM2SHORT(IDM_RECALL_1, sizeof recall), MPFROMP(recall));
            newestRecall = recall;
            lastPlaying = appState.nowPlaying.Get();
            log = texts.Entries();
            TestPressKey(appState.playlistBox.load(), VK_F3);
        },
        false, &ran);
    EXPECT_TRUE(ran);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(rowsChecked, 12); // three rows at each of four songs
    EXPECT_EQ(titles,
              (std::vector<std::string>{"Tarvine - Morning Scale", "Tarvine - Evening Fifths",
                                        "Tarvine - Night Bells"}));
    EXPECT_EQ(lines,
              (std::vector<std::string>{"1. Tarvine - Morning Scale", "2. Tarvine - Evening Fifths",
                                        "3. Tarvine - Night Bells"}));
    EXPECT_EQ(newestRecall, "~1. " + lastPlaying);
    std::vector<ShownSong> shown = SongsShown(log);
    ASSERT_EQ(shown.size(), 4u);
    for (std::size_t k = 0; k < shown.size(); ++k) {
        const ShownSong& song = shown[k];
        const auto& [title, total] = songs.at(song.fileName);
        EXPECT_EQ(song.total, total) << k;
        ASSERT_EQ(song.info.size(), 2u) << k;
        EXPECT_EQ(song.info[0], "64 kbit/s") << k;
        EXPECT_EQ(song.info[1], title) << k;
        // Each song but the last ran its clock to its total time, which
        // started the next; the last has no clock.
        EXPECT_EQ(song.lastElapsed, k < 3 ? total : "") << k;
    }
    for (const MessageBoxRecord& box : TestMessageBoxLog())
        ADD_FAILURE() << box.text;
}

TEST_F(ProgramPlayTest, AReturningUsersListPlaysInOrderPassingOverAMissingFile) {
    std::string songs = MakeTempDir("songs");
    std::string first =
        MakeMp3(songs, "first", 3,
                {"-b", "128", "--id3v1-only", "--ta", "Alpha Band", "--tt", "First Light"});
    std::string second =
        MakeMp3(songs, "second", 3,
                {"-b", "128", "--id3v1-only", "--ta", "Beta Band", "--tt", "Second Wind"});
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    std::string list = dir + "/mine.lst";
    ASSERT_TRUE(WriteHostFile(list, PathFromHost(first) + "\r\n" + PathFromHost(songs) +
                                        "\\gone.mp3\r\n" + PathFromHost(second) + "\r\n"));
    ASSERT_TRUE(WriteProfile(dir, list, false));
    std::vector<std::set<LONG>> rowsWhileFirstPlays;
    std::vector<std::string> titles;
    std::vector<LoggedText> log;
    bool ran = false;
    int result = RunProgram(
        dir,
        [&](HWND) {
            TextLog texts(BarTexts());
            Enlarge();
            ASSERT_TRUE(PumpUntil(
                [] { return TestWindowText(appState.songInfoWindow.load()) == "First Light"; }));
            for (const auto& [index, colours] : ShownRowColours())
                rowsWhileFirstPlays.push_back(colours);
            // The second song's end ends the run: its clock stopped, nothing next.
            ASSERT_TRUE(PumpUntil([&] {
                std::vector<ShownSong> shown = SongsShown(texts.Entries());
                return shown.size() == 3 && shown[2].lastElapsed == "00:03";
            }));
            PumpFor(static_cast<int>(4000 / kClockSpeed));
            titles = TitleItems();
            log = texts.Entries();
            TestPressKey(appState.playlistBox.load(), VK_F3);
        },
        false, &ran);
    EXPECT_TRUE(ran);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(rowsWhileFirstPlays,
              (std::vector<std::set<LONG>>{{0xFFFFFF}, {0xFF0000}, {0x00FF00}}));
    EXPECT_EQ(titles, (std::vector<std::string>{"Alpha Band - First Light", "gone.mp3",
                                                "Beta Band - Second Wind"}));
    std::vector<ShownSong> shown = SongsShown(log);
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].fileName, "first.mp3");
    EXPECT_EQ(shown[0].info, (std::vector<std::string>{"128 kbit/s", "First Light"}));
    EXPECT_EQ(shown[0].total, "00:03");
    EXPECT_EQ(shown[0].lastElapsed, "00:03");
    // The engine cannot open the missing file: no play time, no clock.
    EXPECT_EQ(shown[1].fileName, "gone.mp3");
    EXPECT_TRUE(shown[1].info.empty());
    EXPECT_EQ(shown[1].total, "");
    EXPECT_EQ(shown[1].lastElapsed, "");
    EXPECT_EQ(shown[2].fileName, "second.mp3");
    EXPECT_EQ(shown[2].info, (std::vector<std::string>{"128 kbit/s", "Second Wind"}));
    EXPECT_EQ(shown[2].lastElapsed, "00:03");
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back().text, "Tarvine");
    for (const MessageBoxRecord& box : TestMessageBoxLog())
        ADD_FAILURE() << box.text;
}

// A text file named .mp3 is shouted, gets no play time and is passed over:
// the next entry starts about 3 s after it (2 s before "*playtime", 1 s of
// the no-entry pointer) and plays.
TEST_F(ProgramPlayTest, AFileTheEngineCannotPlayIsPassedOverAndTheNextSongPlays) {
    std::string songs = MakeTempDir("songs");
    std::string first =
        MakeMp3(songs, "first", 2, {"-b", "128", "--id3v1-only", "--tt", "First Light"});
    std::string second =
        MakeMp3(songs, "second", 2, {"-b", "128", "--id3v1-only", "--tt", "Second Wind"});
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    ASSERT_TRUE(WriteHostFile(songs + "/notes.mp3", "Shopping: milk, bread.\r\nNot a song.\r\n"));
    std::string list = dir + "/mine.lst";
    ASSERT_TRUE(WriteHostFile(list, PathFromHost(first) + "\r\n" + PathFromHost(songs) +
                                        "\\notes.mp3\r\n" + PathFromHost(second) + "\r\n"));
    ASSERT_TRUE(WriteProfile(dir, list, false));
    std::vector<LoggedText> log;
    bool ran = false;
    // Each thread the program starts gives way to its window thread.
    ThreadsYieldToTheWindowThread yielding;
    int result = RunProgram(
        dir,
        [&](HWND) {
            TextLog texts(BarTexts());
            ASSERT_TRUE(LoopUntil(
                [] { return TestWindowText(appState.songInfoWindow.load()) == "Second Wind"; }));
            log = texts.Entries();
            TestPressKey(appState.playlistBox.load(), VK_F3);
        },
        false, &ran);
    EXPECT_TRUE(ran);
    EXPECT_EQ(result, 0);
    std::vector<ShownSong> shown = SongsShown(log);
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].fileName, "first.mp3");
    EXPECT_EQ(shown[0].lastElapsed, "00:02");
    EXPECT_EQ(shown[1].fileName, "notes.mp3");
    EXPECT_TRUE(shown[1].info.empty());
    EXPECT_EQ(shown[1].total, "");
    EXPECT_EQ(shown[2].fileName, "second.mp3");
    EXPECT_EQ(shown[2].total, "00:02");
    std::uint64_t gap = shown[2].startMs - shown[1].startMs;
    EXPECT_GE(gap, 3000u);
    EXPECT_LT(gap, 4500u);
    for (const MessageBoxRecord& box : TestMessageBoxLog())
        ADD_FAILURE() << box.text;
}

} // namespace

namespace {

// The engines this process has started and not yet reaped (zombies too).
std::vector<pid_t> EngineChildren() {
    std::vector<pid_t> engines;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
        std::istringstream children(ReadHostFile(task.path().string() + "/children"));
        for (pid_t child; children >> child;) {
            std::string comm = ReadHostFile("/proc/" + std::to_string(child) + "/comm");
            if (comm == "vorn.exe\n")
                engines.push_back(child);
        }
    }
    return engines;
}

bool Gone(pid_t pid) {
    errno = 0;
    return kill(pid, 0) == -1 && errno == ESRCH;
}

// An engine killed while a song plays is reaped, and the next song the
// user asks for starts it again and plays.
TEST_F(ProgramPlayTest, AKilledEngineIsStartedAgainAndTheNextSongPlays) {
    std::string songs = MakeTempDir("songs");
    std::string first =
        MakeMp3(songs, "first", 30, {"-b", "64", "--id3v1-only", "--tt", "First Light"});
    std::string second =
        MakeMp3(songs, "second", 4, {"-b", "64", "--id3v1-only", "--tt", "Second Wind"});
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    std::string list = dir + "/mine.lst";
    ASSERT_TRUE(WriteHostFile(list, PathFromHost(first) + "\r\n" + PathFromHost(second) + "\r\n"));
    ASSERT_TRUE(WriteProfile(dir, list, false));
    std::vector<pid_t> before, after;
    bool oldReaped = false;
    std::string totalShown;
    bool ran = false;
    int result = RunProgram(
        dir,
        [&](HWND client) {
            ASSERT_TRUE(LoopUntil([] {
                return TestWindowText(appState.songInfoWindow.load()) == "First Light" &&
                       appState.playStarting.load() == 0;
            }));
            before = EngineChildren();
            ASSERT_EQ(before.size(), 1u);
            ASSERT_EQ(kill(before[0], SIGKILL), 0);
            // Reaped by the program, with nothing asked of it yet.
            oldReaped = LoopUntil([&] { return Gone(before[0]); }, 5000);
            TestClick(WinWindowFromID(client, IDB_NEXT), 10, 10);
            EXPECT_TRUE(LoopUntil(
                [] { return TestWindowText(appState.songInfoWindow.load()) == "Second Wind"; }));
            totalShown = TestWindowText(appState.totalTimeWindow.load());
            after = EngineChildren();
            TestPressKey(appState.playlistBox.load(), VK_F3);
        },
        false, &ran);
    EXPECT_TRUE(ran);
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(oldReaped);
    EXPECT_EQ(totalShown, "00:04");
    ASSERT_EQ(after.size(), 1u);
    EXPECT_NE(after[0], before.empty() ? 0 : before[0]);
    for (const MessageBoxRecord& box : TestMessageBoxLog())
        ADD_FAILURE() << box.text;
}

} // namespace
