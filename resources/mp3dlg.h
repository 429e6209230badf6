// The program's resource, command, control, timer and dialog-result ids,
// grouped by the window that uses them. Resource numbers (menus, bitmaps,
// pointers) double as the ids of the windows made from them.
#pragma once

#include "platform/os2def.h"

// Pointers.
inline constexpr ULONG ID_POINTER_HAND = 852;

// Grabbed title bars: the open hand over them, the closed hand on a press.
inline constexpr ULONG ID_POINTER_OPEN_HAND = 850;
inline constexpr ULONG ID_POINTER_CLOSED_HAND = 851;

// Entry-field context menus: editable fields (1198) and read-only fields (1298).
inline constexpr ULONG ID_EDIT_FIELD_MENU = 1198;
inline constexpr ULONG IDM_EDIT_CUT = 1196;
inline constexpr ULONG IDM_EDIT_COPY = 1195;
inline constexpr ULONG IDM_EDIT_PASTE = 1194;
inline constexpr ULONG IDM_EDIT_DELETE = 1193;
inline constexpr ULONG IDM_EDIT_SELECT_ALL = 1192;

inline constexpr ULONG ID_READONLY_FIELD_MENU = 1298;
inline constexpr ULONG IDM_READONLY_CUT = 1296;
inline constexpr ULONG IDM_READONLY_COPY = 1295;
inline constexpr ULONG IDM_READONLY_PASTE = 1294;
inline constexpr ULONG IDM_READONLY_DELETE = 1293;
inline constexpr ULONG IDM_READONLY_SELECT_ALL = 1292;
