// Pictures put on an X window straight over Qt's own connection: a small
// opaque part that changes often (the spiral turning 20 times a second) costs
// one PutImage request instead of Qt's flush (clip rectangles, an upload to
// its server-side pixmap, a copy to the window and a flush of its own). The
// requests wait in the connection's buffer until the thread sleeps or pumps
// Qt: several pictures of one wake go out in one write. Only the Qt thread
// puts pictures (its widgets' blits); any thread may send them.
#include "platform/pm/pm_internal.h"

#include <QGuiApplication>
#include <QImage>
#include <QRect>
#include <QWindow>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <vector>

#ifdef PM_HAVE_XCB
#include <xcb/xcb.h>
#endif

#ifdef PM_HAVE_XCB
namespace {

// What the connection's default screen is like, learnt once on the Qt thread.
struct DirectScreen {
    xcb_connection_t* connection{nullptr};
    xcb_gcontext_t gc{0};      // for drawables of the root's depth
    std::uint8_t depth{0};     // the root's depth: the only one served
    std::uint32_t maxBytes{0}; // the largest picture one request carries
};

std::atomic<bool> g_unsent{false};

// Whether the root visual stores a pixel as Qt's 32-bit RGB image does:
// 24 bits of depth in 32 bits per pixel, red at the top, least significant
// byte first.
bool RootMatchesRgb32(const xcb_setup_t* setup, const xcb_screen_t* screen) {
    if (screen->root_depth != 24 || setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST)
        return false;
    bool packed = false;
    for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f))
        if (f.data->depth == 24)
            packed = f.data->bits_per_pixel == 32 && f.data->scanline_pad == 32;
    if (!packed)
        return false;
    for (auto d = xcb_screen_allowed_depths_iterator(screen); d.rem; xcb_depth_next(&d)) {
        if (d.data->depth != 24)
            continue;
        for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
            if (v.data->visual_id == screen->root_visual)
                return v.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR &&
                       v.data->red_mask == 0xFF0000 && v.data->green_mask == 0xFF00 &&
                       v.data->blue_mask == 0xFF;
    }
    return false;
}

const DirectScreen& Screen() {
    static const DirectScreen screen = [] {
        DirectScreen made;
        auto* x11 =
            qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
        xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
        if (!connection || xcb_connection_has_error(connection))
            return made;
        const xcb_setup_t* setup = xcb_get_setup(connection);
        const xcb_screen_t* root = xcb_setup_roots_iterator(setup).data;
        if (!root || !RootMatchesRgb32(setup, root))
            return made;
        made.connection = connection;
        made.depth = root->root_depth;
        // In 4-byte units, the request's own 24 bytes included.
        std::uint64_t units = xcb_get_maximum_request_length(connection);
        made.maxBytes =
            units > 64
                ? static_cast<std::uint32_t>(std::min<std::uint64_t>(units * 4 - 64, 1u << 22))
                : 0;
        made.gc = xcb_generate_id(connection);
        const std::uint32_t noExposures = 0;
        xcb_create_gc(connection, made.gc, root->root, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
        return made;
    }();
    return screen;
}

// The depth of a window, asked of the server once per window and kept for
// the few windows that last drew this way.
std::uint8_t DepthOf(xcb_connection_t* connection, xcb_window_t window) {
    struct Known {
        xcb_window_t window{0};
        std::uint8_t depth{0};
    };
    static std::array<Known, 8> known;
    static std::size_t next = 0;
    for (const Known& k : known)
        if (k.window == window)
            return k.depth;
    xcb_get_geometry_reply_t* reply =
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr);
    std::uint8_t depth = reply ? reply->depth : 0;
    std::free(reply);
    known[next] = Known{window, depth};
    next = (next + 1) % known.size();
    return depth;
}

} // namespace

bool PutPictureOnWindow(QWindow* shown, const QImage& image, const QRect& area) {
    const DirectScreen& screen = Screen();
    if (!screen.connection || !shown || shown->format().hasAlpha() ||
        (image.format() != QImage::Format_RGB32 &&
         image.format() != QImage::Format_ARGB32_Premultiplied) ||
        !image.rect().contains(area) || area.isEmpty())
        return false;
    const auto rowBytes = static_cast<std::size_t>(area.width()) * 4;
    if (rowBytes * static_cast<std::size_t>(area.height()) > screen.maxBytes)
        return false;
    auto window = static_cast<xcb_window_t>(shown->winId());
    if (!window || DepthOf(screen.connection, window) != screen.depth)
        return false;
    static thread_local std::vector<std::uint8_t> rows;
    rows.resize(rowBytes * static_cast<std::size_t>(area.height()));
    for (int y = 0; y < area.height(); ++y)
        std::memcpy(rows.data() + rowBytes * static_cast<std::size_t>(y),
                    image.constScanLine(area.y() + y) + static_cast<std::size_t>(area.x()) * 4,
                    rowBytes);
    xcb_put_image(screen.connection, XCB_IMAGE_FORMAT_Z_PIXMAP, window, screen.gc,
                  static_cast<std::uint16_t>(area.width()),
                  static_cast<std::uint16_t>(area.height()), static_cast<std::int16_t>(area.x()),
                  static_cast<std::int16_t>(area.y()), 0, screen.depth,
                  static_cast<std::uint32_t>(rows.size()), rows.data());
    g_unsent.store(true, std::memory_order_relaxed);
    return true;
}

void SendWindowPictures() {
    if (!g_unsent.exchange(false, std::memory_order_relaxed))
        return;
    if (xcb_connection_t* connection = Screen().connection)
        xcb_flush(connection);
}

#else

bool PutPictureOnWindow(QWindow*, const QImage&, const QRect&) {
    return false;
}

void SendWindowPictures() {}

#endif
