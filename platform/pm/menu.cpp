// Menus: items in a vector of the menu window, submenus as menu windows of
// their own, drawn by the layer. One chain of menus is open at a time (menu
// mode): hovering selects, a click or Enter chooses, Escape or a click
// outside ends it.
#include "platform/pm/menu.h"

#include "platform/pm/fonts.h"
#include "platform/pm/frame.h"
#include "platform/pm/pm_internal.h"
#include "platform/pm/pmgpi.h"
#include "platform/pm/pmwidget.h"
#include "platform/pm/resources.h"
#include "platform/pm/texts.h"
#include "platform/pm/widgets.h"

#include <QApplication>
#include <QFontMetrics>
#include <QMouseEvent>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr LONG kSeparatorHeight = 7;
constexpr LONG kCheckWidth = 18;
constexpr LONG kArrowWidth = 16;

struct MenuEntry {
    USHORT id{0};
    USHORT style{MIS_TEXT};
    USHORT attribute{0};
    std::string text;
    HWND submenu{0};
    ULONG handle{0};
};

struct Menu : ControlData {
    std::vector<MenuEntry> items;
    LONG selected{-1};
    bool bar{false};
};

// The open chain, root first (Qt thread only).
struct MenuMode {
    std::vector<HWND> open;
    HWND restoreFocus{0};
};
MenuMode g_mode;

std::shared_ptr<Menu> MenuOf(HWND hwnd) {
    return ControlOf<Menu>(hwnd);
}

bool Selectable(const MenuEntry& e) {
    return !(e.style & (MIS_SEPARATOR | MIS_STATIC)) && !(e.attribute & MIA_DISABLED);
}

// The window the menu's messages are for: the first owner that is no menu.
HWND ChainOwner(HWND menu) {
    HWND owner = WinQueryWindow(menu, QW_OWNER);
    for (int i = 0; i < 16 && owner && MenuOf(owner); ++i)
        owner = WinQueryWindow(owner, QW_OWNER);
    return owner;
}

LONG RowHeight(HWND menu) {
    return QFontMetrics(WindowFont(menu)).height() + 4;
}

std::string Label(const std::string& text) {
    return text.substr(0, text.find('\t'));
}

LONG TextWidth(HWND menu, const std::string& text) {
    std::string shown;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (text[i] != '~')
            shown += text[i];
    return QFontMetrics(WindowFont(menu)).horizontalAdvance(TextToQString(shown));
}

// Item rectangles in the menu's coordinates, and the menu's size.
std::vector<RECTL> LayOutItems(HWND hwnd, const Menu& m, LONG& cx, LONG& cy) {
    std::vector<RECTL> rects;
    LONG row = RowHeight(hwnd);
    if (m.bar) {
        LONG x = 0;
        for (const MenuEntry& e : m.items) {
            LONG w = TextWidth(hwnd, Label(e.text)) + 16;
            rects.push_back(RECTL{x, 0, x + w, row});
            x += w;
        }
        cx = x;
        cy = row;
        return rects;
    }
    LONG width = 60, tab = 0;
    for (const MenuEntry& e : m.items) {
        std::size_t t = e.text.find('\t');
        width = std::max(width, TextWidth(hwnd, e.text.substr(0, t)));
        if (t != std::string::npos)
            tab = std::max(tab, TextWidth(hwnd, e.text.substr(t + 1)) + 16);
    }
    cx = kCheckWidth + width + tab + kArrowWidth + 4;
    LONG total = 4;
    for (const MenuEntry& e : m.items)
        total += (e.style & MIS_SEPARATOR) ? kSeparatorHeight : row;
    cy = total;
    LONG top = cy - 2;
    for (const MenuEntry& e : m.items) {
        LONG h = (e.style & MIS_SEPARATOR) ? kSeparatorHeight : row;
        rects.push_back(RECTL{2, top - h, cx - 2, top});
        top -= h;
    }
    return rects;
}

