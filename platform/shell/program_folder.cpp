// The per-user program folder: links to the installed program and engine,
// the example list and songs copied at first start, and a first profile.
#include "platform/shell/program_folder.h"

#include "platform/dos/drives.h"
#include "platform/shell/profile_text.h"
#include "platform/shell/user_dirs.h"
#include "platform/shell/whole_file.h"

#include <climits>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* kProgramName = "tarvine";
constexpr const char* kEngineName = "vorn.exe";
constexpr const char* kExampleList = "example.lst";
constexpr const char* kProfileName = "Tarvine.ini";
constexpr size_t kMaxListBytes = 1 << 20;
constexpr size_t kMaxSongBytes = 64 << 20;

std::string FolderOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string HostPathOf(std::string_view programPath) {
    if (programPath.starts_with('/'))
        return std::string(programPath);
    std::string host;
    return PathToHost(programPath, host) == NO_ERROR ? host : std::string();
}

std::string RealPath(const std::string& path) {
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

bool Exists(const std::string& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0;
}

// A link at `link` to `target`. A link that points elsewhere (the program was
// installed anew somewhere else) is replaced; anything else at the place is
// the user's and stays.
void PointLinkAt(const std::string& link, const std::string& target) {
    struct stat info {};
    if (lstat(link.c_str(), &info) == 0) {
        if (!S_ISLNK(info.st_mode))
            return;
        char current[PATH_MAX];
        ssize_t length = readlink(link.c_str(), current, sizeof current - 1);
        if (length >= 0 && std::string(current, static_cast<size_t>(length)) == target)
            return;
        unlink(link.c_str());
    }
    symlink(target.c_str(), link.c_str());
}

bool CopyFile(const std::string& from, const std::string& to) {
    std::string bytes;
    if (ReadFileWhole(from, bytes, kMaxSongBytes) < 0)
        return false;
    return MakeDirectories(FolderOf(to), 0755) && WriteFileWhole(to, bytes, 0644);
}

// The example list with every song that lies in the program's folder copied
// to the same place under the user's folder, its line naming the copy.
void CopyExamples(const std::string& programDir, const std::string& userDir) {
    std::string list;
    if (ReadFileWhole(programDir + "/" + kExampleList, list, kMaxListBytes) <= 0)
        return;
    const std::string prefix = programDir + "/";
    std::string copied;
    size_t start = 0;
    while (start < list.size()) {
        size_t end = list.find('\n', start);
        std::string line = list.substr(start, end == std::string::npos ? end : end - start);
        start = end == std::string::npos ? list.size() : end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.starts_with(prefix) && line.find("/../") == std::string::npos) {
            std::string copy = userDir + "/" + line.substr(prefix.size());
            if (Exists(copy) || CopyFile(line, copy))
                line = copy;
        }
        copied += line + "\r\n";
    }
    WriteFileWhole(userDir + "/" + kExampleList, copied, 0644);
}

// A first profile as Tarvine leaves one: the engine beside the program, and
// Random on, as a first run has it.
void WriteFirstProfile(const std::string& userDir) {
    std::string engine = PathFromHost(userDir + "/" + kEngineName);
    if (engine.empty())
        return;
    ProfileApps apps;
    apps["Tarvine"]["Zapp"] = engine + std::string(1, '\0');
    apps["Tarvine"]["Random"] = std::string("1") + '\0';
    WriteFileWhole(userDir + "/" + kProfileName, FormatProfileText(apps), 0644);
}

} // namespace

std::string OwnExecutablePath() {
    char path[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return "";
    return std::string(path, static_cast<std::size_t>(length));
}

std::string UserProgramFolder() {
    std::string data = UserDataHome();
    return data.empty() ? std::string() : data + "/tarvine";
}

std::string ProgramPathForUser(std::string_view programPath) {
    const std::string given(programPath);
    std::string host = HostPathOf(programPath);
    if (host.empty() || access(FolderOf(host).c_str(), W_OK) == 0)
        return given;
    std::string program = RealPath(host);
    std::string userDir = UserProgramFolder();
    if (program.empty() || userDir.empty() || !MakeDirectories(userDir, 0755) ||
        access(userDir.c_str(), W_OK) != 0)
        return given;
    const std::string programDir = FolderOf(program);
    PointLinkAt(userDir + "/" + kProgramName, program);
    if (Exists(programDir + "/" + kEngineName))
        PointLinkAt(userDir + "/" + kEngineName, programDir + "/" + kEngineName);
    if (!Exists(userDir + "/" + kProfileName)) {
        if (!Exists(userDir + "/" + kExampleList))
            CopyExamples(programDir, userDir);
        WriteFirstProfile(userDir);
    }
    return userDir + "/" + kProgramName;
}
