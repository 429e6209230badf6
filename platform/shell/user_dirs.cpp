// XDG base directories.
#include "platform/shell/user_dirs.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace {

// Finds the user's base and desktop folders from the environment and makes folders on request. An
// XDG variable wins when it holds an absolute path; otherwise the path is built from HOME, and
// without a usable HOME the result is empty, which callers must check. The desktop folder is first
// looked up in user-dirs.dirs under the configuration folder. Nothing is cached, so each call
// reads the environment again.
std::string EnvPath(const char* name) {
    const char* value = std::getenv(name);
    // The base-directory rules ignore relative paths.
    if (!value || value[0] != '/')
        return {};
    return value;
}

std::string HomeDir() {
    return EnvPath("HOME");
}

} // namespace

std::string UserConfigHome() {
    std::string path = EnvPath("XDG_CONFIG_HOME");
    if (!path.empty())
        return path;
    std::string home = HomeDir();
    return home.empty() ? std::string() : home + "/.config";
}

std::string UserDataHome() {
    std::string path = EnvPath("XDG_DATA_HOME");
    if (!path.empty())
        return path;
    std::string home = HomeDir();
    return home.empty() ? std::string() : home + "/.local/share";
}

// Returns the unquoted, unescaped path, or an empty string when no line fits. A malformed line is
// skipped and leaves an earlier match standing.
std::string DesktopDirFromUserDirs(std::string_view text, std::string_view home) {
    // Lines of the form XDG_DESKTOP_DIR="$HOME/Desktop" or ="/abs/path";
    // the file's own rules allow only these two shapes.
    std::string found;
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
            line.remove_prefix(1);
        constexpr std::string_view key = "XDG_DESKTOP_DIR=";
        if (!line.starts_with(key))
            continue;
        line.remove_prefix(key.size());
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r'))
            line.remove_suffix(1);
        if (line.size() < 2 || line.front() != '"' || line.back() != '"')
            continue;
        line = line.substr(1, line.size() - 2);
        std::string value;
        if (line.starts_with("$HOME")) {
            std::string_view rest = line.substr(5);
            // Rejects longer variable names such as "$HOMEX/a"; a bare "$HOME" passes and means
            // the home folder itself.
            if (!rest.empty() && rest.front() != '/')
                continue;
            if (home.empty())
                continue;
            value = std::string(home) + std::string(rest);
        } else if (line.starts_with("/")) {
            value = std::string(line);
        } else {
            continue;
        }
        // A backslash escapes the next character in this file.
        std::string unescaped;
        // Turns "/a\"b" into "/a"b"; a lone backslash at the very end is kept.
        for (size_t i = 0; i < value.size(); ++i) {
            if (value[i] == '\\' && i + 1 < value.size())
                ++i;
            unescaped += value[i];
        }
        // "/data/desk/" becomes "/data/desk", while "/" alone stays.
        while (unescaped.size() > 1 && unescaped.back() == '/')
            unescaped.pop_back();
        found = unescaped; // the last assignment wins, as in the shell
    }
    return found;
}

std::string UserDesktopDir() {
    std::string home = HomeDir();
    std::string config = UserConfigHome();
    if (!config.empty()) {
        std::ifstream in(config + "/user-dirs.dirs", std::ios::binary);
        if (in) {
            std::ostringstream text;
            text << in.rdbuf();
            // Looks at the first 65536 bytes only; an assignment beyond them is not seen.
            std::string path = DesktopDirFromUserDirs(text.str().substr(0, 1 << 16), home);
            if (!path.empty())
                return path;
        }
    }
    return home.empty() ? std::string() : home + "/Desktop";
}

// Makes missing parents first by calling itself on the path up to the last slash, until it meets
// something that exists. The mode goes to each folder made here; existing ones keep theirs. An
// existing non-folder gives false.
bool MakeDirectories(const std::string& path, unsigned mode) {
    if (path.empty())
        return false;
    struct stat info {};
    if (stat(path.c_str(), &info) == 0)
        return S_ISDIR(info.st_mode);
    size_t slash = path.find_last_of('/');
    if (slash != std::string::npos && slash > 0 && !MakeDirectories(path.substr(0, slash), mode))
        return false;
    // EEXIST is no failure, since another process may have made the folder since the first stat;
    // the last stat confirms that it is one.
    if (mkdir(path.c_str(), static_cast<mode_t>(mode)) != 0 && errno != EEXIST)
        return false;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}
