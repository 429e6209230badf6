// The open and save-as dialogs of both lists.
#include "playlist/list_file_dialogs.h"

#include "core/app_state.h"
#include "core/message_box.h"
#include "core/path_helpers.h"
#include "core/text_helpers.h"
#include "platform/pm/dialog.h"
#include "platform/pm/filedlg.h"
#include "platform/pm/pmwin.h"
#include "ui/controls/file_dialog_hook.h"

namespace {

// Runs the file dialogs and hands the picked path back through chosen, which a dialog writes only
// when it ended with OK. Saving repeats its dialog until a path is accepted or the user cancels;
// opening asks once. The title and button texts are local arrays that live until WinFileDlg
// returns.
bool RunSaveDialog(HWND owner, PCSZ initialFile, std::string& chosen) {
    char title[] = "Save As";
    char okButton[] = "Save";
    FILEDLG dialog;
    dialog.fl = FDS_CENTER | FDS_SAVEAS_DIALOG | FDS_ENABLEFILELB;
    dialog.pszTitle = title;
    dialog.pszOKButton = okButton;
    dialog.pfnDlgProc = FileDialogHook;
    CopyText(dialog.szFullFile, initialFile);
    if (!WinFileDlg(HWND_DESKTOP, owner, &dialog) || dialog.lReturn != static_cast<LONG>(DID_OK))
        return false;
    chosen = dialog.szFullFile;
    return true;
}

} // namespace

bool ChooseListFileToSave(HWND owner, PCSZ initialFile, PCSZ overwriteQuestion,
                          std::string& chosen) {
    // Each round starts again from initialFile, not from the name just refused. A cancel after a
    // refusal leaves that refused path in chosen, so callers must go by the result.
    while (RunSaveDialog(owner, initialFile, chosen)) {
        // A path that does not exist yet ends the loop without the question.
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
    // The pattern is joined on directly, so programDir must already end with its separator.
    CopyText(dialog.szFullFile, (std::string(appState.programDir) + "*.lst").c_str());
    if (!WinFileDlg(HWND_DESKTOP, owner, &dialog) || dialog.lReturn != static_cast<LONG>(DID_OK))
        return false;
    chosen = dialog.szFullFile;
    return true;
}
