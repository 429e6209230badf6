// Reading list files into the main playlist through the reading thread:
// which lines become entries, the three lists in step, the waits on the
// clock, the one IDM_LIST_LOADED of a run, a missing file, the Load List
// dialog, the first list of a start, and adding a directory.
#include "playlist/add_directory.h"
#include "playlist/list_read.h"
#include "tests/playlist/playlist_fixture.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <sys/stat.h>

namespace {

using namespace std::string_literals;

// Fixture for driving list reads from the test thread. Two kinds of time run side by side: the
// reading's own waits follow the test clock, which moves only when it is stepped, while the
// pumping here runs on real time. A test starts a read, steps or runs the clock until the result
// is in, then pumps a little longer so that anything surplus can still arrive before the lists and
// the commands are compared.
class ListReadTest : public PlaylistTest {
  protected:
    // Reads the file as the first list of a run and waits until it is in.
    void ReadWhole(const std::string& path) {
        // Once this flag is set, a read sends no IDM_LIST_LOADED. Clearing it lets every call in a
        // loop count as the first list, and clearing the commands keeps the notice of an earlier
        // round from being counted again.
        appState.firstListLoaded = 0;
        commands.clear();
        // A failing ASSERT returns from this helper only, so the calling test carries on with its
        // next statement.
        ASSERT_TRUE(StartListRead(path.c_str()));
        ASSERT_TRUE(RunUntilLoaded());
        // A second notice, if one were sent, would come after the first; the extra pumping gives
        // it time to show up in the commands.
        PumpFor(20);
    }
    // Counts real milliseconds and does not step the test clock, so a reading asleep on that clock
    // stays asleep however long this pumps. That is what lets a test show that nothing happens at
    // 499 ms.
    void PumpFor(int ms) {
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < until) {
            TestPump();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
};

// The end is put after every line, the last one included; a caller that wants an unfinished last
// line appends it to the result.
std::string Join(const std::vector<std::string>& lines, const std::string& end) {
    std::string text;
    for (const std::string& line : lines)
        text += line + end;
    return text;
}

TEST_F(ListReadTest, TakesStreamsAndMp3LinesWithEitherLineEndSkippingLongerLines) {
    // 3 + 257 + 9 = 269 characters. Cut after 260, the rest would be "\tail.mp3", which ends like
    // an entry, so a reader that split long lines instead of dropping them would be caught here.
    std::string longLine = "D:\\" + std::string(257, 'y') + "\\tail.mp3";
    std::vector<std::string> lines{
        "D:\\music\\a.mp3",
        "http://127.0.0.1:8000/radio",
        "",
        "notes.txt",
        "c:\\Music\\Song.MP3",
        "c:\\Music\\Song.MP3 ",
        "HtTp://example/x",
        "D:\\mp3.dir\\cover",
        longLine,
        "rel dir/My   Song.mp3",
    };
    // Five of the ten lines stay, plus the unfinished last one. The empty line, notes.txt, the
    // name with a space after ".MP3", the path with "mp3" only in its directory and the overlong
    // line are dropped.
    const std::vector<std::string> paths{"D:\\music\\a.mp3",      "http://127.0.0.1:8000/radio",
                                         "c:\\Music\\Song.MP3",   "HtTp://example/x",
                                         "rel dir/My   Song.mp3", "D:\\last one.mp3"};
    // A stream's title is its whole address, a file's is the part after the last slash or
    // backslash. The run of three spaces shrinks to one in the title, while the path keeps all
    // three.
    const std::vector<std::string> titles{"a.mp3",       "http://127.0.0.1:8000/radio",
                                          "Song.MP3",    "HtTp://example/x",
                                          "My Song.mp3", "last one.mp3"};
    for (std::string end : {"\r\n", "\n"}) {
        // The trace shows 2 or 1 for the line end, as the characters themselves would not be
        // readable in a message.
        SCOPED_TRACE(end.size());
        // The last line has no line end and is read whole.
        ASSERT_TRUE(WriteHostFile(Host("list.lst"), Join(lines, end) + "D:\\last one.mp3"));
        // A read replaces the list, so this entry, and in the second round those of the first,
        // must be gone afterwards.
        ASSERT_TRUE(AppendPlaylistEntry("D:\\before.mp3"));
        ReadWhole("D:\\list.lst");
        EXPECT_EQ(Paths(), paths);
        EXPECT_EQ(Titles(), titles);
        EXPECT_EQ(Visible(), std::vector<std::string>(paths.size(), ""));
        EXPECT_EQ(commands, std::vector<USHORT>{IDM_LIST_LOADED});
    }
    EXPECT_TRUE(TestMessageBoxLog().empty());
}

TEST_F(ListReadTest, AnEmptyFileEmptiesThePlaylist) {
    ASSERT_TRUE(WriteHostFile(Host("empty.lst"), ""));
    ASSERT_TRUE(AppendPlaylistEntry("D:\\before.mp3"));
    // An empty file counts as a list that was read, so the old entry goes, unlike with a file that
    // cannot be opened.
    ReadWhole("D:\\empty.lst");
    EXPECT_TRUE(Paths().empty());
    EXPECT_TRUE(Titles().empty());
    EXPECT_TRUE(Visible().empty());
}

TEST_F(ListReadTest, WaitsHalfASecondBeforeAndAfterReadingAndReportsTheFirstListOnce) {
    ASSERT_TRUE(WriteHostFile(Host("two.lst"), "D:\\1.mp3\r\nD:\\2.mp3\r\n"));
    ASSERT_TRUE(AppendPlaylistEntry("D:\\old.mp3"));
    ASSERT_TRUE(StartListRead("D:\\two.lst"));
    // Emptied at once, then the wait before reading.
    ASSERT_TRUE(WaitFor([] { return ClockSleeperCount() > 0 && Paths().empty(); }));
    // The step is made only once the reading sleeps; made earlier, it could pass before the wait
    // had begun and the 500 ms would be measured from the wrong point. 499 must not be enough, and
    // 1 more must be.
    TestStepClock(499);
    PumpFor(30);
    EXPECT_TRUE(Paths().empty());
    TestStepClock(1);
    // Two entries together with a sleeper mean that the second wait has begun, so the next step
    // counts against that one.
    ASSERT_TRUE(WaitFor([] { return Paths().size() == 2 && ClockSleeperCount() > 0; }));
    // The wait after reading comes before the notice.
    TestStepClock(499);
    PumpFor(30);
    EXPECT_TRUE(commands.empty());
    TestStepClock(1);
    ASSERT_TRUE(WaitFor([] { return !commands.empty(); }));
    EXPECT_EQ(commands, std::vector<USHORT>{IDM_LIST_LOADED});
    EXPECT_EQ(appState.firstListLoaded.load(), 1u);

    // A second list of the run sends nothing.
    ASSERT_TRUE(WriteHostFile(Host("one.lst"), "D:\\3.mp3\n"));
    // The flag is still 1 and the commands are not cleared, so the count must stay at the one
    // notice of the first list.
    ASSERT_TRUE(StartListRead("D:\\one.lst"));
    ASSERT_TRUE(StepWhenAsleep(500));
    // The old list had two entries, so a size of one can only be the new list.
    ASSERT_TRUE(WaitFor([] { return Paths().size() == 1 && ClockSleeperCount() > 0; }));
    TestStepClock(500);
    // That no notice comes can only be shown by giving it time to come.
    PumpFor(50);
    EXPECT_EQ(Paths(), std::vector<std::string>{"D:\\3.mp3"});
    EXPECT_EQ(commands.size(), 1u);
}

TEST_F(ListReadTest, AMissingFileBeepsAndLeavesTheListAsItWas) {
    ASSERT_TRUE(AppendPlaylistEntry("D:\\keep.mp3"));
    // ReadWhole does not fit here, since a failed read sends no notice to wait for.
    ASSERT_TRUE(StartListRead("D:\\none.lst"));
    ASSERT_TRUE(StepWhenAsleep(200));
    ASSERT_TRUE(WaitFor([] { return !BeepLog().empty(); }));
    PumpFor(30);
    ASSERT_EQ(BeepLog().size(), 1u);
    EXPECT_EQ(BeepLog()[0].frequency, 1750u);
    EXPECT_EQ(BeepLog()[0].duration, 200u);
    EXPECT_EQ(Paths(), std::vector<std::string>{"D:\\keep.mp3"});
    EXPECT_EQ(Titles(), std::vector<std::string>{"keep.mp3"});
    EXPECT_TRUE(commands.empty());
    // The failed read does not use up the first-list notice.
    EXPECT_EQ(appState.firstListLoaded.load(), 0u);
    EXPECT_TRUE(TestMessageBoxLog().empty());
}

// Damaged list files: whatever is in them, the well-formed lines are read and
// no piece of a damaged line becomes an entry.
TEST_F(ListReadTest, DamagedFilesGiveOnlyTheirWellFormedLines) {
    // 3 + 253 + 4 = 260 characters, the longest line that is still taken.
    const std::string line260 = "D:\\" + std::string(253, 'n') + ".mp3";
    ASSERT_EQ(line260.size(), 260u);
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> paths;
    };
    // The zero bytes need the s suffix or an explicit length, as a plain literal would end at the
    // first zero. A line with a zero in it is dropped whole, even where the part before it,
    // "D:\b.mp3", or the part after it would pass as an entry. The same holds for the 3 MB line
    // ending in "\bogus.mp3". With CR alone as line end, two in a row make an empty line, which
    // gives no entry.
    const std::vector<Case> cases{
        {"binary garbage",
         std::string("\xff\xfe\x01\x7f\x80\n") + "D:\\a.mp3\r\n" + std::string("\x1b[0m\xc3(\n") +
             "http://h/s\n" + std::string("\x00\x01\x02\x03", 4),
         {"D:\\a.mp3", "http://h/s"}},
        {"zero bytes", "D:\\b.mp3\0\nD:\\x\0y.mp3\n\0\nD:\\c.mp3\n"s, {"D:\\c.mp3"}},
        {"megabytes without a line end",
         std::string(3 << 20, 'x') + "\\bogus.mp3\nD:\\good.mp3",
         {"D:\\good.mp3"}},
        {"a long stream address",
         "http://h/" + std::string(300, 's') + "\nhttp://h/ok\n",
         {"http://h/ok"}},
        {"260 characters fit, 261 do not", line260 + "\r\nD:\\" + line260 + "\r\n", {line260}},
        {"CR alone ends lines",
         "D:\\a.mp3\rD:\\b.mp3\r\rhttp://h/s",
         {"D:\\a.mp3", "D:\\b.mp3", "http://h/s"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(WriteHostFile(Host("bad.lst"), c.bytes));
        ASSERT_TRUE(AppendPlaylistEntry("D:\\before.mp3"));
        ReadWhole("D:\\bad.lst");
        EXPECT_EQ(Paths(), c.paths);
        EXPECT_EQ(Titles().size(), c.paths.size());
        EXPECT_EQ(Visible().size(), c.paths.size());
    }
    EXPECT_TRUE(TestMessageBoxLog().empty());
}

// A directory or a FIFO named as the list is a file that cannot be opened:
// no hang waiting for a writer, and the playlist stays.
TEST_F(ListReadTest, ADirectoryOrAFifoIsNoListAndLeavesThePlaylist) {
    ASSERT_EQ(::mkdir(Host("dir.lst").c_str(), 0700), 0);
    // Opening a FIFO for reading normally blocks until someone opens it for writing, and nobody
    // does here.
    ASSERT_EQ(::mkfifo(Host("fifo.lst").c_str(), 0600), 0);
    ASSERT_TRUE(AppendPlaylistEntry("D:\\keep.mp3"));
    for (const char* path : {"D:\\dir.lst", "D:\\fifo.lst"}) {
        SCOPED_TRACE(path);
        // Without this the beep of the directory round would satisfy the wait in the FIFO round
        // and spoil its count.
        ClearBeepLog();
        ASSERT_TRUE(StartListRead(path));
        ASSERT_TRUE(StepWhenAsleep(200));
        ASSERT_TRUE(WaitFor([] { return !BeepLog().empty(); }));
        PumpFor(30);
        EXPECT_EQ(BeepLog().size(), 1u);
        EXPECT_EQ(Paths(), std::vector<std::string>{"D:\\keep.mp3"});
        EXPECT_TRUE(commands.empty());
    }
}

// A list that another program keeps appending to: the reading ends with the
// file's length at the start instead of following it for ever.
TEST_F(ListReadTest, AFileThatGrowsWhileReadComesToAnEnd) {
    std::string first;
    for (int i = 0; i < 100; ++i)
        first += "D:\\first.mp3\r\n";
    ASSERT_TRUE(WriteHostFile(Host("grow.lst"), first));
    // The writer adds lines faster than the lists take them, for 5 s at most.
    std::atomic<bool> stop{false}, capped{false};
    // The thread uses locals of this test by reference, so it has to be joined before they go out
    // of scope.
    std::thread writer([&] {
        std::FILE* file = std::fopen(Host("grow.lst").c_str(), "ab");
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (file && !stop) {
            std::fputs("D:\\grown.mp3\r\n", file);
            // Without the flush the lines would sit in the stdio buffer and the file would grow
            // only in large steps.
            std::fflush(file);
            std::this_thread::sleep_for(std::chrono::microseconds(50));
            // The cap ends the writing even if the reading keeps following the file, so the test
            // fails instead of running on.
            if (std::chrono::steady_clock::now() > until) {
                capped = true;
                break;
            }
        }
        if (file)
            std::fclose(file);
    });
    // A failed ASSERT inside ReadWhole leaves only that helper, so the stop and the join below are
    // still reached. Destroying a thread that was not joined would end the whole program.
    ReadWhole("D:\\grow.lst");
    stop = true;
    writer.join();
    EXPECT_FALSE(capped) << "the reading followed the file";
    std::vector<std::string> paths = Paths();
    // More than 100 is allowed, since the writer may have added lines before the reading took the
    // file's length. The original lines must all be there, exactly 100 of them.
    ASSERT_GE(paths.size(), 100u);
    EXPECT_EQ(std::count(paths.begin(), paths.end(), "D:\\first.mp3"), 100);
    EXPECT_EQ(paths.size(), Titles().size());
}

// Lists written by other Linux players: m3u comments and "#EXTINF" records
// are passed over, Linux paths come in their drive form (as if written
// D:\...), a path under no drive stays, and .pls files give their "FileN="
// lines in the order of the file.
TEST_F(ListReadTest, OtherPlayersListsGiveTheirEntriesInDriveForm) {
    struct Case {
        // The rules do not hang on the extension alone: named.lst is read like a .pls file because
        // its first line is the playlist header, in any case of letters, while own.lst has that
        // header only on its second line and is taken line by line.
        std::string name;
        std::string text;
        // In the .pls case File2 comes before File1 because it stands first. "FileX=" and "File="
        // have no number and give nothing, nor does the bare path. In the m3u case doubled
        // slashes, "." and ".." are resolved, so "//music/./rock/../second.mp3" becomes
        // "D:\music\second.mp3". The three marker bytes at the start of the .m3u8 file must go, or
        // its first path would not be recognised under the drive.
        std::vector<std::string> paths;
        // Titles come from the path or address, not from the list's own data: "Night Radio" and
        // "Title2=B" are not used.
        std::vector<std::string> titles;
    } cases[] = {
        {"mine.m3u",
         "#EXTM3U\r\n#EXTINF:183,Some Band - First.mp3\r\n" + root +
             "/music/first.mp3\r\n#EXTINF:-1,Night Radio\r\nhttp://127.0.0.1:8000/radio\r\n#" +
             root + "/music/commented.mp3\r\n/elsewhere/on no drive.mp3\n" + root +
             "//music/./rock/../second.mp3\nD:\\own.mp3",
         {"D:\\music\\first.mp3", "http://127.0.0.1:8000/radio", "/elsewhere/on no drive.mp3",
          "D:\\music\\second.mp3", "D:\\own.mp3"},
         {"first.mp3", "http://127.0.0.1:8000/radio", "on no drive.mp3", "second.mp3", "own.mp3"}},
        {"marked.m3u8",
         "\xEF\xBB\xBF" + root + "/Bj\xC3\xB6rk.mp3\n",
         {"D:\\Bj\xC3\xB6rk.mp3"},
         {"Bj\xC3\xB6rk.mp3"}},
        {"radio.PLS",
         "[playlist]\nFile2=" + root + "/b.mp3\nTitle2=B\nLength2=10\nFile1=http://host/live\n" +
             "file10=D:\\c.mp3\nFileX=/d.mp3\nFile=" + root + "/e.mp3\nNumberOfEntries=3\n" +
             "Version=2\n" + root + "/bare.mp3\n",
         {"D:\\b.mp3", "http://host/live", "D:\\c.mp3"},
         {"b.mp3", "http://host/live", "c.mp3"}},
        {"named.lst",
         "[Playlist]\r\nFile1=" + root + "/a.mp3\r\n" + root + "/bare.mp3\r\n",
         {"D:\\a.mp3"},
         {"a.mp3"}},
        // In Tarvine's own lists a line is the entry as written.
        {"own.lst",
         "File1=x.mp3\n[playlist]\nFile2=y.mp3\n",
         {"File1=x.mp3", "File2=y.mp3"},
         {"File1=x.mp3", "File2=y.mp3"}},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        ASSERT_TRUE(WriteHostFile(Host(item.name), item.text));
        ReadWhole("D:\\" + item.name);
        EXPECT_EQ(Paths(), item.paths);
        EXPECT_EQ(Titles(), item.titles);
        EXPECT_EQ(Visible(), std::vector<std::string>(item.paths.size(), ""));
    }
    EXPECT_TRUE(TestMessageBoxLog().empty());
}

TEST_F(ListReadTest, AppendTakesOnlyStreamsAndMp3Files) {
    EXPECT_FALSE(AppendPlaylistEntry("D:\\cover.jpg"));
    EXPECT_FALSE(AppendPlaylistEntry(""));
    EXPECT_FALSE(AppendPlaylistEntry("D:\\x.mp3 "));
    EXPECT_TRUE(AppendPlaylistEntry("D:\\dir\\x.Mp3"));
    EXPECT_TRUE(AppendPlaylistEntry("https://host/live"));
    // The refused calls left nothing behind in any of the three lists.
    EXPECT_EQ(Paths(), (std::vector<std::string>{"D:\\dir\\x.Mp3", "https://host/live"}));
    EXPECT_EQ(Titles(), (std::vector<std::string>{"x.Mp3", "https://host/live"}));
    EXPECT_EQ(Visible(), (std::vector<std::string>{"", ""}));
}

TEST_F(ListReadTest, TheFirstListIsTheRememberedOneElseTheExampleElseNone) {
    ASSERT_TRUE(WriteHostFile(Host("example.lst"), "D:\\example.mp3\r\n"));
    ASSERT_TRUE(WriteHostFile(Host("mine.lst"), "D:\\mine.mp3\r\n"));
    appState.playlistPath.Set("D:\\mine.lst");
    ReadFirstPlaylist();
    ASSERT_TRUE(RunUntilLoaded());
    PumpFor(20);
    EXPECT_EQ(Paths(), std::vector<std::string>{"D:\\mine.mp3"});

    commands.clear();
    appState.firstListLoaded = 0;
    // The remembered file does not exist, so the example is read and its path takes the place of
    // the remembered one.
    appState.playlistPath.Set("D:\\gone.lst");
    ReadFirstPlaylist();
    ASSERT_TRUE(RunUntilLoaded());
    PumpFor(20);
    EXPECT_EQ(Paths(), std::vector<std::string>{"D:\\example.mp3"});
    EXPECT_EQ(appState.playlistPath.Get(), "D:\\example.lst");

    commands.clear();
    appState.firstListLoaded = 0;
    // example.lst still exists on D:, but is looked for in the program directory, so moving that
    // directory away hides it.
    std::snprintf(appState.programDir, sizeof appState.programDir, "D:\\nowhere\\");
    appState.playlistPath.Set("D:\\gone.lst");
    ReadFirstPlaylist();
    // No list is left to read, so no notice can be awaited; the path is emptied, and no sleeper
    // shows that no reading was started.
    PumpFor(50);
    EXPECT_TRUE(appState.playlistPath.IsEmpty());
    EXPECT_TRUE(commands.empty());
    EXPECT_EQ(ClockSleeperCount(), 0);
}

TEST_F(ListReadTest, AddingADirectoryAppendsItsNormalMp3FilesBehindTheList) {
    ASSERT_TRUE(WriteHostFile(Host("music/A.MP3"), "a"));
    ASSERT_TRUE(WriteHostFile(Host("music/b.mp3"), "b"));
    ASSERT_TRUE(WriteHostFile(Host("music/.c.mp3"), "hidden"));
    ASSERT_TRUE(WriteHostFile(Host("music/notes.txt"), "n"));
    // A directory whose name ends in .mp3 is not an entry, and the file inside it is not looked
    // for. The name with a leading dot above counts as hidden and is passed over too.
    ASSERT_TRUE(WriteHostFile(Host("music/folder.mp3/inner.mp3"), "i"));
    ASSERT_TRUE(AppendPlaylistEntry("D:\\first.mp3"));
    ASSERT_TRUE(StartAddDirectory("D:\\music\\"));
    // At least three rather than exactly three: surplus entries then fail the exact count below,
    // after the pumping, and not as a wait that runs out.
    ASSERT_TRUE(WaitFor([] { return Visible().size() >= 3; }));
    PumpFor(50);
    std::vector<std::string> paths = Paths();
    ASSERT_EQ(paths.size(), 3u);
    EXPECT_EQ(paths[0], "D:\\first.mp3");
    // The order in which a directory yields its files is not fixed, so the added ones are sorted.
    // The first entry is left out of the sort, because it has to be in front already.
    std::sort(paths.begin() + 1, paths.end());
    EXPECT_EQ(paths[1], "D:\\music\\A.MP3");
    EXPECT_EQ(paths[2], "D:\\music\\b.mp3");
    EXPECT_EQ(Titles().size(), 3u);
    EXPECT_EQ(Visible().size(), 3u);
    // Adding a directory is not reading a list, so it sends no IDM_LIST_LOADED.
    EXPECT_TRUE(commands.empty());
}

TEST_F(ListReadTest, AddingADirectoryWithoutMp3FilesAppendsNothing) {
    ASSERT_TRUE(WriteHostFile(Host("plain/readme.txt"), "r"));
    ASSERT_TRUE(StartAddDirectory("D:\\plain\\"));
    // Nothing marks the end of a search that finds nothing, so the test pumps for a fixed time.
    PumpFor(100);
    EXPECT_TRUE(Paths().empty());
    EXPECT_TRUE(TestMessageBoxLog().empty());
}

} // namespace
