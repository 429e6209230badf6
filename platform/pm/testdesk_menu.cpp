// The test desktop's menus: reading the menus open and their items, and
// acting on them with the ordinary mouse and key calls of the test desktop.
#include "platform/pm/testdesk_menu.h"

#include "platform/pm/menu_internal.h"
#include "platform/pm/pmwidget.h"
#include "platform/pm/testdesk.h"

#include <QCoreApplication>
#include <QMouseEvent>

#include <mutex>

namespace {

std::mutex g_logLock;
std::vector<MenuCommandRecord> g_log;

bool Shown(HWND menu) {
    std::shared_ptr<Menu> m = ControlOf<Menu>(menu);
    return m && m->shown;
}

// The items from menu down to id: (menu, id of the item to click) pairs.
bool PathTo(HWND menu, USHORT id, std::vector<std::pair<HWND, USHORT>>& path, int depth = 0) {
    std::shared_ptr<Menu> m = ControlOf<Menu>(menu);
    if (!m || depth > 16)
        return false;
    for (const MenuItemRecord& r : m->items)
        if (r.item.id == id) {
            path.emplace_back(menu, id);
            return true;
        }
    for (const MenuItemRecord& r : m->items) {
        if (!(r.item.afStyle & MIS_SUBMENU) || !r.item.hwndSubMenu)
            continue;
        path.emplace_back(menu, r.item.id);
        if (PathTo(r.item.hwndSubMenu, id, path, depth + 1))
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

bool SendButton(HWND hwnd, QEvent::Type type, LONG x, LONG y, int button) {
    PmWidget* widget = WidgetOf(hwnd);
    if (!widget)
        return false;
    Qt::MouseButton b = button == 2   ? Qt::RightButton
                        : button == 3 ? Qt::MiddleButton
                                      : Qt::LeftButton;
    QPointF local(x, widget->height() - 1 - y);
    Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::MouseButtons(b) : Qt::NoButton;
    QMouseEvent event(type, local, widget->mapToGlobal(local), b, held, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
    return true;
}

} // namespace

bool TestMousePress(HWND hwnd, LONG x, LONG y, int button) {
    return SendButton(hwnd, QEvent::MouseButtonPress, x, y, button);
}

bool TestMouseRelease(HWND hwnd, LONG x, LONG y, int button) {
    return SendButton(hwnd, QEvent::MouseButtonRelease, x, y, button);
}

void RecordMenuCommand(HWND owner, ULONG msg, USHORT id, bool pointer) {
    std::lock_guard guard(g_logLock);
    g_log.push_back({owner, msg, id, pointer});
}

std::vector<HWND> TestOpenMenus() {
    std::vector<HWND> open;
    for (HWND menu = MenuSessionRoot(); menu && open.size() < 16;) {
        std::shared_ptr<Menu> m = ControlOf<Menu>(menu);
        if (!m || !m->shown)
            break;
        open.push_back(menu);
        menu = m->openSubmenu;
    }
    return open;
}

HWND TestOpenMenu() {
    std::vector<HWND> open = TestOpenMenus();
    return open.empty() ? NULLHANDLE : open.front();
}

std::vector<TestMenuItem> TestMenuItems(HWND menu) {
    std::vector<TestMenuItem> out;
    std::shared_ptr<Menu> m = ControlOf<Menu>(menu);
    if (!m)
        return out;
    for (const MenuItemRecord& r : m->items) {
        TestMenuItem t;
        t.id = r.item.id;
        t.text = r.text;
        t.style = r.item.afStyle;
        t.checked = r.item.afAttribute & MIA_CHECKED;
        t.disabled = r.item.afAttribute & MIA_DISABLED;
        t.hilited = r.item.afAttribute & MIA_HILITED;
        t.submenu = (r.item.afStyle & MIS_SUBMENU) ? r.item.hwndSubMenu : NULLHANDLE;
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
        if (i > 0 && !Shown(holder))
            return false;
        if (!ClickItem(holder, item))
            return false;
    }
    return true;
}

bool TestHoverMenuItem(HWND menu, USHORT id) {
    HWND holder = 0;
    RECTL r;
    if (!TestMenuItemRect(menu, id, holder, r) || !Shown(holder))
        return false;
    return TestMouseMove(holder, (r.xLeft + r.xRight) / 2, (r.yBottom + r.yTop) / 2);
}

bool TestMenuPressKey(USHORT virtualKey) {
    std::vector<HWND> open = TestOpenMenus();
    return !open.empty() && TestPressKey(open.back(), virtualKey);
}

bool TestMenuType(std::string_view text) {
    std::vector<HWND> open = TestOpenMenus();
    return !open.empty() && TestType(open.back(), text);
}

std::vector<MenuCommandRecord> TestMenuCommandLog() {
    std::lock_guard guard(g_logLock);
    return g_log;
}

void TestClearMenuCommandLog() {
    std::lock_guard guard(g_logLock);
    g_log.clear();
}
