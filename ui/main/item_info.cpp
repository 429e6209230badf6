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

void Replace(HWND box, USHORT index, PCSZ text) {
    WinSendMsg(box, LM_DELETEITEM, MPFROMSHORT(index), nullptr);
    WinSendMsg(box, LM_INSERTITEM, MPFROMSHORT(index), MPFROMP(text));
}

} // namespace

BOOL ShowItemInfo(HWND client) {
    LONG s = LONGFROMMR(WinSendMsg(appState.playlistBox.load(), LM_QUERYSELECTION,
                                   MPFROMSHORT(static_cast<USHORT>(LIT_FIRST)), nullptr));
    char path[CCHMAXPATH] = {};
    if (s >= 0)
        WinSendMsg(appState.pathStore.load(), LM_QUERYITEMTEXT,
                   MPFROM2SHORT(static_cast<USHORT>(s), sizeof path), MPFROMP(path));
    if (s < 0 || !PathExists(path))
        return FALSE;
    auto index = static_cast<USHORT>(s);
    ULONG result = RunTagEditorDialog(appState.mainFrame.load(), path);
    if (result == DID_FILE_DELETED) {
        for (HWND box :
             {appState.playlistBox.load(), appState.titleStore.load(), appState.pathStore.load()})
            WinPostMsg(box, LM_DELETEITEM, MPFROMSHORT(index), nullptr);
        WinInvalidateRect(client, nullptr, TRUE);
    } else if (result == DID_TAG_APPLIED) {
        std::string title = FileNameOfPath(path);
        CollapseSpaces(title.data());
        Replace(appState.titleStore.load(), index, title.c_str());
        Replace(appState.pathStore.load(), index, path);
        WinInvalidateRect(client, nullptr, TRUE);
    }
    return TRUE;
}
