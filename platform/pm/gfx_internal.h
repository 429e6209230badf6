// What the rest of the layer asks of bitmaps, pointers, icons and the
// window list, and what they ask of presentation spaces. Only platform/pm
// includes this.
#pragma once

#include "platform/pm/pmdef.h"

#include <QImage>

#include <functional>
#include <string>

class QPainter;

// paint.cpp: runs draw(painter, surfaceHeight) on a space of the calling
// thread, clipped as the space is; false for another thread's or no space.
bool DrawOnSpace(HPS hps, const std::function<void(QPainter&, int)>& draw);
// Copies the part `from` (Qt coordinates) of an opaque image to the PM
// point `at` of a space of the calling thread, clipped as the space is,
// without a painter; false when it cannot (the caller then draws it).
bool CopyOntoSpace(HPS hps, const QImage& source, const QRect& from, const POINTL& at);
// A copy of the picture under a space of the calling thread (null if none).
QImage SpaceSurface(HPS hps);

// bitmap.cpp: the picture of a bitmap or pointer resource, scaled to cx x cy
// when both are positive; null when there is none.
QImage BitmapResourceImage(ULONG id, LONG cx = 0, LONG cy = 0);
QImage PointerResourceImage(ULONG id, LONG* xHotspot = nullptr, LONG* yHotspot = nullptr);
// The picture of a bitmap handle (null for a stale one).
QImage BitmapImage(HBITMAP hbm);
// Draws the bitmap (else the icon) that a text "#id" names, centred in box
// and moved by offset right and down; fit shrinks a larger picture into
// the box. False when the text names no picture.
bool DrawNamedImage(HPS hps, bool bitmap, const std::string& text, const RECTL& box, LONG offset,
                    bool fit);
// Draws the face of a BS_BITMAP/BS_ICON button whose text is "#id" centred
// in `face`; false when the button has no such face.
bool DrawButtonImage(HPS hps, ULONG style, const std::string& text, const RECTL& face,
                     bool pressed);

// pointer.cpp: WinDefWindowProc's WM_MOUSEMOVE: the pointer of the window
// (a control asks its owner with WM_CONTROLPOINTER) is set. Returns TRUE.
MRESULT DefaultMouseMove(HWND hwnd);
// WM_SETICON and WM_QUERYICON of frames.
MRESULT FrameSetIcon(HWND frame, HPOINTER icon);
MRESULT FrameQueryIcon(HWND frame);
// The picture of a pointer or icon handle (null for a stale one).
QImage PointerImage(HPOINTER pointer);

// A standard window was made (frame.cpp): its icon from the frame's
// resource id, its entry in the registry of top-level windows. And it is being destroyed: what
// belongs to it goes.
void StdWindowCreated(HWND frame, ULONG createFlags, HMODULE module, ULONG id);
void FrameDestroyed(HWND frame);
// The frame's text changed: other processes see the new title (unless the
// window-list entry gives another).
void FrameTextChanged(HWND frame);

// The Qt thread lets go of the windowing system: no more raise or close
// requests are served, and this process's registry file and socket go (the
// program may end without running its exit handlers).
void EndWindowRequests();

// switchlist.cpp: the title task bars show for a top-level window: its
// window-list entry's title when it has one.
bool SwitchTitleOf(HWND frame, std::string& title);

// The parts of StdWindowCreated and FrameDestroyed (switchlist.cpp).
void LoadFrameIcon(HWND frame, ULONG id);
void DropFrameIcon(HWND frame);
