// A turning picture the plain Qt way: a 300 x 26 window whose 20 x 20 child
// shows the next of four frames every 50 ms through a QTimer and repaint(),
// as a Qt Widgets program would draw the player bar's spiral. The idle
// benchmark's second reference.
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#include <array>

namespace {

struct Turning : QWidget {
    std::array<QImage, 4> frames;
    unsigned frame = 0;
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.drawImage(0, 0, frames[frame % 4]);
    }
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget bar;
    bar.resize(300, 26);
    auto* turning = new Turning;
    for (int k = 0; k < 4; ++k) {
        QImage image(20, 20, QImage::Format_RGB32);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x) {
                int quarter = (y < 10 ? 0 : 2) + ((x < 10) == (y < 10) ? 0 : 1);
                image.setPixel(x, y, quarter == k ? 0x303030 : 0xC0C0C0);
            }
        turning->frames[static_cast<std::size_t>(k)] = image;
    }
    turning->setParent(&bar);
    turning->setGeometry(280, 5, 20, 20);
    bar.show();
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        ++turning->frame;
        turning->repaint();
    });
    timer.start(50);
    return app.exec();
}
