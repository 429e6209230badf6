// Frames: the controls the FCF_ flags ask for, laid out around the client;
// texts reach the title bar; moving and sizing by dragging with the limits
// WM_QUERYTRACKINFO gives; system commands.
#include "platform/pm/accel.h"
#include "platform/pm/frame.h"
#include "platform/pm/menu.h"
#include "platform/pm/pmgpi.h"
#include "platform/pm/resources.h"
#include "platform/pm/testdesk.h"
#include "platform/pm/testdesk_menu.h"
#include "tests/platform/pm/pm_fixture.h"

#include <vector>

namespace {

// Drives standard frame windows by messages, simulated mouse and keys, and checks where the frame
// and its controls end up and what the client is told. ClientProc writes what it hears into the
// logs here, while small subclass procedures change the tracking limits or block the title bar.
// FrameTest opens a frame at (50, 60), 300 by 200, and the expected coordinates of most tests are
// worked out from that rectangle. The logs outlive a test, so those not cleared in SetUp must be
// cleared by the test that reads them.
std::vector<ULONG> g_clientSaw;
std::vector<ULONG> g_clientEvents;                // WM_ERASEBACKGROUND, WM_SAVEAPPLICATION
// For WM_COMMAND the second value packs the command into the low 16 bits and its source into the
// high 16; for WM_CHAR it is the character code.
std::vector<std::pair<ULONG, ULONG>> g_clientGot; // (msg, SHORT1 of mp1 or mp2)
std::vector<std::pair<HWND, BOOL>> g_activations; // (client, activated)

MRESULT EXPENTRY ClientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_CLOSE)
        g_clientSaw.push_back(msg);
    // The flag is reduced to 0 or 1 so that it compares equal to TRUE or FALSE. The message still
    // goes on to the default procedure.
    if (msg == WM_ACTIVATE)
        g_activations.emplace_back(hwnd, LONGFROMMP(mp1) != 0);
    if (msg == WM_SAVEAPPLICATION || msg == WM_ERASEBACKGROUND)
        g_clientEvents.push_back(msg);
    // TRUE leaves the filling to the frame, and the return keeps the default procedure from seeing
    // the message.
    if (msg == WM_ERASEBACKGROUND)
        return MRFROMLONG(TRUE);
    if (msg == WM_COMMAND)
        g_clientGot.emplace_back(msg, SHORT1FROMMP(mp1) | (SHORT1FROMMP(mp2) << 16));
    if (msg == WM_CHAR && !(SHORT1FROMMP(mp1) & KC_KEYUP)) {
        g_clientGot.emplace_back(msg, SHORT1FROMMP(mp2));
        return MRFROMLONG(TRUE);
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// The procedure that was in place before subclassing. A test must store WinSubclassWindow's result
// here before any message reaches LimitedFrame, which calls it without a null check.
PFNWP g_frameProc = nullptr;
MRESULT EXPENTRY LimitedFrame(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    // The frame's own procedure runs first and fills in the TRACKINFO; the limits are written over
    // its answer afterwards. In the other order the frame could overwrite them.
    MRESULT result = g_frameProc(hwnd, msg, mp1, mp2);
    if (msg == WM_QUERYTRACKINFO) {
        auto* info = static_cast<PTRACKINFO>(mp2);
        info->ptlMinTrackSize = POINTL{150, 120};
        info->ptlMaxTrackSize = POINTL{400, 300};
    }
    return result;
}

PFNWP g_boundProc = nullptr;
MRESULT EXPENTRY BoundFrame(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    MRESULT result = g_boundProc(hwnd, msg, mp1, mp2);
    if (msg == WM_QUERYTRACKINFO) {
        auto* info = static_cast<PTRACKINFO>(mp2);
        // The flags are added with |= because fs already says what kind of tracking is under way,
        // and that must survive.
        info->fs |= TF_ALLINBOUNDARY | TF_GRID;
        info->cxGrid = info->cyGrid = 10;
        info->rclBoundary = RECTL{0, 0, 500, 400};
    }
    return result;
}

PFNWP g_titleProc = nullptr;
MRESULT EXPENTRY FrozenTitle(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    // The press never gets to the title bar's own procedure, so no drag begins; all other messages
    // pass through unchanged.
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
        // Created with style 0, thus hidden, and shown only once it has its place and size. The
        // pump afterwards works off messages waiting from this, so they don't mix with those a
        // test causes.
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
    // Only the frame is destroyed in TearDown; the client is its child and goes with it.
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
    // With a border of 4 on each side, the client is 300 - 8 = 292 wide and the title bar's upper
    // edge lies at 200 - 4 = 196. The origin is the lower left corner, so the title bar has the
    // larger y.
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
    // The pointer goes 50 to the right and 20 down, which takes the frame from (50, 60) to (100,
    // 40).
    ASSERT_TRUE(TestDrag(title, 20, 5, 70, -15));
    SWP p = Pos(frame);
    EXPECT_EQ(p.x, 100);
    EXPECT_EQ(p.y, 40);
    EXPECT_EQ(p.cx, 300);
    g_titleProc = WinSubclassWindow(title, FrozenTitle);
    // This drag would have brought x to 150 if the title bar had seen the button press.
    TestDrag(title, 20, 5, 70, 25);
    EXPECT_EQ(Pos(frame).x, 100);
}

TEST_F(FrameTest, SizingFromTheBorderKeepsToTheTrackLimits) {
    g_frameProc = WinSubclassWindow(frame, LimitedFrame);
    // From the upper right corner outwards, past the largest size.
    ASSERT_TRUE(TestDrag(frame, 298, 198, 498, 398));
    SWP p = Pos(frame);
    // The drag adds 200 each way, asking for 500 x 400, and is cut to 400 x 300. Only the upper
    // and right edges move, so the origin stays.
    EXPECT_EQ(p.cx, 400);
    EXPECT_EQ(p.cy, 300);
    EXPECT_EQ(p.x, 50);
    EXPECT_EQ(p.y, 60);
    // From the lower left corner inwards, past the smallest size: the upper
    // right corner stays.
    TestDrag(frame, 1, 1, 350, 250);
    p = Pos(frame);
    // Moving the corner by (349, 249) would leave 51 x 51, so the smallest size applies. The right
    // edge stays at 50 + 400 = 450 and the upper one at 60 + 300 = 360, which means the origin
    // must stop at (300, 240) instead of following the pointer.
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
    // Restoring depends on the frame having kept its rectangle from before it was maximized.
    WinSendMsg(frame, WM_SYSCOMMAND, MPFROMSHORT(SC_RESTORE), nullptr);
    p = Pos(frame);
    EXPECT_EQ(p.x, 50);
    EXPECT_EQ(p.cx, 300);
    EXPECT_FALSE(p.fl & SWP_MAXIMIZE);
    // Double click on the system menu box: the client is asked to close.
    TestDoubleClick(WinWindowFromID(frame, FID_SYSMENU), 3, 3);
    TestPump();
    EXPECT_EQ(g_clientSaw, (std::vector<ULONG>{WM_CLOSE}));
    // ClientProc only logs WM_CLOSE and lets it fall through to WinDefWindowProc, which posts
    // WM_QUIT.
    EXPECT_TRUE(TestQuitPosted());
}

// The system menu is a real menu: its commands arrive as WM_SYSCOMMAND, and
// a program can take items out of it.
TEST_F(FrameTest, TheSystemMenuHoldsRemovableFrameCommands) {
    HWND systemMenu = WinWindowFromID(frame, FID_SYSMENU);
    ASSERT_NE(systemMenu, NULLHANDLE);
    // The bar itself has a single item; the commands are in that item's submenu, which is why the
    // lists are read through top[0].submenu.
    std::vector<TestMenuItem> top = TestMenuItems(systemMenu);
    ASSERT_EQ(top.size(), 1u);
    std::vector<USHORT> ids;
    for (const TestMenuItem& item : TestMenuItems(top[0].submenu))
        ids.push_back(item.id);
    EXPECT_EQ(ids, (std::vector<USHORT>{SC_RESTORE, SC_MOVE, SC_SIZE, SC_MINIMIZE, SC_MAXIMIZE,
                                        SC_HIDE, 0, SC_CLOSE}));
    // The TRUE in the high half makes the search go into submenus. Without it the commands would
    // not be found, as none of them is on the bar itself.
    for (USHORT command : {SC_RESTORE, SC_SIZE, SC_MINIMIZE, SC_MAXIMIZE, SC_HIDE})
        WinSendMsg(systemMenu, MM_DELETEITEM, MPFROM2SHORT(command, TRUE), nullptr);
    ids.clear();
    for (const TestMenuItem& item : TestMenuItems(top[0].submenu))
        ids.push_back(item.id);
    EXPECT_EQ(ids, (std::vector<USHORT>{SC_MOVE, 0, SC_CLOSE}));

    ASSERT_TRUE(TestPickMenuItem(systemMenu, SC_CLOSE));
    TestPump();
    EXPECT_EQ(g_clientSaw, (std::vector<ULONG>{WM_CLOSE}));
}

TEST_F(FrameTest, AcceleratorKeysBecomeCommandsForTheClient) {
    static const ACCEL kKeys[] = {
        {AF_VIRTUALKEY, VK_F3, 104},
        {AF_CHAR | AF_CONTROL, 'p', 101},
    };
    PmRegisterAccelTable(10, kKeys, 2);
    // FCF_ACCELTABLE makes the frame load the table with the resource id given at creation, so the
    // 10 there must match the registered one.
    ULONG flags = FCF_TITLEBAR | FCF_ACCELTABLE;
    HWND keyed = NULLHANDLE;
    HWND f =
        WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &flags, "Client", "Keys", 0, 0, 10, &keyed);
    ASSERT_NE(WinQueryAccelTable(hab, f), 0u);
    g_clientGot.clear();
    TestPressKey(keyed, VK_F3);
    // The capital 'P' with Ctrl has to match the entry for 'p'. The plain "p" typed next has no
    // Ctrl and must stay an ordinary character.
    TestPressKey(keyed, 'P', KC_CTRL);
    TestType(keyed, "p");
    TestPump();
    using Got = std::vector<std::pair<ULONG, ULONG>>;
    // The character comes first although it was typed last: the commands wait in the queue until
    // TestPump, while the key goes straight to the client. Neither accelerator key shows up as
    // WM_CHAR.
    EXPECT_EQ(g_clientGot, (Got{{WM_CHAR, 'p'},
                                {WM_COMMAND, 104 | (CMDSRC_ACCELERATOR << 16)},
                                {WM_COMMAND, 101 | (CMDSRC_ACCELERATOR << 16)}}));
    WinDestroyWindow(f);
    EXPECT_EQ(WinQueryAccelTable(hab, f), 0u);
}

