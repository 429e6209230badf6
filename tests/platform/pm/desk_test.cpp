// Windows as a user meets them through the test desktop: clicks and keys
// arrive as PM messages in PM coordinates through the Qt input path, a
// subclass can swallow them, drawing lands where PM coordinates say, and
// pictures can be read and saved.
#include "platform/dos/clock.h"
#include "platform/pm/controls.h"
#include "platform/pm/pmgpi.h"
#include "platform/pm/presparams.h"
#include "platform/pm/testdesk.h"
#include "tests/platform/pm/pm_fixture.h"
#include "tests/support/temp_dir.h"

#include <string>
#include <thread>
#include <vector>

namespace {

// Each test sends synthetic input or direct PM calls to two overlapping windows and then checks
// what arrived and what was drawn. The fixture creates a parent and a child that share one window
// procedure, which appends the input it gets to a global list and paints a fixed red and white
// pattern. Tests read that list for order and coordinates, and read single pixels to see where
// drawing landed. Because the list is shared by the windows and outlives a test, it is cleared in
// the set-up and again before a step whose messages are to be counted.
struct Seen {
    HWND hwnd;
    ULONG msg;
    ULONG mp1;
    ULONG mp2;
};
// Global because a window procedure is a plain function that carries no test object. Entries stand
// in order of arrival, whichever window got them.
std::vector<Seen> g_seen;

constexpr LONG kRed = 0xFF0000;
constexpr LONG kGreen = 0x00FF00;

// Recorded messages are answered with TRUE and do not go on to WinDefWindowProc. A message missing
// from the list, such as WM_BUTTON2UP, takes the default path and leaves no entry, which the
// expected sequences rely on.
MRESULT EXPENTRY Recorder(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_MOUSEMOVE:
    case WM_BUTTON1DOWN:
    case WM_BUTTON1UP:
    case WM_BUTTON1DBLCLK:
    case WM_BUTTON2DOWN:
    case WM_CONTEXTMENU:
    case WM_CHAR:
    case WM_PRESPARAMCHANGED:
        g_seen.push_back({hwnd, msg, LONGFROMMP(mp1), LONGFROMMP(mp2)});
        return MRFROMLONG(TRUE);
    case WM_PAINT: {
        // Red in the lower left quarter, white elsewhere.
        RECTL all;
        HPS hps = WinBeginPaint(hwnd, NULLHANDLE, &all);
        // Puts the presentation space in RGB mode, so that the fill colours below are taken as
        // colour values and not as indexes into a colour table.
        GpiCreateLogColorTable(hps, 0, LCOLF_RGB, 0, 0, nullptr);
        // WinBeginPaint filled this rectangle with the part to be updated. It is replaced by the
        // whole window, so the quarter below depends on the window's size and not on what happened
        // to be invalid.
        WinQueryWindowRect(hwnd, &all);
        WinFillRect(hps, &all, 0xFFFFFF);
        // For the 200 by 100 parent this is x 0 to 99 and y 0 to 49; for the 40 by 30 child x 0 to
        // 19 and y 0 to 14. The pixel checks are built on these limits.
        RECTL quarter{0, 0, all.xRight / 2, all.yTop / 2};
        WinFillRect(hps, &quarter, kRed);
        WinEndPaint(hps);
        return nullptr;
    }
    // Draws through WinGetPS, without a WM_PAINT, and in a colour the paint pattern does not use,
    // so a green pixel proves that the timer message did it.
    case WM_TIMER: {
        HPS hps = WinGetPS(hwnd);
        GpiCreateLogColorTable(hps, 0, LCOLF_RGB, 0, 0, nullptr);
        RECTL corner{0, 0, 4, 4};
        WinFillRect(hps, &corner, kGreen);
        WinReleasePS(hps);
        return nullptr;
    }
    default: return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

// The procedure that the subclass replaced. It has to be set before SwallowMoves gets anything but
// a mouse move, since that calls through it.
PFNWP g_recorder = nullptr;

MRESULT EXPENTRY SwallowMoves(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_MOUSEMOVE)
        return MRFROMLONG(TRUE);
    return g_recorder(hwnd, msg, mp1, mp2);
}

class DeskTest : public PmTest {
  protected:
    void SetUp() override {
        PmTest::SetUp();
        g_seen.clear();
        ASSERT_TRUE(WinRegisterClass(hab, "Recorder", Recorder, 0, 0));
        top = WinCreateWindow(HWND_DESKTOP, "Recorder", "Top", WS_VISIBLE, 100, 100, 200, 100, 0,
                              HWND_TOP, 77, nullptr, nullptr);
        child = WinCreateWindow(top, "Recorder", "", WS_VISIBLE, 20, 10, 40, 30, top, HWND_TOP, 78,
                                nullptr, nullptr);
        ASSERT_NE(child, NULLHANDLE);
        // Lets the first painting happen, then drops whatever creation recorded, so a test starts
        // with drawn windows and an empty list.
        TestPump();
        g_seen.clear();
    }
    void TearDown() override {
        // Destroying the parent takes its children with it, including those a test has added, so
        // they need no clean-up of their own.
        WinDestroyWindow(top);
        PmTest::TearDown();
    }
    // Mouse moves are left out because simulated clicks may bring moves with them, and the tests
    // compare exact sequences of buttons and keys.
    std::vector<ULONG> Messages(HWND hwnd) {
        std::vector<ULONG> out;
        for (const Seen& s : g_seen)
            if (s.hwnd == hwnd && s.msg != WM_MOUSEMOVE)
                out.push_back(s.msg);
        return out;
    }
    HWND top{NULLHANDLE};
    HWND child{NULLHANDLE};
};

TEST_F(DeskTest, FindsWindowsByIdClassAndText) {
    EXPECT_EQ(TestFindWindow(77), top);
    EXPECT_EQ(TestFindWindow(78, "Recorder"), child);
    // The third argument is where the search starts. The child is not found below itself.
    EXPECT_EQ(TestFindWindow(78, "Recorder", child), NULLHANDLE);
    EXPECT_EQ(TestFindWindowByText("Top"), top);
    EXPECT_EQ(TestFindWindows("Recorder").size(), 2u);
    EXPECT_EQ(TestClassName(child), "Recorder");
    EXPECT_EQ(TestWindowText(top), "Top");
}

TEST_F(DeskTest, ClicksArriveInTheWindowsPmCoordinates) {
    ASSERT_TRUE(TestClick(child, 3, 4));
    ASSERT_GE(g_seen.size(), 2u);
    std::vector<Seen> buttons;
    for (const Seen& s : g_seen)
        if (s.msg != WM_MOUSEMOVE)
            buttons.push_back(s);
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_EQ(buttons[0].hwnd, child);
    EXPECT_EQ(buttons[0].msg, WM_BUTTON1DOWN);
    EXPECT_EQ(SHORT1FROMMP(MPFROMLONG(buttons[0].mp1)), 3);
    EXPECT_EQ(SHORT2FROMMP(MPFROMLONG(buttons[0].mp1)), 4); // y counts up from the bottom
    EXPECT_EQ(buttons[1].msg, WM_BUTTON1UP);
    g_seen.clear();
    // The point (150, 90) lies outside the child, which covers x 20 to 59 and y 10 to 39, so the
    // parent gets the click. The second press arrives as WM_BUTTON1DBLCLK in place of another
    // WM_BUTTON1DOWN.
    TestDoubleClick(top, 150, 90);
    EXPECT_EQ(Messages(top),
              (std::vector<ULONG>{WM_BUTTON1DOWN, WM_BUTTON1UP, WM_BUTTON1DBLCLK, WM_BUTTON1UP}));
    g_seen.clear();
    TestClick(top, 5, 5, 2);
    EXPECT_EQ(Messages(top), (std::vector<ULONG>{WM_BUTTON2DOWN, WM_CONTEXTMENU}));
}

TEST_F(DeskTest, KeysArriveAsWmCharWithVirtualKeysAndScanCodes) {
    ASSERT_TRUE(TestPressKey(top, VK_F3));
    ASSERT_EQ(g_seen.size(), 2u);
    // In WM_CHAR the low half of mp1 holds the flags and its top byte the scan code; mp2 holds the
    // character in its low half and the virtual key in its high half.
    USHORT flags = SHORT1FROMMP(MPFROMLONG(g_seen[0].mp1));
    EXPECT_TRUE(flags & KC_VIRTUALKEY);
    EXPECT_TRUE(flags & KC_SCANCODE);
    EXPECT_FALSE(flags & KC_KEYUP);
    EXPECT_EQ(CHAR4FROMMP(MPFROMLONG(g_seen[0].mp1)), 0x3D);
    EXPECT_EQ(SHORT2FROMMP(MPFROMLONG(g_seen[0].mp2)), VK_F3);
    EXPECT_TRUE(SHORT1FROMMP(MPFROMLONG(g_seen[1].mp1)) & KC_KEYUP);
    g_seen.clear();
    ASSERT_TRUE(TestType(top, "aB"));
    // Two characters give four entries, a press and a release for each. Entry 2 is therefore the
    // press of B, and Shift shows up as a flag on it, not as an entry of its own.
    ASSERT_EQ(g_seen.size(), 4u);
    EXPECT_EQ(SHORT1FROMMP(MPFROMLONG(g_seen[0].mp2)), 'a');
    EXPECT_TRUE(SHORT1FROMMP(MPFROMLONG(g_seen[0].mp1)) & KC_CHAR);
    EXPECT_EQ(CHAR4FROMMP(MPFROMLONG(g_seen[0].mp1)), 0x1E);
    EXPECT_EQ(SHORT1FROMMP(MPFROMLONG(g_seen[2].mp2)), 'B');
    EXPECT_TRUE(SHORT1FROMMP(MPFROMLONG(g_seen[2].mp1)) & KC_SHIFT);
    EXPECT_EQ(CHAR4FROMMP(MPFROMLONG(g_seen[2].mp1)), 0x30);
}

TEST_F(DeskTest, ASubclassSwallowsMouseMovesBeforeTheWindowSeesThem) {
    g_recorder = WinSubclassWindow(child, SwallowMoves);
    ASSERT_EQ(g_recorder, Recorder);
    TestMouseMove(child, 5, 5);
    TestClick(child, 5, 5);
    // Looks at the entries of both windows, so a move passed on to the parent instead of being
    // swallowed would fail here too.
    for (const Seen& s : g_seen)
        EXPECT_NE(s.msg, static_cast<ULONG>(WM_MOUSEMOVE));
    EXPECT_EQ(Messages(child), (std::vector<ULONG>{WM_BUTTON1DOWN, WM_BUTTON1UP}));
}

TEST_F(DeskTest, ClicksOnTransparentStaticTextGoToTheWindowBelow) {
    HWND label = WinCreateWindow(child, WC_STATIC, "Label", SS_TEXT | WS_VISIBLE, 0, 0, 40, 30,
                                 child, HWND_TOP, 5, nullptr, nullptr);
    ASSERT_NE(label, NULLHANDLE);
    TestClick(label, 2, 2);
    EXPECT_EQ(Messages(child), (std::vector<ULONG>{WM_BUTTON1DOWN, WM_BUTTON1UP}));
}

TEST_F(DeskTest, ClicksOnATransparentWindowReachTheSiblingBelowIt) {
    HWND below = WinCreateWindow(top, "Recorder", "", WS_VISIBLE, 100, 10, 60, 40, top, HWND_TOP,
                                 80, nullptr, nullptr);
    HWND label = WinCreateWindow(top, WC_STATIC, "Over", SS_TEXT | WS_VISIBLE, 110, 20, 30, 20, top,
                                 HWND_TOP, 81, nullptr, nullptr);
    g_seen.clear();
    // The label's (5, 5) is (115, 25) in the parent, since the label starts at (110, 20). The
    // window below starts at (100, 10), which makes it (15, 15) there.
    TestClick(label, 5, 5);
    ASSERT_EQ(Messages(below), (std::vector<ULONG>{WM_BUTTON1DOWN, WM_BUTTON1UP}));
    EXPECT_TRUE(Messages(top).empty());
    for (const Seen& s : g_seen)
        if (s.hwnd == below && s.msg == WM_BUTTON1DOWN) {
            EXPECT_EQ(SHORT1FROMMP(MPFROMLONG(s.mp1)), 15); // in the lower window's coordinates
            EXPECT_EQ(SHORT2FROMMP(MPFROMLONG(s.mp1)), 15);
        }
}

TEST_F(DeskTest, SiblingsOverlapInTheOrderTheirPlacesInTheStackSay) {
    // The second lies behind the first, as a dialog's later items do; its red
    // quarter reaches under the first's white part at (135, 35).
    HWND first = WinCreateWindow(top, "Recorder", "", WS_VISIBLE, 100, 10, 60, 40, top, HWND_TOP,
                                 80, nullptr, nullptr);
    HWND second = WinCreateWindow(top, "Recorder", "", WS_VISIBLE, 130, 30, 60, 40, top, first, 81,
                                  nullptr, nullptr);
    TestPump();
    // In the first window the point is (35, 25), outside its 30 by 20 red quarter; in the second
    // it is (5, 5), inside the red one. The parent is white there as well, so the click that
    // follows tells which window is really on top.
    EXPECT_EQ(TestWindowPixel(top, 135, 35), 0xFFFFFF);
    TestClick(top, 135, 35);
    EXPECT_EQ(Messages(first), (std::vector<ULONG>{WM_BUTTON1DOWN, WM_BUTTON1UP}));
    // With SWP_ZORDER alone the zeros for place and size are ignored, so the window keeps both and
    // just changes its place in the stack.
    ASSERT_TRUE(WinSetWindowPos(second, HWND_TOP, 0, 0, 0, 0, SWP_ZORDER));
    TestPump();
    EXPECT_EQ(TestWindowPixel(top, 135, 35), kRed);
    ASSERT_TRUE(WinSetWindowPos(second, HWND_BOTTOM, 0, 0, 0, 0, SWP_ZORDER));
    TestPump();
    EXPECT_EQ(TestWindowPixel(top, 135, 35), 0xFFFFFF);
}

TEST_F(DeskTest, DrawingLandsWherePmCoordinatesSay) {
    // WM_PAINT drew the lower left quarter red; y counts up from the bottom.
    EXPECT_EQ(TestWindowPixel(top, 2, 2), kRed);
    // The upper points catch a picture turned upside down: that would show red at (2, 90) and
    // white at (2, 2).
    EXPECT_EQ(TestWindowPixel(top, 190, 90), 0xFFFFFF);
    EXPECT_EQ(TestWindowPixel(top, 2, 90), 0xFFFFFF);
    // The child (at 20,10 in the parent) shows in the parent's picture.
    EXPECT_EQ(TestWindowPixel(top, 21, 11), kRed);
    // A point outside the window gives -1, which no 24-bit colour can equal.
    EXPECT_EQ(TestWindowPixel(top, 1000, 0), -1);
}

TEST_F(DeskTest, ChildrenKeepTheirPlaceFromTheBottomWhenTheParentGrows) {
    // The child keeps y 10, yet its distance from the parent's top changes from 100 - 10 - 30 = 60
    // to 160 - 10 - 30 = 120. SWP_SIZE alone leaves the parent where it is.
    WinSetWindowPos(top, HWND_TOP, 0, 0, 200, 160, SWP_SIZE);
    EXPECT_EQ(TestWindowPixel(top, 21, 11), kRed);     // the child's lower left
    EXPECT_EQ(TestWindowPixel(top, 2, 150), 0xFFFFFF); // repainted at the new size
    EXPECT_EQ(TestWindowPixel(top, 2, 2), kRed);
}

TEST_F(DeskTest, AnotherThreadMovesAWindowAndThePictureFollows) {
    std::thread mover([&] {
        WinSetWindowPos(child, HWND_TOP, 120, 50, 40, 30, SWP_MOVE);
        WinInvalidateRect(child, nullptr, FALSE);
        WinPostMsg(top, WM_QUIT, nullptr, nullptr);
    });
    QMSG qmsg;
    // Runs until the WM_QUIT that the mover posts as its last step. Joining before this loop would
    // leave the thread without message handling while the mover works.
    while (WinGetMsg(hab, &qmsg, NULLHANDLE, 0, 0))
        WinDispatchMsg(hab, &qmsg);
    mover.join();
    // This is the child's (1, 1) at its new place. The parent is white from x 100 on, so the red
    // can come from the child alone.
    EXPECT_EQ(TestWindowPixel(top, 121, 51), kRed);
    EXPECT_EQ(TestWindowPixel(top, 21, 11), kRed); // the parent's own quarter again
    EXPECT_EQ(TestWindowPixel(top, 150, 60), 0xFFFFFF);
}

TEST_F(DeskTest, APresentationSpaceFromATimerDrawsOutsidePainting) {
    // Switched before the timer starts, so that its 100 ms are counted on the clock that
    // TestStepClock moves and not in real time.
    ClockUseStepped();
    WinStartTimer(hab, child, 1, 100);
    EXPECT_NE(TestWindowPixel(child, 1, 1), kGreen);
    TestStepClock(100);
    EXPECT_EQ(TestWindowPixel(child, 1, 1), kGreen);
    EXPECT_EQ(TestWindowPixel(child, 30, 20), 0xFFFFFF);
    // Later tests should not find the clock still standing.
    ClockUseReal();
}

TEST_F(DeskTest, StaticTextDrawsItsTextInTheInheritedColours) {
    LONG blue = 0x0000FF, yellow = 0xFFFF00;
    // Set on the parent before the label exists; the label has no background of its own and takes
    // this one. The text colour is set on the label itself.
    WinSetPresParam(top, PP_BACKGROUNDCOLOR, sizeof blue, &blue);
    HWND label = WinCreateWindow(top, WC_STATIC, "", SS_TEXT | WS_VISIBLE, 100, 10, 90, 30, top,
                                 HWND_TOP, 5, nullptr, nullptr);
    WinSetPresParam(label, PP_FOREGROUNDCOLOR, sizeof yellow, &yellow);
    auto count = [&](LONG color) {
        int n = 0;
        for (LONG x = 0; x < 90; ++x)
            for (LONG y = 0; y < 30; ++y)
                n += TestWindowPixel(label, x, y) == color;
        return n;
    };
    EXPECT_EQ(count(blue), 90 * 30);
    WinSetWindowText(label, "Hello");
    // Text pixels are yellow blended into blue by antialiasing: red rises.
    int text = 0;
    // The red byte is 0 in pure blue and 0xFF in pure yellow, so a value above 0x80 means a pixel
    // that is more text than background.
    for (LONG x = 0; x < 90; ++x)
        for (LONG y = 0; y < 30; ++y)
            text += ((TestWindowPixel(label, x, y) >> 16) & 0xFF) > 0x80;
    EXPECT_GT(text, 10);
    EXPECT_GT(count(blue), 90 * 15);
    (void)yellow;
}

// Must be set before the subclassed label gets a message, since each one is handed on through it.
PFNWP g_staticProc = nullptr;
int g_staticPaints = 0;

MRESULT EXPENTRY CountStaticPaints(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_PAINT)
        ++g_staticPaints;
    return g_staticProc(hwnd, msg, mp1, mp2);
}

