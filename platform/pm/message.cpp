// Sending and posting messages within and across threads, the message loop,
// and timers. A message sent to another thread's window goes into that
// thread's send slot, or its inbox while another sender holds the slot; the
// thread serves both in WinGetMsg/WinPeekMsg, in modal loops (which are
// WinGetMsg loops) and while it waits in a send of its own. Both sides spin
// briefly before sleeping, so a burst of sends costs no system calls; the
// spin adapts to how long the sleeps after it last: it grows while the
// awaited event comes soon after the thread fell asleep (a longer spin would
// have caught it) and shrinks while it comes late, so a thread that is idle
// sleeps at once instead of spinning. A spinning thread yields its core when
// the other side was last seen on the same core. While sent messages flow,
// Qt (input, painting) runs once a frame.
#include "platform/dos/clock.h"
#include "platform/pm/pm_internal.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <limits>
#include <sched.h>

namespace {

constexpr std::uint64_t kNoDeadline = std::numeric_limits<std::uint64_t>::max();
// The longest and shortest spin before sleeping, in nanoseconds.
constexpr std::int64_t kSpinLongestNs = 50000;
constexpr std::int64_t kSpinShortestNs = 500;
// Qt (input, painting) runs at least this often while sent messages keep
// the loop busy: about a frame, so a burst is not spent redrawing.
constexpr auto kQtPumpInterval = std::chrono::milliseconds(16);

inline void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// What a thread remembers of a window: its thread and procedure as they were
// when Pm().windowsChanged read `changes`.
struct WindowRoute {
    HWND hwnd{0};
    std::uint64_t changes{0};
    std::shared_ptr<ThreadState> thread;
    PFNWP proc{nullptr};
};
constexpr std::size_t kRoutes = 8;
thread_local WindowRoute t_routes[kRoutes];

// The route to `hwnd`, from memory while no window went and no procedure
// changed, else looked up under the lock; nullptr when there is no such
// window. Valid until the calling thread's next lookup.
const WindowRoute* RouteOf(HWND hwnd) {
    if (!hwnd)
        return nullptr;
    WindowRoute& route = t_routes[hwnd % kRoutes];
    if (route.hwnd == hwnd && route.changes == Pm().windowsChanged.load(std::memory_order_acquire))
        return &route;
    std::lock_guard guard(Pm().lock);
    Window* w = FindWindow(hwnd);
    if (!w)
        return nullptr;
    route.hwnd = hwnd;
    route.changes = Pm().windowsChanged.load(std::memory_order_relaxed);
    route.thread = w->thread;
    route.proc = w->proc;
    return &route;
}

// Calls the window's current procedure on the calling thread; a window that
// has moved to another thread's care is sent on.
MRESULT Deliver(ThreadState& self, HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    const WindowRoute* route = RouteOf(hwnd);
    if (!route)
        return nullptr;
    if (route->thread.get() != &self)
        return WinSendMsg(hwnd, msg, mp1, mp2);
    PFNWP proc = route->proc;
    return proc ? proc(hwnd, msg, mp1, mp2) : nullptr;
}

// The clock of the Qt frame: coarse (a few milliseconds) and cheap to read,
// since the loop looks at it after every sent message it serves.
std::chrono::nanoseconds FrameClockNow() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &t);
    return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
}

thread_local std::chrono::nanoseconds t_lastQtPump{0};
// Sent messages were served since Qt last ran: a burst is on.
thread_local bool t_servedSinceQt = false;
// A sleep shorter than this was a wake-up the spin could have saved.
constexpr std::int64_t kShortSleepNs = 4 * kSpinLongestNs;
// This thread's spin: doubled after one that was answered or a short sleep,
// halved after a long sleep, within the bounds above.
thread_local std::int64_t t_spinNs = kSpinLongestNs;

std::chrono::nanoseconds SpinLength() {
    return std::chrono::nanoseconds(t_spinNs);
}

void GrowSpin() {
    t_spinNs = std::min(t_spinNs * 2, kSpinLongestNs);
}

