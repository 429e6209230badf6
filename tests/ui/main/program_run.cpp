// RunProgram, the silent engine and profile beside the program, the pumping
// waits and the text log of the program tests.
#include "tests/ui/main/program_run.h"

#include "core/app_state.h"
#include "core/startup.h"
#include "platform/dos/clock.h"
#include "platform/dos/drives.h"
#include "platform/pm/controls.h"
#include "platform/pm/pmwin.h"
#include "platform/pm/testdesk.h"
#include "platform/shell/prf.h"
#include "resources/mp3dlg.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <mutex>
#include <new>
#include <set>
#include <thread>
#include <utility>

namespace {

using namespace std::chrono_literals;

// Runs the whole program on the calling thread and lets a test act inside it. A helper thread
// waits for start-up to finish, puts ScriptProc in front of the client's window procedure and
// posts WM_TEST_SCRIPT, so the script runs on the window thread as one message. While it waits for
// something, the script keeps messages flowing through LoopUntil or PumpPolls. Beside that,
// TextLog records texts set on chosen windows, and ThreadsYieldToTheWindowThread lowers the
// priority of threads started later. The script and the client's procedure are globals, so only
// one run can be active at a time.
constexpr ULONG WM_TEST_SCRIPT = WM_USER + 79;

std::function<void(HWND)> g_script;
PFNWP g_clientProc = nullptr;

// Not reset between runs, so only differences mean anything; PumpPolls counts from the current
// value.
int g_statusPolls = 0; // status timer ticks the program's client has handled

MRESULT EXPENTRY ScriptProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_TEST_SCRIPT) {
        // Taking the script out before calling it means a second WM_TEST_SCRIPT, handled by a
        // message loop inside the script, finds nothing to run.
        if (auto script = std::exchange(g_script, {})) {
            script(hwnd);
            // A script cut short by a failed assertion leaves the program
            // running: close it, so the test ends with its failure.
            if (testing::Test::HasFatalFailure())
                WinPostMsg(hwnd, WM_CLOSE, nullptr, nullptr);
        }
        return nullptr;
    }
    MRESULT result = g_clientProc(hwnd, msg, mp1, mp2);
    // Counted after the program's own procedure returns, so a waiting test sees a poll only when
    // its work is done.
    if (msg == WM_TIMER && SHORT1FROMMP(mp1) == TID_STATUS)
        ++g_statusPolls;
    return result;
}

// Guards both g_previous and g_texts.
std::mutex g_logLock;
std::map<HWND, PFNWP> g_previous;
std::vector<LoggedText> g_texts;

// Notes the text under the lock but calls the previous procedure after releasing it: that call may
// set another logged text and enter here again, and std::mutex cannot be locked twice by one
// thread.
MRESULT EXPENTRY LogProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    PFNWP previous = nullptr;
    {
        std::lock_guard<std::mutex> hold(g_logLock);
        previous = g_previous[hwnd];
        auto* params = static_cast<const WNDPARAMS*>(PVOIDFROMMP(mp1));
        // mp1 is a WNDPARAMS pointer only for this message, so the message test has to come before
        // params is read. A null text is logged as an empty string.
        if (msg == WM_SETWINDOWPARAMS && params && (params->fsStatus & WPM_TEXT))
            g_texts.push_back({hwnd, params->pszText ? params->pszText : "", ClockNowMs()});
    }
    return previous ? previous(hwnd, msg, mp1, mp2) : WinDefWindowProc(hwnd, msg, mp1, mp2);
}

std::vector<std::string> Items(HWND list) {
    std::vector<std::string> items;
    LONG count = LONGFROMMR(WinSendMsg(list, LM_QUERYITEMCOUNT, nullptr, nullptr));
    for (LONG i = 0; i < count; ++i) {
        // Zeroed for each item, so a query that writes nothing gives an empty string; texts are
        // cut to fit the 300 bytes with their terminator.
        char text[300] = {};
        WinSendMsg(list, LM_QUERYITEMTEXT, MPFROM2SHORT(static_cast<USHORT>(i), sizeof text),
                   MPFROMP(text));
        items.push_back(text);
    }
    return items;
}

} // namespace

