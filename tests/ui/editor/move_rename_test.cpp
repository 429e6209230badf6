// Move - Rename through the test desktop: the name the dialog composes and
// cleans, Escape and Close leaving the work area as it was, Browse setting
// and emptying the directory, Apply moving the file to another directory
// and another drive, failures that leave the file where it was, a new path
// that names the same file, and a path too long.
#include "platform/pm/frame.h"
#include "platform/pm/pointer.h"
#include "platform/pm/testdesk_gfx.h"
#include "platform/pm/testdesk_menu.h"
#include "tests/ui/editor/editor_fixture.h"
#include "ui/editor/directory_browse_dialog.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

// A directory nobody can add to or take from while it lives: no write bits,
// and for root (whom modes do not stop) the immutable flag as well.
class ReadOnlyDirectory {
  public:
    // Does not throw on failure, so the caller must ask Ok() before relying on the protection. The
    // mode is changed first, because an inode already marked immutable refuses chmod, even from
    // root.
    explicit ReadOnlyDirectory(std::string path) : path_(std::move(path)) {
        ok_ = chmod(path_.c_str(), 0555) == 0;
        if (ok_ && geteuid() == 0)
            ok_ = SetImmutable(true);
    }
    // Undoes the steps in reverse: the immutable flag has to go before chmod can succeed. It runs
    // even when the constructor failed halfway, and it sets mode 0755 whatever the mode was
    // before.
    ~ReadOnlyDirectory() {
        if (geteuid() == 0)
            SetImmutable(false);
        chmod(path_.c_str(), 0755);
    }
    // Not copyable: the first copy destroyed would make the directory writable again while the
    // other still counts on it.
    ReadOnlyDirectory(const ReadOnlyDirectory&) = delete;
    ReadOnlyDirectory& operator=(const ReadOnlyDirectory&) = delete;
    bool Ok() const { return ok_; }

  private:
    // Reads the inode's flags, changes the one bit and writes them back, so other flags survive.
    // Returns false if the directory cannot be opened, the file system has no such flags, or the
    // process lacks the privilege to set them.
    bool SetImmutable(bool on) {
        int fd = open(path_.c_str(), O_RDONLY | O_DIRECTORY);
        if (fd < 0)
            return false;
        int flags = 0;
        bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        // The write is skipped if the read failed: flags would then still be built on 0, and
        // writing it would wipe the flags the directory has.
        done = done && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        close(fd);
        return done;
    }
    std::string path_;
    bool ok_{false};
};

