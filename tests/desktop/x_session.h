// A private X display for one test: Xvfb on a display number it picks
// itself (-displayfd), optionally with the openbox window manager started
// with a clean configuration, and the programs a journey starts on it.
#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

using namespace std::chrono_literals;

// A child process started without a shell; killed and reaped when the
// record goes unless it has ended.
class Process {
  public:
    Process() = default;
    // Starts argv[0] (a path) in the directory with the environment given
    // (name=value). Running() is false when the start failed.
    Process(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
            const std::string& directory = {});
    ~Process();
    Process(Process&& other) noexcept;
    Process& operator=(Process&& other) noexcept;

    pid_t Pid() const { return pid_; }
    bool Running();
    // The exit status once the process ends within the time-out (128 +
    // signal for a killed one); nullopt when it still runs.
    std::optional<int> WaitExit(std::chrono::milliseconds timeout);
    void Kill();

  private:
    pid_t pid_{-1};
    std::optional<int> status_;
};

class XSession {
  public:
    // Starts Xvfb 1024x768x24 and, when asked, openbox; home is the test's
    // private home (openbox's configuration goes below it). Check Ok().
    XSession(bool windowManager, const std::string& home);
    ~XSession();
    XSession(const XSession&) = delete;
    XSession& operator=(const XSession&) = delete;

    bool Ok() const { return ok_; }
    const std::string& Error() const { return error_; }
    const std::string& DisplayName() const { return display_; }
    bool HasWindowManager() const { return windowManager_.Pid() > 0; }

    // The test process's environment with DISPLAY set for this server and
    // Qt on its X11 platform; extra entries (name=value) replace others.
    std::vector<std::string> Environment(const std::vector<std::string>& extra = {}) const;

  private:
    bool StartServer();
    bool StartWindowManager(const std::string& home);

    Process server_;
    Process windowManager_;
    std::string display_;
    std::string error_;
    bool ok_{false};
};
