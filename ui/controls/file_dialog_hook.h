// The dialog procedure given to the file dialogs of the playlist commands:
// the grab pointer on the title bar and the editable context menu on the
// file-name field.
#pragma once

#include "platform/pm/pmdef.h"

MRESULT EXPENTRY FileDialogHook(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2);
