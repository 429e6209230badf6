// Directory listing: DosFindFirst, DosFindNext, DosFindClose.
#pragma once

#include "platform/os2def.h"

struct FDATE {
    USHORT day : 5;
    USHORT month : 4;
    USHORT year : 7; // years since 1980
};

struct FTIME {
    USHORT twosecs : 5;
    USHORT minutes : 6;
    USHORT hours : 5;
};

// File attributes.
inline constexpr ULONG FILE_NORMAL = 0x0000;
inline constexpr ULONG FILE_READONLY = 0x0001;
inline constexpr ULONG FILE_HIDDEN = 0x0002;
inline constexpr ULONG FILE_SYSTEM = 0x0004;
inline constexpr ULONG FILE_DIRECTORY = 0x0010;
inline constexpr ULONG FILE_ARCHIVED = 0x0020;
// "Must have" bits: the entry is listed only if it has the attribute.
inline constexpr ULONG MUST_HAVE_READONLY = FILE_READONLY << 8;
inline constexpr ULONG MUST_HAVE_HIDDEN = FILE_HIDDEN << 8;
inline constexpr ULONG MUST_HAVE_SYSTEM = FILE_SYSTEM << 8;
inline constexpr ULONG MUST_HAVE_DIRECTORY = FILE_DIRECTORY << 8;
inline constexpr ULONG MUST_HAVE_ARCHIVED = FILE_ARCHIVED << 8;

inline constexpr HDIR HDIR_SYSTEM = 1;
inline constexpr HDIR HDIR_CREATE = 0xFFFFFFFFu;
inline constexpr ULONG FIL_STANDARD = 1;

// One entry of a listing. Several entries are packed into the caller's buffer,
// each starting at the previous one's oNextEntryOffset (0 in the last); an
// entry occupies offsetof(achName) + cchName + 1 bytes, rounded up to 4.
struct FILEFINDBUF3 {
    ULONG oNextEntryOffset;
    FDATE fdateCreation;
    FTIME ftimeCreation;
    FDATE fdateLastAccess;
    FTIME ftimeLastAccess;
    FDATE fdateLastWrite;
    FTIME ftimeLastWrite;
    ULONG cbFile;      // size, saturated at 0xFFFFFFFF for larger files
    ULONG cbFileAlloc; // allocated size, saturated likewise
    ULONG attrFile;
    UCHAR cchName;
    CHAR achName[CCHMAXPATHCOMP];
};

// Starts a listing of the entries that match the file pattern (an OS/2
// path whose last component may hold '*' and '?', matched without regard to
// case). attributes: FILE_NORMAL lists normal files only; FILE_DIRECTORY,
// FILE_HIDDEN, FILE_SYSTEM add those entries; MUST_HAVE_ bits restrict.
// Entries on another file system than the listed directory's (mount points
// below it) are never listed, so a recursive walk stays on its drive.
// "." and ".." are listed for directories other than a drive's root when
// directories are asked for. *count is in: entries wanted, out: entries given.
// *dirHandle HDIR_CREATE makes a new handle; HDIR_SYSTEM reuses the thread's.
// Returns NO_ERROR, ERROR_NO_MORE_FILES (no match), ERROR_PATH_NOT_FOUND,
// ERROR_ACCESS_DENIED, ERROR_INVALID_DRIVE, ERROR_BUFFER_OVERFLOW (the first
// entry does not fit); on any error no handle stays open. Entries come in
// directory order, "." and ".." first.
APIRET DosFindFirst(PCSZ fileSpec, PHDIR dirHandle, ULONG attributes, PVOID buffer,
                    ULONG bufferSize, PULONG count, ULONG infoLevel);
// A listing for a tree walk, in one pass over the directory at the OS/2 path
// `directory` ("C:", "C:music\rock"): its subdirectories whatever their
// names, and the files whose names match filePattern ("*.mp3"); "." and ".."
// are not listed. attributes as DosFindFirst's, FILE_DIRECTORY implied.
// Entries come in directory order; an entry is asked for its attributes
// only when its name and type let it be listed. A plain file or directory
// is known by the type the directory gives: its entry holds the name and
// the directory, hidden, system and archived bits, and no read-only bit,
// sizes or dates; a subdirectory on another file system is listed, and the
// walk sees that by QueryFindIdentity once it lists it. Other entries
// (links, unknown types) are asked for their status as DosFindFirst does.
// Continued and closed as a DosFindFirst listing; the same return codes.
APIRET FindFirstForWalk(PCSZ directory, PCSZ filePattern, PHDIR dirHandle, ULONG attributes,
                        PVOID buffer, ULONG bufferSize, PULONG count);
// The device and inode of the directory an open listing reads;
// ERROR_INVALID_HANDLE for a handle that is not open.
struct FILEIDENTITY;
APIRET QueryFindIdentity(HDIR dirHandle, FILEIDENTITY& identity);
// Continues a listing; ERROR_NO_MORE_FILES at its end, ERROR_INVALID_HANDLE
// for a handle that is not open.
APIRET DosFindNext(HDIR dirHandle, PVOID buffer, ULONG bufferSize, PULONG count);
APIRET DosFindClose(HDIR dirHandle);
