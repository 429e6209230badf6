// The start-up services on the test desktop: the engine file dialog takes
// only vorn.exe, working directories are made or reported, message boxes
// show in the style of their kind, the control font and centring.
#include "core/app_state.h"
#include "core/control_font.h"
#include "core/ensure_directory.h"
#include "core/locate_engine.h"
#include "core/window_helpers.h"
#include "core/window_message_box.h"
#include "platform/dos/drives.h"
#include "platform/pm/dialog.h"
#include "platform/pm/filedlg.h"
#include "platform/pm/frame.h"
#include "platform/pm/msgbox.h"
#include "platform/pm/pmgpi.h"
#include "platform/pm/presparams.h"
#include "platform/pm/testdesk.h"
#include "platform/pm/testdesk_dialog.h"
#include "tests/platform/pm/pm_fixture.h"
#include "tests/support/pump.h"
#include "tests/support/temp_dir.h"

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// False also when nothing exists at the path; a symbolic link counts as what it points to.
bool IsHostDirectory(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Maps drive D: to a fresh host folder, so a "D:\" path given to the tested functions can be
// checked as a host path below root. Boxes and file dialogs are scripted and logged, which lets a
// test set the answer first and read the record afterwards.
class StartupServicesTest : public PmTest {
  protected:
    void SetUp() override {
        PmTest::SetUp();
        UseWindowMessageBoxes();
        TestScriptMessageBoxes(true);
        TestClearLogs();
        TestClearDialogActions();
        TestClearFileDialogLog();
        // The old map must be read before the new one replaces it, because TearDown puts it back.
        saved = QueryDriveMap();
        root = MakeTempDir("drive");
        SetDriveMap({DriveMapping{'D', root, "", ""}});
        ResetAppState();
    }
    void TearDown() override {
        TestScriptMessageBoxes(false);
        SetMessageBoxSink(nullptr);
        TestClearDialogActions();
        TestCancelUnansweredFileDialogs(false);
        SetDriveMap(saved);
        appState.enginePath[0] = '\0';
        PmTest::TearDown();
    }
    std::vector<DriveMapping> saved;
    std::string root;
};

TEST_F(StartupServicesTest, TheEngineDialogAcceptsOnlyVornExeInAnyCase) {
    // All six files really exist, so a refusal can come only from the name and not from a missing
    // file.
    for (const char* name :
         {"A/Vorn.Exe", "B/vorn.exe", "C/VORN.EXE", "D/vorn.com", "E/vorn2.exe", "F/vorn.exe.bak"})
        ASSERT_TRUE(WriteHostFile(root + "/" + name, "x"));
    struct Case {
        std::string answer;
        ULONG button;
        BOOL accepted;
    };
    const Case cases[] = {
        {"D:\\A\\Vorn.Exe", DID_OK, 1},     {"D:\\B\\vorn.exe", DID_OK, 1},
        {"D:\\C\\VORN.EXE", DID_OK, 1},     {"D:\\D\\vorn.com", DID_OK, 0},
        {"D:\\E\\vorn2.exe", DID_OK, 0},    {"D:\\F\\vorn.exe.bak", DID_OK, 0},
        {"D:\\B\\vorn.exe", DID_CANCEL, 0},
    };
    for (const Case& c : cases) {
        // A known path stands there before each round, so a refused or cancelled dialog can be
        // seen to leave it alone.
        std::strcpy(appState.enginePath, "C:\\before\\vorn.exe");
        TestClearFileDialogLog();
        // The answer is queued before the call because LocateEngine returns only when its dialog
        // has been answered.
        TestQueueFileDialogAnswer(c.answer, c.button);
        EXPECT_EQ(LocateEngine(HWND_DESKTOP), c.accepted) << c.answer;
        // The accepted path is stored in the spelling of the answer; the comparison without case
        // does not change it.
        EXPECT_STREQ(appState.enginePath, c.accepted ? c.answer.c_str() : "C:\\before\\vorn.exe")
            << c.answer;
        std::vector<FileDialogRecord> log = TestFileDialogLog();
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(log[0].title, "Locate vorn.exe");
        EXPECT_EQ(log[0].okButton, "~OK");
        EXPECT_EQ(log[0].initialFile, "vorn.*");
        // The mask looks at these two flags alone, so the dialog may set others as well.
        EXPECT_EQ(log[0].flags & (FDS_CENTER | FDS_OPEN_DIALOG), FDS_CENTER | FDS_OPEN_DIALOG);
    }
}

TEST_F(StartupServicesTest, AWorkingDirectoryIsMadeOnceAndAFailureIsReported) {
    std::string rip = "D:\\prog\\Rip\\";
    // Writing this file also makes the folder "prog", and it serves below as the file that stands
    // in the way.
    ASSERT_TRUE(WriteHostFile(root + "/prog/Tarvine.ini", ""));
    EXPECT_EQ(EnsureDirectory(rip.c_str()), 1);
    EXPECT_TRUE(IsHostDirectory(root + "/prog/Rip"));
    // The path ends in two backslashes, and both have to be ignored for "tmp" to be made.
    EXPECT_EQ(EnsureDirectory((rip + "tmp\\\\").c_str()), 1);
    EXPECT_TRUE(IsHostDirectory(root + "/prog/Rip/tmp"));
    EXPECT_EQ(EnsureDirectory(rip.c_str()), 1); // there already
    EXPECT_TRUE(TestMessageBoxLog().empty());

    // A file stands where a directory of the path should be.
    EXPECT_EQ(EnsureDirectory("D:\\prog\\Tarvine.ini\\Rip\\"), 0);
    std::vector<MessageBoxRecord> boxes = TestMessageBoxLog();
    ASSERT_EQ(boxes.size(), 1u);
    // The box shows the path without the backslash at its end, although the call was given one.
    EXPECT_EQ(boxes[0].text, "\"D:\\prog\\Tarvine.ini\\Rip\" directory was not created.");
    EXPECT_EQ(boxes[0].caption, "Tarvine - Error");
    EXPECT_EQ(boxes[0].style, MB_OK | MB_ERROR | MB_MOVEABLE);
}

// Each row queues the button to press and expects it back unchanged. Question appears twice, with
// Yes and with No, to show that the answer is passed on and not fixed by the kind.
TEST_F(StartupServicesTest, EachKindOfBoxHasItsButtonsAndIconAndIsMovable) {
    struct Case {
        MessageBoxKind kind;
        ULONG style;
        ULONG pressed;
    };
    const Case cases[] = {
        {MessageBoxKind::Error, MB_OK | MB_ERROR | MB_MOVEABLE, MBID_OK},
        {MessageBoxKind::Question, MB_YESNO | MB_ICONQUESTION | MB_MOVEABLE, MBID_YES},
        {MessageBoxKind::Question, MB_YESNO | MB_ICONQUESTION | MB_MOVEABLE, MBID_NO},
        {MessageBoxKind::QuestionWithCancel, MB_YESNOCANCEL | MB_ICONQUESTION | MB_MOVEABLE,
         MBID_CANCEL},
        {MessageBoxKind::Information, MB_OK | MB_NOICON | MB_MOVEABLE, MBID_OK},
        {MessageBoxKind::BugInfo, MB_OK | MB_NOICON | MB_MOVEABLE, MBID_OK},
    };
    for (const Case& c : cases) {
        // Emptied in each round, so the one box found below belongs to this case.
        TestClearLogs();
        TestQueueMessageBoxAnswer(c.pressed);
        EXPECT_EQ(ShowMessageBox(HWND_DESKTOP, "text", "caption", c.kind), c.pressed);
        std::vector<MessageBoxRecord> boxes = TestMessageBoxLog();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].style, c.style);
        EXPECT_EQ(boxes[0].caption, "caption");
        EXPECT_EQ(boxes[0].text, "text");
    }
}

