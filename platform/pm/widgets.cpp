// Qt widgets under the windows of the Qt thread: made with the window,
// placed in Qt's coordinates (origin upper left) from the window's PM ones,
// painted from the window's backing image, and turning Qt input into PM
// messages sent to the window's current procedure.
#include "platform/pm/widgets.h"

#include "platform/pm/controls.h"
#include "platform/pm/frame.h"
#include "platform/pm/gfx_internal.h"
#include "platform/pm/keys.h"
#include "platform/pm/pmgpi.h"
#include "platform/pm/pmwidget.h"
#include "platform/pm/texts.h"

#include <QBackingStore>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QMoveEvent>
#include <QPaintEvent>
#include <QResizeEvent>
#include <QScreen>
#include <QWheelEvent>
#include <QWindow>

#include <atomic>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>

namespace {

// The parent widget and the height of the parent's space, for placing.
QWidget* ParentWidgetOf(const Window& w, LONG& parentHeight) {
    if (w.parent == HWND_DESKTOP) {
        LONG cx = 0;
        DesktopSize(cx, parentHeight);
        return nullptr;
    }
    Window* parent = FindWindow(w.parent);
    parentHeight = parent ? parent->cy : 0;
    return parent ? parent->widget : nullptr;
}

USHORT ShiftStates(Qt::KeyboardModifiers modifiers) {
    USHORT flags = 0;
    if (modifiers & Qt::ShiftModifier)
        flags |= KC_SHIFT;
    if (modifiers & Qt::ControlModifier)
        flags |= KC_CTRL;
    if (modifiers & Qt::AltModifier)
        flags |= KC_ALT;
    return flags;
}

// Button messages by button: down, up, double click.
struct ButtonMessages {
    ULONG down, up, doubleClick;
};

bool ButtonMessagesOf(Qt::MouseButton button, ButtonMessages& out) {
    switch (button) {
    case Qt::LeftButton: out = {WM_BUTTON1DOWN, WM_BUTTON1UP, WM_BUTTON1DBLCLK}; return true;
    case Qt::RightButton: out = {WM_BUTTON2DOWN, WM_BUTTON2UP, WM_BUTTON2DBLCLK}; return true;
    case Qt::MiddleButton: out = {WM_BUTTON3DOWN, WM_BUTTON3UP, WM_BUTTON3DBLCLK}; return true;
    default: return false;
    }
}

} // namespace

PmWidget::PmWidget(HWND hwnd, QWidget* parent) : QWidget(parent), hwnd_(hwnd) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
    setAcceptDrops(true);
}

PmWidget::~PmWidget() = default;

void PmWidget::EnsureSurface(int width, int height) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (surface_.width() == width && surface_.height() == height)
        return;
    if (drawers_ > 0)
        return; // an open presentation space keeps the old image until released
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    surface_ = std::move(image);
    invalid_ = QRegion(0, 0, width, height);
}

void PmWidget::Invalidate(const QRect& rect) {
    QRect area = rect.intersected(QRect(0, 0, surface_.width(), surface_.height()));
    if (area.isEmpty())
        return;
    // Every area goes to Qt again, even one already owed: Qt drops updates
    // of parts it does not show (a list's scroll bar its parent clips), and
    // an owed area skipped here would then wait for a resize.
    invalid_ += area;
    update(area);
}

QRegion PmWidget::TakeInvalid() {
    return std::exchange(invalid_, QRegion());
}

namespace {

// A frame's client is asked first with WM_ERASEBACKGROUND (mp1: a
// presentation space, mp2: the area); TRUE has the frame fill the area
// with the window colour, as the original frame does.
void EraseClientBackground(HWND hwnd, const QRect& area) {
    if (WinQueryWindowUShort(hwnd, QWS_ID) != FID_CLIENT)
        return;
    char name[8] = {};
    WinQueryClassName(WinQueryWindow(hwnd, QW_PARENT), sizeof name, name);
    if (std::strcmp(name, WC_FRAME) != 0)
        return;
    HPS hps = WinGetPS(hwnd);
    if (!hps)
        return;
    RECTL all;
    WinQueryWindowRect(hwnd, &all);
    RECTL rect{area.left(), all.yTop - (area.top() + area.height()), area.left() + area.width(),
               all.yTop - area.top()};
    if (LONGFROMMR(WinSendMsg(hwnd, WM_ERASEBACKGROUND, MPFROMLONG(hps), &rect))) {
        GpiCreateLogColorTable(hps, 0, LCOLF_RGB, 0, 0, nullptr);
        WinFillRect(hps, &rect, 0xFFFFFF);
    }
    WinReleasePS(hps);
}

} // namespace

