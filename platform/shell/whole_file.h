// Writing a file whole: the bytes go to a temporary file in the same
// directory, which is flushed to disk and then renamed over the target, so a
// reader sees the old file or the new one, never a part.
#pragma once

#include <string>
#include <string_view>

// Writes bytes to the Linux path through ReplaceFileWhole (platform/dos): a
// new file gets `mode` less the process's umask; a file that exists keeps its
// permissions and owner. On failure the target is untouched and no temporary
// file is left. A symbolic link stays: the file it points to is replaced.
// Returns false on failure.
bool WriteFileWhole(const std::string& path, std::string_view bytes, unsigned mode);

// Reads a whole file of at most maxBytes. Returns 1 when read, 0 when the file
// does not exist, -1 when it cannot be read or is larger than maxBytes.
int ReadFileWhole(const std::string& path, std::string& bytes, size_t maxBytes);
