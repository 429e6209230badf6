// Top-level window registry: one file and one datagram socket per process in
// the private runtime directory. Readers trust nothing they find there: names,
// sizes and contents are checked, and files of dead processes are removed.
#include "platform/shell/window_registry.h"

#include "platform/dos/runtime_dir.h"
#include "platform/shell/escape.h"
#include "platform/shell/whole_file.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Publishes this process's top-level windows to the user's other processes and carries raise and
// close requests between them. Registering or removing a window changes g_state under g_lock and
// then brings the process's own file into line with it. A query takes no lock: it parses the other
// processes' files and returns the entries whose display matches. Requests travel the other way,
// as one datagram to the owner's socket, which the owner drains when it asks for them. Public
// functions that use g_state adopt the process first, so a forked child drops what it inherited.
constexpr std::string_view kMagic = "TARVINE-WINDOWS 1";
constexpr size_t kMaxFileBytes = 64 * 1024;
// Holds for writer and reader alike: a file with one entry more would be rejected whole by
// ParseRegistryFile, so RegisterTopWindow refuses the 257th window.
constexpr size_t kMaxEntriesPerFile = 256;
constexpr size_t kMaxRequestsPerRead = 1024;

// The process's own record of its windows, from which the file is rebuilt on each change; the file
// is not read back.
struct RegistryState {
    pid_t owner{0}; // the process this state belongs to; a forked child starts afresh
    std::vector<TopWindowEntry> windows;
    int socketFd{-1};
    bool exitHookInstalled{false};
};

// Guards g_state. Functions ending in Locked expect the caller to hold it and must not take it
// again, since std::mutex is not recursive.
std::mutex g_lock;
RegistryState g_state;

std::string RegistryDir() {
    return UserRuntimeDir("windows");
}

// Clock ticks since boot at which the process started (field 22 of its stat
// line); 0 when unknown. Tells a live process from a new one with an old pid.
unsigned long long ProcessStartTime(pid_t pid) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
    std::string text;
    // Files under /proc report a size of 0, so the 4096 limit is enforced by ReadFileWhole's read
    // loop rather than by its size check.
    if (ReadFileWhole(path, text, 4096) <= 0)
        return 0;
    // The command name in field 2 may itself hold spaces and parentheses, so counting starts after
    // the last ")" of the line.
    size_t close = text.rfind(')');
    if (close == std::string::npos)
        return 0;
    // After ") " come the state (field 3) and the fields up to 22.
    const char* p = text.c_str() + close + 1;
    // Skips 19 fields, 3 to 21, and leaves p before field 22; strtoull passes over the space. On a
    // short line p stops at the terminating null and the result is 0.
    for (int field = 3; field < 22; ++field) {
        while (*p == ' ')
            ++p;
        while (*p && *p != ' ')
            ++p;
    }
    return std::strtoull(p, nullptr, 10);
}

// Doubt counts as alive: only ESRCH or two known, differing start times prove the process gone. A
// failure such as EPERM still means that the pid exists. Passing 0 as startTime checks the pid
// alone.
bool ProcessAlive(pid_t pid, unsigned long long startTime) {
    if (pid <= 0)
        return false;
    if (kill(pid, 0) != 0 && errno == ESRCH)
        return false;
    unsigned long long now = ProcessStartTime(pid);
    return startTime == 0 || now == 0 || now == startTime;
}

// "<digits><suffix>" -> pid; 0 when the name is not of that shape.
pid_t PidOfName(std::string_view name, std::string_view suffix) {
    if (!name.ends_with(suffix))
        return 0;
    name.remove_suffix(suffix.size());
    // Nine digits at most keep the value below 1,000,000,000, which fits pid_t. "1234.win" with
    // suffix ".win" gives 1234.
    if (name.empty() || name.size() > 9)
        return 0;
    long value = 0;
    for (char c : name) {
        if (c < '0' || c > '9')
            return 0;
        value = value * 10 + (c - '0');
    }
    return static_cast<pid_t>(value);
}

