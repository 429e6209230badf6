// The spiral activity indicator on the stepped clock: one frame per tick of
// its TID_CLOCK timer in the order 0, 1, 2, 3, 0, ..., standing still (and
// repainting the last frame) when the timer stops, drawn only in the lower
// left 20 x 20 pixels of a larger window, whose rest shows the player bar
// beneath it.
#include "platform/dos/clock.h"
#include "platform/pm/pmgpi.h"
#include "platform/pm/resources.h"
#include "platform/pm/testdesk.h"
#include "resources/mp3dlg.h"
#include "resources/program_resources.h"
#include "tests/platform/pm/pm_fixture.h"
#include "ui/controls/spiral.h"
#include "ui/controls/three_d.h"

#include <vector>

namespace {

constexpr ULONG kPeriod = 50;

MRESULT EXPENTRY PlainProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// A player bar's client: pale grey wherever it paints.
MRESULT EXPENTRY GreyProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg != WM_PAINT)
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    RECTL rect;
    HPS hps = WinBeginPaint(hwnd, NULLHANDLE, nullptr);
    WinQueryWindowRect(hwnd, &rect);
    WinFillRect(hps, &rect, CLR_PALEGRAY);
    WinEndPaint(hps);
    return nullptr;
}

class SpiralTest : public PmTest {
  protected:
    void SetUp() override {
        PmTest::SetUp();
        ClockUseStepped();
        ASSERT_TRUE(RegisterProgramResources());
        ASSERT_TRUE(RegisterSpiralClass(hab));
        ASSERT_TRUE(WinRegisterClass(hab, "SpiralParent", PlainProc, 0, 0));
        ASSERT_TRUE(WinRegisterClass(hab, "SpiralBar", GreyProc, 0, 0));
        ASSERT_TRUE(Register3DControls(hab));
        parent = WinCreateWindow(HWND_DESKTOP, "SpiralParent", "", WS_VISIBLE, 0, 0, 120, 60, 0,
                                 HWND_TOP, 1, nullptr, nullptr);
        ASSERT_TRUE(PmFindBitmap(IDB_SPIRAL_STRIP, &strip));
        ASSERT_EQ(strip.cx, 80);
        ASSERT_EQ(strip.cy, 20);
    }
    void TearDown() override {
        WinDestroyWindow(parent);
        ClockUseReal();
        PmTest::TearDown();
    }

    HWND MakeSpiral(LONG cx, LONG cy) {
        HWND s = WinCreateWindow(parent, WC_SPIRAL, nullptr, WS_VISIBLE, 10, 5, cx, cy, parent,
                                 HWND_TOP, ID_SPIRAL, nullptr, nullptr);
        TestPump();
        return s;
    }
    // Pixel (x, y) of frame k of the strip, y counted from the bottom.
    LONG StripPixel(int k, LONG x, LONG y) const {
        return static_cast<LONG>(strip.pixels[(19 - y) * strip.cx + k * 20 + x] & 0xFFFFFF);
    }
    // The frame the window shows in its lower left corner, -1 for none.
    int FrameShown(HWND s) const {
        std::vector<LONG> shown;
        for (LONG y = 0; y < 20; ++y)
            for (LONG x = 0; x < 20; ++x)
                shown.push_back(TestWindowPixel(s, x, y));
        for (int k = 0; k < 4; ++k) {
            bool same = true;
            for (LONG y = 0; y < 20 && same; ++y)
                for (LONG x = 0; x < 20 && same; ++x)
                    same = shown[static_cast<std::size_t>(y * 20 + x)] == StripPixel(k, x, y);
            if (same)
                return k;
        }
        return -1;
    }
    std::vector<int> Ticks(HWND s, int count) {
        std::vector<int> frames;
        for (int i = 0; i < count; ++i) {
            TestStepClock(kPeriod);
            frames.push_back(FrameShown(s));
        }
        return frames;
    }

    HWND parent{NULLHANDLE};
    ImageResource strip;
};

TEST_F(SpiralTest, FramesOfTheStripDifferFromEachOther) {
    for (int a = 0; a < 4; ++a)
        for (int b = a + 1; b < 4; ++b) {
            int differ = 0;
            for (LONG y = 0; y < 20; ++y)
                for (LONG x = 0; x < 20; ++x)
                    differ += StripPixel(a, x, y) != StripPixel(b, x, y);
            EXPECT_GT(differ, 20) << a << " and " << b;
        }
}

TEST_F(SpiralTest, EachTickShowsTheNextFrame) {
    HWND s = MakeSpiral(22, 22);
    ASSERT_NE(s, NULLHANDLE);
    EXPECT_EQ(FrameShown(s), 0);
    ASSERT_EQ(WinStartTimer(hab, s, TID_CLOCK, kPeriod), TID_CLOCK);
    // The first tick shows frame 0 again, the fifth frame 0 once more.
    EXPECT_EQ(Ticks(s, 9), (std::vector<int>{0, 1, 2, 3, 0, 1, 2, 3, 0}));
    WinStopTimer(hab, s, TID_CLOCK);
}