// Times the sleep that follows a spin in vain and adapts the spin to it.
class SleepAfterSpin {
  public:
    SleepAfterSpin() : start_(std::chrono::steady_clock::now()) {}
    ~SleepAfterSpin() {
        auto slept = std::chrono::steady_clock::now() - start_;
        if (slept < std::chrono::nanoseconds(kShortSleepNs))
            GrowSpin();
        else
            t_spinNs = std::max(t_spinNs / 2, kSpinShortestNs);
    }
    SleepAfterSpin(const SleepAfterSpin&) = delete;
    SleepAfterSpin& operator=(const SleepAfterSpin&) = delete;

  private:
    std::chrono::steady_clock::time_point start_;
};
// Where the pointer was when the message being handled arose.
thread_local POINTL t_messagePos;

POINTL PointerNow() {
    POINTL p;
    WinQueryPointerPos(HWND_DESKTOP, &p);
    return p;
}

void PumpQtNowAndThen(ThreadState& self) {
    if (!self.qtThread || !QtAvailable())
        return;
    auto now = FrameClockNow();
    if (now - t_lastQtPump < kQtPumpInterval)
        return;
    t_lastQtPump = now;
    t_servedSinceQt = false;
    PumpQt();
}

// A message waits in the thread's slot. Sequentially consistent: a thread
// going to sleep (or ending) stores its state first, a sender its message.
bool SlotWaiting(const ThreadState& self) {
    return self.slot.request.load() != self.slotServed;
}

// A message waits in the thread's slot or inbox.
bool SentWaiting(const ThreadState& self) {
    return SlotWaiting(self) || self.inboxSize.load(std::memory_order_acquire) > 0;
}

// Spins until `ready()` holds (true) or the spin is over (false). Yields the
// core while `peerCpu`, where the thread it waits for last ran, is this one.
template <typename Ready> bool SpinUntil(Ready ready, const std::atomic<int>& peerCpu) {
    std::chrono::steady_clock::time_point end{};
    for (unsigned i = 1;; ++i) {
        if (ready()) {
            GrowSpin();
            return true;
        }
        if ((i & 63) == 0) {
            // The clock is first read here, so an event that comes at once
            // costs no clock reading.
            auto now = std::chrono::steady_clock::now();
            if (end == std::chrono::steady_clock::time_point{})
                end = now + SpinLength();
            else if (now >= end)
                return false;
            int peer = peerCpu.load(std::memory_order_relaxed);
            if (peer >= 0 && peer == sched_getcpu())
                sched_yield();
        }
        CpuRelax();
    }
}

// Wakes the thread if it sleeps in the layer. Called after the caller's
// event became visible (sequentially consistent), as the sleeper stores its
// mode before it looks for events.
void WakeIfAsleep(ThreadState& thread) {
    int mode = thread.sleepMode.load();
    if (mode == static_cast<int>(SleepMode::CondVar)) {
        std::lock_guard guard(thread.lock);
        thread.wake.notify_all();
    } else if (mode == static_cast<int>(SleepMode::Qt)) {
        WakeQt();
    }
}

