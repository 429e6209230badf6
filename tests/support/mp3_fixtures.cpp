// MP3 fixtures shared by the test suites.
#include "tests/support/mp3_fixtures.h"

#include "tests/support/temp_dir.h"

#include <cmath>
#include <cstdint>
#include <fcntl.h>
#include <random>
#include <spawn.h>
#include <sys/wait.h>

// Makes MP3 files for tests by building a WAV in memory, writing it to the directory and running
// lame on it. MakeMp3 returns the path of the MP3, or an empty string when the write or lame
// fails; the WAV stays beside it. RunProgram hands its child this environment and looks the
// program up in PATH.
extern char** environ;

// Lowest byte first: 44100 is 0xAC44 and goes out as 44 AC 00 00.
static void PutLe(std::string& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

static std::string MakeWav(double seconds, Sound sound) {
    constexpr int rate = 44100;
    const auto frames = static_cast<std::uint32_t>(seconds * rate);
    std::string wav = "RIFF";
    // Counts what follows this field: 4 bytes of WAVE, 24 of format chunk, 8 of data header, then
    // 4 per frame. One second gives 36 + 176,400 = 176,436.
    PutLe(wav, 36 + frames * 4, 4);
    wav += "WAVEfmt ";
    PutLe(wav, 16, 4);
    PutLe(wav, 1, 2);
    PutLe(wav, 2, 2);
    PutLe(wav, rate, 4);
    PutLe(wav, rate * 4, 4);
    PutLe(wav, 4, 2);
    PutLe(wav, 16, 2);
    wav += "data";
    PutLe(wav, frames * 4, 4);
    std::mt19937 random(7);
    std::uniform_int_distribution<int> noise(-30000, 30000);
    for (std::uint32_t i = 0; i < frames; ++i) {
        // Whole seconds alternate: frame 44100 gives 1 and starts noise, frame 88200 gives 2 and
        // returns to the sine.
        bool noisy = sound == Sound::SineThenNoise && (i / rate) % 2 == 1;
        double frequency = sound == Sound::Sine1k ? 1000.0 : 440.0;
        int sample = noisy ? noise(random)
                           : static_cast<int>(16384 * std::sin(2 * M_PI * frequency * i / rate));
        PutLe(wav, static_cast<std::uint16_t>(sample), 2);
        // Noise draws again for the second channel, while the sine is the same in both.
        PutLe(wav, static_cast<std::uint16_t>(noisy ? noise(random) : sample), 2);
    }
    return wav;
}

int RunProgram(const std::vector<std::string>& words) {
    // The argument array needs writable char pointers, and this copy must live until the spawn
    // returns.
    std::vector<std::string> copy = words;
    std::vector<char*> argv;
    for (std::string& word : copy)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    // The programs' chatter stays out of the test output.
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    int spawned = posix_spawnp(&pid, argv[0], &quiet, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&quiet);
    if (spawned != 0)
        return -1;
    int status = 0;
    // A program ended by a signal also counts as -1, apart from the exit codes 0 to 255.
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

std::string MakeMp3(const std::string& directory, const std::string& name, double seconds,
                    const std::vector<std::string>& lameArguments, Sound sound) {
    const std::string wav = directory + "/" + name + ".wav";
    const std::string mp3 = directory + "/" + name + ".mp3";
    if (!WriteHostFile(wav, MakeWav(seconds, sound)))
        return {};
    std::vector<std::string> words{"lame", "--quiet"};
    words.insert(words.end(), lameArguments.begin(), lameArguments.end());
    words.push_back(wav);
    words.push_back(mp3);
    return RunProgram(words) == 0 ? mp3 : std::string();
}
