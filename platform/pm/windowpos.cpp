// Window positions, sizes, z-order, visibility and enabling, in PM's
// coordinates: origin at the parent's lower left, y upwards.
#include "platform/pm/pm_internal.h"
#include "platform/pm/widgets.h"

#include <algorithm>

namespace {

// Reads and changes window records (place, size, style bits, z-order) and finds which window a
// point belongs to. WinSetWindowPos makes changes in a fixed order: the window may adjust the
// request, the record is updated under Pm().lock, and only after that scope ends are the widget
// synced and the change message sent. PositionOf, OriginOf and ChildAt take no lock themselves, so
// their callers must hold it. Child lists run from top to bottom, which both restacking and hit
// testing rely on.
SWP PositionOf(const Window& w) {
    SWP swp;
    swp.x = w.x;
    swp.y = w.y;
    swp.cx = w.cx;
    swp.cy = w.cy;
    swp.hwnd = w.hwnd;
    if (w.style & WS_MINIMIZED)
        swp.fl |= SWP_MINIMIZE;
    if (w.style & WS_MAXIMIZED)
        swp.fl |= SWP_MAXIMIZE;
    if (!(w.style & WS_VISIBLE))
        swp.fl |= SWP_HIDE;
    return swp;
}

// Screen position of a window's origin (the desktop's is 0,0).
bool OriginOf(HWND hwnd, POINTL& origin) {
    origin = POINTL{};
    if (hwnd == HWND_DESKTOP)
        return true;
    Window* w = FindWindow(hwnd);
    if (!w)
        return false;
    // Each x and y is relative to the parent, so the sum up the chain is the desktop position: a
    // window at 10,20 in a parent at 100,50 starts at 110,70.
    for (; w; w = FindWindow(w->parent)) {
        origin.x += w->x;
        origin.y += w->y;
    }
    return true;
}

} // namespace

BOOL WinSetWindowPos(HWND hwnd, HWND insertBehind, LONG x, LONG y, LONG cx, LONG cy, ULONG flags) {
    if (!WinIsWindow(0, hwnd))
        return FALSE;
    SWP wanted;
    wanted.fl = flags;
    wanted.x = x;
    wanted.y = y;
    wanted.cx = cx;
    wanted.cy = cy;
    wanted.hwnd = hwnd;
    wanted.hwndInsertBehind = insertBehind;
    // The window gets a pointer to the request and may rewrite it, so the code below reads wanted
    // and not the parameters. Showing, hiding or restacking alone does not ask.
    if (!(flags & SWP_NOADJUST) &&
        (flags & (SWP_MOVE | SWP_SIZE | SWP_MINIMIZE | SWP_MAXIMIZE | SWP_RESTORE)))
        WinSendMsg(hwnd, WM_ADJUSTWINDOWPOS, &wanted, nullptr);

    SWP change[2];
    {
        std::lock_guard guard(Pm().lock);
        // Looked up again, since the message handler ran before this lock was taken and may have
        // destroyed the window.
        Window* w = FindWindow(hwnd);
        if (!w)
            return FALSE;
        change[1] = PositionOf(*w);
        ULONG done = 0;
        if ((wanted.fl & SWP_MOVE) && (wanted.x != w->x || wanted.y != w->y)) {
            w->x = wanted.x;
            w->y = wanted.y;
            done |= SWP_MOVE;
        }
        if (wanted.fl & SWP_SIZE) {
            // A negative size counts as 0 before the comparison, so asking for -5 by -5 on a
            // window already 0 by 0 is no change.
            LONG newCx = std::max<LONG>(wanted.cx, 0);
            LONG newCy = std::max<LONG>(wanted.cy, 0);
            if (newCx != w->cx || newCy != w->cy) {
                w->cx = newCx;
                w->cy = newCy;
                done |= SWP_SIZE;
            }
        }
        if (wanted.fl & SWP_ZORDER) {
            if (std::vector<HWND>* siblings = ChildListOf(w->parent)) {
                HWND behind = wanted.hwndInsertBehind;
                // A window that is no sibling counts as HWND_TOP. With A, B, C from the top,
                // putting C behind A gives A, C, B.
                if (behind != HWND_BOTTOM && behind != HWND_TOP &&
                    std::find(siblings->begin(), siblings->end(), behind) == siblings->end())
                    behind = HWND_TOP;
                std::erase(*siblings, hwnd);
                if (behind == HWND_BOTTOM)
                    siblings->push_back(hwnd);
                else if (behind == HWND_TOP)
                    siblings->insert(siblings->begin(), hwnd);
                else
                    siblings->insert(std::find(siblings->begin(), siblings->end(), behind) + 1,
                                     hwnd);
                done |= SWP_ZORDER;
            }
        }
        if ((wanted.fl & SWP_SHOW) && !(w->style & WS_VISIBLE)) {
            w->style |= WS_VISIBLE;
            done |= SWP_SHOW;
        } else if ((wanted.fl & SWP_HIDE) && (w->style & WS_VISIBLE)) {
            w->style &= ~WS_VISIBLE;
            done |= SWP_HIDE;
        }
        if (wanted.fl & SWP_MINIMIZE) {
            w->style = (w->style | WS_MINIMIZED) & ~WS_MAXIMIZED;
            done |= SWP_MINIMIZE;
        } else if (wanted.fl & SWP_MAXIMIZE) {
            w->style = (w->style | WS_MAXIMIZED) & ~WS_MINIMIZED;
            done |= SWP_MAXIMIZE;
        } else if ((wanted.fl & SWP_RESTORE) && (w->style & (WS_MINIMIZED | WS_MAXIMIZED))) {
            w->style &= ~(WS_MINIMIZED | WS_MAXIMIZED);
            done |= SWP_RESTORE;
        }
        done |= wanted.fl & (SWP_ACTIVATE | SWP_DEACTIVATE | SWP_NOREDRAW);
        change[0] = PositionOf(*w);
        change[0].fl = done;
        change[0].hwndInsertBehind = wanted.hwndInsertBehind;
        // With nothing but SWP_NOREDRAW left there is no change to show, so the widget is left
        // alone and no message goes out.
        if (!(done & ~(SWP_NOREDRAW)))
            return TRUE;
    }
    SyncWidget(hwnd);
    if (change[0].fl & SWP_ZORDER)
        RestackWidget(hwnd);
    // change[0] holds the new position and the flags of what was done, change[1] the position
    // before.
    WinSendMsg(hwnd, WM_WINDOWPOSCHANGED, change, nullptr);
    return TRUE;
}

