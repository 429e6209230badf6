// The drive search through its thread on temporary drives: rows and their
// Locations, the title's progress and final count, which directories and
// files count, the walk's order, stopping, merging, sorted insertion, tag
// columns, a tree as deep as paths allow, and the set-directory step.
#include "core/path_helpers.h"
#include "platform/dos/files.h"
#include "platform/dos/find.h"
#include "platform/dos/thread.h"
#include "playlist/find_files.h"
#include "tests/playlist/search_fixture.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <sys/xattr.h>

namespace {

class FindFilesTest : public SearchTest {
  protected:
    // Searches the drive root as the search window does and waits for the end.
    void Search(const std::string& root) {
        // The search runs on its own thread, so rows and title may be examined only after
        // WaitListed returns.
        ASSERT_TRUE(StartFindFiles(client, root.c_str()));
        EXPECT_EQ(SearchBusy.load(), 1u);
        ASSERT_TRUE(WaitListed());
    }
    // Field 1 of a row is the song and field 2 its Location. A song that is not there gives
    // rows.size(), so comparing the result with the size tells whether it was found.
    static std::size_t IndexOf(const std::vector<std::string>& rows, const std::string& song) {
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (GetRowField(rows[i].c_str(), 1) == song)
                return i;
        return rows.size();
    }
};

TEST_F(FindFilesTest, FilesOfTheRootGetTheRootAsLocationAndTheTitleTheirCount) {
    // The extension counts in any case. "mp3" has no extension and "song.mp3.txt" ends in another
    // one, so neither may match.
    for (const char* name : {"b.mp3", "A.MP3", "c.Mp3", "notes.txt", "mp3", "song.mp3.txt"})
        ASSERT_TRUE(Put(x, name));
    std::filesystem::create_directory(x + "/empty");
    Search("X:\\");
    EXPECT_EQ(Rows(), Listed({PlainRow("A.MP3", "X:\\"), PlainRow("b.mp3", "X:\\"),
                              PlainRow("c.Mp3", "X:\\")}));
    EXPECT_EQ(Title(), "X:\\ - 3 MP3 files found.");
    // One search sends one end message, however many rows it inserted.
    EXPECT_EQ(commands, std::vector<USHORT>{IDM_FIND_LISTED});
    EXPECT_TRUE(TestMessageBoxLog().empty());
    // The search made the drive's root current.
    ULONG drive = 0, drives = 0;
    ASSERT_EQ(DosQueryCurrentDisk(&drive, &drives), NO_ERROR);
    // Drives are numbered from A as 1, so 24 is X.
    EXPECT_EQ(drive, 24u);
}

TEST_F(FindFilesTest, EachLevelOfATreeGivesItsOwnLocation) {
    for (const char* name : {"a\\one.mp3", "a\\b\\two.mp3", "a\\b\\c\\three.mp3"})
        ASSERT_TRUE(Put(c, name));
    Search("C:\\");
    // The rows stand in the order of their song names, not of their depth: "three" comes before
    // "two" although it lies a level deeper.
    EXPECT_EQ(Rows(),
              Listed({PlainRow("one.mp3", "C:\\a\\"), PlainRow("three.mp3", "C:\\a\\b\\c\\"),
                      PlainRow("two.mp3", "C:\\a\\b\\")}));
    EXPECT_EQ(Title(), "C:\\ - 3 MP3 files found.");
}

// Other threads change current directories at any time (a rip cut's disk
// check, Add Dir, the directory browser); the walk goes on where it was.
TEST_F(FindFilesTest, ACurrentDirectoryChangedDuringTheWalkMissesNothing) {
    for (const char* name : {"a\\one.mp3", "z\\two.mp3", "z\\deep\\three.mp3", "top.mp3"})
        ASSERT_TRUE(Put(c, name));
    // At the first row, its directory becomes the current one of the drive.
    afterInsert = [] {
        // Acting on the first row alone gives one change in the middle of the walk. Which file
        // comes first depends on the file system, so the directory is read from the row itself.
        if (insertions.size() == 1) {
            std::string location = GetRowField(insertions[0].row.c_str(), 2);
            EXPECT_EQ(DosSetCurrentDir(location.c_str()), NO_ERROR) << location;
        }
    };
    Search("C:\\");
    EXPECT_EQ(Rows(),
              Listed({PlainRow("one.mp3", "C:\\a\\"), PlainRow("three.mp3", "C:\\z\\deep\\"),
                      PlainRow("top.mp3", "C:\\"), PlainRow("two.mp3", "C:\\z\\")}));
    EXPECT_EQ(Title(), "C:\\ - 4 MP3 files found.");
}

TEST_F(FindFilesTest, AnEmptyDriveGivesAnEmptyListAndTheCountZero) {
    ASSERT_TRUE(Put(x, "readme.txt"));
    // The old row shows that the list is emptied even when the search finds nothing to put in its
    // place.
    AddRow(PlainRow("old.mp3", "C:\\"));
    Search("X:\\");
    EXPECT_TRUE(Rows().empty());
    EXPECT_EQ(Title(), "X:\\ - 0 MP3 files found.");
    EXPECT_EQ(commands, std::vector<USHORT>{IDM_FIND_LISTED});
}

TEST_F(FindFilesTest, SubdirectoriesComeFirstDepthFirstAndTheTitleFollowsEachFile) {
    for (const char* name : {"top.mp3", "a\\a1.mp3", "a\\x\\ax.mp3", "b\\b1.mp3", "b\\b2.mp3"})
        ASSERT_TRUE(Put(x, name));
    // A frame of the screen passes between insertions.
    afterInsert = [] { ClockAdvance(20); };
    Search("X:\\");
    // InsertedRows keeps the order in which the walk delivered the rows, while Rows gives them as
    // the list has sorted them.
    std::vector<std::string> order = InsertedRows();
    ASSERT_EQ(order.size(), 5u);
    std::size_t ax = IndexOf(order, "ax.mp3"), a1 = IndexOf(order, "a1.mp3");
    std::size_t b1 = IndexOf(order, "b1.mp3");
    EXPECT_EQ(a1, ax + 1); // x before the files of a, and nothing between
    // The file system decides whether a or b is walked first, so b1 may stand on either side of
    // the pair ax, a1, but not between them.
    EXPECT_TRUE(b1 < ax || b1 > a1);
    EXPECT_EQ(IndexOf(order, "top.mp3"), 4u); // the root's files last
    // At each insertion the title shows the drive-relative path of the file.
    std::vector<std::string> titles;
    for (const Insertion& insertion : insertions)
        titles.push_back(insertion.title);
    // Sorted before the comparison, because the order of a and b and of the two files in b is left
    // to the file system.
    std::sort(titles.begin(), titles.end());
    // The title has no backslash after the colon, unlike the Location column, which starts with
    // "X:\".
    EXPECT_EQ(titles, (std::vector<std::string>{"X:a\\a1.mp3", "X:a\\x\\ax.mp3", "X:b\\b1.mp3",
                                                "X:b\\b2.mp3", "X:top.mp3"}));
}

// More directories than are read ahead, several levels deep: the rows come
// in the order of a plain depth-first walk, each directory's subdirectories
// before its files, both as the file system lists them.
TEST_F(FindFilesTest, AWideDeepTreeGivesItsRowsInTheWalksOrder) {
    // The empty string stands for the root. Each round gives every directory of the last level
    // seven children, which makes 7, 49 and 343 directories with two songs each.
    std::vector<std::string> level{""};
    for (int depth = 0; depth < 3; ++depth) {
        std::vector<std::string> next;
        for (const std::string& parent : level)
            for (int i = 0; i < 7; ++i)
                next.push_back(parent + "d" + std::to_string(i) + "\\");
        for (const std::string& directory : next)
            for (const char* song : {"one.mp3", "two.MP3"})
                ASSERT_TRUE(Put(x, directory + song));
        level = std::move(next);
    }
    ASSERT_TRUE(Put(x, "top.mp3"));
    std::vector<std::string> expected;
    // A lambda cannot name itself, so it receives itself as its first argument in order to
    // recurse.
    auto walk = [&](auto& self, const std::filesystem::path& host,
                    const std::string& shown) -> void {
        // Files are held back until the loop has gone through the subdirectories, which puts a
        // directory's own songs after everything below it.
        std::vector<std::string> files;
        for (const auto& entry : std::filesystem::directory_iterator(host)) {
            std::string name = entry.path().filename().string();
            if (entry.is_directory())
                self(self, entry.path(), shown + name + "\\");
            else
                files.push_back(name);
        }
        for (const std::string& name : files)
            expected.push_back(PlainRow(name, shown));
    };
    walk(walk, x, "X:\\");
    Search("X:\\");
    // 14 + 98 + 686 + 1 = 799 rows. This checks the expected list itself, so that a walk which
    // missed directories could not agree with a search that missed the same ones.
    EXPECT_EQ(expected.size(), 7u * 2 + 49 * 2 + 343 * 2 + 1);
    // Compared without sorting: both sides read the same unchanged directories, so the order in
    // which the file system lists them is the same for both.
    EXPECT_EQ(InsertedRows(), expected);
}

TEST_F(FindFilesTest, FilesFoundWithinOneFrameShareTheTitleOfTheFirst) {
    // The clock stands still: every file is found within the first frame.
    for (const char* name : {"one.mp3", "two.mp3", "three.mp3", "d\\four.mp3", "d\\five.mp3"})
        ASSERT_TRUE(Put(x, name));
    Search("X:\\");
    ASSERT_EQ(insertions.size(), 5u);
    std::string first = insertions.front().title;
    // The files of d are walked before those of the root, so the first title names one of them;
    // which of the two is up to the file system.
    EXPECT_TRUE(first == "X:d\\four.mp3" || first == "X:d\\five.mp3") << first;
    for (const Insertion& insertion : insertions)
        EXPECT_EQ(insertion.title, first) << insertion.row;
    // The final count does not wait for the next frame: it replaces the title although the clock
    // has not moved.
    EXPECT_EQ(Title(), "X:\\ - 5 MP3 files found.");
}

TEST_F(FindFilesTest, AttributesDecideWhatIsSearchedAndFound) {
    // The attribute belongs to the entry's own file. The directories get theirs separately below,
    // so files inside them carry a null here and are missed just because their directory is not
    // entered.
    struct Entry {
        const char* name;
        const char* dosAttrib; // user.DOSATTRIB, or null
        bool found;
    } entries[] = {
        {"plain.mp3", nullptr, true},
        {"archived.mp3", "0x20", true},
        {"readonly.mp3", nullptr, true},
        {".dot.mp3", nullptr, false},         // hidden by its name
        {"hidden.mp3", "0x2", false},         // hidden by attribute
        {"system.mp3", "0x4", false},         // system files are not listed
        {"ro dir\\in ro.mp3", nullptr, true}, // read-only is for files only
        {"arch dir\\in arch.mp3", nullptr, false},
        {"hid dir\\in hid.mp3", nullptr, false},
        {"sys dir\\in sys.mp3", nullptr, false},
        {".dotdir\\in dot.mp3", nullptr, false},
    };
    for (const Entry& entry : entries)
        ASSERT_TRUE(Put(x, entry.name));
    chmod((x + "/readonly.mp3").c_str(), 0444);
    // Write permission is taken away after the files are in place, since nothing could be created
    // in the directory afterwards.
    chmod((x + "/ro dir").c_str(), 0555);
    auto mark = [&](const std::string& name, const char* value) {
        return setxattr((x + "/" + name).c_str(), "user.DOSATTRIB", value, std::strlen(value), 0);
    };
    // The first mark also tells whether the file system holds user attributes at all. Without them
    // the test is skipped, as the hidden and system cases could not be set up.
    if (mark("arch dir", "0x30") != 0) {
        chmod((x + "/ro dir").c_str(), 0755);
        if (errno == ENOTSUP || errno == EOPNOTSUPP)
            GTEST_SKIP() << "no user extended attributes on this file system";
        FAIL() << "setxattr: " << std::strerror(errno);
    }
    // 0x10 marks a directory, so 0x12 is a hidden one, 0x14 a system one and 0x30 above one with
    // the archive bit. That bit keeps a directory from being searched, while a file with it is
    // listed.
    ASSERT_EQ(mark("hid dir", "0x12"), 0);
    ASSERT_EQ(mark("sys dir", "0x14"), 0);
    for (const Entry& entry : entries) {
        if (entry.dosAttrib) {
            ASSERT_EQ(mark(entry.name, entry.dosAttrib), 0) << entry.name;
        }
    }

    Search("X:\\");
    std::vector<std::string> rows = Rows();
    for (const Entry& entry : entries) {
        std::string song = FileNameOfPath(entry.name);
        EXPECT_EQ(IndexOf(rows, song) < rows.size(), entry.found) << entry.name;
    }
    // The four are plain, archived, readonly and the one in "ro dir". The count catches rows
    // beyond the entries checked above.
    EXPECT_EQ(rows.size(), 4u);
    EXPECT_EQ(Title(), "X:\\ - 4 MP3 files found.");
    // The directory needs its write permission back before its contents can be deleted.
    chmod((x + "/ro dir").c_str(), 0755);
}

TEST_F(FindFilesTest, LinksBackToADirectoryAlreadyEnteredAreNotSearchedAgain) {
    ASSERT_TRUE(Put(x, "music\\a.mp3"));
    ASSERT_TRUE(Put(x, "music\\sub\\b.mp3"));
    // Relative targets start from the directory that holds the link: "self" is music, "up" is
    // music again, "root" is the drive's root and "alias" is a second name beside music.
    std::filesystem::create_directory_symlink(".", x + "/music/self");
    std::filesystem::create_directory_symlink("..", x + "/music/sub/up");
    std::filesystem::create_directory_symlink("../..", x + "/music/sub/root");
    std::filesystem::create_directory_symlink("music", x + "/alias");
    // Loops would give the same rows again and again: stop them early.
    afterInsert = [] {
        // A correct search gives two rows and does not reach this limit. It lets a search caught
        // in a loop end and fail the checks below rather than run on.
        if (insertions.size() > 4)
            SearchStop = 1;
    };
    Search("X:\\");
    std::vector<std::string> songs;
    for (const std::string& row : Rows())
        songs.push_back(GetRowField(row.c_str(), 1));
    // Only the songs are compared. Either music or alias may be met first, and the Location of the
    // rows depends on which one it was.
    EXPECT_EQ(songs, (std::vector<std::string>{"a.mp3", "b.mp3"}));
    EXPECT_EQ(Title(), "X:\\ - 2 MP3 files found.");
}

TEST_F(FindFilesTest, AStopEndsTheSearchAndTheTitleCountsTheRowsInserted) {
    // The question marks at positions 1 and 7 become the same digit, so the first file is
    // "d0\song0.mp3". With the four in the root there are ten songs, far more than the stop lets
    // through.
    for (char i = '0'; i < '6'; ++i)
        ASSERT_TRUE(Put(x, std::string("d?\\song?.mp3").replace(1, 1, 1, i).replace(7, 1, 1, i)));
    for (char i = '0'; i < '4'; ++i)
        ASSERT_TRUE(Put(x, std::string("root?.mp3").replace(4, 1, 1, i)));

    // Stopped before it starts: nothing is inserted.
    AddRow(PlainRow("old.mp3", "C:\\"));
    // A stop set before the start must still hold for the new thread. The old row goes all the
    // same, since emptying the list does not depend on finding files.
    SearchStop = 1;
    Search("X:\\");
    EXPECT_TRUE(Rows().empty());
    EXPECT_EQ(Title(), "X:\\ - 0 MP3 files found.");

    // Stopped after two rows: the walk unwinds at once.
    stopAfter = 2;
    commands.clear();
    Search("X:\\");
    EXPECT_EQ(Rows().size(), 2u);
    // The insertions were not cleared between the two searches. Two in total therefore also shows
    // that the first search inserted none.
    EXPECT_EQ(insertions.size(), 2u);
    EXPECT_EQ(Title(), "X:\\ - 2 MP3 files found.");
    EXPECT_EQ(commands, std::vector<USHORT>{IDM_FIND_LISTED});
    // The stop is taken back by the end of the search; left at 1, it would end the next one before
    // its first row.
    EXPECT_EQ(SearchStop.load(), 0u);
}

// Many more directories than the walk reads ahead of the rows: a stop ends
// the walk that waits with directories read, and the next search lists
// every song once.
TEST_F(FindFilesTest, AStopEndsAWalkFarAheadOfTheRowsAndTheNextSearchFindsAll) {
    // One song in each directory makes the number of songs equal to the number of directories, so
    // a directory lost or read twice shows in the count.
    constexpr int kDirectories = 200;
    for (int i = 0; i < kDirectories; ++i) {
        std::string number = std::to_string(i);
        std::string name = "d" + number;
        name += "\\s" + number + ".mp3";
        ASSERT_TRUE(Put(x, name));
    }
    stopAfter = 3;
    Search("X:\\");
    EXPECT_EQ(insertions.size(), 3u);
    EXPECT_EQ(Title(), "X:\\ - 3 MP3 files found.");

    // Zero lifts the limit, so this search runs to its end.
    stopAfter = 0;
    insertions.clear();
    Search("X:\\");
    std::vector<std::string> songs;
    for (const std::string& row : Rows())
        songs.push_back(GetRowField(row.c_str(), 1));
    std::sort(songs.begin(), songs.end());
    // Once the names are sorted, equal ones stand side by side, so finding no neighbours alike
    // means no song was listed twice. Together with the count of 200, each song is there once.
    EXPECT_EQ(std::adjacent_find(songs.begin(), songs.end()), songs.end());
    EXPECT_EQ(songs.size(), static_cast<std::size_t>(kDirectories));
    EXPECT_EQ(Title(), "X:\\ - " + std::to_string(kDirectories) + " MP3 files found.");
}

TEST_F(FindFilesTest, ConcatenateMergesIntoTheListElseItIsEmptiedFirst) {
    ASSERT_TRUE(Put(c, "m.mp3"));
    ASSERT_TRUE(Put(x, "b.mp3"));
    ASSERT_TRUE(Put(x, "z.mp3"));
    Search("C:\\");
    ASSERT_EQ(Rows(), Listed({PlainRow("m.mp3", "C:\\")}));

    SearchConcatenate = 1;
    commands.clear();
    Search("X:\\");
    // The row from C: stays and the new ones are sorted in around it, not appended after it.
    EXPECT_EQ(Rows(), Listed({PlainRow("b.mp3", "X:\\"), PlainRow("m.mp3", "C:\\"),
                              PlainRow("z.mp3", "X:\\")}));
    // The title counts what this search found, 2, and not the 3 rows now in the list.
    EXPECT_EQ(Title(), "X:\\ - 2 MP3 files found.");

    // With the setting off again, the two rows from X: must be gone after the next search.
    SearchConcatenate = 0;
    commands.clear();
    Search("C:\\");
    EXPECT_EQ(Rows(), Listed({PlainRow("m.mp3", "C:\\")}));
}

TEST_F(FindFilesTest, RowsGoInByTheSortSettingsInForceAtTheStart) {
    // The directories run against the song numbers, so the two columns give different orders: by
    // song 1, 2, 3, and by Location a, b, c, which is 3, 1, 2.
    for (const char* name : {"a\\3.mp3", "b\\1.mp3", "c\\2.mp3"})
        ASSERT_TRUE(Put(x, name));
    struct Case {
        USHORT column;
        ULONG ascending;
        std::vector<std::string> songs;
    } cases[] = {
        {1, 1, {"1.mp3", "2.mp3", "3.mp3"}},
        {1, 0, {"3.mp3", "2.mp3", "1.mp3"}},
        {2, 1, {"3.mp3", "1.mp3", "2.mp3"}},
        {2, 0, {"2.mp3", "1.mp3", "3.mp3"}},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(testing::Message() << item.column << " " << item.ascending);
        // Both settings are written for each case because the hook of the case before has left
        // them changed.
        SearchSortColumn = item.column;
        SearchSortAscending = item.ascending;
        // Settings changed during the search do not reach it.
        afterInsert = [] {
            SearchSortAscending = 1 - SearchSortAscending.load();
            SearchSortColumn = 3;
        };
        insertions.clear();
        commands.clear();
        Search("X:\\");
        std::vector<std::string> songs;
        for (const std::string& row : Rows())
            songs.push_back(GetRowField(row.c_str(), 1));
        EXPECT_EQ(songs, item.songs);
        ASSERT_EQ(insertions.size(), 3u);
        for (const Insertion& insertion : insertions) {
            // The list is told the direction and the column with each row, so this shows that the
            // values from the start are used for later rows too, after the hook has changed the
            // settings.
            EXPECT_EQ(insertion.where, item.ascending ? LIT_SORTASCENDING : LIT_SORTDESCENDING);
            EXPECT_EQ(insertion.column, item.column);
        }
        afterInsert = nullptr;
    }
}

TEST_F(FindFilesTest, SortedRowsPushedDownAreShownAsTheListHoldsThem) {
    // The walk meets the songs in the reverse of their order: each sorted
    // insertion lands above the rows already shown and pushes them down.
    WinSetWindowPos(frame, HWND_TOP, 0, 0, 640, 360, SWP_MOVE | SWP_SIZE | SWP_SHOW);
    // Letter and number both fall as i grows: i = 0 gives "d00\z99.mp3" and i = 25 gives
    // "d25\a74.mp3". At i = 26 the letter starts again at z, with 73. So a74 is the first song in
    // the sorted list.
    for (int i = 0; i < 30; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "d%02d\\%c%02d.mp3", i, 'z' - i % 26, 99 - i);
        ASSERT_TRUE(Put(x, name));
    }
    SearchSortColumn = 1;
    SearchSortAscending = 1;
    Search("X:\\");
    ASSERT_EQ(Rows().size(), 30u);
    ASSERT_EQ(GetRowField(Rows().front().c_str(), 1), "a74.mp3");
    // The pending messages are handled first, so that the pixels are read after the list has
    // painted itself.
    TestPump();
    std::vector<LONG> shown = TestWindowPixels(list);
    ASSERT_FALSE(shown.empty());
    // Drawn afresh: the list sized a pixel taller and back, as a user would.
    WinSetWindowPos(list, HWND_TOP, 0, 0, 600, 301, SWP_SIZE);
    TestPump();
    WinSetWindowPos(list, HWND_TOP, 0, 0, 600, 300, SWP_SIZE);
    TestPump();
    // What the insertions left on the screen must equal a full redraw, pixel for pixel; a row
    // moved without being repainted correctly would differ here.
    EXPECT_TRUE(TestWindowPixels(list) == shown);
}

