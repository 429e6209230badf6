// The directory browser through the test desktop: walking down and up with
// Enter, ".." at a root, OK returning the directory shown with a final
// backslash, Cancel returning nothing, hidden directories left out, a
// drive whose root is missing refused with its name, a drive chosen from the
// drive bar by a click, the list not drawn while it refills, the empty menu
// 6203 loaded for the dialog, and the dialog opening over its owner in the
// size stored under "Browse" with its list laid out.
#include "platform/pm/frame.h"
#include "platform/pm/keys.h"
#include "platform/pm/menu.h"
#include "platform/pm/pmgpi.h"
#include "platform/pm/presparams.h"
#include "platform/pm/testdesk_menu.h"
#include "platform/shell/prf.h"
#include "playlist/add_directory.h"
#include "resources/program_resources.h"
#include "tests/playlist/playlist_fixture.h"
#include "tests/support/temp_dir.h"
#include "ui/editor/directory_browse_dialog.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>

namespace {

// Paints of the list while a spy on it is set, and whether one came while
// the list was being filled (asked for at once after each insertion).
PFNWP g_listProc = nullptr;
// Counts every WM_PAINT the spied list receives, during the refill and after it. The test reads it
// at both moments to tell them apart.
int g_fillPaints = 0;
int g_insertions = 0;

MRESULT EXPENTRY ListPaintSpy(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_PAINT)
        ++g_fillPaints;
    // The insertion has to be carried out first, so that the list has something new to draw when
    // the update is asked for.
    MRESULT result = g_listProc(hwnd, msg, mp1, mp2);
    if (msg == LM_INSERTITEM) {
        ++g_insertions;
        // WinUpdateWindow paints at once if an area is waiting to be drawn. A list that still
        // draws itself during the refill would therefore be caught here with a WM_PAINT.
        WinUpdateWindow(hwnd);
    }
    return result;
}

