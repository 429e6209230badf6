// The whole program with the real engine, silent, on a clock ten times
// faster than real time: a new user's first start plays the example list by
// itself, each song's end starting the next; a returning user's list plays
// in order, a missing file's row is red and is passed over, and the rows
// show the tags' artist and title with their numbers. The same from a
// folder on a further drive: a first start sets up there and plays, and
// lists of other players name their songs on that drive.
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
#include "platform/pm/testdesk_menu.h"
#include "platform/shell/prf.h"
#include "resources/mp3dlg.h"
#include "tests/support/mp3_fixtures.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/main/program_run.h"
#include "ui/main/entry_line.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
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

// The program's folder and the music on D:, a file system of its own that
// the drives file names, and the user working on it (the real working
// directory) when the program starts.
class ProgramOnDriveDTest : public ProgramPlayTest {
  protected:
    void SetUp() override {
        ProgramPlayTest::SetUp();
        TestClearDialogActions();
        drive = MakeTempDir("drv");
        dir = drive + "/app";
        ASSERT_TRUE(WriteSilentEngine(dir));
        driveMap = std::string(std::getenv("XDG_CONFIG_HOME")) + "/tarvine/drives";
        ASSERT_TRUE(WriteHostFile(driveMap, "D: " + drive + "\n"));
        char cwd[PATH_MAX];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        savedCwd = cwd;
        ASSERT_EQ(chdir(dir.c_str()), 0);
        ReloadDriveMap();
        ULONG current = 0, map = 0;
        ASSERT_EQ(DosQueryCurrentDisk(&current, &map), NO_ERROR);
        ASSERT_EQ(current, 4u);
    }
    void TearDown() override {
        TestClearDialogActions();
        std::filesystem::remove(driveMap);
        if (!savedCwd.empty()) {
            EXPECT_EQ(chdir(savedCwd.c_str()), 0);
        }
        ReloadDriveMap();
        ProgramPlayTest::TearDown();
    }
    // The pop-up menu on the bar, then Item Info on the row.
    static void ItemInfo(LONG row) {
        WinSendMsg(appState.playlistBox.load(), LM_SELECTITEM, MPFROMLONG(static_cast<ULONG>(row)),
                   MPFROMSHORT(TRUE));
        TestClick(appState.mainClient.load(), 165, 10, 2);
        TestPump();
        ASSERT_TRUE(TestPickMenuItem(appState.popupMenu.load(), IDM_ITEM_INFO));
        TestPump();
    }
    // Whether every row shown is green, the playing one white.
    static bool RowsShowTheirFiles(std::size_t count) {
        std::string playing = appState.nowPlaying.Get();
        std::vector<std::string> paths = PathItems();
        std::map<LONG, std::set<LONG>> rows = ShownRowColours();
        if (rows.size() != count || paths.size() != count || appState.nowPlaying.Get() != playing)
            return false;
        for (const auto& [index, colours] : rows)
            if (colours != std::set<LONG>{paths[static_cast<std::size_t>(index)] == playing
                                              ? 0xFFFFFF
                                              : 0x00FF00})
                return false;
        return true;
    }

    std::string drive;
    std::string driveMap;
    std::string savedCwd;
};