bool WriteSilentEngine(const std::string& dir) {
    // With exec the shell becomes the engine, so the process the program started is the engine
    // itself. Arguments given to the script are not passed on.
    std::string script = "#!/bin/sh\nexec '" TARVINE_BIN_DIR "/vorn.exe' -o silent\n";
    if (!WriteHostFile(dir + "/vorn.exe", script))
        return false;
    std::error_code error;
    std::filesystem::permissions(dir + "/vorn.exe", std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace, error);
    return !error;
}

// With an empty listPath no Mp3List entry is written at all, which is different from writing an
// empty one.
bool WriteProfile(const std::string& dir, const std::string& listPath, bool random) {
    HINI profile = PrfOpenProfile(0, PathFromHost(dir + "/Tarvine.ini").c_str());
    if (!profile)
        return false;
    std::string engine = PathFromHost(dir + "/vorn.exe");
    BOOL written = PrfWriteProfileString(profile, "Tarvine", "Zapp", engine.c_str()) &&
                   PrfWriteProfileString(profile, "Tarvine", "Random", random ? "1" : "0");
    if (!listPath.empty())
        written = written && PrfWriteProfileString(profile, "Tarvine", "Mp3List",
                                                   PathFromHost(listPath).c_str());
    // Closing comes first in the condition so that the profile is closed even when a write failed.
    return PrfCloseProfile(profile) && written;
}

int RunProgram(const std::string& dir, const std::function<void(HWND client)>& script,
               bool stepClock, bool* scriptRan, const std::vector<std::string>& arguments) {
    // Rebuilds the state in place at the same address. This must precede the helper, which would
    // otherwise read startupDone as 1 from an earlier run and post the script too soon.
    appState.~AppState();
    new (&appState) AppState();
    bool ran = false;
    g_script = [&](HWND client) {
        ran = true;
        script(client);
    };
    std::atomic<bool> done{false};
    std::thread helper([&] {
        bool subclassed = false;
        auto until = std::chrono::steady_clock::now() + 120s;
        while (!done && std::chrono::steady_clock::now() < until) {
            // Goes on while the script runs, too, so waits on the stepped clock that the script
            // causes can also end.
            if (stepClock && ClockSleeperCount() > 0)
                ClockAdvance(100);
            if (!subclassed && appState.startupDone.load() == 1) {
                HWND client = appState.mainClient.load();
                g_clientProc = WinSubclassWindow(client, ScriptProc);
                // Posted, not sent: the script runs on the client's thread and the helper stays
                // free to step the clock.
                WinPostMsg(client, WM_TEST_SCRIPT, nullptr, nullptr);
                subclassed = true;
            }
            std::this_thread::sleep_for(1ms);
        }
    });
    std::vector<std::string> words{"tarvine", dir + "/tarvine"};
    words.insert(words.end(), arguments.begin(), arguments.end());
    // Points into the strings of words, which must not change from here on. Without extra
    // arguments argc is 2 and argv holds three pointers, the last one null.
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    int result = RunTarvine(static_cast<int>(words.size()), argv.data());
    done = true;
    helper.join();
    // A script that never ran still refers to locals of this call, so it is dropped before they
    // go.
    g_script = {};
    if (scriptRan)
        *scriptRan = ran;
    return result;
}

// Asks the predicate before each message, so a condition that already holds returns true without
// taking any. realMs is real time, whatever clock the program uses.
bool LoopUntil(const std::function<bool()>& ready, int realMs) {
    HAB hab = WinQueryAnchorBlock(NULLHANDLE);
    // A timer of the thread's own wakes the loop to look at the predicate.
    ULONG timer = WinStartTimer(hab, NULLHANDLE, 0, 10);
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(realMs);
    bool held = false;
    while (!(held = ready()) && std::chrono::steady_clock::now() <= until) {
        QMSG qmsg;
        if (!WinGetMsg(hab, &qmsg, NULLHANDLE, 0, 0)) {
            // The program's loop is to see WM_QUIT too.
            WinPostMsg(NULLHANDLE, WM_QUIT, nullptr, nullptr);
            held = ready();
            break;
        }
        WinDispatchMsg(hab, &qmsg);
    }
    WinStopTimer(hab, NULLHANDLE, timer);
    return held;
}

