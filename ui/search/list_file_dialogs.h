// The file dialogs of both lists: "Open MP3 SongList" for reading a list,
// and "Save As", where an existing file is overwritten only when the user
// agrees; and the menu commands that run them over the playlist's readers
// and writers.
#pragma once

#include "platform/os2def.h"

#include <string>

// Shows the dialog starting at initialFile until the user cancels (false) or
// picks a new file or an existing one and answers overwriteQuestion with Yes.
bool ChooseListFileToSave(HWND owner, PCSZ initialFile, PCSZ overwriteQuestion,
                          std::string& chosen);

// "Open MP3 SongList" starting at programDir's "*.lst"; false on Cancel.
bool ChooseListFileToOpen(HWND owner, std::string& chosen);

// What plays an MP3 file chosen in the Load List dialog (path, list position
// -1): StartPlayback unless a test installs its own; null restores it.
using PlayFileFunction = void (*)(PCSZ path, LONG position);
void SetPlayFileFunction(PlayFileFunction play);

// The main window's "Open MP3 SongList" dialog: an MP3 file is played, any
// other file becomes playlistPath and is read.
void OpenPlaylistDialog(HWND owner);

// A non-empty list with a file name is written back at once, unless it is
// only part of its file (a reading still runs or stopped early: the file is
// left as it is); one without a name asks "Save This Playlist ?" and, unless
// the answer is No, SavePlaylistAs.
void OfferToSavePlaylist();

// The "Save As" dialog for the main playlist, asking before it overwrites.
void SavePlaylistAs(HWND owner);

// The open dialog of the search window's Load List; OK starts the reading of
// the chosen file into the window's list.
void OpenSearchListDialog(HWND searchWindow);

// The save-as dialog for the search list, first offering LastSearchDrive
// followed by ".lst" ("C.lst"), or "*.lst" before any drive search; asks
// "File Exists! OverWrite?" before it replaces a file.
void SaveSearchListAs(HWND searchWindow);
