// The window list, window enumeration, and the registry of top-level windows
// shared with this user's other processes: this process's frames with a
// client are registered, other processes' frames stand here as proxy
// windows that pass raise and close on as requests, and the requests that
// reach this process are served in the Qt loop, which the message loop runs.
#include "platform/pm/switchlist.h"

#include "platform/pm/frame.h"
#include "platform/pm/gfx_internal.h"
#include "platform/pm/pm_internal.h"
#include "platform/pm/pmwidget.h"
#include "platform/pm/widgets.h"
#include "platform/shell/window_registry.h"

#include <QGuiApplication>
#include <QSocketNotifier>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <unistd.h>
#include <utility>

namespace {

// Joins three views of top-level windows: the switch entries, this process's registered frames,
// and proxy windows standing for frames of other processes. Changes to an entry or a frame's title
// flow through UpdateRegistry to the shared registry; enumerating the desktop reads that registry
// back and brings the proxies into line with it. The tables share g_lock, which is released before
// calls that may take it again. Where both locks are needed together, Pm().lock comes first.
struct Enumeration {
    std::vector<HWND> windows;
    std::size_t next{0};
};

struct Proxy {
    PID pid{0};
    HWND remote{0}; // the frame's handle in its own process
};

std::mutex g_lock; // guards everything below
HandleTable<SWCNTRL> g_entries{HANDLE_TAG_HSWITCH};
HandleTable<Enumeration> g_enumerations{HANDLE_TAG_HENUM};
std::map<HWND, std::string> g_registered;           // own frame -> its client's class
std::map<std::pair<PID, HWND>, HWND> g_proxyFrames; // (pid, remote) -> proxy frame
std::map<HWND, Proxy> g_proxies;                    // proxy frames and clients
std::map<std::string, std::unique_ptr<WindowClass>> g_proxyClasses;

// --- this process's frames in the registry ---

std::string TitleFor(HWND frame) {
    std::string title;
    // The title in the switch list goes before the window's own text, which serves only a frame
    // without an entry.
    if (SwitchTitleOf(frame, title))
        return title;
    std::lock_guard guard(Pm().lock);
    Window* w = FindWindow(frame);
    return w ? w->text : std::string();
}

void UpdateRegistry(HWND frame) {
    std::string className;
    {
        std::lock_guard guard(g_lock);
        auto it = g_registered.find(frame);
        // Frames that were never registered are passed over, so callers may hand in any window.
        if (it == g_registered.end())
            return;
        // Copied out so that g_lock is free again: TitleFor takes it too, and a std::mutex must
        // not be locked twice by one thread.
        className = it->second;
    }
    RegisterTopWindow(frame, className, TitleFor(frame));
}

// Qt thread: a raise brings the frame forward and activates it; a close
// goes to it as WM_CLOSE, as the window list's close does.
void ServeRequests() {
    for (const WindowRequest& request : ReadWindowRequests()) {
        bool ours = false;
        {
            std::lock_guard guard(g_lock);
            ours = g_registered.count(request.hwnd) > 0;
        }
        // The handle comes from another process and may be out of date, so it must still be a
        // registered frame and an existing window.
        if (!ours || !WinIsWindow(0, request.hwnd))
            continue;
        HWND frame = request.hwnd;
        if (request.close) {
            // Posted rather than sent, so the remaining requests do not wait for the frame to
            // close.
            WinPostMsg(frame, WM_CLOSE, nullptr, nullptr);
            continue;
        }
        ULONG flags = SWP_ZORDER | SWP_ACTIVATE;
        if (WinQueryWindowULong(frame, QWL_STYLE) & WS_MINIMIZED)
            flags |= SWP_RESTORE;
        WinSetWindowPos(frame, HWND_TOP, 0, 0, 0, 0, flags);
        WinSetActiveWindow(HWND_DESKTOP, frame);
        // Qt's offscreen platform has no stacking to change.
        PmWidget* widget = WidgetOf(frame);
        if (widget && QGuiApplication::platformName() != "offscreen") {
            widget->raise();
            widget->activateWindow();
        }
    }
}

QSocketNotifier* g_requestNotifier = nullptr;

void WatchRequests() {
    QSocketNotifier*& notifier = g_requestNotifier;
    // There is one notifier for the process. If Qt is not up or no descriptor is to be had it
    // stays null, and a later call tries again.
    if (notifier || !QtAvailable())
        return;
    int fd = RaiseRequestFd();
    if (fd < 0)
        return;
    notifier = new QSocketNotifier(fd, QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, [] { ServeRequests(); });
}

// --- other processes' frames ---

MRESULT ProxyWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    Proxy proxy;
    {
        std::lock_guard guard(g_lock);
        auto it = g_proxies.find(hwnd);
        // Messages that come before the proxy is recorded or after WM_DESTROY has erased it do
        // nothing.
        if (it == g_proxies.end())
            return nullptr;
        // Copied so that the requests below are sent without holding the lock.
        proxy = it->second;
    }
    switch (msg) {
    case WM_ACTIVATE:
        // Only gaining activation is passed on; the real frame is then raised in its own process.
        if (LONGFROMMP(mp1))
            SendRaiseRequest(proxy.pid, proxy.remote);
        return nullptr;
    case WM_CLOSE: SendCloseRequest(proxy.pid, proxy.remote); return nullptr;
    case WM_QUERYWINDOWPARAMS: return WinDefWindowProc(hwnd, msg, mp1, mp2);
    case WM_DESTROY: {
        std::lock_guard guard(g_lock);
        g_proxies.erase(hwnd);
        return nullptr;
    }
    default: return nullptr;
    }
}

