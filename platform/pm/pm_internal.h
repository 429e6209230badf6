// Shared state of the window manager: the window, class and queue tables
// under one lock, and each thread's record (send slot, sent-message inbox,
// posted queue, timers, wake-up). Only platform/pm includes this.
#pragma once

#include "platform/pm/handles.h"
#include "platform/pm/pmwin.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class QImage;
class QRect;
class QWidget;
class QWindow;
struct ThreadState;

// A message handed to another thread's inbox by WinSendMsg, or a task of
// the layer that must run on a window's thread. Lives on the sender's stack
// until answered.
struct SentMessage {
    HWND hwnd{0};
    ULONG msg{0};
    MPARAM mp1{nullptr};
    MPARAM mp2{nullptr};
    MRESULT (*task)(void* context){nullptr}; // runs instead of the procedure when set
    void* context{nullptr};
    MRESULT result{nullptr};
    // Set before the sender sleeps: the answering thread then wakes it and
    // only after that lets it go (kAnswering, then kAnswered), so the
    // sender's record stays valid while it is woken.
    ThreadState* sender{nullptr};
    std::atomic<int> state{0}; // 0 waiting, kSenderAsleep, kAnswering, kAnswered
};
inline constexpr int kAnswering = 1;
inline constexpr int kAnswered = 2;
inline constexpr int kSenderAsleep = 3;
// Gives the sender its answer, waking it if it sleeps; the record is not
// touched after.
void AnswerSent(SentMessage* m, MRESULT result);

// The send slot of a thread: one sender at a time hands its message over in
// it without a lock or a wake-up call. Each group of fields has a cache line
// of its own and one writer, so a round trip moves the request line to the
// owner and the answer line back, as a plain ping-pong does.
struct SendSlot {
    // Senders only: even while free, odd while held. Holding 2k+1, the
    // holder's message has the number k+1.
    alignas(64) std::atomic<std::uint64_t> claim{0};

    // Written by the holder: the number of the message in the fields below,
    // published last.
    alignas(64) std::atomic<std::uint64_t> request{0};
    HWND hwnd{0};
    ULONG msg{0};
    MPARAM mp1{nullptr};
    MPARAM mp2{nullptr};
    MRESULT (*task)(void* context){nullptr};
    void* context{nullptr};
    ThreadState* sender{nullptr};
    std::atomic<int> senderCpu{-1}; // where the holder ran when it sent

    // Written by the owner (and by a holder about to sleep): 4n + a state
    // of message n (kAnswering, kAnswered, kSenderAsleep); `result` is
    // published with kAnswered.
    alignas(64) std::atomic<std::uint64_t> answer{0};
    MRESULT result{nullptr};
    std::atomic<int> ownerCpu{-1}; // where the owner ran when it answered
};

struct Timer {
    HWND hwnd{0};
    ULONG id{0};
    ULONG periodMs{1};
    std::uint64_t dueMs{0};
};

enum class SleepMode : int { Awake = 0, CondVar = 1, Qt = 2 };

// A mutex that spins a little before it sleeps: the window table's lock is
// taken for moments by many threads (controls finding their state, windows
// being made), and sleeping on it would cost each taker a wake-up.
class SpinningMutex {
  public:
    void lock() {
        for (int i = 0; i < 2000; ++i) {
            if (mutex_.try_lock())
                return;
#if defined(__x86_64__) || defined(__i386__)
            __builtin_ia32_pause();
#endif
        }
        mutex_.lock();
    }
    bool try_lock() {
        return mutex_.try_lock();
    }
    void unlock() {
        mutex_.unlock();
    }

  private:
    std::mutex mutex_;
};

// One per thread that uses the layer, made on first use, kept alive by the
// windows it owns after the thread has ended (then `alive` is false).
struct ThreadState {
    TID tid{0};
    bool qtThread{false}; // runs the Qt event loop (the process's first thread)

    // Guarded by `lock`: the inbox, posted queue, timers and liveness
    // (`alive` is also read without the lock by senders using the slot).
    std::mutex lock;
    std::condition_variable wake;
    std::deque<SentMessage*> inbox;
    std::deque<QMSG> posted;
    std::vector<Timer> timers;
    std::size_t postedLimit{0};
    std::atomic<bool> alive{true};

    // Lock-free: a change counter bumped by every event for the thread but
    // a message in the slot, and the way the thread sleeps, so signalling an
    // awake thread costs no call.
    alignas(64) std::atomic<std::uint32_t> events{0};
    std::atomic<std::uint32_t> queueChanges{0}; // posts, timer starts, a queue's end
    std::atomic<int> sleepMode{0};
    std::atomic<int> inboxSize{0};

    SendSlot slot;

    // Owner thread only.
    alignas(64) std::uint64_t slotServed{0}; // number of the last message taken from the slot
    HAB hab{0};
    HMQ hmq{0};
    int inSentMessage{0}; // depth of procedures run for other threads
    ULONG nextTimerId{TID_USERMAX + 1};
};

struct WindowClass {
    std::string name;
    PFNWP proc{nullptr};
    ULONG style{0};
    ULONG windowBytes{0};
    bool builtIn{false};
};

// Control state of the built-in classes; each control derives its record.
struct ControlData {
    virtual ~ControlData() = default;
};

