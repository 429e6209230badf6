// The main client's status display: the play clock and the stream title
// poll (WM_TIMER), the owner-drawn playlist rows (WM_DRAWITEM,
// WM_MEASUREITEM) and the notifications of the playlist and the volume spin
// button (WM_CONTROL).
#pragma once

#include "platform/pm/pmdef.h"

MRESULT MainTimer(HWND client, MPARAM mp1);
MRESULT MainDrawItem(HWND client, MPARAM mp1, MPARAM mp2);
MRESULT MainMeasureItem(HWND client);
MRESULT MainControl(HWND client, MPARAM mp1, MPARAM mp2);

// A song chosen in the main window (double-click, drop) goes to
// StartPlayback with its playlist index (-1 for a song from outside the
// list), or to the handler set here instead (nullptr: StartPlayback again).
using PlayRequestHandler = void (*)(PCSZ path, LONG index);
void SetPlayRequestHandler(PlayRequestHandler handler);
void RequestPlayback(PCSZ path, LONG index);
