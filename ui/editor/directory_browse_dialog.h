// Dialog 6200, "Directory Browse": walks the directory tree of the drives C:
// to Z: and returns the directory chosen, ending in a backslash.
#pragma once

#include "platform/pm/pmdef.h"

void RegisterDirectoryBrowseDialog();

MRESULT EXPENTRY DirectoryBrowseDialog(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2);

// Runs the dialog modally with the owner; result (260 characters at least)
// gets the directory and the call returns ID_BROWSE_OK's 1, or an empty text
// and 2. The current drive and directory stay where the user left them.
ULONG RunDirectoryBrowseDialog(HWND owner, PSZ result);

// "~Add Dir": the directory browser with the owner, and on OK the thread of
// StartAddDirectory on the directory chosen.
void BrowseAndAddDirectory(HWND owner);
