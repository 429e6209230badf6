// The window list and window enumeration. A window-list entry's title is
// what task bars show for its frame. Enumerating the desktop lists this
// process's top-level windows and those of this user's other processes on
// the same display; a window of another process answers WinQueryClassName
// (of its client, FID_CLIENT), WinQueryWindowText, WinSetFocus and
// WinSetActiveWindow (it is asked to come forward) and WM_CLOSE (it is asked
// to close), and nothing else.
#pragma once

#include "platform/pm/pmdef.h"

using HSWITCH = ULONG;
using HPROGRAM = ULONG;
using HENUM = ULONG;

inline constexpr ULONG MAXNAMEL = 60;

// SWCNTRL.uchVisibility and fbJump.
inline constexpr ULONG SWL_INVISIBLE = 0x01;
inline constexpr ULONG SWL_GRAYED = 0x02;
inline constexpr ULONG SWL_VISIBLE = 0x04;
inline constexpr ULONG SWL_NOTJUMPABLE = 0x01;
inline constexpr ULONG SWL_JUMPABLE = 0x02;

inline constexpr ULONG PROG_DEFAULT = 0;
inline constexpr ULONG PROG_PM = 3;

struct SWCNTRL {
    HWND hwnd{0};
    HWND hwndIcon{0};
    HPROGRAM hprog{0};
    PID idProcess{0};
    ULONG idSession{0};
    ULONG uchVisibility{0};
    ULONG fbJump{0};
    CHAR szSwtitle[MAXNAMEL + 4]{};
    ULONG bProgType{0};
};
using PSWCNTRL = SWCNTRL*;

// Adds an entry for a window of this process; NULLHANDLE for none or for a
// window that has one already. The title is cut to 63 bytes.
HSWITCH WinAddSwitchEntry(const SWCNTRL* entry);
// These return 0 on success, non-zero for a stale handle or no record.
ULONG WinChangeSwitchEntry(HSWITCH hswitch, const SWCNTRL* entry);
ULONG WinQuerySwitchEntry(HSWITCH hswitch, PSWCNTRL entry);
ULONG WinRemoveSwitchEntry(HSWITCH hswitch);
// The entry of a window (pid 0: any process); NULLHANDLE if it has none.
HSWITCH WinQuerySwitchHandle(HWND hwnd, PID pid);

// Children of `parent` (HWND_DESKTOP: the top-level windows, other
// processes' last), fixed when the enumeration begins; WinGetNextWindow
// gives NULLHANDLE after the last.
HENUM WinBeginEnumWindows(HWND parent);
HWND WinGetNextWindow(HENUM henum);
BOOL WinEndEnumWindows(HENUM henum);

// The process and thread of a window (of another process: its process, 0).
BOOL WinQueryWindowProcess(HWND hwnd, PPID pid, PTID tid);
