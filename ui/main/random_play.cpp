// The random-play generator; its state is a single atomic word.
#include "ui/main/random_play.h"

#include <atomic>
#include <cstdint>

namespace {

std::atomic<std::uint32_t> g_state{1};

} // namespace

void SeedRandomPlay(ULONG seed) {
    g_state = static_cast<std::uint32_t>(seed);
}

ULONG NextRandomPlay() {
    std::uint32_t next = g_state.load() * 1103515245u + 12345u;
    g_state = next;
    return (next >> 16) & 0x7FFF;
}
