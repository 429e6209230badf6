// Bitmap handles over images of the program's bitmap resources, and the
// calls that draw them into presentation spaces: WinDrawBitmap and the
// blits, with the raster operations Tarvine uses.
#include "platform/pm/bitmap.h"

#include "platform/pm/controls.h"
#include "platform/pm/gfx_internal.h"
#include "platform/pm/handles.h"

#include <QPainter>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <set>

namespace {

// Holds bitmaps as Qt images behind handles and draws them, or parts of other spaces, into
// presentation spaces. GpiLoadBitmap prepares an image once, in the premultiplied format and with
// its opacity known, so that drawing can take a short path. The drawing calls turn PM rectangles,
// whose y grows upward, into Qt ones and end in Blit, in CopyOntoSpace for opaque unscaled copies,
// or in DrawOnSpace directly. g_lock covers the table during look-ups and changes, while drawing
// works on a QImage taken out under it.
struct Bitmap {
    QImage image;
    USHORT bitCount{24};
    bool opaque{false}; // every pixel has full alpha
};

std::mutex g_lock;
HandleTable<Bitmap> g_bitmaps{HANDLE_TAG_HBITMAP};

USHORT BitCountOf(const QImage& image) {
    std::set<QRgb> colours;
    // The count may reach 257 and then both loops stop, as the answer can't change: 16 colours
    // give 4, 17 give 8 and 257 give 24. Pixels are read as QRgb, so the image must have 32 bits
    // per pixel.
    for (int y = 0; y < image.height() && colours.size() <= 256; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width() && colours.size() <= 256; ++x)
            colours.insert(line[x]);
    }
    return colours.size() <= 16 ? 4 : colours.size() <= 256 ? 8 : 24;
}

bool Opaque(const QImage& image) {
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(line[x]) != 255)
                return false;
    }
    return true;
}

bool SizeOf(HBITMAP hbm, LONG& cx, LONG& cy, USHORT& bits) {
    std::lock_guard guard(g_lock);
    Bitmap* b = g_bitmaps.Find(hbm);
    if (!b)
        return false;
    cx = b->image.width();
    cy = b->image.height();
    bits = b->bitCount;
    return true;
}

// A PM rectangle (inclusive-exclusive, y up) of an image as a Qt one.
QRect ImageRect(const RECTL& r, int height) {
    // For height 10, y from 2 to 5 becomes Qt top 5 and height 3, because yTop is the exclusive
    // upper edge.
    return QRect(r.xLeft, height - r.yTop, r.xRight - r.xLeft, r.yTop - r.yBottom);
}

bool CompositionOf(LONG rop, QPainter::CompositionMode& mode, bool& invertSource) {
    invertSource = false;
    switch (rop) {
    // SourceOver instead of a plain replace lets transparent pixels of the bitmap leave the target
    // as it is.
    case ROP_SRCCOPY: mode = QPainter::CompositionMode_SourceOver; return true;
    case ROP_NOTSRCCOPY:
        mode = QPainter::CompositionMode_SourceOver;
        invertSource = true;
        return true;
    case ROP_SRCPAINT: mode = QPainter::RasterOp_SourceOrDestination; return true;
    case ROP_SRCAND: mode = QPainter::RasterOp_SourceAndDestination; return true;
    case ROP_SRCINVERT: mode = QPainter::RasterOp_SourceXorDestination; return true;
    default: return false;
    }
}

// Draws `source` (the part `from` of it, Qt coordinates) into the PM
// rectangle `to` of the space.
bool Blit(HPS hps, const QImage& source, const QRect& from, const RECTL& to, LONG rop) {
    QPainter::CompositionMode mode;
    bool invert = false;
    if (!CompositionOf(rop, mode, invert) || to.xRight <= to.xLeft || to.yTop <= to.yBottom ||
        from.isEmpty())
        return false;
    // A part inside an image of the surface's format is drawn from where it
    // lies (a timer that blits a frame each tick); anything else from a copy.
    bool direct = !invert && source.format() == QImage::Format_ARGB32_Premultiplied &&
                  source.rect().contains(from);
    QImage part;
    if (!direct) {
        // invertPixels changes the colours and keeps alpha, so transparent parts stay transparent;
        // working on a copy leaves the caller's image alone.
        part = source.copy(from).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        if (invert)
            part.invertPixels();
    }
    return DrawOnSpace(hps, [&](QPainter& p, int height) {
        p.setCompositionMode(mode);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        QRect target(to.xLeft, height - to.yTop, to.xRight - to.xLeft, to.yTop - to.yBottom);
        if (direct)
            p.drawImage(target, source, from);
        else
            p.drawImage(target, part);
    });
}

