// Whole-file replacement: links followed to the file, leftovers of killed
// writers swept, the bytes written to a locked temporary file beside the
// file and renamed over it.
#include "platform/dos/whole_write.h"
#include "platform/dos/unique_fd.h"

#include "platform/dos/files.h"
#include "platform/dos/internal.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

constexpr char kTempPrefix[] = ".tarvine-save-";
constexpr std::size_t kTempPrefixLength = sizeof kTempPrefix - 1;
constexpr std::size_t kTempSuffixLength = 6; // mkostemp's XXXXXX
constexpr int kMaxLinks = 40;                // the kernel's own limit per path
constexpr ssize_t kMaxAttributeBytes = 65536;

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The umask without changing it (setting it back would race with other
// threads' file creation): /proc/self/status reports it.
mode_t CurrentUmask() {
    mode_t mask = 022;
    std::FILE* status = std::fopen("/proc/self/status", "re");
    if (!status)
        return mask;
    char line[256];
    while (std::fgets(line, sizeof line, status)) {
        unsigned value = 0;
        if (std::sscanf(line, "Umask: %o", &value) == 1) {
            mask = static_cast<mode_t>(value & 0777);
            break;
        }
    }
    std::fclose(status);
    return mask;
}

// The file a path names: links followed one at a time, a relative one from
// its link's directory; the last name need not exist. Empty for a loop or a
// link that cannot be read.
std::string FollowLinks(std::string path) {
    for (int hop = 0; hop < kMaxLinks; ++hop) {
        struct stat info {};
        if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return path;
        std::string target(PATH_MAX, '\0');
        ssize_t length = readlink(path.c_str(), target.data(), target.size());
        if (length <= 0 || static_cast<std::size_t>(length) >= target.size())
            return {};
        target.resize(static_cast<std::size_t>(length));
        if (target.front() != '/') {
            std::size_t slash = path.find_last_of('/');
            target =
                (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + target;
        }
        path = std::move(target);
    }
    return {};
}

bool IsTempName(const char* name) {
    if (std::strncmp(name, kTempPrefix, kTempPrefixLength) != 0)
        return false;
    const char* suffix = name + kTempPrefixLength;
    if (std::strlen(suffix) != kTempSuffixLength)
        return false;
    for (; *suffix; ++suffix)
        if (!std::isalnum(static_cast<unsigned char>(*suffix)))
            return false;
    return true;
}

// Removes the temporary files that writers killed midway left in the
// directory. A live writer holds the lock on its file, so only the files of
// ended writers can be locked here; a file renamed into place meanwhile no
// longer has its temporary name.
void RemoveLeftovers(const std::string& directory) {
    std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(directory.c_str()), closedir);
    if (!dir)
        return;
    int at = dirfd(dir.get());
    uid_t self = geteuid();
    while (dirent* entry = readdir(dir.get())) {
        if (!IsTempName(entry->d_name))
            continue;
        UniqueFd file(openat(at, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat held {
        }, named{};
        if (file.fd < 0 || fstat(file.fd, &held) != 0 || !S_ISREG(held.st_mode) ||
            held.st_uid != self || flock(file.fd, LOCK_EX | LOCK_NB) != 0)
            continue;
        if (fstatat(at, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(held, named))
            unlinkat(at, entry->d_name, 0);
    }
}

// A fresh temporary file in the directory, locked. A sweep that locked the
// new file before this writer did has removed its name: then another is made.
int CreateLockedTemp(const std::string& directory, std::string& name) {
    for (int attempt = 0; attempt < 8; ++attempt) {
        name = directory + (directory.ends_with('/') ? "" : "/") + kTempPrefix + "XXXXXX";
        int fd = mkostemp(name.data(), O_CLOEXEC);
        if (fd < 0)
            return -1;
        int locked;
        while ((locked = flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
        }
        // Without locks on this file system no sweep can take the file either.
        struct stat held {
        }, named{};
        if (locked != 0 ||
            (fstat(fd, &held) == 0 && lstat(name.c_str(), &named) == 0 && SameFile(held, named)))
            return fd;
        close(fd);
    }
    return -1;
}

// The old file's owner and group where the process may give them away, else
// at least its group where the user belongs to it.
bool KeepOwner(int fd, const struct stat& old) {
    return fchown(fd, old.st_uid, old.st_gid) == 0 ||
           fchown(fd, static_cast<uid_t>(-1), old.st_gid) == 0;
}

// The "user." extended attributes (the DOS attributes among them).
void KeepUserAttributes(const std::string& from, int to) {
    ssize_t size = listxattr(from.c_str(), nullptr, 0);
    if (size <= 0)
        return;
    std::string names(static_cast<std::size_t>(size), '\0');
    size = listxattr(from.c_str(), names.data(), names.size());
    if (size <= 0)
        return;
    names.resize(static_cast<std::size_t>(size));
    for (std::size_t at = 0; at < names.size();) {
        std::size_t end = names.find('\0', at);
        if (end == std::string::npos)
            break;
        const char* name = names.c_str() + at;
        at = end + 1;
        if (std::strncmp(name, "user.", 5) != 0)
            continue;
        ssize_t length = getxattr(from.c_str(), name, nullptr, 0);
        if (length < 0 || length > kMaxAttributeBytes)
            continue;
        std::string value(static_cast<std::size_t>(length), '\0');
        length = getxattr(from.c_str(), name, value.data(), value.size());
        if (length >= 0)
            fsetxattr(to, name, value.data(), static_cast<std::size_t>(length), 0);
    }
}

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t written = write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

} // namespace

bool ReplaceFileWhole(const std::string& hostPath, std::string_view bytes, unsigned newFileMode) {
    std::string path = FollowLinks(hostPath);
    std::size_t slash = path.find_last_of('/');
    if (path.empty() || path.back() == '/')
        return false;
    std::string directory = slash == std::string::npos ? "."
                            : slash == 0               ? "/"
                                                       : path.substr(0, slash);
    struct stat old {};
    bool exists = stat(path.c_str(), &old) == 0;
    if (exists ? !S_ISREG(old.st_mode) : errno != ENOENT)
        return false;

    RemoveLeftovers(directory);
    std::string temp;
    UniqueFd out(CreateLockedTemp(directory, temp));
    if (out.fd < 0)
        return false;
    bool ok = WriteAll(out.fd, bytes);
    if (ok && exists) {
        KeepOwner(out.fd, old);
        KeepUserAttributes(path, out.fd);
    }
    // After the owner: a change of owner clears the set-id bits.
    mode_t mode = exists ? (old.st_mode & 07777) : (newFileMode & 07777 & ~CurrentUmask());
    ok = ok && fchmod(out.fd, mode) == 0 && fsync(out.fd) == 0;
    // Renamed while still locked, so no sweep can take it first.
    if (ok && rename(temp.c_str(), path.c_str()) == 0)
        return true;
    unlink(temp.c_str());
    return false;
}

int CreateWholeWriteTemp(const std::string& directory, std::string& name) {
    RemoveLeftovers(directory);
    return CreateLockedTemp(directory, name);
}

bool FileWriteWhole(PCSZ path, std::string_view bytes) {
    if (!path)
        return false;
    ResolvedPath resolved;
    if (ResolveOs2Path(path, resolved) != NO_ERROR)
        return false;
    return ReplaceFileWhole(HostPathOf(resolved), bytes, 0666);
}