// What the window shows, as the bytes of a PNG file saved in `dir`.
std::string Picture(HWND hwnd, const std::string& dir) {
    // Each call overwrites the same file, so pictures are compared by the bytes returned and not
    // by their files.
    const std::string path = dir + "/picture.png";
    // A failed save gives an empty string. Two failures would compare equal, so a caller has to
    // check that the picture is not empty.
    if (!TestSaveWindowPng(hwnd, path))
        return std::string();
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class DirectoryBrowseTest : public PlaylistTest {
  protected:
    void SetUp() override {
        PlaylistTest::SetUp();
        ASSERT_TRUE(RegisterProgramResources());
        // Writing the files also provides the directories the tests walk through. ".hidden" and
        // "file.mp3" are there to be left out of the list.
        ASSERT_TRUE(WriteHostFile(Host("songs/rock/a.mp3"), "a"));
        ASSERT_TRUE(WriteHostFile(Host("songs/pop/b.mp3"), "b"));
        ASSERT_TRUE(WriteHostFile(Host(".hidden/c.mp3"), "c"));
        ASSERT_TRUE(WriteHostFile(Host("file.mp3"), "f"));
    }
    static HWND List(HWND dialog) { return WinWindowFromID(dialog, ID_BROWSE_LIST); }
    // Selects the entry and presses Enter on it, as a user does.
    static void Enter(HWND dialog, const std::string& name) {
        // The name is looked up in the list as it stands now, and its offset is the index to
        // select: in "..", "songs" the entry "songs" has index 1. A missing name ends only this
        // helper, not the calling test.
        std::vector<std::string> items = Items(List(dialog));
        auto found = std::find(items.begin(), items.end(), name);
        ASSERT_NE(found, items.end()) << name;
        WinSendMsg(List(dialog), LM_SELECTITEM,
                   MPFROMSHORT(static_cast<USHORT>(found - items.begin())), MPFROMSHORT(TRUE));
        TestPressKey(List(dialog), VK_ENTER);
        // Pumping lets the dialog finish the change of directory, so that the title and items read
        // next belong to the new one.
        TestPump();
    }
};

TEST_F(DirectoryBrowseTest, EnterWalksTheTreeAndOkReturnsTheDirectoryShown) {
    std::vector<std::string> rootItems, songsItems;
    std::string rootTitle, songsTitle;
    LONG driveItems = 0;
    // The action has to be queued before the dialog runs, because the call below returns only
    // after the dialog has closed. It copies what it sees into locals, which are checked
    // afterwards.
    TestQueueDialogAction(ID_BROWSE_DIALOG, [&](HWND dialog) {
        rootTitle = TestWindowText(dialog);
        rootItems = Items(List(dialog));
        driveItems = LONGFROMMR(
            WinSendMsg(WinWindowFromID(dialog, FID_MENU), MM_QUERYITEMCOUNT, nullptr, nullptr));
        Enter(dialog, "songs");
        songsTitle = TestWindowText(dialog);
        songsItems = Items(List(dialog));
        TestPressDialogButton(dialog, ID_BROWSE_OK);
    });
    // The old content shows that the dialog really writes the buffer. The return value is 1 for OK
    // and 2 for Cancel.
    char result[260] = "stale";
    EXPECT_EQ(RunDirectoryBrowseDialog(client, result), 1u);
    EXPECT_EQ(rootTitle, "D:");
    // The hidden directory and the plain file of the root are missing here, while ".." is listed
    // even at the root.
    EXPECT_EQ(rootItems, (std::vector<std::string>{"..", "songs"}));
    EXPECT_EQ(driveItems, 2); // the placeholder and D:
    EXPECT_EQ(songsTitle, "D:\\songs");
    EXPECT_EQ(songsItems, (std::vector<std::string>{"..", "pop", "rock"}));
    EXPECT_STREQ(result, "D:\\songs\\");

    // The next opening starts there; ".." climbs, and at the root lists it
    // again; OK at the root gives "D:\"; Cancel gives nothing.
    std::vector<std::string> titles;
    TestQueueDialogAction(ID_BROWSE_DIALOG, [&](HWND dialog) {
        titles.push_back(TestWindowText(dialog));
        Enter(dialog, "..");
        titles.push_back(TestWindowText(dialog));
        Enter(dialog, "..");
        titles.push_back(TestWindowText(dialog));
        TestPressDialogButton(dialog, ID_BROWSE_OK);
    });
    EXPECT_EQ(RunDirectoryBrowseDialog(client, result), 1u);
    EXPECT_EQ(titles, (std::vector<std::string>{"D:\\songs", "D:", "D:"}));
    EXPECT_STREQ(result, "D:\\");

    TestQueueDialogAction(ID_BROWSE_DIALOG, [&](HWND dialog) {
        Enter(dialog, "songs");
        TestPressDialogButton(dialog, ID_BROWSE_CANCEL);
    });
    // The buffer still holds "D:\" from the opening before, so the empty string below proves that
    // Cancel clears it.
    EXPECT_EQ(RunDirectoryBrowseDialog(client, result), 2u);
    EXPECT_STREQ(result, "");
    EXPECT_TRUE(TestMessageBoxLog().empty());
}

TEST_F(DirectoryBrowseTest, ADriveWithoutItsRootIsRefusedWithItsName) {
    // Nothing creates the directory "gone", so E: is a known drive whose root cannot be listed.
    SetDriveMap({DriveMapping{'D', root, "", ""}, DriveMapping{'E', root + "/gone", "", ""}});
    std::string titleAfter;
    TestQueueDialogAction(ID_BROWSE_DIALOG, [&](HWND dialog) {
        // Command 5 is the drive bar's entry for E:. The message is posted, so this action returns
        // with the dialog still open and the command is handled afterwards.
        WinPostMsg(dialog, WM_COMMAND, MPFROMSHORT(5), MPFROM2SHORT(CMDSRC_MENU, FALSE));
    });
    // The first action did not close the dialog, so a second one is needed to read the title and
    // end it.
    TestQueueDialogAction(ID_BROWSE_DIALOG, [&](HWND dialog) {
        titleAfter = TestWindowText(dialog);
        TestPressDialogButton(dialog, ID_BROWSE_CANCEL);
    });
    char result[260] = "";
    EXPECT_EQ(RunDirectoryBrowseDialog(client, result), 2u);
    // The refused drive must leave the dialog at the directory it showed before.
    EXPECT_EQ(titleAfter, "D:");
    std::vector<MessageBoxRecord> boxes = TestMessageBoxLog();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "E:");
    EXPECT_EQ(boxes[0].caption, "Tarvine - Error");
}

