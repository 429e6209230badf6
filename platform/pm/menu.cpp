// Menus: items in a vector of the menu window, submenus as menu windows of
// their own, drawn by the layer. One chain of menus is open at a time (menu
// mode): hovering selects, a click or Enter chooses, Escape or a click
// outside ends it.
#include "platform/pm/menu.h"

#include "platform/dos/text_copy.h"
#include "platform/pm/bitmap.h"
#include "platform/pm/fonts.h"
#include "platform/pm/frame.h"
#include "platform/pm/pm_internal.h"
#include "platform/pm/pmgpi.h"
#include "platform/pm/pmwidget.h"
#include "platform/pm/resources.h"
#include "platform/pm/test_hooks.h"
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
constexpr LONG kBitmapMargin = 2;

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
    ULONG options{0}; // PU_ flags of the pop-up; a bar's chain: button 1 and keys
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

// The size of a bitmap item's picture: its bitmap's, else a square.
void BitmapSize(const MenuEntry& e, LONG row, LONG& cx, LONG& cy) {
    cx = cy = row - 2 * kBitmapMargin;
    BITMAPINFOHEADER info;
    if (e.handle && GpiQueryBitmapParameters(e.handle, &info)) {
        cx = info.cx;
        cy = info.cy;
    }
}

LONG ItemHeight(const MenuEntry& e, LONG row) {
    if (e.style & MIS_SEPARATOR)
        return kSeparatorHeight;
    if (!(e.style & MIS_BITMAP))
        return row;
    LONG cx = 0, cy = 0;
    BitmapSize(e, row, cx, cy);
    return std::max(row, cy + 2 * kBitmapMargin);
}

// The width of an item's picture or text (a bar adds its padding).
LONG ContentWidth(HWND hwnd, const MenuEntry& e, LONG row) {
    if (!(e.style & MIS_BITMAP))
        return TextWidth(hwnd, Label(e.text));
    LONG cx = 0, cy = 0;
    BitmapSize(e, row, cx, cy);
    return cx + 2 * kBitmapMargin;
}

