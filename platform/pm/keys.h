// Qt keys to PM virtual keys and PC scan codes. Only platform/pm includes this.
#pragma once

#include "platform/pm/pmdef.h"

struct PmKey {
    USHORT virtualKey{0}; // 0: a character key
    UCHAR scanCode{0};
};

PmKey PmKeyFromQt(int qtKey);
// The Qt key for a virtual key or character, for the test desktop.
int QtKeyFromPm(USHORT virtualKey, char character);
