// The test desktop: tests find windows, read what they show, act as a user
// (input enters through Qt's window-system interface on the top-level
// window, as a platform plugin delivers it), step the clock, read the logs
// of what the user would have seen or heard, and save any window as a PNG.
// Pictures are what was last flushed to the screen, top-level windows
// stacked as the layer keeps them. Calls are made on the thread that runs
// the Qt loop.
#pragma once

#include "platform/pm/pmdef.h"
#include "platform/pm/testdesk_gfx.h" // pointers shown

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Windows among the descendants of `under` (HWND_DESKTOP: every top-level
// window, HWND_OBJECT: object windows), depth first, topmost first.
// className nullptr matches any class; id 0 any id.
std::vector<HWND> TestFindWindows(PCSZ className, ULONG id = 0, HWND under = HWND_DESKTOP);
HWND TestFindWindow(ULONG id, PCSZ className = nullptr, HWND under = HWND_DESKTOP);
HWND TestFindWindowByText(std::string_view text, PCSZ className = nullptr,
                          HWND under = HWND_DESKTOP);

std::string TestWindowText(HWND hwnd);
std::string TestClassName(HWND hwnd);
// The colour of one pixel of what the screen shows at a point of the window
// (its children and any window above it included), as 0xRRGGBB, in the
// window's coordinates; -1 outside or where nothing was flushed.
LONG TestWindowPixel(HWND hwnd, LONG x, LONG y);
// Every pixel of the window as TestWindowPixel gives it, row by row from
// the top; empty for no window.
std::vector<LONG> TestWindowPixels(HWND hwnd);
// Saves what the screen shows over the window's rectangle as a PNG file.
bool TestSaveWindowPng(HWND hwnd, const std::string& linuxPath);

// Moves and sizes a top-level window as a window manager would (PM
// coordinates of the desktop), outside the program's own calls.
bool TestMoveByWindowManager(HWND hwnd, LONG x, LONG y, LONG cx, LONG cy);

// Mouse and keys, in the window's coordinates. button: 1, 2 or 3.
// Events go to the top-level window under the point, or while a button is
// held to the one pressed (the point may lie outside it); a move carries the
// buttons held. A press and its release can be given apart, with moves and
// clock steps between them. A click moves the pointer there first.
bool TestMouseMove(HWND hwnd, LONG x, LONG y, int button = 0);
bool TestMouseDown(HWND hwnd, LONG x, LONG y, int button = 1);
bool TestMouseUp(HWND hwnd, LONG x, LONG y, int button = 1);
bool TestClick(HWND hwnd, LONG x, LONG y, int button = 1);
bool TestDoubleClick(HWND hwnd, LONG x, LONG y, int button = 1);
// Presses at (x1,y1), moves in steps to (x2,y2) and releases, the points
// in the window's coordinates when the drag starts (the window may move).
bool TestDrag(HWND hwnd, LONG x1, LONG y1, LONG x2, LONG y2, int button = 1);
// Turns the wheel over the window at (x, y): notches up (> 0) or down.
bool TestWheel(HWND hwnd, LONG x, LONG y, int notches);
// Drops files (Linux paths) on the window at (x, y) as a file manager
// would; returns whether the window took them.
bool TestDropFiles(HWND hwnd, LONG x, LONG y, const std::vector<std::string>& linuxPaths);
// Drags with pointer button 2 from (x1,y1) of `from` to (x2,y2) of `to`;
// the program's WM_BEGINDRAG handler runs DrgDrag along that path. Returns
// the window dropped on, NULLHANDLE when there was no drag or no drop.
HWND TestDragAndDrop(HWND from, LONG x1, LONG y1, HWND to, LONG x2, LONG y2);
// Keys go to the window that has the focus; given a window, these give it
// the focus first, given NULLHANDLE they type into whatever has it.
// A key by virtual key (VK_), or a character key by its upper-case
// character ('P'), with the KC_SHIFT/KC_CTRL/KC_ALT states.
bool TestPressKey(HWND hwnd, USHORT virtualKey, USHORT shiftStates = 0);
// Types text (UTF-8) key by key.
bool TestType(HWND hwnd, std::string_view text);

// Dispatches everything waiting for the calling thread: sent and posted
// messages, due timers and Qt events, until nothing is left or WM_QUIT is
// next (it stays queued; TestQuitPosted tells).
void TestPump();
bool TestQuitPosted();
// Ends the desktop session as a session manager does: WM_SAVEAPPLICATION to
// every frame (its client hears of it), then WM_QUIT.
void TestEndSession();
// Moves the stepped clock and dispatches what became due.
void TestStepClock(ULONG milliseconds);

// Message boxes shown, in order, with the answer each got (0 while open).
struct MessageBoxRecord {
    std::string caption;
    std::string text;
    ULONG style{0};
    ULONG id{0};
    ULONG answer{0};
};
std::vector<MessageBoxRecord> TestMessageBoxLog();
// The next box shown presses the button with this MBID_ (or, without such a
// button, answers it). Queued answers are used in order.
void TestQueueMessageBoxAnswer(ULONG answer);
// Scripted: a box with no queued answer presses its default button instead
// of waiting for a user. Off again clears the queue.
void TestScriptMessageBoxes(bool scripted);

// Beeps (DosBeep) are read with BeepLog of platform/dos/beep.h.
// WinAlarm calls, in order.
struct AlarmRecord {
    ULONG style{0};
    std::uint64_t clockMs{0};
};
std::vector<AlarmRecord> TestAlarmLog();
// Clears the alarm, message box and pointer logs.
void TestClearLogs();
