// Fonts and colours a window draws with, from its presentation parameters.
// Only platform/pm includes this.
#pragma once

#include "platform/pm/presparams.h"

#include <QFont>

// The font a window draws with: its PP_FONTNAMESIZE, inherited, else the
// layer's default "9.WarpSans".
QFont WindowFont(HWND hwnd);
// A font from a "size.Face [Bold]" string: Helv is a sans face, Tms Rmn a
// serif face, WarpSans itself only where a font of that name is installed.
QFont FontFromNameSize(const char* nameSize);
// A colour parameter (inherited) as 0xRRGGBB, else fallback.
LONG WindowColor(HWND hwnd, ULONG id, LONG fallback);
