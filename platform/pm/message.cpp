// Sending and posting messages within and across threads, the message loop,
// and timers. A message sent to another thread's window waits in that
// thread's inbox; the thread serves its inbox in WinGetMsg/WinPeekMsg, in
// modal loops (which are WinGetMsg loops) and while it waits in a send of its
// own. Both sides spin briefly before sleeping, so a burst of sends costs no
// system calls; the spin adapts to how long the sleeps after it last: it
// grows while the awaited event comes soon after the thread fell asleep (a
// longer spin would have caught it) and shrinks while it comes late, so a
// thread that is idle sleeps at once instead of spinning.
// While sent messages flow, Qt (input, painting) runs once a frame.
#include "platform/dos/clock.h"
#include "platform/pm/pm_internal.h"

#include <algorithm>
#include <chrono>
#include <limits>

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

// Calls the window's current procedure on the calling thread; a window that
// has moved to another thread's care is sent on.
MRESULT Deliver(ThreadState& self, HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    PFNWP proc = nullptr;
    bool own = false;
    {
        std::lock_guard guard(Pm().lock);
        Window* w = FindWindow(hwnd);
        if (!w)
            return nullptr;
        own = w->thread.get() == &self;
        proc = w->proc;
    }
    if (!own)
        return WinSendMsg(hwnd, msg, mp1, mp2);
    return proc ? proc(hwnd, msg, mp1, mp2) : nullptr;
}

thread_local std::chrono::steady_clock::time_point t_lastQtPump;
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
    auto now = std::chrono::steady_clock::now();
    if (now - t_lastQtPump < kQtPumpInterval)
        return;
    t_lastQtPump = now;
    t_servedSinceQt = false;
    PumpQt();
}

// Sleeps until the thread's event counter moves past `seen`, `done` becomes
// true, or the clock reaches the deadline. Spins first.
void WaitForEvent(ThreadState& self, std::uint32_t seen, std::uint64_t deadlineMs, bool allowQt,
                  const std::atomic<int>* done, bool spin = true) {
    auto changed = [&] {
        return self.events.load() != seen || (done && done->load(std::memory_order_acquire) != 0);
    };
    auto spinEnd = std::chrono::steady_clock::now() + SpinLength();
    for (unsigned i = 1; spin; ++i) {
        if (changed()) {
            GrowSpin();
            return;
        }
        if ((i & 63) == 0 && std::chrono::steady_clock::now() >= spinEnd)
            break;
        CpuRelax();
    }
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
    auto sinceQt = std::chrono::steady_clock::now() - t_lastQtPump;
    if (allowQt && self.qtThread && QtAvailable() && t_servedSinceQt && sinceQt < kQtPumpInterval) {
        int frameMs = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                           kQtPumpInterval - sinceQt)
                                           .count()) +
                      1;
        realMs = realMs < 0 ? frameMs : std::min(realMs, frameMs);
        allowQt = false;
    }
    if (allowQt && self.qtThread && QtAvailable()) {
        t_lastQtPump = std::chrono::steady_clock::now();
        t_servedSinceQt = false;
        self.sleepMode.store(static_cast<int>(SleepMode::Qt));
        if (!changed()) {
            SleepInQt(self, realMs, seen);
            // Qt has just run: the loop need not pump it again at once.
            t_lastQtPump = std::chrono::steady_clock::now();
        }
        self.sleepMode.store(static_cast<int>(SleepMode::Awake));
        return;
    }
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
    auto spinEnd = std::chrono::steady_clock::now() + SpinLength();
    for (unsigned i = 1;; ++i) {
        if (self.inboxSize.load(std::memory_order_acquire) > 0) {
            GrowSpin();
            ServeInbox(self);
            PumpQtNowAndThen(self);
            spinEnd = std::chrono::steady_clock::now() + SpinLength();
            continue;
        }
        if (self.queueChanges.load() != seenQueue)
            return;
        if ((i & 63) == 0 && std::chrono::steady_clock::now() >= spinEnd)
            break;
        CpuRelax();
    }
    std::uint32_t seen = self.events.load();
    if (self.inboxSize.load() > 0 || self.queueChanges.load() != seenQueue)
        return;
    WaitForEvent(self, seen, deadlineMs, true, nullptr, false);
}

// Hands the message to the target thread and waits for its answer, serving
// the calling thread's own inbox meanwhile.
MRESULT SendToThread(const std::shared_ptr<ThreadState>& self,
                     const std::shared_ptr<ThreadState>& target, SentMessage& m) {
    m.sender = self.get();
    {
        std::lock_guard guard(target->lock);
        if (!target->alive)
            return nullptr;
        target->inbox.push_back(&m);
        target->inboxSize.fetch_add(1);
    }
    Signal(*target);
    for (;;) {
        std::uint32_t seen = self->events.load();
        int state = m.state.load(std::memory_order_acquire);
        if (state == kAnswering) {
            // The answering thread is waking this one: a few instructions.
            while (m.state.load(std::memory_order_acquire) != kAnswered)
                CpuRelax();
            state = kAnswered;
        }
        if (state == kAnswered)
            return m.result;
        if (self->inboxSize.load() > 0) {
            ServeInbox(*self);
            continue;
        }
        WaitForEvent(*self, seen, kNoDeadline, false, &m.state);
    }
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
    std::lock_guard guard(Pm().lock);
    Window* w = FindWindow(hwnd);
    return w ? w->thread : nullptr;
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
    int mode = thread.sleepMode.load();
    if (mode == static_cast<int>(SleepMode::CondVar)) {
        std::lock_guard guard(thread.lock);
        thread.wake.notify_all();
    } else if (mode == static_cast<int>(SleepMode::Qt)) {
        WakeQt();
    }
}

int ServeInbox(ThreadState& self) {
    int served = 0;
    if (self.inboxSize.load(std::memory_order_acquire) > 0)
        t_servedSinceQt = true;
    while (self.inboxSize.load(std::memory_order_acquire) > 0) {
        SentMessage* m = nullptr;
        {
            std::lock_guard guard(self.lock);
            if (self.inbox.empty())
                break;
            m = self.inbox.front();
            self.inbox.pop_front();
            self.inboxSize.fetch_sub(1);
        }
        ++self.inSentMessage;
        MRESULT result =
            m->task ? m->task(m->context) : Deliver(self, m->hwnd, m->msg, m->mp1, m->mp2);
        --self.inSentMessage;
        AnswerSent(m, result);
        ++served;
    }
    return served;
}

void AnswerSent(SentMessage* m, MRESULT result) {
    ThreadState* sender = m->sender;
    m->result = result;
    m->state.store(kAnswering, std::memory_order_release);
    Signal(*sender);
    m->state.store(kAnswered, std::memory_order_release);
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
    PFNWP proc = nullptr;
    std::shared_ptr<ThreadState> target;
    {
        std::lock_guard guard(Pm().lock);
        Window* w = FindWindow(hwnd);
        if (!w)
            return nullptr;
        if (w->thread == self)
            proc = w->proc;
        else
            target = w->thread;
    }
    if (!target)
        return proc ? proc(hwnd, msg, mp1, mp2) : nullptr;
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
