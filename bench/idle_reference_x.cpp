// The floor of a turning picture: a bare X client that shows one of four
// 20 x 20 frames every 50 ms in a 300 x 26 window, as the player bar's
// spiral does, with one PutImage and one flush per frame and a poll for
// the next tick in between. The idle benchmark's first reference.
#include <xcb/xcb.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <poll.h>

int main() {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        std::fputs("no X display\n", stderr);
        return 1;
    }
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    xcb_window_t window = xcb_generate_id(connection);
    const std::uint32_t values[] = {screen->white_pixel, XCB_EVENT_MASK_EXPOSURE};
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 300, 26, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
    xcb_map_window(connection, window);
    xcb_gcontext_t gc = xcb_generate_id(connection);
    xcb_create_gc(connection, gc, window, 0, nullptr);
    xcb_flush(connection);

    // Four frames: a dark quarter of a grey square, a further quarter each.
    std::array<std::array<std::uint32_t, 400>, 4> frames{};
    for (int k = 0; k < 4; ++k)
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x) {
                int quarter = (y < 10 ? 0 : 2) + ((x < 10) == (y < 10) ? 0 : 1);
                frames[k][y * 20 + x] = quarter == k ? 0x303030 : 0xC0C0C0;
            }

    pollfd events{xcb_get_file_descriptor(connection), POLLIN, 0};
    auto next = std::chrono::steady_clock::now();
    for (unsigned frame = 0;; ++frame) {
        next += std::chrono::milliseconds(50);
        for (;;) {
            auto left = std::chrono::ceil<std::chrono::milliseconds>(
                next - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                break;
            poll(&events, 1, static_cast<int>(left.count()));
            while (xcb_generic_event_t* event = xcb_poll_for_event(connection))
                std::free(event);
            if (xcb_connection_has_error(connection))
                return 0;
        }
        const auto& pixels = frames[frame % 4];
        xcb_put_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, window, gc, 20, 20, 280, 5, 0,
                      screen->root_depth, sizeof pixels,
                      reinterpret_cast<const std::uint8_t*>(pixels.data()));
        xcb_flush(connection);
    }
}
