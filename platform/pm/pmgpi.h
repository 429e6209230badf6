// Drawing: presentation spaces over a window's backing image, colours by
// index and RGB, lines, boxes, text with DT_ flags and font metrics.
// Coordinates are the window's, origin lower left, y upwards.
#pragma once

#include "platform/pm/pmdef.h"

// Colour indices of the default table; in RGB mode colours are 0xRRGGBB.
inline constexpr LONG CLR_DEFAULT = -3;
inline constexpr LONG CLR_WHITE = -2;
inline constexpr LONG CLR_BLACK = -1;
inline constexpr LONG CLR_BACKGROUND = 0;
inline constexpr LONG CLR_BLUE = 1;
inline constexpr LONG CLR_RED = 2;
inline constexpr LONG CLR_PINK = 3;
inline constexpr LONG CLR_GREEN = 4;
inline constexpr LONG CLR_CYAN = 5;
inline constexpr LONG CLR_YELLOW = 6;
inline constexpr LONG CLR_NEUTRAL = 7;
inline constexpr LONG CLR_DARKGRAY = 8;
inline constexpr LONG CLR_DARKBLUE = 9;
inline constexpr LONG CLR_DARKRED = 10;
inline constexpr LONG CLR_DARKPINK = 11;
inline constexpr LONG CLR_DARKGREEN = 12;
inline constexpr LONG CLR_DARKCYAN = 13;
inline constexpr LONG CLR_BROWN = 14;
inline constexpr LONG CLR_PALEGRAY = 15;

// GpiCreateLogColorTable.
inline constexpr ULONG LCOL_RESET = 0x0001;
inline constexpr LONG LCOLF_DEFAULT = 0;
inline constexpr LONG LCOLF_INDRGB = 1;
inline constexpr LONG LCOLF_CONSECRGB = 2;
inline constexpr LONG LCOLF_RGB = 3;

// GpiBox.
inline constexpr LONG DRO_OUTLINE = 1;
inline constexpr LONG DRO_FILL = 2;
inline constexpr LONG DRO_OUTLINEFILL = 3;

// WinDrawText.
inline constexpr ULONG DT_LEFT = 0x0000;
inline constexpr ULONG DT_QUERYEXTENT = 0x0002;
inline constexpr ULONG DT_UNDERSCORE = 0x0010;
inline constexpr ULONG DT_STRIKEOUT = 0x0020;
inline constexpr ULONG DT_TEXTATTRS = 0x0040;
inline constexpr ULONG DT_EXTERNALLEADING = 0x0080;
inline constexpr ULONG DT_CENTER = 0x0100;
inline constexpr ULONG DT_RIGHT = 0x0200;
inline constexpr ULONG DT_TOP = 0x0000;
inline constexpr ULONG DT_VCENTER = 0x0400;
inline constexpr ULONG DT_BOTTOM = 0x0800;
inline constexpr ULONG DT_HALFTONE = 0x1000;
inline constexpr ULONG DT_MNEMONIC = 0x2000;
inline constexpr ULONG DT_WORDBREAK = 0x4000;
inline constexpr ULONG DT_ERASERECT = 0x8000;

inline constexpr LONG GPI_ERROR = 0;
inline constexpr LONG GPI_OK = 1;

struct FONTMETRICS {
    CHAR szFamilyname[32]{};
    CHAR szFacename[32]{};
    LONG lEmHeight{0};
    LONG lXHeight{0};
    LONG lMaxAscender{0};
    LONG lMaxDescender{0};
    LONG lLowerCaseAscent{0};
    LONG lLowerCaseDescent{0};
    LONG lInternalLeading{0};
    LONG lExternalLeading{0};
    LONG lAveCharWidth{0};
    LONG lMaxCharInc{0};
    LONG lEmInc{0};
    LONG lMaxBaselineExt{0};
    SHORT sNominalPointSize{0}; // decipoints
};
using PFONTMETRICS = FONTMETRICS*;

// Presentation spaces. WinBeginPaint clips to the area to repaint and
// returns its bounds; WinGetPS draws anywhere, at any time (from a timer).
// Only the window's own thread draws; elsewhere the calls return 0.
HPS WinBeginPaint(HWND hwnd, HPS hps, PRECTL updateRect);
BOOL WinEndPaint(HPS hps);
HPS WinGetPS(HWND hwnd);
BOOL WinReleasePS(HPS hps);
BOOL WinInvalidateRect(HWND hwnd, const RECTL* rect, BOOL includeChildren);
BOOL WinUpdateWindow(HWND hwnd);

BOOL WinFillRect(HPS hps, const RECTL* rect, LONG color);
// Inverts the colours inside the rectangle.
BOOL WinInvertRect(HPS hps, const RECTL* rect);
// Draws text in the rectangle; returns the characters drawn. count -1: up
// to the zero. DT_QUERYEXTENT only sets rect to the text's extent.
LONG WinDrawText(HPS hps, LONG count, PCSZ text, PRECTL rect, LONG foreground, LONG background,
                 ULONG flags);
BOOL GpiCreateLogColorTable(HPS hps, ULONG options, LONG format, LONG start, LONG count,
                            const LONG* table);
BOOL GpiSetColor(HPS hps, LONG color);
BOOL GpiMove(HPS hps, const POINTL* point);
LONG GpiLine(HPS hps, const POINTL* point);
// A box from the current position to the corner, both inside.
LONG GpiBox(HPS hps, LONG control, const POINTL* corner, LONG hRound, LONG vRound);
BOOL GpiQueryFontMetrics(HPS hps, LONG size, PFONTMETRICS metrics);
// GpiQueryTextBox: the corners of the box a text takes in the space's font,
// relative to its start point on the baseline, and where a following text
// would start. TXTBOX_TOPLEFT.y - TXTBOX_BOTTOMLEFT.y is the font's height.
inline constexpr LONG TXTBOX_TOPLEFT = 0;
inline constexpr LONG TXTBOX_BOTTOMLEFT = 1;
inline constexpr LONG TXTBOX_TOPRIGHT = 2;
inline constexpr LONG TXTBOX_BOTTOMRIGHT = 3;
inline constexpr LONG TXTBOX_CONCAT = 4;
inline constexpr LONG TXTBOX_COUNT = 5;
// Fills up to pointCount points (at most TXTBOX_COUNT) in that order.
BOOL GpiQueryTextBox(HPS hps, LONG count, PCSZ text, LONG pointCount, PPOINTL points);
// The RGB value a colour of the space stands for.
LONG GpiQueryRGBColor(HPS hps, ULONG options, LONG color);

// GpiQueryFonts: fonts installed on the system, whatever the space.
inline constexpr ULONG QF_PUBLIC = 0x0001;
inline constexpr ULONG QF_PRIVATE = 0x0002;
inline constexpr LONG GPI_ALTERROR = -1;
// The fonts of the face (case ignored; nullptr: every face). *requested
// holds the records wanted on entry (0 to count only) and those copied on
// return (face and family names only). Returns the fonts not copied,
// GPI_ALTERROR without `requested`. There are no private fonts.
LONG GpiQueryFonts(HPS hps, ULONG options, PCSZ faceName, PLONG requested, LONG metricsLength,
                   PFONTMETRICS metrics);
