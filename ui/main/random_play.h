// The pseudo-random generator of random play: a 32-bit state advanced as
// state * 1103515245 + 12345, giving bits 16 to 30 of the new state.
#pragma once

#include "platform/os2def.h"

// Seeds the generator (the main window does so once, at its creation).
void SeedRandomPlay(ULONG seed);
// The next value, 0 to 32767.
ULONG NextRandomPlay();
