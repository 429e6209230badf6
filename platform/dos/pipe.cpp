// Named pipes as SOCK_SEQPACKET Unix sockets: the client transaction
// (DosCallNPipe) and a single-instance server. Every wait is cut into slices
// of the layer's clock, so a test clock shortens the timeouts.
#include "platform/dos/pipe.h"
#include "platform/dos/unique_fd.h"

#include "platform/dos/clock.h"
#include "platform/dos/runtime_dir.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// A pipe name becomes a socket file in a private runtime directory, and a failed name travels as
// an empty path until the address is filled. The server creates a pipe, then loops over connect,
// read, write and disconnect, holding one client at a time, until it closes the handle. A client
// transaction connects, sends one message and waits for one answer under a single deadline.
// Handles lead through a locked table to shared server objects, so a call that waits keeps its
// object alive while another thread closes the pipe.
constexpr ULONG waitForever = 0xFFFFFFFFu;
// Timeout of a transaction given as 0, as OS/2's default for a pipe.
constexpr ULONG defaultTimeoutMs = 50;

// The last checked directory is remembered, so that a client transaction
// costs no extra system calls (a changed XDG_RUNTIME_DIR is checked afresh);
// servers check every time.
std::string PipeDirectory(bool trustLastCheck) {
    // One mutex covers both the comparison and the check, since several threads may start
    // transactions at once.
    static std::mutex lock;
    static std::string checkedBase;
    std::string base = RuntimeDirectoryPath();
    std::lock_guard guard(lock);
    if (trustLastCheck && base == checkedBase)
        return base + "/pipe";
    if (!RuntimeDirectoryProblem("pipe").empty())
        return "";
    // Stored only after the check passes, so a base that has never passed is checked at every
    // call.
    checkedBase = base;
    return base + "/pipe";
}

