// What Tarvine costs while a song plays and nothing else happens, as a user
// meets it: the real tarvine (and its vorn.exe) on a private Xvfb, started
// with a long song, left alone; the CPU time of each process over the
// measuring window, beside two references on the same display over the same
// window: a bare X client turning a 20 x 20 picture at the spiral's 50 ms
// (the floor of what the player bar must draw) and a plain Qt Widgets
// program doing the same with a QTimer and repaint().
// The time on a CPU is the sum of /proc/<pid>/task/*/schedstat (nanoseconds),
// so figures far below 0.1 % are still seen. A round counts only when the
// engine answers "playing" at both ends of the window; a picture of the
// screen at the end is kept. Each round is a fresh display and program.
#include "engine/player_command.h"
#include "tests/desktop/tarvine_desk.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

extern std::string g_testRoot;

namespace {

constexpr int kRounds = 3;
constexpr auto kSettle = std::chrono::seconds(3); // after the song's start
auto g_window = std::chrono::seconds(60);         // "idle_cpu_bench SECONDS" sets another

// Nanoseconds on a CPU of all live threads of a process; -1 when it is gone.
long long CpuNanoseconds(pid_t pid) {
    std::error_code error;
    std::filesystem::directory_iterator tasks("/proc/" + std::to_string(pid) + "/task", error);
    if (error)
        return -1;
    long long sum = 0;
    for (const auto& task : tasks) {
        std::ifstream in(task.path() / "schedstat");
        long long onCpu = 0;
        if (in >> onCpu)
            sum += onCpu;
    }
    return sum;
}

// Whether the engine says its song is being played now.
bool EnginePlays() {
    char reply[64] = {};
    BOOL answered = SendPlayerCommand(CMD_STATUS_INFO, reply, sizeof reply);
    if (std::getenv("IDLE_BENCH_TRACE"))
        std::fprintf(stderr, "status info: answered %d, \"%s\"\n", answered, reply);
    return answered && std::string(reply) == "playing";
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
    double tarvine{-1}; // percent of one core; -1 when the round failed
    double engine{-1};
    double bareX{-1};
    double plainQt{-1};
};

Round MeasureOnce(int roundNumber) {
    Round round;
    TarvineDesk desk(false);
    // The song is the playlist's only entry and the start song as well.
    std::string list = desk.WritePlaylist("idle.m3u", {"C:\\music\\long.mp3"});
    if (!desk.Ok() || !desk.InstallProgram() || !desk.WriteSettings(list)) {
        std::fprintf(stderr, "no desktop: %s\n", desk.Error().c_str());
        return round;
    }
    if (desk.MakeSong("long", "Bench", "Long Song", static_cast<double>(g_window.count() + 30))
            .empty()) {
        std::fprintf(stderr, "the song was not made\n");
        return round;
    }
    Process program = desk.StartTarvine({"C:\\music\\long.mp3"});
    if (!desk.WaitBar()) {
        std::fprintf(stderr, "the bar did not show\n");
        return round;
    }
    // The splash, the engine's start and the program's fixed waits come
    // first; the window begins once the song plays and the start has settled.
    if (!WaitUntil(EnginePlays, std::chrono::seconds(30))) {
        desk.Desk().GrabScreen().SavePng(std::string(DESKTOP_OUTPUT_DIR) + "/idle_cpu_round" +
                                         std::to_string(roundNumber) + "-start.png");
        std::fprintf(stderr, "the engine did not play the song within 30 s of the start\n");
        return round;
    }
    // Without a sound system the program says so in a box, which may come
    // some seconds after the song started; the user answers it, as a user
    // would, and the program is left alone with its song.
    if (auto box = desk.Desk().WaitMapped("Tarvine - Information", std::chrono::seconds(15))) {
        WaitUntil([&] { return desk.Desk().FocusWindow() == box->id; }, std::chrono::seconds(10));
        desk.Desk().Key("Return");
        if (!desk.Desk().WaitGone("Tarvine - Information", std::chrono::seconds(5))) {
            std::fprintf(stderr, "the sound notice did not close\n");
            return round;
        }
    }
    std::this_thread::sleep_for(kSettle);
    std::vector<pid_t> engines = ChildrenOf(program.Pid());
    auto engineNs = [&] {
        long long sum = 0;
        for (pid_t e : engines)
            sum += std::max(CpuNanoseconds(e), 0LL);
        return sum;
    };
    Process bareX({IDLE_REFERENCE_X}, desk.Session().Environment());
    Process plainQt({IDLE_REFERENCE_QT}, desk.Session().Environment());
    // Their start-up is over well before Tarvine's settling time.
    std::this_thread::sleep_for(kSettle);
    long long tarvine0 = CpuNanoseconds(program.Pid()), engine0 = engineNs();
    long long bareX0 = CpuNanoseconds(bareX.Pid()), plainQt0 = CpuNanoseconds(plainQt.Pid());
    auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(g_window);
    long long tarvine1 = CpuNanoseconds(program.Pid()), engine1 = engineNs();
    long long bareX1 = CpuNanoseconds(bareX.Pid()), plainQt1 = CpuNanoseconds(plainQt.Pid());
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    bool plays = EnginePlays();
    desk.Desk().GrabScreen().SavePng(std::string(DESKTOP_OUTPUT_DIR) + "/idle_cpu_round" +
                                     std::to_string(roundNumber) + ".png");
    if (!plays) {
        std::fprintf(stderr, "the song stopped playing within the window\n");
    } else if (tarvine0 >= 0 && tarvine1 >= 0 && !engines.empty()) {
        round.tarvine = 100.0 * static_cast<double>(tarvine1 - tarvine0) / 1e9 / seconds;
        round.engine = 100.0 * static_cast<double>(engine1 - engine0) / 1e9 / seconds;
    }
    if (bareX0 >= 0 && bareX1 >= 0)
        round.bareX = 100.0 * static_cast<double>(bareX1 - bareX0) / 1e9 / seconds;
    if (plainQt0 >= 0 && plainQt1 >= 0)
        round.plainQt = 100.0 * static_cast<double>(plainQt1 - plainQt0) / 1e9 / seconds;
    program.Kill();
    program.WaitExit(std::chrono::seconds(10));
    return round;
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::atoi(argv[1]) > 0)
        g_window = std::chrono::seconds(std::atoi(argv[1]));
    std::filesystem::create_directories(DESKTOP_OUTPUT_DIR);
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
    std::printf(
        "a song playing, nothing else happening; CPU over %lld s from %lld s after the song "
        "started, %d rounds\n",
        static_cast<long long>(g_window.count()), static_cast<long long>(kSettle.count()), kRounds);
    std::vector<double> tarvine, engine, bareX, plainQt;
    int failed = 0;
    for (int r = 0; r < kRounds; ++r) {
        Round round = MeasureOnce(r + 1);
        failed |= round.tarvine < 0;
        failed |= round.bareX < 0 || round.plainQt < 0;
        std::printf("round %d: tarvine %.3f %% of a core, vorn.exe %.3f %%; bare X %.3f %%, "
                    "plain Qt %.3f %%%s\n",
                    r + 1, round.tarvine, round.engine, round.bareX, round.plainQt,
                    round.tarvine < 0 ? " (failed)" : "");
        tarvine.push_back(round.tarvine);
        engine.push_back(round.engine);
        bareX.push_back(round.bareX);
        plainQt.push_back(round.plainQt);
    }
    auto median = [](std::vector<double>& v) {
        std::sort(v.begin(), v.end());
        char text[64];
        std::snprintf(text, sizeof text, "%.3f %% (%.3f-%.3f)", v[v.size() / 2], v.front(),
                      v.back());
        return std::string(text);
    };
    std::printf("reference: a bare X client turning a 20 x 20 picture at 50 ms %s, "
                "plain Qt doing the same %s\n",
                median(bareX).c_str(), median(plainQt).c_str());
    std::printf("tarvine %s   vorn.exe %s\n", median(tarvine).c_str(), median(engine).c_str());
    std::printf("pictures of the screen at each window's end: %s\n", DESKTOP_OUTPUT_DIR);
    std::filesystem::remove_all(pattern);
    if (failed)
        std::puts("a round failed: the song did not play throughout, or a process was gone");
    return failed;
}