TEST_F(FindFilesTest, TagColumnsOrderTheRowsByTheirText) {
    std::string mp3 = LameMp3Bytes();
    ASSERT_FALSE(mp3.empty());
    // Sizes are ordered as texts: "10,000", "20,000", then "9,999".
    auto sized = [&](std::size_t size, const TagRecipe& tag) {
        return mp3 + std::string(size - mp3.size() - 128, '\0') + TagBytes(tag);
    };
    ASSERT_TRUE(Put(x, "big.mp3", sized(10000, TagRecipe("One", "Cher"))));
    ASSERT_TRUE(Put(x, "small.mp3", sized(9999, TagRecipe("Two", "ABBA"))));
    ASSERT_TRUE(Put(x, "mid.mp3", sized(20000, TagRecipe("Three", "Bowie"))));
    ReadTagsInSearch = 1;
    // The three orders are chosen so that sizes sorted as numbers would fail: small.mp3 with 9,999
    // bytes would then come first, not last.
    struct Case {
        USHORT column;
        std::vector<std::string> songs;
    } cases[] = {
        {3, {"big.mp3", "mid.mp3", "small.mp3"}}, // 10,000, 20,000, 9,999
        {4, {"big.mp3", "mid.mp3", "small.mp3"}}, // One, Three, Two
        {5, {"small.mp3", "mid.mp3", "big.mp3"}}, // ABBA, Bowie, Cher
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.column);
        SearchSortColumn = item.column;
        commands.clear();
        Search("X:\\");
        std::vector<std::string> songs;
        for (const std::string& row : Rows())
            songs.push_back(GetRowField(row.c_str(), 1));
        EXPECT_EQ(songs, item.songs);
    }
}

