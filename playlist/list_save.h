// Saving the main playlist: the offer to save before the list is replaced or
// the program ends, the Save As dialog and the writing of the file.
#pragma once

#include "platform/os2def.h"

// A non-empty list with a file name is written back at once, unless it is
// only part of its file (a reading still runs or stopped early: the file is
// left as it is); one without a name asks "Save This Playlist ?" and, unless
// the answer is No, SavePlaylistAs.
void OfferToSavePlaylist();

// The "Save As" dialog for the main playlist, asking before it overwrites.
void SavePlaylistAs(HWND owner);

// Writes the path store's items, one CR LF line each, to the path, which
// becomes playlistPath whatever follows. The list is written whole under a
// temporary name beside the file and then put in its place, so a failed
// write keeps the old file. Returns whether the file was written.
BOOL SavePlaylistFile(HWND owner, PCSZ path);
