// The test desktop: finding, reading, input through Qt's window-system
// interface (where a platform plugin delivers it), pictures of what was last
// flushed to the screen, the clock and the logs.
#include "platform/pm/testdesk.h"

#include "platform/dos/clock.h"
#include "platform/pm/keys.h"
#include "platform/pm/pm_internal.h"
#include "platform/pm/pmwidget.h"
#include "platform/pm/texts.h"
#include "platform/pm/widgets.h"

#include <QApplication>
#include <QFile>
#include <QMimeData>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QStyleHints>
#include <QUrl>
#include <QWindow>
#include <qpa/qplatformdrag.h>
#include <qpa/qwindowsysteminterface.h>

namespace {

using Sync = QWindowSystemInterface::SynchronousDelivery;

void Collect(HWND parent, PCSZ className, ULONG id, std::vector<HWND>& out) {
    std::vector<HWND>* children = ChildListOf(parent);
    if (!children)
        return;
    for (HWND child : *children) {
        Window* w = FindWindow(child);
        if (!w)
            continue;
        if ((!className || w->windowClass->name == className) && (!id || w->id == id))
            out.push_back(child);
        Collect(child, className, id, out);
    }
}

// Desktop points in PM coordinates and Qt's global ones.
QPoint GlobalOf(POINTL desktop) {
    LONG cx = 0, cy = 0;
    DesktopSize(cx, cy);
    return QPoint(desktop.x, cy - 1 - desktop.y);
}

bool DesktopPointOf(HWND hwnd, LONG x, LONG y, POINTL& desktop) {
    desktop = POINTL{x, y};
    return WidgetOf(hwnd) && WinMapWindowPoints(hwnd, HWND_DESKTOP, &desktop, 1);
}

QWindow* QtWindowOf(HWND topLevel) {
    PmWidget* widget = WidgetOf(topLevel);
    return widget && widget->isWindow() ? widget->windowHandle() : nullptr;
}

// The window a window system finds under the pointer: the topmost shown
// top-level window at the point, in the layer's stacking order.
QWindow* WindowAt(POINTL desktop) {
    HWND top = WinWindowFromPoint(HWND_DESKTOP, &desktop, FALSE);
    QWindow* window = top ? QtWindowOf(top) : nullptr;
    return window && window->isVisible() ? window : nullptr;
}

// What the pointer does across calls, as the X server keeps it: the window
// that took the first press gets every event until the last button is up
// (the implicit grab); enter and leave follow the window under the pointer.
struct PointerState {
    QPointer<QWindow> grab;
    QPointer<QWindow> inside;
    Qt::MouseButtons held;
    QPoint global;
    ulong time{1000};
};
PointerState g_pointer;

Qt::MouseButton QtButton(int button) {
    switch (button) {
    case 1: return Qt::LeftButton;
    case 2: return Qt::RightButton;
    case 3: return Qt::MiddleButton;
    default: return Qt::NoButton;
    }
}

// Events wait in Qt's window-system queue only when a platform queued them
// (activation, exposure); they come before the next input, as they would.
void FlushWindowSystem() {
    QWindowSystemInterface::flushWindowSystemEvents(QEventLoop::ExcludeUserInputEvents);
}

void EnterWindow(QWindow* window, const QPoint& global) {
    if (window == g_pointer.inside)
        return;
    if (QWindow* left = g_pointer.inside)
        QWindowSystemInterface::handleLeaveEvent<Sync>(left);
    g_pointer.inside = window;
    if (window)
        QWindowSystemInterface::handleEnterEvent<Sync>(window, window->mapFromGlobal(global),
                                                       global);
}

enum class Click { Separate, Second };

// One pointer event at a point of hwnd. A press that is not the second of a
// double click comes later than the double-click time after the one before.
bool SendMouse(HWND hwnd, QEvent::Type type, LONG x, LONG y, int button,
               Click click = Click::Separate) {
    POINTL desktop;
    if (!DesktopPointOf(hwnd, x, y, desktop))
        return false;
    FlushWindowSystem();
    QPoint global = GlobalOf(desktop);
    g_pointer.global = global;
    QWindow* under = WindowAt(desktop);
    QWindow* window = g_pointer.held ? g_pointer.grab.data() : under;
    // A pointer grab takes every event, wherever the pointer is.
    if (QWidget* grabber = QWidget::mouseGrabber())
        window = grabber->window()->windowHandle();
    if (!g_pointer.held)
        EnterWindow(under, global);
    if (!window)
        return type != QEvent::MouseButtonPress; // a press on no window of ours
    Qt::MouseButton changed = type == QEvent::MouseMove ? Qt::NoButton : QtButton(button);
    Qt::MouseButtons state = g_pointer.held;
    if (type == QEvent::MouseButtonPress)
        state |= changed;
    else if (type == QEvent::MouseButtonRelease)
        state &= ~Qt::MouseButtons(changed);
    int interval = QGuiApplication::styleHints()->mouseDoubleClickInterval();
    g_pointer.time +=
        type == QEvent::MouseButtonPress && click == Click::Separate ? interval + 100 : 5;
    if (type == QEvent::MouseButtonPress && !g_pointer.held)
        g_pointer.grab = window;
    g_pointer.held = state;
    QPointer<QWindow> target = window;
    QWindowSystemInterface::handleMouseEvent<Sync>(window, g_pointer.time,
                                                   window->mapFromGlobal(global), global, state,
                                                   changed, type, Qt::NoModifier);
    if (!g_pointer.held) {
        g_pointer.grab = nullptr;
        // After the grab the pointer is in whatever window lies under it now.
        if (target)
            EnterWindow(WindowAt(desktop), global);
    }
    return true;
}

// Releases the button at hwnd's point, or where the pointer is when the
// press closed hwnd.
void ReleaseAt(HWND hwnd, LONG x, LONG y, int button) {
    if (WinIsWindow(0, hwnd)) {
        SendMouse(hwnd, QEvent::MouseButtonRelease, x, y, button);
        return;
    }
    QPointer<QWindow> window = g_pointer.grab;
    Qt::MouseButton changed = QtButton(button);
    g_pointer.held &= ~Qt::MouseButtons(changed);
    if (!g_pointer.held)
        g_pointer.grab = nullptr;
    if (!window)
        return;
    g_pointer.time += 5;
    QPoint global = g_pointer.global;
    QWindowSystemInterface::handleMouseEvent<Sync>(
        window, g_pointer.time, window->mapFromGlobal(global), global, g_pointer.held, changed,
        QEvent::MouseButtonRelease, Qt::NoModifier);
}

Qt::KeyboardModifiers QtModifiers(USHORT states) {
    Qt::KeyboardModifiers m;
    if (states & KC_SHIFT)
        m |= Qt::ShiftModifier;
    if (states & KC_CTRL)
        m |= Qt::ControlModifier;
    if (states & KC_ALT)
        m |= Qt::AltModifier;
    return m;
}

// The window keys go to: the one the window system gave the focus.
QWindow* KeyWindow(HWND hwnd) {
    FlushWindowSystem();
    if (QWindow* focus = QGuiApplication::focusWindow())
        return focus;
    // A platform without activation (a bare X server) sends keys to the
    // window under the pointer; the test has none, so hwnd's window.
    PmWidget* widget = hwnd ? WidgetOf(hwnd) : nullptr;
    return widget ? widget->window()->windowHandle() : nullptr;
}

bool SendKey(HWND hwnd, int qtKey, Qt::KeyboardModifiers modifiers, const QString& text) {
    if (hwnd) {
        if (!WidgetOf(hwnd))
            return false;
        // The user gives the window the focus before typing into it.
        if (WinQueryFocus(HWND_DESKTOP) != hwnd)
            WinSetFocus(HWND_DESKTOP, hwnd);
    }
    QWindow* window = KeyWindow(hwnd);
    if (!window)
        return false;
    QWindowSystemInterface::handleKeyEvent<Sync>(window, QEvent::KeyPress, qtKey, modifiers, text);
    // The release goes where the focus is now.
    if (QWindow* now = KeyWindow(WinIsWindow(0, hwnd) ? hwnd : NULLHANDLE))
        QWindowSystemInterface::handleKeyEvent<Sync>(now, QEvent::KeyRelease, qtKey, modifiers,
                                                     text);
    return true;
}

// What the screen shows in an area of the desktop (Qt's global
// coordinates): every shown top-level window's picture as last flushed,
// bottom first; places no window covers stay transparent. Events the
// toolkit has posted and paints that wait for the next frame are made
// first, as a display would have them by the time anyone looks.
QImage ScreenPicture(const QRect& area) {
    FlushWindowSystem();
    QCoreApplication::sendPostedEvents();
    QImage screen(area.size(), QImage::Format_ARGB32);
    screen.fill(Qt::transparent);
    std::vector<HWND> tops;
    {
        std::lock_guard guard(Pm().lock);
        if (std::vector<HWND>* children = ChildListOf(HWND_DESKTOP))
            tops.assign(children->rbegin(), children->rend());
    }
    QPainter painter(&screen);
    for (HWND top : tops) {
        PmWidget* widget = WidgetOf(top);
        if (!widget || !widget->isWindow() || !widget->isVisible() || !widget->windowHandle())
            continue;
        QRect part = widget->geometry() & area;
        QScreen* shown = widget->windowHandle()->screen();
        if (part.isEmpty() || !shown)
            continue;
        QPoint inWindow = part.topLeft() - widget->geometry().topLeft();
        QPixmap flushed = shown->grabWindow(widget->winId(), inWindow.x(), inWindow.y(),
                                            part.width(), part.height());
        if (!flushed.isNull())
            painter.drawPixmap(part.topLeft() - area.topLeft(), flushed);
    }
    return screen;
}

// The desktop area a rectangle of hwnd covers, x and y counted from the
// window's lower left corner.
bool AreaOf(HWND hwnd, LONG x, LONG y, LONG cx, LONG cy, QRect& area) {
    POINTL origin{x, y + cy - 1};
    if (!WidgetOf(hwnd) || !WinMapWindowPoints(hwnd, HWND_DESKTOP, &origin, 1))
        return false;
    area = QRect(GlobalOf(origin), QSize(cx, cy));
    return true;
}

// The part of the screen the window covers.
QImage WindowPicture(HWND hwnd) {
    SWP swp;
    QRect area;
    if (!WinQueryWindowPos(hwnd, &swp) || !AreaOf(hwnd, 0, 0, swp.cx, swp.cy, area))
        return QImage();
    return ScreenPicture(area);
}

} // namespace

