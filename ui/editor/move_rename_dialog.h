// Dialog 701, "Move - Rename File": composes a target directory and file
// name for the tag editor's file and leaves them in its work area; it never
// touches a file.
#pragma once

#include "platform/pm/pmdef.h"

MRESULT EXPENTRY MoveRenameDialog(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2);

// Runs the dialog modally over the tag editor. 1 (OK): targetDirectory and
// targetFileName of the work area are set; 2 (Cancel): nothing changed.
ULONG RunMoveRenameDialog(HWND owner);
