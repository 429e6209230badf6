// Menus: the menu window class (WC_MENU) asked with MM_ messages, menu
// templates as C++ tables registered by resource id, WinLoadMenu, and
// WinPopupMenu with its PU_ flags. Pop-up menus and menu bars share one
// window procedure, so a subclass sees every message before it.
#pragma once

#include "platform/pm/pmdef.h"

#include <cstddef>

// One item of a menu window (mp1/mp2 of MM_INSERTITEM, MM_QUERYITEM).
struct MENUITEM {
    SHORT iPosition{0};
    USHORT afStyle{0};
    USHORT afAttribute{0};
    USHORT id{0};
    HWND hwndSubMenu{0};
    ULONG hItem{0}; // MIS_BITMAP: the HBITMAP
};
using PMENUITEM = MENUITEM*;

// Item styles.
inline constexpr USHORT MIS_TEXT = 0x0001;
inline constexpr USHORT MIS_BITMAP = 0x0002;
inline constexpr USHORT MIS_SEPARATOR = 0x0004;
inline constexpr USHORT MIS_OWNERDRAW = 0x0008;
inline constexpr USHORT MIS_SUBMENU = 0x0010;
inline constexpr USHORT MIS_MULTMENU = 0x0020;
inline constexpr USHORT MIS_SYSCOMMAND = 0x0040;
inline constexpr USHORT MIS_HELP = 0x0080;
inline constexpr USHORT MIS_STATIC = 0x0100;
inline constexpr USHORT MIS_BUTTONSEPARATOR =
    0x0200; // menu bar: this item and the rest at the right end
inline constexpr USHORT MIS_BREAK = 0x0400;
inline constexpr USHORT MIS_BREAKSEPARATOR = 0x0800;

// Item attributes.
inline constexpr USHORT MIA_NODISMISS = 0x0020;
inline constexpr USHORT MIA_FRAMED = 0x1000;
inline constexpr USHORT MIA_CHECKED = 0x2000;
inline constexpr USHORT MIA_DISABLED = 0x4000;
inline constexpr USHORT MIA_HILITED = 0x8000;

// Positions and results (as SHORTs).
inline constexpr SHORT MIT_END = -1;
inline constexpr SHORT MIT_NONE = -1;
inline constexpr SHORT MIT_MEMERROR = -1;
inline constexpr SHORT MIT_ERROR = -1;
inline constexpr SHORT MIT_FIRST = -2;
inline constexpr SHORT MIT_LAST = -3;

// Menu window styles.
inline constexpr ULONG MS_ACTIONBAR = 0x0001;
inline constexpr ULONG MS_TITLEBUTTON = 0x0002;
inline constexpr ULONG MS_VERTICALFLIP = 0x0004;
inline constexpr ULONG MS_CONDITIONALCASCADE = 0x0040;

// Menu messages. "include submenus" is the second SHORT of mp1 where given:
// TRUE searches the submenus of the menu too.
inline constexpr ULONG MM_INSERTITEM = 0x0180; // mp1 PMENUITEM, mp2 text; -> position or MIT_ERROR
inline constexpr ULONG MM_DELETEITEM = 0x0181; // mp1 (id, sub); submenu destroyed; -> items left
inline constexpr ULONG MM_QUERYITEM = 0x0182;  // mp1 (id, sub), mp2 PMENUITEM; -> TRUE found
inline constexpr ULONG MM_SETITEM = 0x0183;    // mp1 (0, sub), mp2 PMENUITEM (by its id)
inline constexpr ULONG MM_QUERYITEMCOUNT = 0x0184; // -> items of this menu
inline constexpr ULONG MM_STARTMENUMODE = 0x0185;  // mp1 (show submenu, resume)
inline constexpr ULONG MM_ENDMENUMODE = 0x0186;    // mp1 (dismiss)
inline constexpr ULONG MM_REMOVEITEM = 0x0188;     // like MM_DELETEITEM, submenu kept
inline constexpr ULONG MM_SELECTITEM = 0x0189;     // mp1 (id, sub), mp2 (0, dismiss); -> TRUE found
inline constexpr ULONG MM_QUERYSELITEMID = 0x018A; // mp1 (0, sub); -> id or MIT_NONE
inline constexpr ULONG MM_QUERYITEMTEXT = 0x018B;  // mp1 (id, buffer size), mp2 buffer; -> length
inline constexpr ULONG MM_QUERYITEMTEXTLENGTH = 0x018C; // mp1 id
inline constexpr ULONG MM_SETITEMHANDLE = 0x018D;       // mp1 id, mp2 handle
inline constexpr ULONG MM_SETITEMTEXT = 0x018E;         // mp1 id, mp2 text; submenus searched
inline constexpr ULONG MM_ITEMPOSITIONFROMID = 0x018F;  // mp1 (id, sub); -> position or MIT_NONE
inline constexpr ULONG MM_ITEMIDFROMPOSITION = 0x0190;  // mp1 position; -> id or MIT_ERROR
inline constexpr ULONG MM_QUERYITEMATTR = 0x0191;       // mp1 (id, sub), mp2 mask; -> attributes
inline constexpr ULONG MM_SETITEMATTR = 0x0192;         // mp1 (id, sub), mp2 (mask, values)
inline constexpr ULONG MM_ISITEMVALID = 0x0193;         // mp1 (id, sub); -> TRUE when choosable
inline constexpr ULONG MM_QUERYITEMRECT = 0x0194; // mp1 (id, sub), mp2 PRECTL in the item's menu

