// Mouse capture and the end of a button-2 drag, the pointer position of a
// message, text boxes, the scroll rate, and held window updates.
#include "platform/pm/controls.h"
#include "platform/pm/pmgpi.h"
#include "platform/pm/testdesk.h"
#include "tests/platform/pm/pm_fixture.h"

#include <vector>

namespace {

// Two windows side by side record the mouse messages they get, and the tests check which window
// got what, in which order and with which coordinates. RecordingProc writes the messages to
// g_mouse and counts paints in g_paints; SetUp clears both once the windows are up. Mouse input
// arrives without a pump, but a posted message is recorded only when TestPump runs. The remaining
// tests measure text, read the scroll rate and hold back painting.
struct MouseRecord {
    HWND hwnd;
    ULONG msg;
    SHORT x, y;
    POINTL msgPos;
};
std::vector<MouseRecord> g_mouse;
int g_paints = 0;

bool IsRecorded(ULONG msg) {
    return msg == WM_MOUSEMOVE || msg == WM_BUTTON2DOWN || msg == WM_BUTTON2UP ||
           msg == WM_BEGINDRAG || msg == WM_ENDDRAG || msg == WM_CONTEXTMENU || msg == WM_USER;
}

// Recorded messages are answered with TRUE and do not reach WinDefWindowProc, so default handling
// cannot add messages of its own to the record.
MRESULT EXPENTRY RecordingProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (IsRecorded(msg)) {
        // The halves of the parameter are read as signed values, because a window with the capture
        // also gets positions left of or below itself, such as x -50.
        MouseRecord r{hwnd,
                      msg,
                      static_cast<SHORT>(SHORT1FROMMP(mp1)),
                      static_cast<SHORT>(SHORT2FROMMP(mp1)),
                      {}};
        // Asked while the message is being handled, as the answer belongs to the current message.
        WinQueryMsgPos(0, &r.msgPos);
        g_mouse.push_back(r);
        return MRFROMLONG(TRUE);
    }
    if (msg == WM_PAINT) {
        ++g_paints;
        RECTL rect;
        // WinBeginPaint and WinEndPaint also mark the area as painted; without them the window
        // would stay invalid and be asked to paint again.
        HPS hps = WinBeginPaint(hwnd, NULLHANDLE, &rect);
        WinFillRect(hps, &rect, CLR_WHITE);
        WinEndPaint(hps);
        return nullptr;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

class CaptureTest : public PmTest {
  protected:
    void SetUp() override {
        PmTest::SetUp();
        ASSERT_TRUE(WinRegisterClass(hab, "CaptureTest", RecordingProc, 0, 0));
        // Two windows side by side at (100,100) and (300,100), 100 x 100.
        left = WinCreateWindow(HWND_DESKTOP, "CaptureTest", "", WS_VISIBLE, 100, 100, 100, 100,
                               NULLHANDLE, HWND_TOP, 1, nullptr, nullptr);
        right = WinCreateWindow(HWND_DESKTOP, "CaptureTest", "", WS_VISIBLE, 300, 100, 100, 100,
                                NULLHANDLE, HWND_TOP, 2, nullptr, nullptr);
        ASSERT_TRUE(left && right);
        TestPump();
        // Drops what creating and showing the windows has recorded, so the tests can count from
        // zero.
        g_mouse.clear();
        g_paints = 0;
    }
    void TearDown() override {
        // A test may end while it still holds the capture; released here, it does not last beyond
        // the test.
        WinSetCapture(HWND_DESKTOP, NULLHANDLE);
        WinDestroyWindow(left);
        WinDestroyWindow(right);
        PmTest::TearDown();
    }
    // Picks the records of one message and keeps their order.
    std::vector<MouseRecord> Of(ULONG msg) const {
        std::vector<MouseRecord> out;
        for (const MouseRecord& r : g_mouse)
            if (r.msg == msg)
                out.push_back(r);
        return out;
    }
    HWND left{NULLHANDLE};
    HWND right{NULLHANDLE};
};

TEST_F(CaptureTest, TheCaptureWindowGetsMovesInItsOwnCoordinatesUntilReleased) {
    EXPECT_EQ(WinQueryCapture(HWND_DESKTOP), NULLHANDLE);
    ASSERT_TRUE(WinSetCapture(HWND_DESKTOP, left));
    EXPECT_EQ(WinQueryCapture(HWND_DESKTOP), left);
    TestMouseMove(right, 10, 20);
    ASSERT_EQ(g_mouse.size(), 1u);
    EXPECT_EQ(g_mouse[0].hwnd, left);
    EXPECT_EQ(g_mouse[0].x, 210); // (310, 120) on the desktop
    EXPECT_EQ(g_mouse[0].y, 20);
    TestMouseMove(right, -250, 150); // above and left of `left`: negative x
    EXPECT_EQ(g_mouse.back().hwnd, left);
    EXPECT_EQ(g_mouse.back().x, -50);
    EXPECT_EQ(g_mouse.back().y, 150);

    ASSERT_TRUE(WinSetCapture(HWND_DESKTOP, NULLHANDLE));
    EXPECT_EQ(WinQueryCapture(HWND_DESKTOP), NULLHANDLE);
    // The same move as the first one now reaches the window under the mouse, in that window's
    // coordinates.
    TestMouseMove(right, 10, 20);
    EXPECT_EQ(g_mouse.back().hwnd, right);
    EXPECT_EQ(g_mouse.back().x, 10);
}

TEST_F(CaptureTest, ADestroyedWindowLosesTheCaptureAndStaleHandlesAreRefused) {
    HWND gone = WinCreateWindow(HWND_DESKTOP, "CaptureTest", "", WS_VISIBLE, 0, 0, 50, 50,
                                NULLHANDLE, HWND_TOP, 3, nullptr, nullptr);
    ASSERT_TRUE(WinSetCapture(HWND_DESKTOP, gone));
    // Destroying the window is enough to free the capture, without a call to WinSetCapture.
    WinDestroyWindow(gone);
    EXPECT_EQ(WinQueryCapture(HWND_DESKTOP), NULLHANDLE);
    EXPECT_FALSE(WinSetCapture(HWND_DESKTOP, gone));
    TestMouseMove(right, 5, 5);
    ASSERT_FALSE(g_mouse.empty());
    EXPECT_EQ(g_mouse.back().hwnd, right);
}

TEST_F(CaptureTest, AButtonTwoDragEndsWithEndDragAndAClickWithAContextMenu) {
    TestDrag(left, 10, 10, 60, 10, 2);
    std::vector<ULONG> drag;
    for (const MouseRecord& r : g_mouse)
        if (r.msg != WM_MOUSEMOVE)
            drag.push_back(r.msg);
    // The drag ends after the release of the button, and no context menu follows it. The list is
    // compared whole, so an additional message would fail the test.
    EXPECT_EQ(drag, (std::vector<ULONG>{WM_BUTTON2DOWN, WM_BEGINDRAG, WM_BUTTON2UP, WM_ENDDRAG}));
    EXPECT_EQ(Of(WM_BEGINDRAG).at(0).x, 10); // where the press was
    EXPECT_EQ(Of(WM_ENDDRAG).at(0).x, 60);

    g_mouse.clear();
    TestClick(left, 30, 40, 2);
    std::vector<ULONG> click;
    for (const MouseRecord& r : g_mouse)
        if (r.msg != WM_MOUSEMOVE) // the pointer moves there first
            click.push_back(r.msg);
    EXPECT_EQ(click, (std::vector<ULONG>{WM_BUTTON2DOWN, WM_BUTTON2UP, WM_CONTEXTMENU}));
}

TEST_F(CaptureTest, ADragThatTakesTheCaptureEndsInTheCaptureWindow) {
    // The press on `left`, the capture taken there, the release over `right`.
    TestMouseDown(left, 10, 10, 2);
    // The drag begins with this move, before the capture is taken.
    TestMouseMove(left, 20, 10, 2);
    ASSERT_EQ(Of(WM_BEGINDRAG).size(), 1u);
    WinSetCapture(HWND_DESKTOP, left);
    // x 230 of `left` is 330 on the desktop, which lies inside `right`. Without the capture this
    // move and the release would go there.
    TestMouseMove(left, 230, 10, 2);
    TestMouseUp(left, 230, 10, 2);
    ASSERT_EQ(Of(WM_ENDDRAG).size(), 1u);
    EXPECT_EQ(Of(WM_ENDDRAG)[0].hwnd, left);
    EXPECT_EQ(Of(WM_ENDDRAG)[0].x, 230);
    EXPECT_TRUE(Of(WM_CONTEXTMENU).empty());
    for (const MouseRecord& r : g_mouse)
        EXPECT_EQ(r.hwnd, left) << r.msg;
}

TEST_F(CaptureTest, MessagePositionIsWhereThePointerWasForInputAndPosts) {
    TestClick(right, 7, 9, 2);
    std::vector<MouseRecord> menus = Of(WM_CONTEXTMENU);
    ASSERT_EQ(menus.size(), 1u);
    // The position is given on the desktop: `right` starts at (300,100), so a click at (7,9) is at
    // (307,109).
    EXPECT_EQ(menus[0].msgPos.x, 307);
    EXPECT_EQ(menus[0].msgPos.y, 109);
    // A posted message carries the pointer's place at the time of posting.
    WinPostMsg(left, WM_USER, nullptr, nullptr);
    // Moves the mouse to (150,150) on the desktop after the post but before delivery. The record
    // must still hold the place of the earlier click.
    TestMouseMove(left, 50, 50);
    TestPump();
    std::vector<MouseRecord> posted = Of(WM_USER);
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].msgPos.x, 307);
    EXPECT_EQ(posted[0].msgPos.y, 109);
}

