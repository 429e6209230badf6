// The "Spiral" activity indicator: a 20 x 20 animation of four frames that
// moves one frame on every tick of its timer TID_CLOCK.
#pragma once

#include "platform/pm/pmdef.h"

inline constexpr PCSZ WC_SPIRAL = "Spiral";

BOOL RegisterSpiralClass(HAB hab);
