// vorn.exe playing files made by lame: exact play times, the raw record from
// ID3v2 and ID3v1 tags, volume steps, exact command matching, real-time play
// with the silent output, every decoded sample reaching the output, bad
// files, and a clean quit.
#include "platform/dos/clock.h"
#include "platform/dos/drives.h"
#include "platform/dos/pipe.h"
#include "tests/support/temp_dir.h"
#include "tests/vorn/engine_process.h"
#include "tests/vorn/fixtures.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Cuts one fixed-width field out of a raw record. A text shorter than its field ends at the first
// NUL, and one that fills the field has no NUL and is taken whole. A record too short yields
// "<short>", which fails the caller's comparison where substr could throw.
std::string Field(const std::string& record, std::size_t offset, std::size_t width) {
    if (record.size() < offset + width)
        return "<short>";
    std::string field = record.substr(offset, width);
    return field.substr(0, field.find('\0'));
}

// Each test gets a fresh folder and at most one engine in this member. A test that ends the engine
// itself goes through WaitForExit, which resets the pid, so TearDown then has nothing left to
// quit.
struct Engine : testing::Test {
    std::string dir = MakeTempDir("vorn");
    EngineProcess engine;

    // The silent output is the default, so that tests need no sound card. Start() and Start({})
    // differ: the latter passes no arguments at all.
    void Start(std::vector<std::string> arguments = {"-o", "silent"}) {
        ASSERT_TRUE(StartEngine(engine, arguments));
    }
    void TearDown() override {
        if (engine.pid > 0) {
            Send("*quit");
            EXPECT_EQ(WaitForExit(engine, 10000), 0) << "the engine did not quit cleanly";
        }
    }
    // A list given in lame replaces the default bit rate and is not added to it, so callers with
    // other options name "-b" themselves. The check is EXPECT because ASSERT cannot be used in a
    // function that returns a value.
    std::string Mp3(const std::string& name, double seconds, std::vector<std::string> lame = {},
                    Sound sound = Sound::Sine) {
        if (lame.empty())
            lame = {"-b", "128"};
        std::string path = MakeMp3(dir, name, seconds, lame, sound);
        EXPECT_FALSE(path.empty()) << "lame failed for " << name;
        return path;
    }
};

// "mm:ss" as seconds; -1 for anything else.
long SecondsOf(const std::string& playTime) {
    unsigned minutes = 0, seconds = 0;
    char extra = 0;
    // The %c catches anything behind the seconds: "01:05" converts two items and gives 65,
    // "01:05x" converts three and gives -1.
    if (std::sscanf(playTime.c_str(), "%u:%u%c", &minutes, &seconds, &extra) != 2)
        return -1;
    return static_cast<long>(minutes * 60 + seconds);
}