TEST_F(FindFilesTest, TagReadingAddsSizeAndTagColumns) {
    std::string mp3 = LameMp3Bytes();
    ASSERT_FALSE(mp3.empty());
    // Genre 17 of the tag is shown by its name, "Rock". The note is the last column, after the
    // genre.
    std::string tagged = mp3 + TagBytes(TagRecipe("Title", "Artist", "Album", "1999", "Note", 17));
    ASSERT_TRUE(Put(x, "music\\tagged.mp3", tagged));
    ASSERT_TRUE(Put(x, "music\\bare.mp3", mp3));
    ReadTagsInSearch = 1;
    Search("X:\\");
    // A file without a tag still gets its size, then "No Tag" in the title column and nothing in
    // the columns after it.
    EXPECT_EQ(Rows(),
              Listed({Row({"bare.mp3", "X:\\music\\", GroupThousands(mp3.size()), "No Tag"}),
                      Row({"tagged.mp3", "X:\\music\\", GroupThousands(tagged.size()), "Title",
                           "Artist", "Album", "1999", "Rock", "Note"})}));

    // The setting is taken when a search starts.
    ReadTagsInSearch = 0;
    commands.clear();
    Search("X:\\");
    EXPECT_EQ(Rows(),
              Listed({PlainRow("bare.mp3", "X:\\music\\"), PlainRow("tagged.mp3", "X:\\music\\")}));
}

