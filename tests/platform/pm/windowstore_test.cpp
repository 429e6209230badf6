// The window-position store: a frame's place and size come back from the
// user profile; nothing stored, or something that is no position, changes
// nothing; a place beyond the screen comes back onto it.
#include "platform/pm/frame.h"
#include "platform/pm/windowstore.h"
#include "platform/shell/prf.h"
#include "tests/platform/pm/pm_fixture.h"

#include <filesystem>

namespace {

// Every message goes to the default procedure; the frame needs a registered class for its client,
// and the tests look only at the frame.
MRESULT EXPENTRY ClientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// Gives each test a new hidden frame at 30,40 sized 300 by 200. Tests move it with Place, store or
// restore it, and compare what Pos reads back.
class WindowStoreTest : public PmTest {
  protected:
    void SetUp() override {
        PmTest::SetUp();
        ASSERT_TRUE(WinRegisterClass(hab, "StoreClient", ClientProc, 0, 0));
        ULONG flags = FCF_SIZEBORDER;
        HWND client = NULLHANDLE;
        frame = WinCreateStdWindow(HWND_DESKTOP, 0, &flags, "StoreClient", "", 0, NULLHANDLE, 10,
                                   &client);
        ASSERT_NE(frame, NULLHANDLE);
        Place(30, 40, 300, 200);
    }
    void TearDown() override {
        // The frame goes before the base tear-down, the reverse of the order in SetUp.
        WinDestroyWindow(frame);
        PmTest::TearDown();
    }
    void Place(LONG x, LONG y, LONG cx, LONG cy) {
        // Without SWP_ZORDER the 0 for the window behind is ignored, and without SWP_SHOW the
        // frame stays hidden.
        WinSetWindowPos(frame, 0, x, y, cx, cy, SWP_MOVE | SWP_SIZE);
    }
    SWP Pos() {
        SWP swp;
        WinQueryWindowPos(frame, &swp);
        return swp;
    }
    HWND frame{NULLHANDLE};
};

TEST_F(WindowStoreTest, ThePlaceAndSizeComeBackFromTheUserProfile) {
    EXPECT_FALSE(WinRestoreWindowPos("Tarvine", "Main", frame)); // nothing stored yet
    EXPECT_EQ(Pos().cx, 300);
    ASSERT_TRUE(WinStoreWindowPos("Tarvine", "Main", frame));
    EXPECT_TRUE(std::filesystem::exists(UserProfilePath()));
    // Moves the frame away, so that 30,40 can only come back from the store.
    Place(5, 6, 100, 50);
    ASSERT_TRUE(WinRestoreWindowPos("Tarvine", "Main", frame));
    SWP swp = Pos();
    EXPECT_EQ(swp.x, 30);
    EXPECT_EQ(swp.y, 40);
    EXPECT_EQ(swp.cx, 300);
    EXPECT_EQ(swp.cy, 200);
    EXPECT_FALSE(WinIsWindowVisible(frame)); // restoring does not show it
    EXPECT_FALSE(WinRestoreWindowPos("Tarvine", "Other", frame));
    EXPECT_FALSE(WinStoreWindowPos("Tarvine", "Main", 0));
}

TEST_F(WindowStoreTest, WhatIsNoPositionChangesNothingAndFarPlacesComeOnScreen) {
    ASSERT_TRUE(PrfWriteProfileData(HINI_USERPROFILE, "Tarvine", "Main", "abc", 3));
    EXPECT_FALSE(WinRestoreWindowPos("Tarvine", "Main", frame));
    EXPECT_EQ(Pos().x, 30);

    // Far right and far below the screen: y counts upwards from the bottom edge.
    Place(20000, -9000, 300, 200);
    ASSERT_TRUE(WinStoreWindowPos("Tarvine", "Main", frame));
    Place(30, 40, 300, 200);
    ASSERT_TRUE(WinRestoreWindowPos("Tarvine", "Main", frame));
    SWP screen;
    WinQueryWindowPos(HWND_DESKTOP, &screen);
    SWP swp = Pos();
    // The frame's middle may not lie beyond the right edge, and its bottom edge may not lie below
    // the screen. The size must survive the move.
    EXPECT_LE(swp.x + swp.cx / 2, screen.cx);
    EXPECT_GE(swp.y, 0);
    EXPECT_EQ(swp.cx, 300);
}

} // namespace
