// The Qt application under the layer: started on the process's first thread
// by WinInitialize, pumped by the message loop, and woken from any thread
// when a message arrives for the loop.
#include "platform/pm/pm_internal.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QSessionManager>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <memory>
#include <mutex>
#include <unistd.h>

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
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    // No QEventLoop::exec runs under the layer: objects Qt deletes later go now.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void SleepInQt(ThreadState&, int realMs) {
    QTimer timer;
    if (realMs >= 0) {
        timer.setSingleShot(true);
        timer.start(realMs);
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

void WakeQt() {
    if (QAbstractEventDispatcher* dispatcher = g_dispatcher.load())
        dispatcher->wakeUp();
}
