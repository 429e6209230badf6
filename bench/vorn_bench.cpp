// CPU time of vorn.exe playing a 5-minute 320 kbit/s pink-noise file into its
// unpaced null output, against mpg123 playing the same file into its dummy
// output, in one run, rounds interleaved. Prints the median and spread of
// each and the ratio of the medians.
#include "bench/bench_stats.h"
#include "platform/dos/pipe.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Measures the processor time two players need for the same generated song. main has MakeFile
// write noise as a WAV file and encode it with lame, then alternates EngineCpu and Mpg123Cpu and
// prints the spreads. Both start their player with Spawn and take its time from WaitCpu, where -1
// stands for a failed run. mpg123 ends by itself after the song, while the engine is driven by
// pipe commands through Send and has to be told to quit.
extern char** environ;

namespace {

constexpr int kSeconds = 300;
constexpr int kRounds = 7;

// A failed call and an empty reply both come back as an empty string, which lets EngineCpu poll
// with it until the engine answers.
std::string Send(const std::string& command) {
    char reply[2048];
    ULONG length = 0;
    APIRET rc =
        DosCallNPipe("\\PIPE\\VORNMP3", const_cast<char*>(command.data()),
                     static_cast<ULONG>(command.size()), reply, sizeof reply, &length, 3000);
    return rc == NO_ERROR ? std::string(reply, length) : "";
}

// Takes the words by value because argv points into them: they must be writable and outlive the
// spawn call. Returns -1 when the program could not be started.
pid_t Spawn(std::vector<std::string> words, bool quiet) {
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Only the error output (descriptor 2) is silenced; standard output stays shared with the
    // benchmark.
    if (quiet)
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// CPU seconds (user + system) of a child, once it has ended.
double WaitCpu(pid_t pid) {
    int status = 0;
    rusage usage{};
    // wait4 reports the usage of this one child, where getrusage would add up all children waited
    // for. It also reaps the child, so a pid can be waited for only once. Death by a signal or a
    // non-zero exit code gives -1.
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
           usage.ru_stime.tv_usec / 1e6;
}

// CPU clock ticks a running process has used so far.
long long CpuTicks(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The program name stands in parentheses and may itself hold spaces or parentheses, so the
    // split starts after the last ")". In "42 (a b) S 1", close + 2 is the "S".
    std::size_t close = text.rfind(')');
    if (close == std::string::npos)
        return -1;
    std::vector<std::string> fields;
    std::string field;
    // Only a space stores a field, so the last one is dropped; the two needed, at indexes 11 and
    // 12, come well before it.
    for (char c : text.substr(close + 2)) {
        if (c == ' ') {
            fields.push_back(field);
            field.clear();
        } else {
            field += c;
        }
    }
    // Fields after the name: state is the first; utime and stime the 12th and 13th.
    return fields.size() > 12 ? std::stoll(fields[11]) + std::stoll(fields[12]) : -1;
}

bool MakeFile(const std::string& directory, std::string& mp3) {
    const std::string wav = directory + "/long.wav";
    mp3 = directory + "/long.mp3";
    std::ofstream out(wav, std::ios::binary);
    // Writes the lowest byte first, as WAV wants: 44100 (0xAC44) in four bytes becomes 44 AC 00
    // 00.
    auto put = [&](std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out.put(static_cast<char>((value >> (8 * i)) & 0xFF));
    };
    const std::uint32_t frames = kSeconds * 44100;
    out.write("RIFF", 4);
    // The RIFF size leaves out its own eight bytes: 36 bytes of remaining header plus 4 per frame
    // (two channels of 16 bits). 300 s make 13,230,000 frames or 52,920,000 bytes, well within 32
    // bits.
    put(36 + frames * 4, 4);
    out.write("WAVEfmt ", 8);
    put(16, 4), put(1, 2), put(2, 2), put(44100, 4), put(44100 * 4, 4), put(4, 2), put(16, 2);
    out.write("data", 4);
    put(frames * 4, 4);
    // Pink noise (equal power per octave), as hard for the encoder as dense
    // music: each channel sums white sources, source k drawn anew every 2^k
    // samples.
    std::mt19937 random(1);
    // A sample adds 12 sources and one fresh value, so it stays within 13 * 2000 = 26,000 and fits
    // 16 bits without clipping.
    std::uniform_int_distribution<int> white(-2000, 2000);
    constexpr int kSources = 12;
    std::array<std::array<int, kSources>, 2> sources{};
    std::array<int, 2> sums{};
    for (std::uint32_t i = 0; i < frames; ++i) {
        for (int channel = 0; channel < 2; ++channel) {
            for (int k = 0; k < kSources; ++k) {
                // A number not divisible by 2^k is not divisible by a higher power either, so the
                // loop can stop. Sample 4 redraws sources 0, 1 and 2 and stops at 3; sample 0
                // draws all twelve.
                if (i % (1u << k) != 0)
                    break;
                int fresh = white(random);
                // Adding only the difference keeps the sum right without adding up all sources for
                // each sample.
                sums[channel] += fresh - sources[channel][k];
                sources[channel][k] = fresh;
            }
            put(static_cast<std::uint16_t>(sums[channel] + white(random)), 2);
        }
    }
    // Closing writes out what is still buffered; lame would otherwise read a file cut short.
    out.close();
    pid_t lame = Spawn({"lame", "--quiet", "-b", "320", "-q", "7", wav, mp3}, true);
    return lame > 0 && WaitCpu(lame) >= 0;
}

double EngineCpu(const std::string& mp3) {
    pid_t engine = Spawn({VORN_EXE_PATH, "-o", "null"}, false);
    if (engine <= 0)
        return -1;
    // The engine may not have its pipe yet, so this asks up to 500 times with pauses of 10 ms, and
    // goes on even if no answer came.
    for (int i = 0; i < 500 && Send("*status volume").empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    Send("*shout " + mp3);
    // Waits for a play time before watching the ticks, since an engine that has not begun would
    // look finished.
    for (int i = 0; i < 500 && Send("*playtime").empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Playing is over when the engine stops using the processor.
    long long last = -1;
    // Five readings in a row, 100 ms apart, must equal the one before; any change starts the count
    // again. A dead engine's count stands still too, so the loop ends and WaitCpu tells how it
    // went.
    for (int still = 0; still < 5;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        long long now = CpuTicks(engine);
        still = now == last ? still + 1 : 0;
        last = now;
    }
    // Has to come before WaitCpu, which blocks until the engine has ended.
    Send("*quit");
    return WaitCpu(engine);
}

double Mpg123Cpu(const std::string& mp3) {
    pid_t player = Spawn({"mpg123", "-q", "-o", "dummy", mp3}, true);
    return player > 0 ? WaitCpu(player) : -1;
}

} // namespace

int main() {
    // A writable array, because mkdtemp replaces the X's in place.
    char base[] = "/tmp/vorn-bench-XXXXXX";
    if (!mkdtemp(base))
        return 1;
    const std::string directory = base;
    std::filesystem::create_directories(directory + "/runtime");
    std::filesystem::permissions(directory + "/runtime", std::filesystem::perms::owner_all);
    // Must be set before the first Spawn, which hands the environment of that moment to the child.
    // The XDG standard wants this directory open to its owner alone, hence the permissions above.
    setenv("XDG_RUNTIME_DIR", (directory + "/runtime").c_str(), 1);

    std::string mp3;
    if (!MakeFile(directory, mp3)) {
        std::fprintf(stderr, "vorn_bench: lame failed\n");
        return 1;
    }
    std::vector<double> engine, reference;
    for (int run = 0; run < kRounds; ++run) {
        // Alternating the players lets a slow change in the machine's load touch both alike.
        engine.push_back(EngineCpu(mp3));
        reference.push_back(Mpg123Cpu(mp3));
    }
    std::filesystem::remove_all(directory);
    // The smallest value shows whether any round failed (-1). It also keeps zero out of the
    // ratio's divisor.
    if (*std::min_element(engine.begin(), engine.end()) <= 0 ||
        *std::min_element(reference.begin(), reference.end()) <= 0) {
        std::fprintf(stderr, "vorn_bench: a player failed\n");
        return 1;
    }
    Spread ours = SpreadOf(engine), theirs = SpreadOf(reference);
    std::printf("5 min of pink noise, 320 kbit/s, CPU seconds per process, median (min-max) of "
                "%d rounds\n",
                kRounds);
    std::printf("  vorn.exe -o null       %.3f (%.3f-%.3f)\n", ours.median, ours.low, ours.high);
    std::printf("  mpg123 -o dummy        %.3f (%.3f-%.3f)\n", theirs.median, theirs.low,
                theirs.high);
    std::printf("  ratio vorn / mpg123    %.2f\n", ours.median / theirs.median);
    return 0;
}