// The sessions nest three deep. The editor's action presses Move - Rename, that dialog takes its
// queued action and presses Browse, and the browse dialog takes its own. Each action waits under
// its dialog's id, so whatever an inner dialog needs must be queued before the outer button is
// pressed.
class MoveRenameTest : public EditorTest {
  protected:
    // In the browse dialog: the drive (3 = C:) if given, then down the
    // directories with Enter, then OK.
    static void BrowseTo(HWND browse, USHORT drive, const std::vector<std::string>& dirs) {
        // The drive goes as a menu command whose id is the drive number: 4 for D:, 5 for E:, 6 for
        // F:. It is posted, not sent, so the pump must run before the list shows that drive. With
        // 0 the dialog stays on the drive it opened with.
        if (drive) {
            WinPostMsg(browse, WM_COMMAND, MPFROMSHORT(drive), MPFROM2SHORT(CMDSRC_MENU, FALSE));
            TestPump();
        }
        HWND list = WinWindowFromID(browse, ID_BROWSE_LIST);
        for (const std::string& dir : dirs) {
            LONG count = LONGFROMMR(WinSendMsg(list, LM_QUERYITEMCOUNT, nullptr, nullptr));
            // -1 stands for not found, and the loop stops at the first exact, case-sensitive
            // match. If the assertion below fails it leaves only BrowseTo; the browse dialog stays
            // open until the fixture's fallback cancels it.
            LONG found = -1;
            for (LONG i = 0; i < count && found < 0; ++i) {
                char text[CCHMAXPATH] = {};
                WinSendMsg(list, LM_QUERYITEMTEXT,
                           MPFROM2SHORT(static_cast<USHORT>(i), sizeof text), MPFROMP(text));
                if (dir == text)
                    found = i;
            }
            ASSERT_GE(found, 0) << dir;
            WinSendMsg(list, LM_SELECTITEM, MPFROMSHORT(static_cast<USHORT>(found)),
                       MPFROMSHORT(TRUE));
            // Enter goes down into the selected directory. The pump lets the list refill before
            // the next name is looked up, otherwise a path such as {"a", "b"} would look for b
            // among a's siblings.
            TestPressKey(list, VK_ENTER);
            TestPump();
        }
        ASSERT_TRUE(TestPressDialogButton(browse, ID_BROWSE_OK));
    }
    // Queues a move-rename session: Browse to the place (drive 0: no
    // Browse), then the name (empty: the Artist - Title button), then OK.
    void QueueMove(USHORT drive, std::vector<std::string> dirs, std::string name) {
        // The lambdas capture by value because they run long after QueueMove has returned, when
        // references to its parameters would dangle.
        if (drive)
            TestQueueDialogAction(ID_BROWSE_DIALOG,
                                  [=](HWND browse) { BrowseTo(browse, drive, dirs); });
        TestQueueDialogAction(ID_MOVE_RENAME_DIALOG, [=](HWND move) {
            if (drive)
                Press(move, ID_MOVE_BROWSE);
            // The button is enabled only with an artist or a title in the editor, so a caller
            // passing an empty name must have typed one of them before opening the dialog.
            if (name.empty())
                Press(move, ID_MOVE_ARTIST_TITLE);
            else
                Type(move, ID_MOVE_FILENAME, name);
            Press(move, DID_OK);
        });
    }
};

// All cases share one song and cancel the editor, so the file is never renamed. Each run must
// again offer "song.mp3", which also shows that the name stored by the previous case is not
// carried into the next run.
TEST_F(MoveRenameTest, TheNameIsComposedAndCleaned) {
    struct Case {
        const char* artist;
        const char* title;
        const char* typed; // nullptr: the Artist - Title button
        const char* stored;
        const char* fileField; // the editor's File field afterwards
    };
    // The expected names show the cleaning. In "Live (Remix)?.mp3" the brackets and the question
    // mark turn into spaces, runs of spaces shrink to one and the end is trimmed, giving "Live
    // Remix.mp3". "Mr. X - Song" loses everything from its dot and gets ".mp3", giving "Mr.mp3".
    const Case cases[] = {
        {"Band", "", nullptr, "Band.mp3", "D:\\Band.mp3"},
        {"", "Song", nullptr, "Song.mp3", "D:\\Song.mp3"},
        {"  Band ", " Song  Two", nullptr, "Band - Song Two.mp3", "D:\\Band - Song Two.mp3"},
        {"", "", "Live (Remix)?.mp3", "Live Remix.mp3", "D:\\Live Remix.mp3"},
        {"", "", "Mr. X - Song", "Mr.mp3", "D:\\Mr.mp3"},
        {"", "", "a*b|c<d>e:f\"g.mp3", "a b c d e f g.mp3", "D:\\a b c d e f g.mp3"},
        {"", "", "   ", ".mp3", "D:\\song.mp3"}, // a bare ".mp3" keeps the own name
    };
    std::string host = Song(d, "song.mp3");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.artist) + "|" + c.title + "|" + (c.typed ? c.typed : "-"));
        std::string offered, fileField;
        bool buttonEnabled = false;
        // Capturing by reference is fine here: the action runs inside RunEditor below, while this
        // iteration's variables are alive. The offered name and the button state are read first,
        // before typing or pressing changes the field.
        TestQueueDialogAction(ID_MOVE_RENAME_DIALOG, [&](HWND move) {
            offered = Text(move, ID_MOVE_FILENAME);
            buttonEnabled = WinIsWindowEnabled(WinWindowFromID(move, ID_MOVE_ARTIST_TITLE));
            if (c.typed)
                Type(move, ID_MOVE_FILENAME, c.typed);
            else
                Press(move, ID_MOVE_ARTIST_TITLE);
            Press(move, DID_OK);
        });
        char buffer[CCHMAXPATH];
        ULONG result = RunEditor(buffer, Os2(host), {[&](HWND dialog) {
                                     Type(dialog, ID_TAG_ARTIST, c.artist);
                                     Type(dialog, ID_TAG_TITLE, c.title);
                                     Press(dialog, ID_TAG_MOVE_RENAME);
                                     // Press returns after the nested dialog has ended, so the
                                     // File field already shows the composed target.
                                     fileField = Text(dialog, ID_TAG_FILE);
                                     Press(dialog, DID_CANCEL);
                                 }});
        EXPECT_EQ(result, 0u);
        EXPECT_EQ(offered, "song.mp3");
        // Either field alone is enough to enable the button. The typed cases leave both empty and
        // therefore expect it disabled.
        EXPECT_EQ(buttonEnabled, *c.artist || *c.title);
        EXPECT_STREQ(tagEditorWorkArea.targetFileName, c.stored);
        EXPECT_EQ(fileField, c.fileField);
        EXPECT_TRUE(Exists(host)); // nothing on disk changes before Apply
    }
}

