// The main playlist written back in the form ListReadThread reads: the path
// store's items in list order, each followed by CR LF.
#include "playlist/list_save.h"

#include "core/app_state.h"
#include "core/message_box.h"
#include "core/path_helpers.h"
#include "core/text_helpers.h"
#include "core/window_helpers.h"
#include "platform/dos/beep.h"
#include "platform/dos/files.h"
#include "platform/pm/controls.h"
#include "platform/pm/pmwin.h"
#include "playlist/list_file_dialogs.h"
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
        ShowMessageBox(owner, "Error allocating file.", ERROR_CAPTION, MessageBoxKind::Error);
        return FALSE;
    }
    return TRUE;
}

void SavePlaylistAs(HWND owner) {
    std::string initial = std::string(appState.programDir) + "*.lst";
    std::string chosen;
    if (ChooseListFileToSave(owner, initial.c_str(), "OverWrite?", chosen))
        SavePlaylistFile(owner, chosen.c_str());
}

void OfferToSavePlaylist() {
    if (ListItemCount(appState.playlistBox.load()) <= 0)
        return;
    HWND frame = appState.mainFrame.load();
    std::string path = appState.playlistPath.Get();
    if (!path.empty()) {
        // A list still being read, or whose reading stopped early, is only
        // part of its file: the file already holds the whole list.
        if (appState.listReadsRunning.load() > 0 || appState.listReadCutShort.load())
            return;
        SavePlaylistFile(frame, path.c_str());
        return;
    }
    if (ShowMessageBox(frame, "Save This Playlist ?", "Tarvine", MessageBoxKind::Question) !=
        MBID_NO)
        SavePlaylistAs(frame);
}
