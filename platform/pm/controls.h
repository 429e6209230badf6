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
// pass 32,767 items; LIT_ values are recognised in both forms. Where a LIT_
// value means nothing (an item named to delete, set, query or scroll to), a
// value below the count is the item, 65,532..65,535 included. LM_INSERTITEM
// reads 0xFFFD..0xFFFF in the low half as LIT_SORTDESCENDING,
// LIT_SORTASCENDING and LIT_END whatever the high half holds (a sort column
// may ride there), other values whole. Results are whole LONGs whose SHORT1
// is PM's 16-bit result.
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
// The layer's extension: LM_QUERYITEMTEXT packs the index into 16 bits; this
// reads any item. mp1: the index, whole; mp2: a LISTITEMTEXT. Answers the
// length copied (cut to the buffer with its zero), 0 for no item.
inline constexpr ULONG LM_QUERYITEMTEXTBYINDEX = 0x017F;
struct LISTITEMTEXT {
    ULONG cbBuffer{0};
    PCH pchBuffer{nullptr};
};
using PLISTITEMTEXT = LISTITEMTEXT*;
// Sends LM_QUERYITEMTEXTBYINDEX: the item's text into buffer (size bytes with
// the zero); returns the length copied, 0 for no item (buffer then empty).
LONG WinQueryLboxItemText(HWND list, LONG index, PCH buffer, ULONG size);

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

// Buttons. A push button posts WM_COMMAND (mp1: id, mp2: CMDSRC_PUSHBUTTON,
// TRUE) to its owner, BS_SYSCOMMAND WM_SYSCOMMAND, BS_HELP WM_HELP; check
// boxes and radio buttons send WM_CONTROL (id, BN_CLICKED).
inline constexpr ULONG BS_PUSHBUTTON = 0;
inline constexpr ULONG BS_CHECKBOX = 1;
inline constexpr ULONG BS_AUTOCHECKBOX = 2;
inline constexpr ULONG BS_RADIOBUTTON = 3;
inline constexpr ULONG BS_AUTORADIOBUTTON = 4;
inline constexpr ULONG BS_3STATE = 5;
inline constexpr ULONG BS_AUTO3STATE = 6;
inline constexpr ULONG BS_USERBUTTON = 7;
inline constexpr ULONG BS_PRIMARYSTYLES = 0x000F;
inline constexpr ULONG BS_TEXT = 0x0010;
inline constexpr ULONG BS_BITMAP = 0x0040;
inline constexpr ULONG BS_ICON = 0x0080;
inline constexpr ULONG BS_HELP = 0x0100;
inline constexpr ULONG BS_SYSCOMMAND = 0x0200;
inline constexpr ULONG BS_DEFAULT = 0x0400;
inline constexpr ULONG BS_NOPOINTERFOCUS = 0x0800;
inline constexpr ULONG BS_NOBORDER = 0x1000;
inline constexpr ULONG BS_AUTOSIZE = 0x2000;

inline constexpr ULONG BM_CLICK = 0x0120;
inline constexpr ULONG BM_QUERYCHECKINDEX = 0x0121;
inline constexpr ULONG BM_QUERYHILITE = 0x0122;
inline constexpr ULONG BM_SETHILITE = 0x0123;
inline constexpr ULONG BM_QUERYCHECK = 0x0124;
inline constexpr ULONG BM_SETCHECK = 0x0125;
inline constexpr ULONG BM_SETDEFAULT = 0x0126;

inline constexpr USHORT BN_CLICKED = 1;
inline constexpr USHORT BN_DBLCLICKED = 2;
inline constexpr USHORT BN_PAINT = 3;

MRESULT ButtonWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
