// Window procedures of the built-in controls and the control styles.
#pragma once

#include "platform/pm/fields.h"
#include "platform/pm/pmdef.h"

// Static control styles.
inline constexpr ULONG SS_TEXT = 0x0001;
inline constexpr ULONG SS_GROUPBOX = 0x0002;
inline constexpr ULONG SS_ICON = 0x0003;
inline constexpr ULONG SS_BITMAP = 0x0004;
inline constexpr ULONG SS_FGNDRECT = 0x0005;
inline constexpr ULONG SS_HALFTONERECT = 0x0006;
inline constexpr ULONG SS_BKGNDRECT = 0x0007;
inline constexpr ULONG SS_FGNDFRAME = 0x0008;
inline constexpr ULONG SS_HALFTONEFRAME = 0x0009;
inline constexpr ULONG SS_BKGNDFRAME = 0x000A;
inline constexpr ULONG SS_SYSICON = 0x000B;
inline constexpr ULONG SS_AUTOSIZE = 0x0040;

MRESULT StaticWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// List box styles, messages, notifications and sentinels. Indexes in mp1
// are read whole (MPFROMLONG) or as a SHORT (MPFROMSHORT), so lists may
// pass 32,767 items; LIT_ values are recognised in both forms. Results are
// whole LONGs whose SHORT1 is the design's SHORT result.
inline constexpr ULONG LS_MULTIPLESEL = 0x0001;
inline constexpr ULONG LS_OWNERDRAW = 0x0002;
inline constexpr ULONG LS_NOADJUSTPOS = 0x0004;
inline constexpr ULONG LS_HORZSCROLL = 0x0008;
inline constexpr ULONG LS_EXTENDEDSEL = 0x0010;

inline constexpr ULONG LM_QUERYITEMCOUNT = 0x0160;
inline constexpr ULONG LM_INSERTITEM = 0x0161;
inline constexpr ULONG LM_SETTOPINDEX = 0x0162;
inline constexpr ULONG LM_DELETEITEM = 0x0163;
inline constexpr ULONG LM_SELECTITEM = 0x0164;
inline constexpr ULONG LM_QUERYSELECTION = 0x0165;
inline constexpr ULONG LM_SETITEMTEXT = 0x0166;
inline constexpr ULONG LM_QUERYITEMTEXTLENGTH = 0x0167;
inline constexpr ULONG LM_QUERYITEMTEXT = 0x0168; // mp1: MPFROM2SHORT(index, buffer size)
inline constexpr ULONG LM_SETITEMHANDLE = 0x0169;
inline constexpr ULONG LM_QUERYITEMHANDLE = 0x016A;
inline constexpr ULONG LM_SEARCHSTRING = 0x016B; // mp1: MPFROM2SHORT(LSS_ flags, start)
inline constexpr ULONG LM_SETITEMHEIGHT = 0x016C;
inline constexpr ULONG LM_QUERYTOPINDEX = 0x016D;
inline constexpr ULONG LM_DELETEALL = 0x016E;
inline constexpr ULONG LM_INSERTMULTITEMS = 0x016F;

inline constexpr LONG LIT_CURSOR = -4;
inline constexpr LONG LIT_ERROR = -3;
inline constexpr LONG LIT_MEMERROR = -2;
inline constexpr LONG LIT_NONE = -1;
inline constexpr LONG LIT_FIRST = -1;
inline constexpr LONG LIT_END = -1;
inline constexpr LONG LIT_SORTASCENDING = -2;
inline constexpr LONG LIT_SORTDESCENDING = -3;

inline constexpr USHORT LSS_SUBSTRING = 0x0001;
inline constexpr USHORT LSS_PREFIX = 0x0002;
inline constexpr USHORT LSS_CASESENSITIVE = 0x0004;

// WM_CONTROL from a list box: mp1 = MPFROM2SHORT(id, LN_), mp2 = the list box.
inline constexpr USHORT LN_SELECT = 1;
inline constexpr USHORT LN_SETFOCUS = 2;
inline constexpr USHORT LN_KILLFOCUS = 3;
inline constexpr USHORT LN_SCROLL = 4;
inline constexpr USHORT LN_ENTER = 5;

struct LBOXINFO {
    LONG lItemIndex{0};
    ULONG ulItemCount{0};
    ULONG reserved{0};
    ULONG reserved2{0};
};
using PLBOXINFO = LBOXINFO*;

// mp2 of WM_DRAWITEM (mp1: the control's id). The owner returns TRUE when it
// drew the item; it clears fsState and fsStateOld when it drew the
// selection itself, else the list box marks the selection.
struct OWNERITEM {
    HWND hwnd{0};
    HPS hps{0};
    ULONG fsState{0};
    ULONG fsAttribute{0};
    ULONG fsStateOld{0};
    ULONG fsAttributeOld{0};
    RECTL rclItem;
    LONG idItem{0};
    ULONG hItem{0};
};
using POWNERITEM = OWNERITEM*;

// Scroll bar commands of WM_VSCROLL and WM_HSCROLL (SHORT2 of mp2).
inline constexpr USHORT SB_LINEUP = 1;
inline constexpr USHORT SB_LINEDOWN = 2;
inline constexpr USHORT SB_PAGEUP = 3;
inline constexpr USHORT SB_PAGEDOWN = 4;
inline constexpr USHORT SB_SLIDERTRACK = 5;
inline constexpr USHORT SB_SLIDERPOSITION = 6;
inline constexpr USHORT SB_ENDSCROLL = 7;

MRESULT ListBoxWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
