// Qt widgets under the windows of the Qt thread: made with the window,
// placed in Qt's coordinates (origin upper left) from the window's PM ones,
// deleted with it.
#include "platform/pm/widgets.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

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

} // namespace

void DesktopSize(LONG& cx, LONG& cy) {
    cx = 1024;
    cy = 768;
    if (!QtAvailable())
        return;
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        cx = screen->geometry().width();
        cy = screen->geometry().height();
    }
}

void AttachWidget(HWND hwnd) {
    const auto& self = Self();
    if (!self->qtThread || !QtAvailable())
        return;
    QWidget* widget = nullptr;
    {
        std::lock_guard guard(Pm().lock);
        Window* w = FindWindow(hwnd);
        if (!w || w->parent == HWND_OBJECT)
            return;
        LONG parentHeight = 0;
        QWidget* parentWidget = ParentWidgetOf(*w, parentHeight);
        if (w->parent != HWND_DESKTOP && !parentWidget)
            return;
        widget = new QWidget(parentWidget);
        if (!parentWidget)
            widget->setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
        w->widget = widget;
    }
    SyncWidget(hwnd);
}

void DetachWidget(Window& gone) {
    QWidget* widget = std::exchange(gone.widget, nullptr);
    delete widget;
}

void SyncWidget(HWND hwnd) {
    QWidget* widget = nullptr;
    QRect rect;
    bool visible = false;
    bool enabled = false;
    {
        std::lock_guard guard(Pm().lock);
        Window* w = FindWindow(hwnd);
        if (!w || !w->widget || w->thread != Self())
            return;
        LONG parentHeight = 0;
        ParentWidgetOf(*w, parentHeight);
        widget = w->widget;
        rect = QRect(w->x, parentHeight - (w->y + w->cy), w->cx, w->cy);
        visible = (w->style & WS_VISIBLE) != 0;
        enabled = !(w->style & WS_DISABLED);
    }
    widget->setGeometry(rect);
    widget->setEnabled(enabled);
    widget->setVisible(visible);
}

void ReparentWidget(HWND hwnd) {
    QWidget* widget = nullptr;
    QWidget* parentWidget = nullptr;
    {
        std::lock_guard guard(Pm().lock);
        Window* w = FindWindow(hwnd);
        if (!w || !w->widget || w->thread != Self())
            return;
        LONG parentHeight = 0;
        parentWidget = ParentWidgetOf(*w, parentHeight);
        widget = w->widget;
    }
    widget->setParent(parentWidget);
    if (!parentWidget)
        widget->setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    SyncWidget(hwnd);
}

void RepaintWidget(HWND hwnd) {
    QWidget* widget = nullptr;
    {
        std::lock_guard guard(Pm().lock);
        Window* w = FindWindow(hwnd);
        if (!w || !w->widget || w->thread != Self())
            return;
        widget = w->widget;
    }
    widget->update();
}
