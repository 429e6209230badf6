// Room for the title bar: a dialog whose template leaves less space above
// its topmost control than this desktop's title bar and border take is made
// taller by the difference, its controls kept where they are.
#pragma once

#include "platform/pm/pmdef.h"

// Grows the dialog upwards (its lower left stays) so that the control with
// the id lies wholly below the title bar.
void MakeRoomForTitleBar(HWND dialog, ULONG topControl);
