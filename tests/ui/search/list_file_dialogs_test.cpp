// The list files' dialogs as the menu commands run them: Load List and Save
// As of both lists, and the offer to save the main playlist.
#include "core/window_helpers.h"
#include "playlist/find_files.h"
#include "playlist/list_read.h"
#include "playlist/search_list_read.h"
#include "playlist/search_state.h"
#include "tests/playlist/playlist_fixture.h"
#include "tests/playlist/search_fixture.h"
#include "tests/support/box_texts.h"
#include "ui/search/list_file_dialogs.h"

#include <filesystem>

namespace {

using ListFileDialogsTest = PlaylistTest;
using SearchListFileDialogsTest = SearchTest;

// A path with a space, a stream address and a relative path with a capital extension. Saving must
// write them unchanged, one to a line.
const std::vector<std::string> kEntries{"D:\\music\\one song.mp3", "http://127.0.0.1:8000/live",
                                        "rel\\Two.MP3"};

// Stays null until RecordPlay runs, which tells "never called" apart from a call with an empty
// path.
PCSZ g_played = nullptr;
std::string g_playedPath;
LONG g_playedPosition = 0;
void RecordPlay(PCSZ path, LONG position) {
    g_played = "yes";
    g_playedPath = path;
    g_playedPosition = position;
}

TEST_F(ListFileDialogsTest, TheLoadDialogReadsAListAndPlaysAnMp3File) {
    ASSERT_TRUE(WriteHostFile(Host("rock.lst"), "D:\\r.mp3\r\n"));
    ASSERT_TRUE(WriteHostFile(Host("single.MP3"), "x"));
    // Answers are queued before the call, because the dialog opens and closes inside it and takes
    // the next answer in place of a user.
    TestQueueFileDialogAnswer("D:\\rock.lst", DID_OK);
    OpenPlaylistDialog(client);
    // The list is read on another thread, so its contents may be checked only after the reading
    // has been reported and the threads have ended.
    ASSERT_TRUE(RunUntilLoaded());
    ASSERT_TRUE(WaitForThreadsToEnd());
    EXPECT_EQ(Paths(), std::vector<std::string>{"D:\\r.mp3"});
    EXPECT_EQ(appState.playlistPath.Get(), "D:\\rock.lst");
    ASSERT_EQ(TestFileDialogLog().size(), 1u);
    EXPECT_EQ(TestFileDialogLog()[0].title, "Open MP3 SongList");
    EXPECT_EQ(TestFileDialogLog()[0].okButton, "OK");
    EXPECT_EQ(TestFileDialogLog()[0].initialFile, "D:\\*.lst");

    SetPlayFileFunction(RecordPlay);
    // An .MP3 chosen in the same dialog is played and not read as a list. It gets position -1, and
    // both the entries and the list's path stay as they were.
    TestQueueFileDialogAnswer("D:\\single.MP3", DID_OK);
    OpenPlaylistDialog(client);
    ASSERT_TRUE(WaitForThreadsToEnd());
    SetPlayFileFunction(nullptr);
    ASSERT_NE(g_played, nullptr);
    EXPECT_EQ(g_playedPath, "D:\\single.MP3");
    EXPECT_EQ(g_playedPosition, -1);
    EXPECT_EQ(Paths(), std::vector<std::string>{"D:\\r.mp3"});
    EXPECT_EQ(appState.playlistPath.Get(), "D:\\rock.lst");

    // Cancel changes nothing.
    TestQueueFileDialogAnswer("", DID_CANCEL);
    OpenPlaylistDialog(client);
    ASSERT_TRUE(WaitForThreadsToEnd());
    EXPECT_EQ(Paths(), std::vector<std::string>{"D:\\r.mp3"});
    EXPECT_EQ(TestFileDialogLog().size(), 3u);
}

TEST_F(ListFileDialogsTest, SaveAsAsksBeforeOverwritingAndNoShowsTheDialogAgain) {
    FillList(kEntries);
    ASSERT_TRUE(WriteHostFile(Host("exists.lst"), "old\r\n"));
    // The answers are used in this order: the existing name, No, the same name again, No, Cancel.
    // Each No leads back to the file dialog, which makes three dialogs and two questions.
    TestQueueFileDialogAnswer("D:\\exists.lst", DID_OK);
    TestQueueMessageBoxAnswer(MBID_NO);
    TestQueueFileDialogAnswer("D:\\exists.lst", DID_OK);
    TestQueueMessageBoxAnswer(MBID_NO);
    TestQueueFileDialogAnswer("", DID_CANCEL);
    SavePlaylistAs(client);
    EXPECT_EQ(ReadHostFile(Host("exists.lst")), "old\r\n");
    EXPECT_EQ(LoggedBoxTexts(),
              (std::vector<std::string>{"OverWrite?|OverWrite?", "OverWrite?|OverWrite?"}));
    ASSERT_EQ(TestFileDialogLog().size(), 3u);
    const FileDialogRecord first = TestFileDialogLog()[0];
    EXPECT_EQ(first.title, "Save As");
    EXPECT_EQ(first.okButton, "Save");
    EXPECT_EQ(first.initialFile, "D:\\*.lst");
    // The list takes a name only when it is really written.
    EXPECT_TRUE(appState.playlistPath.IsEmpty());

    TestClearLogs();
    TestQueueFileDialogAnswer("D:\\exists.lst", DID_OK);
    TestQueueMessageBoxAnswer(MBID_YES);
    SavePlaylistAs(client);
    EXPECT_EQ(ReadHostFile(Host("exists.lst")),
              "D:\\music\\one song.mp3\r\nhttp://127.0.0.1:8000/live\r\nrel\\Two.MP3\r\n");
    // The chosen file becomes the playlist's own, so later saves go there.
    EXPECT_EQ(appState.playlistPath.Get(), "D:\\exists.lst");

    // A new name is written without a question, used as typed.
    TestClearLogs();
    // No .lst is added to a name typed without an extension.
    TestQueueFileDialogAnswer("D:\\fresh", DID_OK);
    SavePlaylistAs(client);
    EXPECT_TRUE(TestMessageBoxLog().empty());
    EXPECT_EQ(ReadHostFile(Host("fresh")), ReadHostFile(Host("exists.lst")));
}

TEST_F(ListFileDialogsTest, TheOfferWritesANamedListSilentlyAndAsksForAnUnnamedOne) {
    // Empty: nothing at all.
    OfferToSavePlaylist();
    EXPECT_TRUE(TestMessageBoxLog().empty());
    EXPECT_TRUE(TestFileDialogLog().empty());

    // The list has entries but no path yet, so the offer has to ask.
    FillList(kEntries);
    TestQueueMessageBoxAnswer(MBID_NO);
    OfferToSavePlaylist();
    EXPECT_EQ(LoggedBoxTexts(), std::vector<std::string>{"Tarvine|Save This Playlist ?"});
    // No ends the offer at once, without a file dialog.
    EXPECT_TRUE(TestFileDialogLog().empty());

    TestClearLogs();
    TestQueueMessageBoxAnswer(MBID_YES);
    TestQueueFileDialogAnswer("D:\\named.lst", DID_OK);
    OfferToSavePlaylist();
    EXPECT_EQ(LoggedBoxTexts(), std::vector<std::string>{"Tarvine|Save This Playlist ?"});
    EXPECT_EQ(TestFileDialogLog().size(), 1u);
    EXPECT_EQ(appState.playlistPath.Get(), "D:\\named.lst");

    // Now named: the list goes back to its file without a question.
    TestClearLogs();
    TestClearFileDialogLog();
    // The new entry makes the list differ from its file, so the check of the contents proves that
    // it was written again.
    ASSERT_TRUE(AppendPlaylistEntry("D:\\added.mp3"));
    OfferToSavePlaylist();
    EXPECT_TRUE(TestMessageBoxLog().empty());
    EXPECT_TRUE(TestFileDialogLog().empty());
    EXPECT_EQ(ReadHostFile(Host("named.lst")),
              "D:\\music\\one song.mp3\r\nhttp://127.0.0.1:8000/live\r\nrel\\Two.MP3\r\n"
              "D:\\added.mp3\r\n");
}

// Closing or loading another list while a list is read: the part read so far
// is never written over the file, which holds the whole list.
TEST_F(ListFileDialogsTest, AListNotReadWholeIsNotWrittenBackOverItsFile) {
    std::string whole;
    // Long enough for the test to step in while the list is being read: it waits for 100 of the
    // 1000 entries.
    for (int i = 0; i < 1000; ++i)
        whole += "D:\\music\\song " + std::to_string(i) + ".mp3\r\n";
    // The quitting pass comes last because it leaves appState.quitting set, which would also cut
    // short a later read.
    for (bool quit : {false, true}) {
        SCOPED_TRACE(quit ? "quitting" : "offer during the read");
        ASSERT_TRUE(WriteHostFile(Host("long.lst"), whole));
        appState.playlistPath.Set("D:\\long.lst");
        commands.clear();
        appState.firstListLoaded = 0;
        ASSERT_TRUE(StartListRead("D:\\long.lst"));
        // The clock is stepped only while a thread sleeps on it. With 100 entries in the store the
        // reading has begun.
        ASSERT_TRUE(WaitFor([] {
            if (ClockSleeperCount() > 0)
                TestStepClock(500); // the wait before the reading
            return ListItemCount(appState.pathStore.load()) >= 100;
        }));
        if (quit)
            appState.quitting = 1;
        else
            OfferToSavePlaylist(); // as Load List and New List do
        EXPECT_EQ(ReadHostFile(Host("long.lst")), whole);
        ASSERT_TRUE(RunUntilLoaded());
        ASSERT_TRUE(WaitFor([] { return ClockSleeperCount() == 0; }));
        // Quitting breaks off the read, so fewer than 1000 entries remain; the offer alone does
        // not disturb it, and all of them arrive.
        if (quit)
            EXPECT_LT(Paths().size(), 1000u);
        else
            EXPECT_EQ(Paths().size(), 1000u);
        // In the quitting pass the list is still incomplete here, and writing it would lose the
        // rest of the file. In the other pass it is whole, and the file comes out the same.
        OfferToSavePlaylist(); // as the end of the run does
        EXPECT_EQ(ReadHostFile(Host("long.lst")), whole);
    }

    // Read whole again, an added entry is saved with the rest.
    appState.quitting = 0;
    commands.clear();
    appState.firstListLoaded = 0;
    ASSERT_TRUE(StartListRead("D:\\long.lst"));
    ASSERT_TRUE(RunUntilLoaded());
    ASSERT_TRUE(WaitFor([] { return ClockSleeperCount() == 0; }));
    ASSERT_TRUE(AppendPlaylistEntry("D:\\added.mp3"));
    // The block belongs to the incomplete read only: after a full one the offer writes the file
    // again, 1000 entries and the added one.
    OfferToSavePlaylist();
    EXPECT_EQ(ReadHostFile(Host("long.lst")), whole + "D:\\added.mp3\r\n");
}

TEST_F(SearchListFileDialogsTest, TheOpenDialogStartsTheReadingOfTheChosenFile) {
    ASSERT_TRUE(Put(c, "rock.lst", "C:\\rock\\song.mp3\r\n"));
    // Cancel: nothing is read.
    TestQueueFileDialogAnswer("", DID_CANCEL);
    OpenSearchListDialog(client);
    // Zero means that no reading was started.
    EXPECT_EQ(SearchBusy.load(), 0u);
    ASSERT_EQ(TestFileDialogLog().size(), 1u);
    EXPECT_EQ(TestFileDialogLog()[0].title, "Open MP3 SongList");
    EXPECT_EQ(TestFileDialogLog()[0].okButton, "OK");
    EXPECT_EQ(TestFileDialogLog()[0].initialFile, "C:\\*.lst");

    TestQueueFileDialogAnswer("C:\\rock.lst", DID_OK);
    OpenSearchListDialog(client);
    // The dialog returns while the reading goes on, so the busy flag is already set here and the
    // rows have to be waited for.
    EXPECT_EQ(SearchBusy.load(), 1u);
    ASSERT_TRUE(WaitListed());
    // The path in the file is split into the name and its directory, the directory keeping its
    // final backslash.
    EXPECT_EQ(Rows(), Listed({PlainRow("song.mp3", "C:\\rock\\")}));
    EXPECT_EQ(TestWindowText(frame), "C:\\rock.lst - 1 Entries Listed");
}

TEST_F(SearchListFileDialogsTest, SaveAsOffersTheLastDriveAndAsksBeforeOverwriting) {
    AddRow(PlainRow("song.mp3", "X:\\music\\"));
    std::filesystem::create_directory(c + "/lists");
    // A name without a path is written to this directory, as the C.lst below shows.
    SetSearchDirectory("C:\\lists");

    // Before any drive search: "*.lst"; Cancel writes nothing.
    TestQueueFileDialogAnswer("", DID_CANCEL);
    SaveSearchListAs(client);
    ASSERT_EQ(TestFileDialogLog().size(), 1u);
    EXPECT_EQ(TestFileDialogLog()[0].title, "Save As");
    EXPECT_EQ(TestFileDialogLog()[0].okButton, "Save");
    EXPECT_EQ(TestFileDialogLog()[0].initialFile, "*.lst");
    EXPECT_EQ(EntriesIn(c + "/lists"), 0u);

    // After a search of C: the name offered is C.lst in the current directory.
    TestClearFileDialogLog();
    LastSearchDrive.Set("C");
    // An empty answer with OK accepts the name the dialog offers, here C.lst.
    TestQueueFileDialogAnswer("", DID_OK);
    SaveSearchListAs(client);
    ASSERT_EQ(TestFileDialogLog().size(), 1u);
    EXPECT_EQ(TestFileDialogLog()[0].initialFile, "C.lst");
    EXPECT_EQ(ReadHostFile(c + "/lists/C.lst"), "X:\\music\\song.mp3\r\n");
    EXPECT_TRUE(TestMessageBoxLog().empty());

    // An existing file: No shows the dialog again, Cancel there keeps it.
    AddRow(PlainRow("other.mp3", "X:\\"));
    TestClearFileDialogLog();
    TestQueueFileDialogAnswer("", DID_OK);
    TestQueueMessageBoxAnswer(MBID_NO);
    TestQueueFileDialogAnswer("", DID_CANCEL);
    SaveSearchListAs(client);
    EXPECT_EQ(TestFileDialogLog().size(), 2u);
    EXPECT_EQ(LoggedBoxTexts(), std::vector<std::string>{"OverWrite?|File Exists! OverWrite?"});
    EXPECT_EQ(ReadHostFile(c + "/lists/C.lst"), "X:\\music\\song.mp3\r\n");

    // Yes replaces it.
    TestClearLogs();
    // The full path names the same file as the offered C.lst did, so the question comes again.
    TestQueueFileDialogAnswer("C:\\lists\\C.lst", DID_OK);
    TestQueueMessageBoxAnswer(MBID_YES);
    SaveSearchListAs(client);
    EXPECT_EQ(LoggedBoxTexts(), std::vector<std::string>{"OverWrite?|File Exists! OverWrite?"});
    EXPECT_EQ(ReadHostFile(c + "/lists/C.lst"), "X:\\music\\song.mp3\r\nX:\\other.mp3\r\n");
    // Saving the search list leaves the main playlist without a name.
    EXPECT_TRUE(appState.playlistPath.IsEmpty());
}

} // namespace
