// The scripted engine's server loop: one connection at a time, as the real
// engine serves its pipe.
#include "tests/support/scripted_engine.h"

#include "platform/dos/clock.h"
#include "platform/dos/pipe.h"

#include <utility>

// Serves one client at a time on a thread of its own: connect, read one command, log it, wait out
// the scripted delay, answer, disconnect. Meanwhile the test's thread fills the script and reads
// the log, so lock_ guards the script, the default reply and the log. When the pipe cannot be
// created, running_ stays false, no thread starts and Stop() has nothing to do.
ScriptedEngine::ScriptedEngine(std::string pipeName) : pipeName_(std::move(pipeName)) {
    APIRET rc = DosCreateNPipe(pipeName_.c_str(), &pipe_, NP_ACCESS_DUPLEX,
                               NP_TYPE_MESSAGE | NP_READMODE_MESSAGE, 4096, 4096, 0);
    if (rc != NO_ERROR)
        return;
    running_ = true;
    server_ = std::thread([this] { Serve(); });
}

ScriptedEngine::~ScriptedEngine() {
    Stop();
}

void ScriptedEngine::Stop() {
    if (!running_)
        return;
    // Set before the close, so that the woken server finds it and leaves its loop.
    stopping_ = true;
    DosClose(pipe_); // wakes the server from its wait for a client
    server_.join();
    // Makes a second Stop(), such as the destructor's after an explicit one, return at once.
    running_ = false;
}

void ScriptedEngine::Script(const std::string& command, ScriptedReply reply) {
    std::lock_guard<std::mutex> guard(lock_);
    script_[command] = std::move(reply);
}

void ScriptedEngine::SetDefaultReply(ScriptedReply reply) {
    std::lock_guard<std::mutex> guard(lock_);
    defaultReply_ = std::move(reply);
}

std::vector<ReceivedCommand> ScriptedEngine::Log() const {
    std::lock_guard<std::mutex> guard(lock_);
    return log_;
}

std::vector<std::string> ScriptedEngine::CommandTexts() const {
    std::vector<std::string> texts;
    // Log() returns a copy that lives through the loop, so the lock is not held while the texts
    // are gathered.
    for (const ReceivedCommand& entry : Log())
        texts.push_back(entry.text);
    return texts;
}

void ScriptedEngine::ClearLog() {
    std::lock_guard<std::mutex> guard(lock_);
    log_.clear();
}

bool ScriptedEngine::WaitForCommands(std::size_t count,
                                     std::chrono::milliseconds realTimeout) const {
    std::unique_lock<std::mutex> guard(lock_);
    // The condition is tested before the first wait, so commands logged earlier count too, back to
    // the last ClearLog().
    return logged_.wait_for(guard, realTimeout, [&] { return log_.size() >= count; });
}

ScriptedReply ScriptedEngine::ReplyFor(const std::string& command) const {
    std::lock_guard<std::mutex> guard(lock_);
    auto found = script_.find(command);
    return found != script_.end() ? found->second : defaultReply_;
}

void ScriptedEngine::Serve() {
    while (!stopping_) {
        if (DosConnectNPipe(pipe_) != NO_ERROR)
            break;
        char buffer[4096];
        ULONG received = 0;
        if (DosRead(pipe_, buffer, sizeof buffer, &received) == NO_ERROR) {
            std::string command(buffer, received);
            {
                // Logged before the answer goes out, so a client holding its reply finds its
                // command in the log. The lock must end with this block because ReplyFor takes the
                // same mutex, which is not recursive.
                std::lock_guard<std::mutex> guard(lock_);
                log_.push_back({command, ClockNowMs()});
            }
            logged_.notify_all();
            ScriptedReply reply = ReplyFor(command);
            if (reply.delayMs > 0)
                ClockWaitUntil(ClockNowMs() + reply.delayMs, [this] { return stopping_.load(); });
            // A stop during the delay drops the answer.
            if (reply.answer && !stopping_) {
                ULONG written = 0;
                DosWrite(pipe_, reply.bytes.data(), static_cast<ULONG>(reply.bytes.size()),
                         &written);
            }
        }
        DosDisConnectNPipe(pipe_);
    }
}
