// Opening the main pop-up menu: the recall entries enabled when their song
// can be played, the other items by the first rule of ripping, starting or
// the list's state, then the menu at the pointer over "~Item Info ".
#include "ui/main/popup_menu.h"

#include "core/app_state.h"
#include "core/menu_check.h"
#include "core/path_helpers.h"
#include "core/window_helpers.h"
#include "platform/pm/controls.h"
#include "platform/pm/menu.h"
#include "platform/pm/pmwin.h"
#include "resources/mp3dlg.h"

#include <initializer_list>
#include <string>

namespace {

// Brings the menu's items up to date at each opening and then shows it. MainPopupMenu lets
// RefreshRecall test the recall songs, then takes one of three branches and sets the items through
// Enable. Items that the chosen branch does not name keep the state of the previous opening.
constexpr ULONG kEntryMax = 261;

void Enable(HWND menu, USHORT id, bool enabled) {
    // The mask limits the change to MIA_DISABLED, so a check mark on the item stays as it is.
    WinSendMsg(menu, MM_SETITEMATTR, MPFROM2SHORT(id, TRUE),
               MPFROM2SHORT(MIA_DISABLED, enabled ? 0 : MIA_DISABLED));
}

void RefreshRecall(HWND menu) {
    for (USHORT id = IDM_RECALL_1; id <= IDM_RECALL_9; ++id) {
        char text[kEntryMax + 1]{};
        WinSendMsg(menu, MM_QUERYITEMTEXT, MPFROM2SHORT(id, kEntryMax), MPFROMP(text));
        std::string entry = text;
        // The first entry shorter than five characters ends the loop, so the recall entries must
        // be filled from IDM_RECALL_1 on without gaps.
        if (entry.size() < 5)
            return;
        // In "1 D:\a.mp3" the space is at 1, so the song starts at 2. Without a space, npos + 1
        // wraps to 0 and the whole entry is taken.
        std::string song = entry.substr(entry.find(' ') + 1);
        Enable(menu, id, IsPlayableTarget(song.c_str()));
    }
}

} // namespace

MRESULT MainPopupMenu(HWND client) {
    HWND menu = appState.popupMenu.load();
    HWND list = appState.playlistBox.load();
    LONG s = LONGFROMMR(WinSendMsg(list, LM_QUERYSELECTION, MPFROMSHORT(LIT_FIRST), nullptr));
    RefreshRecall(menu);
    if (IsMenuItemChecked(menu, IDM_RIP_STREAM)) {
        Enable(menu, IDM_SAVE_LIST, false);
        Enable(menu, IDM_RECALL, false);
    } else if (appState.playStarting == 1) {
        for (USHORT id : {IDM_SAVE_LIST, IDM_OPTIONS, IDM_RECALL})
            Enable(menu, id, false);
    } else {
        Enable(menu, IDM_OPTIONS, true);
        Enable(menu, IDM_RECALL, true);
        LONG count = ListItemCount(list);
        Enable(menu, IDM_SAVE_LIST, count > 0);
        Enable(menu, IDM_RIP_STREAM, appState.streamConnected != 0);
        Enable(menu, IDM_ITEM_INFO, s != LIT_NONE);
        Enable(menu, IDM_REMOVE_ITEM, s != LIT_NONE);
    }
    POINTL pointer{};
    WinQueryPointerPos(HWND_DESKTOP, &pointer);
    WinPopupMenu(HWND_DESKTOP, client, menu, pointer.x, pointer.y, IDM_ITEM_INFO,
                 PU_POSITIONONITEM | PU_HCONSTRAIN | PU_VCONSTRAIN | PU_MOUSEBUTTON1 | PU_KEYBOARD);
    return MRFROMLONG(TRUE);
}
