// Where the parts of the spin button and the combination box are, for the
// test desktop to click them as a user would. Only platform/pm includes this.
#pragma once

#include "platform/pm/pmdef.h"

// A point inside a spin button's up or down arrow, in its coordinates;
// FALSE when it has no arrows (a servant) or is no spin button.
BOOL SpinArrowPoint(HWND spin, BOOL up, POINTL* point);
// A point inside a combination box's drop-down button; FALSE without one.
BOOL ComboButtonPoint(HWND combo, POINTL* point);
// The list of a combination box, or NULLHANDLE.
HWND ComboListOf(HWND combo);
