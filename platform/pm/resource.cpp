// The registry of the program's pictures: bitmap and pointer tables copied
// at registration, checked, and turned into images when they are loaded.
#include "platform/pm/resource.h"

#include "platform/pm/gfx_internal.h"

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace {

constexpr LONG kMaxSide = 1024;

struct Picture {
    LONG width{0};
    LONG height{0};
    std::vector<ULONG> palette;
    std::vector<std::string> rows;
    LONG xHotspot{0};
    LONG yHotspot{0};
    LONG transparent{-1};
};

std::mutex g_lock;
std::map<ULONG, Picture> g_bitmaps;
std::map<ULONG, Picture> g_pointers;

int IndexOf(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'Z')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 36;
    return -1;
}

bool Copy(const BitmapResource& r, Picture& out) {
    if (r.width <= 0 || r.height <= 0 || r.width > kMaxSide || r.height > kMaxSide ||
        r.rows.size() != static_cast<std::size_t>(r.height) || r.palette.empty())
        return false;
    out.width = r.width;
    out.height = r.height;
    out.palette.assign(r.palette.begin(), r.palette.end());
    for (PCSZ row : r.rows) {
        if (!row)
            return false;
        std::string text(row);
        if (text.size() != static_cast<std::size_t>(r.width))
            return false;
        for (char c : text) {
            int index = IndexOf(c);
            if (index < 0 || static_cast<std::size_t>(index) >= out.palette.size())
                return false;
        }
        out.rows.push_back(std::move(text));
    }
    return true;
}

QImage ToImage(const Picture& p) {
    QImage image(p.width, p.height, QImage::Format_ARGB32);
    for (LONG y = 0; y < p.height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (LONG x = 0; x < p.width; ++x) {
            int index = IndexOf(p.rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)]);
            ULONG rgb = p.palette[static_cast<std::size_t>(index)];
            line[x] = index == p.transparent ? qRgba(0, 0, 0, 0) : (0xFF000000u | (rgb & 0xFFFFFF));
        }
    }
    return image;
}

} // namespace

BOOL RegisterBitmapResource(ULONG id, const BitmapResource& resource) {
    Picture p;
    if (!Copy(resource, p))
        return FALSE;
    std::lock_guard guard(g_lock);
    g_bitmaps[id] = std::move(p);
    return TRUE;
}

BOOL RegisterPointerResource(ULONG id, const PointerResource& resource) {
    Picture p;
    if (!Copy(resource.picture, p) || resource.xHotspot < 0 || resource.yHotspot < 0 ||
        resource.xHotspot >= p.width || resource.yHotspot >= p.height)
        return FALSE;
    p.xHotspot = resource.xHotspot;
    p.yHotspot = resource.yHotspot;
    p.transparent = resource.transparent;
    std::lock_guard guard(g_lock);
    g_pointers[id] = std::move(p);
    return TRUE;
}

QImage BitmapResourceImage(ULONG id, LONG cx, LONG cy) {
    QImage image;
    {
        std::lock_guard guard(g_lock);
        auto it = g_bitmaps.find(id);
        if (it == g_bitmaps.end())
            return QImage();
        image = ToImage(it->second);
    }
    if (cx > 0 && cy > 0 && (cx != image.width() || cy != image.height()))
        image = image.scaled(std::min(cx, kMaxSide * 4), std::min(cy, kMaxSide * 4),
                             Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}

QImage PointerResourceImage(ULONG id, LONG* xHotspot, LONG* yHotspot) {
    std::lock_guard guard(g_lock);
    auto it = g_pointers.find(id);
    if (it == g_pointers.end())
        return QImage();
    if (xHotspot)
        *xHotspot = it->second.xHotspot;
    if (yHotspot)
        *yHotspot = it->second.yHotspot;
    return ToImage(it->second);
}
