// The open and save-as dialogs of both lists, and the commands that read or
// write a list through them.
#include "ui/search/list_file_dialogs.h"

#include "core/app_state.h"
#include "core/message_box.h"
#include "core/path_helpers.h"
#include "core/text_helpers.h"
#include "platform/pm/controls.h"
#include "platform/pm/dialog.h"
#include "platform/pm/filedlg.h"
#include "platform/pm/pmwin.h"
#include "player/playback.h"
#include "playlist/list_lines.h"
#include "playlist/list_read.h"
#include "playlist/list_save.h"
#include "playlist/search_list_read.h"
#include "playlist/search_list_save.h"
#include "playlist/search_state.h"
#include "ui/controls/file_dialog_hook.h"

#include <atomic>

namespace {

// A song chosen in the Load List dialog is played at once.
void PlayChosenFile(PCSZ path, LONG position) {
    // Goes straight to StartPlayback, so a handler set with SetPlayRequestHandler does not see
    // songs opened from this dialog; SetPlayFileFunction is the way to redirect them.
    StartPlayback(path, position);
}

std::atomic<PlayFileFunction> g_play{PlayChosenFile};

bool RunSaveDialog(HWND owner, PCSZ initialFile, std::string& chosen) {
    // The dialog structure keeps only pointers to these two arrays, so they must live until
    // WinFileDlg returns.
    char title[] = "Save As";
    char okButton[] = "Save";
    FILEDLG dialog;
    dialog.fl = FDS_CENTER | FDS_SAVEAS_DIALOG | FDS_ENABLEFILELB;
    dialog.pszTitle = title;
    dialog.pszOKButton = okButton;
    dialog.pfnDlgProc = FileDialogHook;
    CopyText(dialog.szFullFile, initialFile);
    // A dialog that cannot be made and one that is cancelled end alike: false, with chosen left as
    // it was.
    if (!WinFileDlg(HWND_DESKTOP, owner, &dialog) || dialog.lReturn != static_cast<LONG>(DID_OK))
        return false;
    chosen = dialog.szFullFile;
    return true;
}

} // namespace

bool ChooseListFileToSave(HWND owner, PCSZ initialFile, PCSZ overwriteQuestion,
                          std::string& chosen) {
    // Answering No to the overwrite question opens the dialog again with initialFile, not with the
    // name just refused. If the user then cancels, chosen still holds the refused name, so callers
    // must go by the result.
    while (RunSaveDialog(owner, initialFile, chosen)) {
        if (!PathExists(chosen.c_str()) || ShowMessageBox(owner, overwriteQuestion, "OverWrite?",
                                                          MessageBoxKind::Question) != MBID_NO)
            return true;
    }
    return false;
}

bool ChooseListFileToOpen(HWND owner, std::string& chosen) {
    char title[] = "Open MP3 SongList";
    char okButton[] = "OK";
    FILEDLG dialog;
    dialog.fl = FDS_CENTER | FDS_OPEN_DIALOG;
    dialog.pszTitle = title;
    dialog.pszOKButton = okButton;
    dialog.pfnDlgProc = FileDialogHook;
    // The pattern is appended without a separator, so programDir must end with its own backslash.
    CopyText(dialog.szFullFile, (std::string(appState.programDir) + "*.lst").c_str());
    if (!WinFileDlg(HWND_DESKTOP, owner, &dialog) || dialog.lReturn != static_cast<LONG>(DID_OK))
        return false;
    chosen = dialog.szFullFile;
    return true;
}

void SetPlayFileFunction(PlayFileFunction play) {
    // Null restores the default, so g_play holds a callable function at all times.
    g_play = play ? play : PlayChosenFile;
}

void OpenPlaylistDialog(HWND owner) {
    std::string chosen;
    if (!ChooseListFileToOpen(owner, chosen))
        return;
    if (IsMp3Path(chosen.c_str())) {
        if (PlayFileFunction play = g_play.load())
            play(chosen.c_str(), -1);
        return;
    }
    // The path is remembered before the read starts, and OfferToSavePlaylist later writes the list
    // back to it. An MP3 file chosen above leaves it unchanged.
    appState.playlistPath.Set(chosen.c_str());
    StartListRead(chosen.c_str());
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
    // A list with a known path is written back without a question; only a list that has none leads
    // to the question and the save-as dialog.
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

void OpenSearchListDialog(HWND searchWindow) {
    std::string chosen;
    // playlistPath is not touched here, so opening a search list does not change where the
    // playlist is saved.
    if (ChooseListFileToOpen(searchWindow, chosen))
        StartSearchListRead(searchWindow, chosen.c_str());
}

void SaveSearchListAs(HWND searchWindow) {
    std::string drive = LastSearchDrive.Get();
    // With no drive recorded the dialog starts from "*.lst"; a recorded text of "D" would give
    // "D.lst".
    std::string initial = (drive.empty() ? std::string("*") : drive) + ".lst";
    std::string chosen;
    if (ChooseListFileToSave(searchWindow, initial.c_str(), "File Exists! OverWrite?", chosen))
        SaveSearchListFile(searchWindow, chosen.c_str());
}