std::vector<RECTL> Rects(HWND hwnd, const Menu& m) {
    LONG cx = 0, cy = 0;
    return LayOutItems(hwnd, m, cx, cy);
}

LONG PositionOf(const Menu& m, USHORT id) {
    for (std::size_t i = 0; i < m.items.size(); ++i)
        if (m.items[i].id == id)
            return static_cast<LONG>(i);
    return -1;
}

// Finds id in the menu or, with `deep`, its submenus.
bool FindItem(HWND menu, USHORT id, bool deep, HWND& where, LONG& position) {
    auto m = MenuOf(menu);
    if (!m)
        return false;
    LONG p = PositionOf(*m, id);
    if (p >= 0) {
        where = menu;
        position = p;
        return true;
    }
    if (deep)
        for (const MenuEntry& e : m->items)
            if (e.submenu && FindItem(e.submenu, id, true, where, position))
                return true;
    return false;
}

void Paint(HWND hwnd) {
    auto m = MenuOf(hwnd);
    HPS hps = WinBeginPaint(hwnd, NULLHANDLE, nullptr);
    if (!hps || !m) {
        WinEndPaint(hps);
        return;
    }
    GpiCreateLogColorTable(hps, 0, LCOLF_RGB, 0, 0, nullptr);
    RECTL all;
    WinQueryWindowRect(hwnd, &all);
    LONG back = WindowColor(hwnd, PP_BACKGROUNDCOLOR, 0xCCCCCC);
    LONG fore = WindowColor(hwnd, PP_FOREGROUNDCOLOR, 0x000000);
    WinFillRect(hps, &all, back);
    if (!m->bar) {
        POINTL a{0, 0}, b{all.xRight - 1, all.yTop - 1};
        GpiSetColor(hps, 0x808080);
        GpiMove(hps, &a);
        GpiBox(hps, DRO_OUTLINE, &b, 0, 0);
    }
    std::vector<RECTL> rects = Rects(hwnd, *m);
    for (std::size_t i = 0; i < m->items.size(); ++i) {
        const MenuEntry& e = m->items[i];
        RECTL r = rects[i];
        if (e.style & MIS_SEPARATOR) {
            LONG y = (r.yBottom + r.yTop) / 2;
            GpiSetColor(hps, 0x808080);
            POINTL a{r.xLeft + 2, y}, b{r.xRight - 3, y};
            GpiMove(hps, &a);
            GpiLine(hps, &b);
            continue;
        }
        bool hilite = static_cast<LONG>(i) == m->selected || (e.attribute & MIA_HILITED);
        LONG f = hilite ? 0xFFFFFF : fore, bk = hilite ? 0x000080 : back;
        if (hilite)
            WinFillRect(hps, &r, bk);
        ULONG flags = DT_VCENTER | DT_MNEMONIC | ((e.attribute & MIA_DISABLED) ? DT_HALFTONE : 0);
        RECTL text = r;
        if (m->bar) {
            WinDrawText(hps, -1, e.text.c_str(), &text, f, bk, flags | DT_CENTER);
            continue;
        }
        if (e.attribute & MIA_CHECKED) {
            GpiSetColor(hps, f);
            LONG y = (r.yBottom + r.yTop) / 2;
            POINTL a{r.xLeft + 4, y}, b{r.xLeft + 7, y - 3}, c{r.xLeft + 13, y + 4};
            GpiMove(hps, &a);
            GpiLine(hps, &b);
            GpiLine(hps, &c);
        }
        text.xLeft += kCheckWidth;
        text.xRight -= kArrowWidth;
        std::size_t tab = e.text.find('\t');
        WinDrawText(hps, -1, e.text.substr(0, tab).c_str(), &text, f, bk, flags);
        if (tab != std::string::npos)
            WinDrawText(hps, -1, e.text.substr(tab + 1).c_str(), &text, f, bk, flags | DT_RIGHT);
        if (e.submenu) {
            RECTL arrow{r.xRight - kArrowWidth, r.yBottom, r.xRight, r.yTop};
            WinDrawText(hps, -1, ">", &arrow, f, bk, DT_CENTER | DT_VCENTER);
        }
    }
    WinEndPaint(hps);
}

