// Reading list files into the search list through SearchListReadThread: only
// MP3 file lines become rows, Location as written, the frame's title per
// file and the final count, merging, the settings read at every row, the
// stop request, a missing file, and the window's open dialog.
#include "core/path_helpers.h"
#include "playlist/search_list_read.h"
#include "tests/playlist/search_fixture.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <strings.h>
#include <sys/stat.h>
#include <thread>

namespace {

using namespace std::string_literals;

// The tests put list files in the folder behind drive X:, let the reading thread work through
// them, and compare what the window ends up with. Read starts the thread and pumps until the
// completion command has been handled. Meanwhile the fixture's list procedure records insertions,
// so InsertedRows gives the order of the file, while Rows gives the sorted order of the list. A
// test that reads more than once clears commands, and insertions where it compares them, before
// the next read, because both keep growing.
class SearchListReadTest : public SearchTest {
  protected:
    void Read(const std::string& path) {
        ASSERT_TRUE(StartSearchListRead(client, path.c_str()));
        // This cannot race with a quick reading: ClientProc clears SearchBusy on this thread, and
        // only once WaitListed below pumps the completion command.
        EXPECT_EQ(SearchBusy.load(), 1u);
        ASSERT_TRUE(WaitListed());
    }
    static std::vector<std::string> Sorted(std::vector<std::string> rows) {
        // Compares the Song field without regard to case, as the list's default order does: a.mp3,
        // b.mp3, bare.mp3, last one.mp3, Song.MP3. A comparison by byte value would put Song.MP3
        // first, since 'S' comes before 'a'.
        std::sort(rows.begin(), rows.end(), [](const std::string& a, const std::string& b) {
            return strcasecmp(GetRowField(a.c_str(), 1).c_str(),
                              GetRowField(b.c_str(), 1).c_str()) < 0;
        });
        return rows;
    }
};

// The end follows the last line too, so a caller that wants an unterminated last line appends it
// to the result.
std::string Join(const std::vector<std::string>& lines, const std::string& end) {
    std::string text;
    for (const std::string& line : lines)
        text += line + end;
    return text;
}

TEST_F(SearchListReadTest, MakesARowOfEachMp3FileLineWithItsLocationAsWritten) {
    // Four of these nine lines become rows. The stream address is dropped although it ends in
    // .mp3, and so is the second Song.MP3, whose trailing space spoils the extension. With the
    // line appended below, that makes the 5 entries of the final title.
    const std::vector<std::string> lines{
        "X:\\music\\a.mp3",
        "http://host/stream.mp3",
        "",
        "notes.txt",
        "c:\\Music\\Song.MP3",
        "c:\\Music\\Song.MP3 ",
        "HTTP://HOST/LIVE",
        "rel\\b.mp3",
        "bare.mp3",
    };
    const std::vector<std::string> rows{
        PlainRow("a.mp3", "X:\\music\\"), PlainRow("Song.MP3", "c:\\Music\\"),
        PlainRow("b.mp3", "rel\\"),       PlainRow("bare.mp3", ""),
        PlainRow("last one.mp3", "X:\\"),
    };
    for (std::string end : {"\r\n", "\n"}) {
        SCOPED_TRACE(end.size());
        // The last line has no line end and is read whole.
        ASSERT_TRUE(Put(x, "list.lst", Join(lines, end) + "X:\\last one.mp3"));
        // This row must be gone after the reading, as SearchConcatenate is off. AddRow also clears
        // the recorded insertions, so they start empty for this pass.
        AddRow(PlainRow("before.mp3", "X:\\"));
        commands.clear();
        Read("X:\\list.lst");
        EXPECT_EQ(Rows(), Listed(Sorted(rows)));
        EXPECT_EQ(InsertedRows(), rows); // in the order of the file
        std::vector<std::string> titles;
        for (const Insertion& insertion : insertions)
            titles.push_back(insertion.title);
        // The recorder takes the title before it passes the row on, so the title must already name
        // the file, without its extension, when its row arrives.
        EXPECT_EQ(titles, (std::vector<std::string>{"a", "Song", "b", "bare", "last one"}));
        EXPECT_EQ(TestWindowText(frame), "X:\\list.lst - 5 Entries Listed");
        EXPECT_EQ(Title(), "X:\\list.lst - 5 Entries Listed");
        EXPECT_EQ(commands, std::vector<USHORT>{IDM_FIND_LISTED}); // through the frame
        insertions.clear();
    }
    EXPECT_TRUE(TestMessageBoxLog().empty());
}

// Lists of other Linux players give the rows their drive-form Location, as
// if the paths had been written X:\...; a path under no drive stays.
TEST_F(SearchListReadTest, OtherPlayersListsGiveRowsOnTheirDrives) {
    struct Case {
        std::string name;
        std::string text;
        std::vector<std::string> rows; // in the order of the file
        std::string title;
    } cases[] = {
        {"mine.m3u",
         "#EXTM3U\n#EXTINF:183,Band - Song.mp3\n" + x + "/music/a.mp3\n#EXTINF:-1,Radio\n" +
             "http://host/live.mp3\n" + c + "/b.mp3\n/elsewhere/c.mp3\n#" + x + "/d.mp3\n",
         {PlainRow("a.mp3", "X:\\music\\"), PlainRow("b.mp3", "C:\\"),
          PlainRow("c.mp3", "/elsewhere/")},
         "X:\\mine.m3u - 3 Entries Listed"},
        {"radio.pls",
         "[playlist]\nFile1=" + x + "/music/a.mp3\nTitle1=A\nFile2=http://host/live.mp3\n" +
             "File3=" + c + "/b.mp3\nNumberOfEntries=3\n",
         {PlainRow("a.mp3", "X:\\music\\"), PlainRow("b.mp3", "C:\\")},
         "X:\\radio.pls - 2 Entries Listed"},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        ASSERT_TRUE(Put(x, item.name, item.text));
        insertions.clear();
        commands.clear();
        Read("X:\\" + item.name);
        EXPECT_EQ(InsertedRows(), item.rows);
        EXPECT_EQ(Rows(), Listed(Sorted(item.rows)));
        EXPECT_EQ(Title(), item.title);
    }
    EXPECT_TRUE(TestMessageBoxLog().empty());
}

TEST_F(SearchListReadTest, AnEmptyFileEmptiesTheListAndCountsNothing) {
    ASSERT_TRUE(Put(x, "empty.lst", ""));
    // Without a row there beforehand, an empty list at the end would not show that the reading
    // cleared it.
    AddRow(PlainRow("before.mp3", "X:\\"));
    Read("X:\\empty.lst");
    EXPECT_TRUE(Rows().empty());
    EXPECT_EQ(TestWindowText(frame), "X:\\empty.lst - 0 Entries Listed");
}

TEST_F(SearchListReadTest, ConcatenateKeepsTheRowsThereAndMergesTheNewOnes) {
    ASSERT_TRUE(Put(x, "two.lst", "X:\\b.mp3\r\nX:\\d.mp3\r\n"));
    AddRow(PlainRow("a.mp3", "X:\\"));
    AddRow(PlainRow("c.mp3", "X:\\"));
    SearchConcatenate = 1;
    Read("X:\\two.lst");
    EXPECT_EQ(Rows(), Listed({PlainRow("a.mp3", "X:\\"), PlainRow("b.mp3", "X:\\"),
                              PlainRow("c.mp3", "X:\\"), PlainRow("d.mp3", "X:\\")}));
    // The count is of this file's rows: 2, though the list now holds 4.
    EXPECT_EQ(TestWindowText(frame), "X:\\two.lst - 2 Entries Listed");
}

TEST_F(SearchListReadTest, SortAndTagSettingsAreReadAtEveryRow) {
    std::string mp3 = LameMp3Bytes();
    ASSERT_FALSE(mp3.empty());
    // Both files carry the same tag, so the plain first row below comes from the setting at that
    // moment and not from a missing tag.
    std::string tagged = mp3 + TagBytes(TagRecipe("T", "A", "", "2001", "", 12));
    ASSERT_TRUE(Put(x, "one.mp3", tagged));
    ASSERT_TRUE(Put(x, "two.mp3", tagged));
    ASSERT_TRUE(Put(x, "list.lst", "X:\\one.mp3\r\nX:\\two.mp3\r\n"));
    SearchSortColumn = 4;
    // Changes the settings between the two rows. The first goes in ascending by column 4 without
    // tag fields, the second descending by column 5 with them.
    afterInsert = [] {
        SearchSortAscending = 0;
        SearchSortColumn = 5;
        ReadTagsInSearch = 1;
    };
    Read("X:\\list.lst");
    ASSERT_EQ(insertions.size(), 2u);
    EXPECT_EQ(insertions[0].where, LIT_SORTASCENDING);
    EXPECT_EQ(insertions[0].column, 4u);
    EXPECT_EQ(insertions[0].row, PlainRow("one.mp3", "X:\\"));
    EXPECT_EQ(insertions[1].where, LIT_SORTDESCENDING);
    EXPECT_EQ(insertions[1].column, 5u);
    // The empty album and comment keep their places, so later fields do not shift; genre number 12
    // is shown as Other.
    EXPECT_EQ(insertions[1].row, Row({"two.mp3", "X:\\", GroupThousands(tagged.size()), "T", "A",
                                      "", "2001", "Other", ""}));
}

TEST_F(SearchListReadTest, AStopEndsTheReadingAndTheTitleCountsTheRowsInserted) {
    ASSERT_TRUE(Put(x, "three.lst", "X:\\1.mp3\r\nX:\\2.mp3\r\nX:\\3.mp3\r\n"));
    // The recorder sets SearchStop right after the first row is in, so rows 2 and 3 must not
    // follow.
    stopAfter = 1;
    Read("X:\\three.lst");
    EXPECT_EQ(Rows(), Listed({PlainRow("1.mp3", "X:\\")}));
    EXPECT_EQ(TestWindowText(frame), "X:\\three.lst - 1 Entries Listed");
    // ClientProc resets the request when it handles the completion command, which leaves the next
    // reading free to run.
    EXPECT_EQ(SearchStop.load(), 0u);
}

TEST_F(SearchListReadTest, AMissingFileIsReportedAndTheWindowGoesIdleAgain) {
    AddRow(PlainRow("keep.mp3", "X:\\"));
    Read("X:\\none.lst");
    ASSERT_EQ(TestMessageBoxLog().size(), 1u);
    EXPECT_EQ(TestMessageBoxLog()[0].caption, "Tarvine - Error");
    EXPECT_EQ(TestMessageBoxLog()[0].text, "Failed to open file.");
    EXPECT_EQ(Rows(), Listed({PlainRow("keep.mp3", "X:\\")}));
    // The completion command must come after a failure too; Read would otherwise wait in vain for
    // the idle state.
    EXPECT_EQ(commands, std::vector<USHORT>{IDM_FIND_LISTED});
}

// Damaged list files give rows of their well-formed MP3 lines only; no piece
// of a longer line or of a line with a zero byte becomes a row or is counted.
TEST_F(SearchListReadTest, DamagedFilesGiveRowsOfTheirWellFormedLinesOnly) {
    // 3 + 253 + 4 = 260 characters, the longest line expected to give a row.
    const std::string line260 = "X:\\" + std::string(253, 'n') + ".mp3";
    ASSERT_EQ(line260.size(), 260u);
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> rows;
    };
    // The s suffix keeps the zero bytes inside these texts; a plain literal would end at the first
    // one. The 3 MiB line ends in \bogus.mp3, and the overlong line is 3 + 260 = 263 characters,
    // so a reader that cut lines into pieces would turn their tails into rows.
    const std::vector<Case> cases{
        {"binary garbage",
         "\xff\xfe\x01.mp3\nX:\\a.mp3\r\n\x1b[0m\xc3(\n\x00\x01\x02"s,
         {PlainRow("\xff\xfe\x01.mp3", ""), PlainRow("a.mp3", "X:\\")}},
        {"zero bytes", "X:\\b.mp3\0\nX:\\x\0y.mp3\n\0\nX:\\c.mp3\n"s, {PlainRow("c.mp3", "X:\\")}},
        {"megabytes without a line end",
         std::string(3 << 20, 'x') + "\\bogus.mp3\nX:\\good.mp3",
         {PlainRow("good.mp3", "X:\\")}},
        {"260 characters fit, 261 do not",
         line260 + "\r\nX:\\" + line260 + "\r\n",
         {PlainRow(line260.substr(3), "X:\\")}},
        {"CR alone ends lines",
         "X:\\a.mp3\rX:\\b.mp3\r\rX:\\c.mp3",
         {PlainRow("a.mp3", "X:\\"), PlainRow("b.mp3", "X:\\"), PlainRow("c.mp3", "X:\\")}},
    };
    // Inside this loop c is the case and hides the fixture's folder of the same name.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Put(x, "bad.lst", c.bytes));
        commands.clear();
        insertions.clear();
        Read("X:\\bad.lst");
        EXPECT_EQ(InsertedRows(), c.rows);
        EXPECT_EQ(TestWindowText(frame),
                  "X:\\bad.lst - " + std::to_string(c.rows.size()) + " Entries Listed");
    }
    EXPECT_TRUE(TestMessageBoxLog().empty());
}

