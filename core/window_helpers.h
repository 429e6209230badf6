// Window conveniences shared by the dialogs and windows.
#pragma once

#include "platform/pm/pmdef.h"

// Moves the window, its size kept, to the centre of its parent:
// x = (parent width - width) / 2, y = (parent height - height) / 2.
void CenterInParent(HWND hwnd);

// Leaves a dialog's system menu with Move and Close: Restore, Size,
// Minimize, Maximize and Hide are removed.
void TrimDialogSystemMenu(HWND dialog);