bool SocketAddress(const std::string& dir, pid_t pid, sockaddr_un& address) {
    std::string path = dir + "/" + std::to_string(pid) + ".sock";
    // sun_path must also hold the terminating null, so with its 108 bytes on Linux the longest
    // path accepted is 107. A longer one fails here rather than being cut to another name.
    if (path.size() >= sizeof address.sun_path)
        return false;
    address = {};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// Adjacent spaces yield an empty field instead of being merged: "window 7  x" gives "window", "7",
// "" and "x". There is at least one field even for an empty line, so fields[0] can be read
// unchecked. The views point into the caller's text.
std::vector<std::string_view> SplitSpaces(std::string_view line) {
    std::vector<std::string_view> fields;
    while (true) {
        size_t space = line.find(' ');
        fields.push_back(line.substr(0, space));
        if (space == std::string_view::npos)
            return fields;
        line.remove_prefix(space + 1);
    }
}

// Takes decimal digits only; an empty field, a sign or a space fails. After a failure value may
// hold a partial number, so it is to be used only when the result is true.
bool ParseNumber(std::string_view text, unsigned long long& value) {
    if (text.empty() || text.size() > 20)
        return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        unsigned long long next = value * 10 + static_cast<unsigned>(c - '0');
        if (next < value)
            return false;
        value = next;
    }
    return true;
}

// Reads a registry file. False for anything that is not one.
bool ParseRegistryFile(std::string_view text, pid_t expectedPid, unsigned long long& startTime,
                       std::vector<TopWindowEntry>& entries) {
    entries.clear();
    bool sawMagic = false;
    bool sawPid = false;
    std::string display;
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (!sawMagic) {
            if (line != kMagic)
                return false;
            sawMagic = true;
            continue;
        }
        std::vector<std::string_view> fields = SplitSpaces(line);
        unsigned long long number = 0;
        if (fields[0] == "pid" && fields.size() == 2) {
            // The pid inside must match the one in the file name, which ties the entries to the
            // process whose life is checked.
            if (!ParseNumber(fields[1], number) ||
                number != static_cast<unsigned long long>(expectedPid))
                return false;
            sawPid = true;
        } else if (fields[0] == "start" && fields.size() == 2) {
            // The line is optional: without it startTime keeps the caller's value, 0 in
            // QueryTopWindows, which ProcessAlive takes as unknown.
            if (!ParseNumber(fields[1], startTime))
                return false;
        } else if (fields[0] == "display" && fields.size() == 2) {
            if (!UnescapeBytes(fields[1], " ", display))
                return false;
        } else if (fields[0] == "window" && fields.size() == 4) {
            TopWindowEntry entry;
            if (!ParseNumber(fields[1], number) || number == 0 || number > 0xFFFFFFFFull ||
                !UnescapeBytes(fields[2], " ", entry.className) ||
                !UnescapeBytes(fields[3], " ", entry.title) || entries.size() >= kMaxEntriesPerFile)
                return false;
            entry.pid = static_cast<PID>(expectedPid);
            entry.hwnd = static_cast<HWND>(number);
            entries.push_back(std::move(entry));
        } else if (!line.empty()) {
            return false;
        }
    }
    if (!sawMagic || !sawPid)
        return false;
    // Filled in after the loop, so the display line may stand before or after the window lines.
    for (TopWindowEntry& entry : entries)
        entry.display = display;
    return true;
}

// The socket's file goes only while this process holds the socket; the window file is tried in any
// case, and a missing one does no harm.
void RemoveOwnFilesLocked() {
    std::string dir = RegistryDir();
    if (dir.empty())
        return;
    std::string base = dir + "/" + std::to_string(getpid());
    unlink((base + ".win").c_str());
    if (g_state.socketFd >= 0) {
        close(g_state.socketFd);
        g_state.socketFd = -1;
        unlink((base + ".sock").c_str());
    }
}

void AtExitUnregister() {
    std::lock_guard guard(g_lock);
    // A forked child that never registered must not remove its parent's files.
    if (g_state.owner == getpid())
        RemoveOwnFilesLocked();
}

void AdoptProcessLocked() {
    // owner starts as 0, which no process has as its own pid, so the first call adopts too.
    if (g_state.owner == getpid())
        return;
    if (g_state.socketFd >= 0)
        close(g_state.socketFd); // the parent's socket; its file stays the parent's
    g_state.socketFd = -1;
    g_state.windows.clear();
    g_state.owner = getpid();
    // A fork copies the atexit list together with this flag, so the child already has the hook and
    // must not add a second one.
    if (!g_state.exitHookInstalled) {
        std::atexit(AtExitUnregister);
        g_state.exitHookInstalled = true;
    }
}