TEST_F(DirectoryBrowseTest, ADriveClickedOnTheBarIsListedAndTheBarShowsAsBefore) {
    // E: starts at the "songs" directory, so its list differs from that of D: and shows that the
    // drive really changed.
    SetDriveMap({DriveMapping{'D', root, "", ""}, DriveMapping{'E', root + "/songs", "", ""}});
    std::string title;
    std::vector<std::string> items;
    const std::string pictures = MakeTempDir("bar");
    std::string before, after;
    TestQueueDialogAction(ID_BROWSE_DIALOG, [&](HWND dialog) {
        HWND bar = WinWindowFromID(dialog, FID_MENU);
        // The bar has to be painted before its first picture is taken, or the two could differ for
        // that reason alone.
        TestPump();
        before = Picture(bar, pictures);
        ASSERT_TRUE(TestPickMenuItem(bar, 5)); // E:
        TestPump();
        title = TestWindowText(dialog);
        items = Items(List(dialog));
        after = Picture(bar, pictures);
        TestPressDialogButton(dialog, ID_BROWSE_CANCEL);
    });
    char result[260] = "";
    EXPECT_EQ(RunDirectoryBrowseDialog(client, result), 2u);
    EXPECT_EQ(title, "E:");
    EXPECT_EQ(items, (std::vector<std::string>{"..", "pop", "rock"}));
    // Guards the comparison below against two pictures that both failed to be saved.
    ASSERT_FALSE(before.empty());
    EXPECT_TRUE(after == before) << "the drive bar still shows the click";
    EXPECT_TRUE(TestMessageBoxLog().empty());
}

TEST_F(DirectoryBrowseTest, TheListIsNotDrawnWhileItRefillsButOnceAfter) {
    // Starts at -1 so that an action that never ran is not mistaken for a refill without paints.
    int paintsWhileFilling = -1;
    int insertions = 0;
    int paintsAfter = 0;
    TestQueueDialogAction(ID_BROWSE_DIALOG, [&](HWND dialog) {
        HWND list = List(dialog);
        // Paints still waiting from the opening are handled before the spy is set, so they are not
        // counted.
        TestPump();
        g_listProc = WinSubclassWindow(list, ListPaintSpy);
        g_fillPaints = 0;
        g_insertions = 0;
        // Enter on "songs": the list empties and fills with "..", "pop"
        // and "rock"; the paint asked after each insertion must not come.
        WinSendMsg(list, LM_SELECTITEM, MPFROMSHORT(1), MPFROMSHORT(TRUE));
        // The Enter notification is sent straight to the dialog, so the refill is over when the
        // call returns. The helper Enter would also pump, and its paints would mix with those of
        // the refill.
        WinSendMsg(dialog, WM_CONTROL, MPFROM2SHORT(ID_BROWSE_LIST, LN_ENTER), MPFROMHWND(list));
        // Both counters are read before the next pump, which brings the ordinary paint of the
        // finished list.
        paintsWhileFilling = g_fillPaints;
        insertions = g_insertions;
        TestPump();
        paintsAfter = g_fillPaints;
        // The list gets its own procedure back before the dialog closes.
        WinSubclassWindow(list, g_listProc);
        TestPressDialogButton(dialog, ID_BROWSE_CANCEL);
    });
    char result[260] = "";
    EXPECT_EQ(RunDirectoryBrowseDialog(client, result), 2u);
    // Three insertions prove that the spy saw the refill; without them the zero paints below would
    // say nothing.
    EXPECT_EQ(insertions, 3);
    EXPECT_EQ(paintsWhileFilling, 0);
    EXPECT_GE(paintsAfter, 1); // drawn once the list is whole
}

