// vorn.exe playing HTTP streams from a real server on 127.0.0.1: ICY
// metadata, station names and titles, recording with its title file, and
// servers that stall, start slowly, send garbage, close early, send the
// largest metadata blocks, answer "ICY 200 OK", redirect or send chunks.
#include "platform/dos/clock.h"
#include "platform/dos/pipe.h"
#include "tests/support/temp_dir.h"
#include "tests/vorn/engine_process.h"
#include "tests/vorn/fixtures.h"
#include "tests/vorn/stream_server.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <sys/resource.h>

namespace {

// Predicate for WaitForReply. *status info replies with something only while a stream or file
// delivers audio, so the tests wait with it for playback to begin.
bool NonEmpty(const std::string& reply) {
    return !reply.empty();
}
// Also holds when Send got no reply at all, so a wait on it does not show that the engine is
// alive; the commands sent afterwards do.
bool Empty(const std::string& reply) {
    return reply.empty();
}

// Splits at CR LF and expects each line to end with it. A tail without one is kept but marked, so
// that a comparison with the expected text fails: "a\r\nb" gives "a" and "<unterminated>b". Empty
// text gives no lines.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back("<unterminated>" + text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        // Steps over both the CR and the LF.
        start = end + 2;
    }
    return lines;
}

// Each test gets its own directory, engine and server. TearDown runs before the members are
// destroyed, so the engine is asked to quit while the server still holds its connection open; a
// clean exit must not depend on the stream ending first.
struct Stream : testing::Test {
    std::string dir = MakeTempDir("stream");
    EngineProcess engine;
    StreamServer server;
    IcySource source;

    // A failed ASSERT here makes gtest skip the test body, but TearDown still runs.
    void SetUp() override {
        // 10 s at 128 kbit/s: 16 000 bytes a second, so one 8192-byte block is
        // about half a second of audio.
        std::string path = MakeMp3(dir, "radio", 10, {"-b", "128"});
        ASSERT_FALSE(path.empty());
        source.mp3 = ReadHostFile(path);
        ASSERT_TRUE(StartEngine(engine, {"-o", "silent"}));
    }
    void TearDown() override {
        // Skips an engine that never started, whose pid is still -1.
        if (engine.pid > 0) {
            Send("*quit");
            EXPECT_EQ(WaitForExit(engine, 10000), 0) << "the engine did not quit cleanly";
        }
    }
    // Starts the server before sending *shout because the address contains the port. An ASSERT
    // that fails in here only leaves this helper: the test itself goes on and fails at its next
    // wait.
    void Serve(std::vector<ServerScript> scripts, bool chunked = false) {
        ASSERT_TRUE(StartServer(server, std::move(scripts), chunked));
        ASSERT_EQ(Send("*shout " + ServerUrl(server)), "ok");
    }
};

