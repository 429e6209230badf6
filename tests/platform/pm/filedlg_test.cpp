// The standard file dialog on a temporary drive: listings filtered by the
// mask in any case, OK forming the full path, directories entered, Cancel
// leaving the record's file, and a hook that sees the dialog first.
#include "platform/dos/drives.h"
#include "platform/pm/controls.h"
#include "platform/pm/dialog.h"
#include "platform/pm/filedlg.h"
#include "platform/pm/testdesk.h"
#include "platform/pm/testdesk_controls.h"
#include "platform/pm/testdesk_dialog.h"
#include "tests/platform/pm/pm_fixture.h"
#include "tests/support/temp_dir.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// Runs WinFileDlg on drives D: and E:, which are mapped to temporary directories, and checks the
// listings, the returned record and the log. The call does not return until the dialog ends, so a
// test scripts it beforehand: queued actions work on the open dialog and queued answers supply a
// name, in the order they were queued. The actions copy what they see, often through Items, into
// the test's locals, which are compared after the call. SetUp replaces the drive map and TearDown
// puts the saved one back.
std::vector<std::string> Items(HWND dialog, ULONG id) {
    std::vector<std::string> items;
    LONG n = static_cast<LONG>(
        LONGFROMMR(WinSendDlgItemMsg(dialog, id, LM_QUERYITEMCOUNT, nullptr, nullptr)));
    for (LONG i = 0; i < n; ++i) {
        char text[260] = {};
        // The low word is the index and the high word the size of the buffer, so both 260s must
        // change together.
        WinSendDlgItemMsg(dialog, id, LM_QUERYITEMTEXT, MPFROM2SHORT(static_cast<USHORT>(i), 260),
                          text);
        items.emplace_back(text);
    }
    return items;
}

class FileDialogTest : public PmTest {
  protected:
    void SetUp() override {
        PmTest::SetUp();
        // Removes actions still queued by an earlier test, which would otherwise run in this one's
        // dialog.
        TestClearDialogActions();
        TestClearFileDialogLog();
        // Must be read before SetDriveMap below, or TearDown would restore the test's own drives.
        saved = QueryDriveMap();
        root = MakeTempDir("drive");
        other = MakeTempDir("other");
        // Three names fit "vorn.*" in different cases and "other.exe" does not; the last one also
        // creates the directory "sub".
        for (const char* name : {"vorn.exe", "VORN.TXT", "Vorn.Lst", "other.exe", "sub/inner.mp3"})
            ASSERT_TRUE(WriteHostFile(root + "/" + name, "x"));
        SetDriveMap({DriveMapping{'D', root, "", ""}, DriveMapping{'E', other, "", ""}});
        record.fl = FDS_OPEN_DIALOG | FDS_CENTER;
        record.pszTitle = const_cast<PSZ>("Locate vorn.exe");
        record.pszOKButton = const_cast<PSZ>("~OK");
        // Both input and output: the dialog takes its directory and mask from here and writes the
        // chosen path back on OK.
        std::strcpy(record.szFullFile, "D:\\vorn.*");
    }
    void TearDown() override {
        TestClearDialogActions();
        SetDriveMap(saved);
        PmTest::TearDown();
    }
    std::vector<DriveMapping> saved;
    std::string root, other;
    FILEDLG record;
};