void PmWidget::PaintNow() {
    if (invalid_.isEmpty() || painting_ || PaintingHeld(hwnd_))
        return;
    painting_ = true;
    EraseClientBackground(hwnd_, invalid_.boundingRect());
    WinSendMsg(hwnd_, WM_PAINT, nullptr, nullptr);
    painting_ = false;
    // A procedure that never began painting leaves nothing to ask again.
    invalid_ = QRegion();
}

QPainter* PmWidget::BeginDraw() {
    if (surface_.isNull())
        return nullptr;
    if (drawers_++ == 0)
        painter_ = std::make_unique<QPainter>(&surface_);
    return painter_.get();
}

void PmWidget::EndDraw() {
    if (drawers_ == 0)
        return;
    if (--drawers_ == 0) {
        painter_.reset();
        update();
    }
}

bool PmWidget::CopyIn(const QImage& source, const QRect& from, const QPoint& at,
                      const QRect& clip) {
    if (drawers_ > 0 || surface_.isNull() || source.format() != surface_.format() ||
        !source.rect().contains(from))
        return false;
    QRect target = QRect(at, from.size()).intersected(surface_.rect());
    if (clip.isValid())
        target = target.intersected(clip);
    if (target.isEmpty())
        return true;
    const auto rowBytes = static_cast<std::size_t>(target.width()) * 4;
    for (int y = target.top(); y <= target.bottom(); ++y) {
        const uchar* in = source.constScanLine(from.y() + (y - at.y())) +
                          static_cast<std::size_t>(from.x() + (target.x() - at.x())) * 4;
        std::memcpy(surface_.scanLine(y) + static_cast<std::size_t>(target.x()) * 4, in, rowBytes);
    }
    if (!ShowAtOnce(target))
        update(target);
    return true;
}

namespace {

// Paint events being handled on this thread: the backing store is Qt's then.
thread_local int t_paintEvents = 0;

// Whether a visible widget drawn above `widget` (one of its children, a
// sibling stacked over it or over one of its ancestors) covers part of
// `area` (window coordinates).
bool CoveredAbove(const QWidget* widget, const QRect& area) {
    for (const QObject* object : widget->children()) {
        const auto* child = qobject_cast<const QWidget*>(object);
        if (child && child->isVisible() && !child->isWindow() &&
            QRect(child->mapTo(widget->window(), QPoint(0, 0)), child->size()).intersects(area))
            return true;
    }
    for (const QWidget* w = widget; !w->isWindow(); w = w->parentWidget()) {
        const QWidget* parent = w->parentWidget();
        const QObjectList& siblings = parent->children();
        for (auto it = siblings.begin() + siblings.indexOf(const_cast<QWidget*>(w)) + 1;
             it != siblings.end(); ++it) {
            const auto* sibling = qobject_cast<const QWidget*>(*it);
            if (sibling && sibling->isVisible() && !sibling->isWindow() &&
                QRect(sibling->mapTo(widget->window(), QPoint(0, 0)), sibling->size())
                    .intersects(area))
                return true;
        }
    }
    return false;
}

} // namespace

bool PmWidget::ShowAtOnce(const QRect& area) {
    // Only a part that nothing covers and whose pixels are all opaque may
    // go to the window's backing store as it is; Qt's repaint does the rest.
    QWidget* top = window();
    QBackingStore* store = top ? top->backingStore() : nullptr;
    QWindow* shown = top ? top->windowHandle() : nullptr;
    if (t_paintEvents > 0 || !store || !shown || !shown->isExposed() || !isVisible() ||
        !updatesEnabled() || devicePixelRatio() != 1.0 || top->devicePixelRatio() != 1.0)
        return false;
    QRect inWindow(mapTo(top, area.topLeft()), area.size());
    for (const QWidget* w = this; !w->isWindow(); w = w->parentWidget())
        if (!QRect(w->parentWidget()->mapTo(top, QPoint(0, 0)), w->parentWidget()->size())
                 .contains(inWindow))
            return false;
    if (CoveredAbove(this, inWindow))
        return false;
    store->beginPaint(QRegion(inWindow));
    auto* image = dynamic_cast<QImage*>(store->paintDevice());
    bool copied = image &&
                  (image->format() == QImage::Format_RGB32 ||
                   image->format() == QImage::Format_ARGB32_Premultiplied) &&
                  image->rect().contains(inWindow);
    if (copied) {
        const auto rowBytes = static_cast<std::size_t>(area.width()) * 4;
        for (int y = 0; y < area.height(); ++y)
            std::memcpy(
                image->scanLine(inWindow.y() + y) + static_cast<std::size_t>(inWindow.x()) * 4,
                surface_.constScanLine(area.y() + y) + static_cast<std::size_t>(area.x()) * 4,
                rowBytes);
    }
    store->endPaint();
    if (copied && !PutPictureOnWindow(shown, *image, inWindow))
        store->flush(QRegion(inWindow), shown);
    return copied;
}

