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
#include <functional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {

bool NonEmpty(const std::string& reply) {
    return !reply.empty();
}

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

// An APE tag header (version 2000) announcing almost 4 GiB.
const std::string kHugeApe("APETAGEX\xd0\x07\x00\x00\xf0\xff\xff\xff\x01\x00\x00\x00"
                           "\x00\x00\x00\x80\x00\x00\x00\x00\x00\x00\x00\x00",
                           32);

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
        {"APE tag of 4 GiB", {SendStep(IcyHead(0) + kHugeApe), RepeatStep(noise, 750)}},
    };
    const long baseline = ResidentKb(engine.pid);
    ASSERT_GT(baseline, 0);
    for (const Case& c : cases) {
        StreamServer server;
        ASSERT_TRUE(StartServer(server, {c.script}));
        ASSERT_EQ(Send("*shout " + ServerUrl(server)), "ok");
        // Up to 48 MiB are offered; watch the engine while it takes them or
        // hangs up. The limit only ends a hang: under a sanitizer on a busy
        // machine the 48 MiB take several seconds.
        long peak = 0;
        EXPECT_TRUE(WaitUntil(
            [&] {
                peak = std::max(peak, ResidentKb(engine.pid));
                return FinishedCount(server) > 0;
            },
            30000))
            << c.name << ": the engine neither read on nor hung up";
        EXPECT_LT(peak - baseline, 32 * 1024) << c.name << ": " << peak << " KiB";
        EXPECT_LE(Send("*id3track").size(), 2048u) << c.name;
        EXPECT_EQ(Send("*status volume", nullptr, 1000), "50") << c.name;
        EXPECT_EQ(Send("*stop ", nullptr, 1000), "ok") << c.name;
    }
}

std::string HeadWithMetaint(std::string_view metaint) {
    return "HTTP/1.0 200 OK\r\nContent-Type: audio/mpeg\r\nicy-name: Odd Radio\r\n"
           "icy-metaint: " +
           std::string(metaint) + "\r\n\r\n";
}

