// System colours: the SYSCLR_ indices the program's controls ask for and
// their current RGB values (a classic grey theme; the layer has no way to
// change them yet).
#pragma once

#include "platform/pm/pmdef.h"

inline constexpr LONG SYSCLR_SHADOW = -36;
inline constexpr LONG SYSCLR_DIALOGBACKGROUND = -34;
inline constexpr LONG SYSCLR_OUTPUTTEXT = -27;
inline constexpr LONG SYSCLR_WINDOWSTATICTEXT = -26;
inline constexpr LONG SYSCLR_BACKGROUND = -24;
inline constexpr LONG SYSCLR_MENU = -21;
inline constexpr LONG SYSCLR_WINDOW = -20;
inline constexpr LONG SYSCLR_MENUTEXT = -18;
inline constexpr LONG SYSCLR_WINDOWTEXT = -17;
inline constexpr LONG SYSCLR_FIELDBACKGROUND = -42;
inline constexpr LONG SYSCLR_BUTTONLIGHT = -41;
inline constexpr LONG SYSCLR_BUTTONMIDDLE = -40;
inline constexpr LONG SYSCLR_BUTTONDARK = -39;
inline constexpr LONG SYSCLR_ENTRYFIELD = -47;

// The colour as 0xRRGGBB; -1 for an index the layer does not know.
LONG WinQuerySysColor(HWND desktop, LONG color, LONG reserved);
