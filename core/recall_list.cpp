// AddToRecall on the hidden recall list and the recall menu items.
#include "core/recall_list.h"

#include "core/app_state.h"
#include "core/window_helpers.h"
#include "platform/pm/controls.h"
#include "platform/pm/menu.h"
#include "platform/pm/pmwin.h"
#include "resources/mp3dlg.h"

#include <cstdio>

// Moves a text to the top of the hidden list: equal entries are deleted, the text goes in at 0,
// and the nine menu items are then rewritten from the list in its order.
void AddToRecall(PCSZ text) {
    HWND store = appState.recallStore.load();
    if (!store || !text)
        return;
    for (LONG removal = 0; removal < kRecallEntries; ++removal) {
        // No match comes back as 0xFFFF, which is below zero only when read as a signed short.
        LONG found = static_cast<SHORT>(SHORT1FROMMR(WinSendMsg(
            store, LM_SEARCHSTRING, MPFROM2SHORT(LSS_CASESENSITIVE, static_cast<USHORT>(LIT_FIRST)),
            MPFROMP(text))));
        if (found < 0)
            break;
        WinSendMsg(store, LM_DELETEITEM, MPFROMSHORT(static_cast<USHORT>(found)), nullptr);
    }
    WinSendMsg(store, LM_INSERTITEM, MPFROMSHORT(0), MPFROMP(text));

    HWND menu = appState.popupMenu.load();
    for (LONG i = 0; i < kRecallEntries; ++i) {
        std::string entry = ListItemText(store, i, 261);
        char item[270];
        std::snprintf(item, sizeof item, "~%u. %s", static_cast<unsigned>(i + 1), entry.c_str());
        WinSendMsg(menu, MM_SETITEMTEXT, MPFROMSHORT(static_cast<USHORT>(IDM_RECALL_1 + i)),
                   MPFROMP(item));
    }
    // Nine old entries and the new one make ten, the last at index 9.
    WinSendMsg(store, LM_DELETEITEM, MPFROMSHORT(kRecallEntries), nullptr);
}
