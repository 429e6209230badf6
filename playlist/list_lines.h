// List files written whole: a file of CR LF lines put in place only once
// every line is on disk.
#pragma once

#include "platform/os2def.h"

#include <string>
#include <vector>

// Writes every line with CR LF as the whole new content of the file: the
// layer replaces the file only once every line is on disk, so a failed write
// keeps the old file; a link is written through to its target, whose mode
// and owner stay. Returns whether the file now holds the lines.
bool WriteLinesWhole(PCSZ path, const std::vector<std::string>& lines);
