// FindWindowByClass over the layer's window enumeration.
#include "core/find_window.h"

#include "core/message_box.h"
#include "platform/dos/beep.h"
#include "platform/pm/frame.h"
#include "platform/pm/pmwin.h"
#include "platform/pm/switchlist.h"

#include <cstring>

// Goes through the top-level windows, compares the class of each one's client with the wanted
// class, and reports, closes or shows a match. The loop goes on after a match, so several matching
// windows are all handled and the focus is set to each in turn.
BOOL FindWindowByClass(PCSZ wantedClass, PCSZ ownClass, BOOL closeFlag) {
    bool selfSearch = wantedClass == nullptr;
    PCSZ wanted = selfSearch ? ownClass : wantedClass;
    if (!wanted)
        return 0;

    BOOL found = 0;
    HENUM henum = WinBeginEnumWindows(HWND_DESKTOP);
    while (HWND top = WinGetNextWindow(henum)) {
        HWND client = WinWindowFromID(top, FID_CLIENT);
        if (!client)
            continue;
        char className[51] = {};
        if (WinQueryClassName(client, sizeof className, className) <= 0)
            continue;
        if (std::strcmp(className, wanted) != 0)
            continue;
        // The self-search is tested first, so closeFlag has no effect when wantedClass is null.
        if (selfSearch) {
            DosBeep(1750, 100);
            ShowMessageBox(HWND_DESKTOP,
                           "Another instance of Tarvine was detected.\n Try Drag & Drop on the "
                           "window.",
                           INFORMATION_CAPTION, MessageBoxKind::Information);
        } else if (closeFlag) {
            WinSendMsg(top, WM_CLOSE, nullptr, nullptr);
        } else {
            // Drawing switched back on: on this layer, showing the window.
            WinShowWindow(top, TRUE);
            DosBeep(1750, 100);
        }
        found = 1;
        WinSetFocus(HWND_DESKTOP, top);
    }
    // The loop has no early return, so the enumeration is always ended here; a return added inside
    // it would have to end it too.
    WinEndEnumWindows(henum);
    return found;
}