void PmWidget::paintEvent(QPaintEvent* event) {
    ++t_paintEvents;
    PaintNow();
    QPainter painter(this);
    painter.drawImage(event->rect(), surface_, event->rect());
    --t_paintEvents;
}

namespace {

// The window a mouse message goes to: the window under the pointer unless
// it answers WM_HITTEST with HT_TRANSPARENT, then its parent, and so on.
// Returns the window and the point in its coordinates.
HWND HitTarget(HWND hwnd, POINTL& point) {
    POINTL desktop = point;
    WinMapWindowPoints(hwnd, HWND_DESKTOP, &desktop, 1);
    HWND target = PointerTarget(hwnd, desktop);
    point = desktop;
    if (target)
        WinMapWindowPoints(HWND_DESKTOP, target, &point, 1);
    return target;
}

// The window holding the mouse capture, or NULLHANDLE.
std::atomic<HWND> g_capture{0};

HWND CaptureWindow() {
    HWND capture = g_capture.load();
    if (capture && !WinIsWindow(0, capture)) {
        g_capture.compare_exchange_strong(capture, 0);
        return 0;
    }
    return capture;
}

// The window a mouse message at the desktop point goes to (the capture
// window, else the one under the pointer) and the point in its space.
HWND MouseTarget(HWND hwnd, POINTL desktop, POINTL& point) {
    if (HWND capture = CaptureWindow()) {
        point = desktop;
        WinMapWindowPoints(HWND_DESKTOP, capture, &point, 1);
        return capture;
    }
    WinMapWindowPoints(HWND_DESKTOP, hwnd, &desktop, 1);
    point = desktop;
    return HitTarget(hwnd, point);
}

MPARAM PointParam(const POINTL& p) {
    return MPFROM2SHORT(static_cast<USHORT>(p.x), static_cast<USHORT>(p.y));
}

void SendMouse(PmWidget* widget, ULONG msg, QMouseEvent* event) {
    QPoint p = event->position().toPoint();
    POINTL point{p.x(), widget->height() - 1 - p.y()};
    POINTL desktop = point;
    WinMapWindowPoints(widget->Hwnd(), HWND_DESKTOP, &desktop, 1);
    NotePointer(desktop);
    NoteMessagePos(desktop);
    bool press = msg == WM_BUTTON1DOWN || msg == WM_BUTTON2DOWN || msg == WM_BUTTON3DOWN;
    if (!press && (FrameTrackingPointer(desktop, msg) || DragTrackingPointer(desktop, msg)))
        return;
    // Button 2 pressed and moved a few pixels: WM_BEGINDRAG, once; its
    // release then ends the drag with WM_ENDDRAG instead of a context menu.
    static POINTL dragStart;
    static bool dragArmed = false;
    static bool dragBegun = false;
    if (msg == WM_BUTTON2DOWN) {
        dragStart = desktop;
        dragArmed = true;
        dragBegun = false;
    } else if (msg == WM_BUTTON2UP || !(event->buttons() & Qt::RightButton)) {
        dragArmed = false;
    } else if (msg == WM_MOUSEMOVE && dragArmed &&
               std::abs(desktop.x - dragStart.x) + std::abs(desktop.y - dragStart.y) > 4) {
        dragArmed = false;
        dragBegun = true;
        POINTL start;
        HWND source = MouseTarget(widget->Hwnd(), dragStart, start);
        if (source)
            WinSendMsg(source, WM_BEGINDRAG, PointParam(start), MPFROMLONG(TRUE));
        return;
    }
    HWND target = MouseTarget(widget->Hwnd(), desktop, point);
    bool endDrag = msg == WM_BUTTON2UP && std::exchange(dragBegun, false);
    if (!target)
        return;
    MPARAM where = PointParam(point);
    WinSendMsg(target, msg, where, MPFROM2SHORT(HT_NORMAL, ShiftStates(event->modifiers())));
    if (msg == WM_BUTTON2UP && WinIsWindow(0, target))
        WinSendMsg(target, endDrag ? WM_ENDDRAG : WM_CONTEXTMENU, where,
                   endDrag ? MPFROMLONG(TRUE) : MPFROM2SHORT(FALSE, 0));
}

} // namespace

