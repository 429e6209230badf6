// The Item Info command: opens the tag editor on the selected entry's file
// and brings the three playlist stores in line with its result.
#include "ui/main/item_info.h"

#include "core/app_state.h"
#include "core/path_helpers.h"
#include "core/text_helpers.h"
#include "platform/pm/controls.h"
#include "platform/pm/pmgpi.h"
#include "platform/pm/pmwin.h"
#include "resources/mp3dlg.h"
#include "ui/editor/tag_editor_dialog.h"

#include <string>

namespace {

// In place: an insertion index can read as a LIT_ value.
void Replace(HWND box, LONG index, PCSZ text) {
    WinSendMsg(box, LM_SETITEMTEXT, MPFROMLONG(static_cast<ULONG>(index)), MPFROMP(text));
}

} // namespace

BOOL ShowItemInfo(HWND client) {
    LONG s = LONGFROMMR(WinSendMsg(appState.playlistBox.load(), LM_QUERYSELECTION,
                                   MPFROMSHORT(static_cast<USHORT>(LIT_FIRST)), nullptr));
    char path[CCHMAXPATH] = {};
    if (s >= 0)
        WinQueryLboxItemText(appState.pathStore.load(), s, path, sizeof path);
    if (s < 0 || !PathExists(path))
        return FALSE;
    LONG index = s;
    ULONG result = RunTagEditorDialog(appState.mainFrame.load(), path);
    if (result == DID_FILE_DELETED) {
        for (HWND box :
             {appState.playlistBox.load(), appState.titleStore.load(), appState.pathStore.load()})
            WinPostMsg(box, LM_DELETEITEM, MPFROMLONG(static_cast<ULONG>(index)), nullptr);
        WinInvalidateRect(client, nullptr, TRUE);
    } else if (result == DID_TAG_APPLIED) {
        std::string title = WithSpacesCollapsed(FileNameOfPath(path).c_str());
        Replace(appState.titleStore.load(), index, title.c_str());
        Replace(appState.pathStore.load(), index, path);
        // The rows are the list's own window: its next drawing reads the
        // new tag into the title store.
        WinInvalidateRect(appState.playlistBox.load(), nullptr, TRUE);
        WinInvalidateRect(client, nullptr, TRUE);
    }
    return TRUE;
}
