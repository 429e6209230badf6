// Dialog 700, the tag editor: shows and edits the ID3v1 tag of one MP3 file,
// and renames, moves or deletes the file. Its work area is shared with the
// move-rename dialog and kept for the whole run.
#pragma once

#include "platform/pm/pmdef.h"

// Each text holds a path-sized 260 bytes, terminating zero included.
struct TagEditorWorkArea {
    char sourcePath[CCHMAXPATH]{};      // the path the dialog was opened with
    char editedPath[CCHMAXPATH]{};      // ID_TAG_FILE as read at Apply
    char targetDirectory[CCHMAXPATH]{}; // from the move-rename dialog: "" or ending in "\"
    char targetFileName[CCHMAXPATH]{};  // from the move-rename dialog, ending in ".mp3"
    char nameArtist[CCHMAXPATH]{};      // the file name's first piece
    char nameTitle[CCHMAXPATH]{};       // and its second
};
extern TagEditorWorkArea tagEditorWorkArea;

// The open tag editor (set when it opens, never cleared; a stale handle
// finds nothing).
extern HWND tagEditorWindow;

MRESULT EXPENTRY TagEditorDialog(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2);
// The Year field's subclass: digits and editing keys pass, any other
// character is swallowed with the warning alarm.
MRESULT EXPENTRY YearFieldFilter(HWND field, ULONG msg, MPARAM mp1, MPARAM mp2);

// Runs the dialog modally over the owner for the file whose full path is in
// path (a buffer of CCHMAXPATH bytes at least; the caller has seen the file
// exist). Returns 0 (nothing changed), DID_FILE_DELETED or DID_TAG_APPLIED;
// after a move the buffer holds the new path.
ULONG RunTagEditorDialog(HWND owner, PSZ path);