std::vector<HWND> TestFindWindows(PCSZ className, ULONG id, HWND under) {
    std::vector<HWND> found;
    std::lock_guard guard(Pm().lock);
    Collect(under, className, id, found);
    return found;
}

HWND TestFindWindow(ULONG id, PCSZ className, HWND under) {
    std::vector<HWND> found = TestFindWindows(className, id, under);
    return found.empty() ? NULLHANDLE : found.front();
}

HWND TestFindWindowByText(std::string_view text, PCSZ className, HWND under) {
    for (HWND hwnd : TestFindWindows(className, 0, under))
        if (TestWindowText(hwnd) == text)
            return hwnd;
    return NULLHANDLE;
}

std::string TestWindowText(HWND hwnd) {
    LONG length = WinQueryWindowTextLength(hwnd);
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    LONG got = WinQueryWindowText(hwnd, length + 1, text.data());
    text.resize(static_cast<std::size_t>(got));
    return text;
}

std::string TestClassName(HWND hwnd) {
    char name[256];
    LONG n = WinQueryClassName(hwnd, sizeof name, name);
    return std::string(name, static_cast<std::size_t>(n));
}

LONG TestWindowPixel(HWND hwnd, LONG x, LONG y) {
    SWP swp;
    QRect area;
    if (!WinQueryWindowPos(hwnd, &swp) || x < 0 || x >= swp.cx || y < 0 || y >= swp.cy ||
        !AreaOf(hwnd, x, y, 1, 1, area))
        return -1;
    QRgb pixel = ScreenPicture(area).pixel(0, 0);
    if (qAlpha(pixel) == 0)
        return -1;
    return static_cast<LONG>(pixel & 0xFFFFFF);
}

