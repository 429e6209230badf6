// Fixture for the shared controls: a GUI thread on the test desktop with the
// controls' resources registered, a stand-in pointing hand where the
// program's pictures are not part of the build, and the logs cleared.
#pragma once

#include "platform/pm/menu.h"
#include "platform/pm/pointer.h"
#include "platform/pm/resource.h"
#include "platform/pm/resources.h"
#include "platform/pm/testdesk.h"
#include "platform/pm/testdesk_menu.h"
#include "resources/control_resources.h"
#include "resources/mp3dlg.h"
#include "tests/platform/pm/pm_fixture.h"

#include <array>

inline void EnsurePointingHand() {
    ImageResource image;
    if (PmFindPointer(ID_POINTER_HAND, &image))
        return;
    static constexpr std::array<ULONG, 2> kPalette = {0x000000, 0x000000};
    static constexpr std::array<PCSZ, 4> kRows = {"0110", "1111", "1111", "0110"};
    RegisterPointerResource(ID_POINTER_HAND,
                            PointerResource{BitmapResource{4, 4, kPalette, kRows}, 1, 3, 0});
}

class ControlsTest : public PmTest {
  protected:
    void SetUp() override {
        PmTest::SetUp();
        RegisterFieldMenus();
        ASSERT_TRUE(RegisterGrabPointers());
        EnsurePointingHand();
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
