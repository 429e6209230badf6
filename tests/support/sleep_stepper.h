// Moves the stepped test clock whenever a thread sleeps on it, so code that
// waits on the clock runs on without the test stepping each wait by hand.
#pragma once

#include "platform/dos/clock.h"

#include <atomic>
#include <chrono>
#include <thread>

class SleepStepper {
  public:
    explicit SleepStepper(ULONG stepMs)
        : thread_([this, stepMs] {
              while (!done_) {
                  if (ClockSleeperCount() > 0)
                      ClockAdvance(stepMs);
                  std::this_thread::sleep_for(std::chrono::milliseconds(1));
              }
          }) {}
    ~SleepStepper() {
        done_ = true;
        thread_.join();
    }
    SleepStepper(const SleepStepper&) = delete;
    SleepStepper& operator=(const SleepStepper&) = delete;

  private:
    std::atomic<bool> done_{false};
    std::thread thread_;
};
