// Drive letters and OS/2 paths over the Linux file tree.
// C: is the file system mounted at "/", further real file systems take the
// next letters in the order of their mount points, and a drive map file in
// the user's configuration ("<config>/tarvine/drives") can override the map.
#pragma once

#include "platform/os2def.h"

#include <string>
#include <string_view>
#include <vector>

struct DriveMapping {
    char letter { 0 };       // 'A' to 'Z'
    std::string mountPoint;  // Linux directory, no trailing slash except "/"
    std::string device;      // block device or source, may be empty
    std::string fsType;      // file-system type from the mount table, may be empty
};

// The drive map in use, ordered by letter. Read once from the mount table and
// the override file on first use.
std::vector<DriveMapping> QueryDriveMap();
// Reads the mount table and the override file again (a disk was plugged in);
// the current drive and directories start again from the real working
// directory.
void ReloadDriveMap();

// Replaces the drive map (tests use a temporary folder as a drive). Resets the
// current drive to the first drive and every current directory to the root.
void SetDriveMap(std::vector<DriveMapping> drives);

// Builds a map from mount-table text (the format of /proc/self/mountinfo) and
// override text (lines "D: /path", '#' comments). Exposed for tests.
std::vector<DriveMapping> BuildDriveMap(std::string_view mountInfo, std::string_view overrideText);

// Translates an OS/2 path (drive letter optional, '\' or '/' separators,
// relative paths resolved against the current drive and directory, "." and
// ".." folded) into a Linux path. Returns NO_ERROR, ERROR_INVALID_DRIVE,
// ERROR_FILENAME_EXCED_RANGE or ERROR_INVALID_NAME.
APIRET PathToHost(std::string_view os2Path, std::string& hostPath);

// Translates a Linux absolute path into an OS/2 path on the drive whose mount
// point is its longest prefix ("/home/x/a.mp3" -> "C:\home\x\a.mp3").
// Returns an empty text when no drive holds the path or the OS/2 form would
// exceed CCHMAXPATH.
std::string PathFromHost(std::string_view hostPath);

// The full OS/2 form of a path: drive, root-based directory, backslashes.
APIRET FullOs2Path(std::string_view os2Path, std::string& fullPath);

// Current drive (1 = A:) and the bit map of existing drives (bit 0 = A:).
APIRET DosQueryCurrentDisk(PULONG driveNumber, PULONG logicalDrives);
// Makes drive 1 = A: ... 26 = Z: current; ERROR_INVALID_DRIVE when absent.
APIRET DosSetDefaultDisk(ULONG driveNumber);
// Current directory of a drive (0 = current drive) without drive letter and
// leading backslash ("MUSIC\ROCK", "" at the root). A buffer too small gets
// ERROR_BUFFER_OVERFLOW and *length the size needed.
APIRET DosQueryCurrentDir(ULONG driveNumber, PBYTE buffer, PULONG length);
// Sets the current directory of the path's drive (the current drive when the
// path has none) without changing the current drive.
APIRET DosSetCurrentDir(PCSZ path);