TEST_F(StartupServicesTest, AWorkerThreadsBoxIsShownWhileTheMainLoopRuns) {
    // Zero means that there is no answer yet; the button numbers used here are not zero.
    std::atomic<ULONG> answer{0};
    std::thread worker([&] {
        answer = ShowMessageBox(HWND_DESKTOP, "Error: Radio Stream No Data", "Tarvine - Error",
                                MessageBoxKind::Error);
    });
    // The box needs the main thread's message loop, so the loop has to run before the join. A join
    // placed first would wait for a worker that is itself waiting for this thread.
    PumpUntil([&] { return answer != 0; });
    worker.join();
    EXPECT_EQ(answer, MBID_OK);
    std::vector<MessageBoxRecord> boxes = TestMessageBoxLog();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Error: Radio Stream No Data");
    EXPECT_EQ(boxes[0].style, MB_OK | MB_ERROR | MB_MOVEABLE);
}

TEST_F(StartupServicesTest, TheControlFontIsWarpSansBoldOnlyWhereWarpSansIsInstalled) {
    LONG requested = 0;
    // With room for no font records, the call returns how many fonts match, so a number above zero
    // means that the face is installed.
    bool installed = GpiQueryFonts(0, QF_PUBLIC, "WarpSans", &requested, 0, nullptr) > 0;
    EXPECT_EQ(HasWarpSansFont(), installed ? 1 : 0);
    // The call also writes to this count, so it is set back to zero before the next query.
    requested = 0;
    // A face that does not exist gives zero and the query for all faces gives more, so the count
    // used above does tell the two apart.
    EXPECT_EQ(GpiQueryFonts(0, QF_PUBLIC, "No Such Face 4711", &requested, 0, nullptr), 0);
    EXPECT_GT(GpiQueryFonts(0, QF_PUBLIC, nullptr, &requested, 0, nullptr), 0);

    HWND window = WinCreateWindow(HWND_DESKTOP, WC_STATIC, "x", 0, 0, 0, 10, 10, 0, HWND_TOP, 1,
                                  nullptr, nullptr);
    SetControlFont(window);
    char font[40] = {};
    // QPF_NOINHERIT limits the query to the window's own font, so one inherited from its parent
    // cannot pass for it.
    ULONG size =
        WinQueryPresParam(window, PP_FONTNAMESIZE, 0, nullptr, sizeof font, font, QPF_NOINHERIT);
    std::string expected = installed ? "9.WarpSans Bold" : "8.Helv";
    EXPECT_EQ(std::string(font), expected);
    // For "8.Helv" this is 7: six characters and the zero.
    EXPECT_EQ(size, expected.size() + 1); // with its terminating zero
    WinDestroyWindow(window);
}