TEST_F(Engine, PlayTimeIsExactToTheSecond) {
    struct Case {
        const char* name;
        double seconds;
        std::vector<std::string> lame;
        Sound sound;
        double kept;          // the share of the file's bytes left in it
        const char* playTime; // null: what its frames hold, as decoded here
    };
    // The VBR file has no Xing/LAME header (-t): only a scan of the whole file
    // gives its length, its first frame's bit rate says nothing. The tagged
    // VBR file's header gives it. The files cut short keep their header, which
    // still speaks of 65 s.
    const Case cases[] = {
        {"short", 3, {"-b", "128"}, Sound::Sine, 1, "00:03"},
        {"long", 65, {"-b", "128"}, Sound::Sine, 1, "01:05"},
        {"vbr", 65, {"-V", "0", "-t"}, Sound::SineThenNoise, 1, "01:05"},
        {"vbr tagged", 65, {"-V", "0"}, Sound::SineThenNoise, 1, "01:05"},
        {"cut short", 65, {"-b", "128"}, Sound::Sine, 0.4, nullptr},
        {"vbr cut short", 65, {"-V", "0"}, Sound::SineThenNoise, 0.4, nullptr},
    };
    Start();
    for (const Case& c : cases) {
        std::string path = Mp3(c.name, c.seconds, c.lame, c.sound);
        auto size = static_cast<double>(std::filesystem::file_size(path));
        // A share of 1 leaves the size as it is. At 0.4 the 65 s file of 128 kbit/s keeps about
        // 416,000 of its 1,040,000 bytes, which is some 26 s of sound.
        std::filesystem::resize_file(path, static_cast<std::uintmax_t>(size * c.kept));
        // The program sends OS/2 paths.
        std::string os2Path = PathFromHost(path);
        ASSERT_FALSE(os2Path.empty());
        // "ok" only acknowledges the command. The play time may come later, so it is polled for
        // until the reply is no longer empty.
        EXPECT_EQ(Send("*shout " + os2Path), "ok");
        EXPECT_TRUE(WaitForReply(
            "*playtime", [](const std::string& r) { return !r.empty(); }, 5000));
        std::string playTime = Send("*playtime");
        if (c.playTime) {
            EXPECT_EQ(playTime, c.playTime) << c.name;
            continue;
        }
        std::ifstream in(path, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        double decoded = static_cast<double>(DecodedSamples(bytes)) / 44100;
        // Makes sure the cut took effect: at least half the song must be gone, or the comparison
        // below could not tell the frames' length from the header's.
        EXPECT_LT(decoded, 0.5 * c.seconds) << c.name;
        // The reply holds whole seconds, so it may be up to one second off the decoded length. An
        // unreadable reply counts as -1 and fails here too.
        EXPECT_NEAR(static_cast<double>(SecondsOf(playTime)), decoded, 1.0)
            << c.name << ": " << playTime;
    }
    EXPECT_EQ(Send("*stop "), "ok");
    // A stop clears the play time, whereas a song that ends by itself keeps it.
    EXPECT_EQ(Send("*playtime"), "");
}

// Bytes the process has read so far, from /proc/PID/io; -1 when unknown.
long long BytesRead(pid_t pid) {
    std::FILE* io = std::fopen(("/proc/" + std::to_string(pid) + "/io").c_str(), "r");
    if (!io)
        return -1;
    long long bytes = -1;
    char line[128];
    // rchar counts what read calls returned, even when it came from the page cache. A file lame
    // has just written is therefore counted in full if the engine reads it through.
    while (std::fgets(line, sizeof line, io))
        if (std::sscanf(line, "rchar: %lld", &bytes) == 1)
            break;
    std::fclose(io);
    return bytes;
}

// A file whose LAME tag gives its length is not read through to learn it:
// when its play time is known, the engine has read little of it.
TEST_F(Engine, ATaggedFileStartsWithoutBeingReadThrough) {
    Start();
    std::string path = Mp3("tagged", 60, {"-b", "320"});
    long long size = static_cast<long long>(std::filesystem::file_size(path));
    // Taken once the engine answers, so that what it read while starting is left out of the
    // difference.
    long long before = BytesRead(engine.pid);
    ASSERT_GE(before, 0);
    ASSERT_EQ(Send("*shout " + PathFromHost(path)), "ok");
    ASSERT_TRUE(WaitForReply(
        "*playtime", [](const std::string& r) { return !r.empty(); }, 5000));
    // Measured before the stop and as soon as the play time is known, since playing on would add
    // to the count.
    long long read = BytesRead(engine.pid) - before;
    EXPECT_EQ(Send("*stop "), "ok");
    EXPECT_EQ(Send("*playtime"), "");
    // 60 s at 320 kbit/s are about 2,400,000 bytes, so the limit is near 600,000. That leaves room
    // for the tags and the first buffers, while a scan of the whole file would go far beyond it.
    EXPECT_LT(read, size / 4) << "read " << read << " of " << size << " bytes";
}

TEST_F(Engine, RawRecordComesFromId3v2ThenId3v1) {
    // 42 characters. An ID3v1 title holds 30, so "both" can only give the full text if ID3v2 is
    // preferred, and "v1only" must give "A Title Much Longer Than Thirt".
    const std::string longTitle = "A Title Much Longer Than Thirty Characters";
    struct Case {
        const char* name;
        std::vector<std::string> tagArguments;
        std::string title, artist, album, year, versions;
    };
    const Case cases[] = {
        {"both",
         {"--tt", longTitle, "--ta", "Artist", "--tl", "Album", "--ty", "1999"},
         longTitle,
         "Artist",
         "Album",
         "1999",
         "v2+v1"},
        {"v1only",
         {"--id3v1-only", "--tt", longTitle, "--ta", "Artist", "--ty", "2001"},
         longTitle.substr(0, 30),
         "Artist",
         "",
         "2001",
         "v1"},
        {"v2only",
         {"--id3v2-only", "--tt", "Two", "--ta", "Band", "--tl", "Record"},
         "Two",
         "Band",
         "Record",
         "",
         "v2"},
        {"untagged", {}, "", "", "", "", ""},
    };
    Start();
    for (const Case& c : cases) {
        std::vector<std::string> lame{"-b", "128"};
        lame.insert(lame.end(), c.tagArguments.begin(), c.tagArguments.end());
        std::string path = Mp3(c.name, 3, lame);
        Send("*shout " + path);
        // The record has its full size even when nothing is known of the file, so its size cannot
        // show that the tags are read. The play time is awaited instead.
        ASSERT_TRUE(WaitForReply(
            "*playtime", [](const std::string& r) { return !r.empty(); }, 5000));
        std::string record = Send("*rawinfo");
        // The last field checked begins at 1075 and is 10 wide, which makes 1085 the end of the
        // record.
        ASSERT_EQ(record.size(), 1085u) << c.name;
        // The path comes back just as it was sent, here in the host's form.
        EXPECT_EQ(Field(record, 0, 256), path);
        EXPECT_EQ(Field(record, 256, 256), "MPEG 1 Layer III,128 kbit/s,44100 Hz,Joint Stereo")
            << c.name;
        EXPECT_EQ(Field(record, 512, 128), c.title) << c.name;
        EXPECT_EQ(Field(record, 640, 128), c.artist) << c.name;
        EXPECT_EQ(Field(record, 768, 128), c.album) << c.name;
        EXPECT_EQ(Field(record, 1024, 6), c.year) << c.name;
        EXPECT_EQ(Field(record, 1040, 10), "00:03") << c.name;
        EXPECT_EQ(Field(record, 1075, 10), c.versions) << c.name;
        // The single-value commands must agree with the record's title and artist, also when these
        // are empty.
        EXPECT_EQ(Send("*id3track"), c.title) << c.name;
        EXPECT_EQ(Send("*id3artist"), c.artist) << c.name;
    }
}

TEST_F(Engine, VolumeStepsByFiveBetweenZeroAndHundred) {
    Start();
    EXPECT_EQ(Send("*status volume"), "50");
    EXPECT_EQ(Send("*vol+ "), "55");
    // Twelve steps from 55 would reach 115, so the last of them meet the upper limit.
    for (int i = 0; i < 12; ++i)
        Send("*vol+ ");
    EXPECT_EQ(Send("*status volume"), "100");
    EXPECT_EQ(Send("*vol+ "), "100");
    // 25 steps down from 100 would reach -25.
    for (int i = 0; i < 25; ++i)
        Send("*vol- ");
    EXPECT_EQ(Send("*status volume"), "0");
    EXPECT_EQ(Send("*vol- "), "0");
    // One step up gives 5 at once, which shows that the steps beyond the limit were dropped and
    // not counted.
    EXPECT_EQ(Send("*vol+ "), "5");
}

TEST_F(Engine, CommandsMatchExactlyAndOthersGetAnEmptyReplyAndChangeNothing) {
    Start();
    // The song plays while the junk is sent, so a text wrongly taken as a command would show in
    // the volume, the state or the play time checked at the end. The whole list has to be through
    // before the 3 s song is over.
    std::string path = Mp3("song", 3);
    ASSERT_EQ(Send("*shout " + path), "ok");
    ASSERT_TRUE(WaitForReply(
        "*status info", [](const std::string& r) { return !r.empty(); }, 5000));
    // The text with a NUL needs its length of 10 given. Without it the string would end at the NUL
    // and become "*shout a", which is a valid command.
    const std::string junk[] = {
        "*stop",
        "*vol+",
        "*vol-",
        "*vol+  ",
        "*status info ",
        "*STATUS VOLUME",
        "*shout ",
        "*shout",
        "*writetodisk ",
        "*quit ",
        "*QUIT",
        "quit",
        "*playtimex",
        "*rawinfo ",
        "garbage",
        std::string("*shout a\0b", 10),
        std::string(5000, '*'),
    };
    for (const std::string& command : junk) {
        // Send returns "" both for an empty reply and for a failed call. Only the return code
        // tells a refused command from an engine that is gone.
        APIRET rc = 0;
        EXPECT_EQ(Send(command, &rc), "") << command.substr(0, 20);
        // An empty reply reads as no reply at all.
        EXPECT_NE(rc, static_cast<APIRET>(ERROR_FILE_NOT_FOUND))
            << "engine gone after " << command.substr(0, 20);
    }
    EXPECT_EQ(Send("*status volume"), "50");
    EXPECT_EQ(Send("*status info"), "playing");
    EXPECT_EQ(Send("*playtime"), "00:03");
}

TEST_F(Engine, PlaysAFileInRealTimeWithTheSilentOutputAnsweringAllTheWhile) {
    Start();
    std::string path = Mp3("song", 3);
    // The clock starts before the command is sent, so the time until playing begins counts too and
    // cannot make the song look too short.
    auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(Send("*shout " + path), "ok");
    ASSERT_TRUE(WaitForReply(
        "*status info", [](const std::string& r) { return !r.empty(); }, 3000));
    int answered = 0;
    // The state is asked last in each round, and an empty reply means the song is over. The checks
    // inside run on every round.
    bool ended = WaitUntil(
        [&] {
            // Every command is answered while the file plays.
            EXPECT_EQ(Send("*status volume"), "50");
            EXPECT_EQ(Send("*id3track"), "");
            ++answered;
            return Send("*status info").empty();
        },
        8000);
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_TRUE(ended);
    EXPECT_GE(seconds, 2.9); // real time: not faster than the song
    EXPECT_LE(seconds, 6.0); // and it does end
    // Rounds are 20 ms apart, so 3 s allow for up to about 150. More than 20 leaves slack for a
    // slow machine but still fails if commands wait for the song.
    EXPECT_GT(answered, 20);
    EXPECT_EQ(Send("*playtime"), "00:03"); // still known after the end
}

// Without a sound system "auto" plays in silence, in real time, and says why;
// an output chosen on the command line is named as it is.
TEST_F(Engine, OutputStatusSaysWhyThereIsNoSound) {
    namespace fs = std::filesystem;
    // An empty folder given as the module folder leaves libout123 with no module to load. This is
    // the second way to end up without sound, besides modules that load but find no device.
    const std::string noModules = dir + "/no-modules";
    fs::create_directories(noModules);
    const std::string emptyAlsa = dir + "/alsa.conf";
    {
        std::FILE* file = std::fopen(emptyAlsa.c_str(), "w");
        ASSERT_TRUE(file);
        std::fclose(file);
    }
    // No pulse server at this address, no ALSA device in this configuration.
    // libout123's modules leave allocations behind when they are unloaded,
    // where the leak checker can no longer name them.
    const std::vector<std::string> noSound{
        "ASAN_OPTIONS=detect_leaks=0", "PULSE_SERVER=unix:" + dir + "/no-server",
        "ALSA_CONFIG_PATH=" + emptyAlsa, "PULSE_RUNTIME_PATH=" + dir + "/no-runtime"};
    std::vector<std::string> noModule = noSound;
    noModule.push_back("MPG123_MODDIR=" + noModules);
    struct Case {
        std::vector<std::string> arguments;
        std::vector<std::string> environment;
        std::string report;
    };
    const Case cases[] = {
        {{"-o", "auto"},
         noSound,
         "silent: no sound server or sound card answered (tried pulse, alsa, oss)"},
        {{"-o", "auto"},
         noModule,
         "silent: libout123 has no output module for pulse, alsa or oss (Debian's package "
         "mpg123 holds them)"},
        {{"-o", "silent"}, {}, "silent"},
        {{"-o", "null"}, {}, "null"},
    };
    const std::string path = Mp3("song", 2);
    // The engines run one after another in the same member. Each must have been waited for before
    // the next one starts, as only one pid is kept.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.report);
        ASSERT_TRUE(StartEngine(engine, c.arguments, c.environment));
        EXPECT_EQ(Send("*status output"), c.report);
        // With its colon this matches the two fallback reports only. The plain "silent" that was
        // asked for has no reason behind it and is not played here.
        if (c.report.starts_with("silent: ")) {
            auto start = std::chrono::steady_clock::now();
            ASSERT_EQ(Send("*shout " + PathFromHost(path)), "ok");
            // The state is empty before playing as well as after it. Playing has to be seen first,
            // or the wait for the end could succeed before the song began.
            ASSERT_TRUE(WaitForReply(
                "*status info", [](const std::string& r) { return !r.empty(); }, 3000));
            ASSERT_TRUE(WaitForReply(
                "*status info", [](const std::string& r) { return r.empty(); }, 8000));
            double seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            EXPECT_GE(seconds, 1.9); // paced as the song lasts
            // Playing a song must not change or lose the reason.
            EXPECT_EQ(Send("*status output"), c.report);
        }
        Send("*quit");
        ASSERT_EQ(WaitForExit(engine, 5000), 0);
    }
}

