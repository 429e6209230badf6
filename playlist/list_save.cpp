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
#include "platform/pm/dialog.h"
#include "platform/pm/filedlg.h"
#include "platform/pm/pmwin.h"
#include "ui/controls/file_dialog_hook.h"

#include <string>
#include <vector>

namespace {

LONG ItemCount(HWND list) {
    return LONGFROMMR(WinSendMsg(list, LM_QUERYITEMCOUNT, nullptr, nullptr));
}

std::string ItemText(HWND list, LONG index) {
    LONG length = LONGFROMMR(
        WinSendMsg(list, LM_QUERYITEMTEXTLENGTH, MPFROMSHORT(static_cast<USHORT>(index)), nullptr));
    if (length <= 0)
        return {};
    std::vector<char> text(static_cast<std::size_t>(length) + 1, '\0');
    WinSendMsg(list, LM_QUERYITEMTEXT,
               MPFROM2SHORT(static_cast<USHORT>(index), static_cast<USHORT>(text.size())),
               MPFROMP(text.data()));
    return std::string(text.data());
}

// Writes every line to a fresh file beside the target and then copies it
// into place; the layer's copy replaces the target only once it is whole.
bool WriteLinesWhole(PCSZ path, const std::vector<std::string>& lines) {
    std::string directory = DirectoryOfPath(path);
    std::string temp = FileTempName(directory.empty() ? "." : directory.c_str(), "lst");
    if (temp.empty())
        return false;
    bool written = false;
    if (std::FILE* file = FileOpen(temp.c_str(), "w")) {
        written = true;
        for (const std::string& line : lines)
            if (std::fputs(line.c_str(), file) < 0 || std::fputc('\n', file) == EOF) {
                written = false;
                break;
            }
        if (std::fflush(file) != 0)
            written = false;
        if (std::fclose(file) != 0)
            written = false;
    }
    if (written)
        written = DosCopy(temp.c_str(), path, DCPY_EXISTING) == NO_ERROR;
    FileRemove(temp.c_str());
    return written;
}

bool RunSaveDialog(HWND owner, std::string& chosen) {
    char title[] = "Save As";
    char okButton[] = "Save";
    FILEDLG dialog;
    dialog.fl = FDS_CENTER | FDS_SAVEAS_DIALOG | FDS_ENABLEFILELB;
    dialog.pszTitle = title;
    dialog.pszOKButton = okButton;
    dialog.pfnDlgProc = FileDialogHook;
    CopyText(dialog.szFullFile, (std::string(appState.programDir) + "*.lst").c_str());
    if (!WinFileDlg(HWND_DESKTOP, owner, &dialog) || dialog.lReturn != static_cast<LONG>(DID_OK))
        return false;
    chosen = dialog.szFullFile;
    return true;
}

} // namespace

BOOL SavePlaylistFile(HWND owner, PCSZ path) {
    appState.playlistPath.Set(path);
    HWND store = appState.pathStore.load();
    LONG count = ItemCount(store);
    if (count <= 0) {
        DosBeep(1000, 100);
        return FALSE;
    }
    std::vector<std::string> lines;
    lines.reserve(static_cast<std::size_t>(count));
    for (LONG i = 0; i < count; ++i)
        lines.push_back(ItemText(store, i));
    if (!WriteLinesWhole(path, lines)) {
        ShowMessageBox(owner, "Error allocating file.", "Tarvine - Error", MessageBoxKind::Error);
        return FALSE;
    }
    return TRUE;
}

void SavePlaylistAs(HWND owner) {
    std::string chosen;
    while (RunSaveDialog(owner, chosen)) {
        if (PathExists(chosen.c_str()) &&
            ShowMessageBox(owner, "OverWrite?", "OverWrite?", MessageBoxKind::Question) == MBID_NO)
            continue;
        SavePlaylistFile(owner, chosen.c_str());
        return;
    }
}

void OfferToSavePlaylist() {
    if (ItemCount(appState.playlistBox.load()) <= 0)
        return;
    HWND frame = appState.mainFrame.load();
    std::string path = appState.playlistPath.Get();
    if (!path.empty()) {
        SavePlaylistFile(frame, path.c_str());
        return;
    }
    if (ShowMessageBox(frame, "Save This Playlist ?", "Tarvine", MessageBoxKind::Question) !=
        MBID_NO)
        SavePlaylistAs(frame);
}
