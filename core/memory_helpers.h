// Memory blocks for records handed to worker threads: allocation that warns
// the user when it fails, and a free that accepts none.
#pragma once

#include "platform/os2def.h"

#include <cstddef>

// A new zero-filled block of size bytes, or null after showing "Memory
// Allocation Error" (caption "Bug Info", owner the desktop).
PVOID AllocOrWarn(std::size_t size);
// Frees a block from AllocOrWarn unless it is null.
void FreeIfSet(PVOID block);