BOOL WinQueryWindowPos(HWND hwnd, PSWP swp) {
    if (!swp)
        return FALSE;
    if (hwnd == HWND_DESKTOP) {
        *swp = SWP{};
        DesktopSize(swp->cx, swp->cy);
        swp->hwnd = HWND_DESKTOP;
        return TRUE;
    }
    std::lock_guard guard(Pm().lock);
    Window* w = FindWindow(hwnd);
    if (!w)
        return FALSE;
    *swp = PositionOf(*w);
    return TRUE;
}

BOOL WinQueryWindowRect(HWND hwnd, PRECTL rect) {
    SWP swp;
    if (!rect || !WinQueryWindowPos(hwnd, &swp))
        return FALSE;
    *rect = RECTL{0, 0, swp.cx, swp.cy};
    return TRUE;
}

// The zeros are ignored, as neither SWP_MOVE nor SWP_SIZE is set.
BOOL WinShowWindow(HWND hwnd, BOOL show) {
    return WinSetWindowPos(hwnd, 0, 0, 0, 0, 0, show ? SWP_SHOW : SWP_HIDE);
}

BOOL WinIsWindowVisible(HWND hwnd) {
    std::lock_guard guard(Pm().lock);
    Window* w = FindWindow(hwnd);
    if (!w)
        return FALSE;
    // One hidden window in the parent chain, or a chain that ends under HWND_OBJECT, is enough for
    // FALSE.
    for (; w; w = FindWindow(w->parent)) {
        if (!(w->style & WS_VISIBLE))
            return FALSE;
        if (w->parent == HWND_OBJECT)
            return FALSE;
    }
    return TRUE;
}

BOOL WinEnableWindow(HWND hwnd, BOOL enable) {
    bool changed = false;
    {
        std::lock_guard guard(Pm().lock);
        Window* w = FindWindow(hwnd);
        if (!w)
            return FALSE;
        ULONG style = enable ? (w->style & ~WS_DISABLED) : (w->style | WS_DISABLED);
        changed = style != w->style;
        w->style = style;
    }
    if (changed) {
        SyncWidget(hwnd);
        WinSendMsg(hwnd, WM_ENABLE, MPFROMLONG(enable ? TRUE : FALSE), nullptr);
    }
    return TRUE;
}

