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
// The search window's menus 3100 and 3110 and its settings dialog 810.
void RegisterSearchMenus();
void RegisterSearchSettingsTemplate();
// Pointers 9000 to 9005 of a dragged list row.
BOOL RegisterDragPointers();
// Dialog templates 700 and 701.
void RegisterEditorDialogs();
