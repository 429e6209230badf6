// Bitmap and pointer resources as the program defines them: loaded with
// their sizes, drawn pixel for pixel, the faces of "#n" bitmap buttons, the
// pointer shown (and logged) and set back by the next mouse move, frame icons.
#include "platform/dos/clock.h"
#include "platform/pm/bitmap.h"
#include "platform/pm/controls.h"
#include "platform/pm/frame.h"
#include "platform/pm/menu.h"
#include "platform/pm/pmwidget.h"
#include "platform/pm/pointer.h"
#include "platform/pm/resource.h"
#include "platform/pm/resources.h"
#include "platform/pm/testdesk.h"
#include "platform/pm/testdesk_gfx.h"
#include "tests/platform/pm/pm_fixture.h"

#include <QCursor>
#include <QGuiApplication>

#include <array>

namespace {

// Each test draws or shows something through the PM calls and then reads back single pixels,
// pointer handles or log entries. Pictures are written as rows of digits that index a colour
// table; they are registered under a number and later loaded by that number into a handle. The
// fixture registers pictures 900 and 901 and opens the window `owner` before each test, and
// further resources are registered by the test that needs them. OwnerProc answers for `owner` and
// for the clients and children made from the same class, and takes its pointer from
// g_ownerPointer. Coordinates count upwards from a window's bottom left corner, while the digit
// rows are listed from the top.
constexpr ULONG kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF;
constexpr std::array<ULONG, 3> kColours = {kRed, kGreen, kBlue};
// 4 x 3, top row first.
constexpr std::array<PCSZ, 3> kRows = {"0012", "1122", "2220"};
// Two 2 x 2 frames side by side: green, then blue.
constexpr std::array<PCSZ, 2> kStrip = {"1122", "1122"};

// Zero means that OwnerProc has no pointer to offer. TearDown sets it back to zero, so a handle
// from one test is not offered in the next.
HPOINTER g_ownerPointer = 0;

// Offers g_ownerPointer when a control asks its owner which pointer to show. With no pointer set,
// that question goes to WinDefWindowProc like every other message.
MRESULT EXPENTRY OwnerProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_CONTROLPOINTER && g_ownerPointer)
        return MRFROMLONG(g_ownerPointer);
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// Holds the window that the tests draw into, and puts the stepped clock in place for the time of
// one test.
class BitmapTest : public PmTest {
  protected:
    void SetUp() override {
        PmTest::SetUp();
        // Time stands under the test's control from here on, so the pointer log can be compared
        // with exact times such as t0 + 500.
        ClockUseStepped();
        // The digits are indexes into kColours: the top row "0012" is red, red, green, blue.
        ASSERT_TRUE(RegisterBitmapResource(900, BitmapResource{4, 3, kColours, kRows}));
        ASSERT_TRUE(RegisterBitmapResource(901, BitmapResource{4, 2, kColours, kStrip}));
        ASSERT_TRUE(WinRegisterClass(hab, "BitmapOwner", OwnerProc, 0, 0));
        owner = WinCreateWindow(HWND_DESKTOP, "BitmapOwner", "", WS_VISIBLE, 0, 0, 200, 100, 0,
                                HWND_TOP, 1, nullptr, nullptr);
        // Handles what creating the window left pending before a test starts to draw on it.
        TestPump();
    }
    void TearDown() override {
        // Undone in the reverse order of SetUp: the window goes while the base fixture still
        // stands, and the real clock returns before the base is torn down.
        WinDestroyWindow(owner);
        g_ownerPointer = 0;
        ClockUseReal();
        PmTest::TearDown();
    }
    HWND owner{NULLHANDLE};
};

