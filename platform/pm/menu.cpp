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
#include <optional>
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

// A menu's record is held only while code reads or writes it, never while
// other code runs: a message to the owner, or a menu shown, hidden or
// destroyed, may destroy this menu or change its items, and a record held
// across that is stale. Code that calls out reaches records through
// WithMenu, whose `use` only reads and writes the record and which lets go
// of it before returning; `fallback` is the result for a window that is no
// menu.
template <typename T, typename F> T WithMenu(HWND menu, T fallback, F&& use) {
    std::shared_ptr<Menu> m = MenuOf(menu);
    return m ? use(*m) : fallback;
}
// The same for a use with no result; false for a window that is no menu.
template <typename F> bool WithMenu(HWND menu, F&& use) {
    std::shared_ptr<Menu> m = MenuOf(menu);
    if (m)
        use(*m);
    return m != nullptr;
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

// Where an item is: the menu that holds it and its position there.
struct ItemPlace {
    HWND menu{0};
    LONG position{-1};
    explicit operator bool() const { return position >= 0; }
};

// Finds id in the menu or, with `deep`, its submenus; an empty place when
// it is not there.
ItemPlace FindItem(HWND menu, USHORT id, bool deep) {
    auto m = MenuOf(menu);
    if (!m)
        return {};
    LONG p = PositionOf(*m, id);
    if (p >= 0)
        return {menu, p};
    if (deep)
        for (const MenuEntry& e : m->items)
            if (ItemPlace found = e.submenu ? FindItem(e.submenu, id, true) : ItemPlace{})
                return found;
    return {};
}

// Runs use(entry) on the item at a place found by FindItem, with its
// menu's record held (see WithMenu); `fallback` when it is gone.
template <typename T, typename F> T WithItem(const ItemPlace& at, T fallback, F&& use) {
    return WithMenu(at.menu, fallback, [&](Menu& m) {
        if (at.position < 0 || at.position >= static_cast<LONG>(m.items.size()))
            return fallback;
        return use(m.items[static_cast<std::size_t>(at.position)]);
    });
}

// A copy of the item at position, or nothing.
std::optional<MenuEntry> EntryAt(HWND menu, LONG position) {
    return WithMenu(menu, std::optional<MenuEntry>(), [&](Menu& m) -> std::optional<MenuEntry> {
        if (position < 0 || position >= static_cast<LONG>(m.items.size()))
            return std::nullopt;
        return m.items[static_cast<std::size_t>(position)];
    });
}

bool IsBar(HWND menu) {
    return WithMenu(menu, false, [](Menu& m) { return m.bar; });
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
    LONG cx = 0, cy = 0;
    if (!WithMenu(menu, [&](Menu& m) { LayOutItems(menu, m, cx, cy); }))
        return;
    if (WinQueryWindow(menu, QW_PARENT) != HWND_DESKTOP)
        WinSetParent(menu, HWND_DESKTOP, FALSE);
    WinSetWindowPos(menu, HWND_TOP, x, y, cx, cy, SWP_MOVE | SWP_SIZE | SWP_SHOW | SWP_ZORDER);
    WinInvalidateRect(menu, nullptr, FALSE);
}

// A shown pop-up grows and shrinks with its items, keeping its top edge.
void Refit(HWND menu) {
    WinInvalidateRect(menu, nullptr, FALSE);
    LONG cx = 0, cy = 0;
    bool shownPopUp = WithMenu(menu, false, [&](Menu& m) {
        if (m.bar || !WinIsWindowVisible(menu))
            return false;
        LayOutItems(menu, m, cx, cy);
        return true;
    });
    if (!shownPopUp)
        return;
    SWP swp;
    WinQueryWindowPos(menu, &swp);
    if (swp.cx != cx || swp.cy != cy)
        WinSetWindowPos(menu, NULLHANDLE, swp.x, swp.y + swp.cy - cy, cx, cy, SWP_MOVE | SWP_SIZE);
}

void Hide(HWND menu) {
    bool bar = WithMenu(menu, false, [](Menu& m) {
        m.selected = -1;
        for (MenuEntry& e : m.items)
            e.attribute &= ~MIA_HILITED;
        return m.bar;
    });
    if (!bar)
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

// Closes the open menus after `menu` when it is in the chain.
void CloseAfterMenu(HWND menu) {
    auto it = std::find(g_mode.open.begin(), g_mode.open.end(), menu);
    if (it != g_mode.open.end())
        CloseAfter(static_cast<std::size_t>(it - g_mode.open.begin()));
}

void Select(HWND menu, LONG position, bool open = true);
LONG NextSelectable(const std::vector<MenuEntry>& items, LONG from, LONG step);

// Opens the submenu of the item at position beside (or, for a bar, below) it.
void OpenSubmenu(HWND menu, LONG position) {
    std::optional<MenuEntry> e = EntryAt(menu, position);
    if (!e)
        return;
    HWND sub = e->submenu;
    if (!sub || InChain(sub) || !Selectable(*e))
        return; // a disabled submenu item opens nothing
    CloseAfterMenu(menu);
    bool bar = false;
    RECTL r;
    if (!WithMenu(menu, [&](Menu& m) {
            bar = m.bar;
            if (position < static_cast<LONG>(m.items.size()))
                r = Rects(menu, m)[static_cast<std::size_t>(position)];
        }))
        return;
    POINTL corner = bar ? POINTL{r.xLeft, r.yBottom} : POINTL{r.xRight, r.yTop};
    WinMapWindowPoints(menu, HWND_DESKTOP, &corner, 1);
    WinSetOwner(sub, menu);
    WinSendMsg(ChainOwner(menu), WM_INITMENU, MPFROMSHORT(e->id), MPFROMHWND(sub));
    LONG cx = 0, cy = 0;
    WithMenu(sub, [&](Menu& s) { LayOutItems(sub, s, cx, cy); });
    // Beside the item, else on its other side (below a bar item, else
    // above it), and on the screen.
    LONG x = corner.x, y = corner.y - cy;
    LONG dx = 0, dy = 0;
    DesktopSize(dx, dy);
    POINTL other{r.xLeft, r.yTop};
    WinMapWindowPoints(menu, HWND_DESKTOP, &other, 1);
    if (!bar && x + cx > dx)
        x = other.x - cx;
    if (bar && y < 0)
        y = other.y;
    x = std::clamp<LONG>(x, 0, std::max<LONG>(dx - cx, 0));
    y = std::clamp<LONG>(y, 0, std::max<LONG>(dy - cy, 0));
    ShowAt(sub, x, y);
    g_mode.open.push_back(sub);
}

// Selects the item at position; with `open` (the pointer, MM_SELECTITEM)
// an item of an open menu that has a submenu opens it, keys do not.
void Select(HWND menu, LONG position, bool open) {
    bool changed = false;
    std::optional<MenuEntry> e;
    if (!WithMenu(menu, [&](Menu& m) {
            changed = m.selected != position;
            m.selected = position;
            if (position >= 0 && position < static_cast<LONG>(m.items.size()))
                e = m.items[static_cast<std::size_t>(position)];
        }))
        return;
    if (!e) {
        WinInvalidateRect(menu, nullptr, FALSE);
        return;
    }
    if (changed) {
        WinInvalidateRect(menu, nullptr, FALSE);
        CloseAfterMenu(menu);
        WinSendMsg(ChainOwner(menu), WM_MENUSELECT, MPFROM2SHORT(e->id, FALSE), MPFROMHWND(menu));
    }
    if (open && e->submenu && Selectable(*e) && InChain(menu))
        OpenSubmenu(menu, position);
}

void Choose(HWND menu, LONG position, bool pointer = true) {
    std::optional<MenuEntry> e = EntryAt(menu, position);
    if (!e || !Selectable(*e))
        return;
    if (e->submenu) {
        if (g_mode.open.empty())
            g_mode.open.push_back(menu);
        Select(menu, position);
        OpenSubmenu(menu, position);
        return;
    }
    HWND owner = ChainOwner(menu);
    bool post =
        LONGFROMMR(WinSendMsg(owner, WM_MENUSELECT, MPFROM2SHORT(e->id, TRUE), MPFROMHWND(menu)));
    if (!(e->attribute & MIA_NODISMISS))
        EndMenuMode();
    if (!post)
        return;
    ULONG msg = (e->style & MIS_SYSCOMMAND) ? WM_SYSCOMMAND
                : (e->style & MIS_HELP)     ? WM_HELP
                                            : WM_COMMAND;
    WinPostMsg(owner, msg, MPFROMSHORT(e->id),
               MPFROM2SHORT(CMDSRC_MENU, static_cast<USHORT>(pointer ? TRUE : FALSE)));
    if (const PmTestHooks* hooks = PmTestHooksInstalled(); hooks && hooks->menuCommandPosted)
        hooks->menuCommandPosted(owner, msg, e->id, pointer);
}

// Opens the submenu of the item at position with its first item selected,
// as the keys do.
void EnterSubmenu(HWND menu, LONG position) {
    Select(menu, position);
    OpenSubmenu(menu, position);
    if (g_mode.open.empty() || g_mode.open.back() == menu)
        return;
    HWND sub = g_mode.open.back();
    std::optional<LONG> first =
        WithMenu(sub, std::optional<LONG>(), [](Menu& s) -> std::optional<LONG> {
            if (s.selected >= 0)
                return std::nullopt;
            return NextSelectable(s.items, -1, 1);
        });
    if (first)
        Select(sub, *first);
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

// The item under the pointer of a mouse message's mp1, or -1.
LONG ItemAtPointer(HWND menu, MPARAM mp1) {
    return ItemAt(menu, static_cast<SHORT>(SHORT1FROMMP(mp1)),
                  static_cast<SHORT>(SHORT2FROMMP(mp1)));
}

// The next selectable position from `from` in direction step, wrapping.
LONG NextSelectable(const std::vector<MenuEntry>& items, LONG from, LONG step) {
    LONG n = static_cast<LONG>(items.size());
    for (LONG k = 1; k <= n; ++k) {
        LONG p = ((from + step * k) % n + n) % n;
        if (Selectable(items[static_cast<std::size_t>(p)]))
            return p;
    }
    return -1;
}

// What the keys read of the menu they act on, copied before they call out.
struct KeyView {
    std::vector<MenuEntry> items;
    LONG selected{-1};
    bool bar{false};
};

MRESULT MenuChar(HWND hwnd, MPARAM mp1, MPARAM mp2) {
    USHORT flags = SHORT1FROMMP(mp1);
    if (flags & KC_KEYUP)
        return MRFROMLONG(TRUE);
    // Keys go to the deepest open menu.
    HWND menu = g_mode.open.empty() ? hwnd : g_mode.open.back();
    std::optional<KeyView> m = WithMenu(menu, std::optional<KeyView>(), [](Menu& record) {
        return std::optional<KeyView>(KeyView{record.items, record.selected, record.bar});
    });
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
                   NextSelectable(m->items, m->selected < 0 && vk == VK_DOWN ? -1 : m->selected,
                                  vk == VK_DOWN ? 1 : -1),
                   false);
            return MRFROMLONG(TRUE);
        }
        if (vk == VK_DOWN && m->selected >= 0)
            EnterSubmenu(menu, m->selected);
        return MRFROMLONG(TRUE);
    case VK_RIGHT:
        if (vertical && m->selected >= 0 && m->items[static_cast<std::size_t>(m->selected)].submenu)
            EnterSubmenu(menu, m->selected);
        else if (!vertical)
            Select(menu, NextSelectable(m->items, m->selected, 1), false);
        return MRFROMLONG(TRUE);
    case VK_LEFT:
        if (!vertical)
            Select(menu, NextSelectable(m->items, m->selected, -1), false);
        else if (g_mode.open.size() > 1)
            CloseAfter(g_mode.open.size() - 2);
        return MRFROMLONG(TRUE);
    case VK_NEWLINE:
    case VK_ENTER:
        if (m->selected >= 0 && m->items[static_cast<std::size_t>(m->selected)].submenu)
            EnterSubmenu(menu, m->selected);
        else
            Choose(menu, m->selected, false);
        return MRFROMLONG(TRUE);
    default: break;
    }
    if (flags & KC_CHAR) {
        int c = std::tolower(SHORT1FROMMP(mp2) & 0xFF);
        for (std::size_t i = 0; i < m->items.size(); ++i) {
            const std::string& t = m->items[i].text;
            std::size_t tilde = t.find('~');
            if (tilde != std::string::npos && tilde + 1 < t.size() &&
                std::tolower(static_cast<unsigned char>(t[tilde + 1])) == c) {
                if (m->items[i].submenu && Selectable(m->items[i]))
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
    for (const MenuEntry& e : m->items)
        if (e.submenu && FindItem(e.submenu, id, true))
            return Selectable(e) && ItemValid(e.submenu, id, true, depth + 1);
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

// Handlers of the window procedure's messages.

MRESULT Menu_Create(HWND hwnd) {
    auto m = std::make_shared<Menu>();
    m->bar = (WinQueryWindowULong(hwnd, QWL_STYLE) & MS_ACTIONBAR) != 0;
    SetControl(hwnd, m);
    return MRFROMLONG(FALSE);
}

void Menu_Destroy(HWND hwnd) {
    std::vector<HWND> subs;
    WithMenu(hwnd, [&](Menu& m) {
        for (const MenuEntry& e : m.items)
            if (e.submenu)
                subs.push_back(e.submenu);
    });
    if (InChain(hwnd))
        EndMenuMode();
    SetControl(hwnd, nullptr);
    for (HWND sub : subs)
        WinDestroyWindow(sub);
}

MRESULT Menu_MouseMove(HWND hwnd, MPARAM mp1, MPARAM mp2) {
    LONG p = ItemAtPointer(hwnd, mp1);
    bool bar = IsBar(hwnd);
    // The highlight follows the pointer; as in PM, a submenu opens only
    // when its item is clicked, chosen by key or selected by MM_SELECTITEM.
    if (p >= 0 && (!bar || !g_mode.open.empty()) && (InChain(hwnd) || bar))
        Select(hwnd, p, false);
    WinDefWindowProc(hwnd, WM_MOUSEMOVE, mp1, mp2); // the pointer, as the owner wants it
    return MRFROMLONG(TRUE);
}

// Button 1, 2 or 3 pressed: a bar item is chosen (and the bar's chain
// started); other buttons only drive a pop-up that asked for them.
MRESULT Menu_ButtonDown(HWND hwnd, int button, MPARAM mp1) {
    bool bar = IsBar(hwnd);
    if (button != 1 && (bar || !ButtonDrives(button)))
        return MRFROMLONG(TRUE);
    LONG p = ItemAtPointer(hwnd, mp1);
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

// A button released over a pop-up's item chooses it.
MRESULT Menu_ButtonUp(HWND hwnd, int button, MPARAM mp1) {
    bool bar = IsBar(hwnd);
    if (button != 1 && (bar || !ButtonDrives(button)))
        return MRFROMLONG(TRUE);
    LONG p = ItemAtPointer(hwnd, mp1);
    if (!bar && p >= 0)
        Choose(hwnd, p);
    return MRFROMLONG(TRUE);
}

MRESULT Menu_InsertItem(HWND hwnd, const MENUITEM* item, PCSZ text) {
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
    LONG at = WithMenu(hwnd, LONG{0}, [&](Menu& m) {
        LONG position = item->iPosition;
        if (position < 0 || position > static_cast<LONG>(m.items.size()))
            position = static_cast<LONG>(m.items.size());
        m.items.insert(m.items.begin() + position, std::move(e));
        return position;
    });
    if (item->hwndSubMenu)
        WinSetOwner(item->hwndSubMenu, hwnd);
    Refit(hwnd);
    return MRFROMSHORT(static_cast<USHORT>(at));
}

// MM_DELETEITEM (destroy: its submenu goes too) and MM_REMOVEITEM.
MRESULT Menu_RemoveItem(HWND hwnd, USHORT id, bool deep, bool destroy) {
    ItemPlace at = FindItem(hwnd, id, deep);
    if (!at)
        return MRFROMSHORT(static_cast<USHORT>(MIT_ERROR));
    HWND sub = 0;
    LONG left = 0;
    WithMenu(at.menu, [&](Menu& m) {
        sub = m.items[static_cast<std::size_t>(at.position)].submenu;
        m.items.erase(m.items.begin() + at.position);
        if (m.selected >= static_cast<LONG>(m.items.size()))
            m.selected = -1;
        left = static_cast<LONG>(m.items.size());
    });
    auto open = std::find(g_mode.open.begin(), g_mode.open.end(), sub);
    if (sub && open != g_mode.open.end() && open != g_mode.open.begin())
        CloseAfter(static_cast<std::size_t>(open - g_mode.open.begin()) - 1);
    if (destroy && sub)
        WinDestroyWindow(sub);
    Refit(at.menu);
    return MRFROMSHORT(static_cast<USHORT>(left));
}

MRESULT Menu_QueryItemCount(HWND hwnd) {
    return MRFROMSHORT(
        WithMenu(hwnd, USHORT{0}, [](Menu& m) { return static_cast<USHORT>(m.items.size()); }));
}

MRESULT Menu_QueryItem(HWND hwnd, USHORT id, bool deep, MENUITEM* item) {
    ItemPlace at = item ? FindItem(hwnd, id, deep) : ItemPlace{};
    bool found = WithItem(at, false, [&](MenuEntry& e) {
        *item = MENUITEM{
            static_cast<SHORT>(at.position), e.style, e.attribute, e.id, e.submenu, e.handle};
        return true;
    });
    return MRFROMLONG(found ? TRUE : FALSE);
}

MRESULT Menu_SetItem(HWND hwnd, bool deep, const MENUITEM* item) {
    ItemPlace at = item ? FindItem(hwnd, item->id, deep) : ItemPlace{};
    bool found = WithItem(at, false, [&](MenuEntry& e) {
        e.style = item->afStyle;
        e.attribute = item->afAttribute;
        e.submenu = item->hwndSubMenu;
        e.handle = item->hItem;
        return true;
    });
    if (!found)
        return MRFROMLONG(FALSE);
    Refit(at.menu);
    return MRFROMLONG(TRUE);
}

// MM_QUERYITEMATTR: the item's attributes among `mask`; 0 when not found.
MRESULT Menu_QueryItemAttr(HWND hwnd, USHORT id, bool deep, USHORT mask) {
    return MRFROMSHORT(WithItem(FindItem(hwnd, id, deep), USHORT{0}, [&](MenuEntry& e) {
        return static_cast<USHORT>(e.attribute & mask);
    }));
}

MRESULT Menu_SetItemAttr(HWND hwnd, USHORT id, bool deep, USHORT mask, USHORT data) {
    ItemPlace at = FindItem(hwnd, id, deep);
    bool found = WithItem(at, false, [&](MenuEntry& e) {
        e.attribute = static_cast<USHORT>((e.attribute & ~mask) | (data & mask));
        return true;
    });
    if (!found)
        return MRFROMLONG(0);
    WinInvalidateRect(at.menu, nullptr, FALSE);
    return MRFROMLONG(TRUE);
}

MRESULT Menu_IsItemValid(HWND hwnd, USHORT id, bool deep) {
    if (!FindItem(hwnd, id, deep))
        return MRFROMLONG(0);
    return MRFROMLONG(ItemValid(hwnd, id, deep) ? TRUE : FALSE);
}

// The item-text messages look in every submenu, whatever mp1 says.
MRESULT Menu_SetItemText(HWND hwnd, USHORT id, PCSZ text) {
    ItemPlace at = FindItem(hwnd, id, true);
    bool found = WithItem(at, false, [&](MenuEntry& e) {
        e.text = text ? text : "";
        return true;
    });
    if (!found)
        return MRFROMLONG(0);
    Refit(at.menu);
    return MRFROMLONG(TRUE);
}

MRESULT Menu_SetItemHandle(HWND hwnd, USHORT id, ULONG handle) {
    return MRFROMLONG(WithItem(FindItem(hwnd, id, true), ULONG{0}, [&](MenuEntry& e) {
        e.handle = handle;
        return ULONG{TRUE};
    }));
}

MRESULT Menu_QueryItemTextLength(HWND hwnd, USHORT id) {
    return MRFROMSHORT(WithItem(FindItem(hwnd, id, true), USHORT{0},
                                [](MenuEntry& e) { return static_cast<USHORT>(e.text.size()); }));
}

// Copies the text, cut to size - 1 bytes and ended with a zero; the length.
MRESULT Menu_QueryItemText(HWND hwnd, USHORT id, std::size_t size, char* buffer) {
    return MRFROMSHORT(WithItem(FindItem(hwnd, id, true), USHORT{0}, [&](MenuEntry& e) {
        return static_cast<USHORT>(CopyTextCut(e.text, buffer, size));
    }));
}

MRESULT Menu_ItemPositionFromId(HWND hwnd, USHORT id, bool deep) {
    ItemPlace at = FindItem(hwnd, id, deep);
    return MRFROMSHORT(static_cast<USHORT>(at ? at.position : MIT_NONE));
}

MRESULT Menu_ItemIdFromPosition(HWND hwnd, LONG position) {
    std::optional<MenuEntry> e = EntryAt(hwnd, position);
    return MRFROMSHORT(e ? e->id : static_cast<USHORT>(MIT_ERROR));
}

MRESULT Menu_QueryItemRect(HWND hwnd, USHORT id, bool deep, RECTL* rect) {
    ItemPlace at = rect ? FindItem(hwnd, id, deep) : ItemPlace{};
    bool found = at && WithMenu(at.menu, [&](Menu& m) {
                     *rect = Rects(at.menu, m)[static_cast<std::size_t>(at.position)];
                 });
    return MRFROMLONG(found ? TRUE : FALSE);
}

// MM_SELECTITEM: selects the item (MIT_NONE: none) and, when asked,
// chooses it.
MRESULT Menu_SelectItem(HWND hwnd, USHORT id, bool deep, bool choose) {
    ItemPlace at{hwnd, -1};
    if (static_cast<SHORT>(id) != MIT_NONE && !(at = FindItem(hwnd, id, deep)))
        return MRFROMLONG(FALSE);
    Select(at.menu, at.position);
    if (choose && at.position >= 0)
        Choose(at.menu, at.position, false);
    return MRFROMLONG(TRUE);
}

void Menu_StartMenuMode(HWND hwnd) {
    if (!WithMenu(hwnd, false, [](Menu& m) { return m.bar && !m.items.empty(); }))
        return;
    StartBarMode(hwnd);
    WinSetFocus(HWND_DESKTOP, hwnd);
    Select(hwnd, 0);
}

} // namespace

BOOL WinPopupMenu(HWND parent, HWND owner, HWND menu, LONG x, LONG y, LONG idItem, ULONG options) {
    // Menu mode is the Qt thread's: another thread's call is run there.
    std::shared_ptr<ThreadState> qt = QtThread();
    if (qt && qt != Self()) {
        PopupRequest r{parent, owner, menu, x, y, idItem, options};
        return LONGFROMMR(RunOnThread(qt, PopupTask, &r));
    }
    if (!MenuOf(menu))
        return FALSE;
    WatchOutsideClicks();
    EndMenuMode();
    WinSetOwner(menu, owner);
    WinSendMsg(owner, WM_INITMENU, MPFROMSHORT(WinQueryWindowUShort(menu, QWS_ID)),
               MPFROMHWND(menu));
    LONG cx = 0, cy = 0;
    std::vector<RECTL> rects;
    LONG position = -1;
    if (!WithMenu(menu, [&](Menu& m) {
            rects = LayOutItems(menu, m, cx, cy);
            position = PositionOf(m, static_cast<USHORT>(idItem));
        }))
        return FALSE;
    POINTL at{x, y};
    WinMapWindowPoints(parent, HWND_DESKTOP, &at, 1);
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
    if (msg == WM_CREATE)
        return Menu_Create(hwnd);
    if (!MenuOf(hwnd))
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    USHORT id = SHORT1FROMMP(mp1);
    bool deep = SHORT2FROMMP(mp1) != 0;
    switch (msg) {
    case WM_DESTROY: Menu_Destroy(hwnd); return nullptr;
    case WM_PAINT: Paint(hwnd); return nullptr;
    case WM_MOUSEMOVE: return Menu_MouseMove(hwnd, mp1, mp2);
    case WM_BUTTON1DOWN: return Menu_ButtonDown(hwnd, 1, mp1);
    case WM_BUTTON2DOWN: return Menu_ButtonDown(hwnd, 2, mp1);
    case WM_BUTTON3DOWN: return Menu_ButtonDown(hwnd, 3, mp1);
    case WM_BUTTON1UP: return Menu_ButtonUp(hwnd, 1, mp1);
    case WM_BUTTON2UP: return Menu_ButtonUp(hwnd, 2, mp1);
    case WM_BUTTON3UP: return Menu_ButtonUp(hwnd, 3, mp1);
    case WM_CHAR: return MenuChar(hwnd, mp1, mp2);
    case MM_INSERTITEM:
        return Menu_InsertItem(hwnd, static_cast<const MENUITEM*>(mp1), static_cast<PCSZ>(mp2));
    case MM_DELETEITEM: return Menu_RemoveItem(hwnd, id, deep, true);
    case MM_REMOVEITEM: return Menu_RemoveItem(hwnd, id, deep, false);
    case MM_QUERYITEMCOUNT: return Menu_QueryItemCount(hwnd);
    case MM_QUERYITEM: return Menu_QueryItem(hwnd, id, deep, static_cast<MENUITEM*>(mp2));
    case MM_SETITEM: return Menu_SetItem(hwnd, deep, static_cast<const MENUITEM*>(mp2));
    case MM_QUERYITEMATTR: return Menu_QueryItemAttr(hwnd, id, deep, SHORT1FROMMP(mp2));
    case MM_SETITEMATTR:
        return Menu_SetItemAttr(hwnd, id, deep, SHORT1FROMMP(mp2), SHORT2FROMMP(mp2));
    case MM_ISITEMVALID: return Menu_IsItemValid(hwnd, id, deep);
    case MM_SETITEMTEXT: return Menu_SetItemText(hwnd, id, static_cast<PCSZ>(mp2));
    case MM_QUERYITEMTEXT:
        return Menu_QueryItemText(hwnd, id, SHORT2FROMMP(mp1), static_cast<char*>(mp2));
    case MM_QUERYITEMTEXTLENGTH: return Menu_QueryItemTextLength(hwnd, id);
    case MM_SETITEMHANDLE: return Menu_SetItemHandle(hwnd, id, LONGFROMMP(mp2));
    case MM_ITEMPOSITIONFROMID: return Menu_ItemPositionFromId(hwnd, id, deep);
    case MM_ITEMIDFROMPOSITION:
        return Menu_ItemIdFromPosition(hwnd, static_cast<SHORT>(SHORT1FROMMP(mp1)));
    case MM_QUERYITEMRECT: return Menu_QueryItemRect(hwnd, id, deep, static_cast<RECTL*>(mp2));
    case MM_SELECTITEM: return Menu_SelectItem(hwnd, id, deep, SHORT2FROMMP(mp2) != 0);
    case MM_QUERYSELITEMID: return MRFROMSHORT(SelectedId(hwnd, deep));
    case MM_STARTMENUMODE: Menu_StartMenuMode(hwnd); return MRFROMLONG(TRUE);
    case MM_ENDMENUMODE: EndMenuMode(); return nullptr;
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