TEST_F(DirectoryBrowseTest, TheEmptyMenuOfTheDialogIsLoadedGreyForItAndGoesWithIt) {
    std::vector<HWND> found;
    HWND owner = NULLHANDLE, dialogSeen = NULLHANDLE;
    ULONG background = 0;
    LONG count = -1;
    TestQueueDialogAction(ID_BROWSE_DIALOG, [&](HWND dialog) {
        dialogSeen = dialog;
        // The menu is looked for beneath HWND_OBJECT, where windows are never shown, and not among
        // the children of the dialog.
        found = TestFindWindows(WC_MENU, ID_BROWSE_MENU, HWND_OBJECT);
        // The details are read only if exactly one menu was found; otherwise the assertion after
        // the dialog reports the wrong number.
        if (found.size() == 1) {
            owner = WinQueryWindow(found[0], QW_OWNER);
            count = LONGFROMMR(WinSendMsg(found[0], MM_QUERYITEMCOUNT, nullptr, nullptr));
            // QPF_NOINHERIT makes sure that the grey is set on the menu itself and not taken over
            // from its owner.
            WinQueryPresParam(found[0], PP_BACKGROUNDCOLOR, 0, nullptr, sizeof background,
                              &background, QPF_NOINHERIT);
        }
        TestPressDialogButton(dialog, ID_BROWSE_CANCEL);
    });
    char result[260] = "";
    EXPECT_EQ(RunDirectoryBrowseDialog(client, result), 2u);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(owner, dialogSeen);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(background, 0xCCCCCCu);
    // By the time the dialog has returned, its menu must be gone as well.
    EXPECT_TRUE(TestFindWindows(WC_MENU, ID_BROWSE_MENU, HWND_OBJECT).empty());
}

