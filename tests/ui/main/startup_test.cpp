// The program as a user starts it: the product dialog for two seconds, the
// thin player bar at its fallback place, the enlarged bar's children, a
// first run in an empty directory, F3 and the exit button, the place and the
// settings kept for the next start, and a second instance turned away.
#include "core/app_state.h"
#include "core/menu_check.h"
#include "core/startup.h"
#include "platform/dos/clock.h"
#include "platform/dos/drives.h"
#include "platform/pm/dialog.h"
#include "platform/pm/frame.h"
#include "platform/pm/menu.h"
#include "platform/pm/pmwin.h"
#include "platform/pm/presparams.h"
#include "platform/pm/switchlist.h"
#include "platform/pm/testdesk.h"
#include "platform/pm/testdesk_dialog.h"
#include "resources/mp3dlg.h"
#include "tests/support/pump.h"
#include "tests/support/scripted_engine.h"
#include "tests/support/temp_dir.h"
#include "ui/main/main_window.h"

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <new>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr ULONG WM_TEST_SCRIPT = WM_USER + 77;

std::function<void(HWND client)> g_script;
PFNWP g_clientProc = nullptr;

// Runs the test's script inside the program's message loop, on its thread.
MRESULT EXPENTRY ScriptProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_TEST_SCRIPT) {
        if (auto script = std::exchange(g_script, {}))
            script(hwnd);
        return nullptr;
    }
    return g_clientProc(hwnd, msg, mp1, mp2);
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// An engine program that only waits: the scripted engine serves the pipe.
void WriteWaitingEngine(const fs::path& path) {
    std::ofstream(path) << "#!/bin/sh\nexec sleep 60\n";
    fs::permissions(path, fs::perms::owner_all);
}

struct ProgramRun {
    int result{-1};
    std::uint64_t firstSleepMs{0}; // when start-up first waited: the product dialog
    bool hiddenAtFirstSleep{false};
    std::uint64_t startMs{0};   // RunTarvine called
    std::uint64_t startedMs{0}; // startupDone
    bool scriptRan{false};
};

class StartupTest : public testing::Test {
  protected:
    void SetUp() override {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        ClockUseStepped();
        TestScriptMessageBoxes(true);
        TestCancelUnansweredFileDialogs(true);
        TestClearFileDialogLog();
        TestClearLogs();
        dir = MakeTempDir("tarvine");
        program = dir + "/tarvine";
    }
    void TearDown() override {
        TestScriptMessageBoxes(false);
        TestCancelUnansweredFileDialogs(false);
        ClockUseReal();
    }

    // Starts the program in `dir` with a fresh AppState; once start-up is
    // done, the script runs in its message loop. A helper thread moves the
    // stepped clock whenever the program waits on it.
    ProgramRun Start(std::function<void(HWND client)> script, std::vector<std::string> extra = {}) {
        appState.~AppState();
        new (&appState) AppState();
        ProgramRun run;
        g_script = [&run, script = std::move(script)](HWND client) {
            run.scriptRan = true;
            script(client);
        };
        std::atomic<bool> done{false};
        std::thread helper([&] {
            bool subclassed = false;
            auto until = std::chrono::steady_clock::now() + 60s;
            while (!done && std::chrono::steady_clock::now() < until) {
                if (ClockSleeperCount() > 0) {
                    if (run.firstSleepMs == 0) {
                        run.firstSleepMs = ClockNowMs();
                        run.hiddenAtFirstSleep = !WinIsWindowVisible(appState.mainFrame.load());
                    }
                    ClockAdvance(100);
                }
                if (!subclassed && appState.startupDone.load() == 1) {
                    run.startedMs = ClockNowMs();
                    HWND client = appState.mainClient.load();
                    g_clientProc = WinSubclassWindow(client, ScriptProc);
                    WinPostMsg(client, WM_TEST_SCRIPT, nullptr, nullptr);
                    subclassed = true;
                }
                std::this_thread::sleep_for(1ms);
            }
        });
        std::vector<std::string> args{"tarvine", program};
        args.insert(args.end(), extra.begin(), extra.end());
        std::vector<char*> argv;
        for (std::string& arg : args)
            argv.push_back(arg.data());
        run.startMs = ClockNowMs();
        run.result = RunTarvine(static_cast<int>(argv.size()), argv.data());
        done = true;
        helper.join();
        return run;
    }

    static HWND Frame() { return appState.mainFrame.load(); }
    static SWP PosOf(HWND hwnd) {
        SWP pos;
        WinQueryWindowPos(hwnd, &pos);
        return pos;
    }

