// AllocOrWarn and FreeIfSet.
#include "core/memory_helpers.h"

#include "core/message_box.h"

#include <cstdlib>

PVOID AllocOrWarn(std::size_t size) {
    // A block of 0 bytes is still a block: the caller must not see none.
    PVOID block = std::calloc(size ? size : 1, 1);
    if (!block)
        ShowMessageBox(HWND_DESKTOP, "Memory Allocation Error", "Bug Info",
                       MessageBoxKind::BugInfo);
    return block;
}

void FreeIfSet(PVOID block) {
    if (block)
        std::free(block);
}