void PmWidget::mousePressEvent(QMouseEvent* event) {
    ButtonMessages m;
    // A press activates the window's frame first.
    WinSetActiveWindow(HWND_DESKTOP, hwnd_);
    if (ButtonMessagesOf(event->button(), m))
        SendMouse(this, m.down, event);
}

void PmWidget::mouseReleaseEvent(QMouseEvent* event) {
    ButtonMessages m;
    if (ButtonMessagesOf(event->button(), m))
        SendMouse(this, m.up, event);
}

void PmWidget::mouseDoubleClickEvent(QMouseEvent* event) {
    ButtonMessages m;
    if (ButtonMessagesOf(event->button(), m))
        SendMouse(this, m.doubleClick, event);
}

void PmWidget::mouseMoveEvent(QMouseEvent* event) {
    SendMouse(this, WM_MOUSEMOVE, event);
}

void PmWidget::wheelEvent(QWheelEvent* event) {
    // A notch of the wheel scrolls three lines, as WM_VSCROLL line steps.
    int notches = event->angleDelta().y() / 120;
    USHORT command = notches > 0 ? SB_LINEUP : SB_LINEDOWN;
    for (int i = 0; i < 3 * std::abs(notches); ++i)
        WinSendMsg(hwnd_, WM_VSCROLL, MPFROMSHORT(0), MPFROM2SHORT(0, command));
}

namespace {

// Sends WM_CHAR for a Qt key event; characters beyond ASCII go byte by byte
// as UTF-8, flagged KC_CHAR only.
void SendChar(HWND hwnd, QKeyEvent* event, bool up) {
    PmKey key = PmKeyFromQt(event->key());
    USHORT flags = ShiftStates(event->modifiers());
    POINTL pointer;
    WinQueryPointerPos(HWND_DESKTOP, &pointer);
    NoteMessagePos(pointer);
    if (up)
        flags |= KC_KEYUP;
    if (event->isAutoRepeat())
        flags |= KC_PREVDOWN;
    if (key.scanCode)
        flags |= KC_SCANCODE;
    if (key.virtualKey)
        flags |= KC_VIRTUALKEY;
    std::string text = QStringToText(event->text());
    USHORT character = 0;
    if (text.size() == 1 && static_cast<unsigned char>(text[0]) >= 0x20 && text[0] != 0x7F) {
        character = static_cast<unsigned char>(text[0]);
        flags |= KC_CHAR;
    } else if (key.virtualKey == VK_SPACE) {
        character = ' ';
        flags |= KC_CHAR;
    } else if (!key.virtualKey && event->key() > 0x20 && event->key() < 0x7F) {
        // Ctrl or Alt with a character key: the character, without KC_CHAR.
        character = static_cast<USHORT>(std::tolower(event->key()));
    }
    MPARAM mp1 = MPFROMSH2CH(flags, 1, key.scanCode);
    if (text.size() > 1 && !up) {
        for (char byte : text)
            WinSendMsg(hwnd, WM_CHAR, MPFROMSH2CH(KC_CHAR, 1, 0),
                       MPFROM2SHORT(static_cast<unsigned char>(byte), 0));
        return;
    }
    if (!up && DragTrackingKey(key.virtualKey))
        return;
    MPARAM mp2 = MPFROM2SHORT(character, key.virtualKey);
    if (!up && TranslateKeyForFocus(hwnd, mp1, mp2))
        return;
    WinSendMsg(hwnd, WM_CHAR, mp1, mp2);
}

// Keys go to the layer's focus window, which Qt's focus follows.
HWND KeyTarget(HWND self) {
    HWND focus = WinQueryFocus(HWND_DESKTOP);
    return focus ? focus : self;
}

} // namespace

void PmWidget::keyPressEvent(QKeyEvent* event) {
    SendChar(KeyTarget(hwnd_), event, false);
}

