// Registration of the resources the shared controls use: the entry-field
// context menus and the grab pointers. Called once at start, before a
// window loads one of them.
#pragma once

#include "platform/pm/pmdef.h"

// Menus 1198 and 1298.
void RegisterFieldMenus();
// Pointers 850 and 851; TRUE when both were registered.
BOOL RegisterGrabPointers();
