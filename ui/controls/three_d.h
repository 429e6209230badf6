// The 3D frame "3DF" (an etched rectangle) and the 3D text "3DT" (a line of
// text in a one-pixel bevel) of the player bar. Both let clicks through to
// the window below them.
#pragma once

#include "platform/pm/pmdef.h"

inline constexpr PCSZ WC_3DFRAME = "3DF";
inline constexpr PCSZ WC_3DTEXT = "3DT";

// 3DT style: raised look (white upper-left edges); without it the text sits
// sunken. Every other style bit (DT_ alignment included) goes to the text
// window.
inline constexpr ULONG TDS_RAISED = 0x0040;

// Registers "3DF" and "3DT"; TRUE only when both were registered.
BOOL Register3DControls(HAB hab);