TEST_F(SpiralTest, OtherTimersDoNotTurnIt) {
    HWND s = MakeSpiral(20, 20);
    WinStartTimer(hab, s, TID_CLOCK, kPeriod);
    Ticks(s, 2);
    WinStopTimer(hab, s, TID_CLOCK);
    WinStartTimer(hab, s, TID_STATUS, kPeriod);
    EXPECT_EQ(Ticks(s, 3), (std::vector<int>{1, 1, 1}));
}

TEST_F(SpiralTest, StandsStillWhenStoppedAndGoesOnWhenRestarted) {
    HWND s = MakeSpiral(20, 20);
    WinStartTimer(hab, s, TID_CLOCK, kPeriod);
    EXPECT_EQ(Ticks(s, 3), (std::vector<int>{0, 1, 2}));
    WinStopTimer(hab, s, TID_CLOCK);
    TestStepClock(1000);
    WinInvalidateRect(s, nullptr, FALSE);
    TestPump();
    EXPECT_EQ(FrameShown(s), 2);
    // The counter is never reset: a new start continues with frame 3.
    WinStartTimer(hab, s, TID_CLOCK, kPeriod);
    EXPECT_EQ(Ticks(s, 2), (std::vector<int>{3, 0}));
}

TEST_F(SpiralTest, ALargerWindowShowsTheFrameInItsLowerLeftCornerOnly) {
    HWND s = MakeSpiral(40, 30);
    auto outside = [&] {
        std::vector<LONG> pixels;
        for (LONG y = 0; y < 30; ++y)
            for (LONG x = 0; x < 40; ++x)
                if (x >= 20 || y >= 20)
                    pixels.push_back(TestWindowPixel(s, x, y));
        return pixels;
    };
    std::vector<LONG> before = outside();
    WinStartTimer(hab, s, TID_CLOCK, kPeriod);
    EXPECT_EQ(Ticks(s, 2), (std::vector<int>{0, 1}));
    // Nothing of the strip is stretched into the rest of the window.
    EXPECT_EQ(outside(), before);
}

TEST_F(SpiralTest, OnThePlayerBarItsTopRowsAndRightColumnsShowTheBar) {
    // As the main window has it: a client painted pale grey, the etched 3DF
    // bar 28 high at the bottom of the z-order, the 22 x 22 spiral at (280, 5)
    // above it, so the bar's top edge (white, then shadow) crosses y 26 and 27.
    HWND client = WinCreateWindow(HWND_DESKTOP, "SpiralBar", "", WS_VISIBLE, 0, 100, 400, 40, 0,
                                  HWND_TOP, 2, nullptr, nullptr);
    ASSERT_NE(client, NULLHANDLE);
    WinCreateWindow(client, WC_3DFRAME, "", WS_VISIBLE, 0, 0, 400, 28, client, HWND_BOTTOM, 1024,
                    nullptr, nullptr);
    HWND s = WinCreateWindow(client, WC_SPIRAL, nullptr, WS_VISIBLE, 280, 5, 22, 22, client,
                             HWND_TOP, ID_SPIRAL, nullptr, nullptr);
    ASSERT_NE(s, NULLHANDLE);
    TestPump();
    ASSERT_EQ(TestWindowPixel(client, 270, 26), 0xFFFFFF); // the bar's etched edge
    ASSERT_EQ(TestWindowPixel(client, 270, 25), 0xCCCCCC);
    // Around the frame (y 25 and 26, x 300 and 301 of the client) each pixel
    // is the bar's pixel of its row beside the spiral; the bar's grey rows
    // are pale grey there, not white.
    auto expectBarAround = [&](const char* when) {
        TestPump();
        EXPECT_GE(FrameShown(s), 0) << when;
        for (LONG y = 5; y < 27; ++y) {
            LONG beside = TestWindowPixel(client, 270, y);
            for (LONG x = 280; x < 302; ++x) {
                if (x < 300 && y < 25)
                    continue;
                EXPECT_EQ(TestWindowPixel(client, x, y), beside) << when << " at " << x << "," << y;
                if (y < 26) {
                    EXPECT_EQ(TestWindowPixel(client, x, y), 0xCCCCCC)
                        << when << " at " << x << "," << y;
                }
            }
        }
    };
    expectBarAround("idle");
    WinStartTimer(hab, s, TID_CLOCK, kPeriod);
    Ticks(s, 3);
    expectBarAround("running");
    WinStopTimer(hab, s, TID_CLOCK);
    WinInvalidateRect(s, nullptr, FALSE);
    expectBarAround("repainted while stopped");
    WinDestroyWindow(client);
}

} // namespace
