// Files and directories by OS/2 path: copy, move, delete, directories, path
// information, file-system information, and the C library calls that take a
// path (stream open, rename, remove, temporary names).
#pragma once

#include "platform/dos/find.h"
#include "platform/os2def.h"

#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

inline constexpr ULONG DCPY_EXISTING = 0x0001; // replace an existing target
inline constexpr ULONG DCPY_APPEND = 0x0002;   // append to an existing target
inline constexpr ULONG DCPY_FAILEAS = 0x0004;

// Copies a file (or a directory tree) to the target path. The target is
// written whole under a temporary name and then renamed into place, so a
// failure midway leaves any old target untouched. Returns NO_ERROR,
// ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND, ERROR_ACCESS_DENIED (target
// exists without DCPY_EXISTING, or no permission), ERROR_SHARING_VIOLATION
// (source and target are the same file), ERROR_DISK_FULL,
// ERROR_FILENAME_EXCED_RANGE, ERROR_INVALID_DRIVE.
APIRET DosCopy(PCSZ source, PCSZ target, ULONG options);
// Renames or moves a file or directory on one drive. ERROR_NOT_SAME_DEVICE
// across drives, ERROR_ACCESS_DENIED when the target exists.
APIRET DosMove(PCSZ oldPath, PCSZ newPath);
// Deletes a file (not a directory: ERROR_ACCESS_DENIED).
APIRET DosDelete(PCSZ path);
// Creates one directory; ERROR_ACCESS_DENIED when it exists.
APIRET DosCreateDir(PCSZ path, PVOID extendedAttributes);
APIRET DosDeleteDir(PCSZ path);

struct FILESTATUS3 {
    FDATE fdateCreation;
    FTIME ftimeCreation;
    FDATE fdateLastAccess;
    FTIME ftimeLastAccess;
    FDATE fdateLastWrite;
    FTIME ftimeLastWrite;
    ULONG cbFile; // saturated at 0xFFFFFFFF
    ULONG cbFileAlloc;
    ULONG attrFile;
};

inline constexpr ULONG FIL_QUERYFULLNAME = 5; // the buffer gets FullOs2Path's text

// Standard information (FIL_STANDARD) of a file or directory;
// ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND when absent.
APIRET DosQueryPathInfo(PCSZ path, ULONG infoLevel, PVOID buffer, ULONG bufferSize);
// The size of a file in 64 bits; false when it cannot be queried.
bool QueryFileSize64(PCSZ path, std::uint64_t& size);

// Who a path names, links followed: two paths name the same file exactly
// when device and inode agree (another drive letter over the same
// directory, a hard link, another letter case where the file system
// ignores case, a link back to a directory already walked).
struct FILEIDENTITY {
    std::uint64_t device{0};
    std::uint64_t inode{0};
    bool operator==(const FILEIDENTITY&) const = default;
    auto operator<=>(const FILEIDENTITY&) const = default;
};
// ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND when nothing is there.
APIRET QueryFileIdentity(PCSZ path, FILEIDENTITY& identity);

inline constexpr ULONG FSIL_ALLOC = 1;
inline constexpr ULONG FSIL_VOLSER = 2;

struct FSALLOCATE {
    ULONG idFileSystem;
    ULONG cSectorUnit; // sectors per allocation unit
    ULONG cUnit;       // allocation units in all
    ULONG cUnitAvail;  // allocation units free for an unprivileged user
    USHORT cbSector;   // bytes per sector
};

struct VOLUMELABEL {
    BYTE cch;
    CHAR szVolLabel[12];
};

struct FSINFO {
    FDATE fdateCreation;
    FTIME ftimeCreation;
    VOLUMELABEL vol;
};

// File-system information of drive 1 = A: ... (0 = current). FSIL_ALLOC
// chooses the sectors per unit so that the unit counts fit 32 bits; the
// product cSectorUnit * cbSector * cUnitAvail, taken in 64 bits, is the free
// space. FSIL_VOLSER gives the volume label (empty when the file system has
// none). ERROR_INVALID_DRIVE, ERROR_INVALID_LEVEL, ERROR_BUFFER_OVERFLOW.
APIRET DosQueryFSInfo(ULONG driveNumber, ULONG infoLevel, PVOID buffer, ULONG bufferSize);
// Tests only: makes FSIL_ALLOC report this many free bytes (and as many in
// all) for the drive 'A' to 'Z' instead of the file system's figures; a
// drive letter of 0 removes every such setting.
void SetDriveFreeSpaceForTests(char letter, std::uint64_t freeBytes);
// The FSIL_ALLOC figures for a file system of totalBlocks blocks of
// blockSize bytes, availableBlocks of them free: units of a power of two of
// blocks, as few as keep the counts within 32 bits. Exposed for tests.
FSALLOCATE FsAllocateFromBlocks(std::uint64_t blockSize, std::uint64_t totalBlocks,
                                std::uint64_t availableBlocks);

// C library calls by OS/2 path. A stream opened without 'b' in its mode is in
// text mode: "\n" is written as CR LF, and CR LF or a lone LF reads as "\n".
std::FILE* FileOpen(PCSZ path, PCSZ mode);
// 0 on success, as rename; fails (EEXIST) when the new name exists, as the
// original platform's C library does, so a rename never replaces a file.
int FileRename(PCSZ oldPath, PCSZ newPath);
int FileRemove(PCSZ path); // 0 on success, as remove
// Reads the last `length` bytes of the regular file at the OS/2 path into
// buffer with one open, one status and one positioned read, never blocking
// on a FIFO or device. size gets the file's size. Returns the bytes read
// (0 when the file is shorter than length or the read fails), -1 when the
// path cannot be opened as a regular file, -2 when its size cannot be asked.
LONG ReadFileTail(PCSZ path, PVOID buffer, ULONG length, std::uint64_t& size);
// A fresh file name in the directory (OS/2 path) with the prefix, as an OS/2
// path; the file is created empty so the name stays taken. Empty on failure.
std::string FileTempName(PCSZ directory, PCSZ prefix);

// Writes the bytes, as they are, as the whole new content of the file at the
// OS/2 path: the file is replaced only once every byte is on disk, so a
// failure keeps the old file. A link is written through to its target; an
// existing file keeps its mode and owner. Details in whole_write.h. Returns
// whether the file now holds the bytes.
bool FileWriteWhole(PCSZ path, std::string_view bytes);

// Direct access to a file opened in binary mode, past the stream's buffer
// (pending output is written first); neither moves the stream's position.
// Sets the file's length, cutting it or padding it with zero bytes: 0 on
// success, -1 on failure (also for a text-mode stream).
int FileSetSize(std::FILE* file, std::uint64_t size);
// Writes the bytes at the offset: the count written, which is short of size
// when the write failed partway (a full disk); -1 when nothing could be
// tried.
long FileWriteAt(std::FILE* file, std::uint64_t offset, const void* bytes, std::size_t size);
