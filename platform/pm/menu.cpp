// The menu window class: items asked and changed with MM_ messages, pop-up
// menus shown with WinPopupMenu, menu bars as plain child windows, submenus
// opening beside their items, the mouse and keys turned into selection and
// choice, and the owner told with WM_INITMENU, WM_MENUSELECT, WM_MENUEND
// and a posted WM_COMMAND. Menu templates are tables found by resource id.
#include "platform/pm/menu_internal.h"

#include "platform/pm/frame.h"
#include "platform/pm/pmbitmap.h"
#include "platform/pm/pmgpi.h"
#include "platform/pm/pmwidget.h"
#include "platform/pm/resources.h"
#include "platform/pm/widgets.h"

#include <QCoreApplication>
#include <QEvent>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <mutex>

namespace {

constexpr int kMaxDepth = 16; // submenu nesting followed at most
constexpr LONG kSubmenuOverlap = 2;

// The root of the calling thread's menu session, or none.
thread_local HWND t_sessionRoot = 0;

std::shared_ptr<Menu> MenuOf(HWND hwnd) {
    return ControlOf<Menu>(hwnd);
}

USHORT IdOf(HWND hwnd) {
    return WinQueryWindowUShort(hwnd, QWS_ID);
}

bool Selectable(const MENUITEM& mi) {
    return !(mi.afStyle & (MIS_SEPARATOR | MIS_STATIC));
}

int HilitedIndex(const Menu& m) {
    for (std::size_t i = 0; i < m.items.size(); ++i)
        if (m.items[i].item.afAttribute & MIA_HILITED)
            return static_cast<int>(i);
    return -1;
}

int IndexOf(const Menu& m, USHORT id) {
    for (std::size_t i = 0; i < m.items.size(); ++i)
        if (m.items[i].item.id == id)
            return static_cast<int>(i);
    return -1;
}

struct Found {
    HWND menu{0};
    std::shared_ptr<Menu> record;
    int index{-1};
    explicit operator bool() const { return record && index >= 0; }
};

// The item with id in this menu, then (deep) in its submenus, depth first.
Found FindItem(HWND hwnd, const std::shared_ptr<Menu>& m, USHORT id, bool deep, int depth = 0) {
    if (!m || depth > kMaxDepth)
        return {};
    if (int i = IndexOf(*m, id); i >= 0)
        return {hwnd, m, i};
    if (!deep)
        return {};
    for (std::size_t i = 0; i < m->items.size(); ++i) {
        HWND sub = m->items[i].item.hwndSubMenu;
        if (!(m->items[i].item.afStyle & MIS_SUBMENU) || !sub)
            continue;
        if (Found f = FindItem(sub, MenuOf(sub), id, true, depth + 1))
            return f;
    }
    return {};
}

HWND RootOf(HWND hwnd) {
    for (int depth = 0; depth < kMaxDepth; ++depth) {
        std::shared_ptr<Menu> m = MenuOf(hwnd);
        if (!m || !m->parentMenu || !WinIsWindow(0, m->parentMenu))
            return hwnd;
        hwnd = m->parentMenu;
    }
    return hwnd;
}

// The window told about the menu: the owner of its outermost menu.
HWND NotifyTarget(HWND hwnd) {
    return WinQueryWindow(RootOf(hwnd), QW_OWNER);
}

void ScreenSize(LONG& cx, LONG& cy) {
    DesktopSize(cx, cy);
}

// Resizes a shown pop-up to its items, keeping its top edge, and repaints.
void Changed(HWND hwnd, const Menu& m) {
    WinInvalidateRect(hwnd, nullptr, FALSE);
    if (!m.shown || IsMenuBar(hwnd))
        return;
    MenuLayout layout = LayOutMenu(hwnd, m);
    SWP swp;
    WinQueryWindowPos(hwnd, &swp);
    if (swp.cx != layout.cx || swp.cy != layout.cy)
        WinSetWindowPos(hwnd, NULLHANDLE, swp.x, swp.y + swp.cy - layout.cy, layout.cx, layout.cy,
                        SWP_MOVE | SWP_SIZE);
}

// Shows the menu as a top-level pop-up window at (x, y) on the screen.
void ShowPopup(HWND hwnd, LONG x, LONG y, LONG cx, LONG cy) {
    if (WinQueryWindow(hwnd, QW_PARENT) != HWND_DESKTOP)
        WinSetParent(hwnd, HWND_DESKTOP, FALSE);
    WinSetWindowPos(hwnd, HWND_TOP, x, y, cx, cy, SWP_MOVE | SWP_SIZE | SWP_ZORDER | SWP_SHOW);
    WinInvalidateRect(hwnd, nullptr, FALSE);
}

void ClearHilite(Menu& m) {
    for (MenuItemRecord& r : m.items)
        r.item.afAttribute &= ~MIA_HILITED;
}

void CloseSubmenu(HWND hwnd, Menu& m) {
    HWND sub = std::exchange(m.openSubmenu, 0);
    if (!sub)
        return;
    if (std::shared_ptr<Menu> s = MenuOf(sub)) {
        CloseSubmenu(sub, *s);
        ClearHilite(*s);
        s->shown = false;
    }
    WinShowWindow(sub, FALSE);
    WinSendMsg(NotifyTarget(hwnd), WM_MENUEND, MPFROMSHORT(IdOf(sub)), MPFROMHWND(sub));
}

void EndSession(HWND root) {
    std::shared_ptr<Menu> m = MenuOf(root);
    if (!m || !m->shown)
        return;
    CloseSubmenu(root, *m);
    ClearHilite(*m);
    m->shown = false;
    m->tracking = false;
    if (t_sessionRoot == root)
        t_sessionRoot = 0;
    HWND focus = std::exchange(m->restoreFocus, 0);
    if (WinIsWindow(0, focus) && WinQueryFocus(HWND_DESKTOP) == root)
        WinSetFocus(HWND_DESKTOP, focus);
    if (IsMenuBar(root))
        WinInvalidateRect(root, nullptr, FALSE);
    else
        WinShowWindow(root, FALSE);
    WinSendMsg(WinQueryWindow(root, QW_OWNER), WM_MENUEND, MPFROMSHORT(IdOf(root)),
               MPFROMHWND(root));
}

// Ends the session on a press on any window that is no menu; the press is
// used up. Menus handle presses outside themselves (the mouse is theirs
// while they run where the window system grabs it).
class OutsideClick : public QObject {
  public:
    bool eventFilter(QObject* target, QEvent* event) override {
        if (event->type() != QEvent::MouseButtonPress || !t_sessionRoot)
            return false;
        auto* widget = dynamic_cast<PmWidget*>(target);
        if (widget && MenuOf(widget->Hwnd()))
            return false;
        EndSession(t_sessionRoot);
        return true;
    }
};

void WatchOutsideClicks() {
    static OutsideClick* filter = nullptr;
    if (!filter && QtAvailable() && Self()->qtThread) {
        filter = new OutsideClick;
        QCoreApplication::instance()->installEventFilter(filter);
    }
}

// Makes `root` the thread's one menu session, ending any other first.
void BeginSession(HWND root, Menu& m, ULONG options) {
    if (t_sessionRoot && t_sessionRoot != root)
        EndSession(t_sessionRoot);
    t_sessionRoot = root;
    m.options = options;
    m.tracking = (options & PU_MOUSEBUTTON3DOWN) != 0;
    ClearHilite(m);
    WatchOutsideClicks();
}

// Keys go to the focus window: the menu has it while it runs, from after
// WM_INITMENU (the owner may still look at its own focus then).
void TakeFocus(HWND root, Menu& m) {
    HWND focus = WinQueryFocus(HWND_DESKTOP);
    if (focus != root)
        m.restoreFocus = focus;
    WinSetFocus(HWND_DESKTOP, root);
}

void OpenSubmenu(HWND hwnd, Menu& m, int index) {
    if (index < 0 || index >= static_cast<int>(m.items.size()))
        return;
    const MENUITEM item = m.items[static_cast<std::size_t>(index)].item;
    HWND sub = item.hwndSubMenu;
    if (!(item.afStyle & MIS_SUBMENU) || !sub || (item.afAttribute & MIA_DISABLED) ||
        m.openSubmenu == sub)
        return;
    CloseSubmenu(hwnd, m);
    std::shared_ptr<Menu> s = MenuOf(sub);
    if (!s)
        return;
    s->parentMenu = hwnd;
    WinSendMsg(NotifyTarget(hwnd), WM_INITMENU, MPFROMSHORT(IdOf(sub)), MPFROMHWND(sub));
    // The owner may have changed either menu meanwhile.
    index = IndexOf(m, item.id);
    if (index < 0 || !m.shown || !WinIsWindow(0, sub) || s->items.empty())
        return;
    MenuLayout mine = LayOutMenu(hwnd, m);
    MenuLayout theirs = LayOutMenu(sub, *s);
    RECTL r = mine.rects[static_cast<std::size_t>(index)];
    POINTL corners[2] = {{r.xLeft, r.yBottom}, {r.xRight, r.yTop}};
    WinMapWindowPoints(hwnd, HWND_DESKTOP, corners, 2);
    LONG screenCx = 0, screenCy = 0;
    ScreenSize(screenCx, screenCy);
    LONG x = 0, y = 0;
    if (IsMenuBar(hwnd)) {
        x = corners[0].x;
        y = corners[0].y - theirs.cy;
        if (y < 0)
            y = corners[1].y;
    } else {
        x = corners[1].x - kSubmenuOverlap;
        y = corners[1].y + 2 - theirs.cy;
        if (x + theirs.cx > screenCx)
            x = corners[0].x - theirs.cx + kSubmenuOverlap;
    }
    x = std::clamp<LONG>(x, 0, std::max<LONG>(0, screenCx - theirs.cx));
    y = std::clamp<LONG>(y, 0, std::max<LONG>(0, screenCy - theirs.cy));
    ClearHilite(*s);
    s->shown = true;
    m.openSubmenu = sub;
    ShowPopup(sub, x, y, theirs.cx, theirs.cy);
}

// Selects item index (-1: none), closing a submenu of the item left; with
// `open`, a submenu item of a shown menu opens its submenu.
void Select(HWND hwnd, Menu& m, int index, bool open) {
    int count = static_cast<int>(m.items.size());
    if (index >= count ||
        (index >= 0 && !Selectable(m.items[static_cast<std::size_t>(index)].item)))
        return;
    int old = HilitedIndex(m);
    if (old != index) {
        if (old >= 0)
            m.items[static_cast<std::size_t>(old)].item.afAttribute &= ~MIA_HILITED;
        if (m.openSubmenu &&
            (index < 0 ||
             m.items[static_cast<std::size_t>(index)].item.hwndSubMenu != m.openSubmenu))
            CloseSubmenu(hwnd, m);
        WinInvalidateRect(hwnd, nullptr, FALSE);
        if (index < 0)
            return;
        MenuItemRecord& r = m.items[static_cast<std::size_t>(index)];
        r.item.afAttribute |= MIA_HILITED;
        USHORT id = r.item.id;
        WinSendMsg(NotifyTarget(hwnd), WM_MENUSELECT, MPFROM2SHORT(id, FALSE), MPFROMHWND(hwnd));
        index = IndexOf(m, id);
    }
    if (open && index >= 0 && m.shown)
        OpenSubmenu(hwnd, m, index);
}

int Step(const Menu& m, int from, int direction) {
    int count = static_cast<int>(m.items.size());
    for (int n = 1; n <= count; ++n) {
        int i = ((from < 0 ? (direction > 0 ? -1 : count) : from) + direction * n) % count;
        if (i < 0)
            i += count;
        if (Selectable(m.items[static_cast<std::size_t>(i)].item))
            return i;
    }
    return -1;
}

// Opens the submenu of item index and selects its first item (keyboard).
void EnterSubmenu(HWND hwnd, Menu& m, int index) {
    Select(hwnd, m, index, true);
    if (!m.openSubmenu)
        return;
    HWND sub = m.openSubmenu;
    if (std::shared_ptr<Menu> s = MenuOf(sub))
        Select(sub, *s, Step(*s, -1, 1), false);
}

// The user chose item index: a submenu opens; a command ends the session
// (unless MIA_NODISMISS) and is posted to the owner.
bool Choose(HWND hwnd, Menu& m, int index, bool pointer) {
    if (index < 0 || index >= static_cast<int>(m.items.size()))
        return false;
    const MENUITEM item = m.items[static_cast<std::size_t>(index)].item;
    if (!Selectable(item) || (item.afAttribute & MIA_DISABLED))
        return false;
    if (item.afStyle & MIS_SUBMENU) {
        if (pointer)
            Select(hwnd, m, index, true);
        else
            EnterSubmenu(hwnd, m, index);
        return true;
    }
    HWND owner = NotifyTarget(hwnd);
    bool post =
        LONGFROMMR(WinSendMsg(owner, WM_MENUSELECT, MPFROM2SHORT(item.id, TRUE), MPFROMHWND(hwnd)));
    if (!(item.afAttribute & MIA_NODISMISS))
        EndSession(RootOf(hwnd));
    if (!post)
        return true;
    ULONG msg = (item.afStyle & MIS_SYSCOMMAND) ? WM_SYSCOMMAND
                : (item.afStyle & MIS_HELP)     ? WM_HELP
                                                : WM_COMMAND;
    WinPostMsg(owner, msg, MPFROMSHORT(item.id),
               MPFROM2SHORT(CMDSRC_MENU, static_cast<USHORT>(pointer ? TRUE : FALSE)));
    RecordMenuCommand(owner, msg, item.id, pointer);
    return true;
}

int HitIndex(HWND hwnd, const Menu& m, POINTL p) {
    MenuLayout layout = LayOutMenu(hwnd, m);
    for (std::size_t i = 0; i < layout.rects.size(); ++i) {
        const RECTL& r = layout.rects[i];
        if (p.x >= r.xLeft && p.x < r.xRight && p.y >= r.yBottom && p.y < r.yTop)
            return static_cast<int>(i);
    }
    return -1;
}

bool Inside(HWND hwnd, POINTL p) {
    RECTL r;
    WinQueryWindowRect(hwnd, &r);
    return p.x >= r.xLeft && p.x < r.xRight && p.y >= r.yBottom && p.y < r.yTop;
}

// The shown menu of the session under a point of hwnd's space, other than hwnd.
HWND OtherMenuAt(HWND hwnd, POINTL p) {
    POINTL screen = p;
    WinMapWindowPoints(hwnd, HWND_DESKTOP, &screen, 1);
    HWND menu = RootOf(hwnd);
    for (int depth = 0; menu && depth < kMaxDepth; ++depth) {
        std::shared_ptr<Menu> m = MenuOf(menu);
        if (!m || !m->shown)
            break;
        POINTL local = screen;
        WinMapWindowPoints(HWND_DESKTOP, menu, &local, 1);
        if (menu != hwnd && Inside(menu, local))
            return menu;
        menu = m->openSubmenu;
    }
    return 0;
}

int ButtonOf(ULONG msg) {
    switch (msg) {
    case WM_BUTTON1DOWN:
    case WM_BUTTON1UP:
    case WM_BUTTON1DBLCLK: return 1;
    case WM_BUTTON2DOWN:
    case WM_BUTTON2UP:
    case WM_BUTTON2DBLCLK: return 2;
    case WM_BUTTON3DOWN:
    case WM_BUTTON3UP:
    case WM_BUTTON3DBLCLK: return 3;
    default: return 0;
    }
}

bool ButtonDrives(const Menu& root, bool bar, int button) {
    if (button == 1 || bar)
        return button == 1;
    ULONG held = (root.options & PU_MOUSEBUTTON3DOWN) >> 3;
    ULONG flag = button == 2 ? PU_MOUSEBUTTON2 : PU_MOUSEBUTTON3;
    return (root.options & flag) || held == static_cast<ULONG>(button);
}

MRESULT Menu_Mouse(HWND hwnd, Menu& m, ULONG msg, MPARAM mp1, MPARAM mp2) {
    POINTL p{static_cast<SHORT>(SHORT1FROMMP(mp1)), static_cast<SHORT>(SHORT2FROMMP(mp1))};
    HWND root = RootOf(hwnd);
    std::shared_ptr<Menu> rm = root == hwnd ? nullptr : MenuOf(root);
    Menu& r = rm ? *rm : m;
    bool bar = IsMenuBar(root);
    int button = ButtonOf(msg);
    bool down = msg == WM_BUTTON1DOWN || msg == WM_BUTTON2DOWN || msg == WM_BUTTON3DOWN ||
                msg == WM_BUTTON1DBLCLK || msg == WM_BUTTON2DBLCLK || msg == WM_BUTTON3DBLCLK;
    if (button && !ButtonDrives(r, bar, button))
        return MRFROMLONG(TRUE);
    if (!Inside(hwnd, p)) {
        // A pop-up holds the mouse: points over another menu of the session
        // belong to that one; a press anywhere else ends the session.
        if (!r.shown)
            return nullptr;
        if (HWND other = OtherMenuAt(hwnd, p)) {
            WinMapWindowPoints(hwnd, other, &p, 1);
            return WinSendMsg(
                other, msg, MPFROM2SHORT(static_cast<USHORT>(p.x), static_cast<USHORT>(p.y)), mp2);
        }
        if (down)
            EndSession(root);
        else if (button)
            r.tracking = false;
        return MRFROMLONG(TRUE);
    }
    int index = HitIndex(hwnd, m, p);
    if (!button) {
        // Only a held button makes the selection follow the pointer.
        if (r.shown && r.tracking && index >= 0)
            Select(hwnd, m, index, true);
        // The menu asks its own chain for its pointer, so a subclass can
        // show another over it.
        HPOINTER arrow = WinQuerySysPointer(HWND_DESKTOP, SPTR_ARROW, FALSE);
        WinSetPointer(HWND_DESKTOP,
                      LONGFROMMR(WinSendMsg(hwnd, WM_CONTROLPOINTER, MPFROMSHORT(IdOf(hwnd)),
                                            MPFROMLONG(arrow))));
        return MRFROMLONG(TRUE);
    }
    if (down) {
        if (bar && hwnd == root && !m.shown) {
            BeginSession(hwnd, m, PU_MOUSEBUTTON1 | PU_KEYBOARD);
            m.shown = true;
            WinSendMsg(WinQueryWindow(hwnd, QW_OWNER), WM_INITMENU, MPFROMSHORT(IdOf(hwnd)),
                       MPFROMHWND(hwnd));
            TakeFocus(hwnd, m);
        } else if (bar && hwnd == root && index >= 0 && m.openSubmenu &&
                   m.items[static_cast<std::size_t>(index)].item.hwndSubMenu == m.openSubmenu) {
            EndSession(hwnd); // a second click on an open drop-down's item closes it
            return MRFROMLONG(TRUE);
        }
        r.tracking = true;
        if (index >= 0)
            Select(hwnd, m, index, true);
        return MRFROMLONG(TRUE);
    }
    r.tracking = false;
    if (index >= 0 && m.shown)
        Choose(hwnd, m, index, true);
    return MRFROMLONG(TRUE);
}

// The mnemonic of an item: the character after its "~", lower case.
int MnemonicOf(const std::string& text) {
    std::size_t tilde = text.find('~');
    if (tilde == std::string::npos || tilde + 1 >= text.size())
        return -1;
    return std::tolower(static_cast<unsigned char>(text[tilde + 1]));
}

MRESULT Menu_Char(HWND hwnd, Menu& m, MPARAM mp1, MPARAM mp2) {
    USHORT flags = SHORT1FROMMP(mp1);
    if (flags & KC_KEYUP)
        return MRFROMLONG(TRUE);
    // Keys belong to the innermost menu open.
    if (m.openSubmenu)
        if (std::shared_ptr<Menu> s = MenuOf(m.openSubmenu); s && s->shown)
            return WinSendMsg(m.openSubmenu, WM_CHAR, mp1, mp2);
    HWND root = RootOf(hwnd);
    std::shared_ptr<Menu> rm = root == hwnd ? nullptr : MenuOf(root);
    Menu& r = rm ? *rm : m;
    if (!r.shown)
        return MRFROMLONG(FALSE);
    if (!IsMenuBar(root) && !(r.options & PU_KEYBOARD))
        return MRFROMLONG(TRUE);
    bool bar = IsMenuBar(hwnd);
    USHORT vk = (flags & KC_VIRTUALKEY) ? SHORT2FROMMP(mp2) : 0;
    int current = HilitedIndex(m);
    auto leave = [&] {
        if (hwnd == root) {
            EndSession(root);
        } else if (std::shared_ptr<Menu> parent = MenuOf(m.parentMenu)) {
            CloseSubmenu(m.parentMenu, *parent);
        }
    };
    switch (vk) {
    case VK_ESC: leave(); return MRFROMLONG(TRUE);
    case VK_UP:
        if (!bar)
            Select(hwnd, m, Step(m, current, -1), false);
        return MRFROMLONG(TRUE);
    case VK_DOWN:
        if (bar)
            EnterSubmenu(hwnd, m, current);
        else
            Select(hwnd, m, Step(m, current, 1), false);
        return MRFROMLONG(TRUE);
    case VK_LEFT:
        if (bar)
            Select(hwnd, m, Step(m, current, -1), false);
        else if (hwnd != root)
            leave();
        return MRFROMLONG(TRUE);
    case VK_RIGHT:
        if (bar)
            Select(hwnd, m, Step(m, current, 1), false);
        else if (current >= 0)
            EnterSubmenu(hwnd, m, current);
        return MRFROMLONG(TRUE);
    case VK_ENTER:
    case VK_NEWLINE:
        if (current >= 0)
            Choose(hwnd, m, current, false);
        return MRFROMLONG(TRUE);
    default: break;
    }
    if (!(flags & KC_CHAR))
        return MRFROMLONG(TRUE);
    int c = std::tolower(static_cast<unsigned char>(SHORT1FROMMP(mp2)));
    for (std::size_t i = 0; i < m.items.size(); ++i) {
        if (!Selectable(m.items[i].item) || MnemonicOf(m.items[i].text) != c)
            continue;
        Select(hwnd, m, static_cast<int>(i), false);
        Choose(hwnd, m, static_cast<int>(i), false);
        break;
    }
    return MRFROMLONG(TRUE);
}

void LinkSubmenu(HWND hwnd, const MENUITEM& item) {
    if (!(item.afStyle & MIS_SUBMENU) || !item.hwndSubMenu)
        return;
    if (std::shared_ptr<Menu> s = MenuOf(item.hwndSubMenu)) {
        s->parentMenu = hwnd;
        WinSetOwner(item.hwndSubMenu, hwnd);
    }
}

MRESULT Menu_Insert(HWND hwnd, Menu& m, const MENUITEM* mi, PCSZ text) {
    if (!mi)
        return MRFROMSHORT(static_cast<USHORT>(MIT_ERROR));
    auto count = static_cast<SHORT>(std::min<std::size_t>(m.items.size(), 0x7FFF));
    SHORT position = mi->iPosition;
    if (position < 0 || position > count)
        position = count;
    MenuItemRecord r{*mi, {}};
    r.item.iPosition = position;
    r.item.afAttribute &= ~MIA_HILITED;
    if (text && !(mi->afStyle & (MIS_BITMAP | MIS_SEPARATOR | MIS_OWNERDRAW)))
        r.text = text;
    m.items.insert(m.items.begin() + position, std::move(r));
    LinkSubmenu(hwnd, *mi);
    Changed(hwnd, m);
    return MRFROMSHORT(static_cast<USHORT>(position));
}

MRESULT Menu_Delete(HWND hwnd, Menu& m, MPARAM mp1, bool destroy) {
    Found f = FindItem(hwnd, MenuOf(hwnd), SHORT1FROMMP(mp1), SHORT2FROMMP(mp1) != 0);
    if (!f)
        return MRFROMSHORT(static_cast<USHORT>(m.items.size()));
    Menu& where = *f.record;
    MENUITEM item = where.items[static_cast<std::size_t>(f.index)].item;
    if (item.hwndSubMenu && where.openSubmenu == item.hwndSubMenu)
        CloseSubmenu(f.menu, where);
    where.items.erase(where.items.begin() + f.index);
    if (item.hwndSubMenu && (item.afStyle & MIS_SUBMENU)) {
        if (destroy)
            WinDestroyWindow(item.hwndSubMenu);
        else if (std::shared_ptr<Menu> s = MenuOf(item.hwndSubMenu))
            s->parentMenu = 0;
    }
    Changed(f.menu, where);
    return MRFROMSHORT(static_cast<USHORT>(where.items.size()));
}

MRESULT Menu_SetAttr(HWND hwnd, MPARAM mp1, MPARAM mp2) {
    Found f = FindItem(hwnd, MenuOf(hwnd), SHORT1FROMMP(mp1), SHORT2FROMMP(mp1) != 0);
    if (!f)
        return MRFROMLONG(FALSE);
    USHORT mask = SHORT1FROMMP(mp2);
    USHORT values = SHORT2FROMMP(mp2);
    MENUITEM& item = f.record->items[static_cast<std::size_t>(f.index)].item;
    item.afAttribute = static_cast<USHORT>((item.afAttribute & ~(mask & ~MIA_HILITED)) |
                                           (values & mask & ~MIA_HILITED));
    if (mask & MIA_HILITED) {
        if (values & MIA_HILITED)
            Select(f.menu, *f.record, f.index, false);
        else if (HilitedIndex(*f.record) == f.index)
            Select(f.menu, *f.record, -1, false);
    }
    WinInvalidateRect(f.menu, nullptr, FALSE);
    return MRFROMLONG(TRUE);
}

// Choosable: present, enabled, not a separator, and every item on the way
// down to it enabled too.
bool ItemValid(HWND hwnd, const Found& f) {
    if (!f)
        return false;
    const MENUITEM& item = f.record->items[static_cast<std::size_t>(f.index)].item;
    if (!Selectable(item) || (item.afAttribute & MIA_DISABLED))
        return false;
    HWND child = f.menu;
    for (int depth = 0; child != hwnd && depth < kMaxDepth; ++depth) {
        std::shared_ptr<Menu> c = MenuOf(child);
        HWND parent = c ? c->parentMenu : 0;
        std::shared_ptr<Menu> p = MenuOf(parent);
        if (!p)
            return false;
        for (const MenuItemRecord& r : p->items)
            if (r.item.hwndSubMenu == child && (r.item.afAttribute & MIA_DISABLED))
                return false;
        child = parent;
    }
    return true;
}

MRESULT Menu_QueryText(HWND hwnd, MPARAM mp1, MPARAM mp2) {
    Found f = FindItem(hwnd, MenuOf(hwnd), SHORT1FROMMP(mp1), true);
    USHORT size = SHORT2FROMMP(mp1);
    auto* buffer = static_cast<char*>(mp2);
    if (!f || !buffer || size == 0)
        return MRFROMSHORT(0);
    const std::string& text = f.record->items[static_cast<std::size_t>(f.index)].text;
    std::size_t n = std::min<std::size_t>(text.size(), size - 1u);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return MRFROMSHORT(static_cast<USHORT>(n));
}

USHORT SelectedId(const Menu& m, bool deep, int depth = 0) {
    int i = HilitedIndex(m);
    if (i < 0)
        return static_cast<USHORT>(MIT_NONE);
    if (deep && m.openSubmenu && depth < kMaxDepth)
        if (std::shared_ptr<Menu> s = MenuOf(m.openSubmenu))
            if (USHORT id = SelectedId(*s, true, depth + 1); id != static_cast<USHORT>(MIT_NONE))
                return id;
    return m.items[static_cast<std::size_t>(i)].item.id;
}

MRESULT Menu_Messages(HWND hwnd, Menu& m, ULONG msg, MPARAM mp1, MPARAM mp2) {
    auto find = [&](bool deep) { return FindItem(hwnd, MenuOf(hwnd), SHORT1FROMMP(mp1), deep); };
    bool deep = SHORT2FROMMP(mp1) != 0;
    switch (msg) {
    case MM_INSERTITEM:
        return Menu_Insert(hwnd, m, static_cast<const MENUITEM*>(mp1), static_cast<PCSZ>(mp2));
    case MM_DELETEITEM: return Menu_Delete(hwnd, m, mp1, true);
    case MM_REMOVEITEM: return Menu_Delete(hwnd, m, mp1, false);
    case MM_QUERYITEM: {
        Found f = find(deep);
        auto* out = static_cast<MENUITEM*>(mp2);
        if (!f || !out)
            return MRFROMLONG(FALSE);
        *out = f.record->items[static_cast<std::size_t>(f.index)].item;
        out->iPosition = static_cast<SHORT>(f.index);
        return MRFROMLONG(TRUE);
    }
    case MM_SETITEM: {
        const auto* in = static_cast<const MENUITEM*>(mp2);
        if (!in)
            return MRFROMLONG(FALSE);
        Found f = FindItem(hwnd, MenuOf(hwnd), in->id, deep);
        if (!f)
            return MRFROMLONG(FALSE);
        MENUITEM& item = f.record->items[static_cast<std::size_t>(f.index)].item;
        USHORT hilite = item.afAttribute & MIA_HILITED;
        item = *in;
        item.iPosition = static_cast<SHORT>(f.index);
        item.afAttribute = static_cast<USHORT>((in->afAttribute & ~MIA_HILITED) | hilite);
        LinkSubmenu(f.menu, item);
        Changed(f.menu, *f.record);
        return MRFROMLONG(TRUE);
    }
    case MM_QUERYITEMCOUNT: return MRFROMSHORT(static_cast<USHORT>(m.items.size()));
    case MM_ITEMIDFROMPOSITION: {
        auto position = static_cast<SHORT>(SHORT1FROMMP(mp1));
        if (position < 0 || position >= static_cast<int>(m.items.size()))
            return MRFROMSHORT(static_cast<USHORT>(MIT_ERROR));
        return MRFROMSHORT(m.items[static_cast<std::size_t>(position)].item.id);
    }
    case MM_ITEMPOSITIONFROMID: {
        Found f = find(deep);
        return MRFROMSHORT(static_cast<USHORT>(f ? f.index : MIT_NONE));
    }
    case MM_QUERYITEMATTR: {
        Found f = find(deep);
        if (!f)
            return MRFROMSHORT(0);
        USHORT attr = f.record->items[static_cast<std::size_t>(f.index)].item.afAttribute;
        return MRFROMSHORT(static_cast<USHORT>(attr & SHORT1FROMMP(mp2)));
    }
    case MM_SETITEMATTR: return Menu_SetAttr(hwnd, mp1, mp2);
    case MM_SETITEMTEXT: {
        Found f = find(true);
        if (!f)
            return MRFROMLONG(FALSE);
        f.record->items[static_cast<std::size_t>(f.index)].text = mp2 ? static_cast<PCSZ>(mp2) : "";
        Changed(f.menu, *f.record);
        return MRFROMLONG(TRUE);
    }
    case MM_QUERYITEMTEXT: return Menu_QueryText(hwnd, mp1, mp2);
    case MM_QUERYITEMTEXTLENGTH: {
        Found f = find(true);
        return MRFROMSHORT(static_cast<USHORT>(
            f ? f.record->items[static_cast<std::size_t>(f.index)].text.size() : 0));
    }
    case MM_SETITEMHANDLE: {
        Found f = find(true);
        if (!f)
            return MRFROMLONG(FALSE);
        f.record->items[static_cast<std::size_t>(f.index)].item.hItem = LONGFROMMP(mp2);
        WinInvalidateRect(f.menu, nullptr, FALSE);
        return MRFROMLONG(TRUE);
    }
    case MM_QUERYITEMRECT: {
        Found f = find(deep);
        auto* out = static_cast<RECTL*>(mp2);
        if (!f || !out)
            return MRFROMLONG(FALSE);
        *out = LayOutMenu(f.menu, *f.record).rects[static_cast<std::size_t>(f.index)];
        return MRFROMLONG(TRUE);
    }
    case MM_ISITEMVALID: return MRFROMLONG(ItemValid(hwnd, find(deep)) ? TRUE : FALSE);
    case MM_QUERYSELITEMID: return MRFROMSHORT(SelectedId(m, deep));
    case MM_SELECTITEM: {
        if (SHORT1FROMMP(mp1) == static_cast<USHORT>(MIT_NONE)) {
            Select(hwnd, m, -1, false);
            return MRFROMLONG(TRUE);
        }
        Found f = find(deep);
        if (!f)
            return MRFROMLONG(FALSE);
        if (SHORT2FROMMP(mp2))
            Choose(f.menu, *f.record, f.index, false);
        else
            Select(f.menu, *f.record, f.index, true);
        return MRFROMLONG(TRUE);
    }
    case MM_STARTMENUMODE:
        if (IsMenuBar(hwnd) && !m.shown) {
            BeginSession(hwnd, m, PU_MOUSEBUTTON1 | PU_KEYBOARD);
            m.shown = true;
            WinSendMsg(WinQueryWindow(hwnd, QW_OWNER), WM_INITMENU, MPFROMSHORT(IdOf(hwnd)),
                       MPFROMHWND(hwnd));
            TakeFocus(hwnd, m);
            if (SHORT1FROMMP(mp1))
                EnterSubmenu(hwnd, m, Step(m, -1, 1));
            else
                Select(hwnd, m, Step(m, -1, 1), false);
        }
        return MRFROMLONG(TRUE);
    case MM_ENDMENUMODE: EndSession(RootOf(hwnd)); return MRFROMLONG(TRUE);
    default: return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

HWND CreateMenuTree(HWND parent, HWND owner, ULONG style, ULONG id, const MenuTemplate& table,
                    int depth) {
    HWND menu = WinCreateWindow(parent, WC_MENU, "", style | table.style, 0, 0, 0, 0, owner,
                                HWND_TOP, id, nullptr, nullptr);
    if (!menu)
        return NULLHANDLE;
    for (ULONG i = 0; table.items && i < table.count; ++i) {
        const MenuTemplateItem& t = table.items[i];
        MENUITEM mi{MIT_END, t.style, t.attribute, t.id, 0, 0};
        if (!(mi.afStyle & (MIS_TEXT | MIS_BITMAP | MIS_SEPARATOR | MIS_OWNERDRAW)))
            mi.afStyle |= MIS_TEXT;
        if (t.submenu) {
            mi.afStyle |= MIS_SUBMENU;
            if (depth < kMaxDepth)
                mi.hwndSubMenu = CreateMenuTree(HWND_DESKTOP, menu, 0, t.id, *t.submenu, depth + 1);
        }
        WinSendMsg(menu, MM_INSERTITEM, MPFROMP(&mi), MPFROMP(t.text ? t.text : ""));
    }
    return menu;
}

bool OnOwnThread(HWND hwnd) {
    std::lock_guard guard(Pm().lock);
    Window* w = FindWindow(hwnd);
    return w && w->thread == Self();
}

struct PopupRequest {
    HWND parent, owner, menu;
    LONG x, y, idItem;
    ULONG options;
};

MRESULT PopupTask(void* context) {
    const auto& r = *static_cast<PopupRequest*>(context);
    return MRFROMLONG(WinPopupMenu(r.parent, r.owner, r.menu, r.x, r.y, r.idItem, r.options));
}

} // namespace

MRESULT MenuWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_CREATE) {
        auto m = std::make_shared<Menu>();
        SetControl(hwnd, m);
        return MRFROMLONG(FALSE);
    }
    std::shared_ptr<Menu> m = MenuOf(hwnd);
    if (!m)
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    switch (msg) {
    case WM_DESTROY:
        if (t_sessionRoot == hwnd)
            t_sessionRoot = 0;
        for (const MenuItemRecord& r : m->items)
            if ((r.item.afStyle & MIS_SUBMENU) && r.item.hwndSubMenu)
                WinDestroyWindow(r.item.hwndSubMenu);
        SetControl(hwnd, nullptr);
        return nullptr;
    case WM_PAINT: PaintMenu(hwnd, *m); return nullptr;
    case WM_SIZE:
    case WM_PRESPARAMCHANGED: WinInvalidateRect(hwnd, nullptr, FALSE); return nullptr;
    case WM_CLOSE: EndSession(RootOf(hwnd)); return nullptr;
    case WM_MOUSEMOVE:
    case WM_BUTTON1DOWN:
    case WM_BUTTON1UP:
    case WM_BUTTON1DBLCLK:
    case WM_BUTTON2DOWN:
    case WM_BUTTON2UP:
    case WM_BUTTON2DBLCLK:
    case WM_BUTTON3DOWN:
    case WM_BUTTON3UP:
    case WM_BUTTON3DBLCLK: return Menu_Mouse(hwnd, *m, msg, mp1, mp2);
    case WM_CHAR: return Menu_Char(hwnd, *m, mp1, mp2);
    case WM_CONTEXTMENU: return MRFROMLONG(TRUE);
    default:
        if (msg >= MM_INSERTITEM && msg <= MM_QUERYITEMRECT)
            return Menu_Messages(hwnd, *m, msg, mp1, mp2);
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

HWND MenuSessionRoot() {
    return WinIsWindow(0, t_sessionRoot) ? t_sessionRoot : NULLHANDLE;
}

HWND WinLoadMenu(HWND parent, HMODULE, ULONG id) {
    const MenuTemplate* table = PmFindMenu(id);
    if (!table)
        return NULLHANDLE;
    char className[16] = {};
    bool frame = WinQueryClassName(parent, sizeof className, className) > 0 &&
                 std::strcmp(className, WC_FRAME) == 0;
    if (frame) {
        HWND bar = CreateMenuTree(parent, parent, MS_ACTIONBAR | WS_VISIBLE, FID_MENU, *table, 0);
        if (bar)
            WinSendMsg(parent, WM_UPDATEFRAME, MPFROMLONG(FCF_MENU), nullptr);
        return bar;
    }
    HWND owner = WinIsWindow(0, parent) ? parent : NULLHANDLE;
    return CreateMenuTree(HWND_DESKTOP, owner, 0, id, *table, 0);
}

BOOL WinPopupMenu(HWND parent, HWND owner, HWND menu, LONG x, LONG y, LONG idItem, ULONG options) {
    std::shared_ptr<Menu> m = MenuOf(menu);
    if (!m || IsMenuBar(menu))
        return FALSE;
    if (!OnOwnThread(menu)) {
        PopupRequest request{parent, owner, menu, x, y, idItem, options};
        return LONGFROMMR(RunOnWindowThread(menu, PopupTask, &request)) ? TRUE : FALSE;
    }
    if (m->shown)
        EndSession(RootOf(menu));
    if (std::shared_ptr<Menu> parentMenu = MenuOf(m->parentMenu))
        if (parentMenu->openSubmenu == menu)
            CloseSubmenu(m->parentMenu, *parentMenu);
    m->parentMenu = 0;
    if (owner)
        WinSetOwner(menu, owner);
    BeginSession(menu, *m, options);
    WinSendMsg(WinQueryWindow(menu, QW_OWNER), WM_INITMENU, MPFROMSHORT(IdOf(menu)),
               MPFROMHWND(menu));
    if (!WinIsWindow(0, menu) || t_sessionRoot != menu)
        return FALSE;
    TakeFocus(menu, *m);
    POINTL at{x, y};
    if (parent != HWND_DESKTOP)
        WinMapWindowPoints(parent, HWND_DESKTOP, &at, 1);
    MenuLayout layout = LayOutMenu(menu, *m);
    LONG left = at.x, bottom = at.y;
    int index = idItem >= 0 ? IndexOf(*m, static_cast<USHORT>(idItem)) : -1;
    if ((options & PU_POSITIONONITEM) && index >= 0) {
        const RECTL& r = layout.rects[static_cast<std::size_t>(index)];
        left = at.x - (r.xLeft + std::min<LONG>(8, (r.xRight - r.xLeft) / 2));
        bottom = at.y - (r.yBottom + r.yTop) / 2;
    }
    LONG screenCx = 0, screenCy = 0;
    ScreenSize(screenCx, screenCy);
    if (options & PU_HCONSTRAIN)
        left = std::clamp<LONG>(left, 0, std::max<LONG>(0, screenCx - layout.cx));
    if (options & PU_VCONSTRAIN)
        bottom = std::clamp<LONG>(bottom, 0, std::max<LONG>(0, screenCy - layout.cy));
    m->shown = true;
    if ((options & PU_SELECTITEM) && index >= 0)
        Select(menu, *m, index, false);
    ShowPopup(menu, left, bottom, layout.cx, layout.cy);
    return TRUE;
}
