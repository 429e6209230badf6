// The product information dialog as the user meets it: at start-up it closes
// itself two seconds (layer clock) after it is shown; opened later it stays
// until button 1 or 2 clicks in it, a key, or Close from its system menu.
#include "core/app_state.h"
#include "platform/dos/clock.h"
#include "platform/pm/controls.h"
#include "platform/pm/dialog.h"
#include "platform/pm/frame.h"
#include "platform/pm/testdesk.h"
#include "platform/pm/testdesk_dialog.h"
#include "platform/pm/testdesk_menu.h"
#include "resources/mp3dlg.h"
#include "tests/platform/pm/pm_fixture.h"
#include "ui/main/product_info_dialog.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

namespace {

// Runs the product dialog on a clock that stands still unless a test moves it, so elapsed time can
// be checked as a difference of ClockNowMs. RunProductInfoDialog returns only once the dialog has
// ended, so whatever should happen inside it is queued beforehand or, for the clock at start-up,
// done by a second thread. appState.startupDone picks the behaviour under test: 0 for the dialog
// that closes itself, 1 for the one that waits for input.
class ProductInfoTest : public PmTest {
  protected:
    void SetUp() override {
        PmTest::SetUp();
        ClockUseStepped();
        TestClearDialogActions();
        RegisterProductInfoDialog();
        ResetAppState();
        // Set after ResetAppState so that the reset cannot undo it; the centring test computes its
        // expected position from these two fields.
        appState.screenWidth = WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN);
        appState.screenHeight = WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN);
    }
    void TearDown() override {
        TestClearDialogActions();
        ResetAppState();
        ClockUseReal();
        PmTest::TearDown();
    }
};