// Gates split the stream into three parts: before, during and after the recording. The test moves
// on only when the last title of a part is reported. Metadata follows the audio of its block, so
// by then the engine has read all the audio of that part, and the recording can be compared byte
// for byte.
TEST_F(Stream, StationAndTitlesFollowTheStreamAndARecordingGetsItsAudioAndTitles) {
    const std::string head = IcyHead(source.metaint);
    // Built statement by statement: the blocks take the file's audio in order.
    std::string first = NextBlocks(source, 3);
    first += NextBlock(source, IcyTitle("Song A"));
    // audioSent grows with each block built, so this marks the first audio byte that belongs in
    // the recording.
    std::size_t before = source.audioSent.size();
    // Six blocks with only two title changes: the repeated titles and the blocks without metadata
    // must add no line to the title file. The apostrophes matter too, since a reader that ended
    // the title at the first quote would report "Guns N".
    std::string second = NextBlock(source);
    second += NextBlock(source, IcyTitle("Song A"));
    second += NextBlock(source, IcyTitle("Guns N' Roses - Don't Cry"));
    second += NextBlock(source);
    second += NextBlock(source, IcyTitle("Guns N' Roses - Don't Cry"));
    second += NextBlock(source, IcyTitle("Song C"));
    // Must be taken before the third part is built, or the audio of Song D would count as
    // recorded.
    std::string recorded = source.audioSent.substr(before);
    std::string third = NextBlock(source, IcyTitle("Song D"));
    // Gate 3 is not opened, which keeps the connection up after Song D until the test is over.
    Serve({{SendStep(head), SendStep(first), GateStep(1), SendStep(second), GateStep(2),
            SendStep(third), GateStep(3)}});

    ASSERT_TRUE(WaitForReply(
        "*id3track", [](const std::string& r) { return r == "Song A"; }, 5000));
    EXPECT_TRUE(WaitForReply("*status info", NonEmpty, 3000));
    EXPECT_EQ(Send("*id3artist"), "Test Radio");
    // An ICY server mixes titles into the audio only for clients that send this header.
    EXPECT_NE(Request(server, 0).find("Icy-MetaData: 1\r\n"), std::string::npos);
    std::string record = Send("*rawinfo");
    // The checks below read NUL-terminated fields at fixed offsets, so the size has to be right
    // before they look into the record.
    ASSERT_EQ(record.size(), 1085u);
    EXPECT_STREQ(record.data() + 256, "MPEG 1 Layer III,128 kbit/s,44100 Hz,Joint Stereo");
    EXPECT_STREQ(record.data() + 512, "Song A");
    EXPECT_STREQ(record.data() + 640, "Test Radio");
    EXPECT_EQ(Send("*playtime"), ""); // a stream has no length

    const std::string file = dir + "/rip.mp3";
    ASSERT_EQ(Send("*writetodisk " + file), "ok");
    // Both files exist at once, the title file empty.
    EXPECT_TRUE(std::filesystem::exists(file));
    // An ASSERT, because file_size throws when the file is missing.
    ASSERT_TRUE(std::filesystem::exists(file + ".txt"));
    EXPECT_EQ(std::filesystem::file_size(file + ".txt"), 0u);

    OpenGate(server, 1);
    ASSERT_TRUE(WaitForReply(
        "*id3track", [](const std::string& r) { return r == "Song C"; }, 5000));
    // Recording stops while gate 2 is still closed. Waiting for Song D afterwards gives the engine
    // the chance to write audio that came after the stop, which the comparison below would show.
    EXPECT_EQ(Send("*writetodisk"), "ok");
    OpenGate(server, 2);
    ASSERT_TRUE(WaitForReply(
        "*id3track", [](const std::string& r) { return r == "Song D"; }, 5000));

    // Exactly the audio that came while recording, metadata removed.
    std::string audio = ReadHostFile(file);
    EXPECT_EQ(audio.size(), recorded.size());
    // Compared as a bool so that a failure does not print 48 KiB of binary data.
    EXPECT_TRUE(audio == recorded) << "the recording is not the stream's audio";
    // Six blocks are 49152 bytes, about 3.07 s at 16000 bytes a second. The bound is far lower
    // because the recording begins and ends without regard to MP3 frames, and cut frames may not
    // decode.
    EXPECT_GT(DecodedSamples(audio), 44100); // about 3 s of valid MP3
    // One line per title change while recording: "<stamp> <title>" CR LF.
    std::vector<std::string> lines = Lines(ReadHostFile(file + ".txt"));
    // Has to stop the test on a mismatch: the loop uses the line number as an index into the two
    // titles.
    ASSERT_EQ(lines.size(), 2u);
    const char* titles[] = {"Guns N' Roses - Don't Cry", "Song C"};
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // The stamp contains no space, so the first one separates it from the title, which may
        // contain more.
        std::size_t space = lines[i].find(' ');
        ASSERT_NE(space, std::string::npos);
        EXPECT_EQ(lines[i].substr(space + 1), titles[i]);
        EXPECT_EQ(space, 19u) << "time stamp YYYY-MM-DDTHH:MM:SS: " << lines[i];
    }
}

// After the refused start, stopping still answers "ok" although nothing is being recorded, and the
// engine keeps serving.
TEST_F(Stream, ARecordingThatCannotBeCreatedRecordsNothing) {
    Serve({{SendStep(IcyHead(source.metaint)), SendStep(NextBlocks(source, 4)), GateStep(1)}});
    ASSERT_TRUE(WaitForReply("*status info", NonEmpty, 5000));
    const std::string file = dir + "/no/such/dir/rip.mp3";
    EXPECT_EQ(Send("*writetodisk " + file), "");
    EXPECT_FALSE(std::filesystem::exists(file + ".txt"));
    EXPECT_EQ(Send("*writetodisk"), "ok");
    EXPECT_EQ(Send("*status volume"), "50");
}

