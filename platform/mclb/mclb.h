// The multi-column list box kit: a list window ("MCLBCls") of one list box
// per column kept in step, a title area ("MCLBFrm") and column separators
// the user drags ("MCLBSep"). Built on the window manager calls alone.
#pragma once

#include "platform/pm/controls.h"
#include "platform/pm/pmwin.h"

// Registers the three classes; registering again is harmless.
BOOL MclbRegisterClasses(HAB hab);

inline constexpr PCSZ MCLB_CLASS = "MCLBCls";
inline constexpr PCSZ MCLB_TITLECLASS = "MCLBFrm";
inline constexpr PCSZ MCLB_SEPCLASS = "MCLBSep";

inline constexpr ULONG MCLB_MAXCOLUMNS = 64;
// A colour field of MCLBINFO that asks for the kit's default.
inline constexpr LONG MCLB_DEFAULTCOLOR = -1;

// The creation record (controlData of WinCreateWindow). Titles are one text,
// the column titles separated by chSeparator; fonts are "size.Face" texts,
// nullptr or empty for the kit's defaults; colours are 0xRRGGBB or
// MCLB_DEFAULTCOLOR; pulInitSizes holds ulColumns relative widths (nullptr:
// all equal). The texts and the widths are copied at creation.
struct MCLBINFO {
    ULONG cbSize{sizeof(MCLBINFO)};
    ULONG ulColumns{0};
    PCSZ pszTitles{nullptr};
    PCSZ pszTitleFont{nullptr};
    PCSZ pszListFont{nullptr};
    const ULONG* pulInitSizes{nullptr};
    LONG clrTitleBack{MCLB_DEFAULTCOLOR};
    LONG clrTitleText{MCLB_DEFAULTCOLOR};
    LONG clrListBack{MCLB_DEFAULTCOLOR};
    LONG clrListText{MCLB_DEFAULTCOLOR};
    CHAR chSeparator{'\t'};
    BYTE reserved[111]{};
};
static_assert(sizeof(MCLBINFO) == 168, "MCLBINFO is 168 bytes");
using PMCLBINFO = MCLBINFO*;

// Messages of the list window besides the LM_ list box messages.
// mp1: ulColumns ULONG relative widths; a weight of 0 hides the column.
inline constexpr ULONG MCLB_SETCOLSIZES = WM_USER + 105;
// mp1: room for ulColumns ULONG pixel widths (0 for a hidden column).
inline constexpr ULONG MCLB_QUERYCOLSIZES = WM_USER + 106;

// The list box's LM_QUERYITEMTEXTBYINDEX, answered for whole rows: mp1 the
// row, whole; mp2 an MCLBTEXT. Answers the length copied (the whole row,
// joined with the separator, cut to the buffer with its zero), 0 for no row.
// WinQueryLboxItemText serves both.
inline constexpr ULONG MCLB_QUERYROWTEXT = LM_QUERYITEMTEXTBYINDEX;
using MCLBTEXT = LISTITEMTEXT;

// Window ids of the parts inside the list window: the column lists are
// 1..n; the title area and the separators have these.
inline constexpr ULONG MCLB_TITLEID = 0x7F00;
inline constexpr ULONG MCLB_SEPID = 0x7F01; // + k for the separator right of column k + 1
