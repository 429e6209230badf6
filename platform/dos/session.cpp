// Sessions as child processes. They are forked by one long-lived spawner
// thread: the child's parent-death signal fires when the thread that forked
// it ends, so forking from a short-lived caller thread would end the child
// with that thread. Exec failures come back through a close-on-exec pipe, so
// a program that cannot run fails before DosStartSession returns.
#include "platform/dos/session.h"

#include "platform/dos/drives.h"
#include "platform/dos/internal.h"
#include "platform/dos/text_copy.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <string>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Starts programs as child processes, keeps their pids under session ids, and ends or reaps them.
// DosStartSession resolves the program, queues a SpawnRequest and sleeps until the spawner thread
// has forked the child and learned whether exec worked. Table() holds what the threads share, the
// request queue and the id-to-pid map, under one lock. A pid can be reaped just once, so the code
// that reaps a mapped pid also takes it out of the map, or has done so before.
extern char** environ;

namespace {

// Real time a stopped session gets between SIGTERM and SIGKILL. Real, not
// layer time: a stepped test clock must not keep a child alive.
constexpr auto stopGrace = std::chrono::milliseconds(2000);

// Lives on the stack of the waiting DosStartSession, so the spawner must not touch it once done is
// set and the lock released. pid stays -1 on failure, and error then holds the errno.
struct SpawnRequest {
    std::string program;
    std::vector<std::string> arguments; // argv[0] included
    std::vector<std::string> environment;
    bool inheritEnvironment{true};
    std::string directory;
    // Filled by the spawner.
    bool done{false};
    int error{0};
    pid_t pid{-1};
};

struct SessionTable {
    std::mutex lock;
    // Wakes both the spawner for new work and callers for finished requests, so it needs
    // notify_all and a condition per waiter.
    std::condition_variable changed;
    std::deque<SpawnRequest*> queue;
    bool spawnerRunning{false};
    std::map<ULONG, pid_t> sessions;
    ULONG nextId{1};
};

SessionTable& Table() {
    static SessionTable* table = new SessionTable; // the spawner uses it until exit
    return *table;
}

// Runs in the child between fork and exec: async-signal-safe calls only.
[[noreturn]] void RunChild(const SpawnRequest& request, char* const* argv, char* const* envp,
                           int errorPipe, pid_t parent) {
    // The mask survives fork and exec, and the spawner blocks all signals: without this reset the
    // program could not receive SIGTERM.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    // A new session makes the child leader of a process group whose number is its pid, which
    // kill(-pid) in EndProcesses relies on.
    setsid();
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // A parent that died before prctl took effect sends no signal; the changed parent pid shows
    // that case.
    if (getppid() != parent)
        _exit(127); // the parent is already gone
    int null = open("/dev/null", O_RDWR);
    if (null >= 0) {
        dup2(null, STDIN_FILENO);
        dup2(null, STDOUT_FILENO);
        if (null > STDERR_FILENO)
            close(null);
    }
#ifdef SYS_close_range
    // Marks descriptors from 3 up close-on-exec instead of closing them, so errorPipe still works
    // if execve fails.
    syscall(SYS_close_range, 3u, ~0u, 4u /* CLOSE_RANGE_CLOEXEC */);
#endif
    if (!request.directory.empty() && chdir(request.directory.c_str()) != 0) {
        // The layer's directory is gone: run in the inherited one.
    }
    execve(request.program.c_str(), argv, envp);
    int error = errno;
    [[maybe_unused]] ssize_t ignored = write(errorPipe, &error, sizeof error);
    _exit(127);
}

// The pointer arrays are built before fork, since allocating in the child could block on a heap
// lock another thread held at that moment. They point into request's strings, which must not
// change until exec.
void Spawn(SpawnRequest& request) {
    std::vector<char*> argv;
    for (std::string& argument : request.arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    if (request.inheritEnvironment) {
        for (char** entry = environ; entry && *entry; ++entry)
            envp.push_back(*entry);
    } else {
        for (std::string& entry : request.environment)
            envp.push_back(entry.data());
    }
    envp.push_back(nullptr);
    int errorPipe[2];
    if (pipe2(errorPipe, O_CLOEXEC) != 0) {
        request.error = errno;
        return;
    }
    pid_t parent = getpid();
    pid_t pid = fork();
    if (pid == 0)
        RunChild(request, argv.data(), envp.data(), errorPipe[1], parent);
    // While this write end stayed open, the read below would never see end of file.
    close(errorPipe[1]);
    if (pid < 0) {
        request.error = errno;
        close(errorPipe[0]);
        return;
    }
    int error = 0;
    ssize_t got;
    do
        got = read(errorPipe[0], &error, sizeof error);
    while (got < 0 && errno == EINTR);
    close(errorPipe[0]);
    // A successful exec closes the child's end and read returns 0; a full int is the errno of a
    // failed one, and that child is reaped here because its pid goes no further.
    if (got == sizeof error) {
        waitpid(pid, nullptr, 0);
        request.error = error;
        return;
    }
    request.pid = pid;
}

void SpawnerMain() {
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, nullptr); // signals belong to other threads
    SessionTable& table = Table();
    std::unique_lock guard(table.lock);
    for (;;) {
        table.changed.wait(guard, [&] { return !table.queue.empty(); });
        SpawnRequest* request = table.queue.front();
        table.queue.pop_front();
        guard.unlock();
        Spawn(*request);
        guard.lock();
        request->done = true;
        table.changed.notify_all();
    }
}

// Parameters split at spaces; double quotes group a parameter with spaces.
std::vector<std::string> SplitParameters(const char* text) {
    std::vector<std::string> parts;
    if (!text)
        return parts;
    std::string current;
    // started tells an empty quoted parameter from no parameter: a "b c" "" gives a, b c and an
    // empty one, while x"y z" gives xy z. An unclosed quote runs to the end of the text.
    bool inQuotes = false, started = false;
    for (const char* c = text; *c; ++c) {
        if (*c == '"') {
            inQuotes = !inQuotes;
            started = true;
        } else if ((*c == ' ' || *c == '\t') && !inQuotes) {
            if (started)
                parts.push_back(current);
            current.clear();
            started = false;
        } else {
            current += *c;
            started = true;
        }
    }
    if (started)
        parts.push_back(current);
    return parts;
}

// Also gets the errno of a failed pipe2 or fork, such as EAGAIN when the process limit is reached.
APIRET ExecErrorToApiret(int error) {
    switch (error) {
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case ENOEXEC:
    case ELIBBAD:
    case ETXTBSY: return ERROR_BAD_EXE_FORMAT;
    case ENOMEM:
    case EAGAIN: return ERROR_NOT_ENOUGH_MEMORY;
    default: return ERROR_ACCESS_DENIED;
    }
}

void ReportFailedObject(const STARTDATA* startData) {
    CopyTextCut(startData->PgmName ? startData->PgmName : "", startData->ObjectBuffer,
                startData->ObjectBuffLen);
}

// Reaps as it asks, so it answers true once per process; later calls get -1 from waitpid and
// answer false. Callers must drop the pid on true.
bool HasEnded(pid_t pid) {
    return waitpid(pid, nullptr, WNOHANG) == pid;
}

// Ends and reaps the processes: SIGTERM to each session's process group,
// SIGKILL to whatever still runs after the grace.
void EndProcesses(const std::vector<pid_t>& pids) {
    std::vector<pid_t> running;
    for (pid_t pid : pids) {
        if (HasEnded(pid))
            continue;
        if (kill(-pid, SIGTERM) != 0)
            kill(pid, SIGTERM);
        running.push_back(pid);
    }
    // One deadline for the whole list: ten stubborn sessions still take about 2 seconds together,
    // not 20.
    auto deadline = std::chrono::steady_clock::now() + stopGrace;
    while (!running.empty() && std::chrono::steady_clock::now() < deadline) {
        std::erase_if(running, HasEnded);
        if (!running.empty())
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    for (pid_t pid : running) {
        if (kill(-pid, SIGKILL) != 0)
            kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
}

} // namespace

APIRET DosStartSession(const STARTDATA* startData, PULONG sessionId, PPID processId) {
    if (!startData || !startData->PgmName || !sessionId || !processId)
        return ERROR_INVALID_PARAMETER;
    SpawnRequest request;
    ResolvedPath resolved;
    APIRET rc = ResolveOs2Path(startData->PgmName, resolved);
    if (rc == ERROR_INVALID_NAME)
        rc = ERROR_FILE_NOT_FOUND;
    struct stat info {};
    if (rc == NO_ERROR) {
        request.program = HostPathOf(resolved);
        if (stat(request.program.c_str(), &info) != 0)
            rc = ErrnoToApiret(errno, request.program);
        else if (!S_ISREG(info.st_mode))
            rc = ERROR_ACCESS_DENIED;
    }
    if (rc != NO_ERROR) {
        ReportFailedObject(startData);
        return rc;
    }
    request.arguments.push_back(request.program);
    for (std::string& parameter : SplitParameters(startData->PgmInputs))
        request.arguments.push_back(std::move(parameter));
    if (startData->Environment) {
        request.inheritEnvironment = false;
        // The block is a run of NUL-ended strings closed by an empty one: A=1, NUL, B=2, NUL, NUL
        // gives two entries.
        for (const char* entry = startData->Environment; *entry; entry += std::strlen(entry) + 1)
            request.environment.emplace_back(entry);
    }
    PathToHost(".", request.directory);

    SessionTable& table = Table();
    std::unique_lock guard(table.lock);
    if (!table.spawnerRunning) {
        std::thread(SpawnerMain).detach();
        table.spawnerRunning = true;
    }
    // Each start reaps sessions that ended meanwhile, so zombies do not pile up when nobody asks
    // about them.
    std::erase_if(table.sessions, [](const auto& entry) { return HasEnded(entry.second); });
    table.queue.push_back(&request);
    table.changed.notify_all();
    table.changed.wait(guard, [&] { return request.done; });
    if (request.pid < 0) {
        ReportFailedObject(startData);
        return ExecErrorToApiret(request.error);
    }
    ULONG id = table.nextId++;
    table.sessions[id] = request.pid;
    *sessionId = id;
    *processId = static_cast<PID>(request.pid);
    return NO_ERROR;
}

APIRET DosSetSession(ULONG sessionId, const STATUSDATA* statusData) {
    if (!statusData)
        return ERROR_INVALID_PARAMETER;
    SessionTable& table = Table();
    std::lock_guard guard(table.lock);
    return table.sessions.count(sessionId) ? NO_ERROR : ERROR_SMG_INVALID_SESSION_ID;
}

// Lookup, reaping and erasing share one lock hold, so just one of several callers gets TRUE for an
// ended session.
BOOL SessionHasEnded(ULONG sessionId) {
    SessionTable& table = Table();
    std::lock_guard guard(table.lock);
    auto found = table.sessions.find(sessionId);
    if (found == table.sessions.end() || !HasEnded(found->second))
        return FALSE;
    table.sessions.erase(found);
    return TRUE;
}

APIRET DosStopSession(ULONG scope, ULONG sessionId) {
    std::vector<pid_t> pids;
    {
        SessionTable& table = Table();
        std::lock_guard guard(table.lock);
        if (scope == STOP_SESSION_ALL) {
            for (const auto& [id, pid] : table.sessions)
                pids.push_back(pid);
            table.sessions.clear();
        } else {
            auto found = table.sessions.find(sessionId);
            if (found == table.sessions.end())
                return ERROR_SMG_INVALID_SESSION_ID;
            pids.push_back(found->second);
            table.sessions.erase(found);
        }
    }
    // Runs without the lock, as it can take the whole grace. The ids are already out of the table,
    // so no other call here can reap these pids, and they cannot be reused while the signals are
    // sent.
    EndProcesses(pids);
    return NO_ERROR;
}
