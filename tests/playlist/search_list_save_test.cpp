// Saving the search list: Location and Song of each row as CR LF lines
// written whole, deep paths included, read back into the same rows; an empty
// list, a failed write that keeps the old file, and the Save As dialog with
// its initial name and overwrite question.
#include "playlist/find_files.h"
#include "playlist/search_list_read.h"
#include "playlist/search_list_save.h"
#include "tests/playlist/search_fixture.h"
#include "tests/support/box_texts.h"

#include <csignal>
#include <filesystem>
#include <sys/resource.h>

namespace {

using SearchListSaveTest = SearchTest;

TEST_F(SearchListSaveTest, WritesLocationAndSongOfEveryRowInListOrder) {
    // The folder is 3 + 125 * 2 = 253 characters long, and the 6 of zz.mp3 bring the path to 259.
    std::string deep = "X:\\";
    for (int level = 0; level < 125; ++level)
        deep += "d\\";
    AddRow(PlainRow("x.mp3", "C:\\"));
    AddRow(Row({"b song.mp3", "X:\\music\\", "1,024", "Title", "Artist", "", "", "", "Note"}));
    AddRow(PlainRow("bare.mp3", ""));
    AddRow(PlainRow("zz.mp3", deep)); // a path of 259 characters, a row text of 261
    // The file exists before the save, so its old line must vanish and c must still hold one entry
    // afterwards.
    ASSERT_TRUE(Put(c, "saved.lst", "C:\\older.mp3\r\n"));
    // Differs from the saved name, so the check below shows that saving a search list leaves the
    // playlist path alone.
    appState.playlistPath.Set("C:\\main.lst");
    EXPECT_TRUE(SaveSearchListFile(client, "C:\\saved.lst"));
    EXPECT_EQ(ReadHostFile(c + "/saved.lst"),
              "C:\\x.mp3\r\nX:\\music\\b song.mp3\r\nbare.mp3\r\n" + deep + "zz.mp3\r\n");
    EXPECT_EQ(EntriesIn(c), 1u); // no temporary file left behind
    EXPECT_EQ(appState.playlistPath.Get(), "C:\\main.lst");
    EXPECT_TRUE(TestMessageBoxLog().empty());
}

TEST_F(SearchListSaveTest, ASavedSearchReadsBackIntoTheSameRows) {
    std::string mp3 = LameMp3Bytes();
    ASSERT_FALSE(mp3.empty());
    ASSERT_TRUE(Put(x, "music\\rock\\one.mp3", mp3 + TagBytes(TagRecipe("One", "Band"))));
    ASSERT_TRUE(Put(x, "music\\two.mp3", mp3));
    ASSERT_TRUE(Put(x, "three.mp3", mp3 + TagBytes(TagRecipe("Three", "", "", "1999", "", 0))));
    ReadTagsInSearch = 1;
    ASSERT_TRUE(StartFindFiles(client, "X:\\"));
    ASSERT_TRUE(WaitListed());
    std::vector<std::string> found = Rows();
    ASSERT_EQ(found.size(), 3u);

    EXPECT_TRUE(SaveSearchListFile(client, "C:\\found.lst"));
    // Emptied first, so rows equal to found can only come from the file.
    WinSendMsg(list, LM_DELETEALL, nullptr, nullptr);
    commands.clear();
    ASSERT_TRUE(StartSearchListRead(client, "C:\\found.lst"));
    ASSERT_TRUE(WaitListed());
    EXPECT_EQ(Rows(), found);
}

TEST_F(SearchListSaveTest, AnEmptyListWritesAnEmptyFileWithoutABeep) {
    ASSERT_TRUE(Put(c, "empty.lst", "C:\\old.mp3\r\n"));
    EXPECT_TRUE(SaveSearchListFile(client, "C:\\empty.lst"));
    EXPECT_EQ(ReadHostFile(c + "/empty.lst"), "");
    EXPECT_TRUE(BeepLog().empty());
    EXPECT_TRUE(TestMessageBoxLog().empty());
}

TEST_F(SearchListSaveTest, AWriteThatFailsMidwayKeepsTheOldFile) {
    const std::string old = "C:\\kept.mp3\r\n";
    ASSERT_TRUE(Put(c, "big.lst", old));
    // Lines are 40 to 42 bytes with CR LF, 16,690 bytes in all, about four times the limit set
    // below.
    for (int i = 0; i < 400; ++i)
        AddRow(PlainRow("a rather long song name " + std::to_string(i) + ".mp3", "C:\\music\\"));

    // A file-size limit lets the write start and stops it partway.
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    // SIGXFSZ would end the test program by default; ignored, it lets a write past the limit fail
    // with an error instead.
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = before;
    // Only the soft limit drops, so the process may raise it again to its former value.
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    BOOL saved = SaveSearchListFile(client, "C:\\big.lst");
    // Restored before the first expectation because the limit holds for every file the process
    // writes.
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, previous);

    EXPECT_FALSE(saved);
    EXPECT_EQ(ReadHostFile(c + "/big.lst"), old);
    EXPECT_EQ(LoggedBoxTexts(), std::vector<std::string>{"Tarvine - Error|Error allocating file."});
    EXPECT_EQ(EntriesIn(c), 1u);

    TestClearLogs();
    EXPECT_FALSE(SaveSearchListFile(client, "C:\\no such dir\\x.lst"));
    EXPECT_EQ(LoggedBoxTexts(), std::vector<std::string>{"Tarvine - Error|Error allocating file."});
}

// A search list longer than 65,536 rows is written whole, each line from
// its own row.
TEST_F(SearchListSaveTest, AListBeyond65536RowsIsWrittenLineForLine) {
    constexpr LONG kRows = 70010;
    std::vector<std::string> wanted;
    wanted.reserve(kRows);
    for (LONG i = 0; i < kRows; ++i) {
        std::string folder = "X:\\d" + std::to_string(i % 97) + "\\";
        std::string song = "song " + std::to_string(i) + ".mp3";
        AddRow(PlainRow(song, folder));
        wanted.push_back(folder + song);
    }
    ASSERT_EQ(static_cast<LONG>(LONGFROMMR(WinSendMsg(list, LM_QUERYITEMCOUNT, nullptr, nullptr))),
              kRows);
    EXPECT_TRUE(SaveSearchListFile(client, "C:\\long.lst"));
    std::string saved = ReadHostFile(c + "/long.lst");
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < saved.size();) {
        std::size_t end = saved.find("\r\n", at);
        ASSERT_NE(end, std::string::npos) << "a line without CR LF at " << at;
        lines.push_back(saved.substr(at, end - at));
        at = end + 2;
    }
    ASSERT_EQ(lines.size(), wanted.size());
    // A row number cut to 16 bits would turn 65536 into 0 and give X:\d0\song 0.mp3 instead of
    // X:\d61\song 65536.mp3; most of these rows lie around that edge.
    for (LONG i : {65531, 65532, 65535, 65536, 70000, kRows - 1})
        EXPECT_EQ(lines[static_cast<std::size_t>(i)], wanted[static_cast<std::size_t>(i)]) << i;
    EXPECT_TRUE(lines == wanted);
}

} // namespace
