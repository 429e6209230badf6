// vorn.exe: the player engine. Serves "\PIPE\VORNMP3" on the main thread,
// plays on a playback thread, and ends cleanly on "*quit" or a termination
// signal.
#include "engine/player_command.h"
#include "platform/dos/pipe.h"
#include "vorn/commands.h"
#include "vorn/engine.h"
#include "vorn/log.h"
#include "vorn/outputs.h"
#include "vorn/player.h"

#include <curl/curl.h>
#include <mpg123.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <pthread.h>
#include <thread>

namespace {

constexpr const char* kPipeName = ENGINE_PIPE_NAME;
// Longer than any command the vocabulary has; a message that fills it is cut.
constexpr ULONG kCommandBufferBytes = 4096;
// A client that connects and sends nothing is dropped after this long. A
// caller sends its command right after connecting; the others wait meanwhile,
// so a few idle clients must not add up to a caller's whole wait (5 s).
constexpr ULONG kClientMessageTimeoutMs = 500;
constexpr int kPlayerStopMs = 5000;

HPIPE g_pipe = 0;
std::atomic<bool> g_pipeClosed{false};

void ClosePipeOnce() {
    if (!g_pipeClosed.exchange(true))
        DosClose(g_pipe);
}

void RequestQuit(Engine& engine) {
    std::lock_guard guard(engine.lock);
    engine.quit.store(true);
    engine.wake.notify_all();
}

// Termination signals (DosStopSession sends SIGTERM) end the engine as
// "*quit" does; SIGUSR1 only ends this thread at a normal exit.
void SignalThread(Engine* engine, sigset_t signals) {
    int signal = 0;
    while (sigwait(&signals, &signal) == 0) {
        if (signal == SIGUSR1)
            return;
        VORN_LOG(1, "signal %d: quitting", signal);
        RequestQuit(*engine);
        ClosePipeOnce();
        return;
    }
}

void ServePipe(Engine& engine) {
    static char command[kCommandBufferBytes];
    while (!engine.quit.load()) {
        APIRET rc = DosConnectNPipe(g_pipe);
        if (rc != NO_ERROR) {
            if (engine.quit.load() || g_pipeClosed.load())
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        ULONG length = 0;
        bool quit = false;
        std::string reply;
        if (DosRead(g_pipe, command, sizeof command, &length) == NO_ERROR &&
            length < sizeof command)
            reply = HandleCommand(engine, std::string_view(command, length), quit);
        if (reply.size() > kMaxReplyBytes)
            reply.resize(kMaxReplyBytes);
        ULONG written = 0;
        DosWrite(g_pipe, reply.data(), static_cast<ULONG>(reply.size()), &written);
        DosDisConnectNPipe(g_pipe);
        if (quit)
            RequestQuit(engine);
    }
}

// The certificate bundle curl's own tools take from the environment:
// CURL_CA_BUNDLE first, then SSL_CERT_FILE.
std::string CaFileFromEnvironment() {
    for (const char* name : {"CURL_CA_BUNDLE", "SSL_CERT_FILE"}) {
        const char* value = std::getenv(name);
        if (value && value[0])
            return value;
    }
    return {};
}

void Usage() {
    std::fprintf(stderr,
                 "usage: vorn.exe [-o auto|out123|silent|null|pcm:FILE] [-c CAFILE] [-v]...\n");
}

} // namespace

int main(int argc, char** argv) {
    std::string outputChoice = "auto";
    std::string caFile;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-o") == 0 && i + 1 < argc) {
            outputChoice = argv[++i];
        } else if (std::strcmp(argv[i], "-c") == 0 && i + 1 < argc) {
            caFile = argv[++i];
        } else if (std::strcmp(argv[i], "-v") == 0) {
            ++g_vornLogLevel;
        } else {
            Usage();
            return 2;
        }
    }

    // Every thread started from here on leaves these signals to SignalThread.
    sigset_t signals;
    sigemptyset(&signals);
    for (int signal : {SIGTERM, SIGINT, SIGHUP, SIGUSR1})
        sigaddset(&signals, signal);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
    // A file-size limit then fails the write (EFBIG), which ends the
    // recording, instead of ending the engine.
    std::signal(SIGXFSZ, SIG_IGN);

    APIRET created =
        DosCreateNPipe(kPipeName, &g_pipe, NP_ACCESS_DUPLEX, NP_TYPE_MESSAGE | NP_READMODE_MESSAGE,
                       kMaxReplyBytes, kCommandBufferBytes, kClientMessageTimeoutMs);
    if (created != NO_ERROR) {
        // A runtime folder that is not the user's own is refused before any
        // socket is made; say so rather than blame another engine.
        if (std::string problem = PipeDirectoryProblem(); !problem.empty()) {
            VORN_LOG(0, "cannot serve %s: %s", kPipeName, problem.c_str());
            return 4;
        }
        if (created == ERROR_PIPE_BUSY)
            VORN_LOG(0, "cannot serve %s: another engine serves it", kPipeName);
        else
            VORN_LOG(0, "cannot serve %s (error %lu)", kPipeName,
                     static_cast<unsigned long>(created));
        return 1;
    }
    curl_global_init(CURL_GLOBAL_DEFAULT);
    mpg123_init();

    Output output;
    if (!OutputOpen(output, outputChoice)) {
        VORN_LOG(0, "cannot open output %s", outputChoice.c_str());
        ClosePipeOnce();
        curl_global_cleanup();
        return 2;
    }
    VORN_LOG(1, "output: %s", OutputName(output));

    Engine engine;
    engine.caFile = caFile.empty() ? CaFileFromEnvironment() : caFile;
    engine.outputReport = OutputReport(output);
    std::thread signalThread(SignalThread, &engine, signals);
    std::atomic<bool> playerEnded{false};
    std::thread player([&] {
        PlayerThread(engine, output);
        playerEnded.store(true);
    });

    ServePipe(engine);

    ClosePipeOnce();
    RequestQuit(engine);
    // The player stops within a piece of audio; only a file system that hangs
    // in a read can hold it, and that must not keep the engine alive.
    for (int waited = 0; !playerEnded.load() && waited < kPlayerStopMs; waited += 10)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!playerEnded.load()) {
        VORN_LOG(0, "the player does not stop; leaving");
        RecorderStop(engine.recorder);
        std::_Exit(3);
    }
    player.join();
    pthread_kill(signalThread.native_handle(), SIGUSR1);
    signalThread.join();
    RecorderStop(engine.recorder);
    OutputClose(output);
    mpg123_exit();
    curl_global_cleanup();
    VORN_LOG(1, "quit");
    return 0;
}