// Sleeps until the thread's event counter moves past `seen`, a message
// waits in its slot, `done()` holds, or the clock reaches the deadline.
template <typename Done>
void SleepForEvent(ThreadState& self, std::uint32_t seen, std::uint64_t deadlineMs, bool allowQt,
                   Done done) {
    auto changed = [&] { return self.events.load() != seen || SlotWaiting(self) || done(); };
    int realMs = -1;
    if (deadlineMs != kNoDeadline) {
        std::uint64_t now = ClockNowMs();
        if (deadlineMs <= now)
            return;
        realMs = std::max(1, ClockRealSliceMs(deadlineMs - now));
    }
    SleepAfterSpin timed;
    // Within a frame of the last time Qt ran, the thread waits for the layer's
    // own events only, at most until the frame is over: a burst of sent
    // messages with short gaps is not spent painting at every gap.
    auto sinceQt = FrameClockNow() - t_lastQtPump;
    if (allowQt && self.qtThread && QtAvailable() && t_servedSinceQt && sinceQt < kQtPumpInterval) {
        int frameMs = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                           kQtPumpInterval - sinceQt)
                                           .count()) +
                      1;
        realMs = realMs < 0 ? frameMs : std::min(realMs, frameMs);
        allowQt = false;
    }
    if (allowQt && self.qtThread && QtAvailable()) {
        t_lastQtPump = FrameClockNow();
        t_servedSinceQt = false;
        self.sleepMode.store(static_cast<int>(SleepMode::Qt));
        if (!changed()) {
            SleepInQt(
                realMs, [](const void* c) { return (*static_cast<const decltype(changed)*>(c))(); },
                &changed);
            // Qt has just run: the loop need not pump it again at once.
            t_lastQtPump = FrameClockNow();
        }
        self.sleepMode.store(static_cast<int>(SleepMode::Awake));
        return;
    }
    if (self.qtThread)
        SendWindowPictures();
    std::unique_lock guard(self.lock);
    self.sleepMode.store(static_cast<int>(SleepMode::CondVar));
    if (realMs < 0)
        self.wake.wait(guard, changed);
    else
        self.wake.wait_for(guard, std::chrono::milliseconds(realMs), changed);
    self.sleepMode.store(static_cast<int>(SleepMode::Awake));
}

// The wait of the message loop: serves sent messages as they come in a
// burst, without sleeping between them, and returns when the queue changes,
// the deadline passes, or (after sleeping) anything happened.
void WaitForMessage(ThreadState& self, std::uint32_t seenQueue, std::uint64_t deadlineMs) {
    auto ready = [&] { return SentWaiting(self) || self.queueChanges.load() != seenQueue; };
    for (;;) {
        bool came = SpinUntil(ready, self.slot.senderCpu);
        if (!SentWaiting(self)) {
            if (came)
                return;
            break;
        }
        ServeInbox(self);
        PumpQtNowAndThen(self);
    }
    std::uint32_t seen = self.events.load();
    if (ready())
        return;
    SleepForEvent(self, seen, deadlineMs, true, [] { return false; });
}

// Waits for the answer to a message of the calling thread, serving the
// thread's own slot and inbox meanwhile. `came()` holds once the answer is
// given or being given, `answered()` once it is given; `tellAsleep()` marks
// the sender asleep and is false when the answer came first.
template <typename Came, typename Answered, typename TellAsleep>
void AwaitAnswer(ThreadState& self, Came came, Answered answered, TellAsleep tellAsleep,
                 const std::atomic<int>& peerCpu) {
    for (;;) {
        std::uint32_t seen = self.events.load();
        bool ready = SpinUntil(
            [&] { return came() || SentWaiting(self) || self.events.load() != seen; }, peerCpu);
        if (came()) {
            // The answering thread is waking this one: a few instructions.
            while (!answered())
                CpuRelax();
            return;
        }
        if (SentWaiting(self)) {
            ServeInbox(self);
            continue;
        }
        if (ready || !tellAsleep())
            continue;
        SleepForEvent(self, seen, kNoDeadline, false, came);
    }
}

// Wakes a sender that sleeps awaiting its answer.
void WakeSender(ThreadState& sender) {
    std::lock_guard guard(sender.lock);
    sender.wake.notify_all();
}

// The states of message n in SendSlot::answer.
constexpr std::uint64_t SlotState(std::uint64_t n, int state) {
    return 4 * n + static_cast<std::uint64_t>(state);
}

// Answers message n of the calling thread's slot; wakes its sender when it
// sleeps, and only then lets it go.
void AnswerSlot(ThreadState& self, std::uint64_t n, MRESULT result) {
    SendSlot& slot = self.slot;
    slot.result = result;
    slot.ownerCpu.store(sched_getcpu(), std::memory_order_relaxed);
    std::uint64_t now = slot.answer.load(std::memory_order_relaxed);
    for (;;) {
        if (now == SlotState(n, kAnswered)) // withdrawn: this thread was seen ending
            return;
        if (now == SlotState(n, kSenderAsleep))
            break;
        if (slot.answer.compare_exchange_weak(now, SlotState(n, kAnswered),
                                              std::memory_order_acq_rel))
            return;
    }
    ThreadState* sender = slot.sender;
    slot.answer.store(SlotState(n, kAnswering), std::memory_order_release);
    WakeSender(*sender);
    slot.answer.store(SlotState(n, kAnswered), std::memory_order_release);
}

