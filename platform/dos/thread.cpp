// Threads of the layer: POSIX threads started detached with the stack size
// asked for, ids handed out from 1, and a table that lets DosWaitThread wait
// for a thread's end without joining.
#include "platform/dos/thread.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <limits.h>
#include <map>
#include <mutex>
#include <pthread.h>
#include <sched.h>
#include <unistd.h>

namespace {

// Starts detached threads, lets others wait for their end through a shared table, and offers
// numbered storage for memory blocks and a processor count. DosCreateThread enters a record,
// ThreadMain runs the function, and MarkFinished flags the record and wakes DosWaitThread, which
// erases it. Separately, ParkThreadBlock stores a pointer under a number that fits a thread's
// parameter, and TakeThreadBlock hands it out once. Each of the two tables has its own lock.
std::atomic<TID> g_nextThreadId{1};
// 0 until the thread has a number: ThreadMain sets it, while other threads draw one from the same
// counter in CurrentThreadId and get no table record.
thread_local TID t_threadId = 0;

struct ThreadRecord {
    bool finished{false};
    bool waitedFor{false}; // a DosWaitThread is pending
};

// Finished threads nobody has waited for are kept for a later DosWaitThread,
// the oldest dropped beyond this many.
constexpr std::size_t keptFinished = 1024;

struct ThreadTable {
    std::mutex lock;
    std::condition_variable ended;
    std::map<TID, ThreadRecord> threads;
    std::deque<TID> finishedOrder;
};

ThreadTable& Table() {
    static ThreadTable* table = new ThreadTable; // outlives detached threads at exit
    return *table;
}

struct StartBlock {
    PFNTHREAD function;
    ULONG parameter;
    TID id;
};

void MarkFinished(TID id) {
    ThreadTable& table = Table();
    std::lock_guard guard(table.lock);
    auto found = table.threads.find(id);
    if (found == table.threads.end())
        return;
    found->second.finished = true;
    table.finishedOrder.push_back(id);
    // The 1025th entry drops the oldest. Ids already waited for linger in this queue, hence the
    // find; a record with a pending waiter stays, since DosWaitThread still reads and erases it.
    while (table.finishedOrder.size() > keptFinished) {
        TID oldest = table.finishedOrder.front();
        table.finishedOrder.pop_front();
        auto record = table.threads.find(oldest);
        if (record != table.threads.end() && !record->second.waitedFor)
            table.threads.erase(record);
    }
    table.ended.notify_all();
}

void* ThreadMain(void* argument) {
    StartBlock block = *static_cast<StartBlock*>(argument);
    delete static_cast<StartBlock*>(argument);
    t_threadId = block.id;
    block.function(block.parameter);
    MarkFinished(block.id);
    return nullptr;
}

std::size_t EffectiveStackSize(ULONG asked) {
    std::size_t size = asked;
#ifdef TARVINE_SANITIZED
    size *= 4; // sanitizer frames are several times larger
#endif
    // pthread_attr_setstacksize refuses less than the minimum. With 4096-byte pages and a size of
    // 20000 that is above it, the rounding gives 24095 / 4096 = 5 pages, 20480 bytes.
    size = std::max<std::size_t>(size, PTHREAD_STACK_MIN);
    auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    return (size + page - 1) / page * page;
}

} // namespace

TID CurrentThreadId() {
    if (t_threadId == 0)
        t_threadId = g_nextThreadId.fetch_add(1);
    return t_threadId;
}

APIRET DosCreateThread(PTID threadId, PFNTHREAD function, ULONG parameter, ULONG /*flags*/,
                       ULONG stackSize) {
    if (!threadId || !function)
        return ERROR_INVALID_PARAMETER;
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0)
        return ERROR_NOT_ENOUGH_MEMORY;
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    if (pthread_attr_setstacksize(&attributes, EffectiveStackSize(stackSize)) != 0) {
        pthread_attr_destroy(&attributes);
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    TID id = g_nextThreadId.fetch_add(1);
    ThreadTable& table = Table();
    {
        // Entered before the thread starts: a short one could otherwise reach MarkFinished first,
        // find no record, and leave a later waiter asleep for good.
        std::lock_guard guard(table.lock);
        table.threads[id] = ThreadRecord{};
    }
    auto* block = new StartBlock{function, parameter, id};
    pthread_t thread;
    int failed = pthread_create(&thread, &attributes, ThreadMain, block);
    pthread_attr_destroy(&attributes);
    if (failed) {
        // ThreadMain frees the block only if it runs, so here it is still ours.
        delete block;
        std::lock_guard guard(table.lock);
        table.threads.erase(id);
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    *threadId = id;
    return NO_ERROR;
}

APIRET DosWaitThread(PTID threadId, ULONG option) {
    if (!threadId)
        return ERROR_INVALID_PARAMETER;
    ThreadTable& table = Table();
    std::unique_lock guard(table.lock);
    auto found = table.threads.find(*threadId);
    if (found == table.threads.end() || found->second.waitedFor || *threadId == CurrentThreadId())
        return ERROR_INVALID_HANDLE;
    if (!found->second.finished && option == DCWW_NOWAIT)
        return ERROR_INTERRUPT;
    found->second.waitedFor = true;
    // Copied because the caller's variable may change while the wait has released the lock.
    TID id = *threadId;
    table.ended.wait(guard, [&] { return table.threads.at(id).finished; });
    table.threads.erase(id);
    return NO_ERROR;
}

namespace {

struct ParkedBlocks {
    std::mutex lock;
    std::map<ULONG, void*> blocks;
    ULONG last{0};
};

ParkedBlocks& Parked() {
    static ParkedBlocks parked;
    return parked;
}

} // namespace

ULONG ParkThreadBlock(void* block) {
    if (!block)
        return 0;
    ParkedBlocks& parked = Parked();
    std::lock_guard guard(parked.lock);
    // After 0xFFFFFFFF the counter wraps to 0, which means no block, so it moves on to 1, or
    // further if 1 is still parked.
    do
        ++parked.last;
    while (parked.last == 0 || parked.blocks.count(parked.last));
    parked.blocks.emplace(parked.last, block);
    return parked.last;
}

void* TakeThreadBlock(ULONG number) {
    ParkedBlocks& parked = Parked();
    std::lock_guard guard(parked.lock);
    auto found = parked.blocks.find(number);
    if (found == parked.blocks.end())
        return nullptr;
    void* block = found->second;
    parked.blocks.erase(found);
    return block;
}

ULONG QueryUsableProcessors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    // Fails when the kernel's processor mask is larger than cpu_set_t; the count of processors
    // online then stands in.
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return static_cast<ULONG>(std::max(CPU_COUNT(&set), 1));
    long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<ULONG>(online) : 1;
}
