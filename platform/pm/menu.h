// Menus: pop-up menus and menu bars as windows of class WC_MENU, with the
// MM_ messages, submenus, check marks, disabled items and "~" mnemonics.
// Choosing an item sends WM_MENUSELECT (SHORT2 TRUE) to the owner and, when
// it answers TRUE (the default), posts WM_COMMAND (MIS_SYSCOMMAND:
// WM_SYSCOMMAND, MIS_HELP: WM_HELP) with CMDSRC_MENU. Showing a menu sends
// WM_INITMENU, ending it WM_MENUEND.
#pragma once

#include "platform/pm/pmdef.h"

inline constexpr ULONG MS_ACTIONBAR = 0x00000001;
inline constexpr ULONG MS_TITLEBUTTON = 0x00000002;
inline constexpr ULONG MS_VERTICALFLIP = 0x00000004;

inline constexpr USHORT MIS_TEXT = 0x0001;
inline constexpr USHORT MIS_BITMAP = 0x0002;
inline constexpr USHORT MIS_SEPARATOR = 0x0004;
inline constexpr USHORT MIS_OWNERDRAW = 0x0008;
inline constexpr USHORT MIS_SUBMENU = 0x0010;
inline constexpr USHORT MIS_SYSCOMMAND = 0x0040;
inline constexpr USHORT MIS_HELP = 0x0080;
inline constexpr USHORT MIS_STATIC = 0x0100;
inline constexpr USHORT MIS_BREAK = 0x0400;

inline constexpr USHORT MIA_NODISMISS = 0x0020;
inline constexpr USHORT MIA_FRAMED = 0x1000;
inline constexpr USHORT MIA_CHECKED = 0x2000;
inline constexpr USHORT MIA_DISABLED = 0x4000;
inline constexpr USHORT MIA_HILITED = 0x8000;

inline constexpr ULONG MM_INSERTITEM = 0x0180; // mp1 PMENUITEM, mp2 text
inline constexpr ULONG MM_DELETEITEM = 0x0181; // mp1 (id, include submenus)
inline constexpr ULONG MM_QUERYITEM = 0x0182;  // mp1 (id, include), mp2 PMENUITEM
inline constexpr ULONG MM_SETITEM = 0x0183;    // mp1 (0, include), mp2 PMENUITEM
inline constexpr ULONG MM_QUERYITEMCOUNT = 0x0184;
inline constexpr ULONG MM_STARTMENUMODE = 0x0185;
inline constexpr ULONG MM_ENDMENUMODE = 0x0186; // mp1 dismiss
inline constexpr ULONG MM_REMOVEITEM = 0x0188;  // mp1 (id, include)
inline constexpr ULONG MM_SELECTITEM = 0x0189;  // mp1 (id, include), mp2 (0, dismiss)
inline constexpr ULONG MM_QUERYSELITEMID = 0x018A;
inline constexpr ULONG MM_QUERYITEMTEXT = 0x018B;       // mp1 (id, size), mp2 buffer
inline constexpr ULONG MM_QUERYITEMTEXTLENGTH = 0x018C; // mp1 id
inline constexpr ULONG MM_SETITEMHANDLE = 0x018D;
inline constexpr ULONG MM_SETITEMTEXT = 0x018E;        // mp1 id, mp2 text
inline constexpr ULONG MM_ITEMPOSITIONFROMID = 0x018F; // mp1 (id, include)
inline constexpr ULONG MM_ITEMIDFROMPOSITION = 0x0190; // mp1 position
inline constexpr ULONG MM_QUERYITEMATTR = 0x0191;      // mp1 (id, include), mp2 mask
inline constexpr ULONG MM_SETITEMATTR = 0x0192;        // mp1 (id, include), mp2 (mask, data)
inline constexpr ULONG MM_ISITEMVALID = 0x0193;        // mp1 (id, include)
inline constexpr ULONG MM_QUERYITEMRECT = 0x0194;      // mp1 (id, include), mp2 PRECTL

inline constexpr SHORT MIT_END = -1;
inline constexpr SHORT MIT_NONE = -1;
inline constexpr SHORT MIT_ERROR = -1;
inline constexpr SHORT MIT_FIRST = -2;
inline constexpr SHORT MIT_LAST = -3;

struct MENUITEM {
    SHORT iPosition{MIT_END};
    USHORT afStyle{0};
    USHORT afAttribute{0};
    USHORT id{0};
    HWND hwndSubMenu{0};
    ULONG hItem{0};
};
using PMENUITEM = MENUITEM*;

inline constexpr ULONG PU_POSITIONONITEM = 0x0001;
inline constexpr ULONG PU_HCONSTRAIN = 0x0002;
inline constexpr ULONG PU_VCONSTRAIN = 0x0004;
inline constexpr ULONG PU_NONE = 0x0000;
inline constexpr ULONG PU_MOUSEBUTTON1DOWN = 0x0008;
inline constexpr ULONG PU_MOUSEBUTTON2DOWN = 0x0010;
inline constexpr ULONG PU_SELECTITEM = 0x0020;
inline constexpr ULONG PU_MOUSEBUTTON1 = 0x0040;
inline constexpr ULONG PU_MOUSEBUTTON2 = 0x0080;
inline constexpr ULONG PU_MOUSEBUTTON3 = 0x0100;
inline constexpr ULONG PU_KEYBOARD = 0x0200;

// Shows a pop-up menu with its upper left corner at (x, y) of parent (or,
// with PU_POSITIONONITEM, item idItem there). Returns at once; the menu
// ends when an item is chosen, on Escape, or on a click elsewhere.
BOOL WinPopupMenu(HWND parent, HWND owner, HWND menu, LONG x, LONG y, LONG idItem, ULONG options);
// Makes a menu from the menu template `id` (see resources.h) under parent:
// a frame gets it as its menu bar FID_MENU, HWND_OBJECT as a pop-up menu.
HWND WinLoadMenu(HWND parent, HMODULE module, ULONG id);

MRESULT MenuWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