TEST_F(FileDialogTest, ListsTheMaskInAnyCaseAndOkFormsTheFullPath) {
    std::vector<std::string> files, directories, drives;
    std::string title, ok, field, path;
    // Capturing by reference is sound because the action runs inside WinFileDlg, while the test's
    // locals still exist.
    TestQueueDialogAction(DID_FILE_DIALOG, [&](HWND dialog) {
        files = Items(dialog, DID_FILES_LB);
        directories = Items(dialog, DID_DIRECTORY_LB);
        drives = Items(dialog, DID_DRIVE_CB);
        title = TestWindowText(dialog);
        ok = TestWindowText(WinWindowFromID(dialog, DID_OK));
        field = TestWindowText(WinWindowFromID(dialog, DID_FILENAME_ED));
        path = TestWindowText(WinWindowFromID(dialog, DID_PATH_TXT));
    });
    // Queued after the action, so the lists are read before this answer closes the dialog.
    TestQueueFileDialogAnswer("Chosen.lst");
    EXPECT_NE(WinFileDlg(HWND_DESKTOP, HWND_DESKTOP, &record), NULLHANDLE);
    // The order ignores case: exe, Lst, TXT. By byte values "VORN.TXT" would come first.
    EXPECT_EQ(files, (std::vector<std::string>{"vorn.exe", "Vorn.Lst", "VORN.TXT"}));
    EXPECT_EQ(directories, std::vector<std::string>{"sub"}); // no ".." at a root
    EXPECT_EQ(drives, (std::vector<std::string>{"D:", "E:"}));
    EXPECT_EQ(title, "Locate vorn.exe");
    EXPECT_EQ(ok, "~OK");
    // The starting file is split: the field shows only the mask and the path text only the
    // directory.
    EXPECT_EQ(field, "vorn.*");
    EXPECT_EQ(path, "D:\\");
    EXPECT_EQ(record.lReturn, static_cast<LONG>(DID_OK));
    // A bare name is joined to the directory shown, here the root of D:.
    EXPECT_STREQ(record.szFullFile, "D:\\Chosen.lst");
    EXPECT_TRUE(TestOpenDialogs().empty());
    auto log = TestFileDialogLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].title, "Locate vorn.exe");
    // The log keeps the name the dialog started with, although the record now holds the chosen
    // one.
    EXPECT_EQ(log[0].initialFile, "D:\\vorn.*");
    EXPECT_EQ(log[0].result, static_cast<LONG>(DID_OK));
    EXPECT_EQ(log[0].fullFile, "D:\\Chosen.lst");
}

TEST_F(FileDialogTest, ADirectoryOrAMaskTypedChangesTheListingAndEnterOnAFileTakesIt) {
    std::vector<std::string> inSub, filesInSub, masked;
    TestQueueFileDialogAnswer("sub"); // a directory: entered, the dialog stays
    TestQueueDialogAction(DID_FILE_DIALOG, [&](HWND dialog) {
        inSub = Items(dialog, DID_DIRECTORY_LB);
        WinSetDlgItemText(dialog, DID_FILENAME_ED, "*.MP3");
        // Enter on a mask lists again and leaves the dialog open, so the next queued action finds
        // it still there.
        TestPressKey(WinWindowFromID(dialog, DID_FILENAME_ED), VK_NEWLINE);
    });
    TestQueueDialogAction(DID_FILE_DIALOG, [&](HWND dialog) {
        masked = Items(dialog, DID_FILES_LB);
        HWND list = WinWindowFromID(dialog, DID_FILES_LB);
        WinSendMsg(list, LM_SELECTITEM, MPFROMSHORT(0), MPFROMLONG(TRUE));
        // Enter in the list takes the selected file, with no name typed into the field.
        TestPressKey(list, VK_NEWLINE);
    });
    EXPECT_NE(WinFileDlg(HWND_DESKTOP, HWND_DESKTOP, &record), NULLHANDLE);
    // "sub" holds no directories of its own, so the way up is the only entry.
    EXPECT_EQ(inSub, std::vector<std::string>{".."});
    EXPECT_EQ(masked, std::vector<std::string>{"inner.mp3"});
    EXPECT_EQ(record.lReturn, static_cast<LONG>(DID_OK));
    EXPECT_STREQ(record.szFullFile, "D:\\sub\\inner.mp3");
}

