// WinAlarm: a short system sound, reported to a test desktop when one is
// linked in.
#include "platform/pm/pm_internal.h"
#include "platform/pm/test_hooks.h"

#include <QApplication>

BOOL WinAlarm(HWND, ULONG style) {
    if (style > WA_ERROR)
        return FALSE;
    if (const PmTestHooks* hooks = PmTestHooksInstalled(); hooks && hooks->alarmSounded)
        hooks->alarmSounded(style);
    if (QtAvailable() && Self()->qtThread)
        QApplication::beep();
    return TRUE;
}
