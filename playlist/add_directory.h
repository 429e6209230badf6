// "Add Dir": every MP3 file of one directory appended to the main playlist
// by a thread of its own.
#pragma once

#include "platform/os2def.h"

// Starts AddDirectoryThread on a copy of the directory (ending in a
// backslash); the same failure boxes as StartListRead. Returns whether it
// started.
BOOL StartAddDirectory(PCSZ directory);

// The thread; parameter is a text parked with ParkThreadText.
void AddDirectoryThread(ULONG parameter);