TEST_F(FileDialogTest, ANameTypedAtOnceOrAfterAMaskReplacesTheFieldsText) {
    TestCancelUnansweredFileDialogs(true); // a dialog left open ends the test
    // The user types into the dialog as it opens, without clicking first.
    TestQueueDialogAction(DID_FILE_DIALOG, [](HWND) {
        // No window is named, so the keys arrive only if the dialog has given the file name field
        // the focus itself.
        TestType(NULLHANDLE, "*.LST");
        TestPressKey(NULLHANDLE, VK_NEWLINE);
    });
    std::vector<std::string> masked;
    TestQueueDialogAction(DID_FILE_DIALOG, [&](HWND dialog) {
        masked = Items(dialog, DID_FILES_LB);
        // Must replace the mask still in the field; if it were added behind, the name would become
        // "*.LSTvorn.exe".
        TestType(NULLHANDLE, "vorn.exe");
        TestPressKey(NULLHANDLE, VK_NEWLINE);
    });
    EXPECT_NE(WinFileDlg(HWND_DESKTOP, HWND_DESKTOP, &record), NULLHANDLE);
    EXPECT_EQ(masked, std::vector<std::string>{"Vorn.Lst"});
    EXPECT_EQ(record.lReturn, static_cast<LONG>(DID_OK));
    EXPECT_STREQ(record.szFullFile, "D:\\vorn.exe");
    // Switched back here because neither SetUp nor TearDown of this fixture does it.
    TestCancelUnansweredFileDialogs(false);
}

TEST_F(FileDialogTest, ARelativeMaskStartsInTheCurrentDirectoryWhichStaysAsItWas) {
    // Drives count from 1 for A:, so 4 is D:.
    ASSERT_EQ(DosSetDefaultDisk(4), NO_ERROR);
    ASSERT_EQ(DosSetCurrentDir("D:\\sub"), NO_ERROR);
    // Has neither drive nor directory, so the dialog must start in D:\sub.
    std::strcpy(record.szFullFile, "*.MP3");
    std::string path;
    std::vector<std::string> files;
    TestQueueDialogAction(DID_FILE_DIALOG, [&](HWND dialog) {
        path = TestWindowText(WinWindowFromID(dialog, DID_PATH_TXT));
        files = Items(dialog, DID_FILES_LB);
    });
    TestQueueFileDialogAnswer("..");                 // up to the root
    // No directory "x" exists on E:; the ".." is folded in the text of the path.
    TestQueueFileDialogAnswer("E:\\x\\..\\new.mp3"); // another drive, folded
    EXPECT_NE(WinFileDlg(HWND_DESKTOP, HWND_DESKTOP, &record), NULLHANDLE);
    EXPECT_EQ(path, "D:\\sub");
    EXPECT_EQ(files, std::vector<std::string>{"inner.mp3"});
    EXPECT_STREQ(record.szFullFile, "E:\\new.mp3");
    ULONG drive = 0, map = 0;
    BYTE dir[CCHMAXPATH];
    ULONG length = sizeof dir;
    DosQueryCurrentDisk(&drive, &map);
    // The dialog went to the root and then to E:, yet the current disk and the directory of D:
    // must be unchanged.
    ASSERT_EQ(DosQueryCurrentDir(4, dir, &length), NO_ERROR);
    EXPECT_EQ(drive, 4u);
    // The directory comes back without the drive and the leading backslash.
    EXPECT_STREQ(reinterpret_cast<char*>(dir), "sub");
}

TEST_F(FileDialogTest, CancelAndEscLeaveTheRecordsFile) {
    // The first pass cancels through a scripted answer and the second with Esc; both type a name
    // first, which must not reach the record.
    for (USHORT key : {USHORT(0), VK_ESC}) {
        if (key)
            TestQueueDialogAction(DID_FILE_DIALOG, [&](HWND dialog) {
                WinSetDlgItemText(dialog, DID_FILENAME_ED, "typed.lst");
                TestPressKey(WinWindowFromID(dialog, DID_FILENAME_ED), key);
            });
        else
            TestQueueFileDialogAnswer("typed.lst", DID_CANCEL);
        EXPECT_NE(WinFileDlg(HWND_DESKTOP, HWND_DESKTOP, &record), NULLHANDLE);
        EXPECT_EQ(record.lReturn, static_cast<LONG>(DID_CANCEL)) << key;
        // The unchanged name also lets the next pass use the same record again.
        EXPECT_STREQ(record.szFullFile, "D:\\vorn.*") << key;
    }
    // A script that answers nothing can have file dialogs cancelled.
    TestCancelUnansweredFileDialogs(true);
    EXPECT_NE(WinFileDlg(HWND_DESKTOP, HWND_DESKTOP, &record), NULLHANDLE);
    EXPECT_EQ(record.lReturn, static_cast<LONG>(DID_CANCEL));
    TestCancelUnansweredFileDialogs(false);
}

