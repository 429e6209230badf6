// One DosCallNPipe transaction against an in-process server thread, beside
// the same connect-send-receive-close on a bare SOCK_SEQPACKET socket and a
// ping-pong on a connected socket pair.
#include "platform/dos/pipe.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {

// The process id keeps two runs at the same time from meeting on one pipe name.
const std::string g_pipeName = "\\PIPE\\TARVINEBENCH" + std::to_string(getpid());

// Serves one client at a time on the instance it is given. The loop ends only when DosConnectNPipe
// returns something other than NO_ERROR, which is what BM_DosCallNPipe brings about by closing the
// pipe.
void Serve(HPIPE pipe) {
    char request[2048];
    const char reply[] = "75";
    while (DosConnectNPipe(pipe) == NO_ERROR) {
        ULONG got = 0, written = 0;
        if (DosRead(pipe, request, sizeof request, &got) == NO_ERROR)
            DosWrite(pipe, reply, sizeof reply - 1, &written);
        // Runs after a failed read too, so the instance is free for the next DosConnectNPipe in
        // either case.
        DosDisConnectNPipe(pipe);
    }
}

void BM_DosCallNPipe(benchmark::State& state) {
    HPIPE pipe = 0;
    if (DosCreateNPipe(g_pipeName.c_str(), &pipe, NP_ACCESS_DUPLEX, NP_TYPE_MESSAGE, 4096, 4096,
                       0) != NO_ERROR) {
        state.SkipWithError("DosCreateNPipe failed");
        return;
    }
    // Started only once the pipe exists: the early return above must not leave a running
    // std::thread behind, since destroying a joinable one ends the process.
    std::thread server(Serve, pipe);
    char command[] = "*status volume";
    char reply[2048];
    for (auto _ : state) {
        ULONG got = 0;
        // The length leaves out the terminating zero: 15 bytes in the array, 14 sent, the same as
        // in the two socket benchmarks.
        APIRET rc = DosCallNPipe(g_pipeName.c_str(), command, sizeof command - 1, reply,
                                 sizeof reply, &got, 5000);
        if (rc != NO_ERROR) {
            state.SkipWithError("transaction failed");
            break;
        }
        benchmark::DoNotOptimize(got);
    }
    // Must come before the join, because the server may be waiting in DosConnectNPipe for a client
    // that will not come.
    DosClose(pipe);
    server.join();
}
BENCHMARK(BM_DosCallNPipe)->UseRealTime();

void BM_BareSeqpacketTransaction(benchmark::State& state) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::string path = "/tmp/tarvine-bench-" + std::to_string(getpid());
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    // A socket file left at this path would make bind fail with "address in use".
    unlink(path.c_str());
    int listener = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener, 16) != 0) {
        state.SkipWithError("bind failed");
        close(listener);
        return;
    }
    std::atomic<bool> stop{false};
    std::thread server([&] {
        char buffer[2048];
        while (!stop) {
            int client = accept(listener, nullptr, nullptr);
            if (client < 0)
                break;
            // A client that closes without sending gives 0 here and gets no answer.
            if (recv(client, buffer, sizeof buffer, 0) > 0)
                send(client, "75", 2, MSG_NOSIGNAL);
            close(client);
        }
    });
    const char command[] = "*status volume";
    char reply[2048];
    for (auto _ : state) {
        int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
        connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        send(fd, command, sizeof command - 1, MSG_NOSIGNAL);
        benchmark::DoNotOptimize(recv(fd, reply, sizeof reply, 0));
        close(fd);
    }
    // The flag is set before the server is woken, or it could go round and block in accept again.
    // The shutdown makes a waiting accept fail, and the extra connection is a second way to get it
    // to return.
    stop = true;
    shutdown(listener, SHUT_RDWR);
    int wake = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    connect(wake, reinterpret_cast<sockaddr*>(&address), sizeof address);
    close(wake);
    server.join();
    // Closed only after the join, as the server thread uses this descriptor until it ends.
    close(listener);
    unlink(path.c_str());
}
BENCHMARK(BM_BareSeqpacketTransaction)->UseRealTime();

// The connection is made once, outside the timed loop, so a round holds just two sends and two
// receives, without connect, accept or close.
void BM_SocketPairRoundTrip(benchmark::State& state) {
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0) {
        state.SkipWithError("socketpair failed");
        return;
    }
    std::thread echo([&] {
        char buffer[2048];
        ssize_t got;
        while ((got = recv(pair[1], buffer, sizeof buffer, 0)) > 0)
            send(pair[1], "75", 2, MSG_NOSIGNAL);
    });
    const char command[] = "*status volume";
    char reply[2048];
    for (auto _ : state) {
        send(pair[0], command, sizeof command - 1, MSG_NOSIGNAL);
        benchmark::DoNotOptimize(recv(pair[0], reply, sizeof reply, 0));
    }
    // Makes the recv on the other end return 0, which ends the echo loop. Both descriptors stay
    // open until that thread is joined.
    shutdown(pair[0], SHUT_RDWR);
    echo.join();
    close(pair[0]);
    close(pair[1]);
}
BENCHMARK(BM_SocketPairRoundTrip)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
