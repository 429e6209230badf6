// The layer's clock: real time for the product, a scaled or stepped clock for
// tests. Every sleeper waits on one condition variable, so stepping the clock
// or switching its mode wakes them to look again.
#include "platform/dos/clock.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

using RealClock = std::chrono::steady_clock;

enum class ClockMode { Real, Scaled, Stepped };

// Clock time = baseMs + (real time since baseReal) * factor, or baseMs alone
// when stepped. Switching modes rebases, so clock time never goes back.
struct ClockState {
    std::mutex lock;
    std::condition_variable changed;
    ClockMode mode{ClockMode::Real};
    double factor{1.0};
    RealClock::time_point baseReal{RealClock::now()};
    double baseMs{0.0};
    // Changed under `lock`, read without it by ClockSleeperCount.
    std::atomic<int> sleepers{0};
    // Under `lock`: the number of ClockAdvance calls so far, and how many
    // sleepers have compared their deadline with the clock since the last.
    std::uint64_t steps{0};
    int lookedSinceStep{0};
};

ClockState& State() {
    static ClockState state;
    return state;
}

double NowLocked(const ClockState& state) {
    if (state.mode == ClockMode::Stepped)
        return state.baseMs;
    std::chrono::duration<double, std::milli> real = RealClock::now() - state.baseReal;
    return state.baseMs + real.count() * state.factor;
}

void Rebase(ClockState& state, ClockMode mode, double factor) {
    state.baseMs = NowLocked(state);
    state.baseReal = RealClock::now();
    state.mode = mode;
    state.factor = factor;
    state.changed.notify_all();
}

int SliceLocked(const ClockState& state, std::uint64_t clockMs) {
    constexpr std::uint64_t longest = 1000 * 60 * 60;
    switch (state.mode) {
    case ClockMode::Real: return static_cast<int>(std::min(clockMs, longest));
    case ClockMode::Scaled: {
        double real = std::ceil(static_cast<double>(clockMs) / state.factor);
        return static_cast<int>(std::clamp(real, 1.0, 50.0));
    }
    case ClockMode::Stepped: return 20;
    }
    return 1;
}

// One thread's wait, counted in ClockSleeperCount from its start until it
// leaves; Look and Leave are called with the lock held.
struct SleeperScope {
    explicit SleeperScope(ClockState& state) : state(state) {
        std::lock_guard guard(state.lock);
        state.sleepers.fetch_add(1);
    }
    ~SleeperScope() {
        if (left)
            return;
        std::lock_guard guard(state.lock);
        Leave();
    }
    SleeperScope(const SleeperScope&) = delete;
    SleeperScope& operator=(const SleeperScope&) = delete;
    void Look() {
        if (lookedAt == state.steps)
            return;
        lookedAt = state.steps;
        ++state.lookedSinceStep;
    }
    void Leave() {
        if (left)
            return;
        left = true;
        if (lookedAt == state.steps)
            --state.lookedSinceStep;
        state.sleepers.fetch_sub(1);
    }
    ClockState& state;
    std::uint64_t lookedAt{UINT64_MAX}; // the step at which it last looked
    bool left{false};
};

} // namespace

std::uint64_t ClockNowMs() {
    ClockState& state = State();
    std::lock_guard guard(state.lock);
    return static_cast<std::uint64_t>(NowLocked(state));
}

int ClockRealSliceMs(std::uint64_t clockMs) {
    ClockState& state = State();
    std::lock_guard guard(state.lock);
    return SliceLocked(state, clockMs);
}

bool ClockWaitUntil(std::uint64_t deadlineMs, const std::function<bool()>& ready) {
    // How often a predicate is looked at, in real milliseconds.
    constexpr int predicateSliceMs = 2;
    ClockState& state = State();
    SleeperScope sleeper(state);
    for (;;) {
        if (ready && ready())
            return true;
        std::unique_lock guard(state.lock);
        auto now = static_cast<std::uint64_t>(NowLocked(state));
        if (now >= deadlineMs) {
            sleeper.Leave();
            break;
        }
        sleeper.Look();
        int slice = SliceLocked(state, deadlineMs - now);
        if (ready)
            slice = std::min(slice, predicateSliceMs);
        state.changed.wait_for(guard, std::chrono::milliseconds(slice));
    }
    return ready ? ready() : false;
}

APIRET DosSleep(ULONG milliseconds) {
    if (milliseconds == 0) {
        std::this_thread::yield();
        return NO_ERROR;
    }
    ClockWaitUntil(ClockNowMs() + milliseconds, nullptr);
    return NO_ERROR;
}

void ClockUseScaled(double factor) {
    ClockState& state = State();
    std::lock_guard guard(state.lock);
    Rebase(state, ClockMode::Scaled, factor > 0.0 ? factor : 1.0);
}

void ClockUseStepped() {
    ClockState& state = State();
    std::lock_guard guard(state.lock);
    Rebase(state, ClockMode::Stepped, 1.0);
}

void ClockUseReal() {
    ClockState& state = State();
    std::lock_guard guard(state.lock);
    Rebase(state, ClockMode::Real, 1.0);
}

void ClockAdvance(std::uint64_t milliseconds) {
    ClockState& state = State();
    std::lock_guard guard(state.lock);
    if (state.mode != ClockMode::Stepped)
        return;
    state.baseMs += static_cast<double>(milliseconds);
    ++state.steps;
    state.lookedSinceStep = 0;
    state.changed.notify_all();
}

int ClockSleeperCount() {
    return State().sleepers.load();
}

bool ClockSleepersSettled() {
    ClockState& state = State();
    std::lock_guard guard(state.lock);
    return state.lookedSinceStep >= state.sleepers.load();
}
