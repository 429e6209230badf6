// Hover menus: menus whose items are selected by moving the pointer over
// them, a submenu opening with its first item selected. Three instances:
// the main pop-up menu's, the search window's and the entry-field context
// menus'. Each subclasses a menu and, recursively, its submenus.
#pragma once

#include "platform/pm/pmdef.h"

// Switch the first instance on for a menu and its submenus; while it is on
// for a menu that still exists, another call changes nothing.
void AUTOMENUON(HWND menu);
// Gives the menus the instance subclassed their procedure back and switches
// it off (nothing when it is off). Returns menu.
HWND AUTOMENUOFF(HWND menu);
// The same for the second instance.
void AUTOMENU1ON(HWND menu);
HWND AUTOMENU1OFF(HWND menu);

// The instance of the entry-field context menus (not exported).
void FieldMenuHoverOn(HWND menu);
void FieldMenuHoverOff(HWND menu);
// The menu the field-menu instance is on for, NULLHANDLE while it is off.
HWND FieldMenuHoverMenu();
