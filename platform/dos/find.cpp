// Directory listings: DosFindFirst/Next/Close over readdir, with the layer's
// attribute rules, case-blind wildcards, "." and ".." as OS/2 gives them, and
// several entries packed into the caller's buffer per call.
#include "platform/dos/find.h"

#include "platform/dos/drives.h"
#include "platform/dos/files.h"
#include "platform/dos/internal.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};

struct Listing {
    std::mutex lock; // one call at a time per listing
    std::unique_ptr<DIR, DirCloser> dir;
    std::string hostDir;
    std::string pattern;
    // A tree walk's listing: directories whatever their name, files only
    // when they match the pattern, no "." and "..".
    bool walk{false};
    bool xattrs{true}; // the file system answers extended attribute reads
    ULONG attributes{0};
    dev_t device{0};
    ino_t inode{0};
    int dotsLeft{0};                     // "." and ".." still to give
    std::optional<FILEFINDBUF3> pending; // an entry that did not fit last time
};

// Created handles; the lock guards the table, not the listings in it.
std::mutex g_lock;
std::map<HDIR, std::shared_ptr<Listing>> g_listings;
HDIR g_nextHandle{2};
thread_local std::shared_ptr<Listing> t_systemListing;

std::shared_ptr<Listing> FindListing(HDIR handle) {
    if (handle == HDIR_SYSTEM)
        return t_systemListing;
    std::lock_guard guard(g_lock);
    auto found = g_listings.find(handle);
    return found == g_listings.end() ? nullptr : found->second;
}

