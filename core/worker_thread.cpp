// The worker's windowing connection and the text copies handed to workers.
#include "core/worker_thread.h"

#include "core/text_helpers.h"

#include <new>

// Ties a thread's PM connection to an object's lifetime; hab_ is declared before hmq_, so the
// anchor exists when the queue is created.
WorkerAnchor::WorkerAnchor() : hab_(WinInitialize(0)), hmq_(WinCreateMsgQueue(hab_, 0)) {}

WorkerAnchor::~WorkerAnchor() {
    if (hmq_)
        WinDestroyMsgQueue(hmq_);
    if (hab_)
        WinTerminate(hab_);
}

std::unique_ptr<char[]> WorkerTextCopy(PCSZ text, std::size_t size) {
    if (size == 0)
        return nullptr;
    // nothrow turns exhausted memory into the null result.
    std::unique_ptr<char[]> copy(new (std::nothrow) char[size]);
    if (!copy)
        return nullptr;
    CopyText(copy.get(), size, text);
    return copy;
}
