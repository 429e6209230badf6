// The numbered line the main playlist draws for one entry; the entry's
// title is replaced by the tag's "Artist - Title" the first time it is drawn.
#pragma once

#include "platform/os2def.h"

#include <string>

// The line of entry `index` (0-based) of the main playlist: "12. Title".
// Returns TRUE when the entry is available (a stream, a tag title, or a file
// that exists), FALSE for a file entry still named by its missing file.
BOOL EntryLine(LONG index, std::string& line);
