// Pieces shared by the files of platform/dos and by nothing else: resolved
// OS/2 paths, attribute and date conversion, errno to return codes.
#pragma once

#include "platform/dos/find.h"
#include "platform/os2def.h"

#include <ctime>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <vector>

// An OS/2 path taken apart: its drive and its components below the drive's
// root, "." and ".." folded.
struct ResolvedPath {
    char letter{0};
    std::string mountPoint;
    std::vector<std::string> components;
};

// Resolves against the current drive and directory. Codes as PathToHost.
APIRET ResolveOs2Path(std::string_view os2Path, ResolvedPath& resolved);
std::string HostPathOf(const ResolvedPath& resolved);
std::string Os2PathOf(const ResolvedPath& resolved);
// True when the Linux directory is the current directory of any drive or lies
// above one.
bool IsCurrentDirectoryOfAnyDrive(const std::string& hostPath);

// Attributes of an entry by the layer's rules: directory, hidden for a name
// beginning with ".", read-only without any write bit, and the bits of the
// "user.DOSATTRIB" extended attribute.
ULONG HostAttributes(const std::string& hostPath, std::string_view name, const struct stat& info);
// Parses the value of "user.DOSATTRIB": the hex text ("0x20") or Samba's
// binary record (levels 1 to 5); false when it holds no valid attribute.
bool ParseDosAttrib(std::string_view value, ULONG& attributes);
void ToFDateFTime(std::time_t time, FDATE& date, FTIME& ftime);
ULONG SaturatedUlong(unsigned long long value);

// Maps errno of a failed call on a path to an OS/2 code; hostPath tells
// ERROR_FILE_NOT_FOUND from ERROR_PATH_NOT_FOUND by looking at its parent.
APIRET ErrnoToApiret(int error, const std::string& hostPath);
