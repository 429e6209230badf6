// Child process handling for the engine tests.
#include "tests/vorn/engine_process.h"

#include "platform/dos/clock.h"
#include "platform/dos/pipe.h"

#include <chrono>
#include <csignal>
#include <spawn.h>
#include <string_view>
#include <sys/wait.h>

extern char** environ;

EngineProcess::~EngineProcess() {
    if (pid > 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
}

bool SpawnEngine(EngineProcess& engine, const std::vector<std::string>& arguments,
                 const std::vector<std::string>& environment) {
    std::vector<std::string> words{VORN_EXE_PATH};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    std::vector<std::string> settings = environment;
    std::vector<char*> envp;
    for (std::string& setting : settings)
        envp.push_back(setting.data());
    for (char** entry = environ; *entry; ++entry) {
        std::string_view current = *entry;
        std::string_view name = current.substr(0, current.find('=') + 1);
        bool replaced = false;
        for (const std::string& setting : settings)
            replaced = replaced || std::string_view(setting).substr(0, name.size()) == name;
        if (!replaced)
            envp.push_back(*entry);
    }
    envp.push_back(nullptr);
    if (posix_spawn(&engine.pid, VORN_EXE_PATH, nullptr, nullptr, argv.data(), envp.data()) != 0) {
        engine.pid = -1;
        return false;
    }
    return true;
}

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
    return result == NO_ERROR || result == ERROR_MORE_DATA ? std::string(reply, length) : "";
}

int WaitForExit(EngineProcess& engine, int timeoutMs) {
    if (engine.pid <= 0)
        return -1;
    int status = 0;
    bool ended =
        WaitUntil([&] { return waitpid(engine.pid, &status, WNOHANG) == engine.pid; }, timeoutMs);
    if (!ended)
        return -1;
    engine.pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool WaitUntil(const std::function<bool()>& predicate, int timeoutMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (predicate())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        DosSleep(20);
    }
}

bool WaitForReply(std::string_view command, const std::function<bool(const std::string&)>& ok,
                  int timeoutMs) {
    return WaitUntil([&] { return ok(Send(command)); }, timeoutMs);
}
