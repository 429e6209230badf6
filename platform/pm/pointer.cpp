// Pointer and icon handles, the desktop's pointer (each change reported to a
// test desktop when one is linked in), the pointer a mouse move sets by
// default, and frame icons. The Qt side: the pointer shown is the
// application's override cursor, set on the Qt thread.
#include "platform/pm/pointer.h"

#include "platform/dos/clock.h"
#include "platform/pm/gfx_internal.h"
#include "platform/pm/pm_internal.h"
#include "platform/pm/pmwidget.h"
#include "platform/pm/test_hooks.h"

#include <QCursor>
#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>

#include <map>
#include <mutex>

namespace {

// Hands out handles for pointer images and keeps two records under one mutex: the pointer the
// desktop shows and the icon set on a frame. A handle stands either for an image from the resource
// registry or for a system pointer without pixels, shown as a Qt cursor shape. Setting a pointer
// stores it first, then has the Qt thread show whatever is stored by then, directly or through a
// queued call. The mutex is not recursive, so functions that take it are called after it is
// released, and window messages are sent without it.
struct Pointer {
    QImage image; // null for a system pointer, which Qt draws
    LONG xHotspot{0};
    LONG yHotspot{0}; // from the lower left
    ULONG resourceId{0};
    LONG systemPointer{0};
    bool shared{false}; // the system's own handle, never destroyed
};

std::mutex g_lock; // guards everything below
HandleTable<Pointer> g_pointers{HANDLE_TAG_HPOINTER};
std::map<LONG, HPOINTER> g_system;
HPOINTER g_current{0};
bool g_currentSet{false};
struct FrameIcon {
    HPOINTER icon{0};
    bool owned{false}; // loaded for the frame from its resource id
};
std::map<HWND, FrameIcon> g_frameIcons;

// Ids 1 to 14 and 18 to 22 are accepted; 15, 16 and 17 lie in the gap and are refused.
bool KnownSystemId(LONG id) {
    return (id >= SPTR_ARROW && id <= SPTR_ICONWARNING) ||
           (id >= SPTR_ILLEGAL && id <= SPTR_PROGRAM);
}

Qt::CursorShape ShapeOf(LONG systemPointer) {
    switch (systemPointer) {
    case SPTR_TEXT: return Qt::IBeamCursor;
    case SPTR_WAIT: return Qt::WaitCursor;
    case SPTR_SIZE:
    case SPTR_MOVE: return Qt::SizeAllCursor;
    case SPTR_SIZENWSE: return Qt::SizeFDiagCursor;
    case SPTR_SIZENESW: return Qt::SizeBDiagCursor;
    case SPTR_SIZEWE: return Qt::SizeHorCursor;
    case SPTR_SIZENS: return Qt::SizeVerCursor;
    case SPTR_ILLEGAL: return Qt::ForbiddenCursor;
    case SPTR_FILE:
    case SPTR_MULTFILE: return Qt::DragCopyCursor;
    default: return Qt::ArrowCursor;
    }
}

// Qt thread: shows the pointer the layer holds now.
void ApplyCurrent() {
    if (!QtAvailable())
        return;
    // Qt counts the hotspot from the top, the handle from the bottom: in an image 32 high, a
    // yHotspot of 0 becomes row 31 and 31 becomes row 0.
    QCursor cursor;
    {
        std::lock_guard guard(g_lock);
        // Looks at the current handle now, not when the call was queued, so several queued calls
        // end at the newest pointer. Handle 0 hides the cursor; a handle destroyed in the meantime
        // leaves the cursor as it is.
        Pointer* p = g_pointers.Find(g_current);
        if (!g_current)
            cursor = QCursor(Qt::BlankCursor);
        else if (!p)
            return;
        else if (p->image.isNull())
            cursor = QCursor(ShapeOf(p->systemPointer));
        else
            cursor = QCursor(QPixmap::fromImage(p->image), p->xHotspot,
                             p->image.height() - 1 - p->yHotspot);
    }
    if (QGuiApplication::overrideCursor())
        QGuiApplication::changeOverrideCursor(cursor);
    else
        QGuiApplication::setOverrideCursor(cursor);
    // The caller often waits next (a refused command shows its pointer for
    // half a second): the window system shows it now, not after the wait.
    QGuiApplication::sync();
}

// Caller holds g_lock. The handle is made on first request and reused afterwards; marking it
// shared makes WinDestroyPointer refuse it, so one user cannot take it from the others.
HPOINTER SystemPointerLocked(LONG id) {
    auto it = g_system.find(id);
    if (it != g_system.end() && g_pointers.Find(it->second))
        return it->second;
    auto p = std::make_unique<Pointer>();
    p->systemPointer = id;
    p->shared = true;
    HPOINTER h = g_pointers.Add(std::move(p));
    g_system[id] = h;
    return h;
}

void SetWindowIcon(HWND frame, HPOINTER icon) {
    if (!Self()->qtThread)
        return;
    PmWidget* widget = WidgetOf(frame);
    if (!widget)
        return;
    QImage image = PointerImage(icon);
    widget->setWindowIcon(image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image)));
}

} // namespace

