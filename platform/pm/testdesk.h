// The test desktop: tests find windows, read what they show, act as a user
// (through the same Qt input path a real click or key takes), step the
// clock, read the logs of what the user would have seen or heard, and save
// any window as a PNG. Calls are made on the thread that runs the Qt loop.
#pragma once

#include "platform/pm/pmdef.h"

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
// The colour of one pixel of what the window shows (its children included),
// as 0xRRGGBB, in the window's coordinates; -1 outside or without a picture.
LONG TestWindowPixel(HWND hwnd, LONG x, LONG y);
// Saves what the window shows, its children included, as a PNG file.
bool TestSaveWindowPng(HWND hwnd, const std::string& linuxPath);

// Mouse and keys, in the window's coordinates. button: 1, 2 or 3.
bool TestMouseMove(HWND hwnd, LONG x, LONG y);
bool TestClick(HWND hwnd, LONG x, LONG y, int button = 1);
bool TestDoubleClick(HWND hwnd, LONG x, LONG y, int button = 1);
// Presses at (x1,y1), moves in steps to (x2,y2) and releases, the points
// in the window's coordinates when the drag starts (the window may move).
bool TestDrag(HWND hwnd, LONG x1, LONG y1, LONG x2, LONG y2, int button = 1);
// Keys go to the focus window; these give hwnd the focus first.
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

// Pointers set by WinSetPointer, in order (a repeat of the pointer shown
// is not logged): the handle and what it is, a system pointer (SPTR_) or
// a resource id.
struct PointerRecord {
    HPOINTER pointer{0};
    LONG systemPointer{0};
    ULONG resourceId{0};
};
std::vector<PointerRecord> TestPointerLog();

// WinAlarm calls, in order.
struct AlarmRecord {
    ULONG style{0};
    std::uint64_t clockMs{0};
};
std::vector<AlarmRecord> TestAlarmLog();
// Clears the alarm, message box and pointer logs.
void TestClearLogs();
