// Registration of the program's resources (menus, accelerator tables,
// bitmaps, pointers, icons) in the layer's registry; called once at start,
// before any window loads one of them.
#pragma once

#include "platform/pm/pmdef.h"

// TRUE when every resource was registered.
BOOL RegisterProgramResources();

// The parts, one per file.
void RegisterMainMenu();
void RegisterAccelerators();
BOOL RegisterPictures();
// Pointers 9000 to 9005 of a dragged list row.
BOOL RegisterDragPointers();