// Looks at the window's own bit only: a disabled parent does not count, unlike a hidden one in
// WinIsWindowVisible.
BOOL WinIsWindowEnabled(HWND hwnd) {
    std::lock_guard guard(Pm().lock);
    Window* w = FindWindow(hwnd);
    return w && !(w->style & WS_DISABLED) ? TRUE : FALSE;
}

namespace {

// p is relative to the parent's lower left. The first visible child containing it decides, and
// those behind it are not tried. The left and lower edges belong to a child, the right and upper
// ones do not: x 10 with width 5 covers 10 to 14.
HWND ChildAt(HWND parent, POINTL p, bool deep) {
    std::vector<HWND>* children = ChildListOf(parent);
    if (!children)
        return 0;
    for (HWND child : *children) {
        Window* c = FindWindow(child);
        if (!c || !(c->style & WS_VISIBLE) || p.x < c->x || p.y < c->y || p.x >= c->x + c->cx ||
            p.y >= c->y + c->cy)
            continue;
        if (!deep)
            return child;
        HWND inner = ChildAt(child, POINTL{p.x - c->x, p.y - c->y}, true);
        return inner ? inner : child;
    }
    return 0;
}

} // namespace

// The window drawn right below `hwnd` at the desktop point: the deepest
// window under it among the siblings below hwnd, else hwnd's parent.
HWND WindowBelow(HWND hwnd, POINTL desktop) {
    std::lock_guard guard(Pm().lock);
    Window* w = FindWindow(hwnd);
    if (!w)
        return 0;
    std::vector<HWND>* siblings = ChildListOf(w->parent);
    POINTL origin{0, 0};
    if (Window* parent = FindWindow(w->parent))
        for (Window* a = parent; a; a = FindWindow(a->parent)) {
            origin.x += a->x;
            origin.y += a->y;
        }
    POINTL local{desktop.x - origin.x, desktop.y - origin.y};
    if (siblings) {
        auto it = std::find(siblings->begin(), siblings->end(), hwnd);
        // Starts one past hwnd, but stays at the end if hwnd is not in the list.
        for (it = it == siblings->end() ? it : it + 1; it != siblings->end(); ++it) {
            Window* s = FindWindow(*it);
            if (!s || !(s->style & WS_VISIBLE) || local.x < s->x || local.y < s->y ||
                local.x >= s->x + s->cx || local.y >= s->y + s->cy)
                continue;
            HWND inner = ChildAt(*it, POINTL{local.x - s->x, local.y - s->y}, true);
            return inner ? inner : *it;
        }
    }
    return FindWindow(w->parent) ? w->parent : 0;
}

// Asks the window with WM_HITTEST and, while the answer is HT_TRANSPARENT, goes on to the one
// WindowBelow names, which may be the parent. The limit of 64 steps ends the search if windows
// keep passing the point on.
HWND PointerTarget(HWND hwnd, POINTL desktop) {
    for (int depth = 0; hwnd && depth < 64; ++depth) {
        POINTL local = desktop;
        WinMapWindowPoints(HWND_DESKTOP, hwnd, &local, 1);
        MPARAM where = MPFROM2SHORT(static_cast<USHORT>(local.x), static_cast<USHORT>(local.y));
        auto hit = static_cast<SHORT>(SHORT1FROMMR(WinSendMsg(hwnd, WM_HITTEST, where, nullptr)));
        if (hit == HT_DISCARD)
            return 0;
        if (hit != HT_TRANSPARENT)
            return hwnd;
        hwnd = WindowBelow(hwnd, desktop);
    }
    return 0;
}

HWND WinWindowFromPoint(HWND parent, const POINTL* point, BOOL children) {
    if (!point)
        return 0;
    std::lock_guard guard(Pm().lock);
    return ChildAt(parent, *point, children != FALSE);
}

// Both origins are found before a point is touched, so an unknown window leaves the points as they
// were. From a window at 100,50 to one at 30,20, the point 5,5 becomes 75,35.
BOOL WinMapWindowPoints(HWND from, HWND to, PPOINTL points, LONG count) {
    if (count < 0 || (count > 0 && !points))
        return FALSE;
    std::lock_guard guard(Pm().lock);
    POINTL a, b;
    if (!OriginOf(from, a) || !OriginOf(to, b))
        return FALSE;
    for (LONG i = 0; i < count; ++i) {
        points[i].x += a.x - b.x;
        points[i].y += a.y - b.y;
    }
    return TRUE;
}
