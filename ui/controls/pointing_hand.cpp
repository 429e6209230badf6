// The pointing hand 852, loaded on first use and kept until the end of the
// run (pointer handles belong to no thread or window).
#include "ui/controls/pointing_hand.h"

#include "platform/pm/pointer.h"
#include "resources/mp3dlg.h"

namespace {

HPOINTER g_pointingHand = NULLHANDLE;

} // namespace

HPOINTER PointingHand() {
    if (!g_pointingHand)
        g_pointingHand = WinLoadPointer(HWND_DESKTOP, NULLHANDLE, ID_POINTER_HAND);
    return g_pointingHand;
}