char Fold(char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

bool MatchFrom(std::string_view pattern, std::string_view name) {
    std::size_t p = 0, n = 0, starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() && (pattern[p] == '?' || Fold(pattern[p]) == Fold(name[n]))) {
            ++p;
            ++n;
        } else if (starP != std::string_view::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

// '*' and '?' without regard to case; a final ".*" also matches a name
// without extension, so "*.*" lists everything.
bool MatchesPattern(std::string_view pattern, std::string_view name) {
    if (MatchFrom(pattern, name))
        return true;
    return pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*" &&
           name.find('.') == std::string_view::npos &&
           MatchFrom(pattern.substr(0, pattern.size() - 2), name);
}

bool IsListed(ULONG entry, ULONG asked) {
    ULONG mustHave = (asked >> 8) & 0x37;
    if ((entry & mustHave) != mustHave)
        return false;
    for (ULONG bit : {FILE_HIDDEN, FILE_SYSTEM, FILE_DIRECTORY})
        if ((entry & bit) && !(asked & bit) && !(mustHave & bit))
            return false;
    return true;
}

void FillEntry(FILEFINDBUF3& entry, std::string_view name, const struct stat& info,
               ULONG attributes) {
    std::memset(&entry, 0, sizeof entry);
    ToFDateFTime(info.st_mtime, entry.fdateCreation, entry.ftimeCreation);
    ToFDateFTime(info.st_atime, entry.fdateLastAccess, entry.ftimeLastAccess);
    ToFDateFTime(info.st_mtime, entry.fdateLastWrite, entry.ftimeLastWrite);
    bool directory = attributes & FILE_DIRECTORY;
    entry.cbFile = directory ? 0 : SaturatedUlong(static_cast<unsigned long long>(info.st_size));
    entry.cbFileAlloc =
        directory ? 0 : SaturatedUlong(static_cast<unsigned long long>(info.st_blocks) * 512ull);
    entry.attrFile = attributes;
    entry.cchName = static_cast<UCHAR>(name.size());
    std::memcpy(entry.achName, name.data(), name.size());
}

// An entry known by name and attributes alone: no sizes, no dates.
void FillNameEntry(FILEFINDBUF3& entry, std::string_view name, ULONG attributes) {
    std::memset(&entry, 0, offsetof(FILEFINDBUF3, achName));
    entry.attrFile = attributes;
    entry.cchName = static_cast<UCHAR>(name.size());
    std::memcpy(entry.achName, name.data(), name.size());
    entry.achName[name.size()] = '\0';
}

ULONG EntrySize(const FILEFINDBUF3& entry) {
    return static_cast<ULONG>((offsetof(FILEFINDBUF3, achName) + entry.cchName + 1 + 3) / 4 * 4);
}

// Whether an entry of this type can pass the listing's rules at all, so
// entries that cannot are passed over without a system call.
bool TypeCanBeListed(const Listing& listing, unsigned char type) {
    ULONG asked = listing.attributes | (listing.walk ? FILE_DIRECTORY : 0);
    ULONG mustHave = (asked >> 8) & 0x37;
    if (type == DT_DIR)
        return (asked & FILE_DIRECTORY) || (mustHave & FILE_DIRECTORY);
    if (type == DT_REG)
        return !(mustHave & FILE_DIRECTORY);
    return true; // links and unknown types are looked at
}

// getxattrat (Linux 6.13): the attribute of a name in an open directory,
// without walking the whole path again. Its number is the same on every
// architecture that has it; older kernels answer ENOSYS, and a filter may
// answer EPERM, after which the path form serves alone.
#ifndef SYS_getxattrat
#define SYS_getxattrat 464
#endif

struct XattrArgs {
    std::uint64_t value;
    std::uint32_t size;
    std::uint32_t flags;
};

std::atomic<bool> g_xattrAtMissing{false};

ssize_t GetDosAttrib(const Listing& listing, int dirFd, const char* name, char* value,
                     std::size_t size) {
    if (!g_xattrAtMissing.load(std::memory_order_relaxed)) {
        XattrArgs args{reinterpret_cast<std::uintptr_t>(value), static_cast<std::uint32_t>(size),
                       0};
        long length = syscall(SYS_getxattrat, dirFd, name, 0, "user.DOSATTRIB", &args, sizeof args);
        if (length >= 0 || (errno != ENOSYS && errno != EPERM))
            return static_cast<ssize_t>(length);
        g_xattrAtMissing = true;
    }
    std::string path = listing.hostDir + (listing.hostDir == "/" ? "" : "/") + name;
    return getxattr(path.c_str(), "user.DOSATTRIB", value, size);
}

// The user.DOSATTRIB bits of the entry `name` of the open directory dirFd;
// a file system without extended attributes is asked once per listing.
ULONG StoredAttributes(Listing& listing, int dirFd, const char* name) {
    if (!listing.xattrs)
        return 0;
    char value[256];
    ssize_t length = GetDosAttrib(listing, dirFd, name, value, sizeof value);
    if (length < 0 && (errno == ENOTSUP || errno == EOPNOTSUPP))
        listing.xattrs = false;
    ULONG stored = 0;
    if (length > 0 &&
        ParseDosAttrib(std::string_view(value, static_cast<std::size_t>(length)), stored))
        return stored & (FILE_HIDDEN | FILE_SYSTEM | FILE_ARCHIVED);
    return 0;
}

// The next entry of the listing that passes its rules. The name and the
// entry's type are looked at first; the entry is asked for its status and
// attributes only when it can still be listed.
bool NextEntry(Listing& listing, FILEFINDBUF3& entry) {
    if (listing.pending) {
        entry = *listing.pending;
        listing.pending.reset();
        return true;
    }
    while (listing.dotsLeft > 0) {
        const char* name = listing.dotsLeft-- == 2 ? "." : "..";
        struct stat info {};
        std::string path = listing.hostDir + (name[1] ? "/.." : "");
        if (IsListed(FILE_DIRECTORY, listing.attributes) && MatchesPattern(listing.pattern, name) &&
            stat(path.c_str(), &info) == 0) {
            FillEntry(entry, name, info, FILE_DIRECTORY);
            return true;
        }
    }
    int dirFd = dirfd(listing.dir.get());
    while (dirent* item = readdir(listing.dir.get())) {
        std::string_view name = item->d_name;
        if (name == "." || name == ".." || name.size() >= CCHMAXPATHCOMP)
            continue;
        bool matches = MatchesPattern(listing.pattern, name);
        if (!matches && !(listing.walk && item->d_type != DT_REG))
            continue;
        if (!TypeCanBeListed(listing, item->d_type))
            continue;
        struct stat info {};
        // A walk takes a plain file or directory by its type alone.
        bool typed = listing.walk && (item->d_type == DT_REG || item->d_type == DT_DIR);
        if (!typed &&
            (fstatat(dirFd, item->d_name, &info, 0) != 0 || info.st_dev != listing.device))
            continue; // broken links and entries on other file systems
        bool directory = typed ? item->d_type == DT_DIR : S_ISDIR(info.st_mode);
        if (!matches && !directory)
            continue;
        ULONG attributes = FILE_NORMAL;
        if (directory)
            attributes |= FILE_DIRECTORY;
        else if (!typed && (info.st_mode & 0222) == 0)
            attributes |= FILE_READONLY;
        if (name[0] == '.')
            attributes |= FILE_HIDDEN;
        ULONG asked = listing.attributes | (listing.walk ? FILE_DIRECTORY : 0);
        // Without "must have" bits the stored attributes can only hide an
        // entry, so one already refused is refused without reading them.
        bool storedCanAdmit = ((asked >> 8) & (FILE_HIDDEN | FILE_SYSTEM | FILE_ARCHIVED)) != 0;
        if (!storedCanAdmit && !IsListed(attributes, asked))
            continue;
        attributes |= StoredAttributes(listing, dirFd, item->d_name);
        if (!IsListed(attributes, asked))
            continue;
        if (typed)
            FillNameEntry(entry, name, attributes);
        else
            FillEntry(entry, name, info, attributes);
        return true;
    }
    return false;
}

// Packs entries into the buffer; NO_ERROR with *count >= 1, or
// ERROR_NO_MORE_FILES / ERROR_BUFFER_OVERFLOW with *count 0.
APIRET FillBuffer(Listing& listing, PVOID buffer, ULONG bufferSize, PULONG count) {
    ULONG wanted = *count == 0 ? 1 : *count;
    ULONG given = 0;
    ULONG offset = 0;
    ULONG previous = 0;
    auto* bytes = static_cast<BYTE*>(buffer);
    FILEFINDBUF3 entry;
    while (given < wanted && NextEntry(listing, entry)) {
        ULONG size = EntrySize(entry);
        if (offset + size > bufferSize) {
            listing.pending = entry;
            break;
        }
        entry.oNextEntryOffset = 0;
        std::size_t used = offsetof(FILEFINDBUF3, achName) + entry.cchName + 1;
        std::memcpy(bytes + offset, &entry, used);
        std::memset(bytes + offset + used, 0, size - used);
        if (given > 0) {
            ULONG link = offset - previous;
            std::memcpy(bytes + previous + offsetof(FILEFINDBUF3, oNextEntryOffset), &link,
                        sizeof link);
        }
        previous = offset;
        offset += size;
        ++given;
    }
    *count = given;
    if (given > 0)
        return NO_ERROR;
    return listing.pending ? ERROR_BUFFER_OVERFLOW : ERROR_NO_MORE_FILES;
}

// Splits "D:\dir\*.mp3" into the directory and the last component.
void SplitSpec(std::string_view fileSpec, std::string& directory, std::string& pattern) {
    std::size_t cut = fileSpec.find_last_of("\\/");
    std::size_t driveEnd = fileSpec.size() >= 2 && fileSpec[1] == ':' ? 2 : 0;
    if (cut == std::string_view::npos) {
        directory = std::string(fileSpec.substr(0, driveEnd)) + ".";
        pattern = fileSpec.substr(driveEnd);
    } else {
        directory = fileSpec.substr(0, cut + 1);
        pattern = fileSpec.substr(cut + 1);
    }
}

bool ParseHexAttrib(std::string_view text, ULONG& attributes) {
    if (text.size() < 3 || text.size() > 10 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X'))
        return false;
    ULONG bits = 0;
    for (char c : text.substr(2)) {
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        bits = bits * 16 + static_cast<ULONG>(c <= '9' ? c - '0' : c - 'a' + 10);
    }
    attributes = bits;
    return true;
}

ULONG LittleEndian(std::string_view bytes, std::size_t at, std::size_t width) {
    ULONG value = 0;
    for (std::size_t i = width; i-- > 0;)
        value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

} // namespace

// The value is Samba's NDR blob: a NUL-terminated hex text (empty in newer
// versions), padding to 2, the info level twice as 16-bit words, padding to
// 4, then the level's record; levels 2 to 5 hold flags before the attribute
// word, levels 3 to 5 flag whether it is valid. Older writers store the text
// alone.
bool ParseDosAttrib(std::string_view value, ULONG& attributes) {
    std::size_t nul = value.find('\0');
    if (ParseHexAttrib(value.substr(0, nul), attributes))
        return true;
    if (nul == std::string_view::npos)
        return false;
    std::size_t at = (nul + 2) / 2 * 2;
    if (at + 4 > value.size())
        return false;
    ULONG level = LittleEndian(value, at, 2);
    at = (at + 4 + 3) / 4 * 4;
    std::size_t attribAt = level == 1 ? at : at + 4;
    if (level < 1 || level > 5 || attribAt + 4 > value.size())
        return false;
    if (level >= 3 && !(LittleEndian(value, at, 4) & 1))
        return false; // the attribute word is not valid
    attributes = LittleEndian(value, attribAt, 4);
    return true;
}

ULONG HostAttributes(const std::string& hostPath, std::string_view name, const struct stat& info) {
    ULONG attributes = FILE_NORMAL;
    bool directory = S_ISDIR(info.st_mode);
    if (directory)
        attributes |= FILE_DIRECTORY;
    else if ((info.st_mode & 0222) == 0)
        attributes |= FILE_READONLY;
    if (!name.empty() && name[0] == '.' && name != "." && name != "..")
        attributes |= FILE_HIDDEN;
    char value[256];
    ssize_t length = getxattr(hostPath.c_str(), "user.DOSATTRIB", value, sizeof value);
    ULONG stored = 0;
    if (length > 0 &&
        ParseDosAttrib(std::string_view(value, static_cast<std::size_t>(length)), stored))
        attributes |= stored & (FILE_HIDDEN | FILE_SYSTEM | FILE_ARCHIVED);
    return attributes;
}

void ToFDateFTime(std::time_t time, FDATE& date, FTIME& ftime) {
    std::tm local{};
    localtime_r(&time, &local);
    int year = local.tm_year + 1900;
    if (year < 1980) {
        date = {1, 1, 0};
        ftime = {0, 0, 0};
        return;
    }
    if (year > 1980 + 127) {
        date = {31, 12, 127};
        ftime = {29, 59, 23};
        return;
    }
    date.day = static_cast<USHORT>(local.tm_mday);
    date.month = static_cast<USHORT>(local.tm_mon + 1);
    date.year = static_cast<USHORT>(year - 1980);
    ftime.twosecs = static_cast<USHORT>(std::min(local.tm_sec, 59) / 2);
    ftime.minutes = static_cast<USHORT>(local.tm_min);
    ftime.hours = static_cast<USHORT>(local.tm_hour);
}

ULONG SaturatedUlong(unsigned long long value) {
    return value > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<ULONG>(value);
}

namespace {

// Opens the listing of the OS/2 directory for the pattern and gives its first
// entries; on success the handle is made or reused as DosFindFirst says.
APIRET StartListing(const std::string& directory, const std::string& pattern, bool walk,
                    PHDIR dirHandle, ULONG attributes, PVOID buffer, ULONG bufferSize,
                    PULONG count) {
    if (pattern.empty() || pattern.size() >= CCHMAXPATHCOMP)
        return pattern.empty() ? ERROR_PATH_NOT_FOUND : ERROR_FILENAME_EXCED_RANGE;
    ResolvedPath resolved;
    if (APIRET rc = ResolveOs2Path(directory, resolved))
        return rc == ERROR_INVALID_NAME ? ERROR_PATH_NOT_FOUND : rc;
    auto listing = std::make_shared<Listing>();
    listing->hostDir = HostPathOf(resolved);
    listing->pattern = pattern;
    listing->walk = walk;
    listing->attributes = attributes;
    int fd = open(listing->hostDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno == EACCES ? ERROR_ACCESS_DENIED : ERROR_PATH_NOT_FOUND;
    struct stat directoryInfo {};
    if (fstat(fd, &directoryInfo) != 0) {
        close(fd);
        return ERROR_PATH_NOT_FOUND;
    }
    listing->device = directoryInfo.st_dev;
    listing->inode = directoryInfo.st_ino;
    listing->dir.reset(fdopendir(fd));
    if (!listing->dir) {
        close(fd);
        return ERROR_PATH_NOT_FOUND;
    }
    if (listing->hostDir != "/")
        while (!listing->hostDir.empty() && listing->hostDir.back() == '/')
            listing->hostDir.pop_back();
    if (!resolved.components.empty() && !walk)
        listing->dotsLeft = 2; // not at a drive's root

    APIRET rc = FillBuffer(*listing, buffer, bufferSize, count);
    if (rc != NO_ERROR)
        return rc; // no handle stays open
    std::lock_guard guard(g_lock);
    HDIR handle = *dirHandle;
    if (handle == HDIR_SYSTEM) {
        t_systemListing = std::move(listing);
    } else if (handle == HDIR_CREATE) {
        handle = g_nextHandle++;
        if (g_nextHandle == HDIR_CREATE)
            g_nextHandle = 2;
        g_listings[handle] = std::move(listing);
    } else if (g_listings.count(handle)) {
        g_listings[handle] = std::move(listing); // an open handle is reused
    } else {
        return ERROR_INVALID_HANDLE;
    }
    *dirHandle = handle;
    return rc;
}

} // namespace

APIRET DosFindFirst(PCSZ fileSpec, PHDIR dirHandle, ULONG attributes, PVOID buffer,
                    ULONG bufferSize, PULONG count, ULONG infoLevel) {
    if (!fileSpec || !dirHandle || !count || (!buffer && bufferSize))
        return ERROR_INVALID_PARAMETER;
    if (infoLevel != FIL_STANDARD)
        return ERROR_INVALID_LEVEL;
    std::string directory, pattern;
    SplitSpec(fileSpec, directory, pattern);
    return StartListing(directory, pattern, false, dirHandle, attributes, buffer, bufferSize,
                        count);
}

APIRET FindFirstForWalk(PCSZ directory, PCSZ filePattern, PHDIR dirHandle, ULONG attributes,
                        PVOID buffer, ULONG bufferSize, PULONG count) {
    if (!directory || !*directory || !filePattern || !dirHandle || !count ||
        (!buffer && bufferSize))
        return ERROR_INVALID_PARAMETER;
    return StartListing(directory, filePattern, true, dirHandle, attributes, buffer, bufferSize,
                        count);
}

APIRET DosFindNext(HDIR dirHandle, PVOID buffer, ULONG bufferSize, PULONG count) {
    if (!count || (!buffer && bufferSize))
        return ERROR_INVALID_PARAMETER;
    std::shared_ptr<Listing> listing = FindListing(dirHandle);
    if (!listing)
        return ERROR_INVALID_HANDLE;
    std::lock_guard guard(listing->lock);
    return FillBuffer(*listing, buffer, bufferSize, count);
}

APIRET QueryFindIdentity(HDIR dirHandle, FILEIDENTITY& identity) {
    std::shared_ptr<Listing> listing = FindListing(dirHandle);
    if (!listing)
        return ERROR_INVALID_HANDLE;
    identity.device = static_cast<std::uint64_t>(listing->device);
    identity.inode = static_cast<std::uint64_t>(listing->inode);
    return NO_ERROR;
}

APIRET DosFindClose(HDIR dirHandle) {
    if (dirHandle == HDIR_SYSTEM) {
        if (!t_systemListing)
            return ERROR_INVALID_HANDLE;
        t_systemListing.reset();
        return NO_ERROR;
    }
    std::lock_guard guard(g_lock);
    return g_listings.erase(dirHandle) ? NO_ERROR : ERROR_INVALID_HANDLE;
}