struct Window {
    HWND hwnd{0};
    WindowClass* windowClass{nullptr};
    PFNWP proc{nullptr};
    std::vector<BYTE> words;
    std::vector<std::pair<LONG, PVOID>> pointerWords; // whole pointers kept in 4-byte slots
    ULONG id{0};
    HWND parent{0}; // HWND_DESKTOP, HWND_OBJECT or a window
    HWND owner{0};
    ULONG style{0};
    std::string text;
    LONG x{0};
    LONG y{0};
    LONG cx{0};
    LONG cy{0};
    std::vector<HWND> children; // topmost first
    std::shared_ptr<ThreadState> thread;
    bool destroying{false};
    std::shared_ptr<ControlData> control; // held by a procedure while it runs
    std::vector<std::pair<ULONG, std::vector<BYTE>>> presParams;
    QWidget* widget{nullptr}; // Qt widget under the window, main thread only
    bool updatesHeld{false};  // WinEnableWindowUpdate(FALSE)
};

struct PmState {
    // Bumped under `lock` when a window goes or its procedure changes: what a
    // thread remembers of a window (its thread, its procedure) holds while
    // this stays the same.
    alignas(64) std::atomic<std::uint64_t> windowsChanged{0};
    alignas(64) SpinningMutex lock; // guards everything below
    HandleTable<Window> windows{HANDLE_TAG_HWND};
    std::vector<std::unique_ptr<WindowClass>> classes;
    std::vector<HWND> desktopChildren; // topmost first
    std::vector<HWND> objectChildren;
    HandleTable<std::shared_ptr<ThreadState>> anchors{HANDLE_TAG_HAB};
    HandleTable<std::shared_ptr<ThreadState>> queues{HANDLE_TAG_HMQ};
};

// The layer's state; never destroyed, so threads ending late find it.
PmState& Pm();
// The calling thread's record.
const std::shared_ptr<ThreadState>& Self();
// Wakes the thread if it sleeps in the layer; cheap when it is awake.
void Signal(ThreadState& thread);
// Runs every message waiting in the calling thread's slot and inbox;
// returns how many.
int ServeInbox(ThreadState& self);
// Answers with 0 a message left in the slot of a thread that ends (called on
// that thread, after `alive` went false).
void EndSlot(ThreadState& self);
// Notes that a window went or its procedure changed; called under Pm().lock.
inline void NoteWindowsChanged() {
    Pm().windowsChanged.fetch_add(1, std::memory_order_release);
}
// Runs task(context) on the thread of `hwnd` and returns its result; 0 when
// the window or its thread is gone.
MRESULT RunOnWindowThread(HWND hwnd, MRESULT (*task)(void*), void* context);

// The control record of a built-in control, kept alive while held.
template <typename T> std::shared_ptr<T> ControlOf(HWND hwnd) {
    std::lock_guard guard(Pm().lock);
    Window* w = Pm().windows.Find(hwnd);
    return w ? std::dynamic_pointer_cast<T>(w->control) : nullptr;
}
void SetControl(HWND hwnd, std::shared_ptr<ControlData> control);

// Runs task(context) on the target thread (served in its loops) and returns
// its result; 0 when the thread is gone.
MRESULT RunOnThread(const std::shared_ptr<ThreadState>& target, MRESULT (*task)(void*),
                    void* context);
// The session ends (qtglue.cpp): WM_SAVEAPPLICATION to every frame on the
// desktop, then WM_QUIT for the calling thread's loop.
void EndSession();
// The thread that runs Qt, or nullptr.
std::shared_ptr<ThreadState> QtThread();

// Input being dispatched on the calling thread arose at this desktop point
// (what WinQueryMsgPos answers until the next message).
void NoteMessagePos(const POINTL& desktop);

// Looked up under Pm().lock.
Window* FindWindow(HWND hwnd);
std::vector<HWND>* ChildListOf(HWND parent);
WindowClass* FindClass(const std::string& name);
// Drops the timers and posted messages of a window being destroyed.
void ForgetWindowMessages(ThreadState& thread, HWND hwnd);
// Registers the built-in classes once.
void RegisterBuiltInClasses();
// Answers WM_QUERYWINDOWPARAMS for a window whose text is `text`: WPM_TEXT
// copies it cut to cchText with its NUL and sets cchText to the bytes
// copied, WPM_CCHTEXT gives its length. FALSE for no parameters or an empty
// text buffer.
MRESULT AnswerTextParams(std::string_view text, WNDPARAMS* params);

// Qt glue (qtglue.cpp): whether a Qt application runs, starting it on the
// process's first thread, the non-blocking pump, the Qt sleep and its wake.
bool QtAvailable();
void StartQtIfMainThread(ThreadState& self);
void PumpQt();
// Runs Qt's loop for up to `realMs` (-1: no limit) until `hasNews(context)`
// holds after a wake: Qt's own work alone does not end the sleep.
void SleepInQt(int realMs, bool (*hasNews)(const void*), const void* context);
void WakeQt();
// Direct pictures (xdirect.cpp): puts the opaque part `area` of a top-level
// window's backing image straight on its X window; false where the display
// is not X or stores pixels otherwise (Qt's flush must then show it).
// The request is sent by SendWindowPictures, which the thread calls before
// it sleeps and when it pumps Qt.
bool PutPictureOnWindow(QWindow* shown, const QImage& image, const QRect& area);
void SendWindowPictures();
