// Presentation parameters: colours and fonts kept per window, inherited from
// the parents unless asked with QPF_NOINHERIT, announced to the window (and
// the children that inherit them) with WM_PRESPARAMCHANGED.
#pragma once

#include "platform/pm/pmdef.h"

inline constexpr ULONG PP_FOREGROUNDCOLOR = 1;
inline constexpr ULONG PP_FOREGROUNDCOLORINDEX = 2;
inline constexpr ULONG PP_BACKGROUNDCOLOR = 3;
inline constexpr ULONG PP_BACKGROUNDCOLORINDEX = 4;
inline constexpr ULONG PP_HILITEFOREGROUNDCOLOR = 5;
inline constexpr ULONG PP_HILITEFOREGROUNDCOLORINDEX = 6;
inline constexpr ULONG PP_HILITEBACKGROUNDCOLOR = 7;
inline constexpr ULONG PP_HILITEBACKGROUNDCOLORINDEX = 8;
inline constexpr ULONG PP_DISABLEDFOREGROUNDCOLOR = 9;
inline constexpr ULONG PP_DISABLEDFOREGROUNDCOLORINDEX = 10;
inline constexpr ULONG PP_DISABLEDBACKGROUNDCOLOR = 11;
inline constexpr ULONG PP_DISABLEDBACKGROUNDCOLORINDEX = 12;
inline constexpr ULONG PP_BORDERCOLOR = 13;
inline constexpr ULONG PP_BORDERCOLORINDEX = 14;
inline constexpr ULONG PP_FONTNAMESIZE = 15;
inline constexpr ULONG PP_ACTIVECOLOR = 18;
inline constexpr ULONG PP_INACTIVECOLOR = 20;
inline constexpr ULONG PP_ACTIVETEXTFGNDCOLOR = 22;
inline constexpr ULONG PP_INACTIVETEXTFGNDCOLOR = 26;
inline constexpr ULONG PP_USER = 0x8000;

inline constexpr ULONG QPF_NOINHERIT = 0x0001;
inline constexpr ULONG QPF_ID1COLORINDEX = 0x0002;
inline constexpr ULONG QPF_ID2COLORINDEX = 0x0004;
inline constexpr ULONG QPF_PURERGBCOLOR = 0x0008;

BOOL WinSetPresParam(HWND hwnd, ULONG id, ULONG size, PVOID value);
BOOL WinRemovePresParam(HWND hwnd, ULONG id);
// Looks for id1, then id2 (0: none), on the window and, unless
// QPF_NOINHERIT, its parents. Returns the bytes copied (0: not found) and
// the id found in *foundId.
ULONG WinQueryPresParam(HWND hwnd, ULONG id1, ULONG id2, PULONG foundId, ULONG size, PVOID value,
                        ULONG options);