HPOINTER WinLoadPointer(HWND, HMODULE, ULONG id) {
    auto p = std::make_unique<Pointer>();
    p->image = PointerResourceImage(id, &p->xHotspot, &p->yHotspot);
    if (p->image.isNull())
        return 0;
    p->resourceId = id;
    std::lock_guard guard(g_lock);
    return g_pointers.Add(std::move(p));
}

BOOL WinDestroyPointer(HPOINTER pointer) {
    // Declared before the guard and so destroyed after it: the image is freed once the lock is
    // released.
    std::unique_ptr<Pointer> gone;
    std::lock_guard guard(g_lock);
    Pointer* p = g_pointers.Find(pointer);
    if (!p || p->shared)
        return FALSE;
    gone = g_pointers.Remove(pointer);
    return TRUE;
}

HPOINTER WinQuerySysPointer(HWND, LONG id, BOOL copy) {
    if (!KnownSystemId(id))
        return 0;
    std::lock_guard guard(g_lock);
    if (!copy)
        return SystemPointerLocked(id);
    // The copy leaves `shared` false and stays out of g_system, so WinDestroyPointer accepts it
    // and the common handle is unaffected.
    auto p = std::make_unique<Pointer>();
    p->systemPointer = id;
    return g_pointers.Add(std::move(p));
}

BOOL WinSetPointer(HWND, HPOINTER pointer) {
    {
        std::lock_guard guard(g_lock);
        Pointer* p = g_pointers.Find(pointer);
        if (pointer && !p)
            return FALSE;
        // g_currentSet tells a pointer hidden on purpose from one never set. Both have g_current
        // 0, and without the flag a first call with 0 would return here and hide nothing.
        if (g_currentSet && g_current == pointer)
            return TRUE;
        g_current = pointer;
        g_currentSet = true;
        // Called with g_lock held, so reports come in the order of the changes; a hook that called
        // back into a function here that locks would deadlock.
        if (const PmTestHooks* hooks = PmTestHooksInstalled(); hooks && hooks->pointerShown)
            hooks->pointerShown(pointer, p ? p->resourceId : 0, p ? p->systemPointer : 0);
    }
    if (!QtAvailable())
        return TRUE;
    if (Self()->qtThread)
        ApplyCurrent();
    else
        QMetaObject::invokeMethod(QCoreApplication::instance(), ApplyCurrent, Qt::QueuedConnection);
    return TRUE;
}

HPOINTER WinQueryPointer(HWND) {
    std::lock_guard guard(g_lock);
    // Before the first WinSetPointer the arrow is reported, without becoming the stored pointer.
    // After that, 0 means the pointer is hidden or its handle was destroyed.
    if (!g_currentSet)
        return SystemPointerLocked(SPTR_ARROW);
    return g_pointers.Find(g_current) ? g_current : 0;
}

QImage PointerImage(HPOINTER pointer) {
    std::lock_guard guard(g_lock);
    Pointer* p = g_pointers.Find(pointer);
    return p ? p->image : QImage();
}

