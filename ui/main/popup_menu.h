// The main client's pop-up menu: its items enabled and disabled by the state
// of the run, then opened at the pointer.
#pragma once

#include "platform/pm/pmdef.h"

// WM_BUTTON2DOWN at the client; returns TRUE.
MRESULT MainPopupMenu(HWND client);