    std::string dir;
    std::string program;
};

TEST_F(StartupTest, AFirstRunSetsUpBesideTheProgramAndTheNextStartRemembers) {
    ScriptedEngine engine;
    ASSERT_TRUE(engine.Running());
    WriteWaitingEngine(dir + "/vorn.exe");
    TestQueueFileDialogAnswer(dir + "/vorn.exe", DID_OK);
    LONG menuHeight = 0;
    LONG screenWidth = 0;
    ProgramRun first = Start([&](HWND) {
        menuHeight = WinQuerySysValue(HWND_DESKTOP, SV_CYMENU);
        screenWidth = WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN);
        EXPECT_TRUE(WinIsWindowVisible(Frame()));
        SWP pos = PosOf(Frame());
        EXPECT_EQ(pos.x, 3 * menuHeight);
        EXPECT_EQ(pos.y, 3 * menuHeight);
        EXPECT_EQ(pos.cx, screenWidth / 2);
        EXPECT_EQ(pos.cy, 2 * menuHeight);
        EXPECT_TRUE(IsMenuItemChecked(appState.popupMenu.load(), IDM_RANDOM));
        EXPECT_EQ(appState.engineStarted.load(), 1u);
        EXPECT_TRUE(fs::is_directory(dir + "/Rip"));
        EXPECT_TRUE(fs::is_directory(dir + "/Rip/tmp"));
        EXPECT_EQ(TestWindowText(appState.songInfoWindow.load()), "Tarvine");
        SWCNTRL entry;
        ASSERT_EQ(WinQuerySwitchEntry(appState.switchEntry.load(), &entry), 0u);
        EXPECT_STREQ(entry.szSwtitle, "Tarvine");
        EXPECT_EQ(entry.hwnd, Frame());
        // The user moves and sizes the bar, then leaves with the exit button.
        TestMoveByWindowManager(Frame(), 40, 60, 500, 120);
        TestPump();
        HWND exit = WinWindowFromID(appState.mainClient.load(), IDB_EXIT);
        TestClick(exit, 10, 10);
    });
    EXPECT_TRUE(first.scriptRan);
    EXPECT_EQ(first.result, 0);
    // The product dialog held start-up up for two seconds, the bar hidden.
    EXPECT_TRUE(first.hiddenAtFirstSleep);
    EXPECT_GE(first.startedMs - first.startMs, 2000u);
    EXPECT_LT(first.startedMs - first.startMs, 2300u);

    auto dialogs = TestFileDialogLog();
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].title, "Locate vorn.exe");
    EXPECT_EQ(dialogs[0].initialFile, PathFromHost(dir) + "\\vorn.*");
    std::string profile = ReadFile(dir + "/Tarvine.ini");
    EXPECT_NE(profile.find("Random=1"), std::string::npos) << profile;
    EXPECT_NE(profile.find("vorn.exe"), std::string::npos) << profile;
    auto commands = engine.CommandTexts();
    EXPECT_NE(std::find(commands.begin(), commands.end(), "*quit"), commands.end());

    // Second start: no engine dialog, Random still on, the bar where it was
    // left; F3 closes it.
    TestClearFileDialogLog();
    ProgramRun second = Start([&](HWND) {
        SWP pos = PosOf(Frame());
        EXPECT_EQ(pos.x, 40);
        EXPECT_EQ(pos.y, 60);
        EXPECT_EQ(pos.cx, 500);
        EXPECT_EQ(pos.cy, 120);
        EXPECT_TRUE(IsMenuItemChecked(appState.popupMenu.load(), IDM_RANDOM));
        EXPECT_EQ(appState.engineStarted.load(), 1u);
        TestPressKey(appState.playlistBox.load(), VK_F3);
    });
    EXPECT_TRUE(second.scriptRan);
    EXPECT_EQ(second.result, 0);
    EXPECT_TRUE(TestFileDialogLog().empty());
}