// Heads and metadata that break the rules: a stream plays when it carries
// audio, its title is what the blocks plainly say, and one that stalls gives
// the no-data result from the start.
TEST_F(Robust, OddHeadsAndMetadataPlayOrGiveNoDataAndNeverHang) {
    struct Case {
        std::string name;
        ServerScript script;
        bool plays;
        std::string title;
        std::string station;
    };
    std::vector<Case> cases;
    // Bodies with metadata every 8192 bytes and a title that must not be
    // read when the metaint is not believed.
    for (std::string_view metaint :
         {"2097152", "0", "-8192", "abc", "8192abc", "99999999999999999999", ""}) {
        std::string body = NextBlocks(source, 3);
        body += NextBlock(source, IcyTitle("Hidden"));
        body += NextBlocks(source, 2);
        cases.push_back({"metaint '" + std::string(metaint) + "'",
                         {SendStep(HeadWithMetaint(metaint)), SendStep(body), GateStep(1)},
                         true,
                         "",
                         "Odd Radio"});
    }
    auto titled = [&](std::string name, std::string meta, std::string title) {
        std::string body = NextBlocks(source, 2);
        body += NextBlock(source, meta);
        body += NextBlocks(source, 2);
        cases.push_back({std::move(name),
                         {SendStep(IcyHead(source.metaint)), SendStep(body), GateStep(1)},
                         true,
                         std::move(title),
                         "Test Radio"});
    };
    titled("title without closing quote", "StreamTitle='Open end", "Open end");
    titled("title with NUL", std::string("StreamTitle='Before\0After';", 27), "Before");
    titled("title with line breaks", IcyTitle("Line 1\r\nLine 2"), "Line 1\r\nLine 2");
    titled("no StreamTitle", "StreamUrl='http://example.invalid/';", "");
    {
        // A length byte that announces 256 bytes, 14 of them sent, then the
        // server closes: the title before stays, the cut block is dropped.
        std::string body = NextBlocks(source, 2);
        body += NextBlock(source, IcyTitle("Whole"));
        body += NextBlocks(source, 1).substr(0, source.metaint);
        body += "\x10StreamTitle='";
        cases.push_back({"closes inside a metadata block",
                         {SendStep(IcyHead(source.metaint)), SendStep(body), CloseStep()},
                         true,
                         "Whole",
                         "Test Radio"});
    }
    cases.push_back({"stalls after a few body bytes",
                     {SendStep(IcyHead(source.metaint) + source.mp3.substr(0, 100)), GateStep(1)},
                     false,
                     "",
                     "Test Radio"});
    cases.push_back({"stalls inside the head",
                     {SendStep("HTTP/1.0 200 OK\r\nicy-name: Half"), GateStep(1)},
                     false,
                     "",
                     ""});
    cases.push_back(
        {"stalls after the status line", {SendStep("ICY 200 OK\r\n"), GateStep(1)}, false, "", ""});

    for (const Case& c : cases) {
        StreamServer server;
        ASSERT_TRUE(StartServer(server, {c.script}));
        ASSERT_EQ(Send("*shout " + ServerUrl(server)), "ok");
        if (c.plays) {
            EXPECT_TRUE(WaitForReply("*status info", NonEmpty, 5000)) << c.name;
            EXPECT_TRUE(WaitForReply(
                "*id3track", [&](const std::string& r) { return r == c.title; }, 3000))
                << c.name << ": " << Send("*id3track");
        } else {
            // What Tarvine's polls see: no data, every time, without delay.
            for (int i = 0; i < 6; ++i) {
                APIRET rc = 1;
                EXPECT_EQ(Send("*status info", &rc, 1000), "") << c.name;
                EXPECT_TRUE(rc == NO_ERROR || rc == ERROR_BROKEN_PIPE) << c.name << " rc " << rc;
                DosSleep(250);
            }
        }
        EXPECT_EQ(Send("*id3artist"), c.station) << c.name;
        EXPECT_EQ(Send("*status volume", nullptr, 1000), "50") << c.name;
        EXPECT_EQ(Send("*stop ", nullptr, 1000), "ok") << c.name;
    }
}

// Station playlists that lead nowhere: followed a bounded number of times,
// read up to 64 KiB, and never taken for audio.
TEST_F(Robust, StationPlaylistsThatLoopOrAreHugeOrBinaryEndClearly) {
    std::string body = NextBlocks(source, 3);
    body += NextBlock(source, IcyTitle("Found"));
    const ServerScript stream = {SendStep(IcyHead(source.metaint, "Found Radio")), SendStep(body),
                                 GateStep(1)};
    std::string comments;
    while (comments.size() < 1024 * 1024)
        comments += "# a comment line of a very long playlist\n";
    const std::string plsHead = "HTTP/1.0 200 OK\r\nContent-Type: audio/x-scpls\r\n\r\n";
    const std::string m3uHead = "HTTP/1.0 200 OK\r\nContent-Type: audio/x-mpegurl\r\n\r\n";
    struct Case {
        const char* name;
        // The first connection's script, given the server's own address.
        std::function<ServerScript(const std::string& base)> first;
        std::size_t maxRequests;
        bool plays;
    };
    const Case cases[] = {
        {"names itself",
         [&](const std::string& base) {
             return ServerScript{SendStep(plsHead + "[playlist]\nFile1=" + base + "/self.pls\n")};
         },
         1 + 3, false},
        {"address after 1 MiB",
         [&](const std::string& base) {
             return ServerScript{SendStep(m3uHead + comments + base + "/live\n")};
         },
         1, false},
        {"address first, then 1 MiB",
         [&](const std::string& base) {
             return ServerScript{SendStep(m3uHead + base + "/live\n" + comments)};
         },
         2, true},
        {"binary",
         [&](const std::string&) { return ServerScript{SendStep(m3uHead + Noise(200000, 3))}; }, 1,
         false},
    };
    for (const Case& c : cases) {
        StreamServer server;
        ASSERT_TRUE(StartServer(server, {{}, stream}));
        {
            std::lock_guard guard(server.lock);
            ServerScript first = c.first(ServerUrl(server, ""));
            // A playlist naming itself is served on every connection.
            server.scripts = c.maxRequests > 2 ? std::vector<ServerScript>{first}
                                               : std::vector<ServerScript>{first, stream};
        }
        ASSERT_EQ(Send("*shout " + ServerUrl(server, "/station.m3u")), "ok");
        if (c.plays) {
            EXPECT_TRUE(WaitForReply("*status info", NonEmpty, 5000)) << c.name;
            EXPECT_EQ(Send("*id3artist"), "Found Radio") << c.name;
        } else {
            DosSleep(1500);
            EXPECT_EQ(Send("*status info"), "") << c.name;
        }
        EXPECT_LE(RequestCount(server), c.maxRequests) << c.name;
        EXPECT_EQ(Send("*status volume", nullptr, 1000), "50") << c.name;
        EXPECT_EQ(Send("*stop ", nullptr, 1000), "ok") << c.name;
    }
}