void ShowAt(HWND menu, LONG x, LONG y) {
    auto m = MenuOf(menu);
    if (!m)
        return;
    LONG cx = 0, cy = 0;
    LayOutItems(menu, *m, cx, cy);
    if (WinQueryWindow(menu, QW_PARENT) != HWND_DESKTOP)
        WinSetParent(menu, HWND_DESKTOP, FALSE);
    WinSetWindowPos(menu, HWND_TOP, x, y, cx, cy, SWP_MOVE | SWP_SIZE | SWP_SHOW | SWP_ZORDER);
    WinInvalidateRect(menu, nullptr, FALSE);
}

void Hide(HWND menu) {
    if (auto m = MenuOf(menu)) {
        m->selected = -1;
        for (MenuEntry& e : m->items)
            e.attribute &= ~MIA_HILITED;
    }
    if (!MenuOf(menu) || !MenuOf(menu)->bar)
        WinShowWindow(menu, FALSE);
    else
        WinInvalidateRect(menu, nullptr, FALSE);
    USHORT id = WinQueryWindowUShort(menu, QWS_ID);
    WinSendMsg(ChainOwner(menu), WM_MENUEND, MPFROMSHORT(id), MPFROMHWND(menu));
}

// Closes the open menus after `keep` (an index into the chain).
void CloseAfter(std::size_t keep) {
    while (g_mode.open.size() > keep + 1) {
        HWND last = g_mode.open.back();
        g_mode.open.pop_back();
        Hide(last);
    }
}

void EndMenuMode() {
    if (g_mode.open.empty())
        return;
    CloseAfter(0);
    HWND root = g_mode.open.front();
    g_mode.open.clear();
    Hide(root);
    HWND focus = std::exchange(g_mode.restoreFocus, 0);
    if (WinIsWindow(0, focus))
        WinSetFocus(HWND_DESKTOP, focus);
}

bool InChain(HWND hwnd) {
    return std::find(g_mode.open.begin(), g_mode.open.end(), hwnd) != g_mode.open.end();
}

void Select(HWND menu, LONG position);

// Opens the submenu of the item at position beside (or, for a bar, below) it.
void OpenSubmenu(HWND menu, LONG position) {
    auto m = MenuOf(menu);
    if (!m || position < 0 || position >= static_cast<LONG>(m->items.size()))
        return;
    HWND sub = m->items[static_cast<std::size_t>(position)].submenu;
    if (!sub || InChain(sub))
        return;
    auto it = std::find(g_mode.open.begin(), g_mode.open.end(), menu);
    if (it != g_mode.open.end())
        CloseAfter(static_cast<std::size_t>(it - g_mode.open.begin()));
    RECTL r = Rects(menu, *m)[static_cast<std::size_t>(position)];
    POINTL corner = m->bar ? POINTL{r.xLeft, r.yBottom} : POINTL{r.xRight, r.yTop};
    WinMapWindowPoints(menu, HWND_DESKTOP, &corner, 1);
    WinSetOwner(sub, menu);
    WinSendMsg(ChainOwner(menu), WM_INITMENU,
               MPFROMSHORT(m->items[static_cast<std::size_t>(position)].id), MPFROMHWND(sub));
    auto s = MenuOf(sub);
    LONG cx = 0, cy = 0;
    if (s)
        LayOutItems(sub, *s, cx, cy);
    ShowAt(sub, corner.x, corner.y - cy);
    g_mode.open.push_back(sub);
}

