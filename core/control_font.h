// The standard font of Tarvine's windows: "9.WarpSans Bold" where the
// WarpSans face is installed, else "8.Helv".
#pragma once

#include "platform/pm/pmdef.h"

// 1 when a public font of the face "WarpSans" is installed; asked of the
// system once, then remembered.
BOOL HasWarpSansFont();
// Sets the window's PP_FONTNAMESIZE to the standard font.
void SetControlFont(HWND hwnd);