TEST_F(BitmapTest, LoadsWithItsSizeAndDrawsItsPixels) {
    HPS hps = WinGetPS(owner);
    // A width and height of 0 keep the size of the resource, here 4 x 3.
    HBITMAP hbm = GpiLoadBitmap(hps, NULLHANDLE, 900, 0, 0);
    ASSERT_NE(hbm, 0u);
    BITMAPINFOHEADER header;
    ASSERT_TRUE(GpiQueryBitmapParameters(hbm, &header));
    EXPECT_EQ(header.cx, 4);
    EXPECT_EQ(header.cy, 3);
    // Three colours are too many for 1 bit per pixel, and 4 is the next depth among the standard
    // PM bitmap formats.
    EXPECT_EQ(header.cBitCount, 4);
    // The point is the bottom left corner of the picture, which therefore covers x 10 to 13 and y
    // 10 to 12.
    POINTL at{10, 10};
    EXPECT_TRUE(WinDrawBitmap(hps, hbm, nullptr, &at, 0, 0, DBM_NORMAL));
    // Source copy of the strip's second frame, as an animation draws it.
    HBITMAP strip = GpiLoadBitmap(hps, NULLHANDLE, 901, 0, 0);
    // The first two points are corners of the target, the last two corners of the source. Source
    // columns 2 and 3 are the blue frame. The upper corners are exclusive, so 2 x 2 pixels go to x
    // 50 to 51 and y 10 to 11 without stretching.
    std::array<POINTL, 4> points = {POINTL{50, 10}, POINTL{52, 12}, POINTL{2, 0}, POINTL{4, 2}};
    EXPECT_EQ(GpiWCBitBlt(hps, strip, 4, points.data(), ROP_SRCCOPY, BBO_IGNORE), GPI_OK);
    // A raster operation that is not supported has to be reported as an error and not drawn as
    // some default.
    EXPECT_EQ(GpiWCBitBlt(hps, strip, 4, points.data(), 0x1234, BBO_IGNORE), GPI_ERROR);
    WinReleasePS(hps);

    // The top row is the highest: (10,12) is the top left pixel.
    EXPECT_EQ(TestWindowPixel(owner, 10, 12), static_cast<LONG>(kRed));
    // Columns 2 and 3 of the top row "0012" are green and blue. The bottom row "2220" lies at y
    // 10, so it is blue at x 10 and red at x 13.
    EXPECT_EQ(TestWindowPixel(owner, 12, 12), static_cast<LONG>(kGreen));
    EXPECT_EQ(TestWindowPixel(owner, 13, 12), static_cast<LONG>(kBlue));
    EXPECT_EQ(TestWindowPixel(owner, 10, 10), static_cast<LONG>(kBlue));
    EXPECT_EQ(TestWindowPixel(owner, 13, 10), static_cast<LONG>(kRed));
    EXPECT_EQ(TestWindowPixel(owner, 14, 10), 0xFFFFFF); // beside it: untouched
    EXPECT_EQ(TestWindowPixel(owner, 50, 10), static_cast<LONG>(kBlue));
    EXPECT_EQ(TestWindowPixel(owner, 51, 11), static_cast<LONG>(kBlue));
    EXPECT_EQ(TestWindowPixel(owner, 52, 10), 0xFFFFFF); // right edge exclusive

    HBITMAP stretched = GpiLoadBitmap(hps, NULLHANDLE, 900, 32, 24);
    BITMAPINFOHEADER2 info;
    ASSERT_TRUE(GpiQueryBitmapInfoHeader(stretched, &info));
    // The size asked for at loading replaces the 4 x 3 of the resource, and the header reports the
    // size after scaling.
    EXPECT_EQ(info.cx, 32u);
    EXPECT_EQ(info.cy, 24u);
    EXPECT_TRUE(GpiDeleteBitmap(stretched));
    // A handle can be deleted once. After that both a second delete and a query must fail.
    EXPECT_FALSE(GpiDeleteBitmap(stretched));
    EXPECT_FALSE(GpiQueryBitmapParameters(stretched, &header));
    GpiDeleteBitmap(hbm);
    GpiDeleteBitmap(strip);
}