std::vector<LONG> TestWindowPixels(HWND hwnd) {
    QImage picture = WindowPicture(hwnd);
    std::vector<LONG> pixels;
    pixels.reserve(static_cast<std::size_t>(picture.width()) * picture.height());
    for (int row = 0; row < picture.height(); ++row)
        for (int x = 0; x < picture.width(); ++x) {
            QRgb pixel = picture.pixel(x, row);
            pixels.push_back(qAlpha(pixel) == 0 ? -1 : static_cast<LONG>(pixel & 0xFFFFFF));
        }
    return pixels;
}

bool TestSaveWindowPng(HWND hwnd, const std::string& linuxPath) {
    QImage picture = WindowPicture(hwnd);
    return !picture.isNull() && picture.save(QString::fromStdString(linuxPath), "PNG");
}

bool TestMoveByWindowManager(HWND hwnd, LONG x, LONG y, LONG cx, LONG cy) {
    QWindow* window = QtWindowOf(hwnd);
    if (!window)
        return false;
    LONG desktopCx = 0, desktopCy = 0;
    DesktopSize(desktopCx, desktopCy);
    FlushWindowSystem();
    QWindowSystemInterface::handleGeometryChange<Sync>(window,
                                                       QRect(x, desktopCy - (y + cy), cx, cy));
    return true;
}