void PmWidget::keyReleaseEvent(QKeyEvent* event) {
    SendChar(KeyTarget(hwnd_), event, true);
}

void PmWidget::dragEnterEvent(QDragEnterEvent* event) {
    DragEnterOrMove(this, event, true);
}

void PmWidget::dragMoveEvent(QDragMoveEvent* event) {
    DragEnterOrMove(this, event, false);
}

void PmWidget::dragLeaveEvent(QDragLeaveEvent*) {
    DragLeave();
}

void PmWidget::dropEvent(QDropEvent* event) {
    DragDrop(this, event);
}

void PmWidget::Place(const QRect& rect) {
    placing_ = true;
    setGeometry(rect);
    placing_ = false;
}

void PmWidget::PlaceState(const QString& title, bool visible, bool minimized) {
    placing_ = true;
    if (isWindow()) {
        setWindowTitle(title);
        if (visible && minimized)
            showMinimized();
        else if (visible && isMinimized())
            showNormal();
        else
            setVisible(visible);
    } else {
        setVisible(visible);
    }
    placing_ = false;
}

namespace {

// A top-level window the window manager moved, sized, minimized or
// restored: the window record follows, and the window hears of it as from
// WinSetWindowPos.
void TakeGeometryFromQt(PmWidget* widget) {
    HWND hwnd = widget->Hwnd();
    QRect g = widget->geometry();
    LONG cx = 0, cy = 0;
    DesktopSize(cx, cy);
    SWP change[2];
    {
        std::lock_guard guard(Pm().lock);
        Window* w = FindWindow(hwnd);
        if (!w || w->parent != HWND_DESKTOP)
            return;
        LONG x = g.x(), y = cy - (g.y() + g.height());
        ULONG minimized = widget->isMinimized() ? WS_MINIMIZED : 0;
        ULONG done = 0;
        if (x != w->x || y != w->y)
            done |= SWP_MOVE;
        if (!minimized && (g.width() != w->cx || g.height() != w->cy))
            done |= SWP_SIZE;
        if ((w->style & WS_MINIMIZED) != minimized)
            done |= minimized ? SWP_MINIMIZE : SWP_RESTORE;
        if (!done)
            return;
        change[1].x = w->x;
        change[1].y = w->y;
        change[1].cx = w->cx;
        change[1].cy = w->cy;
        change[1].hwnd = hwnd;
        w->x = x;
        w->y = y;
        if (!minimized) {
            w->cx = g.width();
            w->cy = g.height();
        }
        w->style = (w->style & ~WS_MINIMIZED) | minimized;
        change[0] = change[1];
        change[0].fl = done;
        change[0].x = w->x;
        change[0].y = w->y;
        change[0].cx = w->cx;
        change[0].cy = w->cy;
    }
    if (change[0].fl & SWP_SIZE)
        widget->EnsureSurface(change[0].cx, change[0].cy);
    WinSendMsg(hwnd, WM_WINDOWPOSCHANGED, change, nullptr);
}

} // namespace

void PmWidget::moveEvent(QMoveEvent*) {
    if (!placing_ && isWindow())
        TakeGeometryFromQt(this);
}

void PmWidget::resizeEvent(QResizeEvent*) {
    if (!placing_ && isWindow())
        TakeGeometryFromQt(this);
}

void PmWidget::changeEvent(QEvent* event) {
    if (event->type() == QEvent::WindowStateChange && !placing_ && isWindow())
        TakeGeometryFromQt(this);
    QWidget::changeEvent(event);
}

void PmWidget::closeEvent(QCloseEvent* event) {
    // The window manager asks; the window's procedure decides.
    event->ignore();
    WinPostMsg(hwnd_, WM_CLOSE, nullptr, nullptr);
}

PmWidget* WidgetOf(HWND hwnd) {
    std::lock_guard guard(Pm().lock);
    Window* w = FindWindow(hwnd);
    if (!w || !w->widget || w->thread != Self())
        return nullptr;
    return static_cast<PmWidget*>(w->widget);
}

namespace {
std::mutex g_pointerLock;
POINTL g_pointer;
} // namespace

void NotePointer(const POINTL& desktop) {
    std::lock_guard guard(g_pointerLock);
    g_pointer = desktop;
}

BOOL WinQueryPointerPos(HWND, PPOINTL point) {
    if (!point)
        return FALSE;
    std::lock_guard guard(g_pointerLock);
    *point = g_pointer;
    return TRUE;
}

