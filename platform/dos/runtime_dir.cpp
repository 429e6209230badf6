// The per-user runtime directory: its path by the XDG rule and the checks
// that keep it private.
#include "platform/dos/runtime_dir.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Makes (or checks) one directory: "" when it is ours and private, else
// what is wrong with it.
std::string EnsurePrivateDirectory(const std::string& path) {
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return path + " cannot be made: " + std::strerror(errno);
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0)
        return path + " cannot be read: " + std::strerror(errno);
    if (S_ISLNK(info.st_mode))
        return path + " is a symbolic link, not a folder of this user's own";
    if (!S_ISDIR(info.st_mode))
        return path + " is not a folder";
    if (info.st_uid != geteuid())
        return path + " belongs to another user (uid " + std::to_string(info.st_uid) + ")";
    if ((info.st_mode & 0077) != 0 && chmod(path.c_str(), 0700) != 0)
        return path + " is open to other users and cannot be closed: " + std::strerror(errno);
    return "";
}

std::string FolderPath(std::string_view subdirectory) {
    std::string path = RuntimeDirectoryPath();
    if (!subdirectory.empty()) {
        path += '/';
        path.append(subdirectory);
    }
    return path;
}

} // namespace

std::string RuntimeDirectoryPath() {
    // The base-directory rules ignore a relative XDG_RUNTIME_DIR.
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime == '/')
        return std::string(runtime) + "/tarvine";
    return "/tmp/tarvine-" + std::to_string(geteuid());
}

std::string RuntimeDirectoryProblem(std::string_view subdirectory) {
    std::string problem = EnsurePrivateDirectory(RuntimeDirectoryPath());
    if (!problem.empty() || subdirectory.empty())
        return problem;
    return EnsurePrivateDirectory(FolderPath(subdirectory));
}

std::string UserRuntimeDir(std::string_view subdirectory) {
    return RuntimeDirectoryProblem(subdirectory).empty() ? FolderPath(subdirectory) : "";
}
