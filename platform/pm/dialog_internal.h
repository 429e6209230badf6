// Dialog creation for the layer's own dialogs. Only platform/pm includes this.
#pragma once

#include "platform/pm/dialog.h"

// WinCreateDlg with QWL_USER set to userWord before the dialog procedure
// sees its first message, so a hook finds the record on WM_INITDLG.
HWND CreateDialogWindow(HWND parent, HWND owner, PFNWP dialogProc, const DialogTemplate* dialog,
                        PVOID createParams, PVOID userWord);
// Drops the layer's record of a dialog that is gone.
void ForgetDialog(HWND dialog);
