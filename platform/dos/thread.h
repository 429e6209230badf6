// Threads with the stack size asked for.
#pragma once

#include "platform/os2def.h"

using PFNTHREAD = void (*)(ULONG parameter);

inline constexpr ULONG CREATE_READY = 0;
inline constexpr ULONG DCWW_WAIT = 0;
inline constexpr ULONG DCWW_NOWAIT = 1;

// Starts a thread running function(parameter) with a stack of stackSize bytes
// (raised to the system minimum; larger in sanitizer builds, whose frames are
// bigger). Returns NO_ERROR and the thread id, or ERROR_NOT_ENOUGH_MEMORY.
APIRET DosCreateThread(PTID threadId, PFNTHREAD function, ULONG parameter, ULONG flags,
                       ULONG stackSize);
// Waits for a thread of this process to end. ERROR_INVALID_HANDLE for an
// unknown or already waited-for id; with DCWW_NOWAIT, ERROR_INTERRUPT while
// it still runs.
APIRET DosWaitThread(PTID threadId, ULONG option);
// Id of the calling thread (1 for the first thread that asked).
TID CurrentThreadId();
// The processors the process may run on now (its affinity), at least 1.
ULONG QueryUsableProcessors();

// A thread's parameter is a 32-bit word, too small for a pointer here: a
// starter parks the block it hands over under a number and passes that;
// the thread takes the block back and owns it. Returns 0 for a null block.
ULONG ParkThreadBlock(void* block);
// The block parked under the number, removed from the table; null for an
// unknown number or one taken already.
void* TakeThreadBlock(ULONG number);
