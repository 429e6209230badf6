// LocateEngine on the layer's standard file dialog.
#include "core/locate_engine.h"

#include "core/app_state.h"
#include "core/path_helpers.h"
#include "core/text_helpers.h"
#include "platform/pm/dialog.h"
#include "platform/pm/filedlg.h"

#include <cctype>
#include <string>

namespace {

// Asks the user for the engine with a file dialog and stores the chosen path if the file's name
// fits. LocateEngine cuts the name off the path and lets EqualsIgnoringCase compare it.
bool EqualsIgnoringCase(const std::string& text, const char* other) {
    std::size_t i = 0;
    for (; i < text.size() && other[i]; ++i)
        if (std::toupper(static_cast<unsigned char>(text[i])) !=
            std::toupper(static_cast<unsigned char>(other[i])))
            return false;
    // Both texts must end together: "vorn.ex" matches "VORN.EXE" for seven letters, but an "E" is
    // left over, so the result is false.
    return i == text.size() && !other[i];
}

} // namespace

BOOL LocateEngine(HWND owner) {
    // The dialog record only points to these texts, so they must live until WinFileDlg returns.
    char title[] = "Locate vorn.exe";
    char okButton[] = "~OK";
    FILEDLG dialog;
    dialog.fl = FDS_CENTER | FDS_OPEN_DIALOG;
    dialog.pszTitle = title;
    dialog.pszOKButton = okButton;
    // The dialog opens in the program's directory, where the build puts the
    // engine.
    CopyText(dialog.szFullFile, (std::string(appState.programDir) + "vorn.*").c_str());
    if (!WinFileDlg(HWND_DESKTOP, owner, &dialog) || dialog.lReturn != static_cast<LONG>(DID_OK))
        return 0;
    if (!EqualsIgnoringCase(FileNameOfPath(dialog.szFullFile), "VORN.EXE"))
        return 0;
    CopyText(appState.enginePath, dialog.szFullFile);
    return 1;
}
