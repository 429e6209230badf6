// Paths: splitting into drive, directory, name and extension, telling MP3
// files from stream addresses, and asking whether something exists at a path.
// Every helper takes NUL-terminated byte texts; a null text counts as empty.
#pragma once

#include "platform/os2def.h"

#include <string>

// Drive and directory, ending in its separator: "C:\MUSIC\A.B\song.mp3" gives
// "C:\MUSIC\A.B\", "C:song.mp3" gives "C:", "song.mp3" gives "".
std::string DirectoryOfPath(PCSZ path);
// Name and extension: "song.mp3".
std::string FileNameOfPath(PCSZ path);
// Name alone: "song" ("song.tar.mp3" gives "song.tar").
std::string BaseNameOfPath(PCSZ path);
// The last "." behind the directory and what follows it: ".mp3"; "" when the
// name has no dot.
std::string ExtensionOfPath(PCSZ path);

// 1 when the extension is ".MP3" in any case; the file need not exist.
BOOL IsMp3Path(PCSZ text);
// 1 when the text begins with "HTTP" in any case.
BOOL IsStreamAddress(PCSZ text);
// 1 when the entry may go into a playlist: a stream address or an MP3 path.
BOOL IsPlayableEntry(PCSZ text);
// 1 when a file or directory exists at the path; an empty path never exists.
BOOL PathExists(PCSZ path);
// 1 when the entry can be handed to the engine: a stream address, or a path
// at which something exists.
BOOL IsPlayableTarget(PCSZ text);

// A Linux absolute path, as the shell and other programs give paths
// ("/home/u/a.mp3"), in its drive form by the layer's drive map: the drive
// whose mount point holds it and the part below that ("D:\u\a.mp3" with D:
// at /home). Any other text, and a path under no drive, comes back as it is.
std::string DriveFormOfHostPath(PCSZ text);

// Removes every "\" at the end of the text, in place ("C:\" becomes "C:").
void StripTrailingBackslashes(PSZ text);

// The file's size in bytes as decimal text (64 bits, so files past 4 GB are
// right). Returns 1 and sets sizeText, or 0 and clears it when the path
// cannot be queried.
BOOL FileSizeText(PCSZ path, std::string& sizeText);
