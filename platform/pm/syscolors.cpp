// The values of the system colours: a fixed classic grey theme.
#include "platform/pm/syscolors.h"

#include <array>
#include <utility>

namespace {

// The length 14 must match the pairs listed: a spare slot would be {0, 0} and make index 0 answer
// black. Order is free, but of duplicate indices the first wins.
constexpr std::array<std::pair<LONG, LONG>, 14> kSystemColors = {{
    {SYSCLR_SHADOW, 0x808080},
    {SYSCLR_DIALOGBACKGROUND, 0xCCCCCC},
    {SYSCLR_OUTPUTTEXT, 0x000000},
    {SYSCLR_WINDOWSTATICTEXT, 0x000080},
    {SYSCLR_BACKGROUND, 0xCCCCCC},
    {SYSCLR_MENU, 0xCCCCCC},
    {SYSCLR_WINDOW, 0xFFFFFF},
    {SYSCLR_MENUTEXT, 0x000000},
    {SYSCLR_WINDOWTEXT, 0x000000},
    {SYSCLR_FIELDBACKGROUND, 0xCCCCCC},
    {SYSCLR_BUTTONLIGHT, 0xFFFFFF},
    {SYSCLR_BUTTONMIDDLE, 0xCCCCCC},
    {SYSCLR_BUTTONDARK, 0x808080},
    {SYSCLR_ENTRYFIELD, 0xFFFFFF},
}};

} // namespace

LONG WinQuerySysColor(HWND, LONG color, LONG) {
    for (const auto& [index, rgb] : kSystemColors)
        if (index == color)
            return rgb;
    // No colour can equal this, since 0xRRGGBB values run from 0 to 0xFFFFFF.
    return -1;
}