// Files that are not what their names say: the play time tells at once
// whether the file plays, the engine's memory stays bounded and it serves on.
TEST_F(Robust, FilesThatLieAboutThemselvesGetAClearResult) {
    const std::string song = ReadHostFile(MakeMp3(dir, "song", 2, {"-b", "128"}));
    ASSERT_FALSE(song.empty());
    struct Case {
        const char* name;
        std::string content;
        const char* playTime; // nullptr: either way
    };
    const Case cases[] = {
        // libmpg123 reads the tag the header announces and finds the file
        // short: the file does not play.
        {"huge-tag-then-audio.mp3", kHugeId3v2 + song, ""},
        {"huge-tag-alone.mp3", kHugeId3v2, ""},
        {"huge-tag-then-noise.mp3", kHugeId3v2 + Noise(1024 * 1024, 5), nullptr},
        {"tag-cut.mp3", kHugeId3v2.substr(0, 6), ""},
        {"one-frame-cut.mp3", song.substr(0, 300), nullptr},
        {"noise.mp3", Noise(2 * 1024 * 1024, 9), nullptr},
    };
    const long baseline = ResidentKb(engine.pid);
    for (const Case& c : cases) {
        std::string path = dir + "/" + c.name;
        ASSERT_TRUE(WriteHostFile(path, c.content));
        ASSERT_EQ(Send("*shout " + path), "ok");
        // The scan is over once the record has its play time or the player
        // gave up; either way within well under a second.
        DosSleep(500);
        std::string playTime = Send("*playtime");
        if (c.playTime) {
            EXPECT_EQ(playTime, c.playTime) << c.name;
        }
        EXPECT_LT(ResidentKb(engine.pid) - baseline, 32 * 1024) << c.name;
        EXPECT_EQ(Send("*rawinfo").size(), 1085u) << c.name;
        EXPECT_EQ(Send("*status volume", nullptr, 1000), "50") << c.name;
    }
    // A good file plays after all that.
    ASSERT_TRUE(WriteHostFile(dir + "/good.mp3", song));
    ASSERT_EQ(Send("*shout " + dir + "/good.mp3"), "ok");
    EXPECT_TRUE(WaitForReply("*status info", NonEmpty, 3000));
    EXPECT_EQ(Send("*playtime"), "00:02");
}

