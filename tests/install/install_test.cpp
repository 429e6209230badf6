// The installed program: `cmake --install` into a temporary prefix whose
// program folder the user cannot write, the launcher started from the PATH
// and the desktop entry opened with an MP3 by gio. The first start makes the
// per-user folder, finds the engine there without asking and plays the
// example list; a clean exit leaves no registry socket behind.
#include "platform/dos/drives.h"
#include "platform/dos/pipe.h"
#include "platform/dos/runtime_dir.h"
#include "platform/shell/user_dirs.h"
#include "platform/shell/window_registry.h"
#include "tests/support/mp3_fixtures.h"
#include "tests/support/read_only_folder.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <signal.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string Engine(const std::string& command) {
    char reply[2048];
    ULONG length = 0;
    APIRET rc = DosCallNPipe("\\PIPE\\VORNMP3", const_cast<char*>(command.data()),
                             static_cast<ULONG>(command.size()), reply, sizeof reply, &length, 500);
    return rc == NO_ERROR || rc == ERROR_MORE_DATA ? std::string(reply, length) : "";
}

bool WaitFor(const std::function<bool()>& ready, std::chrono::seconds limit = 60s) {
    auto until = std::chrono::steady_clock::now() + limit;
    while (!ready()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(50ms);
    }
    return true;
}

// The file the engine plays, as a Linux path; empty while nothing plays.
std::string PlayingFile() {
    if (Engine("*status info") != "playing")
        return {};
    std::string record = Engine("*rawinfo");
    std::string target = record.substr(0, std::min<std::size_t>(record.find('\0'), 256));
    std::string host;
    return PathToHost(target, host) == NO_ERROR ? host : std::string();
}

PID TarvineWindowPid() {
    for (const TopWindowEntry& entry : QueryTopWindows())
        if (entry.className == "Tarvine")
            return entry.pid;
    return 0;
}

struct Installed : testing::Test {
    std::string root = MakeTempDir("installed");
    std::string prefix = root + "/prefix";
    std::string programDir = prefix + "/lib/tarvine";
    std::string user = UserDataHome() + "/tarvine";
    std::vector<pid_t> started;

    void SetUp() override {
        // Programs gio starts are not our children; they come back to us.
        prctl(PR_SET_CHILD_SUBREAPER, 1);
        ASSERT_EQ(RunProgram({CMAKE_PROGRAM, "--install", TARVINE_BUILD_DIR, "--prefix", prefix}),
                  0);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    void TearDown() override {
        Engine("*quit");
        for (pid_t pid : started) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        while (waitpid(-1, nullptr, WNOHANG) > 0) {
        }
    }
    // Runs argv in a child that cannot write the program folder.
    pid_t Start(std::vector<std::string> words) {
        pid_t pid = fork();
        if (pid == 0) {
            if (!MakeFolderReadOnlyHere(programDir))
                _exit(90);
            // The engine's output modules leave allocations behind when they
            // are unloaded, where the leak checker can no longer name them.
            setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
            std::vector<char*> argv;
            for (std::string& word : words)
                argv.push_back(word.data());
            argv.push_back(nullptr);
            execvp(argv[0], argv.data());
            _exit(127);
        }
        started.push_back(pid);
        return pid;
    }
    // Closes Tarvine as the window list does and waits for its exit status.
    int Close(PID pid) {
        EXPECT_TRUE(SendCloseRequest(pid, [&] {
            for (const TopWindowEntry& entry : QueryTopWindows())
                if (entry.pid == pid && entry.className == "Tarvine")
                    return entry.hwnd;
            return HWND{0};
        }()));
        int status = -1;
        bool ended =
            WaitFor([&] { return waitpid(static_cast<pid_t>(pid), &status, WNOHANG) > 0; });
        if (!ended)
            return -1;
        std::erase(started, static_cast<pid_t>(pid));
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

TEST_F(Installed, TheLauncherMakesTheUsersFolderAndPlaysTheExampleList) {
    for (const char* file :
         {"bin/tarvine", "lib/tarvine/tarvine", "lib/tarvine/vorn.exe", "lib/tarvine/example.lst",
          "share/applications/tarvine.desktop", "share/icons/hicolor/scalable/apps/tarvine.svg"})
        EXPECT_TRUE(fs::exists(prefix + "/" + file)) << file;
    EXPECT_EQ(RunProgram({"desktop-file-validate", prefix + "/share/applications/tarvine.desktop"}),
              0);

    pid_t pid = Start({prefix + "/bin/tarvine"});
    std::string playing;
    ASSERT_TRUE(WaitFor([&] { return !(playing = PlayingFile()).empty(); }))
        << "nothing plays: was the engine asked for?";
    EXPECT_TRUE(playing.starts_with(user + "/examples/")) << playing;
    for (const char* file : {"tarvine", "vorn.exe", "Tarvine.ini", "example.lst",
                             "examples/Morning Scale.mp3", "Rip", "Rip/tmp"})
        EXPECT_TRUE(fs::exists(user + "/" + file)) << file;
    EXPECT_FALSE(fs::exists(programDir + "/Tarvine.ini"));
    ASSERT_EQ(TarvineWindowPid(), pid);

    EXPECT_EQ(Close(pid), 0);
    const std::string registry = UserRuntimeDir("windows") + "/" + std::to_string(pid);
    EXPECT_FALSE(fs::exists(registry + ".sock"));
    EXPECT_FALSE(fs::exists(registry + ".win"));
    std::string profile = ReadHostFile(user + "/Tarvine.ini");
    EXPECT_NE(profile.find("Mp3List="), std::string::npos) << profile;
    EXPECT_NE(profile.find("example.lst"), std::string::npos) << profile;
}

TEST_F(Installed, OpeningAnMp3ThroughTheDesktopEntryPlaysIt) {
    std::string songs = MakeTempDir("songs");
    std::string song = MakeMp3(songs, "Opened Song", 20, {"-b", "128"});
    ASSERT_FALSE(song.empty());
    std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (prefix + "/bin:" + path).c_str(), 1);
    Start({"gio", "launch", prefix + "/share/applications/tarvine.desktop", song});
    setenv("PATH", path.c_str(), 1);
    std::string playing;
    ASSERT_TRUE(WaitFor([&] { return (playing = PlayingFile()) == song; })) << playing;
    PID pid = TarvineWindowPid();
    ASSERT_NE(pid, 0);
    EXPECT_FALSE(fs::exists(songs + "/Tarvine.ini"));
    EXPECT_TRUE(fs::exists(user + "/Tarvine.ini"));
    EXPECT_EQ(Close(pid), 0);
}

} // namespace
