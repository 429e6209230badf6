// CenterInParent and the trimmed system menu of the dialogs.
#include "core/window_helpers.h"

#include "platform/pm/frame.h"
#include "platform/pm/menu.h"
#include "platform/pm/pmwin.h"

#include <initializer_list>

void CenterInParent(HWND hwnd) {
    SWP own;
    if (!WinQueryWindowPos(hwnd, &own))
        return;
    HWND parent = WinQueryWindow(hwnd, QW_PARENT);
    RECTL area;
    if (parent == HWND_DESKTOP)
        area = RECTL{0, 0, WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN),
                     WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN)};
    else if (!WinQueryWindowRect(parent, &area))
        return;
    LONG x = (area.xRight - area.xLeft - own.cx) / 2;
    LONG y = (area.yTop - area.yBottom - own.cy) / 2;
    WinSetWindowPos(hwnd, 0, x, y, 0, 0, SWP_MOVE);
}

void TrimDialogSystemMenu(HWND dialog) {
    HWND systemMenu = WinWindowFromID(dialog, FID_SYSMENU);
    for (USHORT command : {SC_RESTORE, SC_SIZE, SC_MINIMIZE, SC_MAXIMIZE, SC_HIDE})
        WinSendMsg(systemMenu, MM_DELETEITEM, MPFROM2SHORT(command, TRUE), nullptr);
}