TEST_F(FindFilesTest, ATreeAsDeepAsPathsAllowIsSearchedToTheBottom) {
    // "X:\d\d\...\d\z.mp3": 125 levels, the deepest file's path 258
    // characters, a file at every fifth level.
    constexpr int kLevels = 125;
    // "X:\" is 3 characters, 125 levels of "d\" add 250 and "z.mp3" adds 5, which makes 258.
    std::string host = x, os2 = "X:\\";
    std::vector<std::string> expected;
    for (int level = 1; level <= kLevels; ++level) {
        host += "/d";
        os2 += "d\\";
        // Levels 5, 10 and so on up to 125 give 25 files. The second condition keeps a file at the
        // bottom even if kLevels is changed to a number not divisible by 5.
        if (level % 5 == 0 || level == kLevels) {
            std::string name = "z.mp3";
            if (level < kLevels)
                name = std::string("f").append(std::to_string(level)).append(".mp3");
            ASSERT_TRUE(WriteHostFile(host + "/" + name, "x"));
            expected.push_back(PlainRow(name, os2));
        }
    }
    ASSERT_EQ((os2 + "z.mp3").size(), 258u);
    // Files were noted from the top down, but the list orders them as text without regard to case,
    // where "f10" comes before "f5".
    std::sort(expected.begin(), expected.end(), [](const std::string& a, const std::string& b) {
        return strcasecmp(a.c_str(), b.c_str()) < 0;
    });
    Search("X:\\");
    EXPECT_EQ(Rows(), Listed(expected));
    EXPECT_EQ(Title(), "X:\\ - " + std::to_string(expected.size()) + " MP3 files found.");
    // Subdirectories go before files on every level, so the bottom file is inserted first,
    // although its name puts it last in the sorted list.
    EXPECT_EQ(GetRowField(InsertedRows().front().c_str(), 1), "z.mp3"); // the deepest first
}