// A write that fails for want of room (here the engine's file-size limit)
// ends the recording without ending the engine, and the engine says so
// until recording is stopped or started again.
TEST_F(Stream, ARecordingEndedByAFailedWriteIsReportedUntilTheNextStartOrStop) {
    // Two blocks of 8192 bytes fit exactly. Writing past RLIMIT_FSIZE raises SIGXFSZ, which ends a
    // process by default, and the write fails with EFBIG only when the signal is ignored or
    // handled. The engine therefore has to survive the signal as well as the error.
    rlimit limit{16 * 1024, 16 * 1024};
    // Set from outside on the running engine, so the test's own process can still write larger
    // files.
    ASSERT_EQ(prlimit(engine.pid, RLIMIT_FSIZE, &limit, nullptr), 0);
    Serve({{SendStep(IcyHead(source.metaint)), SendStep(NextBlocks(source, 2)), GateStep(1),
            SendStep(NextBlocks(source, 4)), GateStep(2), SendStep(NextBlocks(source, 3)),
            GateStep(3)}});
    ASSERT_TRUE(WaitForReply("*status info", NonEmpty, 5000));
    EXPECT_EQ(Send("*status recording"), "");
    const std::string file = dir + "/rip.mp3";
    ASSERT_EQ(Send("*writetodisk " + file), "ok");
    // Cannot have failed yet: gate 1 is closed, and even if both blocks sent so far were recorded,
    // 2 × 8192 = 16384 bytes just reach the limit. The 32768 bytes behind gate 1 exceed it.
    EXPECT_EQ(Send("*status recording"), "recording");

    OpenGate(server, 1); // 4 blocks of 8 KiB
    EXPECT_TRUE(WaitForReply(
        "*status recording", [](const std::string& r) { return r == "failed"; }, 5000));
    EXPECT_EQ(Send("*status volume"), "50");
    // What was written before the failure stays in the file, up to the limit.
    EXPECT_LE(std::filesystem::file_size(file), 16u * 1024);

    // The limit counts for each file by itself, so a new recording starts with the full 16384
    // bytes. The three blocks behind gate 2 are 24576 bytes and overrun it again.
    const std::string next = dir + "/next.mp3";
    ASSERT_EQ(Send("*writetodisk " + next), "ok");
    EXPECT_EQ(Send("*status recording"), "recording");
    OpenGate(server, 2); // 3 more: full again
    EXPECT_TRUE(WaitForReply(
        "*status recording", [](const std::string& r) { return r == "failed"; }, 5000));
    // The second way out of "failed": a stop clears it, as the new start did above.
    EXPECT_EQ(Send("*writetodisk"), "ok");
    EXPECT_EQ(Send("*status recording"), "");
}

TEST_F(Stream, StatusInfoStaysEmptyUntilDataFlows) {
    Serve({{SendStep(IcyHead(source.metaint)), GateStep(1), SendStep(NextBlocks(source, 8)),
            GateStep(2)}});
    // Connected: the station is known, but no audio arrives.
    ASSERT_TRUE(WaitForReply("*id3artist", NonEmpty, 5000));
    EXPECT_EQ(Send("*id3artist"), "Test Radio");
    // Polls for about a second, so that a reply given too early, from the head alone, is caught
    // even if it comes with some delay.
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(Send("*status info"), "");
        DosSleep(100);
    }
    OpenGate(server, 1);
    EXPECT_TRUE(WaitForReply("*status info", NonEmpty, 5000));
}

