// Saving the main playlist: CR LF lines in list order read back into the
// same entries, the beep for an empty list, a failed write that keeps the old
// file, the Save As dialog with its overwrite question, and the offer to save.
#include "core/window_helpers.h"
#include "playlist/list_lines.h"
#include "playlist/list_read.h"
#include "playlist/list_save.h"
#include "tests/playlist/playlist_fixture.h"
#include "tests/support/box_texts.h"

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class ListSaveTest : public PlaylistTest {
  protected:
    // Runs a call that waits on the stepped clock (a beep) with a helper
    // moving the clock while it sleeps.
    void WithClockMoving(const std::function<void()>& call) {
        std::atomic<bool> done{false};
        std::thread mover([&] {
            while (!done) {
                if (ClockSleeperCount() > 0)
                    ClockAdvance(100);
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
        call();
        done = true;
        mover.join();
    }
};

const std::vector<std::string> kEntries{"D:\\music\\one song.mp3", "http://127.0.0.1:8000/live",
                                        "rel\\Two.MP3"};

TEST_F(ListSaveTest, WritesCrLfLinesInListOrderThatReadBackIntoTheSameEntries) {
    FillList(kEntries);
    std::vector<std::string> titles = Titles();
    ASSERT_TRUE(WriteHostFile(Host("saved.lst"), "D:\\older.mp3\r\nD:\\much older.mp3\r\n"));
    EXPECT_TRUE(SavePlaylistFile(client, "D:\\saved.lst"));
    EXPECT_EQ(ReadHostFile(Host("saved.lst")),
              "D:\\music\\one song.mp3\r\nhttp://127.0.0.1:8000/live\r\nrel\\Two.MP3\r\n");
    EXPECT_EQ(appState.playlistPath.Get(), "D:\\saved.lst");
    EXPECT_EQ(EntriesIn(root), 1u); // no temporary file left behind
    EXPECT_TRUE(TestMessageBoxLog().empty());

    WinSendMsg(appState.pathStore.load(), LM_DELETEALL, nullptr, nullptr);
    ASSERT_TRUE(StartListRead("D:\\saved.lst"));
    ASSERT_TRUE(RunUntilLoaded());
    ASSERT_TRUE(WaitFor([] { return ClockSleeperCount() == 0; }));
    EXPECT_EQ(Paths(), kEntries);
    EXPECT_EQ(Titles(), titles);
    EXPECT_EQ(Visible().size(), kEntries.size());
}

TEST_F(ListSaveTest, AnEmptyListBeepsWritesNothingAndTakesTheName) {
    ASSERT_TRUE(WriteHostFile(Host("old.lst"), "D:\\old.mp3\r\n"));
    BOOL saved = TRUE;
    WithClockMoving([&] { saved = SavePlaylistFile(client, "D:\\old.lst"); });
    EXPECT_FALSE(saved);
    ASSERT_EQ(BeepLog().size(), 1u);
    EXPECT_EQ(BeepLog()[0].frequency, 1000u);
    EXPECT_EQ(BeepLog()[0].duration, 100u);
    EXPECT_EQ(ReadHostFile(Host("old.lst")), "D:\\old.mp3\r\n");
    EXPECT_EQ(appState.playlistPath.Get(), "D:\\old.lst");
}

TEST_F(ListSaveTest, AWriteThatFailsMidwayKeepsTheOldFile) {
    const std::string old = "D:\\kept.mp3\r\n";
    ASSERT_TRUE(WriteHostFile(Host("big.lst"), old));
    std::vector<std::string> many;
    for (int i = 0; i < 400; ++i)
        many.push_back("D:\\music\\a rather long song name " + std::to_string(i) + ".mp3");
    FillList(many);

    // A file-size limit lets the write start and stops it partway.
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = before;
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    BOOL saved = SavePlaylistFile(client, "D:\\big.lst");
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, previous);

    EXPECT_FALSE(saved);
    EXPECT_EQ(ReadHostFile(Host("big.lst")), old);
    EXPECT_EQ(LoggedBoxTexts(), std::vector<std::string>{"Tarvine - Error|Error allocating file."});
    EXPECT_EQ(EntriesIn(root), 1u);

    // A directory that does not exist: nothing can be created.
    TestClearLogs();
    EXPECT_FALSE(SavePlaylistFile(client, "D:\\no such dir\\x.lst"));
    EXPECT_EQ(LoggedBoxTexts(), std::vector<std::string>{"Tarvine - Error|Error allocating file."});
}

// A list longer than 65,536 entries: every line is its own entry's, the
// ones past 65,535 included (a 16-bit index would write row i - 65,536).
TEST_F(ListSaveTest, AListBeyond65536EntriesIsWrittenLineForLine) {
    constexpr LONG kEntries = 70010;
    std::vector<std::string> paths;
    paths.reserve(kEntries);
    for (LONG i = 0; i < kEntries; ++i) {
        paths.push_back("D:\\music\\song " + std::to_string(i) + ".mp3");
        for (HWND box :
             {appState.playlistBox.load(), appState.pathStore.load(), appState.titleStore.load()})
            ASSERT_EQ(static_cast<LONG>(LONGFROMMR(
                          WinSendMsg(box, LM_INSERTITEM, MPFROMLONG(static_cast<ULONG>(LIT_END)),
                                     MPFROMP(paths.back().c_str())))),
                      i);
    }
    EXPECT_TRUE(SavePlaylistFile(client, "D:\\long.lst"));
    std::string saved = ReadHostFile(Host("long.lst"));
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < saved.size();) {
        std::size_t end = saved.find("\r\n", at);
        ASSERT_NE(end, std::string::npos) << "a line without CR LF at " << at;
        lines.push_back(saved.substr(at, end - at));
        at = end + 2;
    }
    ASSERT_EQ(lines.size(), paths.size());
    for (LONG i : {0, 65531, 65532, 65533, 65534, 65535, 65536, 70000, kEntries - 1})
        EXPECT_EQ(lines[static_cast<std::size_t>(i)], paths[static_cast<std::size_t>(i)]) << i;
    EXPECT_TRUE(lines == paths);
}

// A list kept elsewhere and linked into the drive: the save lands in the
// linked file, the link stays, and the file keeps its mode whatever the
// umask says.
TEST_F(ListSaveTest, ALinkedListIsWrittenThroughWithItsModeKept) {
    std::string elsewhere = MakeTempDir("elsewhere");
    ASSERT_TRUE(WriteHostFile(elsewhere + "/real.lst", "D:\\old.mp3\r\n"));
    ASSERT_EQ(chmod((elsewhere + "/real.lst").c_str(), 0644), 0);
    std::filesystem::create_symlink(elsewhere + "/real.lst", Host("linked.lst"));
    FillList(kEntries);

    mode_t umaskBefore = umask(077);
    BOOL saved = SavePlaylistFile(client, "D:\\linked.lst");
    umask(umaskBefore);

    EXPECT_TRUE(saved);
    EXPECT_TRUE(std::filesystem::is_symlink(Host("linked.lst")));
    EXPECT_EQ(std::filesystem::read_symlink(Host("linked.lst")), elsewhere + "/real.lst");
    EXPECT_EQ(ReadHostFile(elsewhere + "/real.lst"),
              "D:\\music\\one song.mp3\r\nhttp://127.0.0.1:8000/live\r\nrel\\Two.MP3\r\n");
    struct stat info {};
    ASSERT_EQ(stat((elsewhere + "/real.lst").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0644u);
    EXPECT_EQ(EntriesIn(root), 1u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(elsewhere),
                            std::filesystem::directory_iterator()),
              1);
}

// A save killed while it writes (here by the file-size limit's signal in a
// child) leaves its temporary file; the next save into that folder clears it.
TEST_F(ListSaveTest, TheNextSaveClearsWhatAKilledSaveLeft) {
    ASSERT_TRUE(WriteHostFile(Host("big.lst"), "D:\\kept.mp3\r\n"));
    std::vector<std::string> many;
    for (int i = 0; i < 400; ++i)
        many.push_back("D:\\music\\a rather long song name " + std::to_string(i) + ".mp3");

    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        rlimit noCore{0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        std::signal(SIGXFSZ, SIG_DFL);
        rlimit small{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &small);
        // The lines are in hand: the child calls no window.
        WriteLinesWhole("D:\\big.lst", many);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << "the save was not killed";
    EXPECT_EQ(ReadHostFile(Host("big.lst")), "D:\\kept.mp3\r\n");
    ASSERT_EQ(EntriesIn(root), 2u) << "the killed save left no temporary file";

    FillList(many);
    ASSERT_TRUE(WriteHostFile(Host("other.lst"), "D:\\x.mp3\r\n"));
    EXPECT_TRUE(SavePlaylistFile(client, "D:\\other.lst"));
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(root))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"big.lst", "other.lst"}));
    EXPECT_EQ(ReadHostFile(Host("big.lst")), "D:\\kept.mp3\r\n");
}

} // namespace
