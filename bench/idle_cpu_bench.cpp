// What Tarvine costs while a song plays and nothing else happens, as a user
// meets it: the real tarvine (and its vorn.exe) on a private Xvfb, started
// with a long song, left alone; the CPU time of each process from
// /proc/<pid>/stat over the measuring window, beside the reference of a
// program that does nothing (0). Each round is a fresh display and program.
#include "tests/desktop/tarvine_desk.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

extern std::string g_testRoot;

namespace {

constexpr int kRounds = 3;
constexpr auto kSettle = std::chrono::seconds(4); // start-up and the song's start
constexpr auto kWindow = std::chrono::seconds(10);

// utime + stime of a process in clock ticks; -1 when it is gone.
long CpuTicks(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::size_t close = text.rfind(')');
    if (close == std::string::npos)
        return -1;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    long utime = 0, stime = 0;
    for (int k = 3; fields >> field; ++k) {
        if (k == 14)
            utime = std::atol(field.c_str());
        if (k == 15) {
            stime = std::atol(field.c_str());
            break;
        }
    }
    return utime + stime;
}

// The children of a process (the engine is Tarvine's).
std::vector<pid_t> ChildrenOf(pid_t pid) {
    std::vector<pid_t> out;
    std::error_code error;
    for (const auto& task :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        std::ifstream in(task.path() / "children");
        pid_t child;
        while (in >> child)
            out.push_back(child);
    }
    return out;
}

struct Round {
    double tarvine{-1}; // percent of one core
    double engine{-1};
};

Round MeasureOnce() {
    Round round;
    TarvineDesk desk(false);
    if (!desk.Ok() || !desk.InstallProgram() || !desk.WriteSettings("")) {
        std::fprintf(stderr, "no desktop: %s\n", desk.Error().c_str());
        return round;
    }
    desk.MakeSong("long.mp3", "Bench", "Long Song", 60);
    Process program = desk.StartTarvine({"C:\\music\\long.mp3"});
    if (!desk.WaitBar()) {
        std::fprintf(stderr, "the bar did not show\n");
        return round;
    }
    std::this_thread::sleep_for(kSettle);
    std::vector<pid_t> engines = ChildrenOf(program.Pid());
    auto engineTicks = [&] {
        long sum = 0;
        for (pid_t e : engines)
            sum += std::max(CpuTicks(e), 0L);
        return sum;
    };
    long tarvine0 = CpuTicks(program.Pid()), engine0 = engineTicks();
    auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(kWindow);
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    long tarvine1 = CpuTicks(program.Pid()), engine1 = engineTicks();
    double tick = static_cast<double>(sysconf(_SC_CLK_TCK));
    if (tarvine0 >= 0 && tarvine1 >= 0)
        round.tarvine = 100.0 * (tarvine1 - tarvine0) / tick / seconds;
    if (!engines.empty())
        round.engine = 100.0 * (engine1 - engine0) / tick / seconds;
    program.Kill();
    program.WaitExit(std::chrono::seconds(10));
    return round;
}

} // namespace

int main() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tarvine_idle_XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    g_testRoot = pattern;
    for (const char* dir : {"home", "config", "data", "cache", "runtime", "tmp"})
        std::filesystem::create_directories(pattern + "/" + dir);
    std::filesystem::permissions(pattern + "/runtime", std::filesystem::perms::owner_all);
    setenv("HOME", (pattern + "/home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (pattern + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (pattern + "/data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (pattern + "/cache").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (pattern + "/runtime").c_str(), 1);
    std::printf("a song playing, nothing else happening; CPU over %lld s after %lld s of start, "
                "%d rounds\n",
                static_cast<long long>(kWindow.count()), static_cast<long long>(kSettle.count()),
                kRounds);
    std::vector<double> tarvine, engine;
    int failed = 0;
    for (int r = 0; r < kRounds; ++r) {
        Round round = MeasureOnce();
        failed |= round.tarvine < 0;
        std::printf("round %d: tarvine %.2f %% of a core, vorn.exe %.2f %%\n", r + 1, round.tarvine,
                    round.engine);
        tarvine.push_back(round.tarvine);
        engine.push_back(round.engine);
    }
    std::sort(tarvine.begin(), tarvine.end());
    std::sort(engine.begin(), engine.end());
    std::printf("reference (a program doing nothing) 0.00 %%   tarvine %.2f %% (%.2f-%.2f)   "
                "vorn.exe %.2f %% (%.2f-%.2f)\n",
                tarvine[kRounds / 2], tarvine.front(), tarvine.back(), engine[kRounds / 2],
                engine.front(), engine.back());
    std::filesystem::remove_all(pattern);
    return failed;
}