// The engine must answer from its own state while its stream waits on a silent connection; a
// command that waited for the stream would run into the 1 s timeout.
TEST_F(Stream, AStalledStreamNeverBlocksThePipe) {
    // About 1 s of audio, then nothing.
    Serve({{SendStep(IcyHead(source.metaint)), SendStep(NextBlocks(source, 2)), GateStep(1)}});
    ASSERT_TRUE(WaitForReply("*status info", NonEmpty, 5000));
    // Once the buffered audio is played out the stream no longer counts as
    // delivering; every command is answered meanwhile, well inside 1 s.
    ASSERT_TRUE(WaitForReply("*status info", Empty, 6000));
    for (const char* command : {"*status volume", "*id3artist", "*id3track", "*rawinfo",
                                "*playtime", "*vol+ ", "*vol- "}) {
        // Starts as a value that is neither accepted result, so a Send that left it alone would
        // fail. A broken pipe is accepted because some commands have nothing to reply, such as
        // *playtime for a stream.
        APIRET rc = 1;
        Send(command, &rc, 1000);
        EXPECT_TRUE(rc == NO_ERROR || rc == ERROR_BROKEN_PIPE) << command << " rc " << rc;
    }
    // One *vol+ and one *vol- cancel out, so the volume is back at 50.
    EXPECT_EQ(Send("*status volume", nullptr, 1000), "50");
    // A new target replaces the stalled stream at once.
    std::string song = MakeMp3(dir, "song", 3, {"-b", "128"});
    EXPECT_EQ(Send("*shout " + song, nullptr, 1000), "ok");
    EXPECT_TRUE(WaitForReply("*status info", NonEmpty, 3000));
    EXPECT_EQ(Send("*playtime"), "00:03");
}

// The wait for the station name makes sure that the engine is connected and inside the stream when
// *quit arrives. The 3 s limit, shorter than the one in TearDown, fails an engine that sits out a
// long network timeout first.
TEST_F(Stream, QuitEndsTheEngineWhileTheStreamStalls) {
    Serve({{SendStep(IcyHead(source.metaint)), SendStep(NextBlocks(source, 1)), GateStep(1)}});
    ASSERT_TRUE(WaitForReply("*id3artist", NonEmpty, 5000));
    EXPECT_EQ(Send("*quit", nullptr, 1000), "ok");
    EXPECT_EQ(WaitForExit(engine, 3000), 0);
}

// The replies are checked at once, without polling: when *stop answers "ok", the station, the
// record and the playing state must already be gone.
TEST_F(Stream, StopEndsTheStreamAndItsConnection) {
    Serve({{SendStep(IcyHead(source.metaint, "Station")), SendStep(NextBlocks(source, 4)),
            GateStep(1)}});
    ASSERT_TRUE(WaitForReply("*status info", NonEmpty, 5000));
    EXPECT_EQ(Send("*stop "), "ok");
    EXPECT_EQ(Send("*status info"), "");
    EXPECT_EQ(Send("*id3artist"), "");
    EXPECT_EQ(Send("*rawinfo"), "");
}

TEST_F(Stream, ServersThatMisbehaveAreSurvived) {
    std::string html;
    while (html.size() < 300000)
        html += "<html><body>Service unavailable, try again later</body></html>\n";
    // Computed from the index, so the same bytes are sent on each run and a failure can be
    // repeated.
    std::string noise(300000, '\0');
    for (std::size_t i = 0; i < noise.size(); ++i)
        noise[i] = static_cast<char>((i * 2654435761u) >> 11);
    struct Case {
        const char* name;
        ServerScript script;
        bool plays;
    };
    const Case cases[] = {
        {"html", {SendStep(IcyHead(0)), SendStep(html)}, false},
        // Random bytes with metadata: length bytes up to 255 (4080 bytes).
        {"noise", {SendStep(IcyHead(100)), SendStep(noise)}, false},
        {"closes early",
         {SendStep(IcyHead(source.metaint)), SendStep(NextBlocks(source, 2)), CloseStep()},
         true},
        {"no body", {SendStep(IcyHead(source.metaint)), CloseStep()}, false},
        {"no head", {CloseStep()}, false},
        {"not found", {SendStep("HTTP/1.0 404 Not Found\r\n\r\nnothing here")}, false},
    };
    for (const Case& c : cases) {
        // A server for this case alone; the fixture's own stays unused for the good stream at the
        // end.
        StreamServer bad;
        ASSERT_TRUE(StartServer(bad, {c.script}));
        Send("*shout " + ServerUrl(bad));
        // The two blocks received before the close are still played, about 1 s of audio; then the
        // status must become empty again instead of staying at its last value.
        if (c.plays) {
            EXPECT_TRUE(WaitForReply("*status info", NonEmpty, 5000)) << c.name;
            EXPECT_TRUE(WaitForReply("*status info", Empty, 6000)) << c.name;
        } else {
            for (int i = 0; i < 8; ++i) {
                if (std::string(c.name) != "noise") { // chance frames may play
                    EXPECT_EQ(Send("*status info"), "") << c.name;
                }
                DosSleep(100);
            }
        }
        EXPECT_EQ(Send("*status volume", nullptr, 1000), "50") << c.name;
        Send("*stop ");
    }
    // After all that, a good stream plays.
    Serve({{SendStep(IcyHead(source.metaint)), SendStep(NextBlocks(source, 4)), GateStep(1)}});
    EXPECT_TRUE(WaitForReply("*status info", NonEmpty, 5000));
}