TEST_F(ProductInfoTest, AtStartUpItClosesItselfTwoSecondsAfterItIsShown) {
    appState.startupDone = 0;
    // Moves the clock in steps of 100 ms whenever someone sleeps on it,
    // until the dialog has returned.
    std::atomic<bool> returned{false};
    // This thread is held inside RunProductInfoDialog, so another one has to move the clock. The
    // 20 second limit is real time, not time on the stepped clock.
    std::thread stepper([&] {
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!returned && std::chrono::steady_clock::now() < until) {
            // Time moves only while someone waits on the clock, so slow window creation adds
            // nothing to the measured interval.
            if (ClockSleeperCount() > 0)
                ClockAdvance(100);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    std::uint64_t shown = ClockNowMs();
    ULONG result = RunProductInfoDialog(HWND_DESKTOP);
    std::uint64_t closed = ClockNowMs();
    // Must come before the join, which would otherwise last until the stepper's real-time limit.
    returned = true;
    stepper.join();
    EXPECT_EQ(result, DID_OK);
    EXPECT_GE(closed - shown, 2000u);
    // The clock moves in steps of 100 ms, so 2000 and 2100 pass and 2200 fails: one late step is
    // tolerated.
    EXPECT_LT(closed - shown, 2200u);
    EXPECT_EQ(TestFindDialog(ID_PRODUCT_INFO_DIALOG), NULLHANDLE);
}

TEST_F(ProductInfoTest, OnceStartedItShowsTheProductCentredAndStaysUntilAskedToClose) {
    appState.startupDone = 1;
    bool checked = false;
    // Runs while the dialog is up, inside the call below, so capturing the locals by reference
    // works.
    TestQueueDialogAction(ID_PRODUCT_INFO_DIALOG, [&](HWND dialog) {
        EXPECT_EQ(TestWindowText(dialog), "Product Information");
        SWP pos;
        WinQueryWindowPos(dialog, &pos);
        EXPECT_EQ(pos.x, (appState.screenWidth - pos.cx) / 2);
        EXPECT_EQ(pos.y, (appState.screenHeight - pos.cy) / 2);
        EXPECT_EQ(TestWindowText(WinWindowFromID(dialog, ID_PRODUCT_NAME)), "Tarvine");
        EXPECT_EQ(TestWindowText(WinWindowFromID(dialog, ID_PRODUCT_VERSION)), "Ver 0.8R");
        // The dialog returns DID_OK for a click or a key, yet no OK button may be seen.
        EXPECT_FALSE(WinIsWindowVisible(WinWindowFromID(dialog, DID_OK)));
        EXPECT_NE(WinWindowFromID(dialog, FID_TITLEBAR), NULLHANDLE);

        // Well past the 2000 ms of the start-up case, so a dialog that still closed itself would
        // be gone by the next check.
        TestStepClock(5000);
        EXPECT_EQ(TestFindDialog(ID_PRODUCT_INFO_DIALOG), dialog);
        TestClick(dialog, pos.cx / 2, pos.cy / 3, 3); // button 3 does nothing
        TestPump();
        EXPECT_EQ(TestFindDialog(ID_PRODUCT_INFO_DIALOG), dialog);
        // Set before the click that ends the dialog; it proves that the expectations above were
        // reached at all.
        checked = true;
        TestClick(dialog, pos.cx / 2, pos.cy / 3, 1);
    });
    std::uint64_t shown = ClockNowMs();
    EXPECT_EQ(RunProductInfoDialog(HWND_DESKTOP), DID_OK);
    EXPECT_TRUE(checked);
    EXPECT_EQ(ClockNowMs() - shown, 5000u); // only the script's step: no wait of its own
}

TEST_F(ProductInfoTest, OnceStartedAClickAKeyOrCloseEndsItAtOnce) {
    appState.startupDone = 1;
    struct Case {
        const char* name;
        std::function<void(HWND)> act;
    };
    auto clickWith = [](int button) {
        // The button is captured by value because clickWith has returned long before the case
        // runs.
        return [button](HWND dialog) {
            SWP pos;
            WinQueryWindowPos(dialog, &pos);
            TestClick(dialog, 30, pos.cy / 3, button);
        };
    };
    const Case cases[] = {
        {"button 1", clickWith(1)},
        {"button 2", clickWith(2)},
        {"key", [](HWND dialog) { TestPressKey(dialog, VK_SPACE); }},
        {"letter", [](HWND dialog) { TestPressKey(dialog, 'Q'); }},
        {"system menu Close",
         [](HWND dialog) { TestDoubleClick(WinWindowFromID(dialog, FID_SYSMENU), 4, 4); }},
        {"Close picked from the system menu, which keeps only Move and Close",
         [](HWND dialog) {
             HWND systemMenu = WinWindowFromID(dialog, FID_SYSMENU);
             std::vector<USHORT> ids;
             // The commands sit in the submenu of the system menu's first item, not in the system
             // menu itself.
             for (const TestMenuItem& item : TestMenuItems(TestMenuItems(systemMenu)[0].submenu))
                 ids.push_back(item.id);
             // Comparing whole vectors checks order and number too, so an extra command left in
             // the menu fails the case.
             EXPECT_EQ(ids, (std::vector<USHORT>{SC_MOVE, 0, SC_CLOSE}));
             TestPickMenuItem(systemMenu, SC_CLOSE);
         }},
    };
    for (const Case& c : cases) {
        bool acted = false;
        TestQueueDialogAction(ID_PRODUCT_INFO_DIALOG, [&](HWND dialog) {
            acted = true;
            c.act(dialog);
        });
        // A fallback ends the dialog if the action did not: the result
        // then tells the case failed.
        TestSetDialogFallback(ID_PRODUCT_INFO_DIALOG,
                              [](HWND dialog) { WinDismissDlg(dialog, DID_CANCEL); });
        std::uint64_t shown = ClockNowMs();
        EXPECT_EQ(RunProductInfoDialog(HWND_DESKTOP), DID_OK) << c.name;
        EXPECT_TRUE(acted) << c.name;
        // Nobody advances the clock here, so an equal time means that the dialog closed without
        // needing any wait.
        EXPECT_EQ(ClockNowMs(), shown) << c.name;
        // Keeps anything still queued by this case from acting on the next case's dialog.
        TestClearDialogActions();
    }
}

TEST_F(ProductInfoTest, FromTheMenuItIsOwnedByTheClientWhichWaitsDisabled) {
    appState.startupDone = 1;
    HWND client = WinCreateWindow(HWND_DESKTOP, WC_STATIC, "", WS_VISIBLE, 0, 0, 100, 20, 0,
                                  HWND_TOP, 1, nullptr, nullptr);
    bool seen = false;
    TestQueueDialogAction(ID_PRODUCT_INFO_DIALOG, [&](HWND dialog) {
        seen = true;
        // Owner and parent differ: the client is the window disabled meanwhile, while the desktop
        // as parent keeps the dialog from being clipped to the client.
        EXPECT_EQ(WinQueryWindow(dialog, QW_OWNER), client);
        EXPECT_EQ(WinQueryWindow(dialog, QW_PARENT), HWND_DESKTOP);
        EXPECT_FALSE(WinIsWindowEnabled(client));
        // Escape conventionally cancels a dialog; here it has to give DID_OK like the other keys.
        TestPressKey(dialog, VK_ESC);
    });
    EXPECT_EQ(RunProductInfoDialog(client), DID_OK);
    EXPECT_TRUE(seen);
    EXPECT_TRUE(WinIsWindowEnabled(client));
    WinDestroyWindow(client);
}

} // namespace
