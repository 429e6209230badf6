// The main window: the client "Tarvine" of the borderless player bar, with
// the playlist above a control bar of time displays, the volume spin button,
// five bitmap buttons, the spiral and the song title.
#pragma once

#include "platform/pm/pmdef.h"

inline constexpr PCSZ WC_TARVINE = "Tarvine";

// The client's window procedure (class "Tarvine", registered by start-up).
MRESULT EXPENTRY MainWindow(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// The height of the control bar: twice the maximum baseline extent of the
// client's font, as the last layout computed it (0 before the first).
LONG MainBarHeight();