void Select(HWND menu, LONG position) {
    auto m = MenuOf(menu);
    if (!m || m->selected == position)
        return;
    m->selected = position;
    WinInvalidateRect(menu, nullptr, FALSE);
    if (position < 0 || position >= static_cast<LONG>(m->items.size()))
        return;
    const MenuEntry e = m->items[static_cast<std::size_t>(position)];
    auto it = std::find(g_mode.open.begin(), g_mode.open.end(), menu);
    if (it != g_mode.open.end())
        CloseAfter(static_cast<std::size_t>(it - g_mode.open.begin()));
    WinSendMsg(ChainOwner(menu), WM_MENUSELECT, MPFROM2SHORT(e.id, FALSE), MPFROMHWND(menu));
    if (e.submenu && Selectable(e) && InChain(menu))
        OpenSubmenu(menu, position);
}

void Choose(HWND menu, LONG position) {
    auto m = MenuOf(menu);
    if (!m || position < 0 || position >= static_cast<LONG>(m->items.size()))
        return;
    const MenuEntry e = m->items[static_cast<std::size_t>(position)];
    m.reset();
    if (!Selectable(e))
        return;
    if (e.submenu) {
        if (g_mode.open.empty())
            g_mode.open.push_back(menu);
        Select(menu, position);
        OpenSubmenu(menu, position);
        return;
    }
    HWND owner = ChainOwner(menu);
    bool post =
        LONGFROMMR(WinSendMsg(owner, WM_MENUSELECT, MPFROM2SHORT(e.id, TRUE), MPFROMHWND(menu)));
    if (!(e.attribute & MIA_NODISMISS))
        EndMenuMode();
    if (!post)
        return;
    ULONG msg = (e.style & MIS_SYSCOMMAND) ? WM_SYSCOMMAND
                : (e.style & MIS_HELP)     ? WM_HELP
                                           : WM_COMMAND;
    WinPostMsg(owner, msg, MPFROMSHORT(e.id), MPFROM2SHORT(CMDSRC_MENU, TRUE));
}

LONG ItemAt(HWND menu, LONG x, LONG y) {
    auto m = MenuOf(menu);
    if (!m)
        return -1;
    std::vector<RECTL> rects = Rects(menu, *m);
    for (std::size_t i = 0; i < rects.size(); ++i)
        if (x >= rects[i].xLeft && x < rects[i].xRight && y >= rects[i].yBottom &&
            y < rects[i].yTop)
            return static_cast<LONG>(i);
    return -1;
}

// The next selectable position from `from` in direction step, wrapping.
LONG NextSelectable(const Menu& m, LONG from, LONG step) {
    LONG n = static_cast<LONG>(m.items.size());
    for (LONG k = 1; k <= n; ++k) {
        LONG p = ((from + step * k) % n + n) % n;
        if (Selectable(m.items[static_cast<std::size_t>(p)]))
            return p;
    }
    return -1;
}

MRESULT MenuChar(HWND hwnd, MPARAM mp1, MPARAM mp2) {
    USHORT flags = SHORT1FROMMP(mp1);
    if (flags & KC_KEYUP)
        return MRFROMLONG(TRUE);
    // Keys go to the deepest open menu.
    HWND menu = g_mode.open.empty() ? hwnd : g_mode.open.back();
    auto m = MenuOf(menu);
    if (!m)
        return MRFROMLONG(FALSE);
    USHORT vk = (flags & KC_VIRTUALKEY) ? SHORT2FROMMP(mp2) : 0;
    bool vertical = !m->bar;
    switch (vk) {
    case VK_ESC:
        if (g_mode.open.size() > 1)
            CloseAfter(g_mode.open.size() - 2);
        else
            EndMenuMode();
        return MRFROMLONG(TRUE);
    case VK_UP:
    case VK_DOWN:
        if (vertical) {
            Select(menu, NextSelectable(*m, m->selected < 0 && vk == VK_DOWN ? -1 : m->selected,
                                        vk == VK_DOWN ? 1 : -1));
            return MRFROMLONG(TRUE);
        }
        break;
    case VK_RIGHT:
        if (vertical && m->selected >= 0 && m->items[static_cast<std::size_t>(m->selected)].submenu)
            OpenSubmenu(menu, m->selected);
        return MRFROMLONG(TRUE);
    case VK_LEFT:
        if (g_mode.open.size() > 1)
            CloseAfter(g_mode.open.size() - 2);
        return MRFROMLONG(TRUE);
    case VK_NEWLINE:
    case VK_ENTER: Choose(menu, m->selected); return MRFROMLONG(TRUE);
    default: break;
    }
    if (flags & KC_CHAR) {
        int c = std::tolower(SHORT1FROMMP(mp2) & 0xFF);
        for (std::size_t i = 0; i < m->items.size(); ++i) {
            const std::string& t = m->items[i].text;
            std::size_t tilde = t.find('~');
            if (tilde != std::string::npos && tilde + 1 < t.size() &&
                std::tolower(static_cast<unsigned char>(t[tilde + 1])) == c) {
                Choose(menu, static_cast<LONG>(i));
                return MRFROMLONG(TRUE);
            }
        }
    }
    return MRFROMLONG(TRUE);
}