TEST_F(Engine, EveryDecodedSampleReachesTheOutputScaledByTheVolume) {
    const std::string pcm = dir + "/out.pcm";
    Start({"-o", "pcm:" + pcm});
    std::string path = Mp3("song", 3);
    // 3 s of 44100 frames, each of two 16-bit samples, are 529,200 bytes.
    const std::uintmax_t songBytes = 3 * 44100 * 4; // gapless: exactly the WAV's samples
    auto waitForBytes = [&](std::uintmax_t bytes) {
        return WaitUntil(
            [&] {
                std::error_code error;
                // On failure file_size returns the largest possible value, which would pass the
                // comparison. A file that does not exist yet counts as too short only because of
                // the error check.
                return std::filesystem::file_size(pcm, error) >= bytes && !error;
            },
            10000);
    };
    // Ten steps lead from 50 to 100. Each song is then awaited to its last byte before the volume
    // changes, so each third of the file has a single volume.
    for (int i = 0; i < 10; ++i)
        Send("*vol+ ");
    Send("*shout " + path);
    ASSERT_TRUE(waitForBytes(songBytes));
    for (int i = 0; i < 10; ++i)
        Send("*vol- "); // 50
    Send("*shout " + path);
    ASSERT_TRUE(waitForBytes(2 * songBytes));
    for (int i = 0; i < 10; ++i)
        Send("*vol- "); // 0
    Send("*shout " + path);
    ASSERT_TRUE(waitForBytes(3 * songBytes));
    // Gives surplus samples time to arrive. The waits only ask for enough bytes, and the exact
    // size is checked after the engine has quit.
    DosSleep(300);
    Send("*quit");
    ASSERT_EQ(WaitForExit(engine, 10000), 0);

    std::string samples = ReadHostFile(pcm);
    ASSERT_EQ(samples.size(), 3 * songBytes);
    // Highest absolute sample of one of the three songs, over both channels. memcpy reads the two
    // bytes without relying on alignment, and widening to int first lets -32768 be negated.
    auto peak = [&](std::size_t part) {
        int highest = 0;
        for (std::size_t i = part * songBytes; i + 1 < (part + 1) * songBytes; i += 2) {
            std::int16_t sample;
            std::memcpy(&sample, samples.data() + i, 2);
            highest = std::max(highest, std::abs(static_cast<int>(sample)));
        }
        return highest;
    };
    EXPECT_NEAR(peak(0), 16384, 1600); // the sine's amplitude at full volume
    // The volume scales linearly: 50 gives half the amplitude, about 8192.
    EXPECT_NEAR(peak(1), peak(0) / 2, 200);
    // At volume 0 the samples are still written, as zeros. The size check above counts them.
    EXPECT_EQ(peak(2), 0);
}

