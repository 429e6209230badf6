// Frames: the controls the FCF_ flags ask for, laid out around the client;
// texts reach the title bar; moving and sizing by dragging with the limits
// WM_QUERYTRACKINFO gives; system commands.
#include "platform/pm/accel.h"
#include "platform/pm/frame.h"
#include "platform/pm/pmgpi.h"
#include "platform/pm/testdesk.h"
#include "tests/platform/pm/pm_fixture.h"

#include <vector>

namespace {

std::vector<ULONG> g_clientSaw;
std::vector<std::pair<ULONG, ULONG>> g_clientGot; // (msg, SHORT1 of mp1 or mp2)

MRESULT EXPENTRY ClientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_CLOSE)
        g_clientSaw.push_back(msg);
    if (msg == WM_COMMAND)
        g_clientGot.emplace_back(msg, SHORT1FROMMP(mp1) | (SHORT1FROMMP(mp2) << 16));
    if (msg == WM_CHAR && !(SHORT1FROMMP(mp1) & KC_KEYUP)) {
        g_clientGot.emplace_back(msg, SHORT1FROMMP(mp2));
        return MRFROMLONG(TRUE);
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

PFNWP g_frameProc = nullptr;
MRESULT EXPENTRY LimitedFrame(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    MRESULT result = g_frameProc(hwnd, msg, mp1, mp2);
    if (msg == WM_QUERYTRACKINFO) {
        auto* info = static_cast<PTRACKINFO>(mp2);
        info->ptlMinTrackSize = POINTL{150, 120};
        info->ptlMaxTrackSize = POINTL{400, 300};
    }
    return result;
}

PFNWP g_titleProc = nullptr;
MRESULT EXPENTRY FrozenTitle(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_BUTTON1DOWN)
        return MRFROMLONG(TRUE); // no moving by the title bar
    return g_titleProc(hwnd, msg, mp1, mp2);
}

class FrameTest : public PmTest {
  protected:
    void SetUp() override {
        PmTest::SetUp();
        g_clientSaw.clear();
        ASSERT_TRUE(WinRegisterClass(hab, "Client", ClientProc, 0, 0));
        ULONG flags = FCF_TITLEBAR | FCF_SYSMENU | FCF_SIZEBORDER | FCF_MINMAX;
        frame = WinCreateStdWindow(HWND_DESKTOP, 0, &flags, "Client", "Tarvine", 0, 0, 10, &client);
        ASSERT_NE(frame, NULLHANDLE);
        WinSetWindowPos(frame, HWND_TOP, 50, 60, 300, 200, SWP_MOVE | SWP_SIZE | SWP_SHOW);
        TestPump();
    }
    void TearDown() override {
        WinDestroyWindow(frame);
        PmTest::TearDown();
    }
    SWP Pos(HWND hwnd) {
        SWP swp;
        WinQueryWindowPos(hwnd, &swp);
        return swp;
    }
    HWND frame{NULLHANDLE};
    HWND client{NULLHANDLE};
};

TEST_F(FrameTest, HasTheControlsItsFlagsAskForAroundTheClient) {
    HWND title = WinWindowFromID(frame, FID_TITLEBAR);
    ASSERT_NE(title, NULLHANDLE);
    EXPECT_NE(WinWindowFromID(frame, FID_SYSMENU), NULLHANDLE);
    EXPECT_NE(WinWindowFromID(frame, FID_MINMAX), NULLHANDLE);
    EXPECT_EQ(WinWindowFromID(frame, FID_MENU), NULLHANDLE);
    EXPECT_EQ(WinWindowFromID(frame, FID_CLIENT), client);
    EXPECT_EQ(TestClassName(title), WC_TITLEBAR);
    SWP c = Pos(client), t = Pos(title);
    EXPECT_EQ(c.x, 4); // inside the sizing border
    EXPECT_EQ(c.y, 4);
    EXPECT_EQ(c.cx, 300 - 8);
    EXPECT_EQ(c.y + c.cy, t.y); // the title bar sits on top of the client
    EXPECT_EQ(t.y + t.cy, 200 - 4);
    EXPECT_GT(t.cy, 10);
    EXPECT_EQ(TestWindowText(title), "Tarvine");
    WinSetWindowText(frame, "Renamed");
    EXPECT_EQ(TestWindowText(title), "Renamed");
    EXPECT_EQ(TestWindowText(frame), "Renamed");
    // The layer draws the title bar: its colour shows at the top of the frame.
    EXPECT_EQ(TestWindowPixel(frame, 150, 200 - 4 - 2), 0x000080);
}