TEST_F(MoveRenameTest, EscapeOrCloseEndsWithoutTouchingTheWorkArea) {
    std::string host = Song(d, "song.mp3");
    // The work area is given values that neither the song nor the typed text could produce, so a
    // write by the dialog would show as a difference.
    std::strcpy(tagEditorWorkArea.targetDirectory, "E:\\");
    std::strcpy(tagEditorWorkArea.targetFileName, "kept.mp3");
    // Left open, the dialog would end with OK and store the typed name.
    TestSetDialogFallback(ID_MOVE_RENAME_DIALOG,
                          [](HWND move) { TestPressDialogButton(move, DID_OK); });
    // The Escape key goes to the entry field, as it would while a user is typing, so the field has
    // to let it through to the dialog. The second ending picks Close from the system menu.
    const std::vector<std::function<void(HWND)>> endings = {
        [](HWND move) { TestPressKey(WinWindowFromID(move, ID_MOVE_FILENAME), VK_ESC); },
        [](HWND move) {
            HWND systemMenu = WinWindowFromID(move, FID_SYSMENU);
            ASSERT_TRUE(TestPickMenuItem(systemMenu, SC_CLOSE));
        },
    };
    for (std::size_t i = 0; i < endings.size(); ++i) {
        SCOPED_TRACE(i);
        TestQueueDialogAction(ID_MOVE_RENAME_DIALOG, [&](HWND move) {
            Type(move, ID_MOVE_FILENAME, "typed");
            endings[i](move);
            TestPump();
        });
        std::string fileField;
        // Starts as true so that the test fails if the editor's action never runs.
        bool moveOpen = true;
        char buffer[CCHMAXPATH];
        ULONG result = RunEditor(buffer, Os2(host), {[&](HWND dialog) {
                                     Press(dialog, ID_TAG_MOVE_RENAME);
                                     moveOpen = TestFindDialog(ID_MOVE_RENAME_DIALOG) != NULLHANDLE;
                                     fileField = Text(dialog, ID_TAG_FILE);
                                     Press(dialog, DID_CANCEL);
                                 }});
        EXPECT_EQ(result, 0u);
        EXPECT_FALSE(moveOpen);
        // The File field must keep the song's own path although the work area names E:\kept.mp3:
        // without OK no new target is composed.
        EXPECT_EQ(fileField, Os2(host));
        EXPECT_STREQ(tagEditorWorkArea.targetDirectory, "E:\\");
        EXPECT_STREQ(tagEditorWorkArea.targetFileName, "kept.mp3");
    }
}