TEST_F(FindFilesTest, SearchDirectoryWalks120LevelsDeepOnA32KiBThreadStack) {
    constexpr int kLevels = 120;
    std::string host = x;
    for (int level = 0; level < kLevels; ++level)
        host += "/e";
    ASSERT_TRUE(WriteHostFile(host + "/deep.mp3", "x"));
    // The thread function is a lambda without captures, as it must convert to a plain function
    // pointer. What it shares with the test is therefore static, and is reset here in case the
    // test is run again in the same process.
    static FindFilesRequest request;
    request = FindFilesRequest{};
    CopyText(request.mask, "*.MP3");
    request.listWindow = list;
    static std::atomic<ULONG> found{0};
    static std::atomic<bool> done{false};
    found = 0;
    done = false;
    TID thread = 0;
    // 32,768 bytes for 120 levels leave about 273 bytes a level. A path buffer of 260 characters
    // in each recursive call would use up nearly all of that.
    ASSERT_EQ(DosCreateThread(
                  &thread,
                  [](ULONG) {
                      // The thread needs an anchor block and a message queue of its own before it
                      // can send the rows to the list window.
                      HAB threadHab = WinInitialize(0);
                      HMQ threadQueue = WinCreateMsgQueue(threadHab, 0);
                      // "X:" without a backslash means the current directory of that drive, so the
                      // root is made current before the search starts there.
                      SetSearchDirectory("X:\\");
                      found = SearchDirectory(request, "X:");
                      WinDestroyMsgQueue(threadQueue);
                      WinTerminate(threadHab);
                      // Set last, after the count is stored and the queue is gone, so a test that
                      // sees it true can read the result.
                      done = true;
                  },
                  0, CREATE_READY, 32768),
              NO_ERROR);
    ASSERT_TRUE(WaitFor([] { return done.load(); }));
    EXPECT_EQ(found.load(), 1u);
    std::string location = "X:\\";
    for (int level = 0; level < kLevels; ++level)
        location += "e\\";
    EXPECT_EQ(Rows(), Listed({PlainRow("deep.mp3", location)}));
}

