// Reading playlist files into the main playlist: the three parallel list
// boxes (playlistBox, pathStore, titleStore of AppState) filled by a thread
// of their own, and single appends.
#pragma once

#include "platform/os2def.h"

// Starts ListReadThread on a copy of the path; "Out of Memory !" or "Error
// start read file thread." when it cannot. Returns whether it started.
BOOL StartListRead(PCSZ path);

// The reading thread; parameter is a text parked with ParkThreadText.
void ListReadThread(ULONG parameter);

// Appends a stream or MP3 entry to the three lists; anything else is ignored.
// Returns whether it was appended.
BOOL AppendPlaylistEntry(PCSZ text);

// The first list of a run: playlistPath when that file exists, else
// programDir's "example.lst" (which becomes playlistPath), else none.
void ReadFirstPlaylist();
