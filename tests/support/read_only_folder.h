// A folder the user cannot write, as an installed program's folder is. Root
// may write any folder, so for root the folder is mounted read-only in a
// mount namespace of the calling process alone; other users lose the
// folder's write bits.
#pragma once

#include <string>

// Call in a forked child (or just before exec): false when the folder cannot
// be made read-only for this process.
bool MakeFolderReadOnlyHere(const std::string& folder);
