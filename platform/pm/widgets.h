// The Qt side of windows: each window of the Qt thread that is not an
// object window stands on a Qt widget, kept in step with the window's
// position, visibility and enabling. Only platform/pm includes this.
#pragma once

#include "platform/pm/pm_internal.h"

// Makes the widget of a new window (nothing for other threads' windows).
void AttachWidget(HWND hwnd);
// Deletes the widget of a window being destroyed (its own thread, no lock).
void DetachWidget(Window& gone);
// Moves, sizes, shows, hides and enables the widget as the window says.
void SyncWidget(HWND hwnd);
void ReparentWidget(HWND hwnd);
// Stacks a child window's widget among its siblings' as the layer's sibling
// order says (Qt alone puts every new widget on top).
void RestackWidget(HWND hwnd);
// Marks a top-level window transient for the top-level window holding its
// owner (none without an owner), as the window manager should see it.
void SyncTransientParent(HWND hwnd);
// Asks Qt to repaint the window's widget.
void RepaintWidget(HWND hwnd);
// Whether the window or one of its ancestors has its painting held
// (WinEnableWindowUpdate FALSE); WM_PAINT then waits.
bool PaintingHeld(HWND hwnd);
// The pointer's last position on the desktop, as mouse input reports it.
void NotePointer(const POINTL& desktop);
// A frame following the pointer (frame.cpp) takes the move or release.
bool FrameTrackingPointer(const POINTL& desktop, ULONG msg);
// Accelerator tables (accel.cpp): whether the key became a command.
bool TranslateKeyForFocus(HWND focus, MPARAM mp1, MPARAM mp2);
// The window a pointer event at the desktop point goes to, starting from
// the window under it: past every window that answers WM_HITTEST with
// HT_TRANSPARENT to the window below; NULLHANDLE for HT_DISCARD.
HWND PointerTarget(HWND hwnd, POINTL desktop);
// The screen's size in pixels (a fixed size when no Qt application runs).
void DesktopSize(LONG& cx, LONG& cy);
