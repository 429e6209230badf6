// Bitmaps and pointers: handles over Qt images made from the resource
// registry, the system pointers, and the pointer currently shown (applied
// to Qt on the Qt thread, logged for the test desktop).
#include "platform/pm/pmbitmap.h"

#include "platform/pm/images.h"
#include "platform/pm/pm_internal.h"
#include "platform/pm/resources.h"
#include "platform/pm/testdesk.h"

#include <QCursor>
#include <QGuiApplication>
#include <QPixmap>

#include <cstring>
#include <mutex>

namespace {

struct Bitmap {
    QImage image;
};

struct Pointer {
    LONG system{0}; // SPTR_ value, 0 for a loaded pointer
    ULONG resource{0};
    QImage image;
    QPoint hotspot; // Qt coordinates (from the upper left)
};

std::mutex g_lock;
HandleTable<Bitmap> g_bitmaps{HANDLE_TAG_HBITMAP};
HandleTable<Pointer> g_pointers{HANDLE_TAG_HPOINTER};
HPOINTER g_system[23] = {};
HPOINTER g_current = 0;
std::vector<PointerRecord> g_pointerLog;
bool g_overridden = false;

QImage FromResource(const ImageResource& r) {
    QImage image(r.cx, r.cy, QImage::Format_ARGB32);
    for (LONG row = 0; row < r.cy; ++row)
        std::memcpy(image.scanLine(row), r.pixels + row * r.cx, static_cast<std::size_t>(r.cx) * 4);
    return image;
}

Qt::CursorShape ShapeOf(LONG system) {
    switch (system) {
    case SPTR_TEXT: return Qt::IBeamCursor;
    case SPTR_WAIT: return Qt::WaitCursor;
    case SPTR_SIZE:
    case SPTR_MOVE: return Qt::SizeAllCursor;
    case SPTR_SIZENWSE: return Qt::SizeFDiagCursor;
    case SPTR_SIZENESW: return Qt::SizeBDiagCursor;
    case SPTR_SIZEWE: return Qt::SizeHorCursor;
    case SPTR_SIZENS: return Qt::SizeVerCursor;
    case SPTR_ILLEGAL: return Qt::ForbiddenCursor;
    default: return Qt::ArrowCursor;
    }
}

void ApplyToQt(const Pointer& p) {
    if (!QtAvailable() || !Self()->qtThread)
        return;
    QCursor cursor = p.system ? QCursor(ShapeOf(p.system))
                              : QCursor(QPixmap::fromImage(p.image), p.hotspot.x(), p.hotspot.y());
    if (g_overridden)
        QGuiApplication::changeOverrideCursor(cursor);
    else
        QGuiApplication::setOverrideCursor(cursor);
    g_overridden = true;
}

} // namespace

HBITMAP GpiLoadBitmap(HPS, HMODULE, ULONG id, LONG cx, LONG cy) {
    ImageResource r;
    if (!PmFindBitmap(id, &r))
        return 0;
    auto b = std::make_unique<Bitmap>();
    b->image = FromResource(r);
    if (cx > 0 && cy > 0 && (cx != r.cx || cy != r.cy))
        b->image = b->image.scaled(cx, cy, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    std::lock_guard guard(g_lock);
    return g_bitmaps.Add(std::move(b));
}

BOOL GpiDeleteBitmap(HBITMAP bitmap) {
    std::lock_guard guard(g_lock);
    return g_bitmaps.Remove(bitmap) ? TRUE : FALSE;
}

BOOL GpiQueryBitmapParameters(HBITMAP bitmap, PBITMAPINFOHEADER info) {
    std::lock_guard guard(g_lock);
    Bitmap* b = g_bitmaps.Find(bitmap);
    if (!b || !info)
        return FALSE;
    *info = BITMAPINFOHEADER{};
    info->cx = static_cast<USHORT>(b->image.width());
    info->cy = static_cast<USHORT>(b->image.height());
    return TRUE;
}

bool BitmapImage(HBITMAP bitmap, QImage& image) {
    std::lock_guard guard(g_lock);
    Bitmap* b = g_bitmaps.Find(bitmap);
    if (!b)
        return false;
    image = b->image;
    return true;
}

bool PointerImage(HPOINTER pointer, QImage& image) {
    std::lock_guard guard(g_lock);
    Pointer* p = g_pointers.Find(pointer);
    if (!p || p->image.isNull())
        return false;
    image = p->image;
    return true;
}

BOOL WinDrawBitmap(HPS hps, HBITMAP bitmap, const RECTL* source, const POINTL* destination, LONG,
                   LONG, ULONG flags) {
    QImage image;
    if (!destination || !BitmapImage(bitmap, image))
        return FALSE;
    if (source)
        image = image.copy(source->xLeft, image.height() - source->yTop,
                           source->xRight - source->xLeft, source->yTop - source->yBottom);
    if (flags & DBM_STRETCH)
        return DrawImage(hps, image, 0, 0, reinterpret_cast<const RECTL*>(destination), flags);
    return DrawImage(hps, image, destination->x, destination->y, nullptr, flags);
}

HPOINTER WinQuerySysPointer(HWND, LONG id, BOOL) {
    if (id < 1 || id > 22)
        return 0;
    std::lock_guard guard(g_lock);
    if (!g_system[id] || !g_pointers.Find(g_system[id])) {
        auto p = std::make_unique<Pointer>();
        p->system = id;
        g_system[id] = g_pointers.Add(std::move(p));
    }
    return g_system[id];
}

HPOINTER WinLoadPointer(HWND, HMODULE, ULONG id) {
    ImageResource r;
    if (!PmFindPointer(id, &r))
        return 0;
    auto p = std::make_unique<Pointer>();
    p->resource = id;
    p->image = FromResource(r);
    p->hotspot = QPoint(r.xHotspot, r.cy - 1 - r.yHotspot);
    std::lock_guard guard(g_lock);
    return g_pointers.Add(std::move(p));
}

BOOL WinDestroyPointer(HPOINTER pointer) {
    std::lock_guard guard(g_lock);
    Pointer* p = g_pointers.Find(pointer);
    if (!p || p->system)
        return FALSE;
    g_pointers.Remove(pointer);
    return TRUE;
}

BOOL WinSetPointer(HWND, HPOINTER pointer) {
    std::lock_guard guard(g_lock);
    Pointer* p = g_pointers.Find(pointer);
    if (!p)
        return FALSE;
    if (pointer == g_current)
        return TRUE;
    g_current = pointer;
    g_pointerLog.push_back(PointerRecord{pointer, p->system, p->resource});
    ApplyToQt(*p);
    return TRUE;
}

HPOINTER WinQueryPointer(HWND) {
    std::lock_guard guard(g_lock);
    return g_pointers.Find(g_current) ? g_current : 0;
}

BOOL WinDrawPointer(HPS hps, LONG x, LONG y, HPOINTER pointer, ULONG flags) {
    QImage image;
    if (!PointerImage(pointer, image))
        return FALSE;
    return DrawImage(hps, image, x, y, nullptr, (flags & DP_HALFTONED) ? DBM_HALFTONE : 0);
}

std::vector<PointerRecord> TestPointerLog() {
    std::lock_guard guard(g_lock);
    return g_pointerLog;
}

void ClearPointerLog();
void ClearPointerLog() {
    std::lock_guard guard(g_lock);
    g_pointerLog.clear();
}