TEST_F(Engine, BadFilesNeitherPlayNorHurt) {
    Start();
    std::string good = Mp3("good", 3);
    std::string bytes = ReadHostFile(good);
    std::string corrupt = bytes;
    // Overwrites 4000 bytes from a third of the file on, about a quarter of a second at 128
    // kbit/s. Whole frames remain before and after the damage.
    for (std::size_t i = bytes.size() / 3; i < bytes.size() / 3 + 4000; ++i)
        corrupt[i] = static_cast<char>(i * 7919);
    std::string random(200000, '\0');
    // The noise is computed from the index, so every run tests the same bytes.
    for (std::size_t i = 0; i < random.size(); ++i)
        random[i] = static_cast<char>((i * 2654435761u) >> 13);
    struct Case {
        const char* name;
        std::string content;
        bool playable;
    };
    const Case cases[] = {
        {"text.mp3", std::string(20000, 'x') + "hello\n", false},
        {"empty.mp3", "", false},
        {"random.mp3", random, false},
        {"truncated.mp3", bytes.substr(0, bytes.size() / 2), true},
        {"corrupt.mp3", corrupt, true},
    };
    for (const Case& c : cases) {
        std::string path = dir + "/" + c.name;
        ASSERT_TRUE(WriteHostFile(path, c.content));
        Send("*shout " + path);
        // A refused file gives no sign that could be polled for, as the play time is empty before
        // loading too. Hence a fixed pause.
        DosSleep(300);
        if (c.playable) {
            EXPECT_FALSE(Send("*playtime").empty()) << c.name;
        } else if (std::string(c.name) != "random.mp3") { // noise may hold chance frames
            EXPECT_EQ(Send("*playtime"), "") << c.name;
        }
        // Shows after each file that the engine still answers and kept its state.
        EXPECT_EQ(Send("*status volume"), "50") << c.name;
    }
    // Neither a directory nor a FIFO (which nobody writes) is a file to open.
    ASSERT_EQ(mkfifo((dir + "/fifo.mp3").c_str(), 0600), 0);
    // Opening a FIFO for reading normally blocks until someone writes to it. An engine that did so
    // could hang instead of answering the next command.
    for (const char* name : {"fifo.mp3", "."}) {
        Send("*shout " + dir + "/" + name);
        DosSleep(200);
        EXPECT_EQ(Send("*playtime"), "") << name;
    }
    // A corrupt file plays on to its end.
    Send("*shout " + dir + "/corrupt.mp3");
    // Playing has to be seen before its end, because the state is also empty before the song
    // starts.
    EXPECT_TRUE(WaitForReply(
        "*status info", [](const std::string& r) { return !r.empty(); }, 3000));
    EXPECT_TRUE(WaitForReply(
        "*status info", [](const std::string& r) { return r.empty(); }, 8000));
    Send("*shout " + dir + "/missing.mp3");
    DosSleep(200);
    EXPECT_EQ(Send("*playtime"), "");
    EXPECT_EQ(Send("*rawinfo").size(), 1085u); // the target is known, nothing else
}

