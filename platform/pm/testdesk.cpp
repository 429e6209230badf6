// The test desktop: finding, reading, input through Qt's event path,
// pictures of windows, the clock and the logs.
#include "platform/pm/testdesk.h"

#include "platform/dos/clock.h"
#include "platform/pm/keys.h"
#include "platform/pm/pm_internal.h"
#include "platform/pm/pmwidget.h"
#include "platform/pm/texts.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDropEvent>
#include <QFile>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>

namespace {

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

// What the window shows: its image with its visible children drawn over.
QImage Compose(HWND hwnd) {
    PmWidget* widget = WidgetOf(hwnd);
    if (!widget)
        return QImage();
    widget->PaintNow();
    QImage picture = widget->Surface().copy();
    std::vector<std::pair<HWND, QPoint>> children;
    {
        std::lock_guard guard(Pm().lock);
        Window* w = FindWindow(hwnd);
        if (!w)
            return QImage();
        // Bottom first, so the topmost child is drawn last.
        for (auto it = w->children.rbegin(); it != w->children.rend(); ++it)
            if (Window* c = FindWindow(*it); c && (c->style & WS_VISIBLE))
                children.emplace_back(*it, QPoint(c->x, w->cy - (c->y + c->cy)));
    }
    QPainter painter(&picture);
    for (const auto& [child, at] : children) {
        QImage part = Compose(child);
        if (part.isNull())
            continue;
        // A masked widget (a closed drop-down box) shows only its mask.
        PmWidget* shown = WidgetOf(child);
        painter.save();
        if (shown && !shown->mask().isEmpty())
            painter.setClipRegion(shown->mask().translated(at));
        painter.drawImage(at, part);
        painter.restore();
    }
    return picture;
}

Qt::MouseButton QtButton(int button) {
    switch (button) {
    case 2: return Qt::RightButton;
    case 3: return Qt::MiddleButton;
    default: return Qt::LeftButton;
    }
}

bool SendMouse(HWND hwnd, QEvent::Type type, LONG x, LONG y, int button) {
    PmWidget* widget = WidgetOf(hwnd);
    if (!widget)
        return false;
    QPointF local(x, widget->height() - 1 - y);
    // A move carries the button held during a drag (button 0: none).
    Qt::MouseButton b = type == QEvent::MouseMove || button == 0 ? Qt::NoButton : QtButton(button);
    Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton
                            : type == QEvent::MouseMove && button
                                ? Qt::MouseButtons(QtButton(button))
                                : Qt::MouseButtons(b);
    QMouseEvent event(type, local, widget->mapToGlobal(local), b, held, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
    return true;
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

bool SendKey(HWND hwnd, int qtKey, Qt::KeyboardModifiers modifiers, const QString& text) {
    PmWidget* widget = WidgetOf(hwnd);
    if (!widget)
        return false;
    // The user gives the window the focus before typing into it.
    if (WinQueryFocus(HWND_DESKTOP) != hwnd)
        WinSetFocus(HWND_DESKTOP, hwnd);
    QKeyEvent press(QEvent::KeyPress, qtKey, modifiers, text);
    QCoreApplication::sendEvent(widget, &press);
    if (!WinIsWindow(0, hwnd))
        return true;
    QKeyEvent release(QEvent::KeyRelease, qtKey, modifiers, text);
    QCoreApplication::sendEvent(widget, &release);
    return true;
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
    QImage picture = Compose(hwnd);
    LONG row = picture.height() - 1 - y;
    if (picture.isNull() || x < 0 || x >= picture.width() || row < 0 || row >= picture.height())
        return -1;
    return static_cast<LONG>(picture.pixel(x, row) & 0xFFFFFF);
}

bool TestSaveWindowPng(HWND hwnd, const std::string& linuxPath) {
    QImage picture = Compose(hwnd);
    return !picture.isNull() && picture.save(QString::fromStdString(linuxPath), "PNG");
}

bool TestMoveByWindowManager(HWND hwnd, LONG x, LONG y, LONG cx, LONG cy) {
    PmWidget* widget = WidgetOf(hwnd);
    if (!widget || !widget->isWindow())
        return false;
    SWP desktop;
    WinQueryWindowPos(HWND_DESKTOP, &desktop);
    widget->setGeometry(QRect(x, desktop.cy - (y + cy), cx, cy));
    QCoreApplication::processEvents();
    return true;
}

bool TestMouseMove(HWND hwnd, LONG x, LONG y, int button) {
    return SendMouse(hwnd, QEvent::MouseMove, x, y, button);
}

bool TestMouseDown(HWND hwnd, LONG x, LONG y, int button) {
    return SendMouse(hwnd, QEvent::MouseButtonPress, x, y, button);
}

bool TestMouseUp(HWND hwnd, LONG x, LONG y, int button) {
    return SendMouse(hwnd, QEvent::MouseButtonRelease, x, y, button);
}

bool TestClick(HWND hwnd, LONG x, LONG y, int button) {
    if (!SendMouse(hwnd, QEvent::MouseButtonPress, x, y, button))
        return false;
    if (WinIsWindow(0, hwnd))
        SendMouse(hwnd, QEvent::MouseButtonRelease, x, y, button);
    return true;
}

bool TestDoubleClick(HWND hwnd, LONG x, LONG y, int button) {
    if (!TestClick(hwnd, x, y, button))
        return false;
    if (WinIsWindow(0, hwnd))
        SendMouse(hwnd, QEvent::MouseButtonDblClick, x, y, button);
    if (WinIsWindow(0, hwnd))
        SendMouse(hwnd, QEvent::MouseButtonRelease, x, y, button);
    return true;
}

bool TestDropFiles(HWND hwnd, LONG x, LONG y, const std::vector<std::string>& linuxPaths) {
    PmWidget* widget = WidgetOf(hwnd);
    if (!widget)
        return false;
    QMimeData mime;
    QList<QUrl> urls;
    for (const std::string& path : linuxPaths)
        urls.append(QUrl::fromLocalFile(QFile::decodeName(path.c_str())));
    mime.setUrls(urls);
    QPoint at(x, widget->height() - 1 - y);
    Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
    QDragEnterEvent enter(at, actions, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &enter);
    if (!enter.isAccepted())
        return false;
    QDragMoveEvent move(at, actions, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &move);
    if (!move.isAccepted()) {
        // The user gives up where the window refuses: the pointer leaves.
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(widget, &leave);
        return false;
    }
    QDropEvent drop(QPointF(at), actions, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &drop);
    return drop.isAccepted();
}

HWND TestDragAndDrop(HWND from, LONG x1, LONG y1, HWND to, LONG x2, LONG y2) {
    POINTL target{x2, y2};
    if (!WinMapWindowPoints(to, HWND_DESKTOP, &target, 1))
        return NULLHANDLE;
    SetDragScript({target});
    if (SendMouse(from, QEvent::MouseButtonPress, x1, y1, 2)) {
        SendMouse(from, QEvent::MouseMove, x1 + 8, y1, 2);
        if (WinIsWindow(0, from))
            SendMouse(from, QEvent::MouseButtonRelease, x1 + 8, y1, 2);
    }
    SetDragScript({});
    return TakeLastDropTarget();
}

bool TestDrag(HWND hwnd, LONG x1, LONG y1, LONG x2, LONG y2, int button) {
    POINTL from{x1, y1}, to{x2, y2};
    if (!WinMapWindowPoints(hwnd, HWND_DESKTOP, &from, 1) ||
        !WinMapWindowPoints(hwnd, HWND_DESKTOP, &to, 1))
        return false;
    // Each event goes to the pressed window at the pointer's place in it now.
    auto at = [&](QEvent::Type type, POINTL desktop) {
        POINTL local = desktop;
        WinMapWindowPoints(HWND_DESKTOP, hwnd, &local, 1);
        return SendMouse(hwnd, type, local.x, local.y, button);
    };
    if (!at(QEvent::MouseButtonPress, from))
        return false;
    constexpr int kSteps = 4;
    for (int i = 1; i <= kSteps && WinIsWindow(0, hwnd); ++i)
        at(QEvent::MouseMove,
           POINTL{from.x + (to.x - from.x) * i / kSteps, from.y + (to.y - from.y) * i / kSteps});
    if (WinIsWindow(0, hwnd))
        at(QEvent::MouseButtonRelease, to);
    return true;
}

bool TestPressKey(HWND hwnd, USHORT virtualKey, USHORT shiftStates) {
    QString text;
    if (virtualKey == VK_SPACE)
        text = " ";
    else if (virtualKey == VK_NEWLINE || virtualKey == VK_ENTER)
        text = "\r";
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