// Returns false for an empty path, which is how a name refused by SocketPathOf reaches the
// callers, and for one that leaves no room for the terminating null. With a 108-byte sun_path the
// longest accepted path has 107 characters.
bool FillAddress(const std::string& path, sockaddr_un& address) {
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// Turns a relative timeout into a clock time that several waits can share. At clock 1000 a timeout
// of 200 gives 1200, 0 gives 1050, and waitForever gives UINT64_MAX, which PollUntil takes as no
// deadline.
std::uint64_t DeadlineOf(ULONG timeoutMs) {
    if (timeoutMs == waitForever)
        return UINT64_MAX;
    return ClockNowMs() + (timeoutMs == 0 ? defaultTimeoutMs : timeoutMs);
}

// Polls fd for events until the clock deadline, in slices of the clock;
// wakeFd (when >= 0) ends the wait early. Returns the revents of fd, 0 at
// the deadline, -1 when woken.
int PollUntil(int fd, short events, std::uint64_t deadline, int wakeFd = -1) {
    for (;;) {
        std::uint64_t now = ClockNowMs();
        if (now >= deadline)
            return 0;
        int slice = deadline == UINT64_MAX ? 1000 : ClockRealSliceMs(deadline - now);
        pollfd fds[2] = {{fd, events, 0}, {wakeFd, POLLIN, 0}};
        // The lower bound of 1 keeps poll from spinning on a slice of 0 or blocking without end on
        // a negative one. A slice that runs out, or a signal, just leads to another round.
        int ready = poll(fds, wakeFd >= 0 ? 2 : 1, std::max(slice, 1));
        // POLLERR is positive, so callers go on to their accept, send or recv and report the error
        // from there.
        if (ready < 0 && errno != EINTR)
            return POLLERR;
        // Looked at before fd, so a closed pipe wins over a client or message that arrives at the
        // same moment.
        if (wakeFd >= 0 && (fds[1].revents & POLLIN))
            return -1;
        if (ready > 0 && fds[0].revents)
            return fds[0].revents;
    }
}

// ---- Server pipes ----

struct ServerPipe {
    // The path is kept so that DosClose can remove the socket file.
    std::string path;
    UniqueFd listener;
    UniqueFd wake;   // eventfd; DosClose makes it readable
    std::mutex lock; // guards client
    UniqueFd client;
    // Used by DosRead only; DosConnectNPipe takes its own timeout.
    ULONG timeoutMs{0};
};

struct PipeTable {
    std::mutex lock;
    std::map<HPIPE, std::shared_ptr<ServerPipe>> pipes;
    // Counts upward from 1; DosClose does not give a number back.
    HPIPE next{1};
};

PipeTable& Pipes() {
    static PipeTable table;
    return table;
}

// Returns a shared copy, so the table lock is free again before the caller starts to wait. Null
// means the handle is not open.
std::shared_ptr<ServerPipe> FindPipe(HPIPE handle) {
    PipeTable& table = Pipes();
    std::lock_guard guard(table.lock);
    auto found = table.pipes.find(handle);
    return found == table.pipes.end() ? nullptr : found->second;
}

// True when a server listens on the socket path (a probe connection that is
// accepted or queued).
bool IsServerAlive(const sockaddr_un& address) {
    UniqueFd probe(socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (probe.fd < 0)
        return false;
    if (connect(probe.fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
        return true;
    // EAGAIN means that the backlog is full, which takes a listening server, so a busy server
    // counts as alive. A stale socket file gives ECONNREFUSED and counts as dead.
    return errno == EAGAIN || errno == EINPROGRESS;
}

// Maps a pipe name to its socket path, or to an empty string when it is refused. The prefix
// matches in either case and with either slash, so "/pipe/Jobs" gives the file "Jobs" in the pipe
// directory; the name itself keeps its case.
std::string SocketPathOf(std::string_view pipeName, bool trustLastCheck) {
    constexpr std::string_view prefix = "\\PIPE\\";
    if (pipeName.size() <= prefix.size())
        return "";
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char c = pipeName[i];
        char want = prefix[i];
        if (want == '\\' ? (c != '\\' && c != '/')
                         : (std::toupper(static_cast<unsigned char>(c)) != want))
            return "";
    }
    std::string_view name = pipeName.substr(prefix.size());
    // A separator or a dot name could lead out of the pipe directory, and an embedded null would
    // cut the path short once it is used as a C string.
    if (name == "." || name == ".." || name.find_first_of("\\/") != std::string_view::npos ||
        name.find('\0') != std::string_view::npos)
        return "";
    std::string directory = PipeDirectory(trustLastCheck);
    if (directory.empty())
        return "";
    std::string path = directory + "/" + std::string(name);
    if (path.size() >= sizeof(sockaddr_un::sun_path))
        return "";
    return path;
}

} // namespace

std::string PipeDirectoryProblem() {
    return RuntimeDirectoryProblem("pipe");
}

std::string PipeSocketPath(std::string_view pipeName) {
    return SocketPathOf(pipeName, false);
}

APIRET DosCallNPipe(PCSZ pipeName, PVOID in, ULONG inSize, PVOID out, ULONG outSize,
                    PULONG bytesRead, ULONG timeoutMs) {
    if (!pipeName || !bytesRead || (!in && inSize) || (!out && outSize))
        return ERROR_INVALID_PARAMETER;
    *bytesRead = 0;
    sockaddr_un address;
    if (!FillAddress(SocketPathOf(pipeName, true), address))
        return ERROR_PATH_NOT_FOUND;
    std::uint64_t deadline = DeadlineOf(timeoutMs);
    UniqueFd socketFd;
    // Connect; a full backlog (the single instance busy with a queue of
    // callers) is waited out until the deadline.
    for (;;) {
        // Every try gets a fresh non-blocking socket, so a full backlog shows up as EAGAIN instead
        // of blocking past the deadline.
        socketFd.Reset(socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
        if (socketFd.fd < 0)
            return ERROR_TOO_MANY_OPEN_FILES;
        if (connect(socketFd.fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
            break;
        // ENOENT means no socket file, ECONNREFUSED a file with nobody listening; to the caller
        // both mean that the pipe does not exist.
        if (errno == ENOENT || errno == ECONNREFUSED)
            return ERROR_FILE_NOT_FOUND;
        if (errno == ENOTDIR)
            return ERROR_PATH_NOT_FOUND;
        if (errno != EAGAIN)
            return ERROR_ACCESS_DENIED;
        std::uint64_t now = ClockNowMs();
        if (now >= deadline)
            return ERROR_INTERRUPT;
        // Waits in steps of 1 ms, because poll cannot report that a place in another socket's
        // backlog is free. The minimum keeps the last step from passing the deadline.
        ClockWaitUntil(std::min(deadline, now + 1), nullptr);
    }
    ssize_t sent = send(socketFd.fd, in, inSize, MSG_NOSIGNAL);
    if (sent < 0 && errno == EAGAIN) {
        if (PollUntil(socketFd.fd, POLLOUT, deadline) == 0)
            return ERROR_INTERRUPT;
        sent = send(socketFd.fd, in, inSize, MSG_NOSIGNAL);
    }
    // A SOCK_SEQPACKET message is sent whole or not at all, so any other count is a failure.
    if (sent != static_cast<ssize_t>(inSize))
        return ERROR_BROKEN_PIPE;
    // The server is busy until it reads our message and answers.
    int readable = PollUntil(socketFd.fd, POLLIN, deadline);
    if (readable == 0)
        return ERROR_INTERRUPT;
    // MSG_TRUNC makes recv return the full message length even when the buffer is smaller. A
    // 300-byte answer to a 100-byte buffer gives length 300, *bytesRead 100 and ERROR_MORE_DATA;
    // the other 200 bytes are dropped with the message.
    ssize_t length = recv(socketFd.fd, out, outSize, MSG_TRUNC | MSG_DONTWAIT);
    // An empty message and a close without reply both read as 0 bytes.
    if (length <= 0)
        return ERROR_BROKEN_PIPE;
    if (static_cast<std::size_t>(length) > outSize) {
        *bytesRead = outSize;
        return ERROR_MORE_DATA;
    }
    *bytesRead = static_cast<ULONG>(length);
    return NO_ERROR;
}

// Probes about every 10 ms until a server answers. The probe comes before the deadline test, so at
// least one is made whatever the timeout.
APIRET DosWaitNPipe(PCSZ pipeName, ULONG timeoutMs) {
    sockaddr_un address;
    if (!pipeName || !FillAddress(SocketPathOf(pipeName, true), address))
        return ERROR_PATH_NOT_FOUND;
    std::uint64_t deadline = DeadlineOf(timeoutMs);
    for (;;) {
        if (IsServerAlive(address))
            return NO_ERROR;
        std::uint64_t now = ClockNowMs();
        if (now >= deadline)
            return ERROR_INTERRUPT;
        ClockWaitUntil(std::min(deadline, now + 10), nullptr);
    }
}

APIRET DosCreateNPipe(PCSZ pipeName, PHPIPE pipe, ULONG /*openMode*/, ULONG /*pipeMode*/,
                      ULONG /*outBufferSize*/, ULONG /*inBufferSize*/, ULONG timeoutMs) {
    if (!pipeName || !pipe)
        return ERROR_INVALID_PARAMETER;
    auto server = std::make_shared<ServerPipe>();
    server->path = PipeSocketPath(pipeName);
    server->timeoutMs = timeoutMs;
    sockaddr_un address;
    if (!FillAddress(server->path, address))
        return ERROR_PATH_NOT_FOUND;
    server->listener.Reset(socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    server->wake.Reset(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (server->listener.fd < 0 || server->wake.fd < 0)
        return ERROR_TOO_MANY_OPEN_FILES;
    auto bindSocket = [&] {
        return bind(server->listener.fd, reinterpret_cast<const sockaddr*>(&address),
                    sizeof address) == 0;
    };
    // bind fails with EADDRINUSE whenever the file exists, even if its server has died, so the
    // steps below tell a live pipe from a leftover.
    if (!bindSocket()) {
        if (errno != EADDRINUSE)
            return ERROR_ACCESS_DENIED;
        struct stat info {};
        // Only a socket may be removed below; lstat does not follow a symbolic link, so a link is
        // refused as well.
        if (lstat(server->path.c_str(), &info) != 0 || !S_ISSOCK(info.st_mode))
            return ERROR_ACCESS_DENIED;
        if (IsServerAlive(address))
            return ERROR_PIPE_BUSY;
        unlink(server->path.c_str()); // left by a server that is gone
        // A second failure is reported as busy, as another server may have bound the path between
        // unlink and bind.
        if (!bindSocket())
            return ERROR_PIPE_BUSY;
    }
    // Comes before listen: until then connections are refused, so no client gets in under the
    // wider mode that bind may have left.
    chmod(server->path.c_str(), 0600);
    if (listen(server->listener.fd, 16) != 0) {
        // The pipe is not in the table yet, so DosClose could not remove the file.
        unlink(server->path.c_str());
        return ERROR_ACCESS_DENIED;
    }
    PipeTable& table = Pipes();
    // The handle is given out only once the socket listens, so a failed creation leaves no table
    // entry.
    std::lock_guard guard(table.lock);
    *pipe = table.next++;
    table.pipes[*pipe] = std::move(server);
    return NO_ERROR;
}

APIRET DosConnectNPipe(HPIPE pipe, ULONG timeoutMs) {
    std::shared_ptr<ServerPipe> server = FindPipe(pipe);
    if (!server)
        return ERROR_INVALID_HANDLE;
    {
        std::lock_guard guard(server->lock);
        // A client that is still connected is kept; DosDisConnectNPipe must drop it before the
        // next one can be taken.
        if (server->client.fd >= 0)
            return NO_ERROR;
    }
    // Unlike DeadlineOf, a timeout of 0 stays 0 here: PollUntil returns at once and accept4 is
    // tried a single time.
    std::uint64_t deadline = timeoutMs == waitForever ? UINT64_MAX : ClockNowMs() + timeoutMs;
    for (;;) {
        int ready = PollUntil(server->listener.fd, POLLIN, deadline, server->wake.fd);
        if (ready < 0)
            return ERROR_INTERRUPT; // DosClose
        // At the deadline a client already waiting is still taken.
        int client = accept4(server->listener.fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) {
            // These three errors mean that no client was there after all, for example because it
            // gave up while queued, so the wait goes on while time is left.
            if (errno != EAGAIN && errno != EINTR && errno != ECONNABORTED)
                return ERROR_PIPE_NOT_CONNECTED;
            if (ready == 0)
                return ERROR_INTERRUPT;
            continue;
        }
        std::lock_guard guard(server->lock);
        server->client.Reset(client);
        return NO_ERROR;
    }
}

APIRET DosRead(HPIPE pipe, PVOID buffer, ULONG size, PULONG bytesRead) {
    if (!bytesRead || (!buffer && size))
        return ERROR_INVALID_PARAMETER;
    *bytesRead = 0;
    std::shared_ptr<ServerPipe> server = FindPipe(pipe);
    if (!server)
        return ERROR_INVALID_HANDLE;
    // The lock covers only the copying of the descriptor, so a read that waits for a message does
    // not hold up DosWrite.
    int client;
    {
        std::lock_guard guard(server->lock);
        client = server->client.fd;
    }
    if (client < 0)
        return ERROR_PIPE_NOT_CONNECTED;
    // Both 0 and waitForever at creation mean a read without time limit; otherwise each read gets
    // the full timeout afresh.
    std::uint64_t deadline = server->timeoutMs == 0 || server->timeoutMs == waitForever
                                 ? UINT64_MAX
                                 : ClockNowMs() + server->timeoutMs;
    // Tried before polling, so a message already queued needs no wait. accept4 left the client
    // socket blocking, hence MSG_DONTWAIT.
    ssize_t length = recv(client, buffer, size, MSG_TRUNC | MSG_DONTWAIT);
    if (length < 0 && errno == EAGAIN) {
        int ready = PollUntil(client, POLLIN, deadline, server->wake.fd);
        if (ready == 0)
            return ERROR_TIMEOUT;
        if (ready < 0)
            return ERROR_INTERRUPT;
        length = recv(client, buffer, size, MSG_TRUNC | MSG_DONTWAIT);
    }
    if (length <= 0)
        return ERROR_BROKEN_PIPE;
    if (static_cast<std::size_t>(length) > size) {
        *bytesRead = size;
        return ERROR_MORE_DATA;
    }
    *bytesRead = static_cast<ULONG>(length);
    return NO_ERROR;
}

APIRET DosWrite(HPIPE pipe, const void* buffer, ULONG size, PULONG bytesWritten) {
    if (!bytesWritten || (!buffer && size))
        return ERROR_INVALID_PARAMETER;
    *bytesWritten = 0;
    std::shared_ptr<ServerPipe> server = FindPipe(pipe);
    if (!server)
        return ERROR_INVALID_HANDLE;
    std::lock_guard guard(server->lock);
    if (server->client.fd < 0)
        return ERROR_PIPE_NOT_CONNECTED;
    // MSG_NOSIGNAL turns a write to a departed client into an error return instead of a SIGPIPE,
    // which would by default end the process.
    ssize_t written = send(server->client.fd, buffer, size, MSG_NOSIGNAL);
    // EMSGSIZE means that the message is too large to be sent in one piece, which is the caller's
    // argument and not a lost client.
    if (written < 0)
        return errno == EMSGSIZE ? ERROR_INVALID_PARAMETER : ERROR_BROKEN_PIPE;
    *bytesWritten = static_cast<ULONG>(written);
    return NO_ERROR;
}

// Ends the current exchange and keeps the listener, so queued callers stay queued for the next
// DosConnectNPipe. Without a client it still succeeds.
APIRET DosDisConnectNPipe(HPIPE pipe) {
    std::shared_ptr<ServerPipe> server = FindPipe(pipe);
    if (!server)
        return ERROR_INVALID_HANDLE;
    std::lock_guard guard(server->lock);
    server->client.Reset();
    return NO_ERROR;
}

APIRET DosClose(HPIPE pipe) {
    std::shared_ptr<ServerPipe> server;
    {
        PipeTable& table = Pipes();
        std::lock_guard guard(table.lock);
        auto found = table.pipes.find(pipe);
        if (found == table.pipes.end())
            return ERROR_INVALID_HANDLE;
        // Leaving the table first makes new calls fail with ERROR_INVALID_HANDLE, while this
        // reference keeps the path and the eventfd usable below.
        server = std::move(found->second);
        table.pipes.erase(found);
    }
    unlink(server->path.c_str());
    // An eventfd takes an 8-byte count. Nothing reads it back, so it stays readable and wakes
    // every waiting call, not just the first.
    std::uint64_t one = 1;
    [[maybe_unused]] ssize_t ignored = write(server->wake.fd, &one, sizeof one);
    // The descriptors close when the last waiting call lets go of the pipe.
    return NO_ERROR;
}
