// Focus and activation: one focus window for the desktop, kept by the layer
// and mirrored to Qt's focus so the keys reach it; system values.
#include "platform/pm/pm_internal.h"
#include "platform/pm/pmwidget.h"
#include "platform/pm/widgets.h"

#include <QFontMetrics>
#include <QGuiApplication>

#include <atomic>

namespace {

// Keeps one focus handle and derives the active window from it as the top-level ancestor of the
// focus window, so activation has no state of its own. WinSetFocus swaps the handle, then sends
// focus loss, deactivation, activation and focus gain in that order, and last moves Qt's focus.
// System values are answered from the desktop size, the font or constants.
std::atomic<HWND> g_focus{0};

HWND TopLevelOf(HWND hwnd) {
    // The lock covers just the walk up the parents, so WinSetFocus sends its messages without
    // holding it.
    std::lock_guard guard(Pm().lock);
    Window* w = FindWindow(hwnd);
    while (w && w->parent != HWND_DESKTOP && w->parent != HWND_OBJECT) {
        Window* parent = FindWindow(w->parent);
        if (!parent)
            break;
        w = parent;
    }
    return w ? w->hwnd : 0;
}

} // namespace

BOOL WinSetFocus(HWND, HWND hwnd) {
    if (hwnd && hwnd != HWND_DESKTOP && !WinIsWindow(0, hwnd))
        return FALSE;
    if (hwnd == HWND_DESKTOP)
        hwnd = 0;
    // Swapped before any message goes out, so a handler that asks for the focus already sees the
    // new window.
    HWND old = g_focus.exchange(hwnd);
    if (old == hwnd)
        return TRUE;
    // A window destroyed while it had the focus gets no messages.
    if (!WinIsWindow(0, old))
        old = 0;
    HWND oldTop = TopLevelOf(old), newTop = TopLevelOf(hwnd);
    if (old)
        WinSendMsg(old, WM_SETFOCUS, MPFROMHWND(hwnd), MPFROMLONG(FALSE));
    if (oldTop != newTop && oldTop)
        WinSendMsg(oldTop, WM_ACTIVATE, MPFROMLONG(FALSE), MPFROMHWND(oldTop));
    if (oldTop != newTop && newTop)
        WinSendMsg(newTop, WM_ACTIVATE, MPFROMLONG(TRUE), MPFROMHWND(newTop));
    // A handler of the messages above may have moved the focus on; this call then leaves the gain
    // to the later one.
    if (hwnd && g_focus.load() == hwnd) {
        WinSendMsg(hwnd, WM_SETFOCUS, MPFROMHWND(old), MPFROMLONG(TRUE));
        if (PmWidget* widget = WidgetOf(hwnd)) {
            widget->setFocus(Qt::OtherFocusReason);
            if (oldTop != newTop)
                widget->window()->activateWindow();
        }
    }
    return TRUE;
}

HWND WinQueryFocus(HWND) {
    HWND focus = g_focus.load();
    return WinIsWindow(0, focus) ? focus : 0;
}

BOOL WinSetActiveWindow(HWND, HWND hwnd) {
    if (!WinIsWindow(0, hwnd))
        return FALSE;
    HWND top = TopLevelOf(hwnd);
    // If the focus is already somewhere inside this top-level window, it stays on that control.
    if (TopLevelOf(WinQueryFocus(HWND_DESKTOP)) == top)
        return TRUE;
    // A frame passes the focus to its client, as the original frame does.
    HWND client = WinWindowFromID(top, 0x8008);
    return WinSetFocus(HWND_DESKTOP, client ? client : top);
}

HWND WinQueryActiveWindow(HWND) {
    return TopLevelOf(WinQueryFocus(HWND_DESKTOP));
}

LONG WinQuerySysValue(HWND, LONG id) {
    LONG cx = 0, cy = 0;
    DesktopSize(cx, cy);
    switch (id) {
    case SV_CXSCREEN: return cx;
    case SV_CYSCREEN: return cy;
    case SV_CXSIZEBORDER:
    case SV_CYSIZEBORDER: return 4;
    case SV_CXDLGFRAME:
    case SV_CYDLGFRAME: return 3;
    case SV_CXBORDER:
    case SV_CYBORDER: return 1;
    case SV_CXVSCROLL:
    case SV_CYHSCROLL: return 14;
    case SV_CYTITLEBAR:
    case SV_CYMENU: return QtAvailable() ? QFontMetrics(QGuiApplication::font()).height() + 6 : 20;
    case SV_CXICON:
    case SV_CYICON:
    case SV_CXPOINTER:
    case SV_CYPOINTER: return 32;
    case SV_SCROLLRATE: return 40;
    case SV_CMOUSEBUTTONS: return 3;
    case SV_MOUSEPRESENT: return 1;
    default: return 0;
    }
}
