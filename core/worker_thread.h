// Worker threads, all started one way: the starter hands its request over
// with StartWorkerThread; the thread takes it back with TakeWorkerRequest,
// owns it from then on, and holds a WorkerAnchor (its windowing connection)
// while it reaches windows. The starter frees the request only when the
// thread cannot start.
#pragma once

#include "platform/dos/thread.h"
#include "platform/pm/pmwin.h"

#include <cstddef>
#include <memory>

// A worker's windowing connection: an anchor block and a message queue, made
// at construction and let go at destruction, the queue first.
class WorkerAnchor {
  public:
    WorkerAnchor();
    ~WorkerAnchor();
    WorkerAnchor(const WorkerAnchor&) = delete;
    WorkerAnchor& operator=(const WorkerAnchor&) = delete;

    HAB hab() const { return hab_; }

  private:
    HAB hab_;
    HMQ hmq_;
};

// In the thread: the request handed over under number, now the thread's
// own; null for an unknown number or one taken already.
template <class Request> std::unique_ptr<Request> TakeWorkerRequest(ULONG number) {
    using Pointer = typename std::unique_ptr<Request>::pointer;
    return std::unique_ptr<Request>(static_cast<Pointer>(TakeThreadBlock(number)));
}

// Starts body on a thread with a stack of stackSize bytes and hands it the
// request, parked under the number body receives. Returns TRUE when the
// thread runs and owns the request; FALSE for a null request or a thread
// that cannot start, whose request is then freed here.
template <class Request>
BOOL StartWorkerThread(PFNTHREAD body, std::unique_ptr<Request> request, ULONG stackSize) {
    ULONG number = request ? ParkThreadBlock(request.get()) : 0;
    if (!number)
        return FALSE;
    request.release();
    TID thread = 0;
    if (DosCreateThread(&thread, body, number, CREATE_READY, stackSize) == NO_ERROR)
        return TRUE;
    TakeWorkerRequest<Request>(number); // freed as it goes
    return FALSE;
}

// A text request: a copy of the text (at most size - 1 characters, in a
// buffer of size bytes); null when size is 0 or no memory is left.
std::unique_ptr<char[]> WorkerTextCopy(PCSZ text, std::size_t size);
