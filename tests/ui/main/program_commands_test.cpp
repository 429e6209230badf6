// The pop-up menu's list commands and the bar's list and minimize buttons in
// the whole program, as a user gives them, with the file dialogs, the
// directory browser and the product dialog answered: Save List and Load
// List keep files and streams, Add Dir appends a directory chosen on its
// drive, P Info opens until clicked, Minimize hands the focus on.
#include "core/app_state.h"
#include "platform/dos/beep.h"
#include "platform/dos/clock.h"
#include "platform/dos/drives.h"
#include "platform/pm/controls.h"
#include "platform/pm/dialog.h"
#include "platform/pm/frame.h"
#include "platform/pm/keys.h"
#include "platform/pm/pmwin.h"
#include "platform/pm/testdesk.h"
#include "platform/pm/testdesk_dialog.h"
#include "platform/pm/testdesk_menu.h"
#include "resources/mp3dlg.h"
#include "tests/support/mp3_fixtures.h"
#include "tests/support/scripted_engine.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/main/program_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

class ProgramCommandsTest : public testing::Test {
  protected:
    void SetUp() override {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        ClockUseScaled(10.0);
        SetBeepSoundEnabled(false);
        TestScriptMessageBoxes(true);
        TestCancelUnansweredFileDialogs(true);
        TestClearFileDialogLog();
        TestClearDialogActions();
        TestClearLogs();
        ASSERT_TRUE(engine.Running());
        engine.Script("*playtime", {"09:59"}); // a song that outlasts the test
        dir = MakeTempDir("tarvine");
        // The scripted engine serves the pipe; the program only waits.
        ASSERT_TRUE(WriteHostFile(dir + "/vorn.exe", "#!/bin/sh\nexec sleep 60\n"));
        std::filesystem::permissions(dir + "/vorn.exe", std::filesystem::perms::owner_all);
        song = MakeMp3(dir, "song", 1, {"--id3v1-only", "--ta", "Some Band", "--tt", "A Song"});
        ASSERT_FALSE(song.empty());
    }
    void TearDown() override {
        TestScriptMessageBoxes(false);
        TestCancelUnansweredFileDialogs(false);
        TestClearDialogActions();
        ClockUseReal();
    }
    // Button 2 on the bar, then the item, through its submenu if need be.
    static void Choose(HWND client, USHORT id) {
        TestClick(client, 165, 10, 2);
        TestPump();
        ASSERT_TRUE(TestPickMenuItem(appState.popupMenu.load(), id)) << id;
        TestPump();
    }
    static void Click(HWND client, ULONG button) {
        TestClick(WinWindowFromID(client, button), 10, 10);
        TestPump();
    }
    // Waits until the first list's song has started, so the menu's Options
    // are enabled again and no play thread outlives the run.
    static bool Started() {
        return PumpUntil(
            [] { return !appState.nowPlaying.Get().empty() && appState.playStarting.load() == 0; });
    }
    static bool Loaded(const std::vector<std::string>& paths) {
        return PumpUntil([&] { return PathItems() == paths; });
    }

    ScriptedEngine engine;
    std::string dir;
    std::string song;
};

