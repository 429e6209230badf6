// WinAlarm: a short system sound, logged for the test desktop.
#include "platform/dos/clock.h"
#include "platform/pm/pm_internal.h"
#include "platform/pm/testdesk.h"

#include <QApplication>

#include <mutex>

namespace {

std::mutex g_alarmLock;
std::vector<AlarmRecord> g_alarms;

} // namespace

BOOL WinAlarm(HWND, ULONG style) {
    if (style > WA_ERROR)
        return FALSE;
    {
        std::lock_guard guard(g_alarmLock);
        g_alarms.push_back(AlarmRecord{style, ClockNowMs()});
    }
    if (QtAvailable() && Self()->qtThread)
        QApplication::beep();
    return TRUE;
}

std::vector<AlarmRecord> TestAlarmLog() {
    std::lock_guard guard(g_alarmLock);
    return g_alarms;
}

void ClearMessageBoxLog();
void ClearPointerLog();

void TestClearLogs() {
    {
        std::lock_guard guard(g_alarmLock);
        g_alarms.clear();
    }
    ClearMessageBoxLog();
    ClearPointerLog();
}
