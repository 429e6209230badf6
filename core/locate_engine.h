// The file dialog that asks the user where the player engine vorn.exe lies.
#pragma once

#include "platform/pm/pmdef.h"

// Shows the file-open dialog "Locate vorn.exe" owned by `owner`; returns 1
// and fills enginePath when the file chosen is named vorn.exe (any case),
// else 0 with enginePath unchanged.
BOOL LocateEngine(HWND owner);
