// vorn.exe playing through a real sound server: PulseAudio started by the
// test as the test's user with a null sink, the sink's monitor recorded with
// parec. A 1 kHz tone arrives as 1 kHz at the level the engine's linear
// volume gives, a volume step changes that level in proportion, and the
// server knows the stream as Tarvine's.
#include "platform/dos/clock.h"
#include "tests/support/temp_dir.h"
#include "tests/vorn/engine_process.h"
#include "tests/vorn/fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

constexpr int kRate = 44100;

// A program on PATH as a child, its output to a file; killed when it goes.
struct Child {
    pid_t pid{-1};
    ~Child() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
};

bool Spawn(Child& child, std::vector<std::string> words, const std::string& output) {
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 2, (output + ".err").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int spawned = posix_spawnp(&child.pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        child.pid = -1;
    return spawned == 0;
}

std::vector<std::int16_t> Samples(const std::string& path) {
    std::string bytes = ReadHostFile(path);
    std::vector<std::int16_t> samples(bytes.size() / 2);
    if (!samples.empty())
        std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
}

double Rms(const std::vector<std::int16_t>& samples, std::size_t from, std::size_t count) {
    double sum = 0;
    for (std::size_t i = from; i < from + count; ++i)
        sum += static_cast<double>(samples[i]) * samples[i];
    return std::sqrt(sum / static_cast<double>(count));
}

// Upward zero crossings per second.
double Frequency(const std::vector<std::int16_t>& samples, std::size_t from, std::size_t count) {
    int crossings = 0;
    for (std::size_t i = from + 1; i < from + count; ++i)
        crossings += samples[i - 1] < 0 && samples[i] >= 0;
    return crossings * static_cast<double>(kRate) / static_cast<double>(count);
}

// The first sample of the tone: the first of a run of loud samples.
std::size_t ToneStart(const std::vector<std::int16_t>& samples) {
    for (std::size_t i = 0; i < samples.size(); ++i)
        if (std::abs(samples[i]) > 1000)
            return i;
    return samples.size();
}

struct SoundServer : testing::Test {
    std::string dir = MakeTempDir("pulse");
    std::string server = "unix:" + dir + "/native";
    Child pulse, recorder;
    EngineProcess engine;

    void SetUp() override {
        ASSERT_EQ(mkdir((dir + "/runtime").c_str(), 0700), 0);
        ASSERT_EQ(mkdir((dir + "/home").c_str(), 0700), 0);
        // The server's own files stay in the test's folder.
        setenv("PULSE_RUNTIME_PATH", (dir + "/runtime").c_str(), 1);
        setenv("PULSE_STATE_PATH", (dir + "/home").c_str(), 1);
        ASSERT_TRUE(Spawn(pulse,
                          {"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1",
                           "--use-pid-file=no", "--disable-shm=yes", "-L",
                           "module-native-protocol-unix socket=" + dir + "/native auth-anonymous=1",
                           "-L", "module-null-sink sink_name=tarvine_test rate=44100"},
                          dir + "/pulse.log"));
        ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(dir + "/native"); }, 10000))
            << ReadHostFile(dir + "/pulse.log.err");
        ASSERT_TRUE(
            Spawn(recorder,
                  {"parec", "--server=" + server, "--device=tarvine_test.monitor", "--format=s16le",
                   "--rate=44100", "--channels=1", "--raw", "--latency-msec=20"},
                  dir + "/monitor.raw"));
        // libout123's pulse module leaves allocations behind when it is
        // unloaded, where the leak checker can no longer name them.
        ASSERT_TRUE(StartEngine(engine, {"-o", "auto"},
                                {"PULSE_SERVER=" + server, "ASAN_OPTIONS=detect_leaks=0"}));
    }
    void TearDown() override {
        if (engine.pid > 0) {
            Send("*quit");
            EXPECT_EQ(WaitForExit(engine, 10000), 0);
        }
    }
    std::vector<std::int16_t> RecordedUntil(std::size_t samples) {
        std::vector<std::int16_t> recorded;
        WaitUntil(
            [&] {
                recorded = Samples(dir + "/monitor.raw");
                return recorded.size() >= samples;
            },
            20000);
        return recorded;
    }
};

TEST_F(SoundServer, AToneArrivesAtItsLevelAndFollowsTheVolume) {
    ASSERT_EQ(Send("*status output"), "sound");
    std::string path = MakeMp3(dir, "tone", 12, {"-b", "192"}, Sound::Sine1k);
    ASSERT_FALSE(path.empty());
    ASSERT_EQ(Send("*shout " + path), "ok");
    ASSERT_TRUE(WaitForReply(
        "*status info", [](const std::string& r) { return r == "playing"; }, 5000));
    std::string inputs = [&] {
        Child list;
        Spawn(list, {"pactl", "--server=" + server, "list", "sink-inputs"}, dir + "/inputs.txt");
        waitpid(list.pid, nullptr, 0);
        list.pid = -1;
        return ReadHostFile(dir + "/inputs.txt");
    }();
    EXPECT_NE(inputs.find("application.name = \"Tarvine\""), std::string::npos) << inputs;

    // Two seconds of the tone at the starting volume, 50.
    std::vector<std::int16_t> recorded;
    ASSERT_TRUE(WaitUntil(
        [&] {
            recorded = Samples(dir + "/monitor.raw");
            return ToneStart(recorded) + 2 * kRate < recorded.size();
        },
        20000));
    std::size_t start = ToneStart(recorded) + kRate / 2;
    const double peak = 16384 * 0.5; // the file's half scale at half the amplitude
    double before = Rms(recorded, start, kRate);
    EXPECT_NEAR(Frequency(recorded, start, kRate), 1000.0, 5.0);
    EXPECT_NEAR(before, peak / std::sqrt(2.0), peak / std::sqrt(2.0) * 0.05);

    // Five steps down: 25, half of 50.
    for (int i = 0; i < 5; ++i)
        Send("*vol- ");
    ASSERT_EQ(Send("*status volume"), "25");
    std::size_t stepped = recorded.size();
    recorded = RecordedUntil(stepped + 3 * kRate);
    ASSERT_GE(recorded.size(), stepped + 3 * kRate);
    // What the server still held at the step has played out by now.
    std::size_t after = stepped + 2 * kRate;
    EXPECT_NEAR(Frequency(recorded, after, kRate), 1000.0, 5.0);
    EXPECT_NEAR(Rms(recorded, after, kRate) / before, 0.5, 0.03);
}

} // namespace
