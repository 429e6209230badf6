// The whole program run inside the test process as a user starts it, with a
// script that runs in its message loop once start-up is done, the real
// engine beside it, and a log of every text the player bar showed.
#pragma once

#include "platform/pm/pmdef.h"
#include "tests/support/pump.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Writes <dir>/vorn.exe, which starts the engine built with the tests with
// its silent output paced in real time, so no sound device is needed.
bool WriteSilentEngine(const std::string& dir);
// Writes <dir>/Tarvine.ini as a returning user left it: the engine beside
// the program, the list (none when empty), Random on or off; paths in the
// program's own form, with their drive.
bool WriteProfile(const std::string& dir, const std::string& listPath, bool random);

// Runs RunTarvine with the program path <dir>/tarvine and the further
// arguments (a song to play, as the shell gives it); script(client) runs in the program's message
// loop after start-up. With stepClock, a helper moves the stepped clock whenever the program waits
// on it; otherwise the clock in use (real or scaled) runs by itself.
// Returns RunTarvine's result; scriptRan tells whether the script ran.
int RunProgram(const std::string& dir, const std::function<void(HWND client)>& script,
               bool stepClock, bool* scriptRan = nullptr,
               const std::vector<std::string>& arguments = {});

// Pumps until the program's status timer (every 500 ms of its clock) has
// ticked `polls` more times: time as the program's own timers see it, on a
// machine of any speed. False when realMs of real time pass first.
bool PumpPolls(int polls, int realMs = 20000);
// Runs the message loop as the program's own loop runs it, asleep until a
// message arrives (a posted command is handled at once, not at the next
// round of a pump), until the predicate holds or realMs of real time pass;
// the predicate's last value.
bool LoopUntil(const std::function<bool()>& ready, int realMs = 20000);

// Every text set to the windows while the log lives, in one sequence (the
// windows subclassed; texts set from any thread arrive on the window's own).
struct LoggedText {
    HWND window{0};
    std::string text;
    std::uint64_t clockMs{0}; // the layer's clock when the text was set
};
class TextLog {
  public:
    explicit TextLog(std::vector<HWND> windows);
    ~TextLog();
    TextLog(const TextLog&) = delete;
    TextLog& operator=(const TextLog&) = delete;
    std::vector<LoggedText> Entries() const;
    std::vector<std::string> Texts(HWND window) const;

  private:
    std::vector<HWND> windows_;
};

// While it lives, the calling thread and every thread and process started
// meanwhile share one processor, and each thread of this process started
// meanwhile runs only when the calling thread is idle: a message posted to
// the window thread is handled before its sender takes another step, as it
// may be on a busy machine.
class ThreadsYieldToTheWindowThread {
  public:
    ThreadsYieldToTheWindowThread();
    ~ThreadsYieldToTheWindowThread();
    ThreadsYieldToTheWindowThread(const ThreadsYieldToTheWindowThread&) = delete;
    ThreadsYieldToTheWindowThread& operator=(const ThreadsYieldToTheWindowThread&) = delete;

  private:
    struct State;
    std::unique_ptr<State> state_;
};

// Whether `wanted` occurs in `texts` in this order, other texts between.
bool InOrder(const std::vector<std::string>& texts, const std::vector<std::string>& wanted);

// The entries of the three lists of the main playlist.
std::vector<std::string> PathItems();
std::vector<std::string> TitleItems();