// The caller holds g_lock. A class is made at the first use of its name and then kept, because
// window records point to it without owning it.
WindowClass* ProxyClassLocked(const std::string& name) {
    auto& c = g_proxyClasses[name];
    if (!c)
        c = std::make_unique<WindowClass>(WindowClass{name, ProxyWndProc, 0, 0, true});
    return c.get();
}

// Under Pm().lock and g_lock: a window record that no list of this
// process's windows holds.
HWND AddProxyWindow(WindowClass* windowClass, HWND parent, ULONG id, const std::string& text,
                    const Proxy& proxy) {
    auto w = std::make_unique<Window>();
    w->windowClass = windowClass;
    w->proc = ProxyWndProc;
    w->id = id;
    w->parent = parent;
    w->style = WS_VISIBLE;
    w->text = text;
    w->thread = Self();
    // Taken before the table becomes the owner, since the handle to be stored in the record is
    // known only after Add.
    Window* record = w.get();
    HWND hwnd = Pm().windows.Add(std::move(w));
    if (!hwnd)
        return 0;
    record->hwnd = hwnd;
    // The client ends up as the proxy frame's first child, which is where ForeignFrames looks for
    // it.
    if (Window* p = FindWindow(parent))
        p->children.push_back(hwnd);
    g_proxies[hwnd] = proxy;
    return hwnd;
}

// Proxy frames for the registry's live entries, made or renamed; those of
// entries gone are destroyed.
std::vector<HWND> ForeignFrames() {
    std::vector<HWND> frames;
    // A thread without a message queue gets an empty list and leaves the existing proxies alone.
    if (!Self()->hmq)
        return frames;
    std::vector<TopWindowEntry> entries = QueryTopWindows();
    std::vector<HWND> stale;
    {
        std::lock_guard windows(Pm().lock);
        // Second of the two locks; taking them the other way round elsewhere could deadlock with
        // this.
        std::lock_guard guard(g_lock);
        std::map<std::pair<PID, HWND>, HWND> kept;
        for (const TopWindowEntry& e : entries) {
            auto key = std::make_pair(e.pid, e.hwnd);
            auto it = g_proxyFrames.find(key);
            Window* frame = it == g_proxyFrames.end() ? nullptr : FindWindow(it->second);
            // A known frame keeps its proxy, so its handle stays the same from one enumeration to
            // the next; only title and client class are refreshed.
            if (frame && !frame->children.empty()) {
                frame->text = e.title;
                if (Window* client = FindWindow(frame->children.front()))
                    client->windowClass = ProxyClassLocked(e.className);
                kept[key] = it->second;
                frames.push_back(it->second);
                continue;
            }
            Proxy proxy{e.pid, e.hwnd};
            HWND f = AddProxyWindow(ProxyClassLocked(WC_FRAME), HWND_DESKTOP, 0, e.title, proxy);
            if (!f)
                continue;
            AddProxyWindow(ProxyClassLocked(e.className), f, FID_CLIENT, "", proxy);
            kept[key] = f;
            frames.push_back(f);
        }
        // If the last call had frames P and Q and the registry now lists only P, Q is missing from
        // kept and is destroyed below.
        for (const auto& [key, frame] : g_proxyFrames)
            if (!kept.count(key))
                stale.push_back(frame);
        g_proxyFrames = std::move(kept);
    }
    // Done with both locks released, because destroying a proxy brings WM_DESTROY to ProxyWndProc,
    // which takes g_lock.
    for (HWND frame : stale)
        WinDestroyWindow(frame);
    return frames;
}