MRESULT EXPENTRY DraggedByClient(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    // Moving the frame by dragging the client, as the player bar does.
    if (msg == WM_BUTTON1DOWN) {
        // The message goes to the frame, the client's parent, since the frame is what has to move;
        // TF_MOVE asks for moving without sizing.
        WinSendMsg(WinQueryWindow(hwnd, QW_PARENT), WM_TRACKFRAME, MPFROMSHORT(TF_MOVE), nullptr);
        return MRFROMLONG(TRUE);
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

TEST_F(FrameTest, AClientCanMoveItsFrameByTrackFrame) {
    ASSERT_TRUE(WinRegisterClass(hab, "Dragged", DraggedByClient, 0, 0));
    ULONG flags = FCF_BORDER;
    HWND body = NULLHANDLE;
    HWND bar = WinCreateStdWindow(HWND_DESKTOP, 0, &flags, "Dragged", "", 0, 0, 20, &body);
    WinSetWindowPos(bar, HWND_TOP, 10, 10, 200, 40, SWP_MOVE | SWP_SIZE | SWP_SHOW);
    // The drag is (30, 20), so the bar goes from (10, 10) to (40, 30). It has no title bar, and
    // the client is the only place to grab it.
    ASSERT_TRUE(TestDrag(body, 50, 10, 80, 30));
    SWP p = Pos(bar);
    EXPECT_EQ(p.x, 40);
    EXPECT_EQ(p.y, 30);
    EXPECT_EQ(p.cx, 200);
    WinDestroyWindow(bar);
}

TEST_F(FrameTest, MovingKeepsTheSizeEvenBelowTheSmallestTrackingSize) {
    // The player bar opens lower than the least height it may be sized to;
    // that limit is for sizing only.
    ASSERT_TRUE(WinRegisterClass(hab, "Dragged", DraggedByClient, 0, 0));
    ULONG flags = FCF_SIZEBORDER;
    HWND body = NULLHANDLE;
    HWND bar = WinCreateStdWindow(HWND_DESKTOP, 0, &flags, "Dragged", "", 0, 0, 20, &body);
    WinSetWindowPos(bar, HWND_TOP, 10, 10, 200, 40, SWP_MOVE | SWP_SIZE | SWP_SHOW);
    g_frameProc = WinSubclassWindow(bar, LimitedFrame); // at least 150 x 120
    // A drag of (30, 30) from (10, 10). If the limits applied to moves too, the height of 40 would
    // grow to 120.
    ASSERT_TRUE(TestDrag(body, 60, 16, 90, 46));
    SWP p = Pos(bar);
    EXPECT_EQ(p.x, 40);
    EXPECT_EQ(p.y, 40);
    EXPECT_EQ(p.cx, 200);
    EXPECT_EQ(p.cy, 40);
    WinDestroyWindow(bar);
}

TEST_F(FrameTest, TheWindowManagersMovesReachTheWindowRecord) {
    // The change comes from outside, not through WinSetWindowPos, yet WinQueryWindowPos must
    // report it.
    ASSERT_TRUE(TestMoveByWindowManager(frame, 70, 80, 320, 220));
    SWP p = Pos(frame);
    EXPECT_EQ(p.x, 70);
    EXPECT_EQ(p.y, 80);
    EXPECT_EQ(p.cx, 320);
    EXPECT_EQ(p.cy, 220);
    // The frame heard of it and laid its controls out again.
    EXPECT_EQ(Pos(client).cx, 320 - 8);
}

TEST_F(FrameTest, MovesKeepToTheGridAndTheBoundaryTheFrameGives) {
    g_boundProc = WinSubclassWindow(frame, BoundFrame);
    HWND title = WinWindowFromID(frame, FID_TITLEBAR);
    TestDrag(title, 20, 5, 43, 5); // 23 to the right: two steps of the grid
    EXPECT_EQ(Pos(frame).x, 70);
    TestDrag(title, 20, 5, 520, 5); // far out: stops at the boundary
    SWP p = Pos(frame);
    // Moving 500 from x 70 would put the right edge at 870. The boundary ends at 500, so the frame
    // stops at x 200 with its width unchanged.
    EXPECT_EQ(p.x + p.cx, 500);
    EXPECT_EQ(p.cx, 300);
}

TEST_F(FrameTest, TheClientErasesThroughTheFrameAndHearsTheSessionEnd) {
    g_clientEvents.clear();
    // Invalidating only marks the area for painting, so the log is looked at after the pixel has
    // been read.
    WinInvalidateRect(client, nullptr, FALSE);
    // The client answered TRUE: the frame filled it with the window colour.
    EXPECT_EQ(TestWindowPixel(client, 10, 10), 0xFFFFFF);
    ASSERT_FALSE(g_clientEvents.empty());
    EXPECT_EQ(g_clientEvents.front(), WM_ERASEBACKGROUND);
    g_clientEvents.clear();
    TestEndSession();
    EXPECT_EQ(g_clientEvents, (std::vector<ULONG>{WM_SAVEAPPLICATION}));
    EXPECT_TRUE(TestQuitPosted());
    QMSG qmsg;
    // WM_QUIT is taken off the queue so that nothing reading it later, TearDown included, meets
    // it.
    WinPeekMsg(hab, &qmsg, NULLHANDLE, WM_QUIT, WM_QUIT, PM_REMOVE);
}

TEST_F(FrameTest, TheClientHearsActivationAndALoadedMenuBarShows) {
    static const MenuTemplateItem kItems[] = {{101, "~File"}};
    static const MenuTemplate kBar{kItems, 1, 0};
    // The id is the one passed to WinCreateStdWindow below; FCF_MENU loads the menu bar by it, so
    // it must be registered before the frame is created.
    PmRegisterMenu(6301, &kBar);
    ULONG flags = FCF_TITLEBAR | FCF_MENU | FCF_SIZEBORDER;
    HWND otherClient = NULLHANDLE;
    HWND other =
        WinCreateStdWindow(HWND_DESKTOP, 0, &flags, "Client", "Other", 0, 0, 6301, &otherClient);
    ASSERT_NE(other, NULLHANDLE);
    WinSetWindowPos(other, HWND_TOP, 400, 60, 300, 200, SWP_MOVE | SWP_SIZE | SWP_SHOW);
    HWND bar = WinWindowFromID(other, FID_MENU);
    ASSERT_NE(bar, NULLHANDLE);
    EXPECT_TRUE(WinIsWindowVisible(bar));
    // The first frame is made active before the log is cleared, so that the two switches after it
    // start from a known state.
    WinSetFocus(HWND_DESKTOP, client);
    g_activations.clear();
    WinSetFocus(HWND_DESKTOP, otherClient);
    WinSetFocus(HWND_DESKTOP, client);
    using Seen = std::vector<std::pair<HWND, BOOL>>;
    // Two switches give four entries, the one losing activation first each time. The top-level
    // windows are the frames, so each frame has to pass the message on to its client.
    EXPECT_EQ(g_activations,
              (Seen{{client, FALSE}, {otherClient, TRUE}, {otherClient, FALSE}, {client, TRUE}}));
    WinDestroyWindow(other);
}

} // namespace