// Runs the message waiting in the calling thread's slot and answers it.
void ServeSlot(ThreadState& self) {
    SendSlot& slot = self.slot;
    std::uint64_t n = slot.request.load(std::memory_order_acquire);
    self.slotServed = n;
    // The holder leaves the fields alone until it has its answer.
    HWND hwnd = slot.hwnd;
    ULONG msg = slot.msg;
    MPARAM mp1 = slot.mp1, mp2 = slot.mp2;
    MRESULT (*task)(void*) = slot.task;
    void* context = slot.context;
    ++self.inSentMessage;
    MRESULT result = task ? task(context) : Deliver(self, hwnd, msg, mp1, mp2);
    --self.inSentMessage;
    AnswerSlot(self, n, result);
}

// Takes the target's slot; false while another sender holds it.
bool ClaimSlot(SendSlot& slot, std::uint64_t& n) {
    std::uint64_t claim = slot.claim.load(std::memory_order_relaxed);
    if ((claim & 1) != 0 ||
        !slot.claim.compare_exchange_strong(claim, claim + 1, std::memory_order_acquire))
        return false;
    n = claim / 2 + 1;
    return true;
}

// Hands message n to the target through its slot (claimed) and waits for the
// answer.
MRESULT SendThroughSlot(ThreadState& self, ThreadState& target, const SentMessage& m,
                        std::uint64_t n) {
    SendSlot& slot = target.slot;
    slot.hwnd = m.hwnd;
    slot.msg = m.msg;
    slot.mp1 = m.mp1;
    slot.mp2 = m.mp2;
    slot.task = m.task;
    slot.context = m.context;
    slot.sender = &self;
    slot.senderCpu.store(sched_getcpu(), std::memory_order_relaxed);
    slot.request.store(n);
    WakeIfAsleep(target);
    MRESULT result = nullptr;
    if (!target.alive.load()) {
        // The thread is ending: its end answers the message if it saw it;
        // otherwise nothing will, and the sender withdraws it.
        std::uint64_t now = slot.answer.load();
        while (now < SlotState(n, kAnswering) &&
               !slot.answer.compare_exchange_weak(now, SlotState(n, kAnswered))) {
        }
        while (slot.answer.load(std::memory_order_acquire) != SlotState(n, kAnswered))
            CpuRelax();
    } else {
        auto came = [&] {
            std::uint64_t state = slot.answer.load(std::memory_order_acquire);
            return state == SlotState(n, kAnswering) || state == SlotState(n, kAnswered);
        };
        auto answered = [&] {
            return slot.answer.load(std::memory_order_acquire) == SlotState(n, kAnswered);
        };
        auto tellAsleep = [&] {
            std::uint64_t now = slot.answer.load();
            for (;;) {
                if (now == SlotState(n, kSenderAsleep))
                    return true;
                if (now >= SlotState(n, kAnswering))
                    return false;
                if (slot.answer.compare_exchange_weak(now, SlotState(n, kSenderAsleep)))
                    return true;
            }
        };
        AwaitAnswer(self, came, answered, tellAsleep, slot.ownerCpu);
        result = slot.result;
    }
    slot.claim.store(2 * n, std::memory_order_release);
    return result;
}

// Hands the message to the target thread and waits for its answer, serving
// the calling thread's own slot and inbox meanwhile.
MRESULT SendToThread(const std::shared_ptr<ThreadState>& self,
                     const std::shared_ptr<ThreadState>& target, SentMessage& m) {
    if (!target->alive.load())
        return nullptr;
    std::uint64_t n = 0;
    if (ClaimSlot(target->slot, n))
        return SendThroughSlot(*self, *target, m, n);
    m.sender = self.get();
    {
        std::lock_guard guard(target->lock);
        if (!target->alive)
            return nullptr;
        target->inbox.push_back(&m);
        target->inboxSize.fetch_add(1);
    }
    Signal(*target);
    auto came = [&] {
        int state = m.state.load(std::memory_order_acquire);
        return state == kAnswering || state == kAnswered;
    };
    auto answered = [&] { return m.state.load(std::memory_order_acquire) == kAnswered; };
    auto tellAsleep = [&] {
        int waiting = 0;
        return m.state.compare_exchange_strong(waiting, kSenderAsleep) || waiting == kSenderAsleep;
    };
    AwaitAnswer(*self, came, answered, tellAsleep, target->slot.ownerCpu);
    return m.result;
}