// The source rectangle of a blit from its points (PM, exclusive corners).
QRect SourceRect(LONG count, const POINTL* points, int sourceHeight) {
    // points[0] and points[1] are the target's corners, points[2] the source's lower left. With
    // three points the source takes the target's size: (10,10), (30,25) and (5,0) give x 5 to 25
    // and y 0 to 15. Callers check for three points first.
    LONG cx = points[1].x - points[0].x, cy = points[1].y - points[0].y;
    RECTL r{points[2].x, points[2].y, points[2].x + cx, points[2].y + cy};
    if (count >= 4)
        r = RECTL{points[2].x, points[2].y, points[3].x, points[3].y};
    return ImageRect(r, sourceHeight);
}

} // namespace

QImage BitmapImage(HBITMAP hbm) {
    // The returned QImage shares its pixels by reference count, so it stays usable after the
    // handle is deleted; an unknown handle gives a null image.
    std::lock_guard guard(g_lock);
    Bitmap* b = g_bitmaps.Find(hbm);
    return b ? b->image : QImage();
}

HBITMAP GpiLoadBitmap(HPS, HMODULE, ULONG id, LONG cx, LONG cy) {
    auto b = std::make_unique<Bitmap>();
    b->image = BitmapResourceImage(id);
    if (b->image.isNull())
        return 0;
    // Taken before the image for cx and cy replaces this one, so the depth describes the resource
    // at its own size.
    b->bitCount = BitCountOf(b->image);
    if (cx > 0 && cy > 0)
        b->image = BitmapResourceImage(id, cx, cy);
    // Kept as the surfaces are, so a blit draws it without converting.
    b->image = b->image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Has to be taken from the image as finally stored, because GpiWCBitBlt skips blending on the
    // strength of it.
    b->opaque = Opaque(b->image);
    std::lock_guard guard(g_lock);
    return g_bitmaps.Add(std::move(b));
}

BOOL GpiDeleteBitmap(HBITMAP hbm) {
    // Declared before the guard and so destroyed after it: the bitmap is freed with the lock
    // already released.
    std::unique_ptr<Bitmap> gone;
    std::lock_guard guard(g_lock);
    gone = g_bitmaps.Remove(hbm);
    return gone ? TRUE : FALSE;
}

BOOL GpiQueryBitmapParameters(HBITMAP hbm, PBITMAPINFOHEADER header) {
    LONG cx = 0, cy = 0;
    USHORT bits = 0;
    if (!header || !SizeOf(hbm, cx, cy, bits))
        return FALSE;
    header->cbFix = sizeof(BITMAPINFOHEADER);
    header->cx = static_cast<USHORT>(cx);
    header->cy = static_cast<USHORT>(cy);
    header->cPlanes = 1;
    header->cBitCount = bits;
    return TRUE;
}

BOOL GpiQueryBitmapInfoHeader(HBITMAP hbm, PBITMAPINFOHEADER2 header) {
    LONG cx = 0, cy = 0;
    USHORT bits = 0;
    if (!header || header->cbFix < 16 || !SizeOf(hbm, cx, cy, bits))
        return FALSE;
    BITMAPINFOHEADER2 full;
    full.cx = static_cast<ULONG>(cx);
    full.cy = static_cast<ULONG>(cy);
    full.cPlanes = 1;
    full.cBitCount = bits;
    // Rows are padded to 4 bytes: 10 pixels of 24 bits are 240 bits, rounded up to 8 words or 32
    // bytes, so 5 rows take 160.
    full.cbImage = static_cast<ULONG>(((cx * bits + 31) / 32) * 4 * cy);
    ULONG size = std::min<ULONG>(header->cbFix, sizeof full);
    full.cbFix = size;
    std::memcpy(header, &full, size);
    return TRUE;
}

BOOL WinDrawBitmap(HPS hps, HBITMAP hbm, const RECTL* source, const POINTL* dest, LONG, LONG,
                   ULONG flags) {
    QImage image = BitmapImage(hbm);
    if (image.isNull() || !dest)
        return FALSE;
    RECTL from = source ? *source : RECTL{0, 0, image.width(), image.height()};
    from.xLeft = std::max<LONG>(from.xLeft, 0);
    from.yBottom = std::max<LONG>(from.yBottom, 0);
    from.xRight = std::min<LONG>(from.xRight, image.width());
    from.yTop = std::min<LONG>(from.yTop, image.height());
    if (from.xRight <= from.xLeft || from.yTop <= from.yBottom)
        return FALSE;
    RECTL to;
    // With DBM_STRETCH dest must point at a whole RECTL, of which a POINTL is just the first half.
    if (flags & DBM_STRETCH)
        to = *reinterpret_cast<const RECTL*>(dest);
    else
        to = RECTL{dest->x, dest->y, dest->x + (from.xRight - from.xLeft),
                   dest->y + (from.yTop - from.yBottom)};
    QImage part = image.copy(ImageRect(from, image.height()))
                      .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (flags & DBM_INVERT)
        part.invertPixels();
    // Clears every other pixel to full transparency, shifted by one on odd rows: x 0, 2, 4 in row
    // 0 and 1, 3, 5 in row 1. SourceOver then shows the background through this checkerboard.
    if (flags & DBM_HALFTONE)
        for (int y = 0; y < part.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(part.scanLine(y));
            for (int x = (y & 1); x < part.width(); x += 2)
                line[x] = 0;
        }
    return Blit(hps, part, part.rect(), to, ROP_SRCCOPY) ? TRUE : FALSE;
}

