// Bitmaps: loading the program's bitmap resources (resource.h) into bitmap
// handles, their sizes, and drawing them into presentation spaces. Bitmap
// handles are not tied to a thread; drawing goes to a space of the caller.
#pragma once

#include "platform/pm/pmgpi.h"

// WinDrawBitmap flags.
inline constexpr ULONG DBM_NORMAL = 0x0000;
inline constexpr ULONG DBM_INVERT = 0x0001;
inline constexpr ULONG DBM_HALFTONE = 0x0002;
inline constexpr ULONG DBM_STRETCH = 0x0004;
inline constexpr ULONG DBM_IMAGEATTRS = 0x0008;

// Raster operations of GpiBitBlt and GpiWCBitBlt.
inline constexpr LONG ROP_SRCCOPY = 0x00CC;
inline constexpr LONG ROP_SRCPAINT = 0x00EE;
inline constexpr LONG ROP_SRCAND = 0x0088;
inline constexpr LONG ROP_SRCINVERT = 0x0066;
inline constexpr LONG ROP_NOTSRCCOPY = 0x0033;
inline constexpr LONG ROP_DSTINVERT = 0x0055;
inline constexpr LONG ROP_ZERO = 0x0000;
inline constexpr LONG ROP_ONE = 0x00FF;

// Compression rules when a blit shrinks; the layer always scales smoothly.
inline constexpr ULONG BBO_OR = 0;
inline constexpr ULONG BBO_AND = 1;
inline constexpr ULONG BBO_IGNORE = 2;

inline constexpr LONG GPI_HITS = 2;

struct BITMAPINFOHEADER {
    ULONG cbFix{sizeof(BITMAPINFOHEADER)};
    USHORT cx{0};
    USHORT cy{0};
    USHORT cPlanes{0};
    USHORT cBitCount{0};
};
using PBITMAPINFOHEADER = BITMAPINFOHEADER*;

// The leading fields of the longer header; cbFix says how many to fill.
struct BITMAPINFOHEADER2 {
    ULONG cbFix{sizeof(BITMAPINFOHEADER2)};
    ULONG cx{0};
    ULONG cy{0};
    USHORT cPlanes{0};
    USHORT cBitCount{0};
    ULONG ulCompression{0};
    ULONG cbImage{0};
    ULONG cxResolution{0};
    ULONG cyResolution{0};
    ULONG cclrUsed{0};
    ULONG cclrImportant{0};
};
using PBITMAPINFOHEADER2 = BITMAPINFOHEADER2*;

// Loads bitmap `id` of the program (module NULLHANDLE), stretched to cx x
// cy when both are given, at its own size when they are 0. GPI_ERROR (0)
// for an id without a resource.
HBITMAP GpiLoadBitmap(HPS hps, HMODULE module, ULONG id, LONG cx, LONG cy);
BOOL GpiDeleteBitmap(HBITMAP hbm);
// Size, one plane, and the bits per pixel (4 up to 16 colours, 8 up to 256,
// else 24).
BOOL GpiQueryBitmapParameters(HBITMAP hbm, PBITMAPINFOHEADER header);
BOOL GpiQueryBitmapInfoHeader(HBITMAP hbm, PBITMAPINFOHEADER2 header);

// Draws the part `source` of the bitmap (nullptr: all of it) with its lower
// left corner at *(POINTL*)dest, or, with DBM_STRETCH, stretched into
// *(RECTL*)dest. DBM_INVERT inverts the colours, DBM_HALFTONE draws every
// other pixel. Rectangles are inclusive-exclusive.
BOOL WinDrawBitmap(HPS hps, HBITMAP hbm, const RECTL* source, const POINTL* dest, LONG foreground,
                   LONG background, ULONG flags);

// Copies a bitmap into the space. points: target lower left and upper
// right (exclusive), then the source's lower left and (with 4 points) upper
// right (exclusive); with 3 points the source has the target's size.
// GPI_OK, or GPI_ERROR for bad arguments or an unknown raster operation.
LONG GpiWCBitBlt(HPS target, HBITMAP source, LONG count, const POINTL* points, LONG rop,
                 ULONG options);
// As GpiWCBitBlt with a presentation space as source (a window's picture);
// with 2 points and ROP_DSTINVERT, ROP_ZERO or ROP_ONE the source is not
// used and may be NULLHANDLE.
LONG GpiBitBlt(HPS target, HPS source, LONG count, const POINTL* points, LONG rop, ULONG options);