namespace {
std::atomic<LONG> g_screenCx{1024};
std::atomic<LONG> g_screenCy{768};
} // namespace

BOOL WinSetCapture(HWND, HWND hwnd) {
    if (hwnd && !WinIsWindow(0, hwnd))
        return FALSE;
    g_capture = hwnd;
    // The window system sends pointer events outside Tarvine's windows
    // only to a window that grabs the pointer.
    if (QtAvailable() && Self()->qtThread) {
        if (QWidget* grabber = QWidget::mouseGrabber())
            grabber->releaseMouse();
        if (PmWidget* widget = hwnd ? WidgetOf(hwnd) : nullptr; widget && widget->isVisible())
            widget->grabMouse();
    }
    return TRUE;
}

HWND WinQueryCapture(HWND) {
    return CaptureWindow();
}

void DesktopSize(LONG& cx, LONG& cy) {
    // Qt's screens are the Qt thread's; other threads read the last size seen.
    if (QtAvailable() && Self()->qtThread)
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            g_screenCx = screen->geometry().width();
            g_screenCy = screen->geometry().height();
        }
    cx = g_screenCx;
    cy = g_screenCy;
}

namespace {

// Menus stand above everything and take no activation; other top-level
// windows are frameless windows whose frame the layer draws. An owned one
// (a dialog, a message box) is a dialog to the window manager, so that its
// transient mark keeps it off the task bar and above its owner.
Qt::WindowFlags TopLevelFlags(const Window& w) {
    if (w.windowClass->name == WC_MENU)
        return Qt::ToolTip | Qt::FramelessWindowHint;
    if (w.owner)
        return Qt::Dialog | Qt::FramelessWindowHint;
    return Qt::Window | Qt::FramelessWindowHint;
}

// The top-level window that holds hwnd (hwnd itself for a top-level one).
HWND TopLevelHolding(HWND hwnd) {
    Window* w = FindWindow(hwnd);
    while (w && w->parent != HWND_DESKTOP) {
        Window* parent = FindWindow(w->parent);
        if (!parent)
            return 0;
        w = parent;
    }
    return w ? w->hwnd : 0;
}

} // namespace

void AttachWidget(HWND hwnd) {
    const auto& self = Self();
    if (!self->qtThread || !QtAvailable())
        return;
    {
        std::lock_guard guard(Pm().lock);
        Window* w = FindWindow(hwnd);
        if (!w || w->parent == HWND_OBJECT)
            return;
        LONG parentHeight = 0;
        QWidget* parentWidget = ParentWidgetOf(*w, parentHeight);
        if (w->parent != HWND_DESKTOP && !parentWidget)
            return;
        auto* widget = new PmWidget(hwnd, parentWidget);
        if (!parentWidget)
            widget->setWindowFlags(TopLevelFlags(*w));
        w->widget = widget;
    }
    SyncTransientParent(hwnd);
    SyncWidget(hwnd);
    RestackWidget(hwnd);
}

void DetachWidget(Window& gone) {
    QWidget* widget = std::exchange(gone.widget, nullptr);
    delete widget;
}

namespace {

// Whether the window stands on a widget of another thread; its widget work
// then runs on that thread.
bool WidgetElsewhere(HWND hwnd) {
    std::lock_guard guard(Pm().lock);
    Window* w = FindWindow(hwnd);
    return w && w->widget && w->thread != Self();
}

template <void (*F)(HWND)> MRESULT WidgetTask(void* context) {
    F(*static_cast<HWND*>(context));
    return nullptr;
}

} // namespace

void SyncTransientParent(HWND hwnd) {
    if (WidgetElsewhere(hwnd)) {
        RunOnWindowThread(hwnd, WidgetTask<SyncTransientParent>, &hwnd);
        return;
    }
    QWidget* widget = nullptr;
    QWidget* ownerWidget = nullptr;
    Qt::WindowFlags flags;
    {
        std::lock_guard guard(Pm().lock);
        Window* w = FindWindow(hwnd);
        if (!w || !w->widget || w->thread != Self() || w->parent != HWND_DESKTOP ||
            w->windowClass->name == WC_MENU)
            return;
        widget = w->widget;
        flags = TopLevelFlags(*w);
        if (Window* owner = FindWindow(TopLevelHolding(w->owner)))
            if (owner->widget && owner->thread == Self() && owner->widget != widget)
                ownerWidget = owner->widget->window();
    }
    if (widget->windowFlags() != flags)
        widget->setWindowFlags(flags);
    // The transient mark names the owner's native window, made if need be
    // (the player bar is still hidden when the engine dialog asks).
    if (ownerWidget)
        ownerWidget->winId();
    widget->winId();
    if (QWindow* window = widget->windowHandle())
        window->setTransientParent(ownerWidget ? ownerWidget->windowHandle() : nullptr);
}