TEST_F(ProgramCommandsTest, SaveListAndLoadListKeepFilesAndStreams) {
    const std::string stream = "http://127.0.0.1:9/live#Night Radio";
    const std::string songPath = PathFromHost(song);
    const std::string start = dir + "/start.lst";
    ASSERT_TRUE(WriteHostFile(start, songPath + "\r\n" + stream + "\r\n"));
    const std::string other = dir + "/other.lst";
    ASSERT_TRUE(WriteHostFile(other, "C:\\elsewhere\\x.mp3\r\n"));
    ASSERT_TRUE(WriteProfile(dir, start, false));
    const std::string saved = dir + "/saved.lst";
    std::vector<std::string> afterOther, afterSaved, titles;
    std::string pathAfterSave;
    bool ran = false;
    int result = RunProgram(
        dir,
        [&](HWND client) {
            ASSERT_TRUE(Loaded({songPath, stream}));
            ASSERT_TRUE(Started());
            // Save List: the Save As dialog answered with a new name.
            TestQueueFileDialogAnswer(saved, DID_OK);
            Choose(client, IDM_SAVE_LIST);
            pathAfterSave = appState.playlistPath.Get();
            // Load List: the named list is written back without a question,
            // then the chosen list replaces it; then the saved one again.
            TestQueueFileDialogAnswer(other, DID_OK);
            Click(client, IDB_LOAD_LIST);
            ASSERT_TRUE(Loaded({"C:\\elsewhere\\x.mp3"}));
            afterOther = PathItems();
            TestQueueFileDialogAnswer(saved, DID_OK);
            Click(client, IDB_LOAD_LIST);
            ASSERT_TRUE(Loaded({songPath, stream}));
            afterSaved = PathItems();
            // Drawn, the song's row takes its tag's artist and title.
            TestMoveByWindowManager(appState.mainFrame.load(), 20, 20, 640, 320);
            TestPump();
            titles = TitleItems();
            TestPressKey(appState.playlistBox.load(), VK_F3);
        },
        false, &ran);
    EXPECT_TRUE(ran);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(pathAfterSave, PathFromHost(saved));
    EXPECT_EQ(afterSaved, (std::vector<std::string>{songPath, stream}));
    EXPECT_EQ(titles, (std::vector<std::string>{"Some Band - A Song", stream}));
    EXPECT_EQ(ReadHostFile(saved), songPath + "\r\n" + stream + "\r\n");
    EXPECT_EQ(ReadHostFile(other), "C:\\elsewhere\\x.mp3\r\n");
    auto dialogs = TestFileDialogLog();
    ASSERT_EQ(dialogs.size(), 3u);
    EXPECT_EQ(dialogs[0].title, "Save As");
    EXPECT_EQ(dialogs[0].okButton, "Save");
    EXPECT_EQ(dialogs[0].initialFile, PathFromHost(dir) + "\\*.lst");
    for (std::size_t i : {1u, 2u}) {
        EXPECT_EQ(dialogs[i].title, "Open MP3 SongList") << i;
        EXPECT_EQ(dialogs[i].okButton, "OK") << i;
        EXPECT_EQ(dialogs[i].result, DID_OK) << i;
    }
    for (const MessageBoxRecord& box : TestMessageBoxLog())
        ADD_FAILURE() << box.text;
}

// The music lies on a drive of its own, chosen on the browser's drive bar;
// the list beside the program still goes back to its file at the end.
TEST_F(ProgramCommandsTest, AddDirAppendsTheMp3FilesOfTheDirectoryBrowsedTo) {
    std::string music = MakeTempDir("music");
    for (const char* name : {"rock/Loud.MP3", "rock/quiet.mp3", "rock/.hidden.mp3",
                             "rock/notes.txt", "rock/deeper/deep.mp3", "pop/pop.mp3"})
        ASSERT_TRUE(WriteHostFile(music + "/" + name, "not really sound"));
    std::string driveMap = std::string(std::getenv("XDG_CONFIG_HOME")) + "/tarvine/drives";
    ASSERT_TRUE(WriteHostFile(driveMap, "T: " + music + "\n"));
    ReloadDriveMap();
    ASSERT_TRUE(WriteHostFile(dir + "/example.lst", PathFromHost(song) + "\r\n"));
    ASSERT_TRUE(WriteProfile(dir, "", false));
    std::string browsedTo;
    std::vector<std::string> paths;
    std::string listPath;
    bool ran = false;
    int result = RunProgram(
        dir,
        [&](HWND client) {
            ASSERT_TRUE(Started());
            TestQueueDialogAction(ID_BROWSE_DIALOG, [](HWND dialog) {
                EXPECT_TRUE(TestPickMenuItem(WinWindowFromID(dialog, FID_MENU), 'T' - 'A' + 1));
            });
            TestQueueDialogAction(ID_BROWSE_DIALOG, [&](HWND dialog) {
                HWND list = WinWindowFromID(dialog, ID_BROWSE_LIST);
                SHORT rock = SHORT1FROMMR(WinSendMsg(list, LM_SEARCHSTRING,
                                                     MPFROM2SHORT(LSS_CASESENSITIVE, LIT_FIRST),
                                                     MPFROMP("rock")));
                ASSERT_GE(rock, 0);
                WinSendMsg(list, LM_SELECTITEM, MPFROMSHORT(rock), MPFROMSHORT(TRUE));
                TestPressKey(list, VK_ENTER);
                TestPump();
                browsedTo = TestWindowText(dialog);
                TestPressDialogButton(dialog, ID_BROWSE_OK);
            });
            Choose(client, IDM_ADD_DIR);
            ASSERT_TRUE(PumpUntil([] { return PathItems().size() == 3; }));
            paths = PathItems();
            listPath = appState.playlistPath.Get();
            TestPressKey(appState.playlistBox.load(), VK_F3);
        },
        false, &ran);
    std::filesystem::remove(driveMap);
    ReloadDriveMap();
    EXPECT_TRUE(ran);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(browsedTo, "T:\\rock");
    ASSERT_EQ(paths.size(), 3u);
    EXPECT_EQ(paths[0], PathFromHost(song));
    std::sort(paths.begin() + 1, paths.end());
    EXPECT_EQ(paths, (std::vector<std::string>{PathFromHost(song), "T:\\rock\\Loud.MP3",
                                               "T:\\rock\\quiet.mp3"}));
    EXPECT_EQ(listPath, PathFromHost(dir + "/example.lst"));
    std::string saved = ReadHostFile(dir + "/example.lst");
    EXPECT_NE(saved.find("T:\\rock\\quiet.mp3\r\n"), std::string::npos) << saved;
    for (const MessageBoxRecord& box : TestMessageBoxLog())
        ADD_FAILURE() << box.text;
}

