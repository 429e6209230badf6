// Files and directories by OS/2 path: copy (written whole, then renamed into
// place), move, delete, directories, path and file-system information, and
// the C library calls that take a path, with text-mode line ends.
#include "platform/dos/files.h"
#include "platform/dos/unique_fd.h"

#include "platform/dos/drives.h"
#include "platform/dos/internal.h"
#include "platform/dos/whole_write.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <linux/fs.h>
#include <memory>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

bool ParentExists(const std::string& hostPath) {
    std::string parent = std::filesystem::path(hostPath).parent_path().string();
    // stat follows links, so a link to a directory is accepted as a parent. Callers use this to
    // tell a missing folder from a missing file.
    struct stat info {};
    return stat(parent.empty() ? "/" : parent.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Resolves an OS/2 path to a host path; a malformed name counts as a path
// that cannot be found.
APIRET HostOf(PCSZ path, std::string& host, char* letter = nullptr) {
    if (!path)
        return ERROR_INVALID_PARAMETER;
    ResolvedPath resolved;
    APIRET rc = ResolveOs2Path(path, resolved);
    if (rc == ERROR_INVALID_NAME)
        return ERROR_PATH_NOT_FOUND;
    if (rc != NO_ERROR)
        return rc;
    host = HostPathOf(resolved);
    // The letter is the one the path resolved to, so a path without a drive reports the current
    // drive. DosMove needs it to compare both sides.
    if (letter)
        *letter = resolved.letter;
    return NO_ERROR;
}

std::string DirectoryOf(const std::string& hostPath) {
    std::string parent = std::filesystem::path(hostPath).parent_path().string();
    return parent.empty() ? "/" : parent;
}

// Writes all of a buffer; false with errno set on failure.
bool WriteAll(int fd, const char* data, std::size_t size) {
    // write may take fewer bytes than asked, so the rest is offered again until nothing is left. A
    // call interrupted by a signal is simply repeated.
    while (size > 0) {
        ssize_t written = write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// Copies from the present position of one descriptor to that of the other until the end of input.
// Since the output position moves on, two calls in a row join two files, which is how an append is
// built. On failure errno still holds the cause.
bool CopyContents(int from, int to) {
    char buffer[64 * 1024];
    for (;;) {
        ssize_t got = read(from, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        if (!WriteAll(to, buffer, static_cast<std::size_t>(got)))
            return false;
    }
}

// Used where a copy fails partway and the failing path is not at hand, so ENOENT counts as a
// missing path without looking further. A file that grows beyond the file system's limit is
// reported as a full disk.
APIRET CopyFailure(int error) {
    switch (error) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return ERROR_DISK_FULL;
    case EACCES:
    case EPERM:
    case EROFS: return ERROR_ACCESS_DENIED;
    case ENOENT: return ERROR_PATH_NOT_FOUND;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    default: return ERROR_ACCESS_DENIED;
    }
}

// Copies one regular file: into a temporary file beside the target, which is
// renamed over the target only when every byte is written.
APIRET CopyFileWhole(const std::string& source, const struct stat& sourceInfo,
                     const std::string& target, bool append) {
    UniqueFd in(open(source.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.fd < 0)
        return CopyFailure(errno);
    // Named and locked as whole writes are, so that what a killed copy
    // leaves is swept by the next copy or save into the directory.
    std::string temp;
    // The temporary file lies in the target's own directory, so the rename at the end stays within
    // one file system and readers see either the old file or the complete new one.
    UniqueFd out(CreateWholeWriteTemp(DirectoryOf(target), temp));
    if (out.fd < 0)
        return CopyFailure(errno);
    // The errno value is passed in as a copy, taken before unlink can overwrite it.
    auto fail = [&](int error) {
        unlink(temp.c_str());
        return CopyFailure(error);
    };
    // The old contents go into the temporary file first and the source after them. The target
    // itself is not touched until the rename, so a failure halfway leaves it as it was.
    if (append) {
        UniqueFd old(open(target.c_str(), O_RDONLY | O_CLOEXEC));
        if (old.fd >= 0 && !CopyContents(old.fd, out.fd))
            return fail(errno);
    }
    if (!CopyContents(in.fd, out.fd))
        return fail(errno);
    // The fsync has to precede the rename: otherwise a crash could leave the target's name on a
    // file whose data had not reached the disk.
    if (fchmod(out.fd, sourceInfo.st_mode & 07777) != 0 || fsync(out.fd) != 0)
        return fail(errno);
    // A plain copy carries the source's time stamps; an appended file is new content and keeps the
    // time of writing. The result of futimens is not looked at, so a file system that refuses the
    // times does not fail the copy.
    if (!append) {
        timespec times[2] = {sourceInfo.st_atim, sourceInfo.st_mtim};
        futimens(out.fd, times);
    }
    // Renamed while still open and locked, so no sweep can take it first;
    // every byte is on disk already (fsync).
    if (rename(temp.c_str(), target.c_str()) != 0)
        return fail(errno);
    return NO_ERROR;
}

// Declared ahead because CopyTree and CopyEntries call each other, one level of directories at a
// time.
APIRET CopyTree(const std::string& source, const struct stat& sourceInfo, const std::string& target,
                ULONG options);

// Copies the entries of a directory into an existing directory, staying on
// the source's file system.
APIRET CopyEntries(const std::string& source, dev_t device, const std::string& target,
                   ULONG options) {
    // The handle closes itself on each way out, including an error deep in the tree.
    std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(source.c_str()), closedir);
    if (!dir)
        return CopyFailure(errno);
    while (dirent* item = readdir(dir.get())) {
        std::string name = item->d_name;
        if (name == "." || name == "..")
            continue;
        std::string from = source + "/" + name;
        struct stat info {};
        // An entry that vanished since the directory was read is skipped and does not count as an
        // error.
        if (lstat(from.c_str(), &info) != 0)
            continue;
        // A link is copied as the file it names; links to directories are
        // left out, so a link to an ancestor cannot make the copy endless.
        if (S_ISLNK(info.st_mode) && (stat(from.c_str(), &info) != 0 || S_ISDIR(info.st_mode)))
            continue;
        // For a link, info by now describes the file it names, so a link to a file on another file
        // system is left out just like a mount inside the tree.
        if (info.st_dev != device)
            continue;
        // The first error ends the copy. Entries already copied into an existing directory stay; a
        // directory made for this copy is removed by CopyTree.
        if (APIRET rc = CopyTree(from, info, target + "/" + name, options))
            return rc;
    }
    return NO_ERROR;
}

APIRET CopyTree(const std::string& source, const struct stat& sourceInfo, const std::string& target,
                ULONG options) {
    struct stat targetInfo {};
    // lstat looks at the name itself, so a link that leads nowhere still counts as an existing
    // target.
    bool exists = lstat(target.c_str(), &targetInfo) == 0;
    if (!S_ISDIR(sourceInfo.st_mode)) {
        // FIFOs, sockets and devices are refused; reading one could block or have no end. Inside a
        // tree, such an entry stops the whole copy.
        if (!S_ISREG(sourceInfo.st_mode))
            return ERROR_ACCESS_DENIED;
        if (exists) {
            // Device and inode are compared, not names, so a copy onto itself is caught when the
            // two paths differ by a link.
            struct stat resolved {};
            if (stat(target.c_str(), &resolved) == 0 && resolved.st_dev == sourceInfo.st_dev &&
                resolved.st_ino == sourceInfo.st_ino)
                return ERROR_SHARING_VIOLATION; // the same file, maybe through a link
            // Replacing needs one of the two options and a target that is no directory. The write
            // bits must be tested here because rename asks only for permission on the directory
            // and would replace a read-only file.
            if (!(options & (DCPY_EXISTING | DCPY_APPEND)) || S_ISDIR(targetInfo.st_mode) ||
                (targetInfo.st_mode & 0222) == 0)
                return ERROR_ACCESS_DENIED;
        }
        return CopyFileWhole(source, sourceInfo, target, exists && (options & DCPY_APPEND));
    }
    // With DCPY_EXISTING the source is merged into the directory: files found on both sides are
    // replaced and others in the target remain.
    if (exists) {
        if (!S_ISDIR(targetInfo.st_mode) || !(options & DCPY_EXISTING))
            return ERROR_ACCESS_DENIED;
        return CopyEntries(source, sourceInfo.st_dev, target, options);
    }
    // A new directory is built under a temporary name and renamed into place.
    std::string temp = DirectoryOf(target) + "/.tarvine-copy-XXXXXX";
    // mkdtemp writes the chosen name into the string in place. It lies beside the target, so an
    // unfinished tree does not show under the final name.
    if (!mkdtemp(temp.data()))
        return CopyFailure(errno);
    APIRET rc = CopyEntries(source, sourceInfo.st_dev, temp, options);
    // The source's mode is set only after the entries are in: a read-only directory would
    // otherwise refuse its own contents.
    if (rc == NO_ERROR && chmod(temp.c_str(), sourceInfo.st_mode & 07777) != 0)
        rc = CopyFailure(errno);
    if (rc == NO_ERROR && rename(temp.c_str(), target.c_str()) != 0)
        rc = CopyFailure(errno);
    // The half-built tree is removed, and a failure to do so is ignored so that the first error is
    // the one returned.
    if (rc != NO_ERROR) {
        std::error_code ignored;
        std::filesystem::remove_all(temp, ignored);
    }
    return rc;
}

// Renames without replacing another file; 0 or an errno value. The new name
// may be the old file itself: a change of case on a file system that ignores
// case.
int RenameNoReplace(const std::string& from, const std::string& to) {
    // The flag lets the kernel check for an existing name and rename in a single step.
    if (syscall(SYS_renameat2, AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    // EEXIST does not end it yet, since the name found may be the source itself. EINVAL and ENOSYS
    // mean that the file system or the kernel does not know the flag.
    if (errno != EEXIST && errno != EINVAL && errno != ENOSYS)
        return errno;
    // Taken, or RENAME_NOREPLACE not supported here: look first.
    struct stat source {
    }, existing{};
    if (lstat(from.c_str(), &source) != 0)
        return errno;
    // Equal device and inode mean one file under two spellings, as with "Song.mp3" and "song.mp3"
    // on a file system that ignores case; then the rename goes ahead. A different file gives
    // EEXIST.
    if (lstat(to.c_str(), &existing) == 0 &&
        !(existing.st_dev == source.st_dev && existing.st_ino == source.st_ino))
        return EEXIST;
    return rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

// ---- Text-mode streams ----

// A text stream over a binary one: "\n" goes out as CR LF; CR LF and a lone
// LF come in as "\n".
ssize_t TextRead(void* cookie, char* buffer, size_t size) {
    auto* file = static_cast<std::FILE*>(cookie);
    size_t given = 0;
    while (given < size) {
        int c = getc_unlocked(file);
        if (c == EOF)
            break;
        // A CR is dropped only before an LF. A lone CR is passed on, and the character read ahead
        // goes back for the next turn. "a\r\nb" comes out as "a\n" from one call and "b" from the
        // next.
        if (c == '\r') {
            int next = getc_unlocked(file);
            if (next == '\n')
                c = '\n';
            else if (next != EOF)
                ungetc(next, file);
        }
        buffer[given++] = static_cast<char>(c);
        if (c == '\n')
            break; // hand whole lines to stdio
    }
    // Bytes read before an error are delivered first, and the error is reported by a later call
    // that has nothing to give. A return of 0 means the end of the file.
    if (given == 0 && std::ferror(file))
        return -1;
    return static_cast<ssize_t>(given);
}

ssize_t TextWrite(void* cookie, const char* buffer, size_t size) {
    auto* file = static_cast<std::FILE*>(cookie);
    for (size_t i = 0; i < size; ++i) {
        // The return value counts the caller's characters, not the bytes in the file: "a\n"
        // returns 2 although three bytes go out. stdio would otherwise think more was taken than
        // it offered.
        if (buffer[i] == '\n' && putc_unlocked('\r', file) == EOF)
            return i == 0 ? -1 : static_cast<ssize_t>(i);
        if (putc_unlocked(buffer[i], file) == EOF)
            return i == 0 ? -1 : static_cast<ssize_t>(i);
    }
    return static_cast<ssize_t>(size);
}

// Positions of a text stream are byte offsets in the file.
int TextSeek(void* cookie, off64_t* position, int whence) {
    // The position is both input and output: the wanted offset comes in and the resulting one goes
    // back. The CRs count, so offsets in a text file do not match the number of characters read.
    auto* file = static_cast<std::FILE*>(cookie);
    if (fseeko(file, *position, whence) != 0)
        return -1;
    *position = ftello(file);
    return 0;
}

// Closing the text stream closes the binary stream under it as well, with its descriptor, so the
// caller of FileOpen has one stream to close.
int TextClose(void* cookie) {
    return std::fclose(static_cast<std::FILE*>(cookie));
}

} // namespace

APIRET ErrnoToApiret(int error, const std::string& hostPath) {
    switch (error) {
    // hostPath must be the path the failed call was given. If "C:\MUSIC" exists, "C:\MUSIC\no.mp3"
    // is a missing file, while "C:\NONE\a.mp3" is a missing path.
    case ENOENT: return ParentExists(hostPath) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
    case EEXIST:
    case EISDIR:
    case ENOTEMPTY: return ERROR_ACCESS_DENIED;
    case EBUSY: return ERROR_SHARING_VIOLATION;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case ENOSPC:
    case EDQUOT: return ERROR_DISK_FULL;
    case EXDEV: return ERROR_NOT_SAME_DEVICE;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    default: return ERROR_ACCESS_DENIED;
    }
}

APIRET DosCopy(PCSZ source, PCSZ target, ULONG options) {
    std::string from, to;
    if (APIRET rc = HostOf(source, from))
        return rc;
    if (APIRET rc = HostOf(target, to))
        return rc;
    struct stat sourceInfo {};
    // stat follows links, so a link given as the source is copied as the file or directory it
    // names.
    if (stat(from.c_str(), &sourceInfo) != 0)
        return ErrnoToApiret(errno, from);
    if (!ParentExists(to))
        return ERROR_PATH_NOT_FOUND;
    // Without this the copy would meet its own growing output inside the source and go on without
    // end. The added slash keeps "/a/bc" from counting as inside "/a/b".
    if (S_ISDIR(sourceInfo.st_mode) && (to == from || to.rfind(from + "/", 0) == 0))
        return ERROR_SHARING_VIOLATION; // a tree into itself
    return CopyTree(from, sourceInfo, to, options);
}

APIRET DosMove(PCSZ oldPath, PCSZ newPath) {
    std::string from, to;
    char fromDrive = 0, toDrive = 0;
    if (APIRET rc = HostOf(oldPath, from, &fromDrive))
        return rc;
    if (APIRET rc = HostOf(newPath, to, &toDrive))
        return rc;
    // Letters are compared, not devices, so a move between two drives is refused even when both
    // lie on one Linux file system. Where one drive spans several, EXDEV from the rename leads to
    // the same code.
    if (fromDrive != toDrive)
        return ERROR_NOT_SAME_DEVICE;
    struct stat info {};
    // Looking at the source first ties a missing file to the source path; errors after this are
    // judged against the target. lstat means that a link is moved itself.
    if (lstat(from.c_str(), &info) != 0)
        return ErrnoToApiret(errno, from);
    if (!ParentExists(to))
        return ERROR_PATH_NOT_FOUND;
    int error = RenameNoReplace(from, to);
    return error == 0 ? NO_ERROR : ErrnoToApiret(error, to);
}

APIRET DosDelete(PCSZ path) {
    std::string host;
    if (APIRET rc = HostOf(path, host))
        return rc;
    // A link is judged and removed as a link, so the file it names is left alone.
    struct stat info {};
    if (lstat(host.c_str(), &info) != 0)
        return ErrnoToApiret(errno, host);
    // unlink checks permission on the directory and not on the file, so the read-only rule of OS/2
    // has to be applied here.
    if (S_ISDIR(info.st_mode) || (S_ISREG(info.st_mode) && (info.st_mode & 0222) == 0))
        return ERROR_ACCESS_DENIED; // directories and read-only files stay
    return unlink(host.c_str()) == 0 ? NO_ERROR : ErrnoToApiret(errno, host);
}

APIRET DosCreateDir(PCSZ path, PVOID /*extendedAttributes*/) {
    std::string host;
    if (APIRET rc = HostOf(path, host))
        return rc;
    // The process umask trims the mode, as usual for mkdir.
    if (mkdir(host.c_str(), 0777) == 0)
        return NO_ERROR;
    // ENOENT from mkdir can only concern the folders above the new one, so it is a path error
    // without a further look.
    return errno == ENOENT ? ERROR_PATH_NOT_FOUND : ErrnoToApiret(errno, host);
}

APIRET DosDeleteDir(PCSZ path) {
    std::string host;
    if (APIRET rc = HostOf(path, host))
        return rc;
    struct stat info {};
    // With lstat a link to a directory is not a directory, so it cannot be removed through this
    // call.
    if (lstat(host.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return ERROR_PATH_NOT_FOUND;
    // Linux would remove the folder regardless, since the current directories belong to the layer
    // and not to the process. A folder above a current directory is refused as well.
    if (IsCurrentDirectoryOfAnyDrive(host))
        return ERROR_CURRENT_DIRECTORY;
    return rmdir(host.c_str()) == 0 ? NO_ERROR : ErrnoToApiret(errno, host);
}

APIRET DosQueryPathInfo(PCSZ path, ULONG infoLevel, PVOID buffer, ULONG bufferSize) {
    if (!buffer)
        return ERROR_INVALID_PARAMETER;
    // The full name is worked out from the text alone, so the file need not exist. The size check
    // includes the terminating zero.
    if (infoLevel == FIL_QUERYFULLNAME) {
        if (!path)
            return ERROR_INVALID_PARAMETER;
        std::string full;
        if (APIRET rc = FullOs2Path(path, full))
            return rc == ERROR_INVALID_NAME ? ERROR_PATH_NOT_FOUND : rc;
        if (full.size() + 1 > bufferSize)
            return ERROR_BUFFER_OVERFLOW;
        std::memcpy(buffer, full.c_str(), full.size() + 1);
        return NO_ERROR;
    }
    if (infoLevel != FIL_STANDARD)
        return ERROR_INVALID_LEVEL;
    if (bufferSize < sizeof(FILESTATUS3))
        return ERROR_BUFFER_OVERFLOW;
    std::string host;
    if (APIRET rc = HostOf(path, host))
        return rc;
    struct stat info {};
    if (stat(host.c_str(), &info) != 0)
        return ErrnoToApiret(errno, host);
    FILESTATUS3 status{};
    // stat supplies no creation time, so the time of the last write stands in for it.
    ToFDateFTime(info.st_mtime, status.fdateCreation, status.ftimeCreation);
    ToFDateFTime(info.st_atime, status.fdateLastAccess, status.ftimeLastAccess);
    ToFDateFTime(info.st_mtime, status.fdateLastWrite, status.ftimeLastWrite);
    std::string name = std::filesystem::path(host).filename().string();
    status.attrFile = HostAttributes(host, name, info);
    // Directories keep the zero sizes from the initialisation. st_blocks counts units of 512 bytes
    // whatever the block size, so 16 blocks mean 8192 allocated bytes.
    if (!S_ISDIR(info.st_mode)) {
        status.cbFile = SaturatedUlong(static_cast<unsigned long long>(info.st_size));
        status.cbFileAlloc = SaturatedUlong(static_cast<unsigned long long>(info.st_blocks) * 512);
    }
    // The structure is filled locally and copied at the end, so an error leaves the caller's
    // buffer untouched and the buffer needs no special alignment.
    std::memcpy(buffer, &status, sizeof status);
    return NO_ERROR;
}

bool QueryFileSize64(PCSZ path, std::uint64_t& size) {
    std::string host;
    struct stat info {};
    // HostOf turns down a null path, and directories have no size here. The out parameter is
    // written only when the call returns true.
    if (HostOf(path, host) != NO_ERROR || stat(host.c_str(), &info) != 0 || S_ISDIR(info.st_mode))
        return false;
    size = static_cast<std::uint64_t>(info.st_size);
    return true;
}

APIRET QueryFileIdentity(PCSZ path, FILEIDENTITY& identity) {
    std::string host;
    if (APIRET rc = HostOf(path, host))
        return rc;
    struct stat info {};
    if (stat(host.c_str(), &info) != 0)
        return ErrnoToApiret(errno, host);
    // Device and inode together name a file, so two paths that meet through a link or a hard link
    // give equal identities.
    identity.device = static_cast<std::uint64_t>(info.st_dev);
    identity.inode = static_cast<std::uint64_t>(info.st_ino);
    return NO_ERROR;
}

FSALLOCATE FsAllocateFromBlocks(std::uint64_t blockSize, std::uint64_t totalBlocks,
                                std::uint64_t availableBlocks) {
    FSALLOCATE figures{};
    // An unknown block size yields all zeros, and so no free space.
    if (blockSize == 0)
        return figures;
    // A sector of 512 bytes where the block size allows, else the block.
    std::uint64_t sector = blockSize % 512 == 0 ? 512 : (blockSize <= 0xFFFF ? blockSize : 512);
    // With blocks of 4096 bytes the sector is 512 and a block has 8 sectors. A block size that is
    // no multiple of 512 becomes the sector itself if it fits the 16-bit field.
    std::uint64_t sectorsPerBlock = blockSize / sector;
    // Blocks per unit: the smallest power of two that brings the counts into
    // 32 bits (a file system of more than 2^32 blocks).
    std::uint64_t blocksPerUnit = 1;
    // For 2^33 blocks of 4096 bytes the loop ends at 4 blocks per unit: 32 sectors per unit and
    // 2^31 units, the same total. The second condition stops the doubling before the sector count
    // outgrows 32 bits; SaturatedUlong takes what is still too large.
    while (totalBlocks / blocksPerUnit > 0xFFFFFFFFull &&
           sectorsPerBlock * blocksPerUnit * 2 <= 0xFFFFFFFFull)
        blocksPerUnit *= 2;
    figures.cbSector = static_cast<USHORT>(sector);
    figures.cSectorUnit = static_cast<ULONG>(sectorsPerBlock * blocksPerUnit);
    figures.cUnit = SaturatedUlong(totalBlocks / blocksPerUnit);
    figures.cUnitAvail = SaturatedUlong(availableBlocks / blocksPerUnit);
    return figures;
}

std::string VolumeLabelOf(const std::string& mountPoint) {
    struct stat mounted {};
    if (stat(mountPoint.c_str(), &mounted) != 0)
        return "";
    std::error_code error;
    // With the error code, a machine without this directory gives an empty loop and no exception.
    for (const auto& link : std::filesystem::directory_iterator("/dev/disk/by-label", error)) {
        struct stat device {};
        // The links lead to block devices, and the right one has the device number that files on
        // the mount report as st_dev. A file system whose number belongs to no such device gets no
        // label.
        if (stat(link.path().c_str(), &device) != 0 || !S_ISBLK(device.st_mode) ||
            device.st_rdev != mounted.st_dev)
            continue;
        // udev writes unsafe characters of a label as \xHH.
        std::string name = link.path().filename().string(), label;
        for (std::size_t i = 0; i < name.size(); ++i) {
            // "My\x20Disk" becomes "My Disk". The bound makes sure both hex digits are there; an
            // incomplete escape is copied character by character.
            if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x' &&
                std::isxdigit(static_cast<unsigned char>(name[i + 2])) &&
                std::isxdigit(static_cast<unsigned char>(name[i + 3]))) {
                label += static_cast<char>(std::stoi(name.substr(i + 2, 2), nullptr, 16));
                i += 3;
            } else {
                label += name[i];
            }
        }
        return label;
    }
    return "";
}

namespace {

// Free space set by tests, per drive letter, where set.
std::mutex g_freeSpaceLock;
// Indexed by letter - 'A' and guarded by the lock above. The separate flag is needed because 0
// free bytes is a value a test may want.
std::uint64_t g_freeSpaceForTests[26]{};
bool g_freeSpaceSet[26]{};

// The number means something only when the result is true.
bool FreeSpaceForTests(char letter, std::uint64_t& bytes) {
    if (letter < 'A' || letter > 'Z')
        return false;
    std::lock_guard<std::mutex> guard(g_freeSpaceLock);
    bytes = g_freeSpaceForTests[letter - 'A'];
    return g_freeSpaceSet[letter - 'A'];
}

} // namespace

void SetDriveFreeSpaceForTests(char letter, std::uint64_t freeBytes) {
    std::lock_guard<std::mutex> guard(g_freeSpaceLock);
    // Letter 0 returns all drives to their real figures. The stored numbers stay but are ignored
    // while their flags are off.
    if (letter == 0) {
        for (bool& set : g_freeSpaceSet)
            set = false;
        return;
    }
    letter = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
    if (letter < 'A' || letter > 'Z')
        return;
    g_freeSpaceForTests[letter - 'A'] = freeBytes;
    g_freeSpaceSet[letter - 'A'] = true;
}

APIRET DosQueryFSInfo(ULONG driveNumber, ULONG infoLevel, PVOID buffer, ULONG bufferSize) {
    if (!buffer)
        return ERROR_INVALID_PARAMETER;
    if (driveNumber > 26)
        return ERROR_INVALID_DRIVE;
    char letter = 0;
    std::string root;
    // Drive 0 is the current drive. Resolving a bare root path picks up its letter under the lock
    // of the drive state.
    if (driveNumber == 0) {
        ResolvedPath current;
        if (APIRET rc = ResolveOs2Path("\\", current))
            return rc;
        letter = current.letter;
    } else {
        letter = static_cast<char>('A' + driveNumber - 1);
    }
    std::string rootPath = {letter, ':', '\\'};
    // Also the test that the drive exists: a letter without a mapping comes back as
    // ERROR_INVALID_DRIVE.
    if (APIRET rc = PathToHost(rootPath, root))
        return rc;
    if (infoLevel == FSIL_ALLOC) {
        if (bufferSize < sizeof(FSALLOCATE))
            return ERROR_BUFFER_OVERFLOW;
        std::uint64_t testBytes = 0;
        if (FreeSpaceForTests(letter, testBytes)) {
            // A figure set by a test stands for both total and free space, counted in blocks of
            // 512 bytes: 1048576 bytes become 2048 units.
            FSALLOCATE allocation = FsAllocateFromBlocks(512, testBytes / 512, testBytes / 512);
            std::memcpy(buffer, &allocation, sizeof allocation);
            return NO_ERROR;
        }
        struct statvfs figures {};
        if (statvfs(root.c_str(), &figures) != 0)
            return ERROR_INVALID_DRIVE;
        // statvfs counts its blocks in f_frsize; f_bsize is the fallback when that is 0. f_bavail
        // leaves out the space reserved for root, so a program is not promised room it cannot use.
        std::uint64_t block = figures.f_frsize ? figures.f_frsize : figures.f_bsize;
        FSALLOCATE allocation = FsAllocateFromBlocks(block, figures.f_blocks, figures.f_bavail);
        std::memcpy(buffer, &allocation, sizeof allocation);
        return NO_ERROR;
    }
    if (infoLevel == FSIL_VOLSER) {
        if (bufferSize < sizeof(FSINFO))
            return ERROR_BUFFER_OVERFLOW;
        FSINFO info{};
        struct stat rootInfo {};
        if (stat(root.c_str(), &rootInfo) != 0)
            return ERROR_INVALID_DRIVE;
        ToFDateFTime(rootInfo.st_mtime, info.fdateCreation, info.ftimeCreation);
        // The label is cut to 11 bytes, and the copy below adds one more for the terminating zero.
        std::string label = VolumeLabelOf(root).substr(0, 11);
        info.vol.cch = static_cast<BYTE>(label.size());
        std::memcpy(info.vol.szVolLabel, label.c_str(), label.size() + 1);
        std::memcpy(buffer, &info, sizeof info);
        return NO_ERROR;
    }
    return ERROR_INVALID_LEVEL;
}

// fopen for regular files only: the file is opened without blocking and
// checked before the stream is made, so a FIFO or device named like a song
// can never hang a reader.
std::FILE* OpenRegularStream(const std::string& host, const std::string& mode) {
    if (mode.empty())
        return nullptr;
    bool update = mode.find('+') != std::string::npos;
    // Without O_NONBLOCK, opening a FIFO would wait for the other end. The flag is cleared again
    // once the file has proved to be a regular one.
    int flags = O_CLOEXEC | O_NONBLOCK;
    switch (mode[0]) {
    case 'r': flags |= update ? O_RDWR : O_RDONLY; break;
    case 'w': flags |= (update ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC; break;
    case 'a': flags |= (update ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND; break;
    default: errno = EINVAL; return nullptr;
    }
    if (mode.find('x') != std::string::npos)
        flags |= O_EXCL;
    // Truncation is held back until the file is known to be regular, so the check comes before
    // anything is changed.
    int fd = open(host.c_str(), flags & ~O_TRUNC, 0666);
    if (fd < 0)
        return nullptr;
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        errno = EISDIR;
        return nullptr;
    }
    if (((flags & O_TRUNC) && ftruncate(fd, 0) != 0) ||
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        // errno is saved because close may overwrite it before the caller reads it.
        int error = errno;
        close(fd);
        errno = error;
        return nullptr;
    }
    std::string streamMode = mode;
    // The 'x' has done its work as O_EXCL in open, so it is taken out of the mode given to fdopen.
    std::erase(streamMode, 'x');
    std::FILE* file = fdopen(fd, streamMode.c_str());
    if (!file)
        close(fd);
    return file;
}

std::FILE* FileOpen(PCSZ path, PCSZ mode) {
    std::string host;
    if (!mode || HostOf(path, host) != NO_ERROR) {
        errno = ENOENT;
        return nullptr;
    }
    std::string binaryMode, textMode;
    bool binary = false;
    // Splits the mode into its parts: "rt" gives "r" for the text stream and "rb" for the file
    // below it, while "rb" sets the binary flag. Without a 'b' the file is opened as text.
    for (const char* c = mode; *c; ++c) {
        if (*c == 'b')
            binary = true;
        else if (*c != 't')
            textMode += *c; // 't' is the OS/2 runtime's explicit text flag
    }
    binaryMode = textMode + "b";
    std::FILE* file = OpenRegularStream(host, binaryMode);
    if (!file || binary)
        return file;
    cookie_io_functions_t functions{TextRead, TextWrite, TextSeek, TextClose};
    // The text stream takes over the binary one and reads and writes through the functions above.
    // It has no descriptor of its own, so FileSetSize and FileWriteAt turn it down.
    std::FILE* text = fopencookie(file, textMode.c_str(), functions);
    if (!text)
        std::fclose(file);
    return text;
}

LONG ReadFileTail(PCSZ path, PVOID buffer, ULONG length, std::uint64_t& size) {
    std::string host;
    // The results differ by cause: -1 when the arguments are bad or the file cannot be opened or
    // is not regular, -2 when its status cannot be read, and 0 when it is shorter than asked or
    // the read falls short. Otherwise the length comes back.
    if (!path || !*path || (!buffer && length) || HostOf(path, host) != NO_ERROR)
        return -1;
    int fd = open(host.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat info {};
    LONG result = 0;
    if (fstat(fd, &info) != 0) {
        result = -2;
    } else if (!S_ISREG(info.st_mode)) {
        result = -1;
    } else {
        size = static_cast<std::uint64_t>(info.st_size);
        // Compared before subtracting, since the unsigned difference would wrap for a short file.
        // The last 128 bytes of a 5000-byte file start at offset 4872. size is set even when the
        // file is too short.
        if (size >= length) {
            ssize_t got = pread(fd, buffer, length, static_cast<off_t>(size - length));
            result = got == static_cast<ssize_t>(length) ? static_cast<LONG>(got) : 0;
        }
    }
    close(fd);
    return result;
}

int FileRename(PCSZ oldPath, PCSZ newPath) {
    std::string from, to;
    if (HostOf(oldPath, from) != NO_ERROR || HostOf(newPath, to) != NO_ERROR) {
        errno = ENOENT;
        return -1;
    }
    // Unlike the C library's rename on Linux, an existing target is not replaced: the call fails
    // with EEXIST. Drive letters are not compared here as they are in DosMove.
    int error = RenameNoReplace(from, to);
    errno = error;
    return error == 0 ? 0 : -1;
}

int FileRemove(PCSZ path) {
    std::string host;
    if (HostOf(path, host) != NO_ERROR) {
        errno = ENOENT;
        return -1;
    }
    // The C library's remove also takes an empty directory and does not look at the file's write
    // bits, so it is less strict than DosDelete.
    return std::remove(host.c_str());
}

std::string FileTempName(PCSZ directory, PCSZ prefix) {
    std::string os2Dir;
    if (directory && *directory) {
        if (FullOs2Path(directory, os2Dir) != NO_ERROR)
            return "";
    } else {
        // Only an absolute TMPDIR is used, else "/tmp". The folder is turned into an OS/2 path
        // because the result is one, so a folder that no drive holds yields no name.
        const char* tmp = std::getenv("TMPDIR");
        os2Dir = PathFromHost(tmp && *tmp == '/' ? tmp : "/tmp");
        if (os2Dir.empty())
            return "";
    }
    std::string host;
    if (PathToHost(os2Dir, host) != NO_ERROR)
        return "";
    // At most five characters of the prefix are used. A separator among them would place the file
    // in another folder, so that is refused.
    std::string stem = prefix ? std::string(prefix).substr(0, 5) : "";
    if (stem.find_first_of("/\\") != std::string::npos)
        return "";
    std::string pattern = (host == "/" ? "" : host) + "/" + stem + "XXXXXX";
    // The file is really created and left empty, which reserves the name. The caller owns it and
    // has to remove it.
    int fd = mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0)
        return "";
    close(fd);
    std::string name = std::filesystem::path(pattern).filename().string();
    // A root such as "C:\" already ends in a backslash, while "C:\tmp" needs one before the name.
    std::string result = os2Dir + (os2Dir.back() == '\\' ? "" : "\\") + name;
    // The name cannot be used if it exceeds the OS/2 limit, so the file just created goes again.
    if (result.size() >= CCHMAXPATH) {
        unlink(pattern.c_str());
        return "";
    }
    return result;
}

namespace {

// The descriptor under a binary stream, its pending output written; -1 for
// a text-mode stream (which has none) or a failed flush.
int FlushedDescriptor(std::FILE* file) {
    // Output still in the stdio buffer must reach the file first; otherwise it would land after
    // the direct change to the descriptor and could undo it.
    if (!file || std::fflush(file) != 0)
        return -1;
    return fileno(file);
}

} // namespace

int FileSetSize(std::FILE* file, std::uint64_t size) {
    int fd = FlushedDescriptor(file);
    // File offsets are signed 64-bit numbers, so a larger size would turn negative in the cast.
    if (fd < 0 || size > static_cast<std::uint64_t>(INT64_MAX))
        return -1;
    int rc;
    // Growing the file fills the new part with zeros. The stream's own position does not move,
    // even if the file now ends before it.
    while ((rc = ftruncate(fd, static_cast<off_t>(size))) != 0 && errno == EINTR) {
    }
    return rc == 0 ? 0 : -1;
}

long FileWriteAt(std::FILE* file, std::uint64_t offset, const void* bytes, std::size_t size) {
    int fd = FlushedDescriptor(file);
    // The count is returned as a long, hence the limit on size. The stream should not be opened
    // for appending, because Linux then makes pwrite write at the end whatever the offset.
    if (fd < 0 || !bytes || size > LONG_MAX || offset > static_cast<std::uint64_t>(INT64_MAX))
        return -1;
    const char* at = static_cast<const char*>(bytes);
    std::size_t done = 0;
    while (done < size) {
        ssize_t written = pwrite(fd, at + done, size - done, static_cast<off_t>(offset + done));
        if (written < 0 && errno == EINTR)
            continue;
        // An error after some bytes ends the loop, and the count so far is returned. The caller
        // therefore has to compare the result with size, not just test for -1.
        if (written <= 0)
            break;
        done += static_cast<std::size_t>(written);
    }
    return static_cast<long>(done);
}