// Which messages a WinGetMsg/WinPeekMsg call takes.
struct MessageFilter {
    std::vector<HWND> windows; // empty: every window
    ULONG first{0};
    ULONG last{0};

    bool Matches(HWND hwnd, ULONG msg) const {
        if (msg == WM_QUIT)
            return true;
        if ((first || last) && (msg < first || msg > last))
            return false;
        return windows.empty() || std::find(windows.begin(), windows.end(), hwnd) != windows.end();
    }
};

void CollectDescendants(HWND hwnd, std::vector<HWND>& out) {
    out.push_back(hwnd);
    if (Window* w = FindWindow(hwnd))
        for (HWND child : w->children)
            CollectDescendants(child, out);
}

MessageFilter MakeFilter(HWND hwnd, ULONG first, ULONG last) {
    MessageFilter filter;
    filter.first = first;
    filter.last = last;
    if (hwnd) {
        std::lock_guard guard(Pm().lock);
        CollectDescendants(hwnd, filter.windows);
    }
    return filter;
}

// Takes the first matching posted message, else makes WM_TIMER for the
// earliest due timer. Otherwise reports the next timer deadline.
bool TakeMessage(ThreadState& self, QMSG& out, const MessageFilter& filter, bool remove,
                 std::uint64_t& nextDeadline) {
    nextDeadline = kNoDeadline;
    std::lock_guard guard(self.lock);
    for (auto it = self.posted.begin(); it != self.posted.end(); ++it) {
        if (!filter.Matches(it->hwnd, it->msg))
            continue;
        out = *it;
        if (remove)
            self.posted.erase(it);
        return true;
    }
    std::uint64_t now = ClockNowMs();
    Timer* due = nullptr;
    for (Timer& timer : self.timers) {
        if (!filter.Matches(timer.hwnd, WM_TIMER))
            continue;
        if (timer.dueMs <= now) {
            if (!due || timer.dueMs < due->dueMs)
                due = &timer;
        } else {
            nextDeadline = std::min(nextDeadline, timer.dueMs);
        }
    }
    if (!due)
        return false;
    out = QMSG{};
    out.hwnd = due->hwnd;
    out.msg = WM_TIMER;
    out.mp1 = MPFROMSHORT(static_cast<USHORT>(due->id));
    out.time = static_cast<ULONG>(now);
    out.ptl = PointerNow();
    if (remove)
        due->dueMs = now + due->periodMs;
    return true;
}

std::shared_ptr<ThreadState> OwnerThreadOf(HWND hwnd) {
    const WindowRoute* route = RouteOf(hwnd);
    return route ? route->thread : nullptr;
}

BOOL PostTo(ThreadState& target, const QMSG& message) {
    {
        std::lock_guard guard(target.lock);
        if (!target.alive || target.posted.size() >= target.postedLimit)
            return FALSE;
        target.posted.push_back(message);
    }
    target.queueChanges.fetch_add(1);
    Signal(target);
    return TRUE;
}

} // namespace

void Signal(ThreadState& thread) {
    thread.events.fetch_add(1);
    WakeIfAsleep(thread);
}

