// Starting a thread that fills the search window: the request handed over
// parked, the window busy before the thread runs (so its end can never be
// seen first), and the request taken back when the thread cannot start.
#pragma once

#include "core/message_box.h"
#include "platform/dos/thread.h"
#include "playlist/search_state.h"

#include <memory>

// Returns TRUE when the thread runs and owns the request; on failure shows
// "Out of Memory !" or failureText (owner the search window).
template <class Request>
BOOL StartSearchThread(HWND searchWindow, std::unique_ptr<Request> request, PFNTHREAD body,
                       ULONG stackSize, PCSZ failureText) {
    ULONG parked = request ? ParkThreadBlock(request.get()) : 0;
    if (!parked) {
        ShowMessageBox(searchWindow, "Out of Memory !", ERROR_CAPTION, MessageBoxKind::Error);
        return FALSE;
    }
    request.release();
    SearchBusy = 1;
    TID thread = 0;
    if (DosCreateThread(&thread, body, parked, CREATE_READY, stackSize) != NO_ERROR) {
        SearchBusy = 0;
        delete static_cast<Request*>(TakeThreadBlock(parked));
        ShowMessageBox(searchWindow, failureText, ERROR_CAPTION, MessageBoxKind::Error);
        return FALSE;
    }
    return TRUE;
}
