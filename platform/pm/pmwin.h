// The window manager calls of the layer: anchor blocks, message queues,
// classes, windows and their words, texts and positions, messages and timers.
// Calls on a stale or unknown handle fail with 0 or FALSE and change nothing.
#pragma once

#include "platform/pm/pmdef.h"

// Anchor blocks and queues. A thread needs an anchor block and a message
// queue before it creates windows or reads messages; the first thread of the
// process that calls WinInitialize also starts the Qt application.
HAB WinInitialize(ULONG options);
BOOL WinTerminate(HAB hab);
// One queue per thread; NULLHANDLE when the thread has one already.
// maxMessages limits the posted messages waiting (0 = the layer's default).
HMQ WinCreateMsgQueue(HAB hab, LONG maxMessages);
// Destroys the windows of the thread, answers 0 to messages still sent to it.
BOOL WinDestroyMsgQueue(HMQ hmq);
// The calling thread's anchor block, or NULLHANDLE.
HAB WinQueryAnchorBlock(HWND hwnd);

// Classes. Registering a name again replaces procedure, style and words for
// windows created afterwards. windowBytes: bytes of window words (QWL_USER..).
BOOL WinRegisterClass(HAB hab, PCSZ className, PFNWP proc, ULONG classStyle, ULONG windowBytes);
// Length of the class name copied (without the zero), 0 on failure.
LONG WinQueryClassName(HWND hwnd, LONG bufferSize, PCH buffer);

// Windows. parent: HWND_DESKTOP, HWND_OBJECT or a window. WM_CREATE returning
// TRUE aborts the creation (NULLHANDLE).
HWND WinCreateWindow(HWND parent, PCSZ className, PCSZ text, ULONG style, LONG x, LONG y, LONG cx,
                     LONG cy, HWND owner, HWND insertBehind, ULONG id, PVOID controlData,
                     PVOID presParams);
// WM_DESTROY goes to the window before its children are destroyed.
BOOL WinDestroyWindow(HWND hwnd);
BOOL WinIsWindow(HAB hab, HWND hwnd);
MRESULT WinDefWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
// Returns the procedure replaced, nullptr on failure.
PFNWP WinSubclassWindow(HWND hwnd, PFNWP proc);
HWND WinQueryWindow(HWND hwnd, LONG relation);
BOOL WinSetParent(HWND hwnd, HWND newParent, BOOL redraw);
BOOL WinSetOwner(HWND hwnd, HWND newOwner);
HWND WinWindowFromID(HWND parent, ULONG id);
BOOL WinIsChild(HWND hwnd, HWND parent);

// Window words. Offsets from 0 address the class's bytes (a 4-byte slot holds
// a whole pointer, as on the original 32-bit platform); negative indices the
// window's own values (QWS_ID, QWL_STYLE, QWP_PFNWP, QWL_HMQ).
BOOL WinSetWindowULong(HWND hwnd, LONG index, ULONG value);
ULONG WinQueryWindowULong(HWND hwnd, LONG index);
BOOL WinSetWindowUShort(HWND hwnd, LONG index, USHORT value);
USHORT WinQueryWindowUShort(HWND hwnd, LONG index);
BOOL WinSetWindowPtr(HWND hwnd, LONG index, PVOID value);
PVOID WinQueryWindowPtr(HWND hwnd, LONG index);
// Sets the style bits under mask to those of value.
BOOL WinSetWindowBits(HWND hwnd, LONG index, ULONG value, ULONG mask);

// Texts go through WM_SETWINDOWPARAMS and WM_QUERYWINDOWPARAMS, so a
// procedure can keep its own. Returns the length copied, without the zero.
BOOL WinSetWindowText(HWND hwnd, PCSZ text);
LONG WinQueryWindowText(HWND hwnd, LONG bufferSize, PCH buffer);
LONG WinQueryWindowTextLength(HWND hwnd);

// Positions in the parent's space, origin lower left, y upwards.
BOOL WinSetWindowPos(HWND hwnd, HWND insertBehind, LONG x, LONG y, LONG cx, LONG cy, ULONG flags);
BOOL WinQueryWindowPos(HWND hwnd, PSWP swp);
BOOL WinQueryWindowRect(HWND hwnd, PRECTL rect);
BOOL WinShowWindow(HWND hwnd, BOOL show);
// Visible when it and all its parents have WS_VISIBLE.
BOOL WinIsWindowVisible(HWND hwnd);
BOOL WinEnableWindow(HWND hwnd, BOOL enable);
BOOL WinIsWindowEnabled(HWND hwnd);
// Maps points from one window's space to another's (HWND_DESKTOP = screen).
BOOL WinMapWindowPoints(HWND from, HWND to, PPOINTL points, LONG count);
// The topmost visible child of parent under the point (parent's
// coordinates), with `children` the deepest descendant; NULLHANDLE if none.
HWND WinWindowFromPoint(HWND parent, const POINTL* point, BOOL children);