// Serves the slot and the inbox in turn, so a sender that keeps the slot
// busy does not hold back the senders waiting in the inbox.
int ServeInbox(ThreadState& self) {
    int served = 0;
    for (;;) {
        bool any = false;
        if (SlotWaiting(self)) {
            t_servedSinceQt = true;
            ServeSlot(self);
            ++served;
            any = true;
        }
        SentMessage* m = nullptr;
        if (self.inboxSize.load(std::memory_order_acquire) > 0) {
            std::lock_guard guard(self.lock);
            if (!self.inbox.empty()) {
                m = self.inbox.front();
                self.inbox.pop_front();
                self.inboxSize.fetch_sub(1);
            }
        }
        if (m) {
            t_servedSinceQt = true;
            ++self.inSentMessage;
            MRESULT result =
                m->task ? m->task(m->context) : Deliver(self, m->hwnd, m->msg, m->mp1, m->mp2);
            --self.inSentMessage;
            AnswerSent(m, result);
            ++served;
            any = true;
        }
        if (!any)
            return served;
    }
}

void AnswerSent(SentMessage* m, MRESULT result) {
    m->result = result;
    int waiting = 0;
    if (m->state.compare_exchange_strong(waiting, kAnswered, std::memory_order_acq_rel))
        return;
    // The sender sleeps: it is woken before it may go.
    ThreadState* sender = m->sender;
    m->state.store(kAnswering, std::memory_order_release);
    WakeSender(*sender);
    m->state.store(kAnswered, std::memory_order_release);
}

void EndSlot(ThreadState& self) {
    if (SlotWaiting(self)) {
        std::uint64_t n = self.slot.request.load(std::memory_order_acquire);
        self.slotServed = n;
        AnswerSlot(self, n, nullptr);
    }
}

MRESULT RunOnThread(const std::shared_ptr<ThreadState>& target, MRESULT (*task)(void*),
                    void* context) {
    const auto& self = Self();
    if (!target)
        return nullptr;
    if (target == self)
        return task(context);
    SentMessage m;
    m.task = task;
    m.context = context;
    return SendToThread(self, target, m);
}

MRESULT RunOnWindowThread(HWND hwnd, MRESULT (*task)(void*), void* context) {
    const auto& self = Self();
    std::shared_ptr<ThreadState> target = OwnerThreadOf(hwnd);
    if (!target)
        return nullptr;
    if (target == self)
        return task(context);
    SentMessage m;
    m.hwnd = hwnd;
    m.task = task;
    m.context = context;
    return SendToThread(self, target, m);
}

MRESULT WinSendMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    const auto& self = Self();
    const WindowRoute* route = RouteOf(hwnd);
    if (!route)
        return nullptr;
    if (route->thread == self) {
        PFNWP proc = route->proc;
        return proc ? proc(hwnd, msg, mp1, mp2) : nullptr;
    }
    std::shared_ptr<ThreadState> target = route->thread;
    SentMessage m;
    m.hwnd = hwnd;
    m.msg = msg;
    m.mp1 = mp1;
    m.mp2 = mp2;
    return SendToThread(self, target, m);
}

BOOL WinPostMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    std::shared_ptr<ThreadState> target = hwnd ? OwnerThreadOf(hwnd) : Self();
    if (!target)
        return FALSE;
    QMSG message;
    message.hwnd = hwnd;
    message.msg = msg;
    message.mp1 = mp1;
    message.mp2 = mp2;
    message.time = static_cast<ULONG>(ClockNowMs());
    message.ptl = PointerNow();
    return PostTo(*target, message);
}

BOOL WinPostQueueMsg(HMQ hmq, ULONG msg, MPARAM mp1, MPARAM mp2) {
    std::shared_ptr<ThreadState> target;
    {
        std::lock_guard guard(Pm().lock);
        if (auto* entry = Pm().queues.Find(hmq))
            target = *entry;
    }
    if (!target)
        return FALSE;
    QMSG message;
    message.msg = msg;
    message.mp1 = mp1;
    message.mp2 = mp2;
    message.time = static_cast<ULONG>(ClockNowMs());
    message.ptl = PointerNow();
    return PostTo(*target, message);
}

