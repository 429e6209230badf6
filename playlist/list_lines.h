// Lines of a list box and list files written whole: the item count and item
// texts of a list (whatever their length), and a file of CR LF lines put in
// place only once every line is on disk.
#pragma once

#include "platform/os2def.h"

#include <string>
#include <vector>

// Number of items in the list; 0 for a list that does not answer.
LONG ListItemCount(HWND list);
// The whole text of item index, asked for by its length first.
std::string ListItemText(HWND list, LONG index);

// Writes every line with CR LF as the whole new content of the file: the
// layer replaces the file only once every line is on disk, so a failed write
// keeps the old file; a link is written through to its target, whose mode
// and owner stay. Returns whether the file now holds the lines.
bool WriteLinesWhole(PCSZ path, const std::vector<std::string>& lines);
