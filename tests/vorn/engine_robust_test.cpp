// vorn.exe fed malformed streams, files and pipe messages: every case ends in
// a clear result, the engine's memory stays bounded and it keeps serving.
#include "platform/dos/clock.h"
#include "platform/dos/pipe.h"
#include "tests/support/temp_dir.h"
#include "tests/vorn/engine_process.h"
#include "tests/vorn/fixtures.h"
#include "tests/vorn/stream_server.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {

// Resident memory of a process in KiB, -1 when unknown.
long ResidentKb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return -1;
}

std::string Noise(std::size_t size, unsigned seed) {
    std::string bytes(size, '\0');
    std::uint32_t state = seed * 2654435761u + 1;
    for (char& c : bytes) {
        state = state * 1664525u + 1013904223u;
        c = static_cast<char>(state >> 24);
    }
    return bytes;
}

// An ID3v2.4 header announcing the largest size the syncsafe field holds
// (256 MiB).
const std::string kHugeId3v2("ID3\x04\x00\x00\x7f\x7f\x7f\x7f", 10);

struct Robust : testing::Test {
    std::string dir = MakeTempDir("robust");
    EngineProcess engine;
    IcySource source;

    void SetUp() override {
        // Freed memory held back by the sanitizer would read as growth.
        const char* asan = std::getenv("ASAN_OPTIONS");
        std::string options = asan ? std::string(asan) + ":" : "";
        setenv("ASAN_OPTIONS", (options + "quarantine_size_mb=4").c_str(), 1);
        std::string path = MakeMp3(dir, "radio", 5, {"-b", "128"});
        ASSERT_FALSE(path.empty());
        source.mp3 = ReadHostFile(path);
        ASSERT_TRUE(StartEngine(engine, {"-o", "silent"}));
    }
    void TearDown() override {
        if (engine.pid > 0) {
            Send("*quit");
            EXPECT_EQ(WaitForExit(engine, 10000), 0) << "the engine did not quit cleanly";
        }
    }
};

// Servers that send without end what must not accumulate: the engine either
// drops the connection or reads on in bounded memory, and keeps serving.
TEST_F(Robust, EndlessHeadsTitlesAndGarbageKeepMemoryBounded) {
    std::string padHeaders;
    while (padHeaders.size() < 65536)
        padHeaders += "X-Pad: " + std::string(1000, 'p') + "\r\n";
    // metaint 16: 16 audio bytes, then a full 4080-byte block whose title
    // never closes.
    std::string titleBlock =
        source.mp3.substr(1000, 16) + IcyMeta("StreamTitle='" + std::string(4067, 'T'));
    ASSERT_EQ(titleBlock.size(), 16u + 1u + 4080u);
    std::string titles;
    while (titles.size() < 65536)
        titles += titleBlock;
    const std::string noise = Noise(65536, 7);
    struct Case {
        const char* name;
        ServerScript script;
    };
    const Case cases[] = {
        {"endless header line", {SendStep("HTTP/1.0 200 OK\r\nX-Long: "), RepeatStep(noise, 750)}},
        {"headers without end", {SendStep("HTTP/1.0 200 OK\r\n"), RepeatStep(padHeaders, 750)}},
        {"titles without end", {SendStep(IcyHead(16)), RepeatStep(titles, 750)}},
        {"random bytes", {SendStep(IcyHead(0)), RepeatStep(noise, 750)}},
        {"ID3v2 tag of 256 MiB", {SendStep(IcyHead(0) + kHugeId3v2), RepeatStep(noise, 750)}},
    };
    const long baseline = ResidentKb(engine.pid);
    ASSERT_GT(baseline, 0);
    for (const Case& c : cases) {
        StreamServer server;
        ASSERT_TRUE(StartServer(server, {c.script}));
        ASSERT_EQ(Send("*shout " + ServerUrl(server)), "ok");
        // Up to 48 MiB are offered; watch the engine while it takes them.
        long peak = 0;
        WaitUntil(
            [&] {
                peak = std::max(peak, ResidentKb(engine.pid));
                return FinishedCount(server) > 0;
            },
            6000);
        EXPECT_LT(peak - baseline, 32 * 1024) << c.name << ": " << peak << " KiB";
        EXPECT_LE(Send("*id3track").size(), 2048u) << c.name;
        EXPECT_EQ(Send("*status volume", nullptr, 1000), "50") << c.name;
        EXPECT_EQ(Send("*stop ", nullptr, 1000), "ok") << c.name;
    }
}

} // namespace