TEST_F(StartupTest, EnlargedTheBarShowsThePlaylistAboveTheControls) {
    // No engine: the dialog is cancelled and the program runs on without.
    ProgramRun run = Start([&](HWND client) {
        EXPECT_EQ(appState.engineStarted.load(), 0u);
        TestMoveByWindowManager(Frame(), 20, 20, 640, 320);
        TestPump();
        RECTL rect;
        WinQueryWindowRect(client, &rect);
        LONG bar = MainBarHeight();
        ASSERT_GT(bar, 10);
        struct Child {
            ULONG id;
            PCSZ className;
            HWND parent;
            LONG x, y, cx, cy;
        };
        HWND barWindow = appState.controlBar.load();
        const Child children[] = {
            {ID_PLAYLIST, WC_LISTBOX, client, 0, bar, rect.xRight, rect.yTop - bar},
            {ID_CONTROL_BAR, "3DF", client, 0, 0, rect.xRight, bar},
            {ID_ELAPSED_TIME, "3DT", barWindow, 10, 5, 40, 20},
            {ID_TOTAL_TIME, "3DT", barWindow, 60, 5, 40, 20},
            {ID_VOLUME_SPIN, WC_SPINBUTTON, client, 110, 5, 50, 20},
            {IDB_STOP, WC_BUTTON, client, 170, 5, 20, 20},
            {IDB_NEXT, WC_BUTTON, client, 190, 5, 20, 20},
            {IDB_LOAD_LIST, WC_BUTTON, client, 210, 5, 20, 20},
            {IDB_MINIMIZE, WC_BUTTON, client, 230, 5, 20, 20},
            {IDB_EXIT, WC_BUTTON, client, 250, 5, 20, 20},
            {ID_SPIRAL, "Spiral", client, 280, 5, 22, 22},
            {ID_SONG_INFO, "3DT", barWindow, 310, 5, rect.xRight - 320, 20},
        };
        for (const Child& c : children) {
            HWND hwnd = WinWindowFromID(c.parent, c.id);
            ASSERT_NE(hwnd, NULLHANDLE) << c.id;
            char className[32] = {};
            WinQueryClassName(hwnd, sizeof className, className);
            EXPECT_STREQ(className, c.className) << c.id;
            EXPECT_TRUE(WinIsWindowVisible(hwnd)) << c.id;
            SWP pos = PosOf(hwnd);
            EXPECT_EQ(pos.x, c.x) << c.id;
            EXPECT_EQ(pos.y, c.y) << c.id;
            EXPECT_EQ(pos.cx, c.cx) << c.id;
            EXPECT_EQ(pos.cy, c.cy) << c.id;
        }
        for (ULONG id : {ID_PATH_STORE, ID_TITLE_STORE, ID_RECALL_STORE})
            EXPECT_FALSE(WinIsWindowVisible(WinWindowFromID(client, id))) << id;
        EXPECT_EQ(TestWindowText(WinWindowFromID(client, IDB_NEXT)), "#251");
        EXPECT_EQ(TestWindowText(appState.elapsedTimeWindow.load()), "00:00");
        EXPECT_EQ(appState.volumeEntry.load(), WinQueryWindow(appState.volumeSpin.load(), QW_TOP));
        // The colours and the font of the styles.
        ULONG found = 0;
        ULONG colour = 0;
        WinQueryPresParam(appState.popupMenu.load(), PP_MENUDISABLEDFGNDCOLOR, 0, &found,
                          sizeof colour, &colour, QPF_NOINHERIT);
        EXPECT_EQ(colour, 0xFF0000u);
        WinQueryPresParam(appState.playlistBox.load(), PP_HILITEBACKGROUNDCOLOR, 0, &found,
                          sizeof colour, &colour, QPF_NOINHERIT);
        EXPECT_EQ(colour, 0x3232FFu);
        char font[40] = {};
        WinQueryPresParam(appState.volumeSpin.load(), PP_FONTNAMESIZE, 0, &found, sizeof font, font,
                          QPF_NOINHERIT);
        EXPECT_TRUE(std::string(font) == "8.Helv" || std::string(font) == "9.WarpSans Bold")
            << font;
        // What the user sees once the program is idle: a black playlist
        // above the grey bar.
        TestPump();
        EXPECT_EQ(TestWindowPixel(client, 300, bar + 100), 0x000000);
        EXPECT_EQ(TestWindowPixel(client, 165, bar / 2), 0xCCCCCC);
        // Dragging the bar where no control lies moves the whole window.
        SWP before = PosOf(Frame());
        TestDrag(client, 165, bar / 2, 265, bar / 2 + 50);
        TestPump();
        SWP after = PosOf(Frame());
        EXPECT_EQ(after.x - before.x, 100);
        EXPECT_EQ(after.y - before.y, 50);
        EXPECT_EQ(after.cx, before.cx);
        // The minimize button puts the bar away; F3 still closes it.
        TestClick(WinWindowFromID(client, IDB_MINIMIZE), 10, 10);
        TestPump();
        EXPECT_TRUE(WinQueryWindowULong(Frame(), QWL_STYLE) & WS_MINIMIZED);
        WinPostMsg(Frame(), WM_COMMAND, MPFROMSHORT(IDM_EXIT), MPFROM2SHORT(CMDSRC_ACCELERATOR, 0));
    });
    EXPECT_TRUE(run.scriptRan);
    EXPECT_EQ(run.result, 0);
}

