// Detached program start with fork and exec; the exec result comes back
// through a close-on-exec pipe, so a program that cannot run is reported.
#include "platform/shell/launch.h"

#include "platform/dos/drives.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Starts programs in two ways: RunProgramAndWait spawns one and polls for its exit status,
// SpawnDetached forks twice so that the program belongs to nobody here. In the detached way the
// arguments are prepared first, the middle process forks and leaves, and ExecChild cleans up the
// inherited state and reports a failed exec through the pipe. Both consult the shared test log
// before starting anything. The folder functions choose a command with FindOnPath and pass it to
// the detached start.
extern char** environ;

namespace {

std::mutex g_logLock;
std::vector<std::vector<std::string>>* g_launchLog = nullptr;

// Gives the first regular, executable file in PATH order, or an empty string. Empty and relative
// PATH parts are skipped, so the result is an absolute path, as SpawnDetached demands.
std::string FindOnPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string_view rest = path ? path : "/usr/bin:/bin";
    while (true) {
        size_t colon = rest.find(':');
        std::string_view dir = rest.substr(0, colon);
        if (!dir.empty() && dir.front() == '/') {
            std::string candidate = std::string(dir) + "/" + name;
            struct stat info {};
            if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
                access(candidate.c_str(), X_OK) == 0)
                return candidate;
        }
        if (colon == std::string_view::npos)
            return {};
        rest.remove_prefix(colon + 1);
    }
}

// Runs in the forked grandchild: only async-signal-safe calls from here on.
[[noreturn]] void ExecChild(char* const* argv, int reportFd) {
    // Ignored signals and the signal mask survive an exec, so both are reset here; otherwise the
    // program would inherit our choices. The calls that fail, as for SIGKILL, can be ignored.
    struct sigaction defaultAction {};
    defaultAction.sa_handler = SIG_DFL;
    for (int signal = 1; signal < NSIG; ++signal)
        sigaction(signal, &defaultAction, nullptr);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);

    int null = open("/dev/null", O_RDONLY);
    // If stdin was closed, open itself returns descriptor 0, and closing it would undo the
    // redirection.
    if (null >= 0 && null != STDIN_FILENO) {
        dup2(null, STDIN_FILENO);
        close(null);
    }
    // Closes everything from 3 up except the report pipe: with reportFd 5, that is 3 to 4 here and
    // 6 upward below. With reportFd 3 there is nothing in between, and the range 3 to 2 would be
    // invalid.
    if (reportFd > 3)
        close_range(3, static_cast<unsigned>(reportFd) - 1, 0);
    close_range(static_cast<unsigned>(reportFd) + 1, ~0u, 0);

    // Returns only on failure. On success close-on-exec shuts the pipe's write end, and the parent
    // reads end of file instead of an errno.
    execv(argv[0], argv);
    int error = errno;
    ssize_t ignored = write(reportFd, &error, sizeof error);
    (void)ignored;
    _exit(127);
}

} // namespace

bool RunProgramAndWait(const std::string& name, const std::vector<std::string>& arguments,
                       int timeoutMs) {
    std::string program = FindOnPath(name);
    if (program.empty())
        return false;
    std::vector<std::string> words{program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    {
        std::lock_guard guard(g_logLock);
        // Checked after the PATH lookup, so a program that isn't installed gives false even while
        // logging.
        if (g_launchLog) {
            g_launchLog->push_back(words);
            return true;
        }
    }
    // The pointers refer into `words`, which must stay unchanged until the spawn is done.
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    pid_t pid = -1;
    int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return false;
    int status = 0;
    // Polls every 5 ms, testing for the exit before the timeout, so even a timeout of 0 gets one
    // look. `waited` counts the intended sleeps, not clock time; the real wait can be somewhat
    // longer.
    for (int waited = 0;; waited += 5) {
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid)
            return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (done < 0 && errno != EINTR)
            return false;
        if (waited >= timeoutMs) {
            kill(pid, SIGKILL);
            // Collects the killed process, which would otherwise remain as a zombie.
            waitpid(pid, &status, 0);
            return false;
        }
        usleep(5000);
    }
}

// The log stays the caller's and must live until another pointer or null is set.
void SetLaunchLogForTests(std::vector<std::vector<std::string>>* log) {
    std::lock_guard guard(g_logLock);
    g_launchLog = log;
}

bool SpawnDetached(const std::vector<std::string>& argv) {
    if (argv.empty() || argv[0].empty() || argv[0].front() != '/')
        return false;
    {
        std::lock_guard guard(g_logLock);
        if (g_launchLog) {
            g_launchLog->push_back(argv);
            return true;
        }
    }
    // Built before the fork: in a process with several threads, the child may not allocate memory,
    // since another thread could have held the allocator's lock.
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);

    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0)
        return false;
    // Keep the pipe clear of the standard descriptors the child resets.
    for (int& fd : report) {
        if (fd > STDERR_FILENO)
            continue;
        // Takes the lowest free descriptor from 3 up. A failed move leaves -1, which the check
        // after the loop catches and cleans up.
        int moved = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
        close(fd);
        fd = moved;
    }
    if (report[0] < 0 || report[1] < 0) {
        for (int fd : report)
            if (fd >= 0)
                close(fd);
        return false;
    }
    pid_t child = fork();
    if (child < 0) {
        close(report[0]);
        close(report[1]);
        return false;
    }
    if (child == 0) {
        // The middle process only starts the program and leaves, so the
        // program is adopted by init and never waits as our zombie.
        close(report[0]);
        setsid();
        pid_t grandchild = fork();
        if (grandchild == 0)
            ExecChild(args.data(), report[1]);
        _exit(grandchild < 0 ? 1 : 0);
    }
    // Our copy of the write end must go before the read below, or end of file would never arrive.
    close(report[1]);
    int status = 0;
    pid_t waited;
    do {
        waited = waitpid(child, &status, 0);
    } while (waited < 0 && errno == EINTR);
    // Someone else may reap our children (ECHILD); the pipe still tells.
    bool middleOk = waited < 0 || (WIFEXITED(status) && WEXITSTATUS(status) == 0);

    int error = 0;
    ssize_t got;
    do {
        got = read(report[0], &error, sizeof error);
    } while (got < 0 && errno == EINTR);
    close(report[0]);
    // Zero bytes read means the exec succeeded, while a failed exec sends its errno. If the second
    // fork failed, the pipe is empty as well, which is why the middle process's exit status also
    // counts.
    return middleOk && got == 0;
}

std::vector<std::string> FileManagerArgv(const std::string& hostFolder) {
    std::string program = FindOnPath("xdg-open");
    if (!program.empty())
        return {program, hostFolder};
    program = FindOnPath("gio");
    if (!program.empty())
        return {program, "open", hostFolder};
    return {};
}

BOOL OpenFolderInFileManager(PCSZ os2Path) {
    std::string hostPath;
    if (!os2Path || PathToHost(os2Path, hostPath) != NO_ERROR)
        return FALSE;
    struct stat info {};
    if (stat(hostPath.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return FALSE;
    std::vector<std::string> argv = FileManagerArgv(hostPath);
    return !argv.empty() && SpawnDetached(argv) ? TRUE : FALSE;
}
