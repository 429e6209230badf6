// A stand-in for the player engine inside the test process: it serves the
// engine's pipe on a thread of its own through the layer's server side,
// answers each command as the test scripted it, and logs every command with
// the clock time it arrived.
#pragma once

#include "platform/os2def.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct ScriptedReply {
    std::string bytes; // the reply message, sent as is (NULs included)
    ULONG delayMs{0};  // clock ms to wait before answering
    bool answer{true}; // false: close the connection without a reply
};

struct ReceivedCommand {
    std::string text; // exactly the bytes received
    std::uint64_t clockMs{0};
};

class ScriptedEngine {
  public:
    // Creates the pipe and starts serving; Running() tells whether it worked.
    explicit ScriptedEngine(std::string pipeName = "\\PIPE\\VORNMP3");
    ~ScriptedEngine();
    ScriptedEngine(const ScriptedEngine&) = delete;
    ScriptedEngine& operator=(const ScriptedEngine&) = delete;

    bool Running() const { return running_; }

    // The reply to a command of exactly this text.
    void Script(const std::string& command, ScriptedReply reply);
    // The reply to every unscripted command (at first an empty message, which
    // the caller cannot tell from no reply).
    void SetDefaultReply(ScriptedReply reply);

    std::vector<ReceivedCommand> Log() const;
    std::vector<std::string> CommandTexts() const;
    void ClearLog();
    // Waits, in real time, until the log holds at least count commands; for
    // callers on other threads. False when the time ran out.
    bool WaitForCommands(std::size_t count,
                         std::chrono::milliseconds realTimeout = std::chrono::seconds(10)) const;

    // Stops serving and removes the pipe; also done by the destructor.
    void Stop();

  private:
    void Serve();
    ScriptedReply ReplyFor(const std::string& command) const;

    std::string pipeName_;
    HPIPE pipe_{0};
    bool running_{false};
    std::atomic<bool> stopping_{false};
    std::thread server_;
    mutable std::mutex lock_;
    mutable std::condition_variable logged_;
    std::map<std::string, ScriptedReply> script_;
    ScriptedReply defaultReply_; // an empty message
    std::vector<ReceivedCommand> log_;
};
