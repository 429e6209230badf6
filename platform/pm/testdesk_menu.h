// The test desktop's menus: the menus open now, their items as a user sees
// them, choosing and hovering through the same Qt input path a real mouse
// takes, keys pressed in the innermost open menu, and the commands posted.
// Calls are made on the thread that runs the Qt loop.
#pragma once

#include "platform/pm/pmdef.h"

#include <string>
#include <string_view>
#include <vector>

// The menus shown now, outermost first (a pop-up or a menu bar in menu
// mode, then each submenu open below it); empty when no menu is open.
std::vector<HWND> TestOpenMenus();
// The outermost open menu, or NULLHANDLE.
HWND TestOpenMenu();

struct TestMenuItem {
    USHORT id{0};
    std::string text; // with its "~"
    USHORT style{0};
    bool checked{false};
    bool disabled{false};
    HWND submenu{0};
};
std::vector<TestMenuItem> TestMenuItems(HWND menu);

// Where the item is drawn: its rectangle in the coordinates of the menu
// window that holds it (menu or one of its submenus). false when absent.
bool TestMenuItemRect(HWND menu, USHORT id, HWND& holder, RECTL& rect);

// Clicks with button 1 through the items from `menu` (a shown pop-up or a
// menu bar) down to item id: each submenu on the way is opened by a click
// on its item, then the item itself is clicked. false when the item is not
// reachable (absent, or a submenu on the way did not open).
bool TestPickMenuItem(HWND menu, USHORT id);
// Moves the mouse over the item in the shown menu that holds it.
bool TestHoverMenuItem(HWND menu, USHORT id);
// A key (VK_) or typed text in the innermost open menu.
bool TestMenuPressKey(USHORT virtualKey);
bool TestMenuType(std::string_view text);

// WM_COMMAND, WM_SYSCOMMAND and WM_HELP posted by menus, in order.
struct MenuCommandRecord {
    HWND owner{0};
    ULONG msg{0};
    USHORT id{0};
    bool pointer{false};
};
std::vector<MenuCommandRecord> TestMenuCommandLog();
void TestClearMenuCommandLog();
