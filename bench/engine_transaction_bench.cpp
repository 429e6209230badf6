// Engine transactions (SendPlayerCommand) against the real vorn.exe, started
// here with its null output in a private runtime folder, beside a bare
// SOCK_SEQPACKET connect, send, receive and close to a trivial echo server
// (a child process, as the engine is) in the same run. Prints p50 and p99 of
// every transaction, and the median and spread of each round's p50.
#include "bench/bench_stats.h"
#include "engine/player_command.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Times request and reply pairs over local sockets and turns them into percentiles. main makes a
// temporary folder, starts both servers, waits until the engine answers, then lets MeasureRound
// fill one Figures per side in turns. A failed transaction sets the flag in its Figures, which
// ends the measuring of that side and makes Print write "failed" instead of numbers. Both children
// are ended and reaped before the folder is removed.
extern char** environ;

namespace {

constexpr int kRounds = 9;
constexpr int kPerRound = 2000;

// Takes the value at the rounded-down rank of a sorted copy, without interpolation: of 2000
// values, p50 is index 999 (0.5 * 1999 = 999.5) and p99 is index 1979 (1979.01). The vector must
// not be empty, as size() - 1 would wrap; both callers check that first.
double Percentile(std::vector<double> values, double fraction) {
    std::sort(values.begin(), values.end());
    auto at = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1));
    return values[at];
}

struct Figures {
    std::vector<double> all;       // every transaction, microseconds
    std::vector<double> roundP50s; // one per round
    bool failed{false};
};

// One round of kPerRound transactions, added to the figures.
template <typename Transaction> void MeasureRound(Transaction transaction, Figures& figures) {
    std::vector<double> times;
    times.reserve(kPerRound);
    // With failed already set, a later round of the same side runs no transaction; times stays
    // empty and no round median is added.
    for (int i = 0; i < kPerRound && !figures.failed; ++i) {
        auto start = std::chrono::steady_clock::now();
        if (!transaction()) {
            figures.failed = true;
            break;
        }
        times.push_back(Seconds(std::chrono::steady_clock::now() - start) * 1e6);
    }
    if (times.empty())
        return;
    figures.roundP50s.push_back(Percentile(times, 0.5));
    figures.all.insert(figures.all.end(), times.begin(), times.end());
}

void Print(const char* name, const Figures& figures) {
    if (figures.failed || figures.all.empty()) {
        std::printf("%-34s failed\n", name);
        return;
    }
    Spread rounds = SpreadOf(figures.roundP50s);
    std::printf("%-34s p50 %6.1f us  p99 %6.1f us  round p50 %.1f (%.1f-%.1f)\n", name,
                Percentile(figures.all, 0.5), Percentile(figures.all, 0.99), rounds.median,
                rounds.low, rounds.high);
}

sockaddr_un AddressOf(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The address starts zeroed and the copy stops one byte short, so sun_path stays
    // null-terminated.
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    return address;
}

// A child that answers every message with the same bytes, one client at a
// time, until it is killed.
pid_t StartEchoServer(const std::string& path) {
    sockaddr_un address = AddressOf(path);
    int listener = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (listener < 0 ||
        bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener, 16) != 0) {
        if (listener >= 0)
            close(listener);
        return -1;
    }
    // The socket listens before the fork, so the parent can connect at once: connections wait in
    // the backlog until the child accepts them. The child never leaves its loop; main ends it with
    // SIGKILL.
    pid_t pid = fork();
    if (pid == 0) {
        char buffer[4096];
        for (;;) {
            int client = accept(listener, nullptr, nullptr);
            if (client < 0)
                continue;
            ssize_t got = recv(client, buffer, sizeof buffer, 0);
            if (got > 0)
                send(client, buffer, static_cast<std::size_t>(got), MSG_NOSIGNAL);
            close(client);
        }
    }
    close(listener);
    return pid;
}

bool BareRoundTrip(const sockaddr_un& address) {
    char reply[ENGINE_REPLY_MAX];
    int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    // The chain stops at the first step that fails, and the descriptor is closed either way.
    bool ok = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
              send(fd, CMD_STATUS_VOLUME, std::strlen(CMD_STATUS_VOLUME), MSG_NOSIGNAL) > 0 &&
              recv(fd, reply, sizeof reply, 0) > 0;
    close(fd);
    return ok;
}

pid_t StartEngine() {
    char output[] = "null";
    char option[] = "-o";
    // posix_spawn takes an argv of non-const char pointers, so the arguments are local arrays
    // instead of string literals.
    char program[] = VORN_EXE_PATH;
    char* argv[] = {program, option, output, nullptr};
    pid_t pid = -1;
    if (posix_spawn(&pid, program, nullptr, nullptr, argv, environ) != 0)
        return -1;
    return pid;
}

bool EngineAnswers() {
    char reply[ENGINE_REPLY_MAX];
    // 500 tries with 10 ms between them give the engine at least 5 s to start answering.
    for (int i = 0; i < 500; ++i) {
        if (SendPlayerCommand(CMD_STATUS_VOLUME, reply, sizeof reply))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

} // namespace

int main() {
    char runtime[] = "/tmp/tarvine-bench-XXXXXX";
    if (!mkdtemp(runtime)) {
        std::perror("mkdtemp");
        return 2;
    }
    // Must come before StartEngine, which hands environ to the engine, so that both processes have
    // the same runtime folder.
    setenv("XDG_RUNTIME_DIR", runtime, 1);
    const std::string echoPath = std::string(runtime) + "/echo.sock";
    pid_t echo = StartEchoServer(echoPath);
    pid_t engine = StartEngine();
    int result = 0;
    if (echo <= 0 || engine <= 0 || !EngineAnswers()) {
        std::fprintf(stderr, "engine_transaction_bench: the engine or the echo server did not "
                             "start\n");
        result = 1;
    } else {
        sockaddr_un address = AddressOf(echoPath);
        char reply[ENGINE_REPLY_MAX];
        // Interleaved rounds, so that a busy spell of the machine falls on both.
        Figures ours, bare;
        for (int round = 0; round < kRounds; ++round) {
            MeasureRound(
                [&] { return SendPlayerCommand(CMD_STATUS_VOLUME, reply, sizeof reply) != 0; },
                ours);
            MeasureRound([&] { return BareRoundTrip(address); }, bare);
        }
        std::printf("%d rounds of %d transactions each (\"%s\")\n", kRounds, kPerRound,
                    CMD_STATUS_VOLUME);
        Print("vorn.exe, SendPlayerCommand:", ours);
        Print("bare SEQPACKET to an echo server:", bare);
        result = ours.failed || bare.failed ? 1 : 0;
        SendPlayerCommand(CMD_QUIT, reply, sizeof reply);
    }
    if (engine > 0) {
        int status = 0;
        pid_t ended = 0;
        // waitpid gives 0 while the engine still runs, so this waits about 3 s for it to exit.
        // ended is still 0 only when that time runs out; the engine is then killed and reaped.
        for (int i = 0; i < 300 && (ended = waitpid(engine, &status, WNOHANG)) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (ended == 0) {
            kill(engine, SIGKILL);
            waitpid(engine, &status, 0);
        }
    }
    if (echo > 0) {
        kill(echo, SIGKILL);
        waitpid(echo, nullptr, 0);
    }
    std::error_code ignored;
    // The error_code overload reports a failure without throwing, so the result is still returned.
    std::filesystem::remove_all(runtime, ignored);
    return result;
}
