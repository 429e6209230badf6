// The check marks of menu items that hold program switches ("~Random",
// "Rip S~tream"): asked and set on the menu itself, submenus included.
#pragma once

#include "platform/pm/pmdef.h"

// 1 when the item (anywhere below the menu) carries its check mark.
BOOL IsMenuItemChecked(HWND menu, USHORT id);
// Puts the check mark on the item or takes it off.
void SetMenuItemChecked(HWND menu, USHORT id, BOOL checked);
