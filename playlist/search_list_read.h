// Reading a playlist file into the search window's list: SearchListReadThread,
// which turns every MP3 file line into a search row inserted sorted as the
// search settings say.
#pragma once

#include "platform/os2def.h"

// Starts SearchListReadThread on a copy of the path for the search window
// (client of its frame, parent of ID_SEARCH_LIST) and sets SearchBusy; "Out
// of Memory !" or "Error start read file thread." when it cannot. Returns
// whether it started.
BOOL StartSearchListRead(HWND searchWindow, PCSZ path);

// The reading thread; its parameter is a record parked with ParkThreadBlock
// by StartSearchListRead.
void SearchListReadThread(ULONG parameter);
