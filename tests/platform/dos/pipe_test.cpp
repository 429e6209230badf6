// Named-pipe transactions against an in-process server: absent servers, whole
// and cut replies, busy servers on a scaled clock, message boundaries, the
// private socket directory and stale sockets.
#include "platform/dos/clock.h"
#include "platform/dos/pipe.h"

#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Sends requests with DosCallNPipe to a TestServer thread in the same process, or to sockets set
// up by hand, and checks the replies, error codes and waiting times. The server loops through
// connect, read, handler, write and disconnect until its pipe is closed. Call makes one
// transaction and trims the reply to the bytes received. The tests share one pipe name, so each
// must close its pipe before the next can create it. Long timeouts run on a scaled clock, which
// PipeTest sets back afterwards.
constexpr const char* pipeName = "\\PIPE\\TESTPIPE";

// Serves transactions on a thread: each request goes to the handler, whose
// result is written back (std::nullopt: disconnect without a reply).
struct TestServer {
    using Handler = std::function<std::optional<std::string>(const std::string&)>;

    // The pipe is created here and not on the thread, so it exists when the constructor returns
    // and callers can connect at once. A failure is kept in created, which tests check before they
    // go on.
    explicit TestServer(Handler handler, ULONG readSize = 4096) : handler(std::move(handler)) {
        created = DosCreateNPipe(pipeName, &pipe, NP_ACCESS_DUPLEX,
                                 NP_TYPE_MESSAGE | NP_READMODE_MESSAGE, 4096, 4096, 0);
        if (created == NO_ERROR)
            thread = std::thread([this, readSize] { Serve(readSize); });
    }
    // Closing comes first because it ends the thread's wait in DosConnectNPipe; joining first
    // would wait forever. A handler still running must be able to finish, and whatever it captured
    // by reference must outlive the server.
    ~TestServer() {
        if (created == NO_ERROR) {
            DosClose(pipe);
            thread.join();
        }
    }
    void Serve(ULONG readSize) {
        std::string buffer(readSize, '\0');
        while (DosConnectNPipe(pipe) == NO_ERROR) {
            ULONG got = 0;
            APIRET rc = DosRead(pipe, buffer.data(), readSize, &got);
            // Stored before the reply is written, so a caller that has its reply reads the code of
            // its own request.
            lastReadRc = rc;
            // A request cut by the read is not treated as an error: the handler gets the part that
            // fitted.
            std::optional<std::string> reply = handler(buffer.substr(0, got));
            if (reply) {
                ULONG written = 0;
                DosWrite(pipe, reply->data(), static_cast<ULONG>(reply->size()), &written);
            }
            // Ends this caller's connection, so the next connect can take another one. If nothing
            // was written, the caller sees ERROR_BROKEN_PIPE.
            DosDisConnectNPipe(pipe);
        }
    }
    // Runs on the server's thread, so state shared with the test must be atomic or stay unchanged.
    Handler handler;
    HPIPE pipe{0};
    // Starts as a value other than NO_ERROR, so it cannot pass for a created pipe.
    APIRET created{1};
    std::atomic<APIRET> lastReadRc{0};
    std::thread thread;
};

// The reply string serves as a buffer of the given capacity and is then cut to the bytes received.
// After ERROR_MORE_DATA it holds the part that fitted, and when nothing came it is empty.
APIRET Call(const std::string& command, std::string& reply, ULONG capacity, ULONG timeout = 5000) {
    reply.assign(capacity, '\0');
    ULONG got = 0;
    APIRET rc =
        DosCallNPipe(pipeName, const_cast<char*>(command.data()),
                     static_cast<ULONG>(command.size()), reply.data(), capacity, &got, timeout);
    reply.resize(got);
    return rc;
}

struct PipeTest : testing::Test {
    // The clock is shared by the whole process, so a scale left on would change the timing of
    // later tests.
    void TearDown() override { ClockUseReal(); }
};

