// Starting a thread that fills the search window: the request handed over
// parked, the window busy before the thread runs (so its end can never be
// seen first), and the request taken back when the thread cannot start.
#pragma once

#include "core/message_box.h"
#include "core/worker_thread.h"
#include "playlist/search_state.h"

#include <memory>

// Returns TRUE when the thread runs and owns the request; on failure shows
// "Out of Memory !" or failureText (owner the search window).
template <class Request>
BOOL StartSearchThread(HWND searchWindow, std::unique_ptr<Request> request, PFNTHREAD body,
                       ULONG stackSize, PCSZ failureText) {
    if (!request) {
        ShowMessageBox(searchWindow, OUT_OF_MEMORY_TEXT, ERROR_CAPTION, MessageBoxKind::Error);
        return FALSE;
    }
    SearchBusy = 1;
    if (!StartWorkerThread(body, std::move(request), stackSize)) {
        SearchBusy = 0;
        ShowMessageBox(searchWindow, failureText, ERROR_CAPTION, MessageBoxKind::Error);
        return FALSE;
    }
    return TRUE;
}