TEST_F(Engine, QuitEndsTheProcessAndRemovesThePipe) {
    Start();
    Send("*shout " + Mp3("song", 3));
    ASSERT_TRUE(WaitForReply(
        "*status info", [](const std::string& r) { return !r.empty(); }, 5000));
    // The reply arrives before the process is gone, so its end is awaited separately.
    EXPECT_EQ(Send("*quit"), "ok");
    EXPECT_EQ(WaitForExit(engine, 5000), 0);
    // The pipe is a socket file on the host. Once it is gone, a call reports that no file was
    // found.
    EXPECT_FALSE(std::filesystem::exists(PipeSocketPath("\\PIPE\\VORNMP3")));
    APIRET rc = 0;
    Send("*status volume", &rc);
    EXPECT_EQ(rc, static_cast<APIRET>(ERROR_FILE_NOT_FOUND));
}

TEST_F(Engine, ASecondEngineLeavesTheFirstServing) {
    Start();
    // Marks the first engine: a new one would answer 50.
    Send("*vol+ ");
    EngineProcess second;
    std::string log = dir + "/second.log";
    // SpawnEngine is used because StartEngine waits for an answer on the pipe, and the first
    // engine would give it.
    ASSERT_TRUE(SpawnEngine(second, {"-o", "silent"}, {}, log));
    EXPECT_EQ(WaitForExit(second, 5000), 1);
    EXPECT_NE(ReadHostFile(log).find("another engine serves it"), std::string::npos)
        << ReadHostFile(log);
    EXPECT_EQ(Send("*status volume"), "55"); // still the first one
}

