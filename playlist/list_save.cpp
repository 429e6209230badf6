// The main playlist written back in the form ListReadThread reads: the path
// store's items in list order, each followed by CR LF.
#include "playlist/list_save.h"

#include "core/app_state.h"
#include "core/message_box.h"
#include "core/path_helpers.h"
#include "core/text_helpers.h"
#include "platform/dos/beep.h"
#include "platform/dos/files.h"
#include "platform/pm/controls.h"
#include "platform/pm/pmwin.h"
#include "playlist/list_lines.h"

#include <string>
#include <vector>

BOOL SavePlaylistFile(HWND owner, PCSZ path) {
    appState.playlistPath.Set(path);
    HWND store = appState.pathStore.load();
    LONG count = ListItemCount(store);
    if (count <= 0) {
        DosBeep(1000, 100);
        return FALSE;
    }
    std::vector<std::string> lines;
    lines.reserve(static_cast<std::size_t>(count));
    for (LONG i = 0; i < count; ++i)
        lines.push_back(ListItemText(store, i));
    if (!WriteLinesWhole(path, lines)) {
        ShowMessageBox(owner, "Error allocating file.", "Tarvine - Error", MessageBoxKind::Error);
        return FALSE;
    }
    return TRUE;
}
