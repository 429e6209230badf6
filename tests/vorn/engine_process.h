// The real vorn.exe started as a child of the test, and commands sent to it
// through the same named-pipe transaction Tarvine uses.
#pragma once

#include "platform/os2def.h"

#include <functional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

struct EngineProcess {
    pid_t pid{-1};

    EngineProcess() = default;
    EngineProcess(const EngineProcess&) = delete;
    EngineProcess& operator=(const EngineProcess&) = delete;
    ~EngineProcess(); // kills an engine still running
};

// Starts vorn.exe with the arguments; false when it cannot be started.
// Variables "NAME=value" of `environment` replace the test's own; with
// stderrPath, what the engine writes to stderr goes to that file.
bool SpawnEngine(EngineProcess& engine, const std::vector<std::string>& arguments,
                 const std::vector<std::string>& environment = {},
                 const std::string& stderrPath = "");
// Starts vorn.exe with the arguments and waits until it answers; false when
// it does not within a few seconds.
bool StartEngine(EngineProcess& engine, const std::vector<std::string>& arguments,
                 const std::vector<std::string>& environment = {});
// One transaction; the reply (empty when there was none). rc gets the result
// of DosCallNPipe when asked for.
std::string Send(std::string_view command, APIRET* rc = nullptr, ULONG timeoutMs = 3000);
// Waits for the engine to end: its exit status, or -1 if it still runs after
// timeoutMs (or ended by a signal).
int WaitForExit(EngineProcess& engine, int timeoutMs);
// Polls until the predicate holds or timeoutMs passes (real time).
bool WaitUntil(const std::function<bool()>& predicate, int timeoutMs);
// Polls a command until its reply satisfies the predicate.
bool WaitForReply(std::string_view command, const std::function<bool(const std::string&)>& ok,
                  int timeoutMs);