// Returns the open socket or makes it. A failure leaves socketFd at -1, so the next call tries
// again.
int SocketLocked() {
    AdoptProcessLocked();
    if (g_state.socketFd >= 0)
        return g_state.socketFd;
    std::string dir = RegistryDir();
    sockaddr_un address{};
    if (dir.empty() || !SocketAddress(dir, getpid(), address))
        return -1;
    int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    // bind fails with EADDRINUSE while a file of that name exists, even if no process listens on
    // it.
    unlink(address.sun_path); // left by a dead process that had our pid
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    g_state.socketFd = fd;
    return fd;
}

bool WriteOwnFileLocked() {
    std::string dir = RegistryDir();
    if (dir.empty())
        return false;
    std::string path = dir + "/" + std::to_string(getpid()) + ".win";
    // No windows means no file, and a file already absent counts as success. The socket stays open
    // for later windows.
    if (g_state.windows.empty())
        return unlink(path.c_str()) == 0 || errno == ENOENT;
    std::string text(kMagic);
    text += "\npid " + std::to_string(getpid());
    text += "\nstart " + std::to_string(ProcessStartTime(getpid()));
    // Fields are separated by single spaces, so names and titles are escaped for the space here
    // and unescaped in ParseRegistryFile.
    text += "\ndisplay " + EscapeBytes(CurrentDisplayName(), " ");
    text += '\n';
    for (const TopWindowEntry& entry : g_state.windows) {
        text += "window " + std::to_string(entry.hwnd) + " " + EscapeBytes(entry.className, " ") +
                " " + EscapeBytes(entry.title, " ") + "\n";
    }
    return WriteFileWhole(path, text, 0600);
}

} // namespace

std::string CurrentDisplayName() {
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (wayland && wayland[0])
        return wayland;
    const char* x11 = std::getenv("DISPLAY");
    if (!x11 || !x11[0])
        return {};
    std::string display = x11;
    size_t colon = display.rfind(':');
    // The search for the dot starts at the last colon, so dots in a host name are left alone:
    // "my.host:0.1" becomes "my.host:0". Without a colon the name is returned unchanged.
    size_t dot = display.find('.', colon == std::string::npos ? 0 : colon);
    if (colon != std::string::npos && dot != std::string::npos)
        display.resize(dot);
    return display;
}

bool RegisterTopWindow(HWND hwnd, std::string_view className, std::string_view title) {
    if (hwnd == 0)
        return false;
    std::lock_guard guard(g_lock);
    AdoptProcessLocked();
    // The socket must exist before the file is written; otherwise another process could find the
    // entry and have nowhere to send its request.
    if (SocketLocked() < 0)
        return false;
    auto found = std::find_if(g_state.windows.begin(), g_state.windows.end(),
                              [&](const TopWindowEntry& entry) { return entry.hwnd == hwnd; });
    if (found == g_state.windows.end()) {
        if (g_state.windows.size() >= kMaxEntriesPerFile)
            return false;
        found = g_state.windows.insert(g_state.windows.end(), TopWindowEntry{});
    }
    found->pid = static_cast<PID>(getpid());
    found->hwnd = hwnd;
    found->className = std::string(className);
    found->title = std::string(title);
    return WriteOwnFileLocked();
}

bool UnregisterTopWindow(HWND hwnd) {
    std::lock_guard guard(g_lock);
    AdoptProcessLocked();
    auto found = std::find_if(g_state.windows.begin(), g_state.windows.end(),
                              [&](const TopWindowEntry& entry) { return entry.hwnd == hwnd; });
    if (found == g_state.windows.end())
        return false;
    g_state.windows.erase(found);
    return WriteOwnFileLocked();
}

void UnregisterAllTopWindows() {
    std::lock_guard guard(g_lock);
    AdoptProcessLocked();
    g_state.windows.clear();
    RemoveOwnFilesLocked();
}