// Covers the ways of drawing that change the pixels or take them from the window itself. The
// targets lie apart from each other, so one result cannot hide another.
TEST_F(BitmapTest, StretchingInvertingAndCopyingWithinAWindow) {
    HPS hps = WinGetPS(owner);
    HBITMAP hbm = GpiLoadBitmap(hps, NULLHANDLE, 901, 0, 0); // green left half, blue right
    RECTL into{100, 10, 140, 30};                            // stretched 10 times
    // With DBM_STRETCH the target is read as a rectangle and not as a point, hence the cast. The 4
    // x 2 strip fills 40 x 20 pixels: green from x 100 to 119, blue from 120 to 139.
    EXPECT_TRUE(WinDrawBitmap(hps, hbm, nullptr, reinterpret_cast<const POINTL*>(&into), 0, 0,
                              DBM_STRETCH));
    // Picks only the left 2 x 2 pixels of the strip. Inverted, their 0x00FF00 becomes 0xFF00FF.
    RECTL green{0, 0, 2, 2};
    POINTL at{150, 10};
    EXPECT_TRUE(WinDrawBitmap(hps, hbm, &green, &at, 0, 0, DBM_INVERT));
    // The window's own picture as the source: the stretched blue part.
    std::array<POINTL, 3> copy = {POINTL{170, 10}, POINTL{175, 15}, POINTL{130, 15}};
    // With three points the source has only its lower left corner, and the size comes from the
    // target: 5 x 5 pixels from (130,15), which lie wholly within the blue half.
    EXPECT_EQ(GpiBitBlt(hps, hps, 3, copy.data(), ROP_SRCCOPY, BBO_IGNORE), GPI_OK);
    std::array<POINTL, 2> invert = {POINTL{180, 10}, POINTL{185, 15}};
    // ROP_DSTINVERT works on the target alone, so neither a source space nor source points are
    // needed. White turns black.
    EXPECT_EQ(GpiBitBlt(hps, NULLHANDLE, 2, invert.data(), ROP_DSTINVERT, BBO_IGNORE), GPI_OK);
    // A source copy needs a source, so the same call with ROP_SRCCOPY fails. The black pixel
    // checked below shows that the target stayed as it was.
    EXPECT_EQ(GpiBitBlt(hps, NULLHANDLE, 2, invert.data(), ROP_SRCCOPY, BBO_IGNORE), GPI_ERROR);
    WinReleasePS(hps);
    EXPECT_EQ(TestWindowPixel(owner, 105, 25), static_cast<LONG>(kGreen));
    EXPECT_EQ(TestWindowPixel(owner, 135, 15), static_cast<LONG>(kBlue));
    // The stretched picture ends at x 139, as the right edge of the rectangle is exclusive.
    EXPECT_EQ(TestWindowPixel(owner, 140, 15), 0xFFFFFF);
    EXPECT_EQ(TestWindowPixel(owner, 150, 10), 0xFF00FF); // green inverted
    EXPECT_EQ(TestWindowPixel(owner, 172, 12), static_cast<LONG>(kBlue));
    EXPECT_EQ(TestWindowPixel(owner, 182, 12), 0x000000); // white inverted
    GpiDeleteBitmap(hbm);
    EXPECT_FALSE(WinDrawBitmap(hps, hbm, nullptr, &at, 0, 0, DBM_NORMAL)); // stale
}

TEST_F(BitmapTest, ABlitOutsidePaintingLeavesWhatCoversTheWindowOnTop) {
    // Two children of the owner; the later one lies over the right part of
    // the first and is filled red.
    HWND below = WinCreateWindow(owner, "BitmapOwner", "", WS_VISIBLE, 10, 10, 40, 20, owner,
                                 HWND_TOP, 2, nullptr, nullptr);
    HWND above = WinCreateWindow(owner, "BitmapOwner", "", WS_VISIBLE, 30, 10, 40, 20, owner,
                                 HWND_TOP, 3, nullptr, nullptr);
    TestPump();
    HPS red = WinGetPS(above);
    // Switches the space to RGB values, so that kRed is taken as a colour and not as an index into
    // the colour table.
    GpiCreateLogColorTable(red, 0, LCOLF_RGB, 0, 0, nullptr);
    RECTL all{0, 0, 40, 20};
    WinFillRect(red, &all, kRed);
    WinReleasePS(red);
    TestPump();
    // The strip's blue frame, 2 x 2, copied as an animation does it: once
    // where nothing covers the window, once under the red one.
    HPS hps = WinGetPS(below);
    HBITMAP strip = GpiLoadBitmap(hps, NULLHANDLE, 901, 0, 0);
    // `above` starts at x 30 of the owner and `below` at 10, so `below` is covered from its own x
    // 20 on. The frame at x 4 is in the open, the one at 24 is under the red window. Both copies
    // report GPI_OK: being covered is no error.
    for (LONG x : {4, 24}) {
        std::array<POINTL, 4> points = {POINTL{x, 4}, POINTL{x + 2, 6}, POINTL{2, 0}, POINTL{4, 2}};
        EXPECT_EQ(GpiWCBitBlt(hps, strip, 4, points.data(), ROP_SRCCOPY, BBO_IGNORE), GPI_OK);
    }
    WinReleasePS(hps);
    EXPECT_EQ(TestWindowPixel(below, 4, 4), static_cast<LONG>(kBlue));
    EXPECT_EQ(TestWindowPixel(below, 5, 5), static_cast<LONG>(kBlue));
    // The same spot seen from both windows: x 24 in `below` is x 4 in `above`. Red in both shows
    // that the copy did not paint over the upper window.
    EXPECT_EQ(TestWindowPixel(below, 24, 4), static_cast<LONG>(kRed));
    EXPECT_EQ(TestWindowPixel(above, 4, 4), static_cast<LONG>(kRed));
    GpiDeleteBitmap(strip);
}

