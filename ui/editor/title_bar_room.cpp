// Growing a dialog so that its title bar covers none of its controls.
#include "ui/editor/title_bar_room.h"

#include "platform/pm/pmwin.h"

void MakeRoomForTitleBar(HWND dialog, ULONG topControl) {
    SWP frame;
    SWP control;
    if (!WinQueryWindowPos(dialog, &frame) ||
        !WinQueryWindowPos(WinWindowFromID(dialog, topControl), &control))
        return;
    constexpr LONG kGap = 2;
    LONG needed = control.y + control.cy + kGap + WinQuerySysValue(HWND_DESKTOP, SV_CYTITLEBAR) +
                  WinQuerySysValue(HWND_DESKTOP, SV_CYDLGFRAME);
    if (needed > frame.cy)
        WinSetWindowPos(dialog, 0, 0, 0, frame.cx, needed, SWP_SIZE);
}
