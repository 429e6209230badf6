// Pictures as the program's resources define them: plain tables of palette
// indices, one text row per line of pixels, registered by id at start-up in
// the resource registry (resources.h), whose ARGB images they become. The
// layer turns them into bitmaps, pointers and icons. No Qt here.
#pragma once

#include "platform/pm/pmdef.h"

#include <span>

// width x height pixels; rows top row first, each `width` characters long,
// one palette index per pixel written as a digit: '0'-'9' are 0-9, 'A'-'Z'
// 10-35, 'a'-'z' 36-61. The palette holds 0xRRGGBB colours.
struct BitmapResource {
    LONG width{0};
    LONG height{0};
    std::span<const ULONG> palette;
    std::span<const PCSZ> rows;
};

// A mouse pointer or an icon: the picture, the hot spot counted from the
// lower left corner (PM's way), and the palette index that shows nothing
// (-1: none).
struct PointerResource {
    BitmapResource picture;
    LONG xHotspot{0};
    LONG yHotspot{0};
    LONG transparent{-1};
};

// Registers or replaces a resource of the program (module NULLHANDLE). The
// table is converted at once and need not outlive the call. FALSE for a
// malformed table: a size of 0 or above 1024, a row missing or of another
// length, an index beyond the palette.
BOOL RegisterBitmapResource(ULONG id, const BitmapResource& resource);
// Pointers and icons share their ids, as pointer resources do.
BOOL RegisterPointerResource(ULONG id, const PointerResource& resource);