bool FillFrom(SWCNTRL& stored, const SWCNTRL& given) {
    stored = given;
    // The caller's title may fill the whole array; the last character is given up for a
    // terminator.
    stored.szSwtitle[sizeof stored.szSwtitle - 1] = '\0';
    return true;
}

} // namespace

// --- the window list ---

HSWITCH WinAddSwitchEntry(const SWCNTRL* entry) {
    if (!entry || !WinIsWindow(0, entry->hwnd))
        return 0;
    HSWITCH handle = 0;
    {
        std::lock_guard guard(g_lock);
        bool taken = false;
        // A window can have one entry only; adding a second returns 0 and leaves the first as it
        // is.
        g_entries.ForEach(
            [&](HSWITCH, const SWCNTRL& e) { taken = taken || e.hwnd == entry->hwnd; });
        if (taken)
            return 0;
        auto stored = std::make_unique<SWCNTRL>();
        FillFrom(*stored, *entry);
        handle = g_entries.Add(std::move(stored));
    }
    SyncWidget(entry->hwnd);
    UpdateRegistry(entry->hwnd);
    return handle;
}

ULONG WinChangeSwitchEntry(HSWITCH hswitch, const SWCNTRL* entry) {
    if (!entry)
        return 1;
    HWND before = 0;
    {
        std::lock_guard guard(g_lock);
        SWCNTRL* stored = g_entries.Find(hswitch);
        if (!stored)
            return 1;
        before = stored->hwnd;
        FillFrom(*stored, *entry);
    }
    // The new entry may name another window, so both the old and the new one are brought up to
    // date.
    for (HWND hwnd : {before, entry->hwnd}) {
        SyncWidget(hwnd);
        UpdateRegistry(hwnd);
    }
    return 0;
}

ULONG WinQuerySwitchEntry(HSWITCH hswitch, PSWCNTRL entry) {
    if (!entry)
        return 1;
    std::lock_guard guard(g_lock);
    SWCNTRL* stored = g_entries.Find(hswitch);
    if (!stored)
        return 1;
    *entry = *stored;
    return 0;
}

ULONG WinRemoveSwitchEntry(HSWITCH hswitch) {
    HWND hwnd = 0;
    {
        std::lock_guard guard(g_lock);
        std::unique_ptr<SWCNTRL> gone = g_entries.Remove(hswitch);
        if (!gone)
            return 1;
        hwnd = gone->hwnd;
    }
    SyncWidget(hwnd);
    // With the entry gone, the registered title falls back to the window's own text.
    UpdateRegistry(hwnd);
    return 0;
}

HSWITCH WinQuerySwitchHandle(HWND hwnd, PID pid) {
    // Only this process's entries are known here; a pid of 0 stands for any process and is let
    // through.
    if (pid && pid != static_cast<PID>(getpid()))
        return 0;
    std::lock_guard guard(g_lock);
    HSWITCH found = 0;
    g_entries.ForEach([&](HSWITCH h, const SWCNTRL& e) {
        if (!found && e.hwnd == hwnd)
            found = h;
    });
    return found;
}

bool SwitchTitleOf(HWND frame, std::string& title) {
    std::lock_guard guard(g_lock);
    bool found = false;
    g_entries.ForEach([&](HSWITCH, const SWCNTRL& e) {
        if (!found && e.hwnd == frame) {
            // strnlen keeps the read inside the array.
            title.assign(e.szSwtitle, strnlen(e.szSwtitle, sizeof e.szSwtitle));
            found = true;
        }
    });
    return found;
}