TEST_F(BitmapTest, MalformedTablesAndUnknownIdsAreRefused) {
    // Each table breaks one rule in its middle row: three digits where the width is 4, the digit 3
    // where the palette ends at 2, and a character that is no digit.
    constexpr std::array<PCSZ, 3> shortRow = {"0012", "112", "2220"};
    constexpr std::array<PCSZ, 3> beyondPalette = {"0012", "1123", "2220"};
    constexpr std::array<PCSZ, 3> notADigit = {"0012", "11-2", "2220"};
    EXPECT_FALSE(RegisterBitmapResource(902, BitmapResource{4, 3, kColours, shortRow}));
    EXPECT_FALSE(RegisterBitmapResource(902, BitmapResource{4, 3, kColours, beyondPalette}));
    EXPECT_FALSE(RegisterBitmapResource(902, BitmapResource{4, 3, kColours, notADigit}));
    // The rows are well formed, but there are three of them for a height of 2.
    EXPECT_FALSE(RegisterBitmapResource(902, BitmapResource{4, 2, kColours, kRows}));
    EXPECT_FALSE(RegisterBitmapResource(902, BitmapResource{0, 0, kColours, {}}));
    // No refused registration may leave anything behind under 902, so loading it as a bitmap or as
    // a pointer gives 0.
    EXPECT_EQ(GpiLoadBitmap(0, NULLHANDLE, 902, 0, 0), 0u);
    EXPECT_EQ(WinLoadPointer(HWND_DESKTOP, NULLHANDLE, 902), 0u);
    // A hotspot must lie within the picture. With a width of 4 the columns are 0 to 3, so x 4 is
    // just outside.
    PointerResource badHotspot{BitmapResource{4, 3, kColours, kRows}, 4, 0, -1};
    EXPECT_FALSE(RegisterPointerResource(902, badHotspot));
}

TEST_F(BitmapTest, ABitmapButtonShowsTheBitmapItsTextNames) {
    // 250: a black square on a light grey face, as the stop button.
    std::vector<std::string> rows(20, std::string(20, '0'));
    for (int y = 6; y < 14; ++y)
        rows[static_cast<std::size_t>(y)].replace(6, 8, 8, '1');
    std::vector<PCSZ> texts;
    for (const std::string& r : rows)
        texts.push_back(r.c_str());
    constexpr std::array<ULONG, 2> face = {0xCCCCCC, 0x000000};
    ASSERT_TRUE(RegisterBitmapResource(250, BitmapResource{20, 20, face, texts}));
    // The button has the size of its bitmap, so button and picture coordinates agree. Rows 6 to 13
    // from the top are also y 6 to 13 from the bottom, which makes (6,6) the lower left corner of
    // the square.
    HWND stop = WinCreateWindow(owner, WC_BUTTON, "#250",
                                WS_VISIBLE | BS_PUSHBUTTON | BS_BITMAP | BS_NOPOINTERFOCUS, 170, 5,
                                20, 20, owner, HWND_TOP, 250, nullptr, nullptr);
    HWND text = WinCreateWindow(owner, WC_BUTTON, "#250", WS_VISIBLE | BS_PUSHBUTTON, 100, 5, 60,
                                20, owner, HWND_TOP, 251, nullptr, nullptr);
    ASSERT_NE(stop, NULLHANDLE);
    TestPump();
    EXPECT_EQ(TestWindowPixel(stop, 10, 10), 0x000000);
    EXPECT_EQ(TestWindowPixel(stop, 6, 6), 0x000000);
    // This point and (15,10) lie outside the square, which ends at 13 both ways, and show the face
    // colour.
    EXPECT_EQ(TestWindowPixel(stop, 3, 16), 0xCCCCCC);
    EXPECT_EQ(TestWindowPixel(stop, 15, 10), 0xCCCCCC);
    // Without BS_BITMAP the text is only a text: no black square.
    EXPECT_NE(TestWindowPixel(text, 30, 10), 0x000000);
}