TEST_F(FileDialogTest, PickingADriveShowsItsCurrentDirectory) {
    ASSERT_TRUE(WriteHostFile(other + "/vorn.exe", "x"));
    std::string path;
    std::vector<std::string> files;
    TestQueueDialogAction(DID_FILE_DIALOG, [&](HWND dialog) {
        // Entry 0 is D: and entry 1 is E:. The new path and files are read straight afterwards,
        // before Cancel closes the dialog.
        TestPickComboItem(WinWindowFromID(dialog, DID_DRIVE_CB), 1);
        path = TestWindowText(WinWindowFromID(dialog, DID_PATH_TXT));
        files = Items(dialog, DID_FILES_LB);
        TestPressDialogButton(dialog, DID_CANCEL);
    });
    WinFileDlg(HWND_DESKTOP, HWND_DESKTOP, &record);
    EXPECT_EQ(path, "E:\\");
    // The mask "vorn.*" stays in force on the new drive.
    EXPECT_EQ(files, std::vector<std::string>{"vorn.exe"});
}

// Filled by Hook during WM_INITDLG and compared once the dialog has closed; the test resets it
// first.
struct HookSeen {
    int initDialogs{0};
    HWND field{0};
    PVOID user{nullptr};
    std::string fieldClass;
};
HookSeen g_hook;

MRESULT EXPENTRY Hook(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_INITDLG) {
        ++g_hook.initDialogs;
        // The controls already exist when WM_INITDLG arrives, so a hook can find the field and
        // work on it here.
        g_hook.field = WinWindowFromID(hwnd, DID_FILENAME_ED);
        g_hook.fieldClass = TestClassName(g_hook.field);
        g_hook.user = WinQueryWindowPtr(hwnd, QWL_USER);
    }
    // The hook only looks; passing each message on, WM_INITDLG included, is what makes the dialog
    // work as usual.
    return WinDefFileDlgProc(hwnd, msg, mp1, mp2);
}

TEST_F(FileDialogTest, AHookSeesTheInitAndReachesTheFileNameField) {
    g_hook = HookSeen{};
    record.pfnDlgProc = Hook;
    record.fl = FDS_SAVEAS_DIALOG;
    // Without a title of its own the dialog names itself after its kind, here "Save As".
    record.pszTitle = nullptr;
    std::string title;
    // Starts as true, so the false expected below must come from the dialog.
    bool filesEnabled = true;
    TestQueueDialogAction(DID_FILE_DIALOG, [&](HWND dialog) {
        title = TestWindowText(dialog);
        filesEnabled = WinIsWindowEnabled(WinWindowFromID(dialog, DID_FILES_LB));
    });
    // A full path replaces the starting directory, so the result lies in "sub" although the record
    // named the root.
    TestQueueFileDialogAnswer("D:\\sub\\new.lst");
    EXPECT_NE(WinFileDlg(HWND_DESKTOP, HWND_DESKTOP, &record), NULLHANDLE);
    EXPECT_EQ(g_hook.initDialogs, 1);
    EXPECT_NE(g_hook.field, NULLHANDLE);
    EXPECT_EQ(g_hook.fieldClass, WC_ENTRYFIELD);
    // The dialog's user pointer leads to the caller's own record, so a hook can reach the data
    // passed to WinFileDlg.
    EXPECT_EQ(g_hook.user, &record);
    EXPECT_EQ(title, "Save As");
    EXPECT_FALSE(filesEnabled); // Save As without FDS_ENABLEFILELB
    EXPECT_STREQ(record.szFullFile, "D:\\sub\\new.lst");
}

} // namespace