TEST_F(StartupServicesTest, CenterInParentKeepsTheSizeAndCentresInTheParentOrOnTheScreen) {
    HWND parent = WinCreateWindow(HWND_DESKTOP, WC_STATIC, "", 0, 5, 5, 201, 101, 0, HWND_TOP, 1,
                                  nullptr, nullptr);
    HWND child =
        WinCreateWindow(parent, WC_STATIC, "", 0, 0, 0, 40, 20, 0, HWND_TOP, 2, nullptr, nullptr);
    CenterInParent(child);
    SWP pos;
    WinQueryWindowPos(child, &pos);
    // The space left over is halved and rounded down: (201 - 40) / 2 gives 80 and (101 - 20) / 2
    // gives 40. The odd parent sizes are there to show this rounding.
    EXPECT_EQ(pos.x, 80);
    EXPECT_EQ(pos.y, 40);
    EXPECT_EQ(pos.cx, 40);
    EXPECT_EQ(pos.cy, 20);

    // This window's parent is the desktop, so the screen size takes the place of the parent's
    // size.
    CenterInParent(parent);
    WinQueryWindowPos(parent, &pos);
    EXPECT_EQ(pos.x, (WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN) - 201) / 2);
    EXPECT_EQ(pos.y, (WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN) - 101) / 2);
    EXPECT_EQ(pos.cx, 201);
    // The child is destroyed together with its parent and needs no call of its own.
    WinDestroyWindow(parent);
}

} // namespace