TEST_F(BitmapTest, StaticIconsAndBitmapsShowThePictureTheirTextNames) {
    constexpr std::array<PCSZ, 2> green = {"11", "11"};
    ASSERT_TRUE(RegisterPointerResource(12, PointerResource{{2, 2, kColours, green}, 0, 0, -1}));
    // The 2 x 2 icon in a 20 x 16 control starts at x (20 - 2) / 2 = 9 and y (16 - 2) / 2 = 7, so
    // (10,8) is its upper right pixel.
    HWND icon = WinCreateWindow(owner, WC_STATIC, "#12", WS_VISIBLE | SS_ICON, 10, 50, 20, 16,
                                owner, HWND_TOP, 12, nullptr, nullptr);
    HWND bitmap = WinCreateWindow(owner, WC_STATIC, "#900", WS_VISIBLE | SS_BITMAP, 40, 50, 2, 2,
                                  owner, HWND_TOP, 13, nullptr, nullptr);
    // No resource 77 is registered here. The control is created all the same and shows only its
    // background.
    HWND none = WinCreateWindow(owner, WC_STATIC, "#77", WS_VISIBLE | SS_ICON, 60, 50, 20, 16,
                                owner, HWND_TOP, 14, nullptr, nullptr);
    TestPump();
    EXPECT_EQ(TestWindowPixel(icon, 10, 8), static_cast<LONG>(kGreen)); // centred
    EXPECT_EQ(TestWindowPixel(icon, 2, 2), 0xCCCCCC);
    // A picture larger than the control is shrunk into it.
    EXPECT_NE(TestWindowPixel(bitmap, 0, 1), 0xCCCCCC);
    EXPECT_EQ(TestWindowPixel(none, 10, 8), 0xCCCCCC);
}

TEST_F(BitmapTest, AMenuBarShowsBitmapItems) {
    // Static storage keeps the address handed to PmRegisterMenu valid after the test has returned.
    // The frame finds this menu because it is created with the same number, 6204.
    static const MenuTemplateItem kItems[] = {{6205, ""}};
    static const MenuTemplate kBar{kItems, 1, MS_ACTIONBAR};
    PmRegisterMenu(6204, &kBar);
    std::vector<std::string> rows(8, std::string(8, '1'));
    std::vector<PCSZ> texts;
    for (const std::string& r : rows)
        texts.push_back(r.c_str());
    ASSERT_TRUE(RegisterBitmapResource(3, BitmapResource{8, 8, kColours, texts}));
    ULONG flags = FCF_MENU | FCF_SIZEBORDER;
    HWND client = NULLHANDLE;
    HWND frame = WinCreateStdWindow(HWND_DESKTOP, 0, &flags, "BitmapOwner", "", 0, NULLHANDLE, 6204,
                                    &client);
    // The bar's height is read after the frame has its size, since the bitmap is scaled to that
    // height.
    WinSetWindowPos(frame, HWND_TOP, 0, 0, 300, 200, SWP_MOVE | SWP_SIZE | SWP_SHOW);
    HWND bar = WinWindowFromID(frame, FID_MENU);
    ASSERT_NE(bar, NULLHANDLE);
    SWP pos;
    WinQueryWindowPos(bar, &pos);
    HPS hps = WinGetPS(bar);
    MENUITEM item;
    item.afStyle = MIS_BITMAP;
    item.id = 3;
    // The 8 x 8 picture is loaded as a square as high as the bar.
    item.hItem = GpiLoadBitmap(hps, NULLHANDLE, 3, pos.cy, pos.cy);
    WinReleasePS(hps);
    ASSERT_NE(item.hItem, 0u);
    WinSendMsg(bar, MM_INSERTITEM, &item, nullptr);
    // The empty text item is 16 wide; the bitmap follows it.
    EXPECT_EQ(TestWindowPixel(bar, 16 + 2 + pos.cy / 2, pos.cy / 2), static_cast<LONG>(kGreen));
    // x 8 is the middle of the empty item, which the bitmap must not cover.
    EXPECT_NE(TestWindowPixel(bar, 8, pos.cy / 2), static_cast<LONG>(kGreen));
    // The bar goes with its frame, and only then the bitmap, so the item never names a deleted
    // handle.
    WinDestroyWindow(frame);
    GpiDeleteBitmap(item.hItem);
}

