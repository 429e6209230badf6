// Replacing a file whole by Linux path, the one way the layer writes list
// and profile files: the bytes go to a temporary file beside the file, which
// is renamed over it only once every byte is on disk.
#pragma once

#include <string>
#include <string_view>

// Writes bytes as the whole new content of the file at the Linux path.
// A symbolic link is written through: its target (followed link by link,
// created when missing) is replaced, the link stays. A file that exists
// keeps its mode, its owner and group where the process may set them, and
// its "user." extended attributes; a new file gets newFileMode less the
// umask. Something other than a regular file in the target's place is left
// alone (failure). On failure the old file is untouched and no temporary
// file stays. The temporary file is ".tarvine-save-" and six letters or
// digits, locked while it is written; such files that a killed writer left
// in the directory (regular, the user's own, locked by no one) are removed
// on the way. Returns whether the file now holds the bytes.
bool ReplaceFileWhole(const std::string& hostPath, std::string_view bytes, unsigned newFileMode);

// For other writers of whole files (the file copy): sweeps the leftovers of
// killed writers from the Linux directory and makes a fresh temporary file
// there of the same naming, locked until it is closed. Returns its
// descriptor and sets name, or -1 (errno set).
int CreateWholeWriteTemp(const std::string& directory, std::string& name);
