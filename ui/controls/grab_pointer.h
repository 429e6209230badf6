// The grab pointer: a window (a dialog's title bar, in practice) shows an
// open hand while the pointer moves over it and a closed hand when a mouse
// button is pressed on it, so moving a dialog looks like picking it up.
#pragma once

#include "platform/pm/pmdef.h"

// Subclasses the window; the hand pointers 850 and 851 are loaded on the
// first call and kept for the run. Returns the window's previous procedure
// (nullptr when it is no window).
PFNWP GRAB(HWND window);
