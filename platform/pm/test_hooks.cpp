// The table of reports to a test desktop: empty unless one is linked in.
#include "platform/pm/test_hooks.h"

#include <atomic>

namespace {

std::atomic<const PmTestHooks*> g_hooks{nullptr};

} // namespace

void PmSetTestHooks(const PmTestHooks* hooks) {
    g_hooks.store(hooks, std::memory_order_release);
}

const PmTestHooks* PmTestHooksInstalled() {
    return g_hooks.load(std::memory_order_acquire);
}