bool PumpPolls(int polls, int realMs) {
    // With 5 polls already counted and 8 asked for, the wait ends at 13.
    const int until = g_statusPolls + polls;
    return PumpUntil([&] { return g_statusPolls >= until; }, realMs);
}

TextLog::TextLog(std::vector<HWND> windows) : windows_(std::move(windows)) {
    // Held while subclassing, so a message reaching LogProc on another thread waits until
    // g_previous knows the window's old procedure.
    std::lock_guard<std::mutex> hold(g_logLock);
    g_texts.clear();
    for (HWND window : windows_)
        g_previous[window] = WinSubclassWindow(window, LogProc);
}

TextLog::~TextLog() {
    std::lock_guard<std::mutex> hold(g_logLock);
    for (HWND window : windows_) {
        // A window may have been destroyed during the log's life; only a living one gets its
        // procedure back.
        if (WinIsWindow(0, window))
            WinSubclassWindow(window, g_previous[window]);
        g_previous.erase(window);
    }
    g_texts.clear();
}

std::vector<LoggedText> TextLog::Entries() const {
    std::lock_guard<std::mutex> hold(g_logLock);
    return g_texts;
}

std::vector<std::string> TextLog::Texts(HWND window) const {
    std::vector<std::string> texts;
    for (const LoggedText& entry : Entries())
        if (entry.window == window)
            texts.push_back(entry.text);
    return texts;
}

struct ThreadsYieldToTheWindowThread::State {
    cpu_set_t saved{};
    std::set<pid_t> before;
    std::atomic<bool> done{false};
    std::thread watcher;
};

namespace {

std::set<pid_t> ThreadsNow() {
    std::set<pid_t> threads;
    std::error_code error;
    // Linux lists each thread of the process here as a directory named by its id. If it cannot be
    // opened, the set is empty.
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task", error))
        threads.insert(static_cast<pid_t>(std::stol(entry.path().filename().string())));
    return threads;
}

} // namespace

ThreadsYieldToTheWindowThread::ThreadsYieldToTheWindowThread() : state_(new State) {
    sched_getaffinity(0, sizeof state_->saved, &state_->saved);
    cpu_set_t one;
    CPU_ZERO(&one);
    // Picks the first processor the thread may already use: from a saved set of 2 and 3 it takes
    // 2.
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &state_->saved)) {
            CPU_SET(cpu, &one);
            break;
        }
    }
    // Applies to the calling thread alone; threads it creates afterwards inherit the single
    // processor and so compete with it there.
    sched_setaffinity(0, sizeof one, &one);
    state_->before = ThreadsNow();
    // Threads start with the creator's policy; each new one is made idle
    // long before it gets to its first message (a start takes seconds).
    state_->watcher = std::thread([state = state_.get()] {
        std::set<pid_t> handled = state->before;
        // The watcher started after the snapshot, so without this it would make itself idle and
        // might not run in time to catch new threads.
        handled.insert(static_cast<pid_t>(gettid()));
        while (!state->done) {
            for (pid_t thread : ThreadsNow()) {
                // The insertion succeeds only the first time an id is seen, so each thread is
                // changed once.
                if (handled.insert(thread).second) {
                    sched_param none{};
                    sched_setscheduler(thread, SCHED_IDLE, &none);
                }
            }
            std::this_thread::sleep_for(200us);
        }
    });
}

ThreadsYieldToTheWindowThread::~ThreadsYieldToTheWindowThread() {
    state_->done = true;
    // The watcher uses the state through a plain pointer, so it must have ended before the state
    // is released.
    state_->watcher.join();
    sched_setaffinity(0, sizeof state_->saved, &state_->saved);
}

// Texts in between are allowed: {a, b, c} contains {a, c} in order but not {c, a}. Stepping past
// each match makes a text wanted twice occur twice; an empty wanted list is true.
bool InOrder(const std::vector<std::string>& texts, const std::vector<std::string>& wanted) {
    auto at = texts.begin();
    for (const std::string& text : wanted) {
        at = std::find(at, texts.end(), text);
        if (at == texts.end())
            return false;
        ++at;
    }
    return true;
}

std::vector<std::string> PathItems() {
    return Items(appState.pathStore.load());
}

std::vector<std::string> TitleItems() {
    return Items(appState.titleStore.load());
}
