// The bitmaps 1 to 26: the letters A to Z on grey raised buttons, 32 by 32,
// one per drive number, for the directory browser's drive bar.
#pragma once

#include "platform/os2def.h"

void RegisterDriveLetterBitmaps();