TEST_F(BitmapTest, APointerSetIsLoggedAndTheNextMouseMoveSetsTheWindowsOwn) {
    constexpr std::array<PCSZ, 3> rows = {"0110", "1221", "0110"};
    ASSERT_TRUE(RegisterPointerResource(18, PointerResource{{4, 3, kColours, rows}, 1, 1, 0}));
    ASSERT_TRUE(RegisterPointerResource(852, PointerResource{{4, 3, kColours, rows}, 0, 0, -1}));
    HPOINTER refuse = WinLoadPointer(HWND_DESKTOP, NULLHANDLE, 18);
    HPOINTER hand = WinLoadPointer(HWND_DESKTOP, NULLHANDLE, 852);
    ASSERT_NE(refuse, 0u);
    // A system pointer is shared: asking again gives the same handle, and it cannot be destroyed.
    // Asking with TRUE gives a copy with its own handle, which the caller destroys.
    HPOINTER arrow = WinQuerySysPointer(HWND_DESKTOP, SPTR_ARROW, FALSE);
    ASSERT_NE(arrow, 0u);
    EXPECT_EQ(WinQuerySysPointer(HWND_DESKTOP, SPTR_ARROW, FALSE), arrow);
    EXPECT_FALSE(WinDestroyPointer(arrow));
    HPOINTER copy = WinQuerySysPointer(HWND_DESKTOP, SPTR_WAIT, TRUE);
    EXPECT_NE(copy, WinQuerySysPointer(HWND_DESKTOP, SPTR_WAIT, FALSE));
    EXPECT_TRUE(WinDestroyPointer(copy));
    EXPECT_EQ(WinQuerySysPointer(HWND_DESKTOP, 999, FALSE), 0u);

    // Puts the mouse over the owner first and then empties the logs, so that they hold only the
    // changes made below.
    TestMouseMove(owner, 5, 5);
    TestClearLogs();
    std::uint64_t t0 = ClockNowMs();
    EXPECT_TRUE(WinSetPointer(HWND_DESKTOP, refuse));
    EXPECT_TRUE(WinSetPointer(HWND_DESKTOP, refuse)); // no change, no entry
    EXPECT_EQ(WinQueryPointer(HWND_DESKTOP), refuse);
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::BitmapCursor);
    // The hotspot comes from the resource. Row 1 of three is the middle one from either end, so
    // this check holds whichever way rows are counted.
    EXPECT_EQ(QGuiApplication::overrideCursor()->hotSpot(), QPoint(1, 1));
    // Sets the second log entry apart from the first by a known time.
    TestStepClock(500);
    TestMouseMove(owner, 6, 6);
    EXPECT_EQ(WinQueryPointer(HWND_DESKTOP), arrow);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::ArrowCursor);
    // A control's owner chooses the pointer over it.
    HWND button = WinCreateWindow(owner, WC_BUTTON, "Go", WS_VISIBLE, 100, 10, 40, 20, owner,
                                  HWND_TOP, 5, nullptr, nullptr);
    // From now on OwnerProc names this pointer when the button asks for one.
    g_ownerPointer = hand;
    TestMouseMove(button, 5, 5);
    std::vector<PointerRecord> log = TestPointerLog();
    // Three changes were made: the pointer set by hand, the arrow after the move, and the owner's
    // choice over the button. Setting `refuse` a second time added none.
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].resourceId, 18u);
    EXPECT_EQ(log[0].clockMs, t0);
    EXPECT_EQ(log[1].systemPointer, SPTR_ARROW);
    EXPECT_EQ(log[1].clockMs, t0 + 500);
    EXPECT_EQ(log[2].resourceId, 852u);

    EXPECT_TRUE(WinDestroyPointer(refuse));
    EXPECT_FALSE(WinDestroyPointer(refuse));
    // A destroyed pointer can no longer be set.
    EXPECT_FALSE(WinSetPointer(HWND_DESKTOP, refuse));
    WinDestroyPointer(hand);
}

