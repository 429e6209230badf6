// The main client's commands: the bar's buttons, the pop-up menu's items and
// the ids the playback threads and the list reader send.
#pragma once

#include "platform/pm/pmdef.h"

// WM_COMMAND at the client; ids it does not handle go to WinDefWindowProc.
MRESULT MainCommand(HWND client, MPARAM mp1, MPARAM mp2);
