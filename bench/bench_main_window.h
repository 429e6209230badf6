// The program's main window for benchmarks that time work into its lists:
// its classes and resources registered and the frame made and shown at the
// given size, as start-up makes it.
#pragma once

#include "core/app_state.h"
#include "platform/pm/frame.h"
#include "platform/pm/pmwin.h"
#include "resources/mp3dlg.h"
#include "resources/program_resources.h"
#include "ui/controls/spiral.h"
#include "ui/controls/three_d.h"
#include "ui/main/main_window.h"

// Returns the frame; `client` gets its client window.
inline HWND ShowBenchMainWindow(HAB hab, LONG cx, LONG cy, HWND& client) {
    RegisterProgramResources();
    Register3DControls(hab);
    RegisterSpiralClass(hab);
    WinRegisterClass(hab, WC_TARVINE, MainWindow, CS_SIZEREDRAW, 0);
    ULONG flags = FCF_SIZEBORDER;
    client = NULLHANDLE;
    HWND frame = WinCreateStdWindow(HWND_DESKTOP, 0, &flags, WC_TARVINE, "", 0, NULLHANDLE,
                                    ID_MAIN_FRAME, &client);
    WinSetWindowPos(frame, HWND_TOP, 0, 0, cx, cy, SWP_MOVE | SWP_SIZE | SWP_SHOW);
    return frame;
}
