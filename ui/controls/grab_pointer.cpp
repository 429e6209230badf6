// The grab procedure: mouse moves show the open hand and stop there; button
// 1 and 2 presses show the closed hand and go on to the title bar, which
// starts moving its frame on button 1 as usual.
#include "ui/controls/grab_pointer.h"

#include "platform/pm/pmwin.h"
#include "platform/pm/pointer.h"
#include "resources/mp3dlg.h"

namespace {

HPOINTER g_openHand = NULLHANDLE;
HPOINTER g_closedHand = NULLHANDLE;
// One for every grabbed window: they are title bars and share the title
// bar's procedure.
PFNWP g_previous = nullptr;

MRESULT EXPENTRY GrabWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

PFNWP Previous() {
    return g_previous ? g_previous : WinDefWindowProc;
}

void LoadHands() {
    if (!g_openHand)
        g_openHand = WinLoadPointer(HWND_DESKTOP, NULLHANDLE, ID_POINTER_OPEN_HAND);
    if (!g_closedHand)
        g_closedHand = WinLoadPointer(HWND_DESKTOP, NULLHANDLE, ID_POINTER_CLOSED_HAND);
}

MRESULT EXPENTRY GrabWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_MOUSEMOVE: {
        // Without the picture the window keeps its usual pointer.
        if (!g_openHand)
            break;
        LONG x = static_cast<SHORT>(SHORT1FROMMP(mp1));
        LONG y = static_cast<SHORT>(SHORT2FROMMP(mp1));
        RECTL rect;
        if (WinQueryWindowRect(hwnd, &rect) && x >= rect.xLeft && x < rect.xRight &&
            y >= rect.yBottom && y < rect.yTop)
            WinSetPointer(HWND_DESKTOP, g_openHand);
        return MRFROMLONG(g_openHand);
    }
    case WM_BUTTON1DOWN:
    case WM_BUTTON2DOWN:
        if (g_closedHand)
            WinSetPointer(HWND_DESKTOP, g_closedHand);
        break;
    default: break;
    }
    return Previous()(hwnd, msg, mp1, mp2);
}

} // namespace

PFNWP GRAB(HWND window) {
    LoadHands();
    PFNWP before = WinSubclassWindow(window, GrabWndProc);
    // Grabbed twice, the window keeps the procedure it had before.
    if (before == GrabWndProc)
        return g_previous;
    if (before)
        g_previous = before;
    return before;
}