TEST_F(DeskTest, StaticTextIsDrawnAgainOnlyWhenItChanges) {
    auto label = [&](PCSZ text, LONG x) {
        return WinCreateWindow(top, WC_STATIC, text, SS_TEXT | WS_VISIBLE, x, 10, 60, 30, top,
                               HWND_TOP, 6, nullptr, nullptr);
    };
    HWND clock = label("01:59", 10);
    HWND shown = label("02:00", 100); // what the clock should show after its next tick
    g_staticProc = WinSubclassWindow(clock, CountStaticPaints);
    // The first painting has to be over before the count is set to zero, or it would be counted as
    // a redraw.
    TestPump();
    std::vector<LONG> before = TestWindowPixels(clock);
    g_staticPaints = 0;

    WinSetWindowText(clock, "01:59");
    TestPump();
    EXPECT_EQ(g_staticPaints, 0);
    EXPECT_EQ(TestWindowPixels(clock), before);

    WinSetWindowText(clock, "02:00");
    TestPump();
    EXPECT_EQ(g_staticPaints, 1);
    EXPECT_NE(TestWindowPixels(clock), before);
    // Both labels have the same size and colours, so equal pixels also show that nothing of the
    // old text is left behind the new one.
    EXPECT_EQ(TestWindowPixels(clock), TestWindowPixels(shown));
    EXPECT_EQ(TestWindowText(clock), "02:00");
}

