// Saving the search window's list as a playlist: the file of one absolute
// path per row.
#pragma once

#include "platform/os2def.h"

// Writes Location and Song of every row of the search window's list, one CR
// LF line each, in list order; an empty list gives an empty file. The file is
// written whole under a temporary name and then put in place, so a failed
// write keeps the old file ("Error allocating file."). playlistPath is not
// touched. Returns whether the file was written.
BOOL SaveSearchListFile(HWND searchWindow, PCSZ path);