TEST_F(FindFilesTest, WithoutRecursionOnlyTheDirectoryItselfIsListed) {
    ASSERT_TRUE(Put(x, "music\\here.mp3"));
    ASSERT_TRUE(Put(x, "music\\below\\not.mp3"));
    FindFilesRequest request;
    request.recurse = 0;
    CopyText(request.mask, "*.mp3");
    request.listWindow = list;
    SetSearchDirectory("X:\\");
    // Called directly, without the search thread, so the return value is the number of songs
    // found. "X:music" is relative to the root set above, and the Location still comes out as the
    // full "X:\music\".
    EXPECT_EQ(SearchDirectory(request, "X:music"), 1u);
    EXPECT_EQ(Rows(), Listed({PlainRow("here.mp3", "X:\\music\\")}));
}

TEST_F(FindFilesTest, TheSetDirectoryStepMakesDriveAndDirectoryCurrent) {
    std::filesystem::create_directories(x + "/music/rock");
    std::filesystem::create_directories(c + "/lists");
    // The cases build on one another, as each starts from the drive and directories the one before
    // has left; their order matters. "C:" changes the drive alone, "lists" is taken relative to
    // C:, now current, and the empty path changes nothing.
    struct Case {
        const char* path;
        ULONG drive;
        const char* cDirectory;
        const char* xDirectory;
    } cases[] = {
        {"x:\\music\\rock", 24, "", "music\\rock"},
        {"C:", 3, "", "music\\rock"},
        {"lists", 3, "lists", "music\\rock"},
        {"X:\\", 24, "lists", ""},
        {"", 24, "lists", ""},
        {"X:\\missing", 24, "lists", ""}, // failures are not examined
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.path);
        // The step returns true even for the missing directory, where the drive is X: already and
        // its directory stays the root.
        EXPECT_TRUE(SetSearchDirectory(item.path));
        ULONG drive = 0, drives = 0;
        ASSERT_EQ(DosQueryCurrentDisk(&drive, &drives), NO_ERROR);
        EXPECT_EQ(drive, item.drive);
        // Both drives are asked after each step, 3 for C and 24 for X, because each keeps a
        // current directory of its own and a change on one must leave the other as it was.
        for (auto [number, wanted] : {std::pair{3ul, item.cDirectory}, {24ul, item.xDirectory}}) {
            BYTE text[CCHMAXPATH] = {};
            // The query takes the buffer size in this variable and may overwrite it, so it is set
            // anew for each drive.
            ULONG length = sizeof text;
            ASSERT_EQ(DosQueryCurrentDir(number, text, &length), NO_ERROR);
            EXPECT_STREQ(reinterpret_cast<char*>(text), wanted) << number;
        }
    }
}

} // namespace
