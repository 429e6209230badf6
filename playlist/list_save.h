// Saving the main playlist: the writing of the path store's items to a file.
#pragma once

#include "platform/os2def.h"

// Writes the path store's items, one CR LF line each, to the path, which
// becomes playlistPath whatever follows. The list is written whole under a
// temporary name beside the file and then put in its place, so a failed
// write keeps the old file. Returns whether the file was written.
BOOL SavePlaylistFile(HWND owner, PCSZ path);
