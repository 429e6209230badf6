// The drive search of the search window: FindFilesThread lists a drive
// directory by directory, subdirectories first, and inserts one search row
// per MP3 file into the window's list, sorted as the search settings say.
#pragma once

#include "platform/os2def.h"

// What a search is handed; the thread owns it and frees it when it ends.
struct FindFilesRequest {
    ULONG readTags{0};             // rows carry the size and tag columns
    ULONG recurse{1};              // descend into subdirectories
    CHAR mask[CCHMAXPATH]{};       // file name pattern, "*.mp3"
    CHAR searchSpec[CCHMAXPATH]{}; // start directory and pattern, "C:\*.mp3"
    CHAR statusText[CCHMAXPATH]{}; // the start path, "C:\"; the count goes behind it
    HWND titleBar{0};              // shows where the search is
    HWND listWindow{0};            // receives the rows
    HWND notifyWindow{0};          // gets WM_COMMAND IDM_FIND_LISTED at the end
    USHORT sortColumn{1};          // 1 Song ... 9 Comment
    ULONG sortAscending{1};
};

// Starts FindFilesThread on the drive root startPath ("C:\") for the search
// window (the client of its frame, parent of ID_SEARCH_LIST). Sets
// SearchBusy when the thread runs; "Out of Memory !" or "Error start
// FindFiles thread." when it cannot start. Returns whether it started.
BOOL StartFindFiles(HWND searchWindow, PCSZ startPath);

// The thread; its request is a FindFilesRequest handed over by StartWorkerThread.
void FindFilesThread(ULONG parameter);

// Searches the directory at path (drive-relative: "C:", "C:music\rock") and
// everything below it for files matching the request's mask: subdirectories
// depth-first, each before the files of its parent. Directories are descended
// only with the attribute exactly FILE_DIRECTORY; files are listed as normal
// files (hidden and system ones are not). Ends at the next entry once
// SearchStop is set. The walk keeps its directories on the heap, so the
// depth costs no thread stack, and enters each directory once, however many
// links lead to it. The path is resolved against the current directories
// once, at the start; the walk holds every path below it from the drive's
// root, so later changes of the current directories do not move it. The
// title bar shows the drive-relative paths. Returns the number of rows
// inserted.
ULONG SearchDirectory(const FindFilesRequest& request, PCSZ path);

// The set-directory step: "X:..." makes X: the current drive and, when more
// follows, that rest the drive's current directory; any other non-empty path
// becomes the current directory. Results are not examined; returns TRUE.
BOOL SetSearchDirectory(PCSZ path);
