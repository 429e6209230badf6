// The static control: text, group box, rectangles and frames, drawn by the
// layer. Keeps its text in the window record, as every window does.
#include "platform/pm/controls.h"
#include "platform/pm/pm_internal.h"
#include "platform/pm/widgets.h"

MRESULT StaticWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_SETWINDOWPARAMS: {
        MRESULT result = WinDefWindowProc(hwnd, msg, mp1, mp2);
        RepaintWidget(hwnd);
        return result;
    }
    default: return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}
