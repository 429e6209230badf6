// Window conveniences shared by the dialogs and windows: placing, the
// dialogs' system menu, and list items and dialog items read as strings.
#pragma once

#include "platform/pm/pmdef.h"

#include <string>

// Moves the window, its size kept, to the centre of its parent:
// x = (parent width - width) / 2, y = (parent height - height) / 2.
void CenterInParent(HWND hwnd);

// Leaves a dialog's system menu with Move and Close: Restore, Size,
// Minimize, Maximize and Hide are removed.
void TrimDialogSystemMenu(HWND dialog);

// Number of items in the list; 0 for a list that does not answer.
LONG ListItemCount(HWND list);

// Reads a list item's text whole (capacity 0), or cut to capacity - 1 bytes
// as an array of capacity bytes holds it. Empty for no such item.
std::string ListItemText(HWND list, LONG index, ULONG capacity = 0);

// A dialog item's text, cut to CCHMAXPATH - 1 characters.
std::string DialogItemText(HWND dialog, ULONG id);