// The build puts example.lst beside the program: CR LF lines, each the path
// of an MP3 file that lame made, with its ID3v1 tag.
TEST(ExampleListTest, TheBuildShipsAPlaylistOfPlayableSongs) {
    std::string list = ReadFile(std::string(TARVINE_BIN_DIR) + "/example.lst");
    ASSERT_FALSE(list.empty());
    std::istringstream lines(list);
    std::string line;
    int songs = 0;
    while (std::getline(lines, line)) {
        ASSERT_FALSE(line.empty());
        ASSERT_EQ(line.back(), '\r');
        line.pop_back();
        EXPECT_TRUE(line.ends_with(".mp3")) << line;
        std::string bytes = ReadFile(line);
        ASSERT_GT(bytes.size(), 1000u) << line;
        EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0xFF) << line; // an MPEG frame first
        EXPECT_EQ(bytes.substr(bytes.size() - 128, 3), "TAG") << line;
        ++songs;
    }
    EXPECT_GE(songs, 3);
}

// The second instance, started as a program of its own against the same
// runtime directory: it warns, ends with 0 and writes nothing.
TEST_F(StartupTest, ASecondInstanceWarnsHandsTheFocusOverAndEnds) {
    std::string childDir = MakeTempDir("second");
    std::string report = childDir + "/../second-report.txt";
    int status = -1;
    HWND active = NULLHANDLE;
    ProgramRun run = Start([&](HWND) {
        // Another window has the focus when the second instance starts.
        ULONG flags = FCF_SIZEBORDER;
        HWND other = WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &flags, nullptr, "", 0,
                                        NULLHANDLE, 1, nullptr);
        WinSetActiveWindow(HWND_DESKTOP, other);
        TestPump();
        std::string self = fs::read_symlink("/proc/self/exe").string();
        std::string filter = "--gtest_filter=StartupTest.SecondInstanceChild";
        std::vector<char*> argv{self.data(), filter.data(), nullptr};
        std::vector<std::string> env{
            "TARVINE_SECOND_RUNTIME=" + std::string(std::getenv("XDG_RUNTIME_DIR")),
            "TARVINE_SECOND_DIR=" + childDir, "TARVINE_SECOND_REPORT=" + report};
        for (char** e = environ; *e; ++e)
            env.emplace_back(*e);
        std::vector<char*> envp;
        for (std::string& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        pid_t pid = -1;
        ASSERT_EQ(posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv.data(), envp.data()), 0);
        PumpUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 60000);
        PumpUntil([&] { return WinQueryActiveWindow(HWND_DESKTOP) == Frame(); });
        active = WinQueryActiveWindow(HWND_DESKTOP);
        EXPECT_EQ(active, Frame());
        EXPECT_EQ(appState.startSongGiven.load(), 0u); // its song stays with it
        WinDestroyWindow(other);
        TestPressKey(appState.playlistBox.load(), VK_F3);
    });
    EXPECT_EQ(run.result, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(ReadFile(report),
              "Tarvine - Information|Another instance of Tarvine was detected.\n Try Drag & Drop "
              "on the window.\n");
    EXPECT_TRUE(fs::is_empty(childDir));
}

// The child of the test above; skipped unless started by it.
TEST_F(StartupTest, SecondInstanceChild) {
    const char* runtime = std::getenv("TARVINE_SECOND_RUNTIME");
    if (!runtime)
        GTEST_SKIP() << "started by ASecondInstanceWarnsHandsTheFocusOverAndEnds";
    setenv("XDG_RUNTIME_DIR", runtime, 1);
    ClockUseScaled(1000.0);
    program = std::string(std::getenv("TARVINE_SECOND_DIR")) + "/tarvine";
    std::string song = "C:\\MUSIC\\A.MP3";
    std::vector<char*> argv{const_cast<char*>("tarvine"), program.data(), song.data()};
    EXPECT_EQ(RunTarvine(3, argv.data()), 0);
    std::ofstream out(std::getenv("TARVINE_SECOND_REPORT"));
    for (const MessageBoxRecord& box : TestMessageBoxLog())
        out << box.caption << "|" << box.text << "\n";
}

} // namespace