TEST_F(CaptureTest, TextBoxIsTheFontHeightAndTheTextWidth) {
    HPS hps = WinGetPS(left);
    ASSERT_NE(hps, NULLHANDLE);
    POINTL blank[TXTBOX_COUNT];
    POINTL wide[TXTBOX_COUNT];
    ASSERT_TRUE(GpiQueryTextBox(hps, 1, " ", TXTBOX_COUNT, blank));
    ASSERT_TRUE(GpiQueryTextBox(hps, 5, "WWWWW", TXTBOX_COUNT, wide));
    FONTMETRICS fm;
    ASSERT_TRUE(GpiQueryFontMetrics(hps, sizeof fm, &fm));
    // The box takes its height from the font and not from the characters, so even a blank is a
    // full line high. Its top lies at the ascender above the baseline, its bottom at the descender
    // below.
    EXPECT_EQ(blank[TXTBOX_TOPLEFT].y - blank[TXTBOX_BOTTOMLEFT].y,
              fm.lMaxAscender + fm.lMaxDescender);
    EXPECT_EQ(blank[TXTBOX_TOPLEFT].y, fm.lMaxAscender);
    EXPECT_GT(blank[TXTBOX_TOPRIGHT].x, 0);
    // Five wide letters take more room than four blanks, which shows that the width follows the
    // text.
    EXPECT_GT(wide[TXTBOX_CONCAT].x, 4 * blank[TXTBOX_CONCAT].x);
    EXPECT_EQ(wide[TXTBOX_CONCAT].y, 0);
    EXPECT_EQ(wide[TXTBOX_BOTTOMRIGHT].x, wide[TXTBOX_CONCAT].x);
    // There are only TXTBOX_COUNT points to give, so a request for one more is refused.
    EXPECT_FALSE(GpiQueryTextBox(hps, 1, " ", TXTBOX_COUNT + 1, blank));
    WinReleasePS(hps);
    EXPECT_FALSE(GpiQueryTextBox(hps, 1, " ", TXTBOX_COUNT, blank));
}

