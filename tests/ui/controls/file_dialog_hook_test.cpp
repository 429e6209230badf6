// The playlist file dialogs with FileDialogHook, Open and Save As alike: a
// title bar that shows the hands and still moves the dialog, a file-name
// field with the editable context menu, and the dialog's own behaviour
// untouched.
#include "platform/dos/drives.h"
#include "platform/pm/clipboard.h"
#include "platform/pm/dialog.h"
#include "platform/pm/fields.h"
#include "platform/pm/filedlg.h"
#include "platform/pm/frame.h"
#include "platform/pm/menu.h"
#include "platform/pm/pmwin.h"
#include "platform/pm/testdesk_controls.h"
#include "platform/pm/testdesk_dialog.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/controls/controls_fixture.h"
#include "ui/controls/file_dialog_hook.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// Runs the standard file dialog twice, as Open and as Save As, with FileDialogHook installed, and
// works it from inside. WinFileDlg returns only once the dialog is closed, so the test queues two
// actions beforehand: the first drags the title bar and picks from the field's menu, the second
// reads the selection and presses OK. What they find goes into a Seen record that is checked after
// the dialog has gone. The fixture maps drive D to a temporary folder.
class FileDialogHookTest : public ControlsTest {
  protected:
    void SetUp() override {
        ControlsTest::SetUp();
        TestClearDialogActions();
        TestClearFileDialogLog();
        saved = QueryDriveMap();
        root = MakeTempDir("lists");
        ASSERT_TRUE(WriteHostFile(root + "/party.lst", "x"));
        SetDriveMap({DriveMapping{'D', root, "", ""}});
        // The field menu must show Paste disabled, which needs an empty clipboard.
        ASSERT_TRUE(TestEmptyClipboard());
    }
    void TearDown() override {
        TestClearDialogActions();
        SetDriveMap(saved);
        ControlsTest::TearDown();
    }
    std::vector<DriveMapping> saved;
    std::string root;
};

// Carries the findings out of the queued actions, because the dialog's windows are gone when they
// are checked.
struct Seen {
    std::vector<ULONG> pointers;
    LONG moved{0};
    USHORT menuId{0};
    HWND menuOwner{0};
    std::vector<bool> disabled;
    MRESULT selection{nullptr};
};

TEST_F(FileDialogHookTest, OpenAndSaveAsDialogsHaveTheGrabPointerAndTheFieldMenu) {
    for (ULONG kind : {FDS_OPEN_DIALOG, FDS_SAVEAS_DIALOG}) {
        SCOPED_TRACE(kind);
        FILEDLG record;
        record.fl = kind | FDS_CENTER;
        record.pfnDlgProc = FileDialogHook;
        std::strcpy(record.szFullFile, "D:\\*.lst");
        Seen seen;
        // The lambda holds a reference to seen, which therefore has to outlive the WinFileDlg call
        // below.
        TestQueueDialogAction(DID_FILE_DIALOG, [&](HWND dialog) {
            HWND title = WinWindowFromID(dialog, FID_TITLEBAR);
            SWP before;
            WinQueryWindowPos(dialog, &before);
            TestClearPointerLog();
            TestMouseMove(title, 20, 5);
            TestDrag(title, 20, 5, 60, 5);
            for (const PointerRecord& r : TestPointerLog())
                seen.pointers.push_back(r.resourceId);
            SWP after;
            WinQueryWindowPos(dialog, &after);
            seen.moved = after.x - before.x;

            HWND field = WinWindowFromID(dialog, DID_FILENAME_ED);
            WinSetWindowText(field, "songs.lst");
            // Only "songs" is selected here, so a selection of 0 to 9, the whole of "songs.lst",
            // shows that Select All did its work.
            TestSelectText(field, 0, 5);
            TestClick(field, 10, 5, 2);
            HWND menu = TestOpenMenu();
            seen.menuId = WinQueryWindowUShort(menu, QWS_ID);
            // The owner is compared while field is still known; NULLHANDLE stands for a wrong
            // owner.
            seen.menuOwner = WinQueryWindow(menu, QW_OWNER) == field ? field : NULLHANDLE;
            for (const TestMenuItem& item : TestMenuItems(menu))
                seen.disabled.push_back(item.disabled);
            TestPickMenuItem(menu, IDM_EDIT_SELECT_ALL);
        });
        TestQueueDialogAction(DID_FILE_DIALOG, [&](HWND dialog) {
            seen.selection = WinSendDlgItemMsg(dialog, DID_FILENAME_ED, EM_QUERYSEL, 0, 0);
            TestPressDialogButton(dialog, DID_OK);
        });
        EXPECT_NE(WinFileDlg(HWND_DESKTOP, HWND_DESKTOP, &record), NULLHANDLE);
        // Guards the two index accesses below: one entry for the move, one for the press that
        // starts the drag.
        ASSERT_GE(seen.pointers.size(), 2u);
        EXPECT_EQ(seen.pointers[0], ID_POINTER_OPEN_HAND);
        EXPECT_EQ(seen.pointers[1], ID_POINTER_CLOSED_HAND);
        // The drag went from x 20 to x 60.
        EXPECT_EQ(seen.moved, 40);
        EXPECT_EQ(seen.menuId, ID_EDIT_FIELD_MENU);
        EXPECT_NE(seen.menuOwner, NULLHANDLE);
        // Cut, Copy, Delete and Select All for the selection; Paste not
        // with the clipboard empty.
        EXPECT_EQ(seen.disabled, (std::vector<bool>{false, false, true, false, false}));
        EXPECT_EQ(seen.selection, MRFROM2SHORT(0, 9));
        // The standard dialog still does its own work.
        EXPECT_EQ(record.lReturn, static_cast<LONG>(DID_OK));
        // The folder comes from the pattern "D:\*.lst", the name from the text set in the field.
        EXPECT_STREQ(record.szFullFile, "D:\\songs.lst");
        EXPECT_TRUE(TestOpenDialogs().empty());
    }
}

} // namespace