TEST_F(MoveRenameTest, BrowseSetsTheDirectoryAndCancelEmptiesIt) {
    std::string host = Song(d, "song.mp3");
    // The file is there only so that the directory "sub" exists and appears in the browse list.
    ASSERT_TRUE(WriteHostFile(d + "/sub/keep", ""));
    std::string first, shownAgain, afterCancel, fileFirst, fileSecond;
    // Two sessions run within one editor. Actions queued under the same id are used in order, so
    // this Browse serves the first session and the cancelled one below serves the second.
    TestQueueDialogAction(ID_BROWSE_DIALOG, [](HWND browse) { BrowseTo(browse, 0, {"sub"}); });
    TestQueueDialogAction(ID_MOVE_RENAME_DIALOG, [&](HWND move) {
        Press(move, ID_MOVE_BROWSE);
        first = Text(move, ID_MOVE_DIRECTORY);
        Press(move, DID_OK);
    });
    // The next opening offers the directory again; Browse cancelled empties it.
    TestQueueDialogAction(ID_BROWSE_DIALOG, [](HWND browse) {
        ASSERT_TRUE(TestPressDialogButton(browse, ID_BROWSE_CANCEL));
    });
    // The directory is read before Browse is pressed, to see what the first session left, and
    // again afterwards, to see what cancelling did to it.
    TestQueueDialogAction(ID_MOVE_RENAME_DIALOG, [&](HWND move) {
        shownAgain = Text(move, ID_MOVE_DIRECTORY);
        Press(move, ID_MOVE_BROWSE);
        afterCancel = Text(move, ID_MOVE_DIRECTORY);
        Press(move, DID_OK);
    });
    char buffer[CCHMAXPATH];
    RunEditor(buffer, Os2(host), {[&](HWND dialog) {
                  Press(dialog, ID_TAG_MOVE_RENAME);
                  fileFirst = Text(dialog, ID_TAG_FILE);
                  Press(dialog, ID_TAG_MOVE_RENAME);
                  fileSecond = Text(dialog, ID_TAG_FILE);
                  Press(dialog, DID_CANCEL);
              }});
    EXPECT_EQ(first, "D:\\sub\\");
    EXPECT_EQ(fileFirst, "D:\\sub\\song.mp3");
    EXPECT_EQ(shownAgain, "D:\\sub\\");
    EXPECT_EQ(afterCancel, "");
    // An empty directory means the song's own, so the target falls back from D:\sub\song.mp3 to
    // D:\song.mp3. The stored directory ends in a backslash and the name is simply appended to it.
    EXPECT_EQ(fileSecond, "D:\\song.mp3");
    EXPECT_STREQ(tagEditorWorkArea.targetDirectory, "");
}