TEST_F(ProgramCommandsTest, ProductInfoStaysUntilClickedAndMinimizeHandsTheFocusOn) {
    const std::string start = dir + "/start.lst";
    ASSERT_TRUE(WriteHostFile(start, PathFromHost(song) + "\r\n"));
    ASSERT_TRUE(WriteProfile(dir, start, false));
    HWND owner = NULLHANDLE, client = NULLHANDLE;
    bool stayed = false, closed = false, minimized = false;
    HWND other = NULLHANDLE, activeAfter = NULLHANDLE;
    bool ran = false;
    int result = RunProgram(
        dir,
        [&](HWND mainClient) {
            client = mainClient;
            ASSERT_TRUE(Started());
            TestQueueDialogAction(ID_PRODUCT_INFO_DIALOG, [&](HWND dialog) {
                owner = WinQueryWindow(dialog, QW_OWNER);
                EXPECT_TRUE(PumpPolls(8)); // four seconds on the program's clock
                stayed = TestFindDialog(ID_PRODUCT_INFO_DIALOG) == dialog;
                SWP pos;
                WinQueryWindowPos(dialog, &pos);
                TestClick(dialog, 30, pos.cy / 3, 1);
            });
            Choose(mainClient, IDM_PRODUCT_INFO);
            closed = TestFindDialog(ID_PRODUCT_INFO_DIALOG) == NULLHANDLE;
            // Another window below the bar takes the focus when it goes.
            ULONG flags = FCF_TITLEBAR | FCF_SIZEBORDER;
            other = WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &flags, nullptr, "Other", 0,
                                       NULLHANDLE, 1, nullptr);
            HWND frame = appState.mainFrame.load();
            WinSetWindowPos(frame, HWND_TOP, 0, 0, 0, 0, SWP_ZORDER | SWP_ACTIVATE);
            TestPump();
            Click(mainClient, IDB_MINIMIZE);
            minimized = (WinQueryWindowULong(frame, QWL_STYLE) & WS_MINIMIZED) != 0;
            activeAfter = WinQueryActiveWindow(HWND_DESKTOP);
            WinDestroyWindow(other);
            TestPressKey(appState.playlistBox.load(), VK_F3);
        },
        false, &ran);
    EXPECT_TRUE(ran);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(owner, client);
    EXPECT_TRUE(stayed);
    EXPECT_TRUE(closed);
    EXPECT_TRUE(minimized);
    EXPECT_EQ(activeAfter, other);
}

} // namespace