std::vector<TopWindowEntry> QueryTopWindows() {
    std::vector<TopWindowEntry> result;
    std::string dir = RegistryDir();
    if (dir.empty())
        return result;
    DIR* listing = opendir(dir.c_str());
    if (!listing)
        return result;
    std::string display = CurrentDisplayName();
    pid_t self = getpid();
    while (dirent* item = readdir(listing)) {
        std::string_view name = item->d_name;
        pid_t pid = PidOfName(name, ".win");
        pid_t socketPid = PidOfName(name, ".sock");
        // A temporary file of a writer: ".<pid>.win.XXXXXX".
        pid_t tempPid = 0;
        // For ".1234.win.abcdef", 16 characters long, the five from position 5 are ".win." and the
        // eight from position 1 are "1234.win", which gives pid 1234.
        if (name.starts_with('.') && name.size() > 11 &&
            name.substr(name.size() - 11, 5) == ".win.")
            tempPid = PidOfName(name.substr(1, name.size() - 8), ".win");
        pid_t owner = pid ? pid : socketPid ? socketPid : tempPid;
        // Names of no known shape are left untouched, and the caller's own files are neither
        // listed nor removed.
        if (owner == 0 || owner == self)
            continue;
        std::string path = dir + "/" + std::string(name);
        // Sockets and temporary files carry no start time, so they are judged by pid alone and
        // stay while any process has that pid.
        if (!pid) {
            if (!ProcessAlive(owner, 0))
                unlink(path.c_str());
            continue;
        }
        std::string text;
        unsigned long long startTime = 0;
        std::vector<TopWindowEntry> entries;
        bool readable = ReadFileWhole(path, text, kMaxFileBytes) > 0 &&
                        ParseRegistryFile(text, pid, startTime, entries);
        // startTime counts only if the whole file parsed, as a rejected file may have set it
        // before failing. An unreadable file is still removed when its pid is gone.
        if (!ProcessAlive(pid, readable ? startTime : 0)) {
            unlink(path.c_str());
            continue;
        }
        if (!readable)
            continue;
        for (TopWindowEntry& entry : entries) {
            if (entry.display == display)
                result.push_back(std::move(entry));
        }
    }
    closedir(listing);
    return result;
}

namespace {

// True means that the datagram was queued at the owner's socket, not that the window was raised or
// closed. A full queue makes the send fail at once, because the socket does not block.
bool SendRequest(PID pid, HWND hwnd, std::string_view verb) {
    std::string dir = RegistryDir();
    sockaddr_un address{};
    if (pid == 0 || hwnd == 0 || dir.empty() ||
        !SocketAddress(dir, static_cast<pid_t>(pid), address))
        return false;
    int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    std::string message = std::string(verb) + " " + std::to_string(hwnd);
    ssize_t sent = sendto(fd, message.data(), message.size(), MSG_NOSIGNAL,
                          reinterpret_cast<sockaddr*>(&address), sizeof address);
    close(fd);
    return sent == static_cast<ssize_t>(message.size());
}

} // namespace

bool SendRaiseRequest(PID pid, HWND hwnd) {
    return SendRequest(pid, hwnd, "RAISE");
}

bool SendCloseRequest(PID pid, HWND hwnd) {
    return SendRequest(pid, hwnd, "CLOSE");
}

int RaiseRequestFd() {
    std::lock_guard guard(g_lock);
    return SocketLocked();
}

std::vector<WindowRequest> ReadWindowRequests() {
    std::vector<WindowRequest> requests;
    std::lock_guard guard(g_lock);
    AdoptProcessLocked();
    // Reading does not create the socket; until RaiseRequestFd or RegisterTopWindow has made one
    // there is nothing to read.
    if (g_state.socketFd < 0)
        return requests;
    // The bound keeps a busy sender from holding g_lock without end; what is left stays queued for
    // the next call. Interrupted and discarded reads use up a pass too.
    for (size_t count = 0; count < kMaxRequestsPerRead; ++count) {
        char buffer[64];
        // MSG_TRUNC makes recv return the datagram's real length even if it exceeds the buffer,
        // which is how the check below notices a cut message.
        ssize_t got = recv(g_state.socketFd, buffer, sizeof buffer, MSG_DONTWAIT | MSG_TRUNC);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (static_cast<size_t>(got) >= sizeof buffer)
            continue; // cut: not one of ours
        std::string_view message(buffer, static_cast<size_t>(got));
        bool isClose = message.starts_with("CLOSE ");
        unsigned long long hwnd = 0;
        // Both verbs with their space are six characters long, so the number starts at position 6:
        // "CLOSE 42" gives handle 42. Other messages are dropped silently.
        if ((isClose || message.starts_with("RAISE ")) && ParseNumber(message.substr(6), hwnd) &&
            hwnd != 0 && hwnd <= 0xFFFFFFFFull)
            requests.push_back(WindowRequest{isClose, static_cast<HWND>(hwnd)});
    }
    return requests;
}

std::vector<HWND> ReadRaiseRequests() {
    std::vector<HWND> raised;
    for (const WindowRequest& request : ReadWindowRequests())
        if (!request.close)
            raised.push_back(request.hwnd);
    return raised;
}