BOOL WinGetMsg(HAB, PQMSG qmsg, HWND hwndFilter, ULONG first, ULONG last) {
    const auto& self = Self();
    if (!qmsg)
        return FALSE;
    if (!self->hmq) {
        *qmsg = QMSG{};
        return FALSE;
    }
    MessageFilter filter = MakeFilter(hwndFilter, first, last);
    for (;;) {
        std::uint32_t seenQueue = self->queueChanges.load();
        ServeInbox(*self);
        PumpQtNowAndThen(*self);
        std::uint64_t deadline = kNoDeadline;
        if (TakeMessage(*self, *qmsg, filter, true, deadline)) {
            t_messagePos = qmsg->ptl;
            return qmsg->msg != WM_QUIT;
        }
        WaitForMessage(*self, seenQueue, deadline);
    }
}

BOOL WinPeekMsg(HAB, PQMSG qmsg, HWND hwndFilter, ULONG first, ULONG last, ULONG options) {
    const auto& self = Self();
    if (!qmsg || !self->hmq)
        return FALSE;
    ServeInbox(*self);
    PumpQtNowAndThen(*self);
    std::uint64_t deadline = kNoDeadline;
    bool remove = (options & PM_REMOVE) != 0;
    if (!TakeMessage(*self, *qmsg, MakeFilter(hwndFilter, first, last), remove, deadline))
        return FALSE;
    if (remove)
        t_messagePos = qmsg->ptl;
    return TRUE;
}

void NoteMessagePos(const POINTL& desktop) {
    t_messagePos = desktop;
}

BOOL WinQueryMsgPos(HAB, PPOINTL point) {
    if (!point)
        return FALSE;
    *point = t_messagePos;
    return TRUE;
}

MRESULT WinDispatchMsg(HAB, PQMSG qmsg) {
    if (!qmsg || !qmsg->hwnd)
        return nullptr;
    return Deliver(*Self(), qmsg->hwnd, qmsg->msg, qmsg->mp1, qmsg->mp2);
}

BOOL WinInSendMsg(HAB) {
    return Self()->inSentMessage > 0;
}

ULONG WinStartTimer(HAB, HWND hwnd, ULONG id, ULONG timeoutMs) {
    std::shared_ptr<ThreadState> target = hwnd ? OwnerThreadOf(hwnd) : Self();
    if (!target || (hwnd && (id == 0 || id > 0xFFFF)))
        return 0;
    std::uint64_t now = ClockNowMs();
    ULONG period = std::max<ULONG>(timeoutMs, 1);
    {
        std::lock_guard guard(target->lock);
        if (!target->alive || target->postedLimit == 0)
            return 0;
        if (!hwnd) {
            // A timer without a window gets an id of the layer's choosing.
            auto used = [&](ULONG candidate) {
                return std::any_of(target->timers.begin(), target->timers.end(),
                                   [&](const Timer& t) { return !t.hwnd && t.id == candidate; });
            };
            do {
                id = target->nextTimerId++;
                if (target->nextTimerId > 0xFEFF)
                    target->nextTimerId = TID_USERMAX + 1;
            } while (used(id));
        }
        auto it = std::find_if(target->timers.begin(), target->timers.end(),
                               [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
        if (it == target->timers.end())
            it = target->timers.insert(target->timers.end(), Timer{hwnd, id, period, 0});
        it->periodMs = period;
        it->dueMs = now + period;
    }
    target->queueChanges.fetch_add(1);
    Signal(*target);
    return id;
}

BOOL WinStopTimer(HAB, HWND hwnd, ULONG id) {
    std::shared_ptr<ThreadState> target = hwnd ? OwnerThreadOf(hwnd) : Self();
    if (!target)
        return FALSE;
    std::lock_guard guard(target->lock);
    auto it = std::find_if(target->timers.begin(), target->timers.end(),
                           [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
    if (it == target->timers.end())
        return FALSE;
    target->timers.erase(it);
    return TRUE;
}

ULONG WinGetCurrentTime(HAB) {
    return static_cast<ULONG>(ClockNowMs());
}

void ForgetWindowMessages(ThreadState& thread, HWND hwnd) {
    std::lock_guard guard(thread.lock);
    std::erase_if(thread.timers, [&](const Timer& t) { return t.hwnd == hwnd; });
    std::erase_if(thread.posted, [&](const QMSG& q) { return q.hwnd == hwnd; });
}
