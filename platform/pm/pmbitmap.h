// Bitmaps and pointers: images from the resource registry (resources.h),
// drawn into presentation spaces; system pointers; the pointer shown.
#pragma once

#include "platform/pm/pmdef.h"

struct BITMAPINFOHEADER {
    ULONG cbFix{sizeof(BITMAPINFOHEADER)};
    USHORT cx{0};
    USHORT cy{0};
    USHORT cPlanes{1};
    USHORT cBitCount{32};
};
using PBITMAPINFOHEADER = BITMAPINFOHEADER*;

inline constexpr ULONG DBM_NORMAL = 0x0000;
inline constexpr ULONG DBM_INVERT = 0x0001;
inline constexpr ULONG DBM_HALFTONE = 0x0002;
inline constexpr ULONG DBM_STRETCH = 0x0004;
inline constexpr ULONG DBM_IMAGEATTRS = 0x0008;

// The bitmap registered under id, scaled to cx by cy when both are given.
// NULLHANDLE when there is none.
HBITMAP GpiLoadBitmap(HPS hps, HMODULE module, ULONG id, LONG cx, LONG cy);
BOOL GpiDeleteBitmap(HBITMAP bitmap);
BOOL GpiQueryBitmapParameters(HBITMAP bitmap, PBITMAPINFOHEADER info);
// Draws the bitmap (or its part source, nullptr: all) with its lower left
// at *destination, or, with DBM_STRETCH, into the RECTL destination points at.
BOOL WinDrawBitmap(HPS hps, HBITMAP bitmap, const RECTL* source, const POINTL* destination,
                   LONG foreground, LONG background, ULONG flags);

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

inline constexpr ULONG DP_NORMAL = 0x0000;
inline constexpr ULONG DP_HALFTONED = 0x0001;
inline constexpr ULONG DP_INVERTED = 0x0002;

// System pointers are the layer's and never destroyed.
HPOINTER WinQuerySysPointer(HWND desktop, LONG id, BOOL copy);
// A pointer or icon registered under id; NULLHANDLE when there is none.
HPOINTER WinLoadPointer(HWND desktop, HMODULE module, ULONG id);
BOOL WinDestroyPointer(HPOINTER pointer);
BOOL WinSetPointer(HWND desktop, HPOINTER pointer);
HPOINTER WinQueryPointer(HWND desktop);
// Draws a pointer or icon with its lower left at (x, y).
BOOL WinDrawPointer(HPS hps, LONG x, LONG y, HPOINTER pointer, ULONG flags);