// Item rectangles in the menu's coordinates, and the menu's size.
std::vector<RECTL> LayOutItems(HWND hwnd, const Menu& m, LONG& cx, LONG& cy) {
    std::vector<RECTL> rects(m.items.size());
    LONG row = RowHeight(hwnd);
    if (m.bar) {
        auto width = [&](const MenuEntry& e) {
            return ContentWidth(hwnd, e, row) + ((e.style & MIS_BITMAP) ? 0 : 16);
        };
        // From a button separator on, the items stand at the bar's right end.
        std::size_t split = 0;
        while (split < m.items.size() && !(m.items[split].style & MIS_BUTTONSEPARATOR))
            ++split;
        LONG x = 0, rest = 0;
        for (std::size_t i = 0; i < m.items.size(); ++i) {
            LONG w = width(m.items[i]);
            if (i < split) {
                rects[i] = RECTL{x, 0, x + w, row};
                x += w;
            } else {
                rest += w;
            }
        }
        RECTL window;
        WinQueryWindowRect(hwnd, &window);
        LONG right = std::max(window.xRight, x + rest);
        for (std::size_t i = m.items.size(); i-- > split;) {
            LONG w = width(m.items[i]);
            rects[i] = RECTL{right - w, 0, right, row};
            right -= w;
        }
        cx = x + rest;
        cy = row;
        return rects;
    }
    LONG width = 60, tab = 0;
    for (const MenuEntry& e : m.items) {
        std::size_t t = e.text.find('\t');
        width = std::max(width, (e.style & MIS_BITMAP) ? ContentWidth(hwnd, e, row)
                                                       : TextWidth(hwnd, e.text.substr(0, t)));
        if (t != std::string::npos && !(e.style & MIS_BITMAP))
            tab = std::max(tab, TextWidth(hwnd, e.text.substr(t + 1)) + 16);
    }
    cx = kCheckWidth + width + tab + kArrowWidth + 4;
    LONG total = 4;
    for (const MenuEntry& e : m.items)
        total += ItemHeight(e, row);
    cy = total;
    LONG top = cy - 2;
    for (std::size_t i = 0; i < m.items.size(); ++i) {
        LONG h = ItemHeight(m.items[i], row);
        rects[i] = RECTL{2, top - h, cx - 2, top};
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
    LONG back =
        WindowColor(hwnd, PP_MENUBACKGROUNDCOLOR, WindowColor(hwnd, PP_BACKGROUNDCOLOR, 0xCCCCCC));
    LONG fore =
        WindowColor(hwnd, PP_MENUFOREGROUNDCOLOR, WindowColor(hwnd, PP_FOREGROUNDCOLOR, 0x000000));
    LONG hiliteBack = WindowColor(hwnd, PP_MENUHILITEBGNDCOLOR, 0x000080);
    LONG hiliteFore = WindowColor(hwnd, PP_MENUHILITEFGNDCOLOR, 0xFFFFFF);
    LONG disabledBack = WindowColor(hwnd, PP_MENUDISABLEDBGNDCOLOR, back);
    LONG disabledFore = WindowColor(hwnd, PP_MENUDISABLEDFGNDCOLOR, 0xFF0000);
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
        bool disabled = e.attribute & MIA_DISABLED;
        // Disabled items keep their own colours, selected or not.
        LONG f = disabled ? disabledFore : hilite ? hiliteFore : fore;
        LONG bk = hilite ? hiliteBack : disabled ? disabledBack : back;
        if (bk != back)
            WinFillRect(hps, &r, bk);
        ULONG flags = DT_VCENTER | DT_MNEMONIC;
        RECTL text = r;
        if (e.style & MIS_BITMAP) {
            LONG cx = 0, cy = 0;
            BitmapSize(e, r.yTop - r.yBottom, cx, cy);
            LONG left = m->bar ? r.xLeft + (r.xRight - r.xLeft - cx) / 2
                               : r.xLeft + kCheckWidth + kBitmapMargin;
            POINTL at{left, r.yBottom + (r.yTop - r.yBottom - cy) / 2};
            WinDrawBitmap(hps, e.handle, nullptr, &at, f, bk, disabled ? DBM_HALFTONE : DBM_NORMAL);
            continue;
        }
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

// A shown pop-up grows and shrinks with its items, keeping its top edge.
void Refit(HWND menu) {
    WinInvalidateRect(menu, nullptr, FALSE);
    auto m = MenuOf(menu);
    if (!m || m->bar || !WinIsWindowVisible(menu))
        return;
    LONG cx = 0, cy = 0;
    LayOutItems(menu, *m, cx, cy);
    m.reset();
    SWP swp;
    WinQueryWindowPos(menu, &swp);
    if (swp.cx != cx || swp.cy != cy)
        WinSetWindowPos(menu, NULLHANDLE, swp.x, swp.y + swp.cy - cy, cx, cy, SWP_MOVE | SWP_SIZE);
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

void Select(HWND menu, LONG position, bool open = true);
LONG NextSelectable(const Menu& m, LONG from, LONG step);

// Opens the submenu of the item at position beside (or, for a bar, below) it.
void OpenSubmenu(HWND menu, LONG position) {
    auto m = MenuOf(menu);
    if (!m || position < 0 || position >= static_cast<LONG>(m->items.size()))
        return;
    HWND sub = m->items[static_cast<std::size_t>(position)].submenu;
    if (!sub || InChain(sub) || !Selectable(m->items[static_cast<std::size_t>(position)]))
        return; // a disabled submenu item opens nothing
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
    s.reset();
    // Beside the item, else on its other side (below a bar item, else
    // above it), and on the screen.
    LONG x = corner.x, y = corner.y - cy;
    LONG dx = 0, dy = 0;
    DesktopSize(dx, dy);
    POINTL other{r.xLeft, r.yTop};
    WinMapWindowPoints(menu, HWND_DESKTOP, &other, 1);
    if (!m->bar && x + cx > dx)
        x = other.x - cx;
    if (m->bar && y < 0)
        y = other.y;
    x = std::clamp<LONG>(x, 0, std::max<LONG>(dx - cx, 0));
    y = std::clamp<LONG>(y, 0, std::max<LONG>(dy - cy, 0));
    ShowAt(sub, x, y);
    g_mode.open.push_back(sub);
}

// Selects the item at position; with `open` (the pointer, MM_SELECTITEM)
// an item of an open menu that has a submenu opens it, keys do not.
void Select(HWND menu, LONG position, bool open) {
    auto m = MenuOf(menu);
    if (!m)
        return;
    bool changed = m->selected != position;
    m->selected = position;
    if (position < 0 || position >= static_cast<LONG>(m->items.size())) {
        WinInvalidateRect(menu, nullptr, FALSE);
        return;
    }
    const MenuEntry e = m->items[static_cast<std::size_t>(position)];
    m.reset();
    if (changed) {
        WinInvalidateRect(menu, nullptr, FALSE);
        auto it = std::find(g_mode.open.begin(), g_mode.open.end(), menu);
        if (it != g_mode.open.end())
            CloseAfter(static_cast<std::size_t>(it - g_mode.open.begin()));
        WinSendMsg(ChainOwner(menu), WM_MENUSELECT, MPFROM2SHORT(e.id, FALSE), MPFROMHWND(menu));
    }
    if (open && e.submenu && Selectable(e) && InChain(menu))
        OpenSubmenu(menu, position);
}

void Choose(HWND menu, LONG position, bool pointer = true) {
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
    WinPostMsg(owner, msg, MPFROMSHORT(e.id),
               MPFROM2SHORT(CMDSRC_MENU, static_cast<USHORT>(pointer ? TRUE : FALSE)));
    if (const PmTestHooks* hooks = PmTestHooksInstalled(); hooks && hooks->menuCommandPosted)
        hooks->menuCommandPosted(owner, msg, e.id, pointer);
}

// Opens the submenu of the item at position with its first item selected,
// as the keys do.
void EnterSubmenu(HWND menu, LONG position) {
    Select(menu, position);
    OpenSubmenu(menu, position);
    if (g_mode.open.empty() || g_mode.open.back() == menu)
        return;
    HWND sub = g_mode.open.back();
    auto s = MenuOf(sub);
    if (s && s->selected < 0) {
        LONG first = NextSelectable(*s, -1, 1);
        s.reset();
        Select(sub, first);
    }
}

// Whether a mouse button or the keys drive the open menus.
bool ButtonDrives(int button) {
    if (button == 1 || g_mode.open.empty())
        return true;
    auto root = MenuOf(g_mode.open.front());
    if (!root || root->bar)
        return false;
    ULONG held = (g_mode.options & PU_MOUSEBUTTON3DOWN) >> 3;
    ULONG flag = button == 2 ? PU_MOUSEBUTTON2 : PU_MOUSEBUTTON3;
    return (g_mode.options & flag) || held == static_cast<ULONG>(button);
}

bool KeysDrive() {
    return g_mode.open.empty() || (g_mode.options & PU_KEYBOARD);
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
    if (!KeysDrive())
        return MRFROMLONG(TRUE);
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
            Select(menu,
                   NextSelectable(*m, m->selected < 0 && vk == VK_DOWN ? -1 : m->selected,
                                  vk == VK_DOWN ? 1 : -1),
                   false);
            return MRFROMLONG(TRUE);
        }
        if (vk == VK_DOWN && m->selected >= 0) {
            LONG selected = m->selected;
            m.reset();
            EnterSubmenu(menu, selected);
        }
        return MRFROMLONG(TRUE);
    case VK_RIGHT:
        if (vertical && m->selected >= 0 &&
            m->items[static_cast<std::size_t>(m->selected)].submenu) {
            LONG selected = m->selected;
            m.reset();
            EnterSubmenu(menu, selected);
        } else if (!vertical) {
            Select(menu, NextSelectable(*m, m->selected, 1), false);
        }
        return MRFROMLONG(TRUE);
    case VK_LEFT:
        if (!vertical)
            Select(menu, NextSelectable(*m, m->selected, -1), false);
        else if (g_mode.open.size() > 1)
            CloseAfter(g_mode.open.size() - 2);
        return MRFROMLONG(TRUE);
    case VK_NEWLINE:
    case VK_ENTER: {
        LONG selected = m->selected;
        bool submenu = selected >= 0 && m->items[static_cast<std::size_t>(selected)].submenu;
        m.reset();
        if (submenu)
            EnterSubmenu(menu, selected);
        else
            Choose(menu, selected, false);
        return MRFROMLONG(TRUE);
    }
    default: break;
    }
    if (flags & KC_CHAR) {
        int c = std::tolower(SHORT1FROMMP(mp2) & 0xFF);
        for (std::size_t i = 0; i < m->items.size(); ++i) {
            const std::string& t = m->items[i].text;
            std::size_t tilde = t.find('~');
            if (tilde != std::string::npos && tilde + 1 < t.size() &&
                std::tolower(static_cast<unsigned char>(t[tilde + 1])) == c) {
                bool submenu = m->items[i].submenu && Selectable(m->items[i]);
                m.reset();
                if (submenu)
                    EnterSubmenu(menu, static_cast<LONG>(i));
                else
                    Choose(menu, static_cast<LONG>(i), false);
                return MRFROMLONG(TRUE);
            }
        }
    }
    return MRFROMLONG(TRUE);
}

// Ends menu mode on a press outside the open menus; the press is used up.
// A press from the window system reaches the top-level QWindow first and
// then the widget under the pointer: only the widget's copy is judged.
class OutsideClick : public QObject {
  public:
    bool eventFilter(QObject* target, QEvent* event) override {
        if (event->type() != QEvent::MouseButtonPress || g_mode.open.empty() ||
            !target->isWidgetType())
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
    Refit(hwnd);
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
    auto open = std::find(g_mode.open.begin(), g_mode.open.end(), sub);
    if (sub && open != g_mode.open.end() && open != g_mode.open.begin())
        CloseAfter(static_cast<std::size_t>(open - g_mode.open.begin()) - 1);
    if (destroy && sub)
        WinDestroyWindow(sub);
    Refit(where);
    return MRFROMSHORT(static_cast<USHORT>(left));
}

// Choosable: found, enabled, and every submenu item on the way enabled too.
bool ItemValid(HWND menu, USHORT id, bool deep, int depth = 0) {
    auto m = MenuOf(menu);
    if (!m || depth > 16)
        return false;
    LONG p = PositionOf(*m, id);
    if (p >= 0)
        return Selectable(m->items[static_cast<std::size_t>(p)]);
    if (!deep)
        return false;
    for (const MenuEntry& e : m->items) {
        HWND where = 0;
        LONG position = -1;
        if (e.submenu && FindItem(e.submenu, id, true, where, position))
            return Selectable(e) && ItemValid(e.submenu, id, true, depth + 1);
    }
    return false;
}

// The selected item of this menu, or with `deep` of the innermost open
// menu below it that has one.
USHORT SelectedId(HWND hwnd, bool deep) {
    auto here = std::find(g_mode.open.begin(), g_mode.open.end(), hwnd);
    if (deep && here != g_mode.open.end())
        for (auto it = g_mode.open.end(); it-- != here;)
            if (auto m = MenuOf(*it); m && m->selected >= 0)
                return m->items[static_cast<std::size_t>(m->selected)].id;
    auto m = MenuOf(hwnd);
    if (!m || m->selected < 0)
        return static_cast<USHORT>(MIT_NONE);
    return m->items[static_cast<std::size_t>(m->selected)].id;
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

// A bar enters menu mode: its chain starts, its owner hears WM_INITMENU.
void StartBarMode(HWND bar) {
    WatchOutsideClicks();
    EndMenuMode();
    g_mode.open = {bar};
    g_mode.options = PU_MOUSEBUTTON1 | PU_KEYBOARD;
    g_mode.restoreFocus = WinQueryFocus(HWND_DESKTOP);
    WinSendMsg(ChainOwner(bar), WM_INITMENU, MPFROMSHORT(WinQueryWindowUShort(bar, QWS_ID)),
               MPFROMHWND(bar));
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
    // Menu mode is the Qt thread's: another thread's call is run there.
    std::shared_ptr<ThreadState> qt = QtThread();
    if (qt && qt != Self()) {
        PopupRequest r{parent, owner, menu, x, y, idItem, options};
        return LONGFROMMR(RunOnThread(qt, PopupTask, &r));
    }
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
    g_mode.options = options;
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
    if (parent == NULLHANDLE)
        parent = HWND_OBJECT; // no window: a pop-up menu of no one yet
    char name[8] = {};
    bool bar = parent != HWND_OBJECT && parent != HWND_DESKTOP &&
               WinQueryClassName(parent, sizeof name, name) && std::strcmp(name, WC_FRAME) == 0;
    HWND owner = WinIsWindow(0, parent) ? parent : NULLHANDLE;
    // A frame's menu bar shows with the frame, as PM's does.
    HWND menu =
        BuildMenu(parent, owner, *t, bar ? FID_MENU : id, bar ? MS_ACTIONBAR | WS_VISIBLE : 0);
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
        // The highlight follows the pointer; as in PM, a submenu opens only
        // when its item is clicked, chosen by key or selected by MM_SELECTITEM.
        if (p >= 0 && (!bar || !g_mode.open.empty()) && (InChain(hwnd) || bar))
            Select(hwnd, p, false);
        WinDefWindowProc(hwnd, msg, mp1, mp2); // the pointer, as the owner wants it
        return MRFROMLONG(TRUE);
    }
    case WM_BUTTON1DOWN:
    case WM_BUTTON2DOWN:
    case WM_BUTTON3DOWN: {
        bool bar = m->bar;
        if (msg != WM_BUTTON1DOWN && (bar || !ButtonDrives(msg == WM_BUTTON2DOWN ? 2 : 3)))
            return MRFROMLONG(TRUE);
        LONG p = ItemAt(hwnd, static_cast<SHORT>(SHORT1FROMMP(mp1)),
                        static_cast<SHORT>(SHORT2FROMMP(mp1)));
        m.reset();
        if (bar && p >= 0) {
            // Entered by the pointer, the bar's chain takes the keys too.
            if (g_mode.open.empty() || g_mode.open.front() != hwnd) {
                StartBarMode(hwnd);
                WinSetFocus(HWND_DESKTOP, hwnd);
            }
            Choose(hwnd, p);
        }
        return MRFROMLONG(TRUE);
    }
    case WM_BUTTON1UP:
    case WM_BUTTON2UP:
    case WM_BUTTON3UP: {
        bool bar = m->bar;
        if (msg != WM_BUTTON1UP && (bar || !ButtonDrives(msg == WM_BUTTON2UP ? 2 : 3)))
            return MRFROMLONG(TRUE);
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
            w.reset();
            Refit(where);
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
        if (msg == MM_ISITEMVALID) {
            w.reset();
            return MRFROMLONG(ItemValid(hwnd, id, deep) ? TRUE : FALSE);
        }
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
            w.reset();
            Refit(where);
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
        return MRFROMSHORT(static_cast<USHORT>(CopyTextCut(e.text, buffer, size)));
    }
    case MM_ITEMPOSITIONFROMID: {
        HWND where = 0;
        LONG p = -1;
        if (!FindItem(hwnd, id, deep, where, p))
            return MRFROMSHORT(static_cast<USHORT>(MIT_NONE));
        return MRFROMSHORT(static_cast<USHORT>(p));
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
            Choose(where, p, false);
        return MRFROMLONG(TRUE);
    }
    case MM_QUERYSELITEMID: m.reset(); return MRFROMSHORT(SelectedId(hwnd, deep));
    case MM_STARTMENUMODE:
        if (m->bar && !m->items.empty()) {
            m.reset();
            StartBarMode(hwnd);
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

std::vector<HWND> MenuModeChain() {
    std::vector<HWND> open;
    for (HWND menu : g_mode.open)
        if (WinIsWindow(0, menu))
            open.push_back(menu);
    return open;
}

bool MenuItemAt(HWND menu, LONG position, MENUITEM& item, std::string& text) {
    auto m = MenuOf(menu);
    if (!m || position < 0 || position >= static_cast<LONG>(m->items.size()))
        return false;
    const MenuEntry& e = m->items[static_cast<std::size_t>(position)];
    item = MENUITEM{static_cast<SHORT>(position), e.style, e.attribute, e.id, e.submenu, e.handle};
    text = e.text;
    return true;
}