// Presentation parameters of menus (0xRRGGBB).
inline constexpr ULONG PP_MENUFOREGROUNDCOLOR = 32;
inline constexpr ULONG PP_MENUBACKGROUNDCOLOR = 34;
inline constexpr ULONG PP_MENUHILITEFGNDCOLOR = 36;
inline constexpr ULONG PP_MENUHILITEBGNDCOLOR = 38;
inline constexpr ULONG PP_MENUDISABLEDFGNDCOLOR = 40;
inline constexpr ULONG PP_MENUDISABLEDBGNDCOLOR = 42;

// WinPopupMenu options.
inline constexpr ULONG PU_NONE = 0x0000;
inline constexpr ULONG PU_POSITIONONITEM = 0x0001;   // the item idItem lies under (x, y)
inline constexpr ULONG PU_HCONSTRAIN = 0x0002;       // kept on the screen horizontally
inline constexpr ULONG PU_VCONSTRAIN = 0x0004;       // and vertically
inline constexpr ULONG PU_MOUSEBUTTON1DOWN = 0x0008; // opened while that button is held
inline constexpr ULONG PU_MOUSEBUTTON2DOWN = 0x0010;
inline constexpr ULONG PU_MOUSEBUTTON3DOWN = 0x0018;
inline constexpr ULONG PU_SELECTITEM = 0x0020; // idItem starts selected
inline constexpr ULONG PU_MOUSEBUTTON1 = 0x0040;
inline constexpr ULONG PU_MOUSEBUTTON2 = 0x0080;
inline constexpr ULONG PU_MOUSEBUTTON3 = 0x0100;
inline constexpr ULONG PU_KEYBOARD = 0x0200;

// A menu template: a table of items, each with its optional submenu table.
struct MenuTemplateItem;
struct MenuTemplate {
    const MenuTemplateItem* items{nullptr};
    std::size_t count{0};
};
struct MenuTemplateItem {
    USHORT id{0};
    PCSZ text{nullptr}; // "~" marks the mnemonic
    USHORT style{MIS_TEXT};
    USHORT attribute{0};
    MenuTemplate submenu{}; // with MIS_SUBMENU
    ULONG hItem{0};         // MIS_BITMAP: the bitmap
};
template <std::size_t N> constexpr MenuTemplate MenuTable(const MenuTemplateItem (&items)[N]) {
    return MenuTemplate{items, N};
}

// Registers (or replaces) the menu template of resource id. The table must
// outlive every later WinLoadMenu of it (static tables do).
void RegisterMenuResource(ULONG id, MenuTemplate table);

// Creates the menu window of resource id with its submenus, owned by owner
// (module: NULLHANDLE, the program). Each submenu window has the id of the
// item that opens it. A frame owner gets the menu as its menu bar (child
// FID_MENU, MS_ACTIONBAR, visible); any other menu is a hidden top-level
// window with the resource id, outliving the owner. NULLHANDLE when the
// resource is unknown.
HWND WinLoadMenu(HWND owner, HMODULE module, ULONG id);

// Shows menu as a pop-up at (x, y) in parent's space (its lower left
// corner, or the item idItem there with PU_POSITIONONITEM) and returns at
// once; the thread's message loop runs it. owner becomes the menu's owner
// and gets WM_INITMENU before it shows (and for each submenu opened),
// WM_MENUSELECT, WM_MENUEND when it closes, and a posted WM_COMMAND
// (CMDSRC_MENU) for the item chosen. FALSE for a window that is no menu.
BOOL WinPopupMenu(HWND parent, HWND owner, HWND menu, LONG x, LONG y, LONG idItem, ULONG options);
