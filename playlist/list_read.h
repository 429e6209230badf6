// Reading playlist files into the main playlist: the three parallel list
// boxes (playlistBox, pathStore, titleStore of AppState) filled by a thread
// of their own, the Load List open dialog, and single appends.
#pragma once

#include "platform/os2def.h"

// Starts ListReadThread on a copy of the path; "Out of Memory !" or "Error
// start read file thread." when it cannot. Returns whether it started.
BOOL StartListRead(PCSZ path);

// The reading thread; its request is a text handed over by StartWorkerThread.
void ListReadThread(ULONG parameter);

// Appends a stream or MP3 entry to the three lists; anything else is ignored.
// Returns whether it was appended.
BOOL AppendPlaylistEntry(PCSZ text);

// What plays an MP3 file chosen in the Load List dialog (path, list position
// -1): StartPlayback unless a test installs its own; null restores it.
using PlayFileFunction = void (*)(PCSZ path, LONG position);
void SetPlayFileFunction(PlayFileFunction play);

// The main window's "Open MP3 SongList" dialog: an MP3 file is played, any
// other file becomes playlistPath and is read.
void OpenPlaylistDialog(HWND owner);

// The first list of a run: playlistPath when that file exists, else
// programDir's "example.lst" (which becomes playlistPath), else none.
void ReadFirstPlaylist();