// The length byte counts units of 16 bytes, so a block holds at most 255 × 16 = 4080. A title of
// 4065 fills it exactly with the 13 characters of "StreamTitle='" and the closing "';".
TEST_F(Stream, TheLargestMetadataBlocksAreRead) {
    const std::string longTitle(4065, 'L');
    ASSERT_EQ(IcyMeta(IcyTitle(longTitle)).size(), 1u + 4080u);
    std::string first = NextBlocks(source, 2);
    first += NextBlock(source, IcyTitle(longTitle));
    std::string second = NextBlocks(source, 2);
    second += NextBlock(source, IcyTitle("After"));
    Serve({{SendStep(IcyHead(source.metaint)), SendStep(first), GateStep(1), SendStep(second),
            GateStep(2)}});
    // A reply is at most 2048 bytes; the record's title field 127 and a NUL.
    ASSERT_TRUE(WaitForReply("*id3track", NonEmpty, 5000));
    EXPECT_EQ(Send("*id3track"), longTitle.substr(0, 2048));
    std::string record = Send("*rawinfo");
    ASSERT_EQ(record.size(), 1085u);
    // Building the string from a pointer stops at the NUL. 127 characters and the NUL take up 512
    // to 639, right up to the station name at 640; a longer copy would run into it.
    EXPECT_EQ(std::string(record.data() + 512), longTitle.substr(0, 127));
    OpenGate(server, 1);
    // Seeing the next title shows that exactly 4080 bytes were consumed. One byte more or less
    // would shift all later metadata positions, and "After" would not be found.
    EXPECT_TRUE(WaitForReply(
        "*id3track", [](const std::string& r) { return r == "After"; }, 5000));
    EXPECT_TRUE(WaitForReply("*status info", NonEmpty, 3000));
}

TEST_F(Stream, ServerKindsThatPlay) {
    struct Case {
        const char* name;
        // One script for each connection in turn: the redirect case needs a second one for the
        // request to the new address.
        std::vector<ServerScript> scripts;
        bool chunked;
        const char* station;
    };
    IcySource& s = source;
    std::string body = NextBlocks(s, 3);
    body += NextBlock(s, IcyTitle("Chunked Title"));
    // In the redirect case the name in the first head must not survive as the station. In the
    // chunked case the cuts fall at 5000, inside the first audio block; at 5000 + 3193 = 8193,
    // just after that block and its length byte; and at 28193, inside the fourth block (3 × 8193 =
    // 24579). The engine must count metaint over the unchunked bytes, or the title is lost.
    const Case cases[] = {
        {"ICY status line",
         {{SendStep(IcyHead(s.metaint, "Icy Station", "ICY 200 OK")), SendStep(body), GateStep(1)}},
         false,
         "Icy Station"},
        {"redirect",
         {{SendStep("HTTP/1.1 302 Found\r\nLocation: /real\r\nicy-name: Wrong\r\n"
                    "Content-Length: 0\r\n\r\n")},
          {SendStep(IcyHead(s.metaint, "Final Station")), SendStep(body), GateStep(1)}},
         false,
         "Final Station"},
        // Chunks of their own sizes across the metadata boundaries.
        {"chunked",
         {{SendStep("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nicy-name: Chunky\r\n"
                    "icy-metaint: 8192\r\n\r\n"),
           SendStep(body.substr(0, 5000)), SendStep(body.substr(5000, 3193)),
           SendStep(body.substr(8193, 20000)), SendStep(body.substr(28193)), GateStep(1)}},
         true,
         "Chunky"},
    };
    for (const Case& c : cases) {
        StreamServer kind;
        ASSERT_TRUE(StartServer(kind, c.scripts, c.chunked));
        Send("*shout " + ServerUrl(kind));
        EXPECT_TRUE(WaitForReply("*status info", NonEmpty, 5000)) << c.name;
        EXPECT_EQ(Send("*id3artist"), c.station) << c.name;
        EXPECT_TRUE(WaitForReply(
            "*id3track", [](const std::string& r) { return r == "Chunked Title"; }, 5000))
            << c.name;
        Send("*stop ");
    }
}

