// Fixture for the shared controls: a GUI thread on the test desktop with the
// program's resources registered and the logs cleared.
#pragma once

#include "platform/pm/menu.h"
#include "platform/pm/pointer.h"
#include "platform/pm/resources.h"
#include "platform/pm/testdesk.h"
#include "platform/pm/testdesk_menu.h"
#include "resources/mp3dlg.h"
#include "resources/program_resources.h"
#include "tests/platform/pm/pm_fixture.h"

class ControlsTest : public PmTest {
  protected:
    void SetUp() override {
        PmTest::SetUp();
        ASSERT_TRUE(RegisterProgramResources());
        // The pointer shown is the desktop's: each test starts from the arrow.
        WinSetPointer(HWND_DESKTOP, WinQuerySysPointer(HWND_DESKTOP, SPTR_ARROW, FALSE));
        TestClearLogs();
        TestClearMenuCommandLog();
    }
    void TearDown() override {
        // A menu left open by a failed check ends with the test.
        if (HWND open = TestOpenMenu())
            WinSendMsg(open, MM_ENDMENUMODE, MPFROMSHORT(TRUE), nullptr);
        PmTest::TearDown();
    }
};
