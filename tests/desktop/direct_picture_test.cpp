// Pictures blitted into a window of the layer on a real X server reach the
// screen whole and in their own colours, and stay there when the window is
// covered and uncovered: the X server's copy and Qt's own must both hold
// the last picture.
#include "platform/pm/bitmap.h"
#include "platform/pm/pmgpi.h"
#include "platform/pm/resources.h"
#include "tests/desktop/x_desk.h"
#include "tests/desktop/x_session.h"
#include "tests/platform/pm/pm_fixture.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <memory>
#include <thread>

namespace {

constexpr ULONG kPatternA = 9001;
constexpr ULONG kPatternB = 9002;
constexpr LONG kSide = 20;
constexpr LONG kWidth = 120;
constexpr LONG kHeight = 60;

MRESULT EXPENTRY BlueProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg != WM_PAINT)
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    RECTL rect;
    HPS hps = WinBeginPaint(hwnd, NULLHANDLE, nullptr);
    GpiCreateLogColorTable(hps, 0, LCOLF_RGB, 0, 0, nullptr);
    WinQueryWindowRect(hwnd, &rect);
    WinFillRect(hps, &rect, 0x204080);
    WinEndPaint(hps);
    return nullptr;
}

// Every pixel differs from its neighbours: a swapped channel, a shifted
// row or a clipped column shows.
std::array<std::uint32_t, kSide * kSide> Pattern(bool second) {
    std::array<std::uint32_t, kSide * kSide> pixels{};
    for (std::uint32_t y = 0; y < kSide; ++y)
        for (std::uint32_t x = 0; x < kSide; ++x) {
            std::uint32_t r = second ? 250 - x * 12 : x * 12 + 5;
            std::uint32_t g = y * 12 + 3;
            std::uint32_t b = second ? (x + y) * 6 : 240 - (x + y) * 6;
            pixels[y * kSide + x] = 0xFF000000u | r << 16 | g << 8 | b;
        }
    return pixels;
}

class DirectPicture : public PmTest {
  protected:
    void SetUp() override {
        session_ = std::make_unique<XSession>(false, MakeTempDir("x"));
        ASSERT_TRUE(session_->Ok()) << session_->Error();
        setenv("DISPLAY", session_->DisplayName().c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        desk_ = std::make_unique<XDesk>(session_->DisplayName());
        PmTest::SetUp();
        patternA_ = Pattern(false);
        patternB_ = Pattern(true);
        PmRegisterBitmap(kPatternA, kSide, kSide, patternA_.data());
        PmRegisterBitmap(kPatternB, kSide, kSide, patternB_.data());
        ASSERT_TRUE(WinRegisterClass(hab, "DirectBlue", BlueProc, 0, 0));
        window_ = WinCreateWindow(HWND_DESKTOP, "DirectBlue", "Direct", WS_VISIBLE, 100, 400,
                                  kWidth, kHeight, 0, HWND_TOP, 1, nullptr, nullptr);
        ASSERT_NE(window_, NULLHANDLE);
        ASSERT_TRUE(PumpUntil([&] {
            shown_ = desk_->Mapped("Direct");
            return shown_ && desk_->Grab(shown_->x, shown_->y, kWidth, kHeight).Count(0x204080) ==
                                 kWidth * kHeight;
        })) << "the window was not shown in its colour";
    }
    void TearDown() override {
        if (window_)
            WinDestroyWindow(window_);
        PmTest::TearDown();
    }

    // Runs the layer's loop until the condition holds (true) or 10 s pass.
    bool PumpUntil(const std::function<bool()>& condition) {
        auto end = std::chrono::steady_clock::now() + 10s;
        while (std::chrono::steady_clock::now() < end) {
            Pump();
            if (condition())
                return true;
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }

    // Copies the pattern into the window with its lower left corner at
    // (10, 10), as PM counts.
    void Blit(ULONG id) {
        HPS hps = WinGetPS(window_);
        HBITMAP bitmap = GpiLoadBitmap(hps, NULLHANDLE, id, 0, 0);
        ASSERT_NE(bitmap, 0u);
        std::array<POINTL, 4> points{{{10, 10}, {10 + kSide, 10 + kSide}, {0, 0}, {kSide, kSide}}};
        EXPECT_EQ(GpiWCBitBlt(hps, bitmap, 4, points.data(), ROP_SRCCOPY, BBO_IGNORE), GPI_OK);
        GpiDeleteBitmap(bitmap);
        WinReleasePS(hps);
    }

    // The part of the screen where the blit puts the pattern.
    XPicture Area() {
        return desk_->Grab(shown_->x + 10, shown_->y + kHeight - 10 - kSide, kSide, kSide);
    }
    // Pixels of that part unlike the pattern.
    int Unlike(const std::array<std::uint32_t, kSide * kSide>& pattern) {
        XPicture picture = Area();
        int unlike = 0;
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x)
                unlike += picture.At(x, y) != (pattern[y * kSide + x] & 0xFFFFFF);
        return unlike;
    }

    // Covers the window with another of the layer's and takes it away.
    void CoverAndUncover() {
        HWND cover = WinCreateWindow(HWND_DESKTOP, "DirectBlue", "Cover", WS_VISIBLE, 90, 390,
                                     kWidth + 20, kHeight + 20, 0, HWND_TOP, 2, nullptr, nullptr);
        ASSERT_NE(cover, NULLHANDLE);
        ASSERT_TRUE(PumpUntil([&] { return desk_->Mapped("Cover").has_value(); }));
        ASSERT_TRUE(PumpUntil([&] { return Area().Count(0x204080) == kSide * kSide; }))
            << "the cover never lay over the picture";
        WinDestroyWindow(cover);
        ASSERT_TRUE(PumpUntil([&] { return !desk_->Mapped("Cover"); }));
    }

    std::unique_ptr<XSession> session_;
    std::unique_ptr<XDesk> desk_;
    std::array<std::uint32_t, kSide * kSide> patternA_{}, patternB_{};
    HWND window_{NULLHANDLE};
    std::optional<XWindowInfo> shown_;
};

TEST_F(DirectPicture, ABlitReachesTheScreenAndOutlivesACover) {
    Blit(kPatternA);
    int unlike = -1;
    EXPECT_TRUE(PumpUntil([&] { return (unlike = Unlike(patternA_)) == 0; }))
        << unlike << " pixels unlike the first picture";
    CoverAndUncover();
    EXPECT_TRUE(PumpUntil([&] { return (unlike = Unlike(patternA_)) == 0; }))
        << unlike << " pixels unlike the first picture once uncovered";

    // The second picture replaces the first on the screen and in every copy
    // an uncovered window is shown from.
    Blit(kPatternB);
    EXPECT_TRUE(PumpUntil([&] { return (unlike = Unlike(patternB_)) == 0; }))
        << unlike << " pixels unlike the second picture";
    CoverAndUncover();
    EXPECT_TRUE(PumpUntil([&] { return (unlike = Unlike(patternB_)) == 0; }))
        << unlike << " pixels unlike the second picture once uncovered";
}

} // namespace
