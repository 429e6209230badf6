// The registry of top-level windows across this user's processes, so that a
// second instance finds a window of the first and asks it to come forward.
// Each process keeps one file, <runtime>/windows/<pid>.win (written whole,
// removed at exit), listing its registered windows with its display; each
// process receives raise requests as datagrams on <runtime>/windows/<pid>.sock.
// <runtime> is $XDG_RUNTIME_DIR/tarvine or /tmp/tarvine-<uid> (mode 0700).
// Entries of processes that are gone are ignored and cleaned away.
#pragma once

#include "platform/os2def.h"

#include <string>
#include <string_view>
#include <vector>

struct TopWindowEntry {
    PID pid{0};
    HWND hwnd{0};          // the handle value in its own process
    std::string className; // the client's window class, e.g. "Tarvine"
    std::string title;
    std::string display; // $WAYLAND_DISPLAY, else $DISPLAY; empty offscreen
};

// The display name entries are matched by: $WAYLAND_DISPLAY when set, else
// $DISPLAY without its screen number (":0.0" -> ":0"), else empty.
std::string CurrentDisplayName();

// Adds or updates a window of this process (the title changes with it).
// False when the registry directory or file cannot be written.
bool RegisterTopWindow(HWND hwnd, std::string_view className, std::string_view title);
// Removes a window; the file goes when the last one does.
bool UnregisterTopWindow(HWND hwnd);

// Live entries of this user's other processes on the same display, in no
// particular order. Files of dead processes are deleted on the way; files
// that cannot be read as entries are skipped.
std::vector<TopWindowEntry> QueryTopWindows();

// Asks the owning process to raise and activate one of its windows. False
// when its socket cannot be reached.
bool SendRaiseRequest(PID pid, HWND hwnd);

// Asks the owning process to close one of its windows, as the window list's
// close does. False when its socket cannot be reached.
bool SendCloseRequest(PID pid, HWND hwnd);

// A descriptor that becomes readable when raise requests are pending, for the
// message loop to watch; -1 when the socket cannot be made. Made on first use.
int RaiseRequestFd();
// The windows asked to be raised since the last call; never blocks. Close
// requests read here are dropped: a loop that serves both reads them with
// ReadWindowRequests.
std::vector<HWND> ReadRaiseRequests();

struct WindowRequest {
    bool close{false}; // else raise
    HWND hwnd{0};
};
// The raise and close requests since the last call, in order; never blocks.
std::vector<WindowRequest> ReadWindowRequests();

// Removes this process's file and socket (also done at exit).
void UnregisterAllTopWindows();
