// The spiral activity indicator on the stepped clock: one frame per tick of
// its TID_CLOCK timer in the order 0, 1, 2, 3, 0, ..., standing still (and
// repainting the last frame) when the timer stops, drawn only in the lower
// left 20 x 20 pixels of a larger window.
#include "platform/dos/clock.h"
#include "platform/pm/pmgpi.h"
#include "platform/pm/resources.h"
#include "platform/pm/testdesk.h"
#include "resources/mp3dlg.h"
#include "resources/program_resources.h"
#include "tests/platform/pm/pm_fixture.h"
#include "ui/controls/spiral.h"

#include <vector>

namespace {

constexpr ULONG kPeriod = 50;

MRESULT EXPENTRY PlainProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

class SpiralTest : public PmTest {
  protected:
    void SetUp() override {
        PmTest::SetUp();
        ClockUseStepped();
        ASSERT_TRUE(RegisterProgramResources());
        ASSERT_TRUE(RegisterSpiralClass(hab));
        ASSERT_TRUE(WinRegisterClass(hab, "SpiralParent", PlainProc, 0, 0));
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

} // namespace