// Two rounds on one server: connections 0 and 2 get a playlist, 1 and 3 the stream it names.
TEST_F(Stream, AStationPlaylistIsFollowedToItsStream) {
    std::string body = NextBlocks(source, 3);
    body += NextBlock(source, IcyTitle("Listed"));
    const ServerScript stream = {SendStep(IcyHead(source.metaint, "Listed Radio")), SendStep(body),
                                 GateStep(1)};
    // The empty scripts hold the places of the playlists; they are filled in before *shout makes
    // the engine connect.
    ASSERT_TRUE(StartServer(server, {{}, stream, {}, stream}));
    {
        // The scripts need the port, known only now.
        std::lock_guard guard(server.lock);
        server.scripts[0] = {SendStep("HTTP/1.0 200 OK\r\nContent-Type: audio/x-scpls\r\n\r\n"
                                      "[playlist]\r\nNumberOfEntries=1\r\nFile1=" +
                                      ServerUrl(server, "/live") + "\r\n")};
        // Sent as text/plain, so the Content-Type alone does not reveal the playlist.
        server.scripts[2] = {SendStep("HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\n"
                                      "#EXTM3U\n" +
                                      ServerUrl(server, "/live") + "\n")};
    }
    for (const char* link : {"/station.pls", "/station.m3u"}) {
        Send("*shout " + ServerUrl(server, link));
        EXPECT_TRUE(WaitForReply("*status info", NonEmpty, 5000)) << link;
        EXPECT_EQ(Send("*id3artist"), "Listed Radio") << link;
        EXPECT_TRUE(WaitForReply(
            "*id3track", [](const std::string& r) { return r == "Listed"; }, 5000));
        // Both rounds expect the same station and title, so the first must be cleared away or its
        // replies could pass for those of the second.
        Send("*stop ");
    }
    // The space after the path is part of the comparison, so a longer path starting with /live
    // would not match.
    EXPECT_EQ(Request(server, 1).substr(0, 10), "GET /live ");
    EXPECT_EQ(Request(server, 3).substr(0, 10), "GET /live ");
}

TEST_F(Stream, HttpsStreamsPlayWhenTheCertificateIsTrustedOnly) {
    std::string certificate, key;
    ASSERT_TRUE(MakeCertificate(dir, certificate, key));
    // TLS has to be set up before the server starts.
    ASSERT_TRUE(UseTls(server, certificate, key));
    std::string body = NextBlocks(source, 3);
    body += NextBlock(source, IcyTitle("Secure"));
    ASSERT_TRUE(StartServer(
        server, {{SendStep(IcyHead(source.metaint, "Safe Radio")), SendStep(body), GateStep(1)}}));
    const std::string url = "https://127.0.0.1:" + std::to_string(server.port) + "/stream";

    // The system does not know this certificate: the engine ends the
    // handshake, and nothing is asked for or played.
    Send("*shout " + url);
    // Waits for the refusal itself: without it, a request count of 0 could merely mean that the
    // engine had not connected yet.
    ASSERT_TRUE(WaitUntil([&] { return FailedHandshakeCount(server) >= 1; }, 5000));
    EXPECT_EQ(Send("*status info"), "");
    EXPECT_EQ(RequestCount(server), 0u) << "a request went through an untrusted connection";
    Send("*quit");
    // The next engine serves the same pipe name, so this one must be gone before it starts.
    ASSERT_EQ(WaitForExit(engine, 5000), 0);

    ASSERT_TRUE(StartEngine(engine, {"-o", "silent", "-c", certificate}));
    Send("*shout " + url);
    EXPECT_TRUE(WaitForReply("*status info", NonEmpty, 5000));
    EXPECT_EQ(Send("*id3artist"), "Safe Radio");
    EXPECT_TRUE(WaitForReply(
        "*id3track", [](const std::string& r) { return r == "Secure"; }, 5000));
}