TEST_F(DeskTest, PresentationParametersInheritAndAnnounceThemselves) {
    LONG color = 0x123456;
    g_seen.clear();
    ASSERT_TRUE(WinSetPresParam(top, PP_FOREGROUNDCOLOR, sizeof color, &color));
    EXPECT_EQ(Messages(top), (std::vector<ULONG>{WM_PRESPARAMCHANGED}));
    EXPECT_EQ(Messages(child), (std::vector<ULONG>{WM_PRESPARAMCHANGED}));
    LONG got = 0;
    ULONG id = 0;
    EXPECT_EQ(WinQueryPresParam(child, PP_FOREGROUNDCOLOR, 0, &id, sizeof got, &got, 0), 4u);
    EXPECT_EQ(got, color);
    EXPECT_EQ(id, PP_FOREGROUNDCOLOR);
    // Without inheritance the child has no value of its own, so the length returned is 0.
    EXPECT_EQ(WinQueryPresParam(child, PP_FOREGROUNDCOLOR, 0, &id, sizeof got, &got, QPF_NOINHERIT),
              0u);
    // A child with its own value is not told of the parent's change.
    LONG own = 0x654321;
    WinSetPresParam(child, PP_FOREGROUNDCOLOR, sizeof own, &own);
    g_seen.clear();
    WinSetPresParam(top, PP_FOREGROUNDCOLOR, sizeof color, &color);
    EXPECT_TRUE(Messages(child).empty());
    const char font[] = "10.Helv";
    // The size includes the closing zero: 7 characters and 1 make 8, and the query below reports
    // the same 8.
    WinSetPresParam(top, PP_FONTNAMESIZE, sizeof font, const_cast<char*>(font));
    char back[32] = {};
    EXPECT_EQ(WinQueryPresParam(child, PP_FONTNAMESIZE, 0, nullptr, sizeof back, back, 0),
              sizeof font);
    EXPECT_STREQ(back, "10.Helv");
}