bool TestMouseMove(HWND hwnd, LONG x, LONG y, int) {
    return SendMouse(hwnd, QEvent::MouseMove, x, y, 0);
}

bool TestMouseDown(HWND hwnd, LONG x, LONG y, int button) {
    return SendMouse(hwnd, QEvent::MouseButtonPress, x, y, button);
}

bool TestMouseUp(HWND hwnd, LONG x, LONG y, int button) {
    return SendMouse(hwnd, QEvent::MouseButtonRelease, x, y, button);
}

bool TestClick(HWND hwnd, LONG x, LONG y, int button) {
    // The user moves there first, then presses and releases without moving.
    SendMouse(hwnd, QEvent::MouseMove, x, y, 0);
    if (!SendMouse(hwnd, QEvent::MouseButtonPress, x, y, button))
        return false;
    ReleaseAt(hwnd, x, y, button);
    return true;
}

bool TestDoubleClick(HWND hwnd, LONG x, LONG y, int button) {
    if (!TestClick(hwnd, x, y, button))
        return false;
    if (WinIsWindow(0, hwnd) &&
        SendMouse(hwnd, QEvent::MouseButtonPress, x, y, button, Click::Second))
        ReleaseAt(hwnd, x, y, button);
    return true;
}

bool TestWheel(HWND hwnd, LONG x, LONG y, int notches) {
    POINTL desktop;
    if (!DesktopPointOf(hwnd, x, y, desktop))
        return false;
    FlushWindowSystem();
    QWindow* window = WindowAt(desktop);
    if (!window)
        return false;
    QPoint global = GlobalOf(desktop);
    EnterWindow(window, global);
    g_pointer.time += 5;
    QWindowSystemInterface::handleWheelEvent(window, g_pointer.time, window->mapFromGlobal(global),
                                             global, QPoint(), QPoint(0, 120 * notches));
    QWindowSystemInterface::flushWindowSystemEvents();
    return true;
}

bool TestDropFiles(HWND hwnd, LONG x, LONG y, const std::vector<std::string>& linuxPaths) {
    POINTL desktop;
    if (!DesktopPointOf(hwnd, x, y, desktop))
        return false;
    FlushWindowSystem();
    QWindow* window = WindowAt(desktop);
    if (!window)
        return false;
    QMimeData mime;
    QList<QUrl> urls;
    for (const std::string& path : linuxPaths)
        urls.append(QUrl::fromLocalFile(QFile::decodeName(path.c_str())));
    mime.setUrls(urls);
    QPoint at = window->mapFromGlobal(GlobalOf(desktop));
    Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
    QPointer<QWindow> target = window;
    QPlatformDragQtResponse over =
        QWindowSystemInterface::handleDrag(window, &mime, at, actions, Qt::LeftButton, {});
    if (!target)
        return false;
    if (!over.isAccepted()) {
        // The user gives up where the window refuses: the pointer leaves.
        QWindowSystemInterface::handleDrag(window, nullptr, QPoint(), Qt::IgnoreAction, {}, {});
        return false;
    }
    return QWindowSystemInterface::handleDrop(window, &mime, at, actions, Qt::LeftButton, {})
        .isAccepted();
}

