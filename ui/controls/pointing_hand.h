// The pointing-hand pointer 852 shared by the hover menus and the entry
// fields with a context menu: loaded once, kept for the run.
#pragma once

#include "platform/pm/pmdef.h"

// Loads the pointer the first time; NULLHANDLE while it cannot be loaded.
HPOINTER PointingHand();