BOOL WinQueryWindowProcess(HWND hwnd, PPID pid, PTID tid) {
    Proxy proxy;
    bool foreign = false;
    {
        // The two locks are taken one after the other, not nested, so this cannot clash with the
        // order used in ForeignFrames.
        std::lock_guard guard(g_lock);
        auto it = g_proxies.find(hwnd);
        if (it != g_proxies.end()) {
            proxy = it->second;
            foreign = true;
        }
    }
    TID thread = 0;
    {
        std::lock_guard guard(Pm().lock);
        Window* w = FindWindow(hwnd);
        if (!w)
            return FALSE;
        thread = w->thread->tid;
    }
    if (pid)
        *pid = foreign ? proxy.pid : static_cast<PID>(getpid());
    // The thread recorded for a proxy is the local one that made it, so for a foreign window 0 is
    // reported instead.
    if (tid)
        *tid = foreign ? 0 : thread;
    return TRUE;
}

// --- enumeration ---

HENUM WinBeginEnumWindows(HWND parent) {
    auto e = std::make_unique<Enumeration>();
    {
        std::lock_guard guard(Pm().lock);
        std::vector<HWND>* children = ChildListOf(parent);
        if (!children)
            return 0;
        // The enumeration walks a copy, so windows created or reordered later do not disturb it.
        e->windows = *children;
    }
    if (parent == HWND_DESKTOP)
        for (HWND frame : ForeignFrames())
            e->windows.push_back(frame);
    std::lock_guard guard(g_lock);
    return g_enumerations.Add(std::move(e));
}

HWND WinGetNextWindow(HENUM henum) {
    for (;;) {
        HWND hwnd = 0;
        {
            std::lock_guard guard(g_lock);
            Enumeration* e = g_enumerations.Find(henum);
            if (!e || e->next >= e->windows.size())
                return 0;
            // The position moves on before the check below, so a destroyed window is not looked at
            // again.
            hwnd = e->windows[e->next++];
        }
        // Windows destroyed since the enumeration began are passed over.
        if (WinIsWindow(0, hwnd))
            return hwnd;
    }
}

BOOL WinEndEnumWindows(HENUM henum) {
    std::lock_guard guard(g_lock);
    return g_enumerations.Remove(henum) ? TRUE : FALSE;
}

// --- standard windows ---

void StdWindowCreated(HWND frame, ULONG createFlags, HMODULE, ULONG id) {
    if (createFlags & FCF_ICON)
        LoadFrameIcon(frame, id);
    HWND client = WinWindowFromID(frame, FID_CLIENT);
    // Only a frame directly on the desktop that has a client goes into the shared registry.
    if (!client || WinQueryWindow(frame, QW_PARENT) != HWND_DESKTOP)
        return;
    char name[64];
    LONG n = WinQueryClassName(client, sizeof name, name);
    {
        std::lock_guard guard(g_lock);
        g_registered[frame] = std::string(name, static_cast<std::size_t>(n));
    }
    UpdateRegistry(frame);
    if (QtAvailable()) {
        // A socket notifier must be created in the thread whose event loop serves it, so other
        // threads queue the call to the application's thread.
        if (Self()->qtThread)
            WatchRequests();
        else
            QMetaObject::invokeMethod(QCoreApplication::instance(), WatchRequests,
                                      Qt::QueuedConnection);
    }
}

void EndWindowRequests() {
    // The pointer is cleared as the notifier goes, so no stale one is left behind for
    // WatchRequests.
    delete std::exchange(g_requestNotifier, nullptr);
    UnregisterAllTopWindows();
}

void FrameTextChanged(HWND frame) {
    UpdateRegistry(frame);
}

void FrameDestroyed(HWND frame) {
    DropFrameIcon(frame);
    bool registered = false;
    {
        std::lock_guard guard(g_lock);
        registered = g_registered.erase(frame) > 0;
        // The handles are collected first, because removing entries inside ForEach would change
        // the table while it is being walked.
        std::vector<HSWITCH> entries;
        g_entries.ForEach([&](HSWITCH h, const SWCNTRL& e) {
            if (e.hwnd == frame)
                entries.push_back(h);
        });
        for (HSWITCH h : entries)
            g_entries.Remove(h);
    }
    if (registered)
        UnregisterTopWindow(frame);
}