// Messages. WinSendMsg calls the procedure on the window's own thread and
// waits for its result; 0 when the window is gone. WinPostMsg queues (to the
// calling thread's queue for NULLHANDLE); FALSE when the queue is full.
MRESULT WinSendMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
BOOL WinPostMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
BOOL WinPostQueueMsg(HMQ hmq, ULONG msg, MPARAM mp1, MPARAM mp2);
// Waits for the next posted message, input or due timer, serving sent
// messages meanwhile. FALSE when the message is WM_QUIT. filter: a window
// and its descendants, or NULLHANDLE; first..last: a message range, 0..0 all.
BOOL WinGetMsg(HAB hab, PQMSG qmsg, HWND filter, ULONG first, ULONG last);
BOOL WinPeekMsg(HAB hab, PQMSG qmsg, HWND filter, ULONG first, ULONG last, ULONG options);
MRESULT WinDispatchMsg(HAB hab, PQMSG qmsg);
// TRUE when the calling thread is inside a procedure called by another
// thread's WinSendMsg.
BOOL WinInSendMsg(HAB hab);

// Timers. WM_TIMER (mp1: the id) is made when the timer is due and no posted
// message or input waits, at most one pending per timer. For NULLHANDLE the
// layer chooses the id and posts to the calling thread. Returns the id, 0 on
// failure. Restarting an id replaces its timeout.
ULONG WinStartTimer(HAB hab, HWND hwnd, ULONG id, ULONG timeoutMs);
BOOL WinStopTimer(HAB hab, HWND hwnd, ULONG id);
// Milliseconds of the layer clock (low 32 bits).
ULONG WinGetCurrentTime(HAB hab);

// Where the pointer was last seen, in the window's coordinates.
BOOL WinQueryPointerPos(HWND desktop, PPOINTL point);
// Where the pointer was when the message being handled arose (an input
// message, or one taken from the queue), in desktop coordinates.
BOOL WinQueryMsgPos(HAB hab, PPOINTL point);

// Mouse capture: while a window holds it, every mouse message (moves,
// buttons, WM_BEGINDRAG, WM_ENDDRAG, WM_CONTEXTMENU) goes to it with the
// point in its own coordinates, wherever the pointer is over the program's
// windows. NULLHANDLE releases it; a destroyed window loses it.
BOOL WinSetCapture(HWND desktop, HWND hwnd);
HWND WinQueryCapture(HWND desktop);

// FALSE holds the painting of the window and its descendants (what they
// show stays as it is); TRUE lets it go on and repaints them whole.
BOOL WinEnableWindowUpdate(HWND hwnd, BOOL enable);

// A short system sound: WA_WARNING, WA_NOTE or WA_ERROR.
inline constexpr ULONG WA_WARNING = 0;
inline constexpr ULONG WA_NOTE = 1;
inline constexpr ULONG WA_ERROR = 2;
BOOL WinAlarm(HWND desktop, ULONG style);

// Focus and activation. The focus window gets the keys (WM_CHAR); changing
// it sends WM_SETFOCUS (mp1: the other window, mp2: TRUE to the new one,
// FALSE to the old one), and a change of top-level window WM_ACTIVATE
// (mp1: TRUE/FALSE, mp2: the window).
BOOL WinSetFocus(HWND desktop, HWND hwnd);
HWND WinQueryFocus(HWND desktop);
BOOL WinSetActiveWindow(HWND desktop, HWND hwnd);
HWND WinQueryActiveWindow(HWND desktop);

// System values.
inline constexpr LONG SV_CXSIZEBORDER = 4;
inline constexpr LONG SV_CYSIZEBORDER = 5;
inline constexpr LONG SV_SCROLLRATE = 11; // ms between repeated scroll steps
inline constexpr LONG SV_CXSCREEN = 20;
inline constexpr LONG SV_CYSCREEN = 21;
inline constexpr LONG SV_CXVSCROLL = 22;
inline constexpr LONG SV_CYHSCROLL = 23;
inline constexpr LONG SV_CXBORDER = 26;
inline constexpr LONG SV_CYBORDER = 27;
inline constexpr LONG SV_CXDLGFRAME = 28;
inline constexpr LONG SV_CYDLGFRAME = 29;
inline constexpr LONG SV_CYTITLEBAR = 30;
inline constexpr LONG SV_CYMENU = 35;
inline constexpr LONG SV_CXICON = 38;
inline constexpr LONG SV_CYICON = 39;
inline constexpr LONG SV_CXPOINTER = 40;
inline constexpr LONG SV_CYPOINTER = 41;
inline constexpr LONG SV_CMOUSEBUTTONS = 43;
inline constexpr LONG SV_MOUSEPRESENT = 48;
// Returns the value, 0 for one the layer does not know.
LONG WinQuerySysValue(HWND desktop, LONG id);
