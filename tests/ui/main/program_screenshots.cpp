// Starts Tarvine itself in a temporary program folder, with the example
// list and the real engine (silent) beside it, and saves what it shows as
// PNG files: the thin player bar as it first opens, the bar enlarged, the
// product information dialog, the bar playing a song with its texts, and
// the pop-up menu open with its Options:
// ui_main_screenshots <output folder>. Run by scripts/screenshots.
#include "core/app_state.h"
#include "core/startup.h"
#include "platform/dos/clock.h"
#include "platform/pm/dialog.h"
#include "platform/pm/keys.h"
#include "platform/pm/pmwin.h"
#include "platform/pm/testdesk.h"
#include "platform/pm/testdesk_dialog.h"
#include "platform/pm/testdesk_menu.h"
#include "resources/mp3dlg.h"
#include "tests/support/pump.h"
#include "tests/support/screenshot_run.h"
#include "ui/main/product_info_dialog.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr ULONG WM_SCREENSHOTS = WM_USER + 78;

PFNWP g_clientProc = nullptr;

void TakeScreenshots(HWND client) {
    HWND frame = appState.mainFrame.load();
    TestPump();
    SaveScreenshot(frame, "player_bar_thin.png");
    TestMoveByWindowManager(frame, 40, 40, 640, 320);
    TestPump();
    SaveScreenshot(frame, "player_bar_enlarged.png");
    TestQueueDialogAction(ID_PRODUCT_INFO_DIALOG, [](HWND dialog) {
        SaveScreenshot(dialog, "product_dialog.png");
        WinDismissDlg(dialog, DID_OK);
    });
    RunProductInfoDialog(client);

    // A song of the example list playing: its tag title shown and its
    // clock counting.
    HWND info = appState.songInfoWindow.load();
    bool playing = PumpUntil([&] {
        std::string shown = TestWindowText(info);
        return (shown == "Morning Scale" || shown == "Evening Fifths" || shown == "Night Bells") &&
               TestWindowText(appState.elapsedTimeWindow.load()) != "00:00";
    });
    if (playing) {
        SaveScreenshot(frame, "player_bar_playing.png");
        TestMoveByWindowManager(frame, 40, 40, 640, 2 * appState.menuHeight.load());
        TestPump();
        SaveScreenshot(frame, "player_bar_playing_thin.png");
        TestMoveByWindowManager(frame, 40, 40, 640, 320);
        TestPump();
    } else {
        std::fprintf(stderr, "ui_main_screenshots: no song played\n");
        CountScreenshotFailure();
    }

    // Stopped, and no song left starting (which would disable Options, and
    // must not outlive the program), then the pop-up menu where button 2
    // opened it, and its Options.
    WinSendMsg(client, WM_COMMAND, MPFROMSHORT(IDM_STOP), nullptr);
    PumpUntil([] { return appState.playStarting.load() == 0; });
    TestClick(client, 300, 10, 2);
    TestPump();
    if (HWND menu = TestOpenMenu()) {
        SaveScreenshot(menu, "popup_menu.png");
        // The pointer moves over the menu, then rests on Options.
        TestHoverMenuItem(menu, IDM_PRODUCT_INFO);
        TestHoverMenuItem(menu, IDM_OPTIONS);
        TestPump();
        std::vector<HWND> open = TestOpenMenus();
        if (open.size() > 1)
            SaveScreenshot(open.back(), "popup_menu_options.png");
        else
            CountScreenshotFailure();
        TestMenuPressKey(VK_ESC);
        TestMenuPressKey(VK_ESC);
        TestPump();
    } else {
        std::fprintf(stderr, "ui_main_screenshots: the pop-up menu did not open\n");
        CountScreenshotFailure();
    }
    WinPostMsg(client, WM_CLOSE, nullptr, nullptr);
}

MRESULT EXPENTRY ScreenshotProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_SCREENSHOTS) {
        TakeScreenshots(hwnd);
        return nullptr;
    }
    return g_clientProc(hwnd, msg, mp1, mp2);
}

} // namespace

int main(int argc, char** argv) {
    std::string base = StartScreenshotRun("ui_main_screenshots", argc, argv);
    if (base.empty())
        return 2;
    std::string program = base + "/tarvine";

    // The example list beside the program, and the engine built with it,
    // silent, found where the first start asks for it.
    std::filesystem::copy_file(TARVINE_BIN_DIR "/example.lst", base + "/example.lst");
    std::ofstream(base + "/vorn.exe")
        << "#!/bin/sh\nexec '" TARVINE_BIN_DIR "/vorn.exe' -o silent\n";
    std::filesystem::permissions(base + "/vorn.exe", std::filesystem::perms::owner_all);
    ClockUseScaled(10.0); // the product dialog's two seconds in a fifth
    TestScriptMessageBoxes(true);
    TestCancelUnansweredFileDialogs(true);
    TestQueueFileDialogAnswer(base + "/vorn.exe", DID_OK);
    std::atomic<bool> done{false};
    std::thread helper([&] {
        while (!done && appState.startupDone.load() == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (done)
            return;
        HWND client = appState.mainClient.load();
        g_clientProc = WinSubclassWindow(client, ScreenshotProc);
        WinPostMsg(client, WM_SCREENSHOTS, nullptr, nullptr);
    });
    char* args[] = {argv[0], program.data(), nullptr};
    RunTarvine(2, args);
    done = true;
    helper.join();
    std::error_code ignored;
    std::filesystem::remove_all(base, ignored);
    return ScreenshotExitCode();
}
