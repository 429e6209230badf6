// Anchor blocks, message queues and the per-thread records of the layer.
// A thread's record lives as long as a window of that thread holds it; when
// the thread ends, messages still waiting for it are answered with 0.
#include "platform/pm/gfx_internal.h"
#include "platform/pm/pm_internal.h"

#include <algorithm>
#include <unistd.h>

namespace {

// Answers every message still waiting in the inbox of a thread that is gone.
void EndThread(ThreadState& state) {
    std::deque<SentMessage*> orphans;
    {
        std::lock_guard guard(state.lock);
        state.alive = false;
        state.timers.clear();
        state.posted.clear();
        orphans.swap(state.inbox);
        state.inboxSize.store(0);
    }
    state.queueChanges.fetch_add(1);
    EndSlot(state);
    for (SentMessage* m : orphans)
        AnswerSent(m, nullptr);
    std::lock_guard guard(Pm().lock);
    if (state.hmq)
        Pm().queues.Remove(state.hmq);
    if (state.hab)
        Pm().anchors.Remove(state.hab);
}

struct ThreadHolder {
    std::shared_ptr<ThreadState> state;
    ~ThreadHolder() {
        if (state)
            EndThread(*state);
    }
};

thread_local ThreadHolder t_holder;

} // namespace

PmState& Pm() {
    static PmState* state = new PmState;
    return *state;
}

const std::shared_ptr<ThreadState>& Self() {
    if (!t_holder.state) {
        t_holder.state = std::make_shared<ThreadState>();
        t_holder.state->tid = static_cast<TID>(gettid());
    }
    return t_holder.state;
}

HAB WinInitialize(ULONG) {
    const auto& self = Self();
    if (self->hab)
        return self->hab;
    StartQtIfMainThread(*self);
    RegisterBuiltInClasses();
    std::lock_guard guard(Pm().lock);
    self->hab = Pm().anchors.Add(std::make_unique<std::shared_ptr<ThreadState>>(self));
    return self->hab;
}

BOOL WinTerminate(HAB hab) {
    const auto& self = Self();
    if (!hab || hab != self->hab)
        return FALSE;
    if (self->hmq)
        WinDestroyMsgQueue(self->hmq);
    if (self->qtThread)
        EndWindowRequests();
    std::lock_guard guard(Pm().lock);
    Pm().anchors.Remove(hab);
    self->hab = 0;
    return TRUE;
}

HAB WinQueryAnchorBlock(HWND) {
    return Self()->hab;
}

HMQ WinCreateMsgQueue(HAB hab, LONG maxMessages) {
    const auto& self = Self();
    if (!hab || hab != self->hab || self->hmq)
        return 0;
    {
        std::lock_guard guard(self->lock);
        // Small limits of the original platform are raised: a reader thread
        // may post far more than a handful before the loop catches up.
        self->postedLimit = std::max<std::size_t>(maxMessages > 0 ? maxMessages : 0, 65536);
        self->alive = true;
    }
    std::lock_guard guard(Pm().lock);
    self->hmq = Pm().queues.Add(std::make_unique<std::shared_ptr<ThreadState>>(self));
    return self->hmq;
}

BOOL WinDestroyMsgQueue(HMQ hmq) {
    const auto& self = Self();
    if (!hmq || hmq != self->hmq)
        return FALSE;
    // The thread's windows go first, topmost ancestors of the thread first.
    for (;;) {
        HWND victim = 0;
        {
            std::lock_guard guard(Pm().lock);
            Pm().windows.ForEach([&](HWND hwnd, const Window& w) {
                if (victim || w.thread != self || w.destroying)
                    return;
                const Window* parent = FindWindow(w.parent);
                if (!parent || parent->thread != self)
                    victim = hwnd;
            });
        }
        if (!victim)
            break;
        WinDestroyWindow(victim);
    }
    ServeInbox(*self);
    {
        std::lock_guard guard(self->lock);
        self->posted.clear();
        self->timers.clear();
        self->postedLimit = 0;
    }
    std::lock_guard guard(Pm().lock);
    Pm().queues.Remove(hmq);
    self->hmq = 0;
    return TRUE;
}
