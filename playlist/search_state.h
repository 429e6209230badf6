// What the search window, its settings dialog and its filling threads share:
// the search settings (for the run only, never saved), the busy and stop
// flags, and the drive and directory the window works from.
#pragma once

#include "core/shared_text.h"
#include "platform/os2def.h"

#include <atomic>

// Sort column of new rows: 1 Song ... 9 Comment.
inline std::atomic<USHORT> SearchSortColumn{1};
// 1 ascending, 0 descending.
inline std::atomic<ULONG> SearchSortAscending{1};
// 1: a search or list reading adds its rows to those already listed.
inline std::atomic<ULONG> SearchConcatenate{0};
// 1: rows carry the size and tag columns.
inline std::atomic<ULONG> ReadTagsInSearch{0};

// A search or list reading fills the search window.
inline std::atomic<ULONG> SearchBusy{0};
// The user asked the running search or reading to stop.
inline std::atomic<ULONG> SearchStop{0};

// Letter of the last drive searched from the window's drive commands ("C").
inline SharedText<4> LastSearchDrive;
// The directory the search window was opened with, without a final backslash.
inline SharedText<CCHMAXPATH> SearchStartDirectory;

// The column settings back at their start values (tests and a fresh run).
inline void ResetSearchSettings() {
    SearchSortColumn = 1;
    SearchSortAscending = 1;
    SearchConcatenate = 0;
    ReadTagsInSearch = 0;
    SearchBusy = 0;
    SearchStop = 0;
    LastSearchDrive.Set("");
    SearchStartDirectory.Set("");
}