void RestackWidget(HWND hwnd) {
    if (WidgetElsewhere(hwnd)) {
        RunOnWindowThread(hwnd, WidgetTask<RestackWidget>, &hwnd);
        return;
    }
    QWidget* widget = nullptr;
    QWidget* above = nullptr;
    {
        std::lock_guard guard(Pm().lock);
        Window* w = FindWindow(hwnd);
        if (!w || !w->widget || w->thread != Self() || w->parent == HWND_DESKTOP)
            return;
        widget = w->widget;
        std::vector<HWND>* siblings = ChildListOf(w->parent);
        if (!siblings)
            return;
        auto it = std::find(siblings->begin(), siblings->end(), hwnd);
        while (it != siblings->begin() && !above) {
            Window* sibling = FindWindow(*--it);
            if (sibling && sibling->widget &&
                sibling->widget->parentWidget() == widget->parentWidget())
                above = sibling->widget;
        }
    }
    if (above)
        widget->stackUnder(above);
    else
        widget->raise();
}

void SyncWidget(HWND hwnd) {
    if (WidgetElsewhere(hwnd)) {
        RunOnWindowThread(hwnd, WidgetTask<SyncWidget>, &hwnd);
        return;
    }
    PmWidget* widget = nullptr;
    std::vector<HWND> children;
    QRect rect;
    bool visible = false;
    bool enabled = false;
    bool minimized = false;
    QString title;
    {
        std::lock_guard guard(Pm().lock);
        Window* w = FindWindow(hwnd);
        if (!w || !w->widget || w->thread != Self())
            return;
        LONG parentHeight = 0;
        ParentWidgetOf(*w, parentHeight);
        widget = static_cast<PmWidget*>(w->widget);
        rect = QRect(w->x, parentHeight - (w->y + w->cy), w->cx, w->cy);
        visible = (w->style & WS_VISIBLE) != 0;
        enabled = !(w->style & WS_DISABLED);
        minimized = (w->style & WS_MINIMIZED) != 0;
        title = TextToQString(w->text);
        children = w->children;
    }
    if (std::string switchTitle; widget->isWindow() && SwitchTitleOf(hwnd, switchTitle))
        title = TextToQString(switchTitle);
    // Qt places children from the top: a new height moves them all.
    bool heightChanged = widget->height() != rect.height();
    widget->EnsureSurface(rect.width(), rect.height());
    widget->Place(rect);
    widget->setEnabled(enabled);
    if (heightChanged)
        for (HWND child : children)
            SyncWidget(child);
    widget->PlaceState(title, visible, minimized);
}

void ReparentWidget(HWND hwnd) {
    if (WidgetElsewhere(hwnd)) {
        RunOnWindowThread(hwnd, WidgetTask<ReparentWidget>, &hwnd);
        return;
    }
    QWidget* widget = nullptr;
    QWidget* parentWidget = nullptr;
    Qt::WindowFlags flags;
    bool attach = false;
    {
        std::lock_guard guard(Pm().lock);
        Window* w = FindWindow(hwnd);
        if (!w || w->thread != Self())
            return;
        if (!w->widget) {
            attach = true;
        } else {
            LONG parentHeight = 0;
            parentWidget = ParentWidgetOf(*w, parentHeight);
            widget = w->widget;
            flags = TopLevelFlags(*w);
        }
    }
    if (attach) {
        // An object window put on the desktop (a pop-up menu) gets its widget now.
        AttachWidget(hwnd);
        return;
    }
    widget->setParent(parentWidget);
    if (!parentWidget) {
        widget->setWindowFlags(flags);
        SyncTransientParent(hwnd);
    }
    SyncWidget(hwnd);
}

void RepaintWidget(HWND hwnd) {
    if (WidgetElsewhere(hwnd)) {
        RunOnWindowThread(hwnd, WidgetTask<RepaintWidget>, &hwnd);
        return;
    }
    if (PmWidget* widget = WidgetOf(hwnd))
        widget->Invalidate(widget->rect());
}
