// Child process handling for the engine tests.
#include "tests/vorn/engine_process.h"

#include "platform/dos/clock.h"
#include "platform/dos/pipe.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <string_view>
#include <sys/wait.h>

extern char** environ;

// The check matters: kill with -1 would signal every process it may, and with 0 the test's own
// group. waitpid then reaps the child, so no zombie stays.
EngineProcess::~EngineProcess() {
    if (pid > 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
}

bool SpawnEngine(EngineProcess& engine, const std::vector<std::string>& arguments,
                 const std::vector<std::string>& environment, const std::string& stderrPath) {
    // argv points into these strings, so the list must be complete before the pointers are taken.
    // The same holds for variables and envp.
    std::vector<std::string> words{VORN_EXE_PATH};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    std::vector<std::string> variables = environment;
    for (char** entry = environ; *entry; ++entry) {
        std::string_view variable(*entry);
        // The name keeps its "=", so "PATH=" does not match a variable like "PATHS=". Given
        // variables replace inherited ones.
        std::string_view name = variable.substr(0, variable.find('=') + 1);
        bool replaced = false;
        for (const std::string& own : environment)
            replaced = replaced || own.compare(0, name.size(), name) == 0;
        if (!replaced)
            variables.emplace_back(variable);
    }
    std::vector<char*> envp;
    for (std::string& variable : variables)
        envp.push_back(variable.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!stderrPath.empty())
        posix_spawn_file_actions_addopen(&actions, 2, stderrPath.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int result =
        posix_spawn(&engine.pid, VORN_EXE_PATH, &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (result != 0) {
        // After a failed spawn the pid's content is unspecified, and the destructor must not use
        // it.
        engine.pid = -1;
        return false;
    }
    return true;
}

// Running is not enough: the engine counts as started once it answers on its pipe.
bool StartEngine(EngineProcess& engine, const std::vector<std::string>& arguments,
                 const std::vector<std::string>& environment) {
    return SpawnEngine(engine, arguments, environment) &&
           WaitForReply(
               "*status volume", [](const std::string& reply) { return !reply.empty(); }, 10000);
}

std::string Send(std::string_view command, APIRET* rc, ULONG timeoutMs) {
    char reply[2048];
    ULONG length = 0;
    APIRET result =
        DosCallNPipe("\\PIPE\\VORNMP3", const_cast<char*>(command.data()),
                     static_cast<ULONG>(command.size()), reply, sizeof reply, &length, timeoutMs);
    if (rc)
        *rc = result;
    // A reply longer than the buffer is returned as far as it fits. Other errors give "", which
    // only rc tells from an empty reply.
    return result == NO_ERROR || result == ERROR_MORE_DATA ? std::string(reply, length) : "";
}

int WaitForExit(EngineProcess& engine, int timeoutMs) {
    if (engine.pid <= 0)
        return -1;
    int status = 0;
    // WNOHANG makes waitpid return 0 while the child runs, so it can be polled. On a timeout the
    // pid is kept, and the destructor still kills the child.
    bool ended =
        WaitUntil([&] { return waitpid(engine.pid, &status, WNOHANG) == engine.pid; }, timeoutMs);
    if (!ended)
        return -1;
    // The child is reaped and its number may be reused, so it must not be signalled again.
    engine.pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool WaitUntil(const std::function<bool()>& predicate, int timeoutMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // Tested before the deadline, so even a timeout of 0 gives one try.
        if (predicate())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        DosSleep(20);
    }
}

bool WaitForReply(std::string_view command, const std::function<bool(const std::string&)>& ok,
                  int timeoutMs) {
    // A failed call also reads as "", so waiting for an empty reply does not prove that the engine
    // lives.
    return WaitUntil([&] { return ok(Send(command)); }, timeoutMs);
}