TEST_F(DirectoryBrowseTest, AddDirAppendsTheMp3FilesOfTheDirectoryChosen) {
    TestQueueDialogAction(ID_BROWSE_DIALOG, [&](HWND dialog) {
        Enter(dialog, "songs");
        Enter(dialog, "rock");
        TestPressDialogButton(dialog, ID_BROWSE_OK);
    });
    BrowseAndAddDirectory(client);
    // The list is polled, not read at once, because the files may appear only after the call has
    // returned.
    ASSERT_TRUE(WaitFor([] { return !Visible().empty(); }));
    EXPECT_EQ(Paths(), std::vector<std::string>{"D:\\songs\\rock\\a.mp3"});
    EXPECT_EQ(Titles(), std::vector<std::string>{"a.mp3"});

    // Cancel adds nothing.
    TestQueueDialogAction(ID_BROWSE_DIALOG,
                          [&](HWND dialog) { TestPressDialogButton(dialog, ID_BROWSE_CANCEL); });
    BrowseAndAddDirectory(client);
    // Nothing signals that no file will come, so fifty rounds of at least a millisecond give a
    // late addition time to show up.
    for (int i = 0; i < 50; ++i) {
        TestPump();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The one path is that of the first choice.
    EXPECT_EQ(Paths().size(), 1u);
}

TEST_F(DirectoryBrowseTest, OpensOverItsOwnerInTheStoredSizeWithTheListLaidOut) {
    struct Opening {
        SWP dialog{}, list{}, ok{}, caption{};
        std::vector<USHORT> systemItems;
        bool listFocused{false};
    };
    // Opens the dialog once and records its layout before `then` runs, so whatever `then` changes
    // does not show in the result of this opening.
    auto open = [&](std::function<void(HWND)> then) {
        Opening seen;
        TestQueueDialogAction(ID_BROWSE_DIALOG, [&](HWND dialog) {
            WinQueryWindowPos(dialog, &seen.dialog);
            WinQueryWindowPos(List(dialog), &seen.list);
            WinQueryWindowPos(WinWindowFromID(dialog, ID_BROWSE_OK), &seen.ok);
            WinQueryWindowPos(WinWindowFromID(dialog, ID_BROWSE_CAPTION), &seen.caption);
            for (const TestMenuItem& bar : TestMenuItems(WinWindowFromID(dialog, FID_SYSMENU)))
                if (bar.submenu)
                    for (const TestMenuItem& item : TestMenuItems(bar.submenu))
                        if (item.id)
                            seen.systemItems.push_back(item.id);
            seen.listFocused = WinQueryFocus(HWND_DESKTOP) == List(dialog);
            then(dialog);
            TestPressDialogButton(dialog, ID_BROWSE_CANCEL);
        });
        char result[CCHMAXPATH];
        EXPECT_EQ(RunDirectoryBrowseDialog(client, result), 2u);
        return seen;
    };
    // The owner's centre, on the screen.
    SWP owner;
    ASSERT_TRUE(WinQueryWindowPos(client, &owner));
    // The centre is first taken within the owner and then mapped to the desktop, because the
    // dialog's position is measured there.
    POINTL centre{owner.cx / 2, owner.cy / 2};
    WinMapWindowPoints(client, HWND_DESKTOP, &centre, 1);
    const LONG border = WinQuerySysValue(HWND_DESKTOP, SV_CYSIZEBORDER);
    // The height taken at the top of the dialog by the border, the title bar and the drive bar,
    // which the list has to stay below.
    const LONG above = WinQuerySysValue(HWND_DESKTOP, SV_CYTITLEBAR) + border +
                       WinQuerySysValue(HWND_DESKTOP, SV_CYMENU);
    auto expectLaidOut = [&](const Opening& o) {
        // The dialog is centred on its owner but never starts left of or below the screen: with a
        // centre at x 100 and a width of 420 the sum is 100 - 210 = -110, so x becomes 0.
        EXPECT_EQ(o.dialog.x, std::max<LONG>(0, centre.x - o.dialog.cx / 2));
        EXPECT_EQ(o.dialog.y, std::max<LONG>(0, centre.y - o.dialog.cy / 2));
        EXPECT_EQ(o.list.x, o.ok.x);
        // y grows upwards, so the list begins five pixels above the top of the OK button.
        EXPECT_EQ(o.list.y, o.ok.y + o.ok.cy + 5);
        EXPECT_EQ(o.list.cx, o.dialog.cx - 2 * o.ok.x);
        // Added to the list's y, this puts its top at the dialog's height minus `above`, minus the
        // button's bottom margin and two more pixels.
        EXPECT_EQ(o.list.cy, o.dialog.cy - above - (o.ok.y + o.ok.cy + 7) - o.ok.y);
        EXPECT_EQ(o.caption.cx, o.dialog.cx - o.caption.x - 2 * border - 6);
        EXPECT_EQ(o.systemItems, (std::vector<USHORT>{SC_MOVE, SC_SIZE, SC_MAXIMIZE, SC_CLOSE}));
        EXPECT_TRUE(o.listFocused);
    };

    // A null value removes the entry, so the first opening finds no stored size.
    PrfWriteProfileData(HINI_USERPROFILE, "Tarvine", "Browse", nullptr, 0);
    Opening first = open([](HWND dialog) {
        // Made larger, and saved as the session's end saves every frame.
        WinSetWindowPos(dialog, NULLHANDLE, 0, 0, 420, 330, SWP_SIZE);
        TestPump();
        // Makes the dialog store its size while it is still open at 420 x 330; the next opening
        // has to come up with it.
        WinSendMsg(dialog, WM_SAVEAPPLICATION, nullptr, nullptr);
    });
    expectLaidOut(first);
    Opening second = open([](HWND) {});
    // The entry is removed again before the checks, so the stored size does not reach a later
    // test.
    PrfWriteProfileData(HINI_USERPROFILE, "Tarvine", "Browse", nullptr, 0);
    EXPECT_EQ(second.dialog.cx, 420);
    EXPECT_EQ(second.dialog.cy, 330);
    expectLaidOut(second);
}

} // namespace
