// CenterInParent, the trimmed system menu of the dialogs, and the texts of
// list items.
#include "core/window_helpers.h"

#include "platform/pm/controls.h"
#include "platform/pm/dialog.h"
#include "platform/pm/frame.h"
#include "platform/pm/menu.h"
#include "platform/pm/pmwin.h"

#include <algorithm>
#include <initializer_list>

// Helpers that query a window or control through PM and act on the answer at once, keeping no
// state between calls. Placement gives up silently when a position or rectangle can't be read;
// list reading asks for the length first, then fetches the text into a buffer of that size.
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
    // A 200-wide window in a 640-wide parent gets x = 220; one 800 wide gets -80, overhanging both
    // sides equally.
    LONG x = (area.xRight - area.xLeft - own.cx) / 2;
    LONG y = (area.yTop - area.yBottom - own.cy) / 2;
    WinSetWindowPos(hwnd, 0, x, y, 0, 0, SWP_MOVE);
}

void TrimDialogSystemMenu(HWND dialog) {
    HWND systemMenu = WinWindowFromID(dialog, FID_SYSMENU);
    // TRUE makes the menu search its submenus too, which is where a system menu keeps these
    // commands.
    for (USHORT command : {SC_RESTORE, SC_SIZE, SC_MINIMIZE, SC_MAXIMIZE, SC_HIDE})
        WinSendMsg(systemMenu, MM_DELETEITEM, MPFROM2SHORT(command, TRUE), nullptr);
}

LONG ListItemCount(HWND list) {
    return LONGFROMMR(WinSendMsg(list, LM_QUERYITEMCOUNT, nullptr, nullptr));
}

std::string ListItemText(HWND list, LONG index, ULONG capacity) {
    auto length = static_cast<LONG>(LONGFROMMR(
        WinSendMsg(list, LM_QUERYITEMTEXTLENGTH, MPFROMLONG(static_cast<ULONG>(index)), nullptr)));
    if (length <= 0)
        return {};
    // One byte extra for the NUL: a 10-character item needs 11, and capacity 8 leaves 7
    // characters.
    ULONG size = static_cast<ULONG>(length) + 1;
    if (capacity > 0)
        size = std::min(size, capacity);
    std::string text(size, '\0');
    LONG copied = WinQueryLboxItemText(list, index, text.data(), size);
    // Drops the NUL and any unused tail; a negative count gives an empty string.
    text.resize(static_cast<std::size_t>(std::max<LONG>(copied, 0)));
    return text;
}

std::string DialogItemText(HWND dialog, ULONG id) {
    char text[CCHMAXPATH] = {};
    WinQueryDlgItemText(dialog, id, sizeof text, text);
    return text;
}