// A list that grows while it is read: the reading ends with the length the
// file had when it was opened.
TEST_F(SearchListReadTest, AFileThatGrowsWhileReadComesToAnEnd) {
    std::string first;
    for (int i = 0; i < 100; ++i)
        first += "X:\\first.mp3\r\n";
    ASSERT_TRUE(Put(x, "grow.lst", first));
    // capped records that the writer gave up after five seconds. A reading that follows the
    // growing file then still ends, and the test fails instead of hanging.
    std::atomic<bool> stop{false}, capped{false};
    std::thread writer([&] {
        std::FILE* file = std::fopen((x + "/grow.lst").c_str(), "ab");
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (file && !stop) {
            std::fputs("X:\\grown.mp3\r\n", file);
            // Pushes the line out of the stream's buffer, so the file really grows on each pass.
            std::fflush(file);
            std::this_thread::sleep_for(std::chrono::microseconds(20));
            if (std::chrono::steady_clock::now() > until) {
                capped = true;
                break;
            }
        }
        if (file)
            std::fclose(file);
    });
    Read("X:\\grow.lst");
    // A failed assertion inside Read returns from Read alone, so the writer is stopped and joined
    // in that case too, before x goes away.
    stop = true;
    writer.join();
    EXPECT_FALSE(capped) << "the reading followed the file";
    std::vector<std::string> rows = InsertedRows();
    // The writer may add lines before the file is opened, so more than 100 rows are allowed: with
    // three added by then, the reading gives 103. The original 100 must be there exactly once
    // each.
    ASSERT_GE(rows.size(), 100u);
    EXPECT_EQ(std::count(rows.begin(), rows.end(), PlainRow("first.mp3", "X:\\")), 100);
}

// A directory or a FIFO is a list that cannot be opened: reported, no hang.
TEST_F(SearchListReadTest, ADirectoryOrAFifoIsReportedAndTheRowsStay) {
    ASSERT_EQ(::mkdir((x + "/dir.lst").c_str(), 0700), 0);
    ASSERT_EQ(::mkfifo((x + "/fifo.lst").c_str(), 0600), 0);
    // Added once before the loop, so the row has to survive both failed readings.
    AddRow(PlainRow("keep.mp3", "X:\\"));
    for (const char* path : {"X:\\dir.lst", "X:\\fifo.lst"}) {
        SCOPED_TRACE(path);
        // Clears the message of the previous path, so that exactly one is expected per path.
        TestClearLogs();
        commands.clear();
        Read(path);
        ASSERT_EQ(TestMessageBoxLog().size(), 1u);
        EXPECT_EQ(TestMessageBoxLog()[0].text, "Failed to open file.");
        EXPECT_EQ(Rows(), Listed({PlainRow("keep.mp3", "X:\\")}));
        EXPECT_EQ(commands, std::vector<USHORT>{IDM_FIND_LISTED});
    }
}

} // namespace
