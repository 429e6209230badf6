// Xvfb and openbox for one test, and the processes a journey starts.
#include "tests/desktop/x_session.h"

#include "tests/desktop/x_desk.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>

// Starts child processes with fork and execve and uses them to bring up Xvfb and, on request,
// openbox. The server has to come first: it picks the display number and reports it through a
// pipe, and Environment() passes that number to the window manager and to the programs a test
// starts. Each child leads a process group of its own, so Kill() can end it together with what it
// started. A failed step leaves its reason in error_ and ok_ false.
extern char** environ;

Process::Process(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                 const std::string& directory) {
    // With no program to start, pid_ keeps its -1, and Running(), WaitExit() and Kill() all treat
    // that as nothing to do.
    if (argv.empty())
        return;
    std::vector<char*> args, env;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const std::string& e : environment)
        env.push_back(const_cast<char*>(e.c_str()));
    env.push_back(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        // Makes the child the leader of a group numbered like its pid, the group that Kill()
        // addresses as -pid_.
        setpgid(0, 0);
        if (!directory.empty() && chdir(directory.c_str()) != 0)
            _exit(126);
        int null = open("/dev/null", O_RDONLY);
        if (null >= 0)
            dup2(null, 0);
        execve(args[0], args.data(), env.data());
        // Reached only when execve fails. _exit leaves the parent's copied stdio buffers and exit
        // handlers alone, and WaitExit() then reports 127, or 126 for a directory that could not
        // be entered.
        _exit(127);
    }
    pid_ = pid;
}

Process::~Process() {
    Kill();
}

Process::Process(Process&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)), status_(std::move(other.status_)) {}

Process& Process::operator=(Process&& other) noexcept {
    if (this != &other) {
        // The old child must be ended and reaped here, since its pid is lost on the next line.
        Kill();
        pid_ = std::exchange(other.pid_, -1);
        status_ = std::move(other.status_);
    }
    return *this;
}

bool Process::Running() {
    return pid_ > 0 && !WaitExit(0ms);
}

// Polls every 10 ms without blocking; a zero time-out still asks once, which is how Running()
// works. The result is kept because a child can be reaped only once. A child that returns 3 gives
// 3, one ended by SIGTERM (15) gives 143.
std::optional<int> Process::WaitExit(std::chrono::milliseconds timeout) {
    if (status_)
        return status_;
    if (pid_ <= 0)
        return std::nullopt;
    auto until = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        int status = 0;
        pid_t r = waitpid(pid_, &status, WNOHANG);
        if (r == pid_) {
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return status_;
        }
        // An error such as ECHILD means there is no child left to wait for, so -1 is stored and
        // counts as ended.
        if (r < 0 && errno != EINTR) {
            status_ = -1;
            return status_;
        }
        if (std::chrono::steady_clock::now() >= until)
            return std::nullopt;
        std::this_thread::sleep_for(10ms);
    }
}

void Process::Kill() {
    // After reaping, the system may give the pid to another process, so a finished child is not
    // signalled.
    if (pid_ <= 0 || status_)
        return;
    // The process and what it started (its group).
    kill(-pid_, SIGTERM);
    if (!WaitExit(3s)) {
        kill(-pid_, SIGKILL);
        WaitExit(5s);
    }
}

namespace {

const char* const kOpenboxConfig = R"(<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>
  <placement><policy>Smart</policy><center>yes</center></placement>
  <desktops><number>1</number></desktops>
  <margins><top>0</top><bottom>0</bottom><left>0</left><right>0</right></margins>
  <keyboard></keyboard>
  <mouse><dragThreshold>1</dragThreshold><doubleClickTime>500</doubleClickTime></mouse>
</openbox_config>
)";

// Returns a full path because execve does not search PATH. The two standard directories are tried
// last even when PATH lacks them; an empty string means not found.
std::string FindProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    dirs += ":/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= dirs.size()) {
        std::size_t end = dirs.find(':', start);
        if (end == std::string::npos)
            end = dirs.size();
        std::string candidate = dirs.substr(start, end - start) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return {};
}

} // namespace

