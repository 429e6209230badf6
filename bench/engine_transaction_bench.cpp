// One engine transaction (SendPlayerCommand over the layer's pipe, served by
// the layer's server side) against a bare SOCK_SEQPACKET connect, send,
// receive and close on the same machine. The pipes live in a private runtime
// directory made for the run.
#include "engine/player_command.h"
#include "platform/dos/pipe.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr char kReply[] = "03:25";

void BM_EngineTransaction(benchmark::State& state) {
    HPIPE pipe = 0;
    if (DosCreateNPipe(ENGINE_PIPE_NAME, &pipe, NP_ACCESS_DUPLEX,
                       NP_TYPE_MESSAGE | NP_READMODE_MESSAGE, 4096, 4096, 0) != NO_ERROR) {
        state.SkipWithError("cannot create the pipe");
        return;
    }
    std::thread server([pipe] {
        char buffer[256];
        while (DosConnectNPipe(pipe) == NO_ERROR) {
            ULONG count = 0;
            if (DosRead(pipe, buffer, sizeof buffer, &count) == NO_ERROR)
                DosWrite(pipe, kReply, sizeof kReply, &count);
            DosDisConnectNPipe(pipe);
        }
    });
    char reply[ENGINE_REPLY_MAX];
    for (auto _ : state) {
        if (!SendPlayerCommand(CMD_PLAYTIME, reply, sizeof reply)) {
            state.SkipWithError("transaction failed");
            break;
        }
        benchmark::DoNotOptimize(reply);
    }
    DosClose(pipe);
    server.join();
}
BENCHMARK(BM_EngineTransaction)->UseRealTime();

void BM_BareSocketRoundTrip(benchmark::State& state) {
    std::string path = std::string(std::getenv("XDG_RUNTIME_DIR")) + "/bare.sock";
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    unlink(path.c_str());
    int listener = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (listener < 0 ||
        bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener, 16) != 0) {
        state.SkipWithError("cannot listen");
        return;
    }
    std::atomic<bool> stopping{false};
    std::thread server([&] {
        char buffer[256];
        while (!stopping) {
            int client = accept(listener, nullptr, nullptr);
            if (client < 0)
                break;
            if (recv(client, buffer, sizeof buffer, 0) > 0)
                send(client, kReply, sizeof kReply, MSG_NOSIGNAL);
            close(client);
        }
    });
    char reply[ENGINE_REPLY_MAX];
    for (auto _ : state) {
        int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
        if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            send(fd, CMD_PLAYTIME, std::strlen(CMD_PLAYTIME), MSG_NOSIGNAL) < 0 ||
            recv(fd, reply, sizeof reply, 0) <= 0) {
            close(fd);
            state.SkipWithError("round trip failed");
            break;
        }
        close(fd);
        benchmark::DoNotOptimize(reply);
    }
    stopping = true;
    shutdown(listener, SHUT_RDWR);
    server.join();
    close(listener);
    unlink(path.c_str());
}
BENCHMARK(BM_BareSocketRoundTrip)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    char runtime[] = "/tmp/tarvine-bench-XXXXXX";
    if (!mkdtemp(runtime)) {
        std::perror("mkdtemp");
        return 2;
    }
    setenv("XDG_RUNTIME_DIR", runtime, 1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ignored;
    std::filesystem::remove_all(runtime, ignored);
    return 0;
}