LONG GpiWCBitBlt(HPS target, HBITMAP source, LONG count, const POINTL* points, LONG rop, ULONG) {
    QImage image;
    bool opaque = false;
    {
        // Image and flag are read under one lock so that they belong to the same bitmap.
        std::lock_guard guard(g_lock);
        if (Bitmap* b = g_bitmaps.Find(source)) {
            image = b->image;
            opaque = b->opaque;
        }
    }
    if (image.isNull() || !points || count < 3)
        return GPI_ERROR;
    RECTL to{points[0].x, points[0].y, points[1].x, points[1].y};
    QRect from = SourceRect(count, points, image.height()).intersected(image.rect());
    // An opaque part copied at its own size needs no painter.
    if (rop == ROP_SRCCOPY && opaque && !from.isEmpty() && to.xRight - to.xLeft == from.width() &&
        to.yTop - to.yBottom == from.height() &&
        CopyOntoSpace(target, image, from, POINTL{to.xLeft, to.yBottom}))
        return GPI_OK;
    return Blit(target, image, from, to, rop) ? GPI_OK : GPI_ERROR;
}

LONG GpiBitBlt(HPS target, HPS source, LONG count, const POINTL* points, LONG rop, ULONG) {
    if (!points || count < 2)
        return GPI_ERROR;
    RECTL to{points[0].x, points[0].y, points[1].x, points[1].y};
    if (to.xRight <= to.xLeft || to.yTop <= to.yBottom)
        return GPI_ERROR;
    // These three change the target without reading a source, so two points are enough and the
    // source space is ignored.
    if (rop == ROP_DSTINVERT || rop == ROP_ZERO || rop == ROP_ONE) {
        bool ok = DrawOnSpace(target, [&](QPainter& p, int height) {
            QRect box(to.xLeft, height - to.yTop, to.xRight - to.xLeft, to.yTop - to.yBottom);
            if (rop == ROP_DSTINVERT) {
                // XOR with white flips the colour bits, 0x30 becoming 0xCF, so doing it twice
                // restores the target.
                p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
                p.fillRect(box, Qt::white);
            } else {
                p.fillRect(box, rop == ROP_ONE ? Qt::white : Qt::black);
            }
        });
        return ok ? GPI_OK : GPI_ERROR;
    }
    if (count < 3)
        return GPI_ERROR;
    QImage image = SpaceSurface(source);
    if (image.isNull())
        return GPI_ERROR;
    QRect from = SourceRect(count, points, image.height()).intersected(image.rect());
    return Blit(target, image, from, to, rop) ? GPI_OK : GPI_ERROR;
}

bool DrawNamedImage(HPS hps, bool bitmap, const std::string& text, const RECTL& box, LONG offset,
                    bool fit) {
    if (text.size() < 2 || text[0] != '#')
        return false;
    ULONG id = 0;
    for (std::size_t i = 1; i < text.size(); ++i) {
        // id is tested before it grows, so it can't overflow: it reaches at most 0xFFFF * 10 + 9.
        // "#12" gives 12, while "#1a" is refused.
        if (text[i] < '0' || text[i] > '9' || id > 0xFFFF)
            return false;
        id = id * 10 + static_cast<ULONG>(text[i] - '0');
    }
    QImage image = bitmap ? BitmapResourceImage(id) : PointerResourceImage(id);
    if (image.isNull())
        return false;
    LONG cx = box.xRight - box.xLeft, cy = box.yTop - box.yBottom;
    if (fit && cx > 0 && cy > 0 && (image.width() > cx || image.height() > cy))
        image = image.scaled(cx, cy, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // Centred, then shifted: y grows upward, so subtracting offset moves the image down while x
    // moves it right. An image 16 wide in a box of 20 starts 2 in, or 3 with offset 1.
    LONG x = box.xLeft + (cx - image.width()) / 2 + offset;
    LONG y = box.yBottom + (cy - image.height()) / 2 - offset;
    DrawOnSpace(hps, [&](QPainter& p, int height) {
        p.drawImage(QPoint(x, height - (y + image.height())), image);
    });
    return true;
}

bool DrawButtonImage(HPS hps, ULONG style, const std::string& text, const RECTL& face,
                     bool pressed) {
    if (!(style & (BS_BITMAP | BS_ICON)))
        return false;
    // BS_BITMAP wins when both styles are set; a pressed button's image moves one pixel right and
    // down.
    return DrawNamedImage(hps, (style & BS_BITMAP) != 0, text, face, pressed ? 1 : 0, false);
}
