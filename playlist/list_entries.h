// What the lines of a list file name: Tarvine's own lists hold one entry a
// line; lists of other players add "#" lines (m3u comments and "#EXTINF"
// records), the "FileN=" lines of .pls files and Linux absolute paths, which
// are taken in their drive form.
#pragma once

#include "core/text_lines.h"
#include "platform/os2def.h"

#include <string>

// What a reading knows of its file's form.
struct ListFileForm {
    bool pls{false};      // entries stand only in "FileN=" lines
    bool firstLine{true}; // no line read yet
};

// The form known before the first line: a name ending in ".pls" (any case)
// is a .pls file; so is a file whose first line is "[playlist]".
ListFileForm ListFileFormOf(PCSZ listPath);

// The entry that the line names, or an empty text when it names none: a
// line not read whole, a "#" line, the first line's "[playlist]" and every
// other line of a .pls file but its "FileN=" ones name none. A Linux
// absolute path comes in its drive form (DriveFormOfHostPath); whether the
// entry is one the list takes is the caller's question.
std::string ListLineEntry(ListFileForm& form, LineRead read, const std::string& line);
