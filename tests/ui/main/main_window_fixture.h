// Fixture for the tests of the main window on the test desktop: the
// program's resources and window classes registered, the frame and client
// made as start-up makes them and shown at a fixed place, and AppState at
// its start values before and after each test. A test sets the clock and
// anything the window reads at creation before CreateMainWindow, and
// subclasses windows between CreateMainWindow and ShowMainWindow.
#pragma once

#include "core/app_state.h"
#include "platform/dos/clock.h"
#include "platform/pm/frame.h"
#include "platform/pm/pmwin.h"
#include "platform/pm/testdesk.h"
#include "resources/mp3dlg.h"
#include "resources/program_resources.h"
#include "tests/platform/pm/pm_fixture.h"
#include "ui/controls/spiral.h"
#include "ui/controls/three_d.h"
#include "ui/main/main_window.h"

class MainWindowTest : public PmTest {
  protected:
    void SetUp() override {
        PmTest::SetUp();
        ResetAppState();
        ASSERT_TRUE(RegisterProgramResources());
        ASSERT_TRUE(Register3DControls(hab));
        ASSERT_TRUE(RegisterSpiralClass(hab));
        ASSERT_TRUE(WinRegisterClass(hab, WC_TARVINE, MainWindow, CS_SIZEREDRAW, 0));
    }
    void TearDown() override {
        if (frame)
            WinDestroyWindow(frame);
        frame = NULLHANDLE;
        ResetAppState();
        ClockUseReal();
        PmTest::TearDown();
    }

    void CreateMainWindow() {
        ULONG flags = FCF_SIZEBORDER;
        frame = WinCreateStdWindow(HWND_DESKTOP, 0, &flags, WC_TARVINE, "", 0, NULLHANDLE,
                                   ID_MAIN_FRAME, &client);
        ASSERT_NE(frame, NULLHANDLE);
    }
    void ShowMainWindow() {
        WinSetWindowPos(frame, HWND_TOP, 50, 50, 600, 240, SWP_MOVE | SWP_SIZE | SWP_SHOW);
        TestPump();
    }

    HWND frame{NULLHANDLE};
    HWND client{NULLHANDLE};
};
