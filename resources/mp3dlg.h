// The program's resource, command, control, timer and dialog-result ids,
// grouped by the window that uses them. Resource numbers (menus, bitmaps,
// pointers) double as the ids of the windows made from them.
#pragma once

#include "platform/os2def.h"

// Main window: child controls.
inline constexpr ULONG ID_RECALL_STORE = 211;

// Main window: pop-up menu 500 and the items the settings and the product
// information command use.
inline constexpr ULONG ID_MAIN_MENU = 500;
inline constexpr ULONG IDM_RANDOM = 506;
inline constexpr ULONG IDM_PRODUCT_INFO = 514;
inline constexpr ULONG IDM_RECALL = 511;
inline constexpr ULONG IDM_RECALL_1 = 100; // to IDM_RECALL_9 = 108

// Pointers and icons.
inline constexpr ULONG ID_ICON_PROGRAM = 10;
inline constexpr ULONG ID_ICON_CLICK_HERE = 12;

// Product information dialog 7000 and its controls.
inline constexpr ULONG ID_PRODUCT_INFO_DIALOG = 7000;
inline constexpr ULONG ID_PRODUCT_NOTICE_BOX = 7010;
inline constexpr ULONG ID_PRODUCT_NAME = 7011;
inline constexpr ULONG ID_PRODUCT_NOTICE = 7012;
inline constexpr ULONG ID_PRODUCT_VERSION = 7013;
