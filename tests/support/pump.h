// The tests' one pump loop: serves the calling thread's windows on the test
// desktop until a condition holds, looking again after a millisecond of real
// time. The limit only ends a test that would hang; a test never waits it
// out to see that something did not happen.
#pragma once

#include "platform/pm/testdesk.h"

#include <chrono>
#include <functional>
#include <thread>

// True once ready() holds (at once when it holds already, without a pump);
// false when it still does not after realMs of real time.
inline bool PumpUntil(const std::function<bool()>& ready, int realMs = 20000) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(realMs);
    while (!ready()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        TestPump();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}