TEST_F(CaptureTest, TheScrollRateIsAFewTensOfMilliseconds) {
    LONG rate = WinQuerySysValue(HWND_DESKTOP, SV_SCROLLRATE);
    // The check is a range because the exact rate does not matter, only that repeated scrolling is
    // neither too hasty nor too slow.
    EXPECT_GE(rate, 10);
    EXPECT_LE(rate, 200);
}

TEST_F(CaptureTest, HeldUpdatesKeepTheWindowAndItsChildrenUnpaintedUntilSwitchedOn) {
    HWND child = WinCreateWindow(left, "CaptureTest", "", WS_VISIBLE, 10, 10, 30, 30, left,
                                 HWND_TOP, 4, nullptr, nullptr);
    ASSERT_NE(child, NULLHANDLE);
    // Lets the paints due to the new child happen first, so the counter set to 0 below sees only
    // what follows.
    TestPump();
    WinUpdateWindow(child);
    g_paints = 0;
    ASSERT_TRUE(WinEnableWindowUpdate(left, FALSE));
    WinInvalidateRect(left, nullptr, FALSE);
    WinInvalidateRect(child, nullptr, FALSE);
    // Even an explicit update must not paint while updates are held, neither in the window itself
    // nor in its child.
    WinUpdateWindow(left);
    WinUpdateWindow(child);
    TestPump();
    EXPECT_EQ(g_paints, 0);
    ASSERT_TRUE(WinEnableWindowUpdate(left, TRUE));
    WinUpdateWindow(left);
    WinUpdateWindow(child);
    // The areas made invalid during the hold are kept, not lost: the window and its child now
    // paint once each.
    EXPECT_EQ(g_paints, 2);
    // Switching on what was never off paints nothing more.
    g_paints = 0;
    EXPECT_TRUE(WinEnableWindowUpdate(left, TRUE));
    WinUpdateWindow(left);
    EXPECT_EQ(g_paints, 0);
    // A handle that belongs to no window is refused.
    EXPECT_FALSE(WinEnableWindowUpdate(0x7FFF0001, FALSE));
}

} // namespace