// A new user starts the program from its folder on D: with a song named as
// the shell gives it (a Linux path): the Rip folders are made beside the
// program, the song plays, and the example list's Linux path is an entry on
// D:.
TEST_F(ProgramOnDriveDTest, AFirstStartSetsUpBesideTheProgramAndPlaysTheSongGiven) {
    std::string listed = MakeMp3(drive + "/music", "listed", 2,
                                 {"--id3v1-only", "--ta", "Alpha Band", "--tt", "Listed"});
    std::string given = MakeMp3(drive + "/music", "given", 2,
                                {"--id3v1-only", "--ta", "Beta Band", "--tt", "Given"});
    ASSERT_FALSE(listed.empty());
    ASSERT_FALSE(given.empty());
    ASSERT_TRUE(WriteHostFile(dir + "/example.lst", listed + "\r\n"));
    TestQueueFileDialogAnswer("D:\\app\\vorn.exe", DID_OK);
    std::vector<std::string> paths, titles;
    std::string recall;
    bool ran = false;
    int result =
        RunProgram(dir,
                   [&](HWND) {
                       Enlarge();
                       // The user's look, then F3 whatever it found.
                       [&] {
                           ASSERT_TRUE(PumpUntil([] {
                               return TestWindowText(appState.songInfoWindow.load()) == "Given";
                           }));
                           ASSERT_TRUE(PumpUntil([] { return RowsShowTheirFiles(1); }));
                           paths = PathItems();
                           titles = TitleItems();
                           // The song started goes to the recall list.
                           PumpUntil([&] {
                               char text[300] = {};
                               WinSendMsg(appState.popupMenu.load(), MM_QUERYITEMTEXT,
                                          MPFROM2SHORT(IDM_RECALL_1, sizeof text), MPFROMP(text));
                               recall = text;
                               return recall != "~1. ";
                           });
                       }();
                       TestPressKey(appState.playlistBox.load(), VK_F3);
                   },
                   false, &ran, {given});
    EXPECT_TRUE(ran);
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(std::filesystem::is_directory(dir + "/Rip"));
    EXPECT_TRUE(std::filesystem::is_directory(dir + "/Rip/tmp"));
    EXPECT_EQ(paths, std::vector<std::string>{"D:\\music\\listed.mp3"});
    EXPECT_EQ(titles, std::vector<std::string>{"Alpha Band - Listed"});
    EXPECT_EQ(recall, "~1. D:\\music\\given.mp3");
    auto dialogs = TestFileDialogLog();
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].initialFile, "D:\\app\\vorn.*");
    char engine[CCHMAXPATH] = {};
    HINI profile = PrfOpenProfile(0, "D:\\app\\Tarvine.ini");
    ASSERT_NE(profile, NULLHANDLE);
    PrfQueryProfileString(profile, "Tarvine", "Zapp", "", engine, sizeof engine);
    PrfCloseProfile(profile);
    EXPECT_STREQ(engine, "D:\\app\\vorn.exe");
    for (const MessageBoxRecord& box : TestMessageBoxLog())
        ADD_FAILURE() << box.text;
}