TEST_F(PipeTest, NoServerFailsAtOnce) {
    // Waiting out the 5000 ms would show on a clock ten times faster than
    // real time; failing at once leaves ample room for a loaded machine.
    ClockUseScaled(10.0);
    std::uint64_t start = ClockNowMs();
    std::string reply;
    APIRET rc = Call("*status info", reply, 2048);
    // Either code is accepted, depending on whether the socket directory is there yet.
    EXPECT_TRUE(rc == ERROR_FILE_NOT_FOUND || rc == ERROR_PATH_NOT_FOUND) << rc;
    EXPECT_LT(ClockNowMs() - start, 5000u);
    EXPECT_EQ(Call("x", reply, 16), rc); // also when the directory exists now

    ULONG got = 0;
    char out[4];
    EXPECT_EQ(DosCallNPipe("\\NOTPIPE\\X", nullptr, 0, out, 4, &got, 10), ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(DosCallNPipe("\\PIPE\\A\\B", nullptr, 0, out, 4, &got, 10), ERROR_PATH_NOT_FOUND);
}

// A wait for a pipe ends when a server opens it, which then serves the
// next caller as usual; without a server it ends at its timeout.
TEST_F(PipeTest, WaitingForAPipeEndsWhenItsServerOpensItOrAtTheTimeout) {
    ClockUseScaled(10.0);
    std::uint64_t start = ClockNowMs();
    EXPECT_EQ(DosWaitNPipe(pipeName, 1000), ERROR_INTERRUPT);
    // The 1000 ms are counted on the scaled clock and take about 100 ms of real time.
    EXPECT_GE(ClockNowMs() - start, 1000u);
    EXPECT_EQ(DosWaitNPipe("\\NOTPIPE\\X", 10), ERROR_PATH_NOT_FOUND);

    std::promise<void> waiting;
    std::future<APIRET> waited = std::async(std::launch::async, [&] {
        // Set just before the wait, so the server may still open the pipe first. The wait returns
        // NO_ERROR in either order.
        waiting.set_value();
        // So long a timeout cannot end the wait during the test; even ten times faster it lasts
        // for days.
        return DosWaitNPipe(pipeName, 0xFFFFFFFFu);
    });
    waiting.get_future().wait();
    TestServer server([](const std::string& request) { return "re:" + request; });
    ASSERT_EQ(server.created, NO_ERROR);
    // This limit is in real time and independent of the scaled clock.
    ASSERT_EQ(waited.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_EQ(waited.get(), NO_ERROR);
    std::string reply;
    EXPECT_EQ(Call("*status volume", reply, 64), NO_ERROR);
    EXPECT_EQ(reply, "re:*status volume");
    EXPECT_EQ(DosWaitNPipe(pipeName, 10), NO_ERROR);
}

TEST_F(PipeTest, RepliesAreKeptWholeOrCutToTheBuffer) {
    // With the first letter replaced and a zero byte added, the message has 2048 bytes and exactly
    // fills the first caller's buffer. One call later, a buffer of 20 takes its first 20 bytes and
    // reports the cut.
    std::string longReply(2047, 'r');
    longReply.front() = 'A';
    longReply += '\0';
    TestServer server([&](const std::string&) { return longReply; });
    ASSERT_EQ(server.created, NO_ERROR);
    std::string reply;
    ASSERT_EQ(Call("*rawinfo", reply, 2048), NO_ERROR);
    EXPECT_EQ(reply, longReply);
    EXPECT_EQ(Call("*rawinfo", reply, 20), ERROR_MORE_DATA);
    EXPECT_EQ(reply, longReply.substr(0, 20));
}

TEST_F(PipeTest, MessagesKeepTheirBoundariesBothWays) {
    TestServer server(
        [](const std::string& request) -> std::optional<std::string> {
            if (request == "*quiet")
                return std::nullopt;
            return "[" + request + "]";
        },
        8);
    ASSERT_EQ(server.created, NO_ERROR);
    std::string reply;
    // The explicit length keeps the zero byte and the trailing space, which must both come back
    // unchanged.
    ASSERT_EQ(Call(std::string("a\0b ", 4), reply, 64), NO_ERROR);
    EXPECT_EQ(reply, std::string("[a\0b ]", 6));
    EXPECT_EQ(server.lastReadRc.load(), NO_ERROR);
    ASSERT_EQ(Call("*stop ", reply, 64), NO_ERROR);
    EXPECT_EQ(reply, "[*stop ]");
    // The server's 8-byte read cuts a longer request and says so.
    ASSERT_EQ(Call("0123456789", reply, 64), NO_ERROR);
    // Ten bytes were sent and eight read. The remaining "89" is dropped with its message and does
    // not run into the next request, which the handler still recognises as "*quiet".
    EXPECT_EQ(reply, "[01234567]");
    EXPECT_EQ(server.lastReadRc.load(), ERROR_MORE_DATA);
    EXPECT_EQ(Call("*quiet", reply, 64), ERROR_BROKEN_PIPE);
    EXPECT_EQ(reply, "");
}

TEST_F(PipeTest, BusyServerMakesTheCallerWaitUpToItsTimeout) {
    // At this scale the 2000 ms sleep takes about 40 ms and the 5000 ms timeout about 100 ms.
    ClockUseScaled(50.0);
    std::atomic<bool> release{false};
    TestServer server([&](const std::string& request) -> std::optional<std::string> {
        if (request == "hold")
            while (!release)
                DosSleep(10);
        if (request == "slow")
            DosSleep(2000);
        return "ok " + request;
    });
    ASSERT_EQ(server.created, NO_ERROR);

    std::string slowReply;
    std::uint64_t start = ClockNowMs();
    EXPECT_EQ(Call("slow", slowReply, 64, 5000), NO_ERROR);
    EXPECT_EQ(slowReply, "ok slow");
    EXPECT_GE(ClockNowMs() - start, 2000u);

    // Occupies the only server thread until release is set.
    auto holder = std::async(std::launch::async, [] {
        std::string reply;
        return Call("hold", reply, 64, 0xFFFFFFFFu);
    });
    // The next call goes out only once a thread sleeps on the layer clock, as the server does
    // while it holds this request.
    while (ClockSleeperCount() == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::string reply;
    start = ClockNowMs();
    EXPECT_EQ(Call("next", reply, 64, 5000), ERROR_INTERRUPT);
    std::uint64_t waited = ClockNowMs() - start;
    EXPECT_GE(waited, 5000u);
    // The upper bound is 1.2 seconds of real time, which leaves room for a loaded machine.
    EXPECT_LT(waited, 60000u);
    // Must come before holder.get() and the server's destructor, as both wait for the handler to
    // leave its loop.
    release = true;
    EXPECT_EQ(holder.get(), NO_ERROR);
}

TEST_F(PipeTest, SocketDirectoryIsPrivate) {
    // Asking for the path also creates the missing directories, which are examined below.
    std::string path = PipeSocketPath(pipeName);
    // XDG_RUNTIME_DIR must be set, since a string cannot be built from a null pointer.
    std::string runtime = std::getenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(path, runtime + "/tarvine/pipe/TESTPIPE");
    for (const std::string& dir : {runtime + "/tarvine", runtime + "/tarvine/pipe"}) {
        struct stat info {};
        // With lstat a symbolic link would show itself and not the directory behind it.
        ASSERT_EQ(lstat(dir.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700u) << dir;
    }
    // A loosened directory is tightened again; a symbolic link is refused.
    chmod((runtime + "/tarvine/pipe").c_str(), 0755);
    EXPECT_FALSE(PipeSocketPath(pipeName).empty());
    struct stat info {};
    ASSERT_EQ(lstat((runtime + "/tarvine/pipe").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    std::string elsewhere = MakeTempDir("elsewhere");
    std::filesystem::remove_all(runtime + "/tarvine");
    std::filesystem::create_directory_symlink(elsewhere, runtime + "/tarvine");
    // A refused directory gives an empty path, and creating a pipe then fails too.
    EXPECT_EQ(PipeSocketPath(pipeName), "");
    HPIPE pipe = 0;
    EXPECT_NE(DosCreateNPipe(pipeName, &pipe, NP_ACCESS_DUPLEX, NP_TYPE_MESSAGE, 0, 0, 0),
              NO_ERROR);
    // Removes the link but not its target, so later tests can have a real directory made here
    // again.
    std::filesystem::remove(runtime + "/tarvine");
}

TEST_F(PipeTest, StaleSocketIsReplacedAndALiveServerKept) {
    // Also makes the directory that bind needs below.
    std::string path = PipeSocketPath(pipeName);
    {
        int stale = socket(AF_UNIX, SOCK_SEQPACKET, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
        ASSERT_EQ(bind(stale, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        close(stale); // the socket file stays, nobody listens
    }
    std::string reply;
    // A socket file that nobody listens on counts as an absent server, not as a busy one.
    EXPECT_EQ(Call("x", reply, 16), ERROR_FILE_NOT_FOUND);
    TestServer server([](const std::string&) { return std::string("alive"); });
    ASSERT_EQ(server.created, NO_ERROR);
    HPIPE second = 0;
    // A name in use is refused, and the call after it shows that the first server still answers.
    EXPECT_EQ(DosCreateNPipe(pipeName, &second, NP_ACCESS_DUPLEX, NP_TYPE_MESSAGE, 0, 0, 0),
              ERROR_PIPE_BUSY);
    ASSERT_EQ(Call("x", reply, 16), NO_ERROR);
    EXPECT_EQ(reply, "alive");
}

TEST_F(PipeTest, CloseEndsAWaitingConnect) {
    HPIPE pipe = 0;
    ASSERT_EQ(DosCreateNPipe(pipeName, &pipe, NP_ACCESS_DUPLEX, NP_TYPE_MESSAGE, 0, 0, 0),
              NO_ERROR);
    auto waiter = std::async(std::launch::async, [pipe] { return DosConnectNPipe(pipe); });
    // Shows that the connect is really waiting before the pipe is closed under it.
    EXPECT_EQ(waiter.wait_for(std::chrono::milliseconds(20)), std::future_status::timeout);
    EXPECT_EQ(DosClose(pipe), NO_ERROR);
    ASSERT_EQ(waiter.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    // This code, being other than NO_ERROR, is also what ends the loop in TestServer::Serve.
    EXPECT_EQ(waiter.get(), ERROR_INTERRUPT);
    // Closing also removes the socket file, so the name can be created again below.
    EXPECT_FALSE(std::filesystem::exists(PipeSocketPath(pipeName)));
    EXPECT_EQ(DosClose(pipe), ERROR_INVALID_HANDLE);

    // A connect timeout runs on the layer clock.
    ClockUseScaled(100.0);
    ASSERT_EQ(DosCreateNPipe(pipeName, &pipe, NP_ACCESS_DUPLEX, NP_TYPE_MESSAGE, 0, 0, 0),
              NO_ERROR);
    std::uint64_t start = ClockNowMs();
    EXPECT_EQ(DosConnectNPipe(pipe, 3000), ERROR_INTERRUPT);
    // The timeout of 3000 ms takes about 30 ms of real time at this scale.
    EXPECT_GE(ClockNowMs() - start, 3000u);
    DosClose(pipe);
}

} // namespace

namespace {

TEST_F(PipeTest, FullQueueOfCallersIsWaitedOutUntilTheTimeout) {
    ClockUseScaled(50.0);
    HPIPE pipe = 0;
    ASSERT_EQ(DosCreateNPipe(pipeName, &pipe, NP_ACCESS_DUPLEX, NP_TYPE_MESSAGE, 0, 0, 0),
              NO_ERROR);
    // Nobody accepts: fill the server's queue with raw connections.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s",
                  PipeSocketPath(pipeName).c_str());
    std::vector<int> queued;
    for (int i = 0; i < 200; ++i) {
        // Without SOCK_NONBLOCK, connect would block on the full queue instead of failing and
        // ending the loop.
        int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK, 0);
        if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            close(fd);
            break;
        }
        queued.push_back(fd);
    }
    // Fewer than 200 connections means that the loop stopped at a refused one, so the queue was
    // full.
    ASSERT_LT(queued.size(), 200u);
    std::string reply;
    std::uint64_t start = ClockNowMs();
    // A full queue counts as a busy server, not an absent one, so the caller waits out its
    // timeout.
    EXPECT_EQ(Call("*status info", reply, 64, 3000), ERROR_INTERRUPT);
    EXPECT_GE(ClockNowMs() - start, 3000u);
    // The connections stay open until after the call, so the queue is full throughout the wait.
    for (int fd : queued)
        close(fd);
    DosClose(pipe);
}

} // namespace
