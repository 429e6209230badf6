// The Qt application under the layer: started on the process's first thread
// by WinInitialize, pumped by the message loop, and woken from any thread
// when a message arrives for the loop.
#include "platform/pm/pm_internal.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QPointer>
#include <QSessionManager>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <unistd.h>

#ifdef PM_HAVE_GLIB
#include <glib.h>
#endif

namespace {

std::atomic<QAbstractEventDispatcher*> g_dispatcher{nullptr};
std::mutex g_qtThreadLock;
std::shared_ptr<ThreadState> g_qtThread;

} // namespace

void EndSession() {
    std::vector<HWND> frames;
    {
        std::lock_guard guard(Pm().lock);
        for (HWND hwnd : Pm().desktopChildren)
            if (Window* w = FindWindow(hwnd); w && w->windowClass->name == WC_FRAME)
                frames.push_back(hwnd);
    }
    for (HWND frame : frames)
        WinSendMsg(frame, WM_SAVEAPPLICATION, nullptr, nullptr);
    WinPostMsg(NULLHANDLE, WM_QUIT, nullptr, nullptr);
}

std::shared_ptr<ThreadState> QtThread() {
    std::lock_guard guard(g_qtThreadLock);
    return g_qtThread;
}

bool QtAvailable() {
    return g_dispatcher.load() != nullptr;
}

void StartQtIfMainThread(ThreadState& self) {
    if (!QCoreApplication::instance()) {
        if (gettid() != getpid())
            return;
        // Without shared memory a flush is a copy over the X connection,
        // which for the small parts this program redraws costs less than
        // the round trip Qt makes before drawing again where it flushed
        // through shared memory (a turning 20 x 20 picture 20 times a
        // second). A user's own setting stands.
        if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM"))
            qputenv("QT_XCB_NO_MITSHM", "1");
        static int argc = 1;
        static char name[] = "tarvine";
        static char* argv[] = {name, nullptr};
        // Kept for the life of the process: windows and timers may outlive
        // any one anchor block.
        new QApplication(argc, argv);
    }
    if (QCoreApplication::instance()->thread() != QThread::currentThread())
        return;
    self.qtThread = true;
    // The session ends: every frame on the desktop may save, then the loop ends.
    static bool connected = false;
    if (!connected) {
        connected = true;
        QObject::connect(qApp, &QGuiApplication::commitDataRequest,
                         [](QSessionManager&) { EndSession(); });
    }
    {
        std::lock_guard guard(g_qtThreadLock);
        g_qtThread = Self();
    }
    g_dispatcher.store(QAbstractEventDispatcher::instance());
}

void PumpQt() {
    SendWindowPictures();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    // No QEventLoop::exec runs under the layer: objects Qt deletes later go now.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

#ifdef PM_HAVE_GLIB
namespace {

// A source in GLib's loop that falls due once at a time of the monotonic
// clock. The Qt thread's timed sleep keeps one such source for good and only
// moves its due time: no timer is registered and removed for each sleep.
// Made by GLib, which zeroes it; set before it is attached.
struct DueSource {
    GSource base;
    gint64 dueUs; // -1 = not due at any time
    bool fell;
};

gboolean DueSourcePrepare(GSource* source, gint* timeout) {
    auto* due = reinterpret_cast<DueSource*>(source);
    if (due->dueUs < 0) {
        *timeout = -1;
        return FALSE;
    }
    gint64 left = due->dueUs - g_source_get_time(source);
    // Rounded up: the poll does not end before the due time.
    *timeout = left > 0 ? static_cast<gint>((left + 999) / 1000) : 0;
    return left <= 0;
}

gboolean DueSourceCheck(GSource* source) {
    auto* due = reinterpret_cast<DueSource*>(source);
    return due->dueUs >= 0 && g_source_get_time(source) >= due->dueUs;
}

gboolean DueSourceDispatch(GSource* source, GSourceFunc, gpointer) {
    auto* due = reinterpret_cast<DueSource*>(source);
    due->dueUs = -1;
    due->fell = true;
    return G_SOURCE_CONTINUE;
}

GSourceFuncs g_dueSourceFuncs = {DueSourcePrepare, DueSourceCheck, DueSourceDispatch,
                                 nullptr,          nullptr,        nullptr};

// The Qt thread's due source, attached to the loop Qt runs on that thread
// (GLib's default context); null where Qt's loop is not GLib's.
DueSource* QtThreadDueSource() {
    static DueSource* source = [] {
        QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
        if (!dispatcher || !dispatcher->inherits("QEventDispatcherGlib"))
            return static_cast<DueSource*>(nullptr);
        GSource* made = g_source_new(&g_dueSourceFuncs, sizeof(DueSource));
        auto* due = reinterpret_cast<DueSource*>(made);
        due->dueUs = -1;
        due->fell = false;
        g_source_attach(made, g_main_context_default());
        return due;
    }();
    return source;
}

} // namespace
#endif

void SleepInQt(int realMs, bool (*hasNews)(const void*), const void* context) {
    SendWindowPictures();
    auto pump = [] {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
#ifdef PM_HAVE_GLIB
    if (DueSource* due = QtThreadDueSource()) {
        // Qt's own work (a repaint, an X event) wakes the loop too; the
        // thread sleeps on until the layer has news for it or its time is up.
        // A sleep within a sleep (a Qt handler that waits in the layer)
        // hands the outer one its due time back.
        gint64 outerDueUs = due->dueUs;
        bool outerFell = due->fell;
        due->fell = false;
        due->dueUs = realMs >= 0 ? g_get_monotonic_time() + std::int64_t{realMs} * 1000 : -1;
        for (;;) {
            pump();
            if (hasNews(context) || due->fell)
                break;
        }
        due->dueUs = outerDueUs;
        due->fell = outerFell;
        return;
    }
#endif
    // One timer for every sleep of the Qt thread. A precise one: a coarse
    // timer may fire a little early and cost a second wake-up per period.
    static QPointer<QTimer> timer;
    if (!timer) {
        timer = new QTimer(qApp);
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
    }
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(realMs, 0));
    // Qt's own work (a repaint, an X event) wakes the loop too; the thread
    // sleeps on until the layer has news for it or its time is up.
    for (;;) {
        if (realMs >= 0) {
            auto left = std::chrono::ceil<std::chrono::milliseconds>(
                end - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                break;
            timer->start(static_cast<int>(left.count()));
        }
        pump();
        if (hasNews(context) || (realMs >= 0 && !timer->isActive()))
            break;
    }
    timer->stop();
}

void WakeQt() {
    if (QAbstractEventDispatcher* dispatcher = g_dispatcher.load())
        dispatcher->wakeUp();
}
