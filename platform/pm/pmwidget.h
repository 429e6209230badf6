// The Qt widget under a window: it keeps the window's backing image, asks
// the window procedure for WM_PAINT where the image is invalid, shows the
// image, and turns Qt input into PM messages for the window's current
// procedure. Only platform/pm includes this.
#pragma once

#include "platform/pm/pm_internal.h"

#include <QImage>
#include <QPainter>
#include <QRegion>
#include <QWidget>

#include <memory>
#include <vector>

class PmWidget : public QWidget {
  public:
    PmWidget(HWND hwnd, QWidget* parent);
    ~PmWidget() override;

    HWND Hwnd() const { return hwnd_; }
    // The backing image matches the window's size; growing invalidates it.
    void EnsureSurface(int width, int height);
    int SurfaceHeight() const { return surface_.height(); }
    // Areas in Qt coordinates that wait for WM_PAINT.
    void Invalidate(const QRect& rect);
    QRegion TakeInvalid();
    // Sends WM_PAINT now if part of the image is invalid.
    void PaintNow();
    // One painter on the image, shared by every open presentation space.
    QPainter* BeginDraw();
    void EndDraw();
    const QImage& Surface() const { return surface_; }
    // Copies the part `from` of an opaque image of the surface's format to
    // `at` (Qt coordinates), within `clip` when it is valid, and has it
    // shown; false, with nothing done, while a painter is open or when the
    // formats differ.
    bool CopyIn(const QImage& source, const QRect& from, const QPoint& at, const QRect& clip);
    // Puts an opaque part of the image (Qt coordinates) on the screen now,
    // past Qt's repaint, when nothing covers it; false when Qt must.
    bool ShowAtOnce(const QRect& area);
    // Places the widget as the window says, without reporting it back.
    void Place(const QRect& rect);
    void PlaceState(const QString& title, bool visible, bool minimized);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    HWND hwnd_;
    QImage surface_;
    QRegion invalid_;
    std::unique_ptr<QPainter> painter_;
    int drawers_{0};
    bool painting_{false};
    bool placing_{false}; // inside Place: geometry changes are the layer's own
};

// The widget of a window of the calling thread, or nullptr.
PmWidget* WidgetOf(HWND hwnd);

// Drags (drag.cpp): files from Qt, and the drag DrgDrag runs, which takes
// the pointer's moves and releases and Escape while it lasts.
class QDragMoveEvent;
class QDropEvent;
void DragEnterOrMove(PmWidget* widget, QDragMoveEvent* event, bool enter);
void DragLeave();
void DragDrop(PmWidget* widget, QDropEvent* event);
bool DragTrackingPointer(const POINTL& desktop, ULONG msg);
bool DragTrackingKey(USHORT virtualKey);
// The test desktop's pointer path for the next DrgDrag, and its result.
void SetDragScript(std::vector<POINTL> path);
HWND TakeLastDropTarget();