TEST_F(DeskTest, SavesAWindowAsAPng) {
    std::string path = MakeTempDir() + "/top.png";
    ASSERT_TRUE(TestSaveWindowPng(top, path));
    std::string png = ReadHostFile(path);
    ASSERT_GT(png.size(), 24u);
    EXPECT_EQ(png.substr(1, 3), "PNG");
    // PNG numbers are big-endian. The casts matter: 200 is the byte 0xC8, which would be negative
    // as a signed char and spoil the other bytes.
    auto be32 = [&](std::size_t at) {
        return (static_cast<unsigned char>(png[at]) << 24) |
               (static_cast<unsigned char>(png[at + 1]) << 16) |
               (static_cast<unsigned char>(png[at + 2]) << 8) |
               static_cast<unsigned char>(png[at + 3]);
    };
    // The signature takes 8 bytes, the length and type of the IHDR chunk 8 more, so the width is
    // at 16 and the height at 20.
    EXPECT_EQ(be32(16), 200u);
    EXPECT_EQ(be32(20), 100u);
    EXPECT_FALSE(TestSaveWindowPng(NULLHANDLE, path));
}

TEST_F(DeskTest, AlarmsAreLogged) {
    TestClearLogs();
    WinAlarm(HWND_DESKTOP, WA_ERROR);
    WinAlarm(HWND_DESKTOP, WA_NOTE);
    // An unknown style is refused and leaves no entry, so the log holds 2 alarms and not 3.
    EXPECT_FALSE(WinAlarm(HWND_DESKTOP, 99));
    auto log = TestAlarmLog();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].style, WA_ERROR);
    EXPECT_EQ(log[1].style, WA_NOTE);
}

} // namespace