XSession::XSession(bool windowManager, const std::string& home) {
    ok_ = StartServer() && (!windowManager || StartWindowManager(home));
}

XSession::~XSession() {
    // The window manager is a client of the server, so it goes first.
    windowManager_.Kill();
    server_.Kill();
}

std::vector<std::string> XSession::Environment(const std::vector<std::string>& extra) const {
    // The map holds one value per name, so later steps win: inherited entries, then the fixed
    // ones, then extra.
    std::map<std::string, std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        std::size_t eq = entry.find('=');
        if (eq != std::string::npos)
            env[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    // These two belong to the desktop the test was started from and could lead a child to the
    // wrong display or authority file.
    env.erase("WAYLAND_DISPLAY");
    env.erase("XAUTHORITY");
    env["DISPLAY"] = display_;
    env["QT_QPA_PLATFORM"] = "xcb";
    // The unit suites check for leaks. Here the engine's sound-output modules,
    // unloaded before exit, leave leaks the sanitizer can neither name nor
    // suppress, and it spends seconds rereading the memory map for each frame.
    std::string& asan = env["ASAN_OPTIONS"];
    // Options already set are kept: "a=1" becomes "a=1:detect_leaks=0".
    asan += asan.empty() ? "detect_leaks=0" : ":detect_leaks=0";
    for (const std::string& entry : extra) {
        std::size_t eq = entry.find('=');
        if (eq != std::string::npos)
            env[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    std::vector<std::string> out;
    for (const auto& [name, value] : env)
        out.push_back(name + "=" + value);
    return out;
}

bool XSession::StartServer() {
    std::string xvfb = FindProgram("Xvfb");
    if (xvfb.empty()) {
        error_ = "Xvfb not found";
        return false;
    }
    int fds[2];
    if (pipe(fds) != 0) {
        error_ = "pipe failed";
        return false;
    }
    // The write end is inherited by Xvfb as the -displayfd descriptor.
    fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    server_ = Process({xvfb, "-displayfd", std::to_string(fds[1]), "-screen", "0", "1024x768x24",
                       "-nolisten", "tcp", "-noreset", "+extension", "XTEST"},
                      Environment());
    // The parent's copy of the write end must go, or read() would never see the end of the pipe if
    // Xvfb died.
    close(fds[1]);
    std::string number;
    auto until = std::chrono::steady_clock::now() + 30s;
    while (std::chrono::steady_clock::now() < until) {
        pollfd p{fds[0], POLLIN, 0};
        // The short poll lets the loop notice a dead server and the 30 s limit; the number may
        // arrive in pieces and is complete at its newline.
        if (poll(&p, 1, 100) > 0) {
            char buffer[32];
            ssize_t n = read(fds[0], buffer, sizeof buffer);
            if (n <= 0)
                break;
            number.append(buffer, static_cast<std::size_t>(n));
            if (number.find('\n') != std::string::npos)
                break;
        }
        if (!server_.Running())
            break;
    }
    close(fds[0]);
    // "99\n" becomes "99", and display_ ":99".
    while (!number.empty() && (number.back() == '\n' || number.back() == ' '))
        number.pop_back();
    if (number.empty()) {
        error_ = "Xvfb gave no display number";
        return false;
    }
    display_ = ":" + number;
    return true;
}

bool XSession::StartWindowManager(const std::string& home) {
    std::string openbox = FindProgram("openbox");
    if (openbox.empty()) {
        error_ = "openbox not found";
        return false;
    }
    std::string config = home + "/openbox-rc.xml";
    std::filesystem::create_directories(home);
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // openbox reads it.
    std::ofstream(config) << kOpenboxConfig;
    windowManager_ = Process({openbox, "--config-file", config}, Environment());
    XDesk desk(display_);
    if (!desk.Ok() || !WaitUntil([&] { return desk.HasWindowManager(); }, 20s)) {
        error_ = "openbox did not start";
        return false;
    }
    return true;
}