TEST_F(Engine, ARuntimeFolderNotItsOwnIsRefusedAndNamed) {
    struct Case {
        const char* name;
        // Prepares the runtime directory; returns the folder the message must
        // name, or "" when the case cannot be made here.
        std::string (*prepare)(const std::string& runtime, const std::string& elsewhere);
        // The text that must follow the folder's name in the message.
        const char* says;
    };
    const Case cases[] = {
        {"tarvine folder is a link",
         [](const std::string& runtime, const std::string& elsewhere) {
             std::filesystem::create_directory_symlink(elsewhere, runtime + "/tarvine");
             return runtime + "/tarvine";
         },
         "is a symbolic link"},
        {"pipe folder is a link",
         [](const std::string& runtime, const std::string& elsewhere) {
             std::filesystem::create_directory(runtime + "/tarvine");
             // The outer folder is made private to its owner, so that the link inside it is all
             // there is to object to.
             std::filesystem::permissions(runtime + "/tarvine", std::filesystem::perms::owner_all);
             std::filesystem::create_directory_symlink(elsewhere, runtime + "/tarvine/pipe");
             return runtime + "/tarvine/pipe";
         },
         "is a symbolic link"},
        {"tarvine folder of another user",
         [](const std::string& runtime, const std::string&) {
             std::string folder = runtime + "/tarvine";
             std::filesystem::create_directory(folder);
             std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
             // Only a privileged process may give a folder away. Elsewhere chown fails and the
             // empty result skips the case.
             return chown(folder.c_str(), 65534, 65534) == 0 ? folder : std::string();
         },
         "belongs to another user"},
        {"tarvine is a file",
         [](const std::string& runtime, const std::string&) {
             WriteHostFile(runtime + "/tarvine", "x");
             return runtime + "/tarvine";
         },
         "is not a folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string runtime = MakeTempDir("runtime");
        std::string elsewhere = MakeTempDir("elsewhere");
        // The link's target is a proper private folder, so a refusal can only be due to the link
        // itself.
        std::filesystem::permissions(elsewhere, std::filesystem::perms::owner_all);
        std::string folder = c.prepare(runtime, elsewhere);
        if (folder.empty()) {
            std::printf("skipped: only root can give a folder to another user\n");
            continue;
        }
        std::string log = dir + "/refused.log";
        EngineProcess refused;
        ASSERT_TRUE(SpawnEngine(refused, {"-o", "silent"}, {"XDG_RUNTIME_DIR=" + runtime}, log));
        // Code 4 tells a refused folder from a pipe that is already served, which ends with 1.
        EXPECT_EQ(WaitForExit(refused, 5000), 4);
        std::string said = ReadHostFile(log);
        EXPECT_NE(said.find(folder + " " + c.says), std::string::npos) << said;
        EXPECT_EQ(said.find("another engine"), std::string::npos) << said;
        // Nothing was made where the link points.
        EXPECT_TRUE(std::filesystem::is_empty(elsewhere));
    }
}

TEST_F(Engine, TerminationSignalEndsTheEngineCleanly) {
    Start();
    Send("*shout " + Mp3("song", 3));
    ASSERT_TRUE(WaitForReply(
        "*status info", [](const std::string& r) { return !r.empty(); }, 5000));
    kill(engine.pid, SIGTERM);
    // WaitForExit gives -1 for a process killed by a signal, so 0 means that the engine caught
    // SIGTERM and ended by itself.
    EXPECT_EQ(WaitForExit(engine, 5000), 0);
    EXPECT_FALSE(std::filesystem::exists(PipeSocketPath("\\PIPE\\VORNMP3")));
}

TEST_F(Engine, WithoutParametersItFallsBackToSilenceWhenThereIsNoSoundSystem) {
    // On a machine with a sound system this plays aloud; either way it plays.
    // The sound libraries tried on the way keep memory of their own for good.
    setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    // SpawnEngine hands on the variable set above, as it copies this process's environment.
    Start({});
    Send("*shout " + Mp3("song", 3));
    EXPECT_TRUE(WaitForReply(
        "*status info", [](const std::string& r) { return !r.empty(); }, 5000));
    EXPECT_EQ(Send("*playtime"), "00:03");
}

} // namespace