// Ends menu mode on a press outside the open menus; the press is used up.
class OutsideClick : public QObject {
  public:
    bool eventFilter(QObject* target, QEvent* event) override {
        if (event->type() != QEvent::MouseButtonPress || g_mode.open.empty())
            return false;
        auto* widget = dynamic_cast<PmWidget*>(target);
        if (widget && InChain(widget->Hwnd()))
            return false;
        if (widget && MenuOf(widget->Hwnd()))
            return false; // another menu, a bar: it handles the press itself
        EndMenuMode();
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

MRESULT InsertItem(HWND hwnd, Menu& m, const MENUITEM* item, PCSZ text) {
    if (!item)
        return MRFROMSHORT(static_cast<USHORT>(MIT_ERROR));
    MenuEntry e;
    e.id = item->id;
    e.style = item->afStyle;
    e.attribute = item->afAttribute;
    e.submenu = item->hwndSubMenu;
    e.handle = item->hItem;
    if (e.submenu)
        e.style |= MIS_SUBMENU;
    if (text && !(e.style & MIS_SEPARATOR))
        e.text = text;
    LONG at = item->iPosition;
    if (at < 0 || at > static_cast<LONG>(m.items.size()))
        at = static_cast<LONG>(m.items.size());
    m.items.insert(m.items.begin() + at, std::move(e));
    if (item->hwndSubMenu)
        WinSetOwner(item->hwndSubMenu, hwnd);
    WinInvalidateRect(hwnd, nullptr, FALSE);
    return MRFROMSHORT(static_cast<USHORT>(at));
}

MRESULT RemoveItem(HWND hwnd, USHORT id, bool deep, bool destroy) {
    HWND where = 0;
    LONG position = -1;
    if (!FindItem(hwnd, id, deep, where, position))
        return MRFROMSHORT(static_cast<USHORT>(MIT_ERROR));
    auto m = MenuOf(where);
    HWND sub = m->items[static_cast<std::size_t>(position)].submenu;
    m->items.erase(m->items.begin() + position);
    if (m->selected >= static_cast<LONG>(m->items.size()))
        m->selected = -1;
    LONG left = static_cast<LONG>(m->items.size());
    m.reset();
    if (destroy && sub)
        WinDestroyWindow(sub);
    WinInvalidateRect(where, nullptr, FALSE);
    return MRFROMSHORT(static_cast<USHORT>(left));
}

HWND BuildMenu(HWND parent, HWND owner, const MenuTemplate& t, ULONG id, ULONG style) {
    HWND menu = WinCreateWindow(parent, WC_MENU, "", style | t.style, 0, 0, 0, 0, owner, HWND_TOP,
                                id, nullptr, nullptr);
    if (!menu)
        return 0;
    for (ULONG i = 0; i < t.count; ++i) {
        const MenuTemplateItem& ti = t.items[i];
        MENUITEM item;
        item.iPosition = MIT_END;
        item.afStyle = ti.style ? ti.style : MIS_TEXT;
        item.afAttribute = ti.attribute;
        item.id = ti.id;
        if (ti.submenu)
            item.hwndSubMenu = BuildMenu(HWND_OBJECT, menu, *ti.submenu, ti.id, 0);
        WinSendMsg(menu, MM_INSERTITEM, &item, MPFROMP(ti.text ? ti.text : ""));
    }
    return menu;
}

} // namespace

BOOL WinPopupMenu(HWND parent, HWND owner, HWND menu, LONG x, LONG y, LONG idItem, ULONG options) {
    auto m = MenuOf(menu);
    if (!m)
        return FALSE;
    m.reset();
    WatchOutsideClicks();
    EndMenuMode();
    WinSetOwner(menu, owner);
    WinSendMsg(owner, WM_INITMENU, MPFROMSHORT(WinQueryWindowUShort(menu, QWS_ID)),
               MPFROMHWND(menu));
    m = MenuOf(menu);
    if (!m)
        return FALSE;
    LONG cx = 0, cy = 0;
    std::vector<RECTL> rects = LayOutItems(menu, *m, cx, cy);
    POINTL at{x, y};
    WinMapWindowPoints(parent, HWND_DESKTOP, &at, 1);
    LONG position = PositionOf(*m, static_cast<USHORT>(idItem));
    if ((options & PU_POSITIONONITEM) && position >= 0) {
        const RECTL& r = rects[static_cast<std::size_t>(position)];
        at.x -= r.xLeft + 4;
        at.y -= (r.yBottom + r.yTop) / 2;
    }
    LONG dx = 0, dy = 0;
    DesktopSize(dx, dy);
    if (options & PU_HCONSTRAIN)
        at.x = std::clamp<LONG>(at.x, 0, std::max<LONG>(dx - cx, 0));
    if (options & PU_VCONSTRAIN)
        at.y = std::clamp<LONG>(at.y, 0, std::max<LONG>(dy - cy, 0));
    m.reset();
    ShowAt(menu, at.x, at.y);
    g_mode.open = {menu};
    g_mode.restoreFocus = WinQueryFocus(HWND_DESKTOP);
    WinSetFocus(HWND_DESKTOP, menu);
    if ((options & PU_SELECTITEM) && position >= 0)
        Select(menu, position);
    return TRUE;
}

HWND WinLoadMenu(HWND parent, HMODULE, ULONG id) {
    const MenuTemplate* t = PmFindMenu(id);
    if (!t)
        return 0;
    char name[8] = {};
    bool bar = parent != HWND_OBJECT && parent != HWND_DESKTOP &&
               WinQueryClassName(parent, sizeof name, name) && std::strcmp(name, WC_FRAME) == 0;
    HWND menu = BuildMenu(parent, bar ? parent : NULLHANDLE, *t, bar ? FID_MENU : id,
                          bar ? MS_ACTIONBAR : 0);
    if (menu && bar)
        WinSendMsg(parent, WM_UPDATEFRAME, MPFROMLONG(FCF_MENU), nullptr);
    return menu;
}

MRESULT MenuWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_CREATE) {
        auto m = std::make_shared<Menu>();
        m->bar = (WinQueryWindowULong(hwnd, QWL_STYLE) & MS_ACTIONBAR) != 0;
        SetControl(hwnd, m);
        return MRFROMLONG(FALSE);
    }
    auto m = MenuOf(hwnd);
    if (!m)
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    USHORT id = SHORT1FROMMP(mp1);
    bool deep = SHORT2FROMMP(mp1) != 0;
    switch (msg) {
    case WM_DESTROY: {
        std::vector<HWND> subs;
        for (const MenuEntry& e : m->items)
            if (e.submenu)
                subs.push_back(e.submenu);
        m.reset();
        if (InChain(hwnd))
            EndMenuMode();
        SetControl(hwnd, nullptr);
        for (HWND sub : subs)
            WinDestroyWindow(sub);
        return nullptr;
    }
    case WM_PAINT:
        m.reset();
        Paint(hwnd);
        return nullptr;
    case WM_MOUSEMOVE: {
        LONG p = ItemAt(hwnd, static_cast<SHORT>(SHORT1FROMMP(mp1)),
                        static_cast<SHORT>(SHORT2FROMMP(mp1)));
        bool bar = m->bar;
        m.reset();
        if (p >= 0 && (!bar || !g_mode.open.empty()) && (InChain(hwnd) || bar))
            Select(hwnd, p);
        return MRFROMLONG(TRUE);
    }
    case WM_BUTTON1DOWN:
    case WM_BUTTON2DOWN: {
        bool bar = m->bar;
        LONG p = ItemAt(hwnd, static_cast<SHORT>(SHORT1FROMMP(mp1)),
                        static_cast<SHORT>(SHORT2FROMMP(mp1)));
        m.reset();
        if (bar && p >= 0) {
            WatchOutsideClicks();
            if (g_mode.open.empty() || g_mode.open.front() != hwnd) {
                EndMenuMode();
                g_mode.open = {hwnd};
                g_mode.restoreFocus = WinQueryFocus(HWND_DESKTOP);
            }
            Choose(hwnd, p);
        }
        return MRFROMLONG(TRUE);
    }
    case WM_BUTTON1UP:
    case WM_BUTTON2UP: {
        bool bar = m->bar;
        LONG p = ItemAt(hwnd, static_cast<SHORT>(SHORT1FROMMP(mp1)),
                        static_cast<SHORT>(SHORT2FROMMP(mp1)));
        m.reset();
        if (!bar && p >= 0)
            Choose(hwnd, p);
        return MRFROMLONG(TRUE);
    }
    case WM_CHAR: m.reset(); return MenuChar(hwnd, mp1, mp2);
    case MM_INSERTITEM:
        return InsertItem(hwnd, *m, static_cast<const MENUITEM*>(mp1), static_cast<PCSZ>(mp2));
    case MM_DELETEITEM: m.reset(); return RemoveItem(hwnd, id, deep, true);
    case MM_REMOVEITEM: m.reset(); return RemoveItem(hwnd, id, deep, false);
    case MM_QUERYITEMCOUNT: return MRFROMSHORT(static_cast<USHORT>(m->items.size()));
    case MM_QUERYITEM:
    case MM_SETITEM: {
        auto* item = static_cast<MENUITEM*>(mp2);
        HWND where = 0;
        LONG p = -1;
        USHORT wanted = msg == MM_SETITEM ? (item ? item->id : 0) : id;
        if (!item || !FindItem(hwnd, wanted, deep, where, p))
            return MRFROMLONG(FALSE);
        auto w = MenuOf(where);
        MenuEntry& e = w->items[static_cast<std::size_t>(p)];
        if (msg == MM_QUERYITEM) {
            *item =
                MENUITEM{static_cast<SHORT>(p), e.style, e.attribute, e.id, e.submenu, e.handle};
        } else {
            e.style = item->afStyle;
            e.attribute = item->afAttribute;
            e.submenu = item->hwndSubMenu;
            e.handle = item->hItem;
            WinInvalidateRect(where, nullptr, FALSE);
        }
        return MRFROMLONG(TRUE);
    }
    case MM_QUERYITEMATTR:
    case MM_SETITEMATTR:
    case MM_ISITEMVALID: {
        HWND where = 0;
        LONG p = -1;
        if (!FindItem(hwnd, id, deep, where, p))
            return MRFROMLONG(0);
        auto w = MenuOf(where);
        MenuEntry& e = w->items[static_cast<std::size_t>(p)];
        if (msg == MM_ISITEMVALID)
            return MRFROMLONG(Selectable(e) ? TRUE : FALSE);
        if (msg == MM_QUERYITEMATTR)
            return MRFROMSHORT(static_cast<USHORT>(e.attribute & SHORT1FROMMP(mp2)));
        USHORT mask = SHORT1FROMMP(mp2), data = SHORT2FROMMP(mp2);
        e.attribute = static_cast<USHORT>((e.attribute & ~mask) | (data & mask));
        WinInvalidateRect(where, nullptr, FALSE);
        return MRFROMLONG(TRUE);
    }
    case MM_SETITEMTEXT:
    case MM_QUERYITEMTEXT:
    case MM_QUERYITEMTEXTLENGTH:
    case MM_SETITEMHANDLE: {
        HWND where = 0;
        LONG p = -1;
        if (!FindItem(hwnd, id, true, where, p))
            return MRFROMLONG(0);
        auto w = MenuOf(where);
        MenuEntry& e = w->items[static_cast<std::size_t>(p)];
        if (msg == MM_SETITEMTEXT) {
            e.text = mp2 ? static_cast<PCSZ>(mp2) : "";
            WinInvalidateRect(where, nullptr, FALSE);
            return MRFROMLONG(TRUE);
        }
        if (msg == MM_SETITEMHANDLE) {
            e.handle = LONGFROMMP(mp2);
            return MRFROMLONG(TRUE);
        }
        if (msg == MM_QUERYITEMTEXTLENGTH)
            return MRFROMSHORT(static_cast<USHORT>(e.text.size()));
        auto* buffer = static_cast<char*>(mp2);
        std::size_t size = SHORT2FROMMP(mp1);
        if (!buffer || size == 0)
            return MRFROMLONG(0);
        std::size_t n = std::min(e.text.size(), size - 1);
        std::memcpy(buffer, e.text.data(), n);
        buffer[n] = '\0';
        return MRFROMSHORT(static_cast<USHORT>(n));
    }
    case MM_ITEMPOSITIONFROMID: {
        LONG p = PositionOf(*m, id);
        return MRFROMSHORT(static_cast<USHORT>(p < 0 ? MIT_NONE : p));
    }
    case MM_ITEMIDFROMPOSITION: {
        LONG p = static_cast<SHORT>(SHORT1FROMMP(mp1));
        if (p < 0 || p >= static_cast<LONG>(m->items.size()))
            return MRFROMSHORT(static_cast<USHORT>(MIT_ERROR));
        return MRFROMSHORT(m->items[static_cast<std::size_t>(p)].id);
    }
    case MM_QUERYITEMRECT: {
        auto* rect = static_cast<RECTL*>(mp2);
        HWND where = 0;
        LONG p = -1;
        if (!rect || !FindItem(hwnd, id, deep, where, p))
            return MRFROMLONG(FALSE);
        auto w = MenuOf(where);
        *rect = Rects(where, *w)[static_cast<std::size_t>(p)];
        return MRFROMLONG(TRUE);
    }
    case MM_SELECTITEM: {
        HWND where = hwnd;
        LONG p = -1;
        if (static_cast<SHORT>(id) != MIT_NONE && !FindItem(hwnd, id, deep, where, p))
            return MRFROMLONG(FALSE);
        m.reset();
        Select(where, p);
        if (SHORT2FROMMP(mp2) && p >= 0)
            Choose(where, p);
        return MRFROMLONG(TRUE);
    }
    case MM_QUERYSELITEMID:
        return MRFROMSHORT(m->selected >= 0 ? m->items[static_cast<std::size_t>(m->selected)].id
                                            : static_cast<USHORT>(MIT_NONE));
    case MM_STARTMENUMODE:
        if (m->bar && !m->items.empty()) {
            m.reset();
            WatchOutsideClicks();
            EndMenuMode();
            g_mode.open = {hwnd};
            g_mode.restoreFocus = WinQueryFocus(HWND_DESKTOP);
            WinSetFocus(HWND_DESKTOP, hwnd);
            Select(hwnd, 0);
        }
        return MRFROMLONG(TRUE);
    case MM_ENDMENUMODE:
        m.reset();
        EndMenuMode();
        return nullptr;
    default: return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}