HWND TestDragAndDrop(HWND from, LONG x1, LONG y1, HWND to, LONG x2, LONG y2) {
    POINTL target{x2, y2};
    if (!WinMapWindowPoints(to, HWND_DESKTOP, &target, 1))
        return NULLHANDLE;
    SetDragScript({target});
    SendMouse(from, QEvent::MouseMove, x1, y1, 0);
    if (SendMouse(from, QEvent::MouseButtonPress, x1, y1, 2)) {
        SendMouse(from, QEvent::MouseMove, x1 + 8, y1, 2);
        ReleaseAt(from, x1 + 8, y1, 2);
    }
    SetDragScript({});
    return TakeLastDropTarget();
}

bool TestDrag(HWND hwnd, LONG x1, LONG y1, LONG x2, LONG y2, int button) {
    POINTL from{x1, y1}, to{x2, y2};
    if (!WinMapWindowPoints(hwnd, HWND_DESKTOP, &from, 1) ||
        !WinMapWindowPoints(hwnd, HWND_DESKTOP, &to, 1))
        return false;
    // Each event is given at the pointer's desktop place, in hwnd's space now
    // (the window may move under the pointer).
    auto at = [&](QEvent::Type type, POINTL desktop) {
        POINTL local = desktop;
        WinMapWindowPoints(HWND_DESKTOP, hwnd, &local, 1);
        return SendMouse(hwnd, type, local.x, local.y, button);
    };
    at(QEvent::MouseMove, from);
    if (!at(QEvent::MouseButtonPress, from))
        return false;
    constexpr int kSteps = 4;
    for (int i = 1; i <= kSteps && WinIsWindow(0, hwnd); ++i)
        at(QEvent::MouseMove,
           POINTL{from.x + (to.x - from.x) * i / kSteps, from.y + (to.y - from.y) * i / kSteps});
    POINTL local = to;
    WinMapWindowPoints(HWND_DESKTOP, hwnd, &local, 1);
    ReleaseAt(hwnd, local.x, local.y, button);
    return true;
}

bool TestPressKey(HWND hwnd, USHORT virtualKey, USHORT shiftStates) {
    QString text;
    if (virtualKey == VK_SPACE)
        text = " ";
    else if (virtualKey == VK_NEWLINE || virtualKey == VK_ENTER)
        text = "\r";
    else if (virtualKey == VK_TAB && !(shiftStates & KC_SHIFT))
        text = "\t";
    else if (virtualKey == VK_ESC)
        text = QString(QChar(0x1B));
    else if (virtualKey == VK_BACKSPACE)
        text = QString(QChar(0x08));
    return SendKey(hwnd, QtKeyFromPm(virtualKey, 0), QtModifiers(shiftStates), text);
}

bool TestType(HWND hwnd, std::string_view text) {
    QString all = TextToQString(text);
    for (QChar c : all) {
        int key = c.unicode() < 0x80 ? QtKeyFromPm(0, static_cast<char>(c.unicode())) : 0;
        if (c == ' ')
            key = Qt::Key_Space;
        if (!SendKey(hwnd, key, c.isUpper() ? Qt::ShiftModifier : Qt::NoModifier, QString(c)))
            return false;
    }
    return true;
}

void TestPump() {
    HAB hab = WinQueryAnchorBlock(NULLHANDLE);
    for (int round = 0; round < 3; ++round) {
        QMSG qmsg;
        bool any = false;
        // WM_QUIT stays in the queue, for the test to see the loop would end.
        while (WinPeekMsg(hab, &qmsg, NULLHANDLE, 0, 0, PM_NOREMOVE) && qmsg.msg != WM_QUIT) {
            WinPeekMsg(hab, &qmsg, NULLHANDLE, 0, 0, PM_REMOVE);
            any = true;
            WinDispatchMsg(hab, &qmsg);
        }
        if (QtAvailable())
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (!any && round > 0)
            break;
    }
}

void TestEndSession() {
    EndSession();
}

bool TestQuitPosted() {
    QMSG qmsg;
    return WinPeekMsg(WinQueryAnchorBlock(NULLHANDLE), &qmsg, NULLHANDLE, WM_QUIT, WM_QUIT,
                      PM_NOREMOVE);
}

void TestStepClock(ULONG milliseconds) {
    ClockAdvance(milliseconds);
    TestPump();
}
