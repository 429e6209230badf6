// Resources of the program: menus, accelerator tables, bitmaps and pointers
// kept as C++ tables and images, registered by id at start and found by id
// by WinLoadMenu, WinLoadAccelTable, GpiLoadBitmap and WinLoadPointer (the
// module handle is not used). Tables are referred to, not copied: they
// must outlive their use (static tables do).
#pragma once

#include "platform/pm/pmdef.h"

#include <cstdint>

struct MenuTemplate;

struct MenuTemplateItem {
    USHORT id{0};
    PCSZ text{nullptr};
    USHORT style{0};     // MIS_; MIS_SUBMENU when submenu is set
    USHORT attribute{0}; // MIA_
    const MenuTemplate* submenu{nullptr};
};

struct MenuTemplate {
    const MenuTemplateItem* items{nullptr};
    ULONG count{0};
    ULONG style{0}; // MS_ for the menu window
};

// Registering an id again replaces the earlier entry.
void PmRegisterMenu(ULONG id, const MenuTemplate* menu);
const MenuTemplate* PmFindMenu(ULONG id);

// Accelerators: AF_ flags, the key (character or VK_), the command.
inline constexpr USHORT AF_CHAR = 0x0001;
inline constexpr USHORT AF_VIRTUALKEY = 0x0002;
inline constexpr USHORT AF_SCANCODE = 0x0004;
inline constexpr USHORT AF_SHIFT = 0x0008;
inline constexpr USHORT AF_CONTROL = 0x0010;
inline constexpr USHORT AF_ALT = 0x0020;
inline constexpr USHORT AF_LONEKEY = 0x0040;
inline constexpr USHORT AF_SYSCOMMAND = 0x0100;
inline constexpr USHORT AF_HELP = 0x0200;

struct ACCEL {
    USHORT fs{0};
    USHORT key{0};
    USHORT cmd{0};
};
using PACCEL = ACCEL*;

void PmRegisterAccelTable(ULONG id, const ACCEL* entries, ULONG count);
// The table registered under id, or nullptr; *count gets its length.
const ACCEL* PmFindAccelTable(ULONG id, ULONG* count);

// Images as 32-bit ARGB pixels, rows from the top. Pointers and icons have
// a hot spot (from the lower left, as PM counts).
void PmRegisterBitmap(ULONG id, LONG cx, LONG cy, const std::uint32_t* pixels);
void PmRegisterPointer(ULONG id, LONG cx, LONG cy, LONG xHotspot, LONG yHotspot,
                       const std::uint32_t* pixels);

struct ImageResource {
    LONG cx{0};
    LONG cy{0};
    LONG xHotspot{0};
    LONG yHotspot{0};
    const std::uint32_t* pixels{nullptr};
};
bool PmFindBitmap(ULONG id, ImageResource* image);
bool PmFindPointer(ULONG id, ImageResource* image);
