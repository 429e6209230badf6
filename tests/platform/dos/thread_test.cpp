// Threads: the stack size asked for, ids, and waiting for a thread's end.
#include "platform/dos/clock.h"
#include "platform/dos/thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <pthread.h>
#include <sched.h>
#include <thread>

namespace {

// Creates threads through DosCreateThread and compares what they see of themselves with what the
// creator was told. The thread functions report through these atomics, which a test reads after
// DosWaitThread has returned. The later tests pass a heap block through a thread's parameter and
// count processors under a narrowed affinity.
std::atomic<std::size_t> g_stackSize{0};
std::atomic<TID> g_idInThread{0};
std::atomic<bool> g_release{false};

void RecordStack(ULONG parameter) {
    pthread_attr_t attributes;
    // Asks for the attributes of the running thread, so the size is the one it really got; they
    // must be destroyed after use.
    if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
        std::size_t size = 0;
        pthread_attr_getstacksize(&attributes, &size);
        g_stackSize = size;
        pthread_attr_destroy(&attributes);
    }
    g_idInThread = CurrentThreadId() + parameter;
}

void WaitForRelease(ULONG) {
    while (!g_release)
        DosSleep(1);
}

TEST(Thread, GetsTheStackSizeAskedFor) {
    for (ULONG asked : {64u * 1024u, 4u * 1024u * 1024u}) {
        TID id = 0;
        ASSERT_EQ(DosCreateThread(&id, RecordStack, 0, CREATE_READY, asked), NO_ERROR);
        ASSERT_EQ(DosWaitThread(&id, DCWW_WAIT), NO_ERROR);
        // At least, not exactly: the system may give more than was asked.
        EXPECT_GE(g_stackSize.load(), asked);
        EXPECT_EQ(g_idInThread.load(), id);
        EXPECT_NE(id, CurrentThreadId());
    }
}

TEST(Thread, WaitReportsRunningAndUnknownThreads) {
    TID id = 0;
    ASSERT_EQ(DosCreateThread(&id, WaitForRelease, 0, CREATE_READY, 256 * 1024), NO_ERROR);
    // The thread cannot end before g_release is set, so this answer does not depend on timing.
    EXPECT_EQ(DosWaitThread(&id, DCWW_NOWAIT), ERROR_INTERRUPT);
    g_release = true;
    EXPECT_EQ(DosWaitThread(&id, DCWW_WAIT), NO_ERROR);
    // A successful wait uses up the id, so a second one finds no such thread.
    EXPECT_EQ(DosWaitThread(&id, DCWW_WAIT), ERROR_INVALID_HANDLE);
    TID unknown = 999999;
    EXPECT_EQ(DosWaitThread(&unknown, DCWW_NOWAIT), ERROR_INVALID_HANDLE);
}

} // namespace

// A block handed to a thread through its 32-bit parameter arrives whole and
// can be taken only once; an unknown number gives nothing.
TEST(Thread, ParkedBlocksReachTheirThreadOnce) {
    static std::atomic<int*> received{nullptr};
    received = nullptr;
    auto* block = new int(42);
    ULONG number = ParkThreadBlock(block);
    ASSERT_NE(number, 0u);
    // The same block is parked twice; taking it by the second number must leave the first one
    // valid for the thread below.
    ULONG again = ParkThreadBlock(block); // each parking gets its own number
    EXPECT_NE(again, number);
    EXPECT_EQ(TakeThreadBlock(again), block);
    TID tid = 0;
    ASSERT_EQ(DosCreateThread(
                  &tid,
                  [](ULONG parameter) { received = static_cast<int*>(TakeThreadBlock(parameter)); },
                  number, CREATE_READY, 32768),
              NO_ERROR);
    ASSERT_EQ(DosWaitThread(&tid, DCWW_WAIT), NO_ERROR);
    ASSERT_EQ(received.load(), block);
    EXPECT_EQ(*received.load(), 42);
    EXPECT_EQ(TakeThreadBlock(number), nullptr);
    EXPECT_EQ(TakeThreadBlock(0xFFFFFFF0u), nullptr);
    // A null block gets number 0, which therefore never stands for a parked block.
    EXPECT_EQ(ParkThreadBlock(nullptr), 0u);
    // Parking and taking only pass the pointer on; the test still owns the block and frees it
    // once.
    delete received.load();
}

namespace {

// The processors a thread bound to the first `count` of its own sees.
ULONG ProcessorsWhenBoundTo(int count) {
    ULONG seen = 0;
    // Affinity is set for the calling thread alone, so a thread of its own keeps the test's thread
    // unbound.
    std::thread probe([&] {
        cpu_set_t allowed, bound;
        CPU_ZERO(&bound);
        if (sched_getaffinity(0, sizeof allowed, &allowed) != 0)
            return;
        // Picks from the processors already allowed, as a container may permit only some: with 2,
        // 3 and 5 allowed and a count of 2, it binds to 2 and 3.
        for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < count; ++cpu)
            if (CPU_ISSET(cpu, &allowed)) {
                CPU_SET(cpu, &bound);
                ++taken;
            }
        if (sched_setaffinity(0, sizeof bound, &bound) == 0)
            seen = QueryUsableProcessors();
    });
    probe.join();
    return seen;
}

} // namespace

TEST(Thread, UsableProcessorsFollowTheAffinity) {
    EXPECT_EQ(ProcessorsWhenBoundTo(1), 1u);
    cpu_set_t allowed;
    ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
    // On a machine or in a container with one processor, two cannot be bound.
    if (CPU_COUNT(&allowed) >= 2) {
        EXPECT_EQ(ProcessorsWhenBoundTo(2), 2u);
    }
    EXPECT_GE(QueryUsableProcessors(), 1u);
}
