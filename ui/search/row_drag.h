// RowDragHandler: a subclass of a list box (or of a multi-column list) that
// lets the user drag one row with button 2 to another place in the list or
// into another list whose owner agrees, scrolls the list while the pointer
// is held just above or below it, and tells the owner of context menus.
#pragma once

#include "platform/pm/pmdef.h"

#include <array>

// WM_CONTROL codes to the list's owner (mp1: list id, code in the high half).
// LN_DRAG_CONTEXTMENU: mp2 the row under the pointer, whole, or LIT_NONE
// (0xFFFF in the low half) for none;
// the answer is that of WM_CONTEXTMENU.
inline constexpr USHORT LN_DRAG_CONTEXTMENU = 990;
// LN_DRAG_QUERYDROP: mp2 the list the row comes from; the answer's low half
// non-zero accepts the row, its high half is the drop mode.
inline constexpr USHORT LN_DRAG_QUERYDROP = 991;
// Drop modes.
inline constexpr USHORT ROW_DROP_MOVE = 0;
inline constexpr USHORT ROW_DROP_COPY = 1;
inline constexpr USHORT ROW_DROP_DISCARD = 2;

// The dragged list's timer while a drag runs.
inline constexpr ULONG TID_ROW_DRAG = 32766;

// Hit kinds of the pointer during a drag.
inline constexpr USHORT ROW_HIT_LIST = 1;
inline constexpr USHORT ROW_HIT_NODROP = 2;
inline constexpr USHORT ROW_HIT_ABOVE = 3;
inline constexpr USHORT ROW_HIT_BELOW = 4;

// One per list with the handler, kept in its QWL_USER word.
struct RowDragState {
    PVOID previousWord{nullptr};
    // Pointers 9000, 9001, 9002, 9005, 9003, 9004, loaded on the first move
    // of a drag.
    std::array<HPOINTER, 6> pointers{};
    HMODULE pointerModule{0};
    PFNWP previousProc{nullptr};
    HWND target{0};
    USHORT dropMode{ROW_DROP_MOVE};
    USHORT hitKind{ROW_HIT_NODROP};
    BOOL dragging{FALSE};
};

// Subclasses the list; pointerModule holds the pointers (NULLHANDLE: the
// program). FALSE when the list cannot be subclassed (nothing is kept).
// A second installation on the same list changes nothing and answers TRUE.
BOOL InstallRowDragHandler(HWND list, HMODULE pointerModule);

MRESULT EXPENTRY RowDragHandler(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
