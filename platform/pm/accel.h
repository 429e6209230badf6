// Accelerator tables: keys that become commands before any window sees
// them. A table is set for a frame (or, with NULLHANDLE, for the thread's
// queue); a key pressed while the focus is in that frame and matching an
// entry posts WM_COMMAND (AF_SYSCOMMAND: WM_SYSCOMMAND, AF_HELP: WM_HELP)
// with CMDSRC_ACCELERATOR to the frame, and the key goes no further.
#pragma once

#include "platform/pm/resources.h"

using HACCEL = ULONG;

// From the table registered under id; NULLHANDLE when there is none.
HACCEL WinLoadAccelTable(HAB hab, HMODULE module, ULONG id);
BOOL WinDestroyAccelTable(HACCEL accel);
BOOL WinSetAccelTable(HAB hab, HACCEL accel, HWND frame);
HACCEL WinQueryAccelTable(HAB hab, HWND frame);
// Turns a WM_CHAR in qmsg into the command of a matching entry (qmsg then
// holds WM_COMMAND for frame). Returns whether it did.
BOOL WinTranslateAccel(HAB hab, HWND frame, HACCEL accel, PQMSG qmsg);