// Pipe messages of every wrong shape, from many clients at once and from
// clients that connect and say nothing: each gets an answer or a refusal and
// the engine serves on.
TEST_F(Robust, ThePipeAnswersEveryShapeOfMessageAndManyClientsAtOnce) {
    const std::string song = MakeMp3(dir, "song", 3, {"-b", "128"});
    ASSERT_EQ(Send("*shout " + song), "ok");
    ASSERT_TRUE(WaitForReply("*status info", NonEmpty, 5000));
    const std::string junk[] = {
        "",
        std::string(1, '\0'),
        std::string("*status\0volume", 14),
        std::string("*status volume\0", 15),
        "*shout " + std::string(2049, 'a'),
        "*writetodisk " + std::string(2049, 'b'),
        std::string(4095, '*'),
        std::string(4096, '*'),
        "*status volume" + std::string(5000, ' '),
        std::string(100000, 'x'),
        "*unknown",
        "\xff\xfe*quit",
    };
    for (const std::string& command : junk) {
        APIRET rc = 0;
        EXPECT_EQ(Send(command, &rc), "") << command.size() << " bytes";
        EXPECT_NE(rc, static_cast<APIRET>(ERROR_FILE_NOT_FOUND))
            << "engine gone after " << command.size() << " bytes";
    }
    EXPECT_EQ(Send("*playtime"), "00:03"); // nothing replaced the song

    // Clients that connect and send nothing hold the single instance until
    // the engine drops them; the others, waiting as long as Tarvine waits
    // (5 s), are answered all the same.
    std::string socketPath = PipeSocketPath("\\PIPE\\VORNMP3");
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    socketPath.copy(address.sun_path, sizeof address.sun_path - 1);
    std::vector<int> silent;
    for (int i = 0; i < 4; ++i) {
        silent.push_back(socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0));
        ASSERT_EQ(connect(silent.back(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    }
    int closing = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    ASSERT_EQ(connect(closing, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    close(closing);

    constexpr int kClients = 24;
    constexpr int kEach = 25;
    std::atomic<int> answered{0};
    std::atomic<int> wrong{0};
    std::vector<std::thread> clients;
    for (int i = 0; i < kClients; ++i)
        clients.emplace_back([&, i] {
            for (int k = 0; k < kEach; ++k) {
                std::string reply = Send(i % 2 ? "*status volume" : "*playtime", nullptr, 5000);
                ++(reply == (i % 2 ? "50" : "00:03") ? answered : wrong);
            }
        });
    for (std::thread& client : clients)
        client.join();
    for (int client : silent)
        close(client);
    EXPECT_EQ(answered.load(), kClients * kEach);
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(Send("*status volume", nullptr, 1000), "50");
}

bool IsRegularFile(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Recording targets that cannot be created: an empty reply, nothing left
// behind, and a good target afterwards records.
TEST_F(Robust, RecordingTargetsThatCannotBeCreatedGetAnEmptyReply) {
    std::string body = NextBlocks(source, 4);
    StreamServer server;
    ASSERT_TRUE(StartServer(server, {{SendStep(IcyHead(source.metaint)), SendStep(body),
                                      RepeatStep(NextBlocks(source, 1), 1000)}}));
    ASSERT_EQ(Send("*shout " + ServerUrl(server)), "ok");
    ASSERT_TRUE(WaitForReply("*status info", NonEmpty, 5000));

    ASSERT_TRUE(WriteHostFile(dir + "/plain", "x"));
    ASSERT_EQ(mkdir((dir + "/folder").c_str(), 0700), 0);
    ASSERT_EQ(mkdir((dir + "/titles-taken.mp3.txt").c_str(), 0700), 0);
    ASSERT_EQ(mkdir((dir + "/locked").c_str(), 0500), 0);
    // Nobody reads these FIFOs: opening one for writing would wait for good.
    ASSERT_EQ(mkfifo((dir + "/fifo.mp3").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo((dir + "/fifo-titles.mp3.txt").c_str(), 0600), 0);
    std::vector<std::string> targets = {
        dir + "/missing/rip.mp3",
        dir + "/plain/rip.mp3", // a file where a directory should be
        dir + "/folder",        // a directory where the file should be
        dir + "/titles-taken.mp3",
        dir + "/fifo.mp3",
        dir + "/fifo-titles.mp3",
        dir + "/" + std::string(300, 'n') + ".mp3", // a name longer than the system takes
    };
    // The superuser writes into read-only directories.
    if (geteuid() != 0)
        targets.push_back(dir + "/locked/rip.mp3");
    for (const std::string& target : targets) {
        APIRET rc = 1;
        EXPECT_EQ(Send("*writetodisk " + target, &rc, 1000), "") << target;
        EXPECT_TRUE(rc == NO_ERROR || rc == ERROR_BROKEN_PIPE) << target << " rc " << rc;
        EXPECT_FALSE(IsRegularFile(target)) << target;
        EXPECT_FALSE(IsRegularFile(target + ".txt")) << target;
        EXPECT_EQ(Send("*status volume", nullptr, 1000), "50");
    }
    // A file already at the path whose title file cannot be made is kept.
    ASSERT_TRUE(WriteHostFile(dir + "/titles-taken.mp3", "earlier recording"));
    EXPECT_EQ(Send("*writetodisk " + dir + "/titles-taken.mp3"), "");
    EXPECT_EQ(ReadHostFile(dir + "/titles-taken.mp3"), "earlier recording");

    const std::string good = dir + "/rip.mp3";
    ASSERT_TRUE(WriteHostFile(good, "emptied at the start"));
    ASSERT_TRUE(WriteHostFile(good + ".txt", "emptied at the start"));
    EXPECT_EQ(Send("*writetodisk " + good), "ok");
    EXPECT_EQ(ReadHostFile(good + ".txt"), "");
    EXPECT_TRUE(WaitUntil([&] { return std::filesystem::file_size(good) > 0; }, 5000));
    EXPECT_EQ(Send("*writetodisk"), "ok");
    EXPECT_EQ(ReadHostFile(good).find("emptied"), std::string::npos);
    EXPECT_EQ(Send("*stop "), "ok");
}

// Clients racing each other with every command that changes state: the
// engine stays consistent, bounded and serving, and plays afterwards.
TEST_F(Robust, RacingClientsChangingEverythingLeaveAWorkingEngine) {
    std::string body = NextBlocks(source, 4);
    StreamServer server;
    ASSERT_TRUE(StartServer(server, {{SendStep(IcyHead(source.metaint)), SendStep(body),
                                      RepeatStep(NextBlocks(source, 1), 200)}}));
    const std::string song = MakeMp3(dir, "song", 2, {"-b", "128"});
    const std::string commands[] = {
        "*shout " + ServerUrl(server),
        "*shout " + song,
        "*shout " + dir + "/missing.mp3",
        "*stop ",
        "*writetodisk " + dir + "/race.mp3",
        "*writetodisk",
        "*rawinfo",
        "*id3track",
        "*status info",
        "*vol+ ",
        "*vol- ",
    };
    const long baseline = ResidentKb(engine.pid);
    std::atomic<int> lost{0};
    std::vector<std::thread> clients;
    for (unsigned i = 0; i < 8; ++i)
        clients.emplace_back([&, i] {
            std::uint32_t state = i + 1;
            for (int k = 0; k < 60; ++k) {
                state = state * 1664525u + 1013904223u;
                APIRET rc = 0;
                Send(commands[(state >> 16) % std::size(commands)], &rc, 8000);
                if (rc != NO_ERROR && rc != ERROR_BROKEN_PIPE)
                    ++lost;
            }
        });
    for (std::thread& client : clients)
        client.join();
    EXPECT_EQ(lost.load(), 0);
    EXPECT_LT(ResidentKb(engine.pid) - baseline, 32 * 1024);
    EXPECT_EQ(Send("*writetodisk"), "ok");
    ASSERT_EQ(Send("*shout " + song), "ok");
    EXPECT_TRUE(WaitForReply("*status info", NonEmpty, 3000));
    EXPECT_EQ(Send("*playtime"), "00:02");
    EXPECT_EQ(Send("*rawinfo").substr(0, song.size()), song);
}

} // namespace