TEST_F(FrameTest, DraggingTheTitleBarMovesTheFrameUnlessASubclassSaysNo) {
    HWND title = WinWindowFromID(frame, FID_TITLEBAR);
    ASSERT_TRUE(TestDrag(title, 20, 5, 70, -15));
    SWP p = Pos(frame);
    EXPECT_EQ(p.x, 100);
    EXPECT_EQ(p.y, 40);
    EXPECT_EQ(p.cx, 300);
    g_titleProc = WinSubclassWindow(title, FrozenTitle);
    TestDrag(title, 20, 5, 70, 25);
    EXPECT_EQ(Pos(frame).x, 100);
}

TEST_F(FrameTest, SizingFromTheBorderKeepsToTheTrackLimits) {
    g_frameProc = WinSubclassWindow(frame, LimitedFrame);
    // From the upper right corner outwards, past the largest size.
    ASSERT_TRUE(TestDrag(frame, 298, 198, 498, 398));
    SWP p = Pos(frame);
    EXPECT_EQ(p.cx, 400);
    EXPECT_EQ(p.cy, 300);
    EXPECT_EQ(p.x, 50);
    EXPECT_EQ(p.y, 60);
    // From the lower left corner inwards, past the smallest size: the upper
    // right corner stays.
    TestDrag(frame, 1, 1, 350, 250);
    p = Pos(frame);
    EXPECT_EQ(p.cx, 150);
    EXPECT_EQ(p.cy, 120);
    EXPECT_EQ(p.x + p.cx, 450);
    EXPECT_EQ(p.y + p.cy, 360);
    // The client follows the frame.
    EXPECT_EQ(Pos(client).cx, 150 - 8);
}

TEST_F(FrameTest, SystemCommandsMaximizeRestoreAndClose) {
    WinSendMsg(frame, WM_SYSCOMMAND, MPFROMSHORT(SC_MAXIMIZE), nullptr);
    SWP desktop;
    WinQueryWindowPos(HWND_DESKTOP, &desktop);
    SWP p = Pos(frame);
    EXPECT_EQ(p.cx, desktop.cx);
    EXPECT_EQ(p.cy, desktop.cy);
    EXPECT_TRUE(p.fl & SWP_MAXIMIZE);
    WinSendMsg(frame, WM_SYSCOMMAND, MPFROMSHORT(SC_RESTORE), nullptr);
    p = Pos(frame);
    EXPECT_EQ(p.x, 50);
    EXPECT_EQ(p.cx, 300);
    EXPECT_FALSE(p.fl & SWP_MAXIMIZE);
    // Double click on the system menu box: the client is asked to close.
    TestDoubleClick(WinWindowFromID(frame, FID_SYSMENU), 3, 3);
    TestPump();
    EXPECT_EQ(g_clientSaw, (std::vector<ULONG>{WM_CLOSE}));
    EXPECT_TRUE(TestQuitPosted());
}

TEST_F(FrameTest, AcceleratorKeysBecomeCommandsForTheClient) {
    static const ACCEL kKeys[] = {
        {AF_VIRTUALKEY, VK_F3, 104},
        {AF_CHAR | AF_CONTROL, 'p', 101},
    };
    PmRegisterAccelTable(10, kKeys, 2);
    ULONG flags = FCF_TITLEBAR | FCF_ACCELTABLE;
    HWND keyed = NULLHANDLE;
    HWND f =
        WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &flags, "Client", "Keys", 0, 0, 10, &keyed);
    ASSERT_NE(WinQueryAccelTable(hab, f), 0u);
    g_clientGot.clear();
    TestPressKey(keyed, VK_F3);
    TestPressKey(keyed, 'P', KC_CTRL);
    TestType(keyed, "p");
    TestPump();
    using Got = std::vector<std::pair<ULONG, ULONG>>;
    EXPECT_EQ(g_clientGot, (Got{{WM_CHAR, 'p'},
                                {WM_COMMAND, 104 | (CMDSRC_ACCELERATOR << 16)},
                                {WM_COMMAND, 101 | (CMDSRC_ACCELERATOR << 16)}}));
    WinDestroyWindow(f);
    EXPECT_EQ(WinQueryAccelTable(hab, f), 0u);
}

} // namespace