// The bundle the environment names is trusted instead of the system's, as
// curl's own tools do: CURL_CA_BUNDLE before SSL_CERT_FILE.
TEST_F(Stream, HttpsTrustsTheCertificateBundleTheEnvironmentNames) {
    // The server's certificate belongs to the first authority; the second only provides a bundle
    // that does not vouch for it.
    PrivateCa station, other;
    ASSERT_TRUE(MakePrivateCa(dir, "station", station));
    ASSERT_TRUE(MakePrivateCa(dir, "other", other));
    ASSERT_TRUE(UseTls(server, station.certificate, station.key));
    std::string body = NextBlocks(source, 3) + NextBlock(source, IcyTitle("Private"));
    ASSERT_TRUE(StartServer(
        server, {{SendStep(IcyHead(source.metaint, "Own Radio")), SendStep(body), GateStep(1)}}));
    const std::string url = "https://127.0.0.1:" + std::to_string(server.port) + "/stream";
    // The engine from SetUp runs without the variables under test, so each case starts its own.
    Send("*quit");
    ASSERT_EQ(WaitForExit(engine, 5000), 0);

    struct Case {
        std::vector<std::string> environment;
        bool plays;
    };
    // Each case sets both variables, so neither is inherited from the test's environment. The two
    // cases naming both authorities settle the order: CURL_CA_BUNDLE wins, and when its bundle
    // does not match there is no second try with SSL_CERT_FILE.
    const Case cases[] = {
        {{"SSL_CERT_FILE=" + station.caCertificate, "CURL_CA_BUNDLE="}, true},
        {{"CURL_CA_BUNDLE=" + station.caCertificate, "SSL_CERT_FILE="}, true},
        {{"CURL_CA_BUNDLE=" + station.caCertificate, "SSL_CERT_FILE=" + other.caCertificate}, true},
        {{"CURL_CA_BUNDLE=" + other.caCertificate, "SSL_CERT_FILE=" + station.caCertificate},
         false},
        {{"SSL_CERT_FILE=" + other.caCertificate, "CURL_CA_BUNDLE="}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.environment[0] + " " + c.environment[1]);
        // One server serves all the cases and its counts add up, so each case compares with the
        // counts from before its own engine started.
        std::size_t requestsBefore = RequestCount(server);
        int refusedBefore = FailedHandshakeCount(server);
        ASSERT_TRUE(StartEngine(engine, {"-o", "silent"}, c.environment));
        Send("*shout " + url);
        if (c.plays) {
            EXPECT_TRUE(WaitForReply("*id3artist", NonEmpty, 5000));
            EXPECT_EQ(Send("*id3artist"), "Own Radio");
        } else {
            // The engine gives up in the handshake, before any request.
            EXPECT_TRUE(
                WaitUntil([&] { return FailedHandshakeCount(server) > refusedBefore; }, 5000));
            EXPECT_EQ(RequestCount(server), requestsBefore);
            EXPECT_EQ(Send("*id3artist"), "");
        }
        Send("*quit");
        ASSERT_EQ(WaitForExit(engine, 5000), 0);
    }
}

TEST_F(Stream, EndlessRedirectsEndAfterAFew) {
    // The address redirects to itself, and this one script answers each connection.
    Serve({{SendStep("HTTP/1.1 302 Found\r\nLocation: /stream\r\nContent-Length: 0\r\n\r\n")}});
    ASSERT_TRUE(WaitUntil([&] { return RequestCount(server) >= 6; }, 5000));
    // Leaves time for a seventh request to show up; together with the wait above, the check below
    // then means exactly six.
    DosSleep(500);
    EXPECT_LE(RequestCount(server), 6u); // the first request and five redirects
    EXPECT_EQ(Send("*status info"), "");
    EXPECT_EQ(Send("*status volume"), "50");
}

} // namespace
