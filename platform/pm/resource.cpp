// Pictures of the program as palette tables: checked, turned into ARGB
// pixels and registered in the layer's resource registry (resources.h),
// and the registry's images as Qt images.
#include "platform/pm/resource.h"

#include "platform/pm/gfx_internal.h"
#include "platform/pm/resources.h"

#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Turns pictures written as rows of characters, each naming a palette entry, into ARGB pixels for
// the resource registry, and builds Qt images from what the registry holds. Registration checks
// the whole picture first, so a malformed one leaves the registry as it was. The registry is given
// a pointer to the pixels, which therefore stay in a list that only grows. Images handed out are
// copies of the pixels.
constexpr LONG kMaxSide = 1024;

// The registry refers to pixels: they live as long as the process, also
// after their id is registered again.
std::mutex g_lock;
// A vector is moved in together with its buffer and never changed afterwards, so addresses given
// out earlier stay valid.
std::deque<std::vector<std::uint32_t>> g_pixels;

// Case matters: '7' is 7, 'A' is 10 and 'a' is 36, so 62 palette entries can be reached.
int IndexOf(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'Z')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 36;
    return -1;
}

// ARGB pixels of the table, rows from the top; nullptr when malformed.
const std::uint32_t* Convert(const BitmapResource& r, LONG transparent) {
    if (r.width <= 0 || r.height <= 0 || r.width > kMaxSide || r.height > kMaxSide ||
        r.rows.size() != static_cast<std::size_t>(r.height) || r.palette.empty())
        return nullptr;
    std::vector<std::uint32_t> pixels;
    pixels.reserve(static_cast<std::size_t>(r.width) * static_cast<std::size_t>(r.height));
    for (PCSZ row : r.rows) {
        if (!row)
            return nullptr;
        std::string_view text(row);
        if (text.size() != static_cast<std::size_t>(r.width))
            return nullptr;
        for (char c : text) {
            int index = IndexOf(c);
            if (index < 0 || static_cast<std::size_t>(index) >= r.palette.size())
                return nullptr;
            std::uint32_t rgb = r.palette[static_cast<std::size_t>(index)] & 0xFFFFFF;
            // The palette's top byte is dropped and full opacity takes its place. An index equal
            // to `transparent` gives 0, fully clear; bitmaps pass -1, which no index that gets
            // here can equal.
            pixels.push_back(index == transparent ? 0 : 0xFF000000u | rgb);
        }
    }
    std::lock_guard guard(g_lock);
    g_pixels.push_back(std::move(pixels));
    return g_pixels.back().data();
}

QImage ToImage(const ImageResource& r) {
    QImage image(r.cx, r.cy, QImage::Format_ARGB32);
    for (LONG y = 0; y < r.cy; ++y)
        std::memcpy(image.scanLine(y), r.pixels + static_cast<std::size_t>(y) * r.cx,
                    static_cast<std::size_t>(r.cx) * 4);
    return image;
}

} // namespace

BOOL RegisterBitmapResource(ULONG id, const BitmapResource& resource) {
    const std::uint32_t* pixels = Convert(resource, -1);
    if (!pixels)
        return FALSE;
    PmRegisterBitmap(id, resource.width, resource.height, pixels);
    return TRUE;
}

BOOL RegisterPointerResource(ULONG id, const PointerResource& resource) {
    const BitmapResource& picture = resource.picture;
    // The hotspot must lie on the picture: with a width of 32, xHotspot runs from 0 to 31.
    if (resource.xHotspot < 0 || resource.yHotspot < 0 || resource.xHotspot >= picture.width ||
        resource.yHotspot >= picture.height)
        return FALSE;
    const std::uint32_t* pixels = Convert(picture, resource.transparent);
    if (!pixels)
        return FALSE;
    PmRegisterPointer(id, picture.width, picture.height, resource.xHotspot, resource.yHotspot,
                      pixels);
    return TRUE;
}

QImage BitmapResourceImage(ULONG id, LONG cx, LONG cy) {
    ImageResource r;
    if (!PmFindBitmap(id, &r) || r.cx > kMaxSide * 4 || r.cy > kMaxSide * 4)
        return QImage();
    QImage image = ToImage(r);
    // Scales only when both sizes are positive and at least one differs from the picture's. The
    // aspect ratio may change, and each side is capped at 4096.
    if (cx > 0 && cy > 0 && (cx != image.width() || cy != image.height()))
        image = image.scaled(std::min(cx, kMaxSide * 4), std::min(cy, kMaxSide * 4),
                             Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}

QImage PointerResourceImage(ULONG id, LONG* xHotspot, LONG* yHotspot) {
    ImageResource r;
    // On failure the hotspot outputs are left untouched.
    if (!PmFindPointer(id, &r) || r.cx > kMaxSide * 4 || r.cy > kMaxSide * 4)
        return QImage();
    if (xHotspot)
        *xHotspot = r.xHotspot;
    if (yHotspot)
        *yHotspot = r.yHotspot;
    return ToImage(r);
}