TEST_F(BitmapTest, APointerSetByAnotherThreadIsShownByTheQtThread) {
    TestMouseMove(owner, 5, 5);
    HPOINTER wait = WinQuerySysPointer(HWND_DESKTOP, SPTR_WAIT, FALSE);
    LoopThread worker([&] { WinSetPointer(HWND_DESKTOP, wait); });
    // The query and the log are checked before any pump: both already know the pointer that the
    // other thread set.
    EXPECT_EQ(WinQueryPointer(HWND_DESKTOP), wait);
    EXPECT_EQ(TestPointerLog().back().systemPointer, SPTR_WAIT);
    // The Qt cursor is looked at only after the pump, which gives the Qt thread its turn to show
    // the change.
    TestPump();
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
}

TEST_F(BitmapTest, TheSizingBorderShowsWhichWayItSizes) {
    ULONG flags = FCF_SIZEBORDER;
    HWND client = NULLHANDLE;
    HWND frame = WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &flags, "BitmapOwner", "", 0,
                                    NULLHANDLE, 20, &client);
    WinSetWindowPos(frame, HWND_TOP, 100, 100, 200, 100, SWP_MOVE | SWP_SIZE);
    // Moves the mouse to a point of the frame and returns the pointer that the move left behind.
    auto shown = [&](LONG x, LONG y) {
        TestMouseMove(frame, x, y);
        return WinQueryPointer(HWND_DESKTOP);
    };
    auto sys = [](LONG id) { return WinQuerySysPointer(HWND_DESKTOP, id, FALSE); };
    EXPECT_EQ(shown(1, 50), sys(SPTR_SIZEWE));
    EXPECT_EQ(shown(100, 98), sys(SPTR_SIZENS));
    // y counts upwards, so (198,1) is the bottom right corner of the 200 x 100 frame and sizes
    // along the northwest to southeast diagonal. (1,1) is the bottom left corner and takes the
    // other diagonal.
    EXPECT_EQ(shown(198, 1), sys(SPTR_SIZENWSE));
    EXPECT_EQ(shown(1, 1), sys(SPTR_SIZENESW));
    EXPECT_EQ(shown(100, 50), sys(SPTR_ARROW)); // off the border
    WinDestroyWindow(frame);
}

TEST_F(BitmapTest, AFrameTakesTheIconOfItsResourceId) {
    ASSERT_TRUE(RegisterPointerResource(10, PointerResource{{4, 3, kColours, kRows}, 0, 0, -1}));
    ULONG flags = FCF_SIZEBORDER | FCF_ICON;
    HWND client = NULLHANDLE;
    HWND frame =
        WinCreateStdWindow(HWND_DESKTOP, 0, &flags, "BitmapOwner", "", 0, NULLHANDLE, 10, &client);
    // The same flags with a number that has no pointer resource: the frame is still created, but
    // without an icon.
    HWND plain =
        WinCreateStdWindow(HWND_DESKTOP, 0, &flags, "BitmapOwner", "", 0, NULLHANDLE, 11, &client);
    ASSERT_NE(frame, NULLHANDLE);
    auto icon = static_cast<HPOINTER>(LONGFROMMR(WinSendMsg(frame, WM_QUERYICON, 0, 0)));
    ASSERT_NE(icon, 0u);
    EXPECT_FALSE(WidgetOf(frame)->windowIcon().isNull()); // what task bars show
    EXPECT_TRUE(WidgetOf(plain)->windowIcon().isNull());
    RECTL box{0, 0, 4, 3};
    HPS hps = WinGetPS(owner);
    EXPECT_TRUE(WinDrawPointer(hps, 0, 0, icon, DP_NORMAL));
    WinReleasePS(hps);
    // Drawn at (0,0), the icon is 3 high and its top row lies at y 2, which is yTop - 1. The first
    // digit of "0012" is red.
    EXPECT_EQ(TestWindowPixel(owner, box.xLeft, box.yTop - 1), static_cast<LONG>(kRed));
    EXPECT_EQ(LONGFROMMR(WinSendMsg(plain, WM_QUERYICON, 0, 0)), 0u);
    WinDestroyWindow(frame);
    WinDestroyWindow(plain);
    EXPECT_FALSE(WinDestroyPointer(icon)); // it went with its frame
}

} // namespace
