// The test desktop's view of pointers: which pointer was shown when.
#pragma once

#include "platform/pm/pmdef.h"

#include <cstdint>
#include <vector>

struct PointerRecord {
    HPOINTER pointer{0};
    ULONG resourceId{0};   // the program's pointer resource, 0 for a system pointer
    LONG systemPointer{0}; // SPTR_ of a system pointer, 0 for a resource
    std::uint64_t clockMs{0};
};
// Every change of the pointer shown, oldest first (the last 4096).
std::vector<PointerRecord> TestPointerLog();
void TestClearPointerLog();
