// The search window "Tarvine - Search/Edit": a multi-column list of songs
// filled by a drive search or a playlist reading, with drive buttons and the
// "~Options" submenu in its menu bar and a hover pop-up menu over the list.
#pragma once

#include "platform/pm/pmdef.h"

#include <array>

inline constexpr PCSZ WC_FIND_FILE = "Find File";

// Relative column widths: Song, Location, Size, Title, Artist, Album, Year,
// Genre, Comment. Rows without tag data show only Song and Location.
inline constexpr std::array<ULONG, 9> PlainColumnWidths = {1, 1, 0, 0, 0, 0, 0, 0, 0};
inline constexpr std::array<ULONG, 9> TagColumnWidths = {15, 5, 6, 10, 10, 5, 5, 5, 3};

// Opens the window (the owner serves only to find the anchor block) with
// its start directory, the folder Load List and Save List begin in.
// Returns 1, or 0 when the frame cannot be created.
BOOL SearchWindow(HWND owner, PCSZ startDirectory);

// The client's window procedure (class "Find File").
MRESULT EXPENTRY SearchWindowProc(HWND client, ULONG msg, MPARAM mp1, MPARAM mp2);

// What the DriveInfoThread fills: the window's frame (its menu bar) and its
// pop-up menu (the "~Drive" submenu), of the opening that started it.
struct DriveInfoRequest {
    HWND frame{0};
    HWND popup{0};
};

// Adds a bitmap button per drive from C: to Z: at the left of the frame's
// menu bar and an item "X: label" per drive to the pop-up's "~Drive"
// submenu. Its request is a DriveInfoRequest handed over by StartWorkerThread;
// the thread owns it.
void DriveInfoThread(ULONG request);

// The row of the last context-menu request over the list, LIT_NONE for
// none (read by "~Play Song").
LONG SearchContextRow();
// The pop-up menu of the open window, NULLHANDLE while none is open.
HWND SearchPopupMenu();