TEST_F(MoveRenameTest, ApplyMovesTheFileToAnotherDirectoryOrDrive) {
    struct Case {
        USHORT drive;
        std::vector<std::string> dirs;
        std::string target; // OS/2 path
        std::string host;
    };
    ASSERT_TRUE(WriteHostFile(d + "/sub/keep", ""));
    // One move stays on the song's drive and the other crosses to E:. Both must give the same
    // result.
    const Case cases[] = {
        {4, {"sub"}, "D:\\sub\\Band - Song.mp3", d + "/sub/Band - Song.mp3"},
        {5, {}, "E:\\Band - Song.mp3", e + "/Band - Song.mp3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        // The song is made anew for each case, since the previous Apply moved it away.
        std::string host = Song(d, "song.mp3");
        QueueMove(c.drive, c.dirs, "");
        // Starts from the arrow whatever pointer the previous case left, so the hourglass looked
        // for below has to be set by this Apply.
        WinSetPointer(HWND_DESKTOP, WinQuerySysPointer(HWND_DESKTOP, SPTR_ARROW, FALSE));
        TestClearLogs();
        char buffer[CCHMAXPATH];
        ULONG result = RunEditor(buffer, Os2(host), {[&](HWND dialog) {
                                     Type(dialog, ID_TAG_ARTIST, "Band");
                                     Type(dialog, ID_TAG_TITLE, "Song");
                                     Press(dialog, ID_TAG_MOVE_RENAME);
                                     Press(dialog, ID_TAG_APPLY);
                                 }});
        EXPECT_EQ(result, DID_TAG_APPLIED);
        EXPECT_EQ(std::string(buffer), c.target);
        EXPECT_FALSE(Exists(host));
        auto pointers = TestPointerLog(); // the hourglass while the file is copied
        EXPECT_TRUE(std::any_of(pointers.begin(), pointers.end(), [](const PointerRecord& r) {
            return r.resourceId == ID_POINTER_WAIT;
        }));
        // The target must hold the original audio followed by the new tag: the tag travels with
        // the file and nothing is lost or added in the copy.
        EXPECT_EQ(ReadHostFile(c.host),
                  audio + TagBytes(TagRecipe("Song", "Band", "", "", "", 148, ' ')));
        EXPECT_TRUE(TestMessageBoxLog().empty());
    }
}

// In each case the move is composed while everything is in order, then before() sets up the
// obstacle and Apply meets it. The order matters: Browse could not enter "gone" if it had been
// removed earlier.
TEST_F(MoveRenameTest, EveryFailureLeavesTheFileWhereItWas) {
    struct Case {
        const char* name;
        USHORT drive;
        std::vector<std::string> dirs;
        std::function<void()> before;   // after the move is composed, before Apply
        std::vector<std::string> boxes; // shown by Apply
        std::string target;             // host path that must not hold the song
    };
    ASSERT_TRUE(WriteHostFile(e + "/gone/keep", ""));
    ASSERT_TRUE(WriteHostFile(e + "/locked/keep", ""));
    // This file is the existing target of the first case and a witness in the others: its content
    // must be "other" after every case.
    ASSERT_TRUE(WriteHostFile(e + "/song.mp3", "other"));
    // Lives outside the cases so that the protection set up in before() lasts through Apply. The
    // lambdas below refer to it, so it must be declared ahead of them.
    std::unique_ptr<ReadOnlyDirectory> readOnly;
    // The first case has no target to check, since its target file exists from the start. In the
    // last case the song itself is still writable, so the tag can be written; only taking the song
    // out of its directory is blocked, and the copy on E: must not remain.
    std::vector<Case> cases = {
        {"target exists, answered No",
         5,
         {},
         [] { TestQueueMessageBoxAnswer(MBID_NO); },
         {"Target File Exists! Overwrite ?"},
         ""},
        {"target directory removed",
         5,
         {"gone"},
         [&] { std::filesystem::remove_all(e + "/gone"); },
         {"DosCopy error: ERROR_PATH_NOT_FOUND"},
         e + "/gone/song.mp3"},
        {"target drive gone",
         5,
         {"locked"},
         [&] {
             // Leaves E: out of the map while its host folder stays, so the checks below, which
             // use host paths, can still look into it.
             SetDriveMap({{'C', "/", "", ""}, {'D', d, "", ""}});
         },
         {"DosCopy error: return code = 15"},
         e + "/locked/song.mp3"},
        {"target directory read-only",
         5,
         {"locked"},
         [&] { readOnly = std::make_unique<ReadOnlyDirectory>(e + "/locked"); },
         {"DosCopy error: ERROR_ACCESS_DENIED"},
         e + "/locked/song.mp3"},
        {"source directory read-only",
         5,
         {"locked"},
         [&] { readOnly = std::make_unique<ReadOnlyDirectory>(d); },
         {"Error accessing source file. \nIs it still playing ?"},
         e + "/locked/song.mp3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The "target drive gone" case leaves the map without E:, so the map and the current drive
        // D: are set again for each case. Cleared logs keep BoxTexts() to this case's boxes.
        SetDriveMap({{'C', "/", "", ""}, {'D', d, "", ""}, {'E', e, "", ""}});
        DosSetDefaultDisk(4);
        TestClearLogs();
        // Writes the plain audio over the song the previous case tagged, so each case starts from
        // an untagged file.
        std::string host = Song(d, "song.mp3");
        QueueMove(c.drive, c.dirs, "song");
        bool stillOpen = false, unavailable = false;
        char buffer[CCHMAXPATH];
        ULONG result =
            RunEditor(buffer, Os2(host), {[&](HWND dialog) {
                          Type(dialog, ID_TAG_TITLE, "New");
                          Press(dialog, ID_TAG_MOVE_RENAME);
                          c.before();
                          // Some environments refuse the immutable flag even to root. The case is
                          // then given up, but the editor still has to be cancelled here or its
                          // modal loop would be left waiting.
                          if (readOnly && !readOnly->Ok()) { // no right to make it read-only here
                              unavailable = true;
                              Press(dialog, DID_CANCEL);
                              return;
                          }
                          Press(dialog, ID_TAG_APPLY);
                          // Compares with this very handle, so the same editor must have survived
                          // Apply. It is then cancelled, which is why the result expected below is
                          // 0.
                          stillOpen = TestFindDialog(ID_TAG_EDITOR_DIALOG) == dialog;
                          Press(dialog, DID_CANCEL);
                      }});
        // Comes before the checks and the continue: the next case has to write its song into the
        // directory again, and a protection left on would also hinder the clean-up of the
        // temporary folder.
        readOnly.reset();
        if (unavailable) {
            std::printf("skipped: %s (the directory cannot be made read-only)\n", c.name);
            continue;
        }
        EXPECT_EQ(result, 0u);
        EXPECT_TRUE(stillOpen);
        EXPECT_EQ(BoxTexts(), c.boxes);
        for (const MessageBoxRecord& box : TestMessageBoxLog()) {
            // Only the overwrite question carries the plain caption; every other box in these
            // cases is an error.
            EXPECT_EQ(box.caption, box.text == "Target File Exists! Overwrite ?"
                                       ? "Tarvine"
                                       : "Tarvine - Error");
        }
        // The tag is written first; the file stays, whole, where it was.
        EXPECT_EQ(ReadHostFile(host), audio + TagBytes(TagRecipe("New", "", "", "", "", 148, ' ')));
        if (!c.target.empty()) {
            EXPECT_FALSE(Exists(c.target));
        }
        EXPECT_EQ(ReadHostFile(e + "/song.mp3"), "other");
        // No probe or copy is left behind.
        for (const std::string& dir : {d, e}) {
            // Only one level is listed, and directories such as "locked" are passed over; a song
            // left inside one is caught by the target check above.
            for (const auto& entry : std::filesystem::directory_iterator(dir)) {
                EXPECT_TRUE(entry.path().filename() == "song.mp3" || entry.is_directory())
                    << entry.path();
            }
        }
    }
}

TEST_F(MoveRenameTest, AReadOnlySourceIsNeitherTaggedNorMoved) {
    std::string host = Song(d, "song.mp3");
    // Only the file is read-only, its directory stays writable. The move is thus not blocked by
    // the directory, and an absent target shows that a failed tag write stops Apply before moving.
    ASSERT_EQ(chmod(host.c_str(), 0444), 0);
    QueueMove(5, {}, "song");
    char buffer[CCHMAXPATH];
    ULONG result = RunEditor(buffer, Os2(host), {[&](HWND dialog) {
                                 Type(dialog, ID_TAG_TITLE, "New");
                                 Press(dialog, ID_TAG_MOVE_RENAME);
                                 Press(dialog, ID_TAG_APPLY);
                                 Press(dialog, DID_CANCEL);
                             }});
    EXPECT_EQ(result, 0u);
    // After a failed Apply and a Cancel the caller's buffer still names the source, and the single
    // box shows that no copy error followed the tag error.
    EXPECT_EQ(std::string(buffer), Os2(host));
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Error: Updating MP3 Tag"});
    EXPECT_EQ(ReadHostFile(host), audio);
    EXPECT_FALSE(Exists(e + "/song.mp3"));
}

TEST_F(MoveRenameTest, ANewPathNamingTheSameFileIsARenameThatKeepsIt) {
    // F: is another letter over D:'s directory; link.mp3 a second name of the song.
    SetDriveMap({{'C', "/", "", ""}, {'D', d, "", ""}, {'E', e, "", ""}, {'F', d, "", ""}});
    // Setting the map again is followed by choosing D: again as the current drive, in the same
    // order as in the fixture.
    DosSetDefaultDisk(4);
    struct Case {
        const char* name;
        USHORT drive;
        std::string typed;
        std::string target;
    };
    // Both targets lead to the song's own data. Copying onto the target and then deleting the
    // source could destroy the only copy, so the editor has to notice that the two paths are one
    // file. Drive 0 skips Browse and keeps the target on D:.
    const Case cases[] = {
        {"a hard link", 0, "link", "D:\\link.mp3"},
        {"another drive letter", 6, "song", "F:\\song.mp3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string host = Song(d, "song.mp3");
        // A link may remain from the previous case, and create_hard_link throws if the name is
        // taken. Removing a name that does not exist is no error.
        std::filesystem::remove(d + "/link.mp3");
        std::filesystem::create_hard_link(host, d + "/link.mp3");
        QueueMove(c.drive, {}, c.typed);
        char buffer[CCHMAXPATH];
        ULONG result = RunEditor(buffer, Os2(host), {[&](HWND dialog) {
                                     Type(dialog, ID_TAG_TITLE, "Kept");
                                     Press(dialog, ID_TAG_MOVE_RENAME);
                                     Press(dialog, ID_TAG_APPLY);
                                 }});
        EXPECT_EQ(result, DID_TAG_APPLIED);
        EXPECT_EQ(std::string(buffer), c.target);
        EXPECT_TRUE(TestMessageBoxLog().empty()); // no overwrite question, no copy error
        std::string targetHost;
        // The target is checked through its host path. For F:\song.mp3 that is the very file host
        // names, so the test cannot ask for the old path to be gone.
        ASSERT_EQ(PathToHost(c.target, targetHost), NO_ERROR);
        EXPECT_EQ(ReadHostFile(targetHost),
                  audio + TagBytes(TagRecipe("Kept", "", "", "", "", 148, ' ')));
    }
}

TEST_F(MoveRenameTest, APathTooLongIsRefusedAndNeverCut) {
    // The directory is long enough for a few letters in the name to decide. A CCHMAXPATH buffer
    // has 260 bytes, one of them for the closing null, so 259 characters is the longest path that
    // fits. The source has 212.
    const std::string deep = std::string(200, 'd');
    std::string host = Song(d + "/" + deep, "song.mp3");
    std::string source = Os2(host);
    ASSERT_EQ(source.size(), 3 + 200 + 1 + 8u);
    const std::string fits(51, 'n'); // D:\ + 200 + \ + 51 + .mp3 = 259
    const std::string over(52, 'n'); // 260
    std::string afterOver, afterFit;
    // Queued in the order the editor's action opens them: first the name one character too long,
    // then the one that just fits.
    QueueMove(0, {}, over);
    QueueMove(0, {}, fits);
    char buffer[CCHMAXPATH];
    ULONG result = RunEditor(buffer, source, {[&](HWND dialog) {
                                 Press(dialog, ID_TAG_MOVE_RENAME);
                                 // After the refusal the File field must still show the source,
                                 // neither the long path nor a shortened one.
                                 afterOver = Text(dialog, ID_TAG_FILE);
                                 Press(dialog, ID_TAG_MOVE_RENAME);
                                 afterFit = Text(dialog, ID_TAG_FILE);
                                 Press(dialog, ID_TAG_APPLY);
                             }});
    EXPECT_EQ(afterOver, source);
    std::string expected = "D:\\" + deep + "\\" + fits + ".mp3";
    // Guards the test's own arithmetic: if the lengths above are changed, the limit would no
    // longer be what is tested.
    ASSERT_EQ(expected.size(), 259u);
    EXPECT_EQ(afterFit, expected);
    // Exactly one box: the first session is refused, while the second session and Apply pass
    // without a message. The refused name therefore does not stand in the way of a later valid
    // one.
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Error: Path too long"});
    EXPECT_EQ(result, DID_TAG_APPLIED);
    EXPECT_EQ(std::string(buffer), expected);
    EXPECT_FALSE(Exists(host));
    EXPECT_TRUE(Exists(d + "/" + deep + "/" + fits + ".mp3"));
}

} // namespace
