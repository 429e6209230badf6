// The program as a user runs it: the first start reads example.lst beside
// the program, an entry added during the run goes back to that file when the
// program ends, and the next start reads the saved list with its stream.
#include "core/app_state.h"
#include "core/startup.h"
#include "platform/dos/clock.h"
#include "platform/pm/controls.h"
#include "platform/pm/dialog.h"
#include "platform/pm/keys.h"
#include "platform/pm/pmwin.h"
#include "platform/pm/testdesk.h"
#include "platform/pm/testdesk_dialog.h"
#include "playlist/list_read.h"
#include "tests/support/pump.h"
#include "tests/support/scripted_engine.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <new>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using namespace std::chrono_literals;

// The program runs inside the test process and is driven from its own message loop. Run stores a
// script in g_script and calls RunTarvine; a helper thread waits until startup is done, puts
// ScriptProc in front of the client's window procedure and posts this message, and ScriptProc runs
// the script on the thread that serves the window. Scripts read the list through PathItems and end
// the run with a key press. appState is rebuilt for each run, so entries reach the second run
// through the folder on disk.
constexpr ULONG WM_TEST_SCRIPT = WM_USER + 78;
std::function<void()> g_script;
PFNWP g_clientProc = nullptr;

MRESULT EXPENTRY ScriptProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_TEST_SCRIPT) {
        // The exchange empties g_script before the call: the script pumps messages itself, and a
        // second WM_TEST_SCRIPT served meanwhile would find nothing to run.
        if (auto script = std::exchange(g_script, {}))
            script();
        return nullptr;
    }
    return g_clientProc(hwnd, msg, mp1, mp2);
}

std::vector<std::string> PathItems() {
    std::vector<std::string> items;
    HWND list = appState.pathStore.load();
    LONG count = LONGFROMMR(WinSendMsg(list, LM_QUERYITEMCOUNT, nullptr, nullptr));
    for (LONG i = 0; i < count; ++i) {
        char text[300] = {};
        WinSendMsg(list, LM_QUERYITEMTEXT, MPFROM2SHORT(static_cast<USHORT>(i), sizeof text),
                   MPFROMP(text));
        items.push_back(text);
    }
    return items;
}

// Pumps inside the program's loop until its first list has been read.
bool PumpUntilLoaded() {
    if (!PumpUntil([] { return appState.firstListLoaded.load() != 0; }))
        return false;
    // The flag can turn nonzero while messages are still queued, so one more pump serves those
    // before the script looks at the list.
    TestPump();
    return true;
}

class ProgramListTest : public testing::Test {
  protected:
    void SetUp() override {
        // The 0 leaves a QT_QPA_PLATFORM that is already set alone, so another platform can be
        // chosen from outside.
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        ClockUseStepped();
        TestScriptMessageBoxes(true);
        TestCancelUnansweredFileDialogs(true);
        TestClearLogs();
        dir = MakeTempDir("tarvine");
        program = dir + "/tarvine";
        // A process that starts but answers nothing. The temporary stream closes at the end of
        // this statement, so the file is complete before it is made executable.
        std::ofstream(dir + "/vorn.exe") << "#!/bin/sh\nexec sleep 60\n";
        std::filesystem::permissions(dir + "/vorn.exe", std::filesystem::perms::owner_all);
    }
    void TearDown() override {
        TestScriptMessageBoxes(false);
        TestCancelUnansweredFileDialogs(false);
        ClockUseReal();
    }

    // Runs the program with the script in its message loop; a helper moves
    // the stepped clock whenever something waits on it.
    void Run(std::function<void()> script) {
        // Rebuilt in place, so the address stays the same. A startupDone still 1 from an earlier
        // run would let the helper subclass before the new window exists.
        appState.~AppState();
        new (&appState) AppState();
        bool ran = false;
        g_script = [&] {
            ran = true;
            script();
        };
        std::atomic<bool> done{false};
        std::thread helper([&] {
            bool subclassed = false;
            auto until = std::chrono::steady_clock::now() + 60s;
            while (!done && std::chrono::steady_clock::now() < until) {
                if (ClockSleeperCount() > 0)
                    ClockAdvance(100);
                if (!subclassed && appState.startupDone.load() == 1) {
                    HWND client = appState.mainClient.load();
                    g_clientProc = WinSubclassWindow(client, ScriptProc);
                    // Posted after the subclassing, or the program's own procedure would get the
                    // message. Posting also keeps the helper from waiting for the script, which
                    // needs the clock moved while it pumps.
                    WinPostMsg(client, WM_TEST_SCRIPT, nullptr, nullptr);
                    subclassed = true;
                }
                std::this_thread::sleep_for(1ms);
            }
        });
        std::vector<std::string> args{"tarvine", program};
        std::vector<char*> argv;
        for (std::string& arg : args)
            argv.push_back(arg.data());
        EXPECT_EQ(RunTarvine(static_cast<int>(argv.size()), argv.data()), 0);
        done = true;
        helper.join();
        // The scripts hold checks of their own; without this one, a program that ended before its
        // script ran would skip them unnoticed.
        EXPECT_TRUE(ran);
    }

    std::string dir;
    std::string program;
};

TEST_F(ProgramListTest, TheExampleListIsReadAtStartAndSavedBackWithItsStreamOnExit) {
    ScriptedEngine engine;
    ASSERT_TRUE(engine.Running());
    // The second line ends in LF alone, yet the file saved on exit has CR LF after both.
    ASSERT_TRUE(WriteHostFile(dir + "/example.lst", "C:\\songs\\one.mp3\r\nC:\\songs\\two.mp3\n"));
    std::vector<std::string> firstRun;
    Run([&] {
        ASSERT_TRUE(PumpUntilLoaded());
        firstRun = PathItems();
        AppendPlaylistEntry("http://127.0.0.1:8000/live");
        TestPressKey(appState.playlistBox.load(), VK_F3);
    });
    EXPECT_EQ(firstRun, (std::vector<std::string>{"C:\\songs\\one.mp3", "C:\\songs\\two.mp3"}));
    EXPECT_EQ(ReadHostFile(dir + "/example.lst"),
              "C:\\songs\\one.mp3\r\nC:\\songs\\two.mp3\r\nhttp://127.0.0.1:8000/live\r\n");

    std::vector<std::string> secondRun;
    Run([&] {
        ASSERT_TRUE(PumpUntilLoaded());
        secondRun = PathItems();
        TestPressKey(appState.playlistBox.load(), VK_F3);
    });
    EXPECT_EQ(secondRun, (std::vector<std::string>{"C:\\songs\\one.mp3", "C:\\songs\\two.mp3",
                                                   "http://127.0.0.1:8000/live"}));
    // The loaded list starts its first entry; these runs have no engine, so
    // that start is the only message.
    for (const MessageBoxRecord& box : TestMessageBoxLog())
        EXPECT_EQ(box.text, "No response from vorn.exe.");
}

} // namespace
