// FileDialogHook: at WM_INITDLG the title bar is grabbed and the file-name
// field gets its context menu; every message then goes on to the standard
// file dialog's own procedure.
#include "ui/controls/file_dialog_hook.h"

#include "platform/pm/filedlg.h"
#include "platform/pm/frame.h"
#include "platform/pm/pmwin.h"
#include "ui/controls/field_menu.h"
#include "ui/controls/grab_pointer.h"

MRESULT EXPENTRY FileDialogHook(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_INITDLG:
        GRAB(WinWindowFromID(dialog, FID_TITLEBAR));
        AttachEditFieldMenu(dialog, DID_FILENAME_ED);
        break;
    default: break;
    }
    return WinDefFileDlgProc(dialog, msg, mp1, mp2);
}
