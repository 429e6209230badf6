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

// Writes every line with a line end to a fresh file beside the target and
// then copies it into place; the layer's copy replaces the target only once
// it is whole, so a failed write keeps the old file. Returns whether the
// target now holds the lines.
bool WriteLinesWhole(PCSZ path, const std::vector<std::string>& lines);
