// The frame and playlist subclasses of the main window. Both read their
// previous window procedure from their QWL_USER word at every message.
#include "ui/main/main_subclass.h"

#include "core/app_state.h"
#include "core/menu_check.h"
#include "core/path_helpers.h"
#include "platform/pm/drag.h"
#include "platform/pm/frame.h"
#include "platform/pm/pmwin.h"
#include "platform/pm/pointer.h"
#include "resources/mp3dlg.h"
#include "ui/main/main_window.h"
#include "ui/main/status_display.h"

#include <string>

namespace {

// Puts a second window procedure in front of those of the frame and the playlist, to set the
// smallest tracking size and to handle the pointer and dropped files. Subclass keeps the replaced
// procedure in the window's QWL_USER word and CallPrevious fetches it from there, so nothing else
// may use that word on these windows. FrameSubclass calls the old procedure first and then
// corrects its answer; PlaylistSubclass acts first and passes on the drop and whatever it does not
// handle.
constexpr LONG kMinimumFrameWidth = 320;
constexpr ULONG kNameMax = 260;

PFNWP PreviousProc(HWND hwnd) {
    return reinterpret_cast<PFNWP>(WinQueryWindowPtr(hwnd, QWL_USER));
}

MRESULT CallPrevious(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    PFNWP previous = PreviousProc(hwnd);
    return previous ? previous(hwnd, msg, mp1, mp2) : WinDefWindowProc(hwnd, msg, mp1, mp2);
}

MRESULT EXPENTRY FrameSubclass(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    // The previous procedure runs first because it fills the TRACKINFO and would overwrite
    // minimums set before the call.
    MRESULT result = CallPrevious(hwnd, msg, mp1, mp2);
    if (msg == WM_QUERYTRACKINFO) {
        if (auto* track = static_cast<PTRACKINFO>(PVOIDFROMMP(mp2))) {
            track->ptlMinTrackSize.x = kMinimumFrameWidth;
            track->ptlMinTrackSize.y =
                MinimumFrameHeight(MainBarHeight(), appState.sizeBorderWidth.load());
        }
    }
    return result;
}

HPOINTER ListPointer() {
    // Each pointer is loaded once, at the first call, and then reused: WM_MOUSEMOVE comes too
    // often for a load each time.
    static const HPOINTER wait = WinLoadPointer(HWND_DESKTOP, NULLHANDLE, ID_POINTER_WAIT);
    static const HPOINTER hand = WinLoadPointer(HWND_DESKTOP, NULLHANDLE, ID_POINTER_HAND);
    return appState.playStarting == 1 ? wait : hand;
}

// The first dragged item's folder and file name, each cut to 260 characters.
std::string FirstItemName(PDRAGINFO info) {
    PDRAGITEM item = DrgQueryDragitemPtr(info, 0);
    if (!item)
        return {};
    char container[kNameMax + 1] = {};
    char source[kNameMax + 1] = {};
    DrgQueryStrName(item->hstrContainerName, sizeof container, container);
    DrgQueryStrName(item->hstrSourceName, sizeof source, source);
    // No separator is put between the two, so the container name must bring its own trailing
    // backslash.
    return std::string(container) + source;
}

MRESULT DragOver(PDRAGINFO info) {
    if (!DrgAccessDraginfo(info))
        return MRFROM2SHORT(DOR_NODROP, DO_UNKNOWN);
    // Name and count are taken before DrgFreeDraginfo, after which info must not be read.
    std::string name = FirstItemName(info);
    bool oneItem = DrgQueryDragitemCount(info) == 1;
    DrgFreeDraginfo(info);
    bool accept = oneItem || appState.playStarting != 1 || IsMp3Path(name.c_str()) ||
                  !IsMenuItemChecked(appState.popupMenu.load(), IDM_RIP_STREAM);
    return MRFROM2SHORT(accept ? DOR_DROP : DOR_NODROP, DO_UNKNOWN);
}

void Drop(PDRAGINFO info) {
    if (!DrgAccessDraginfo(info))
        return;
    std::string name = FirstItemName(info);
    DrgFreeDraginfo(info);
    // DragOver also accepts a single item of another type; this test makes such a drop start
    // nothing.
    if (IsMp3Path(name.c_str()))
        RequestPlayback(name.c_str(), -1);
}

MRESULT EXPENTRY PlaylistSubclass(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_CONTROLPOINTER: return MRFROMLONG(ListPointer());
    case WM_MOUSEMOVE: WinSetPointer(HWND_DESKTOP, ListPointer()); return MRFROMLONG(TRUE);
    case DM_DRAGOVER: return DragOver(static_cast<PDRAGINFO>(PVOIDFROMMP(mp1)));
    case DM_DROP: Drop(static_cast<PDRAGINFO>(PVOIDFROMMP(mp1))); break;
    default: break;
    }
    return CallPrevious(hwnd, msg, mp1, mp2);
}

void Subclass(HWND hwnd, PFNWP proc) {
    // The word is set before the first message reaches the new procedure.
    PFNWP previous = WinSubclassWindow(hwnd, proc);
    WinSetWindowPtr(hwnd, QWL_USER, reinterpret_cast<PVOID>(previous));
}

} // namespace

LONG MinimumFrameHeight(LONG barHeight, LONG sizeBorderWidth) {
    // A bar of 32 with a border of 4 gives 32 + 16 + 8 + 6 = 62. The halving drops the remainder,
    // so a bar of 33 also adds 16.
    return barHeight + barHeight / 2 + 2 * sizeBorderWidth + 6;
}

void SubclassMainFrame(HWND frame) {
    Subclass(frame, FrameSubclass);
}

void SubclassPlaylist(HWND list) {
    Subclass(list, PlaylistSubclass);
}
