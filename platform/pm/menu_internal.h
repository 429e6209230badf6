// Inside the menu class: the record of a menu window, its layout and
// painting, and the log of commands it posts. Only platform/pm includes this.
#pragma once

#include "platform/pm/menu.h"
#include "platform/pm/pm_internal.h"

#include <string>
#include <vector>

struct MenuItemRecord {
    MENUITEM item;
    std::string text;
};

// The control record of a WC_MENU window. A menu session is one pop-up (or
// a menu bar with a drop-down) and the chain of submenus open below it.
struct Menu : ControlData {
    std::vector<MenuItemRecord> items;
    HWND parentMenu{0};  // the menu whose item opens this one, or none
    HWND openSubmenu{0}; // the submenu shown from this menu now
    bool shown{false};   // shown as a pop-up or drop-down, or a bar in menu mode
    // Root of a session only.
    ULONG options{0};     // PU_ flags of the pop-up
    bool tracking{false}; // a mouse button that drives the menu is held
    HWND restoreFocus{0}; // the focus window before the session
};

struct MenuLayout {
    std::vector<RECTL> rects; // per item, in the menu's coordinates
    LONG cx{0};
    LONG cy{0};
};

// The places of the items: stacked for a pop-up (its natural size), in a
// row across the window's width for a menu bar (MS_ACTIONBAR).
MenuLayout LayOutMenu(HWND hwnd, const Menu& menu);
void PaintMenu(HWND hwnd, const Menu& menu);
bool IsMenuBar(HWND hwnd);

MRESULT MenuWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// The outermost menu of the calling thread's menu session, or none.
HWND MenuSessionRoot();

// Every command a menu posts, for the test desktop.
void RecordMenuCommand(HWND owner, ULONG msg, USHORT id, bool pointer);
