// Mouse pointers and icons: the program's pointer resources (resource.h)
// and the system's pointers as handles, the pointer shown on the desktop,
// and drawing icons. The pointer shown is one for the whole desktop, as in
// PM: set by any thread, set back to the window's own by the next mouse move.
#pragma once

#include "platform/pm/pmgpi.h"

// System pointers of WinQuerySysPointer.
inline constexpr LONG SPTR_ARROW = 1;
inline constexpr LONG SPTR_TEXT = 2;
inline constexpr LONG SPTR_WAIT = 3;
inline constexpr LONG SPTR_SIZE = 4;
inline constexpr LONG SPTR_MOVE = 5;
inline constexpr LONG SPTR_SIZENWSE = 6;
inline constexpr LONG SPTR_SIZENESW = 7;
inline constexpr LONG SPTR_SIZEWE = 8;
inline constexpr LONG SPTR_SIZENS = 9;
inline constexpr LONG SPTR_APPICON = 10;
inline constexpr LONG SPTR_ICONINFORMATION = 11;
inline constexpr LONG SPTR_ICONQUESTION = 12;
inline constexpr LONG SPTR_ICONERROR = 13;
inline constexpr LONG SPTR_ICONWARNING = 14;
inline constexpr LONG SPTR_ILLEGAL = 18;
inline constexpr LONG SPTR_FILE = 19;
inline constexpr LONG SPTR_FOLDER = 20;
inline constexpr LONG SPTR_MULTFILE = 21;
inline constexpr LONG SPTR_PROGRAM = 22;

// WinDrawPointer.
inline constexpr ULONG DP_NORMAL = 0x0000;
inline constexpr ULONG DP_HALFTONED = 0x0001;
inline constexpr ULONG DP_INVERTED = 0x0002;

// Loads pointer or icon `id` of the program (module NULLHANDLE); NULLHANDLE
// when there is no such resource. The handle is the caller's to destroy.
HPOINTER WinLoadPointer(HWND desktop, HMODULE module, ULONG id);
// FALSE for a stale handle and for a system pointer that is not a copy.
BOOL WinDestroyPointer(HPOINTER pointer);
// The system pointer (the same handle every time), or a copy of it to be
// destroyed by the caller; NULLHANDLE for an id the layer does not know.
HPOINTER WinQuerySysPointer(HWND desktop, LONG id, BOOL copy);
// Shows the pointer (NULLHANDLE hides it). Each change is logged with the
// clock time for the test desktop. FALSE for a stale handle.
BOOL WinSetPointer(HWND desktop, HPOINTER pointer);
HPOINTER WinQueryPointer(HWND desktop);
// Draws the pointer or icon with its lower left corner at (x, y).
BOOL WinDrawPointer(HPS hps, LONG x, LONG y, HPOINTER pointer, ULONG flags);
