// The main window's "Search/~Edit": it opens the search window once; asked
// again, it beeps at the open one and gives it the focus.
#include "tests/ui/search/search_fixture.h"

#include "ui/controls/spiral.h"
#include "ui/controls/three_d.h"
#include "ui/main/main_window.h"

namespace {

class SearchEditTest : public SearchWindowTest {
  protected:
    void SetUp() override {
        SearchWindowTest::SetUp();
        // The window classes are registered before the frame is created, because a window can only
        // be created from a class that is already known.
        ASSERT_TRUE(Register3DControls(hab));
        ASSERT_TRUE(RegisterSpiralClass(hab));
        ASSERT_TRUE(WinRegisterClass(hab, WC_TARVINE, MainWindow, CS_SIZEREDRAW, 0));
        ULONG flags = FCF_SIZEBORDER;
        mainFrame = WinCreateStdWindow(HWND_DESKTOP, 0, &flags, WC_TARVINE, "", 0, NULLHANDLE,
                                       ID_MAIN_FRAME, &mainClient);
        ASSERT_NE(mainFrame, NULLHANDLE);
        WinSetWindowPos(mainFrame, HWND_TOP, 50, 50, 600, 240, SWP_MOVE | SWP_SIZE | SWP_SHOW);
        TestPump();
    }
    void TearDown() override {
        // The search window is closed while the main window still exists. The base class calls
        // this again, finds the frame gone and returns.
        CloseIfOpen();
        if (mainFrame)
            WinDestroyWindow(mainFrame);
        SearchWindowTest::TearDown();
    }
    HWND mainFrame{NULLHANDLE};
    HWND mainClient{NULLHANDLE};
};

TEST_F(SearchEditTest, OpensTheSearchWindowOnceAndRaisesTheOpenOne) {
    WinSendMsg(mainClient, WM_COMMAND, MPFROMSHORT(IDM_SEARCH_EDIT), nullptr);
    TestPump();
    std::vector<HWND> clients = TestFindWindows(WC_FIND_FILE);
    ASSERT_EQ(clients.size(), 1u);
    // The window was opened by the menu command and not by Open, so client and frame are filled in
    // here; CloseIfOpen needs the frame to find it.
    client = clients.front();
    frame = WinQueryWindow(client, QW_PARENT);
    EXPECT_EQ(SearchStartDirectory.Get(), "D:");
    EXPECT_TRUE(WinIsWindowVisible(frame));
    ASSERT_TRUE(WaitFor([&] { return DriveItems().size() == 3; }));

    // The focus is taken away and the beep log emptied first, so the checks below see only what
    // the second command does.
    WinSetFocus(HWND_DESKTOP, mainFrame);
    ClearBeepLog();
    WinSendMsg(mainClient, WM_COMMAND, MPFROMSHORT(IDM_SEARCH_EDIT), nullptr);
    TestPump();
    EXPECT_EQ(TestFindWindows(WC_FIND_FILE).size(), 1u);
    EXPECT_EQ(Beeps1750(), 1u);
    HWND focus = WinQueryFocus(HWND_DESKTOP);
    // The focus may rest on the frame itself or on a window inside it; either counts as raised.
    EXPECT_TRUE(focus == frame || WinIsChild(focus, frame));
}

} // namespace
