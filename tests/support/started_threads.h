// The threads that code under test starts through the layer, so that a test
// can wait until they have all ended instead of waiting a fixed time for
// something that must not come. Thread ids are handed out in order: the
// threads started between two probes have the ids between the probes'.
#pragma once

#include "platform/dos/thread.h"

// Starts and ends a thread of its own; returns its id, above the id of every
// thread started before, or 0 when no thread could be started.
inline TID ProbeThreadId() {
    TID id = 0;
    if (DosCreateThread(
            &id, [](ULONG) {}, 0, CREATE_READY, 16384) != NO_ERROR)
        return 0;
    DosWaitThread(&id, DCWW_WAIT);
    return id;
}

// True when every thread with an id between the two probes' has ended; an id
// that belongs to no thread started through the layer counts as ended.
inline bool ThreadsEndedBetween(TID after, TID before) {
    for (TID id = after + 1; id < before; ++id) {
        TID asked = id;
        if (DosWaitThread(&asked, DCWW_NOWAIT) == ERROR_INTERRUPT)
            return false;
    }
    return true;
}