BOOL WinDrawPointer(HPS hps, LONG x, LONG y, HPOINTER pointer, ULONG flags) {
    QImage image = PointerImage(pointer);
    if (image.isNull())
        return FALSE;
    if (flags & DP_INVERTED)
        image.invertPixels(QImage::InvertRgb);
    // Clears alternate pixels in a checkerboard: row 0 loses columns 0, 2, 4 and so on, row 1
    // loses 1, 3, 5.
    if (flags & DP_HALFTONED)
        for (int row = 0; row < image.height(); ++row)
            for (int col = row & 1; col < image.width(); col += 2)
                image.setPixel(col, row, 0);
    // PM counts y from the bottom: on a space 100 high, an icon 32 high at y 10 has its top at 100
    // - (10 + 32) = 58.
    return DrawOnSpace(hps,
                       [&](QPainter& p, int height) {
                           p.drawImage(QPoint(x, height - (y + image.height())), image);
                       })
               ? TRUE
               : FALSE;
}

MRESULT DefaultMouseMove(HWND hwnd) {
    bool control = false;
    bool text = false;
    HWND owner = 0;
    ULONG id = 0;
    {
        std::lock_guard guard(Pm().lock);
        Window* w = FindWindow(hwnd);
        if (!w)
            return MRFROMLONG(FALSE);
        control = w->windowClass->builtIn;
        text = w->windowClass->name == WC_ENTRYFIELD;
        owner = w->owner;
        id = w->id;
    }
    HPOINTER pointer = WinQuerySysPointer(HWND_DESKTOP, text ? SPTR_TEXT : SPTR_ARROW, FALSE);
    // A control lets its owner choose; the owner's default keeps the offer.
    if (control && owner) {
        HPOINTER chosen = LONGFROMMR(WinSendMsg(
            owner, WM_CONTROLPOINTER, MPFROMSHORT(static_cast<USHORT>(id)), MPFROMLONG(pointer)));
        if (chosen)
            pointer = chosen;
    }
    WinSetPointer(HWND_DESKTOP, pointer);
    return MRFROMLONG(TRUE);
}

MRESULT FrameSetIcon(HWND frame, HPOINTER icon) {
    if (!WinIsWindow(0, frame))
        return MRFROMLONG(FALSE);
    HPOINTER dropped = 0;
    {
        std::lock_guard guard(g_lock);
        FrameIcon& entry = g_frameIcons[frame];
        // An icon loaded for this frame is destroyed when another replaces it; one set by the
        // program stays the program's. The new entry starts unowned, and LoadFrameIcon claims it
        // afterwards.
        if (entry.owned && entry.icon != icon)
            dropped = entry.icon;
        entry = FrameIcon{icon, false};
    }
    if (dropped)
        WinDestroyPointer(dropped);
    SetWindowIcon(frame, icon);
    return MRFROMLONG(TRUE);
}

MRESULT FrameQueryIcon(HWND frame) {
    std::lock_guard guard(g_lock);
    auto it = g_frameIcons.find(frame);
    return MRFROMLONG(
        it == g_frameIcons.end() || !g_pointers.Find(it->second.icon) ? 0 : it->second.icon);
}

void LoadFrameIcon(HWND frame, ULONG id) {
    HPOINTER icon = WinLoadPointer(HWND_DESKTOP, NULLHANDLE, id);
    if (!icon)
        return;
    // Sent as a message rather than calling FrameSetIcon, so a subclass can refuse or replace the
    // icon. The lookup that follows finds out: the frame takes ownership only if it holds this
    // very handle.
    WinSendMsg(frame, WM_SETICON, MPFROMLONG(icon), nullptr);
    {
        std::lock_guard guard(g_lock);
        auto it = g_frameIcons.find(frame);
        if (it != g_frameIcons.end() && it->second.icon == icon) {
            it->second.owned = true;
            return;
        }
    }
    WinDestroyPointer(icon); // a subclass kept an icon of its own
}

void DropFrameIcon(HWND frame) {
    FrameIcon entry;
    {
        std::lock_guard guard(g_lock);
        auto it = g_frameIcons.find(frame);
        if (it == g_frameIcons.end())
            return;
        entry = it->second;
        g_frameIcons.erase(it);
    }
    if (entry.owned)
        WinDestroyPointer(entry.icon);
}
