// The test desktop's menus: reading the menus open and their items, and
// acting on them with the ordinary mouse and key calls of the test desktop.
#include "platform/pm/testdesk_menu.h"

#include "platform/pm/menu.h"
#include "platform/pm/pmwin.h"
#include "platform/pm/testdesk.h"

#include <mutex>
#include <utility>

// From menu.cpp: the open menus, outermost first, and an item by position.
std::vector<HWND> MenuModeChain();
bool MenuItemAt(HWND menu, LONG position, MENUITEM& item, std::string& text);

namespace {

bool Shown(HWND menu) {
    for (HWND open : MenuModeChain())
        if (open == menu)
            return true;
    return false;
}

// The items to click from menu down to id: (menu, item id) pairs.
bool PathTo(HWND menu, USHORT id, std::vector<std::pair<HWND, USHORT>>& path, int depth = 0) {
    if (depth > 16)
        return false;
    MENUITEM item;
    std::string text;
    for (LONG i = 0; MenuItemAt(menu, i, item, text); ++i)
        if (item.id == id) {
            path.emplace_back(menu, id);
            return true;
        }
    for (LONG i = 0; MenuItemAt(menu, i, item, text); ++i) {
        if (!item.hwndSubMenu)
            continue;
        path.emplace_back(menu, item.id);
        if (PathTo(item.hwndSubMenu, id, path, depth + 1))
            return true;
        path.pop_back();
    }
    return false;
}

bool ClickItem(HWND menu, USHORT id) {
    RECTL r;
    if (!WinSendMsg(menu, MM_QUERYITEMRECT, MPFROM2SHORT(id, FALSE), MPFROMP(&r)))
        return false;
    return TestClick(menu, (r.xLeft + r.xRight) / 2, (r.yBottom + r.yTop) / 2, 1);
}

} // namespace

std::vector<HWND> TestOpenMenus() {
    return MenuModeChain();
}

HWND TestOpenMenu() {
    std::vector<HWND> open = MenuModeChain();
    return open.empty() ? NULLHANDLE : open.front();
}

std::vector<TestMenuItem> TestMenuItems(HWND menu) {
    std::vector<TestMenuItem> out;
    MENUITEM item;
    std::string text;
    for (LONG i = 0; MenuItemAt(menu, i, item, text); ++i) {
        TestMenuItem t;
        t.id = item.id;
        t.text = text;
        t.style = item.afStyle;
        t.checked = item.afAttribute & MIA_CHECKED;
        t.disabled = item.afAttribute & MIA_DISABLED;
        t.submenu = item.hwndSubMenu;
        out.push_back(std::move(t));
    }
    return out;
}

bool TestMenuItemRect(HWND menu, USHORT id, HWND& holder, RECTL& rect) {
    std::vector<std::pair<HWND, USHORT>> path;
    if (!PathTo(menu, id, path))
        return false;
    holder = path.back().first;
    return WinSendMsg(holder, MM_QUERYITEMRECT, MPFROM2SHORT(id, FALSE), MPFROMP(&rect)) != nullptr;
}

bool TestPickMenuItem(HWND menu, USHORT id) {
    std::vector<std::pair<HWND, USHORT>> path;
    if (!PathTo(menu, id, path))
        return false;
    for (std::size_t i = 0; i < path.size(); ++i) {
        auto [holder, item] = path[i];
        // Each step but the first needs the submenu opened by the step before.
        if ((i > 0 && !Shown(holder)) || !ClickItem(holder, item))
            return false;
    }
    return true;
}

bool TestHoverMenuItem(HWND menu, USHORT id) {
    HWND holder = 0;
    RECTL r;
    if (!TestMenuItemRect(menu, id, holder, r) || !Shown(holder))
        return false;
    // The pointer comes to rest a pixel apart each time: a window system
    // reports no move where the pointer has not moved.
    static bool nudge = false;
    nudge = !nudge;
    return TestMouseMove(holder, (r.xLeft + r.xRight) / 2 + (nudge ? 1 : 0),
                         (r.yBottom + r.yTop) / 2);
}

bool TestMenuPressKey(USHORT virtualKey) {
    std::vector<HWND> open = MenuModeChain();
    return !open.empty() && TestPressKey(open.back(), virtualKey);
}

bool TestMenuType(std::string_view text) {
    std::vector<HWND> open = MenuModeChain();
    return !open.empty() && TestType(open.back(), text);
}
