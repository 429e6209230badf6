// Bitmaps and pointers from the resource registry: drawn where PM
// coordinates say, stretched, shown on bitmap buttons; system and loaded
// pointers set and logged, chosen by an owner through WM_CONTROLPOINTER.
#include "platform/pm/controls.h"
#include "platform/pm/pmbitmap.h"
#include "platform/pm/pmgpi.h"
#include "platform/pm/resources.h"
#include "platform/pm/testdesk.h"
#include "tests/platform/pm/pm_fixture.h"

#include <cstdint>
#include <vector>

namespace {

constexpr std::uint32_t R = 0xFFFF0000, G = 0xFF00FF00, B = 0xFF0000FF, W = 0xFFFFFFFF;
// Two rows, the top one first: red green, blue white (each two pixels wide).
const std::uint32_t kPicture[] = {R, R, G, G, B, B, W, W};
std::vector<std::uint32_t> g_green(20 * 10, G);
const std::uint32_t kPointer[] = {R, G, B, W};

HPOINTER g_chosen = 0;
HBITMAP g_bitmap = 0;
bool g_stretch = false;

MRESULT EXPENTRY Canvas(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_PAINT: {
        HPS hps = WinBeginPaint(hwnd, NULLHANDLE, nullptr);
        GpiCreateLogColorTable(hps, 0, LCOLF_RGB, 0, 0, nullptr);
        RECTL all;
        WinQueryWindowRect(hwnd, &all);
        WinFillRect(hps, &all, 0x000000);
        if (g_stretch) {
            RECTL into{10, 10, 18, 14};
            WinDrawBitmap(hps, g_bitmap, nullptr, reinterpret_cast<const POINTL*>(&into), 0, 0,
                          DBM_STRETCH);
        } else {
            POINTL at{10, 10};
            WinDrawBitmap(hps, g_bitmap, nullptr, &at, 0, 0, DBM_NORMAL);
        }
        WinEndPaint(hps);
        return nullptr;
    }
    case WM_CONTROLPOINTER: return g_chosen ? MRFROMLONG(g_chosen) : mp2;
    default: return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

class BitmapTest : public PmTest {
  protected:
    void SetUp() override {
        PmTest::SetUp();
        PmRegisterBitmap(7, 4, 2, kPicture);
        PmRegisterBitmap(250, 20, 10, g_green.data());
        PmRegisterPointer(852, 2, 2, 0, 1, kPointer);
        ASSERT_TRUE(WinRegisterClass(hab, "Canvas", Canvas, 0, 0));
        g_chosen = 0;
        g_stretch = false;
        TestClearLogs();
    }
};

TEST_F(BitmapTest, BitmapsDrawWherePmCoordinatesSay) {
    g_bitmap = GpiLoadBitmap(NULLHANDLE, 0, 7, 0, 0);
    ASSERT_NE(g_bitmap, 0u);
    BITMAPINFOHEADER info;
    ASSERT_TRUE(GpiQueryBitmapParameters(g_bitmap, &info));
    EXPECT_EQ(info.cx, 4);
    EXPECT_EQ(info.cy, 2);
    HWND canvas = WinCreateWindow(HWND_DESKTOP, "Canvas", "", WS_VISIBLE, 0, 0, 40, 40, 0, HWND_TOP,
                                  1, nullptr, nullptr);
    // The image's top row is the upper one on screen.
    EXPECT_EQ(TestWindowPixel(canvas, 10, 11), 0xFF0000);
    EXPECT_EQ(TestWindowPixel(canvas, 12, 11), 0x00FF00);
    EXPECT_EQ(TestWindowPixel(canvas, 10, 10), 0x0000FF);
    EXPECT_EQ(TestWindowPixel(canvas, 13, 10), 0xFFFFFF);
    EXPECT_EQ(TestWindowPixel(canvas, 14, 10), 0x000000);
    g_stretch = true;
    WinInvalidateRect(canvas, nullptr, FALSE);
    EXPECT_EQ(TestWindowPixel(canvas, 11, 13), 0xFF0000);
    EXPECT_EQ(TestWindowPixel(canvas, 16, 10), 0xFFFFFF);
    EXPECT_TRUE(GpiDeleteBitmap(g_bitmap));
    EXPECT_FALSE(GpiQueryBitmapParameters(g_bitmap, &info));
    EXPECT_EQ(GpiLoadBitmap(NULLHANDLE, 0, 99, 0, 0), 0u);
    WinDestroyWindow(canvas);
}

TEST_F(BitmapTest, ABitmapButtonShowsItsBitmap) {
    HWND owner = WinCreateWindow(HWND_DESKTOP, "Canvas", "", WS_VISIBLE, 0, 0, 100, 100, 0,
                                 HWND_TOP, 1, nullptr, nullptr);
    HWND button = WinCreateWindow(owner, WC_BUTTON, "#250", WS_VISIBLE | BS_PUSHBUTTON | BS_BITMAP,
                                  10, 10, 40, 30, owner, HWND_TOP, 5, nullptr, nullptr);
    EXPECT_EQ(TestWindowPixel(button, 20, 15), 0x00FF00);
    EXPECT_NE(TestWindowPixel(button, 2, 2), 0x00FF00);
    WinDestroyWindow(owner);
}

TEST_F(BitmapTest, PointersAreSetLoggedAndChosenByTheOwner) {
    HPOINTER wait = WinQuerySysPointer(HWND_DESKTOP, SPTR_WAIT, FALSE);
    ASSERT_NE(wait, 0u);
    EXPECT_EQ(WinQuerySysPointer(HWND_DESKTOP, SPTR_WAIT, FALSE), wait);
    EXPECT_FALSE(WinDestroyPointer(wait));
    HPOINTER own = WinLoadPointer(HWND_DESKTOP, 0, 852);
    ASSERT_NE(own, 0u);
    EXPECT_EQ(WinLoadPointer(HWND_DESKTOP, 0, 853), 0u);
    EXPECT_TRUE(WinSetPointer(HWND_DESKTOP, wait));
    EXPECT_TRUE(WinSetPointer(HWND_DESKTOP, own));
    EXPECT_EQ(WinQueryPointer(HWND_DESKTOP), own);
    // A window with an owner: its mouse moves ask the owner for the pointer.
    HWND owner = WinCreateWindow(HWND_DESKTOP, "Canvas", "", WS_VISIBLE, 0, 0, 100, 100, 0,
                                 HWND_TOP, 1, nullptr, nullptr);
    HWND label = WinCreateWindow(owner, "Canvas", "", WS_VISIBLE, 0, 0, 50, 50, owner, HWND_TOP, 2,
                                 nullptr, nullptr);
    TestMouseMove(label, 5, 5);
    g_chosen = wait;
    TestMouseMove(label, 6, 6);
    auto log = TestPointerLog();
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[0].systemPointer, SPTR_WAIT);
    EXPECT_EQ(log[1].resourceId, 852u);
    EXPECT_EQ(log[2].systemPointer, SPTR_ARROW);
    EXPECT_EQ(log[3].pointer, wait);
    EXPECT_TRUE(WinDestroyPointer(own));
    EXPECT_FALSE(WinSetPointer(HWND_DESKTOP, own));
    WinDestroyWindow(owner);
}

} // namespace