// An m3u of another player, with "#EXTINF" records and Linux paths of songs
// on D:, and a .pls naming the same songs: each loads with its rows green
// and titled from the tags, and Item Info opens the editor on every row.
TEST_F(ProgramOnDriveDTest, OtherPlayersListsLoadAsSongsOnTheDrive) {
    std::string first = MakeMp3(drive + "/music", "first", 40,
                                {"-b", "32", "--id3v1-only", "--ta", "Alpha Band", "--tt", "Dawn"});
    std::string second = MakeMp3(drive + "/music", "second", 40,
                                 {"-b", "32", "--id3v1-only", "--ta", "Beta Band", "--tt", "Dusk"});
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    std::string m3u = drive + "/lists/mine.m3u";
    ASSERT_TRUE(WriteHostFile(m3u, "#EXTM3U\n#EXTINF:40,Alpha Band - Dawn.mp3\n" + first +
                                       "\n#EXTINF:40,Beta Band - Dusk.mp3\n" + second + "\n"));
    std::string pls = drive + "/lists/mine.pls";
    ASSERT_TRUE(WriteHostFile(pls, "[playlist]\nFile1=" + second + "\nTitle1=Dusk\nLength1=40\n" +
                                       "File2=" + first + "\nNumberOfEntries=2\nVersion=2\n"));
    ASSERT_TRUE(WriteProfile(dir, m3u, false));
    const std::string dawn = "D:\\music\\first.mp3", dusk = "D:\\music\\second.mp3";
    struct Loaded {
        std::vector<std::string> paths, titles, edited;
        bool green{false};
    };
    std::vector<Loaded> loads;
    bool ran = false;
    int result = RunProgram(
        dir,
        [&](HWND client) {
            Enlarge();
            auto look = [&](const std::vector<std::string>& paths,
                            const std::vector<std::string>& titles) {
                Loaded load;
                PumpUntil([&] { return PathItems() == paths && TitleItems() == titles; });
                load.paths = PathItems();
                load.titles = TitleItems();
                load.green = PumpUntil([&] { return RowsShowTheirFiles(paths.size()); });
                for (LONG row = 0; row < static_cast<LONG>(paths.size()); ++row) {
                    std::string title = "(no editor)";
                    TestQueueDialogAction(ID_TAG_EDITOR_DIALOG, [&](HWND dialog) {
                        title = TestWindowText(WinWindowFromID(dialog, ID_TAG_TITLE));
                        TestPressDialogButton(dialog, DID_CANCEL);
                    });
                    ItemInfo(row);
                    TestClearDialogActions();
                    load.edited.push_back(title);
                }
                loads.push_back(load);
            };
            look({dawn, dusk}, {"Alpha Band - Dawn", "Beta Band - Dusk"});
            TestQueueFileDialogAnswer("D:\\lists\\mine.pls", DID_OK);
            TestClick(WinWindowFromID(client, IDB_LOAD_LIST), 10, 10);
            TestPump();
            look({dusk, dawn}, {"Beta Band - Dusk", "Alpha Band - Dawn"});
            TestPressKey(appState.playlistBox.load(), VK_F3);
        },
        false, &ran);
    EXPECT_TRUE(ran);
    EXPECT_EQ(result, 0);
    ASSERT_EQ(loads.size(), 2u);
    EXPECT_EQ(loads[0].paths, (std::vector<std::string>{dawn, dusk}));
    EXPECT_EQ(loads[0].titles, (std::vector<std::string>{"Alpha Band - Dawn", "Beta Band - Dusk"}));
    EXPECT_TRUE(loads[0].green);
    EXPECT_EQ(loads[0].edited, (std::vector<std::string>{"Dawn", "Dusk"}));
    EXPECT_EQ(loads[1].paths, (std::vector<std::string>{dusk, dawn}));
    EXPECT_EQ(loads[1].titles, (std::vector<std::string>{"Beta Band - Dusk", "Alpha Band - Dawn"}));
    EXPECT_TRUE(loads[1].green);
    EXPECT_EQ(loads[1].edited, (std::vector<std::string>{"Dusk", "Dawn"}));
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
    // The rejected entry is given its usual wait before the next one starts
    // (no upper bound: a loaded machine only makes the start later).
    std::uint64_t gap = shown[2].startMs - shown[1].startMs;
    EXPECT_GE(gap, 3000u);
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

namespace {

// Without a sound system the engine plays in silence, and the user is told
// so once in the run, with the reason, while the songs go on in real time.
TEST_F(ProgramPlayTest, WithoutASoundSystemTheUserIsToldOnce) {
    // No pulse server at this address, no ALSA device in this configuration;
    // libout123's unloaded modules leave allocations the leak checker cannot
    // name.
    ASSERT_TRUE(WriteHostFile(dir + "/alsa.conf", ""));
    ASSERT_TRUE(WriteHostFile(dir + "/vorn.exe", "#!/bin/sh\nexport PULSE_SERVER=unix:'" + dir +
                                                     "/no-server' ALSA_CONFIG_PATH='" + dir +
                                                     "/alsa.conf' ASAN_OPTIONS=detect_leaks=0\n"
                                                     "exec '" TARVINE_BIN_DIR
                                                     "/vorn.exe' -o auto\n"));
    std::filesystem::permissions(dir + "/vorn.exe", std::filesystem::perms::owner_all);
    std::string songs = MakeTempDir("songs");
    std::string first = MakeMp3(songs, "first", 3, {"-b", "128", "--id3v1-only", "--tt", "One"});
    std::string second = MakeMp3(songs, "second", 3, {"-b", "128", "--id3v1-only", "--tt", "Two"});
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    std::string list = dir + "/mine.lst";
    ASSERT_TRUE(WriteHostFile(list, PathFromHost(first) + "\r\n" + PathFromHost(second) + "\r\n"));
    ASSERT_TRUE(WriteProfile(dir, list, false));
    std::vector<LoggedText> log;
    bool ran = false;
    int result = RunProgram(
        dir,
        [&](HWND) {
            TextLog texts(BarTexts());
            ASSERT_TRUE(PumpUntil([&] { return !TestMessageBoxLog().empty(); }));
            // The second song's end ends the run.
            ASSERT_TRUE(PumpUntil([&] {
                std::vector<ShownSong> shown = SongsShown(texts.Entries());
                return shown.size() == 2 && shown[1].lastElapsed == "00:03";
            }));
            log = texts.Entries();
            TestPressKey(appState.playlistBox.load(), VK_F3);
        },
        false, &ran);
    EXPECT_TRUE(ran);
    EXPECT_EQ(result, 0);
    std::vector<MessageBoxRecord> boxes = TestMessageBoxLog();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Tarvine - Information");
    EXPECT_EQ(boxes[0].text, "No sound output could be opened: no sound server or sound card "
                             "answered (tried pulse, alsa, oss).\nTarvine plays on without sound.");
    std::vector<ShownSong> shown = SongsShown(log);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].total, "00:03");
    EXPECT_EQ(shown[0].lastElapsed, "00:03");
    EXPECT_EQ(shown[1].info, (std::vector<std::string>{"128 kbit/s", "Two"}));
}

} // namespace
