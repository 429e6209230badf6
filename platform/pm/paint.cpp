// Presentation spaces and the GPI subset: drawing into a window's backing
// image with QPainter, in the window's coordinates (origin lower left).
#include "platform/dos/text_copy.h"
#include "platform/pm/fonts.h"
#include "platform/pm/gfx_internal.h"
#include "platform/pm/pmgpi.h"
#include "platform/pm/pmwidget.h"
#include "platform/pm/texts.h"
#include "platform/pm/widgets.h"

#include <QFontMetrics>

#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace {

// Turns presentation space handles into drawing on a window's backing image through QPainter.
// Opening a space records the window, its widget, the opening thread and any clip; later calls
// find that record with Space, which answers only the opening thread, and paint through Draw,
// which brackets the work with BeginDraw and EndDraw. A colour set on a space stays unresolved
// until it is used, so the colour mode can still change its meaning. A space must be closed by the
// counterpart of the call that opened it. Invalidating and updating need no space and are passed
// on to the window's own thread.
struct PresentationSpace {
    HWND hwnd{0};
    PmWidget* widget{nullptr};
    std::shared_ptr<ThreadState> thread;
    // CloseSpace compares this with the kind of close asked for, so WinReleasePS cannot end a
    // space from WinBeginPaint, nor WinEndPaint one from WinGetPS.
    bool fromBeginPaint{false};
    QRect clip; // Qt coordinates
    bool rgb{false};
    // Kept as the caller gave it, an index, a CLR_ value or an RGB number; ToRgb resolves it at
    // each drawing call.
    LONG color{CLR_DEFAULT};
    // Current position: the start of the next GpiLine and one corner of the next GpiBox, in window
    // coordinates.
    POINTL position;
    // The window's font and its colours for CLR_DEFAULT, looked up when
    // first needed: a space that only copies a picture needs none of them.
    std::optional<QFont> font;
    // Optional because 0 is a real colour, black, and could not stand for "not looked up yet".
    std::optional<LONG> foregroundRgb;
    std::optional<LONG> backgroundRgb;
};

// Guards the table, not the records in it. A record is used without the lock because only the
// thread that opened it can find or close it.
std::mutex g_spacesLock;
HandleTable<PresentationSpace> g_spaces{HANDLE_TAG_HPS};

// Indexed by colour number, entries as 0xRRGGBB: index 1 is 0x0000FF, pure blue.
constexpr std::array<LONG, 16> kDefaultTable = {
    0xFFFFFF, 0x0000FF, 0xFF0000, 0xFF00FF, 0x00FF00, 0x00FFFF, 0xFFFF00, 0x000000,
    0x808080, 0x000080, 0x800000, 0x800080, 0x008000, 0x008080, 0x808000, 0xCCCCCC,
};

// The space of the calling thread for hps, or nullptr.
PresentationSpace* Space(HPS hps) {
    std::lock_guard guard(g_spacesLock);
    PresentationSpace* ps = g_spaces.Find(hps);
    // Another thread's space is treated like an unknown handle, so the pointer handed out stays
    // valid until the calling thread itself closes the space.
    return ps && ps->thread == Self() ? ps : nullptr;
}

const QFont& FontOf(PresentationSpace& ps) {
    if (!ps.font)
        ps.font = WindowFont(ps.hwnd);
    return *ps.font;
}

// Black text on white is the fallback when the window has no colour of its own. The answer is kept
// for the life of the space, so a colour changed meanwhile shows only in the next space.
LONG WindowRgb(PresentationSpace& ps, bool foreground) {
    if (foreground) {
        if (!ps.foregroundRgb)
            ps.foregroundRgb = WindowColor(ps.hwnd, PP_FOREGROUNDCOLOR, 0x000000);
        return *ps.foregroundRgb;
    }
    if (!ps.backgroundRgb)
        ps.backgroundRgb = WindowColor(ps.hwnd, PP_BACKGROUNDCOLOR, 0xFFFFFF);
    return *ps.backgroundRgb;
}

// The order of the tests matters: the special values are taken first and mean the same in both
// modes. A plain 2 then becomes 0x000002 in RGB mode but 0xFF0000, from the table, in index mode.
// The foreground flag picks which window colour CLR_DEFAULT and unknown values stand for.
LONG ToRgb(PresentationSpace& ps, LONG color, bool foreground) {
    if (color == CLR_DEFAULT)
        return WindowRgb(ps, foreground);
    if (color == CLR_WHITE)
        return 0xFFFFFF;
    if (color == CLR_BLACK)
        return 0x000000;
    // In RGB mode every value from 0 up is a colour, 0 black included.
    if (ps.rgb && color >= 0)
        return color & 0xFFFFFF;
    if (color == CLR_BACKGROUND)
        return WindowRgb(ps, false);
    if (color >= 0 && color < static_cast<LONG>(kDefaultTable.size()))
        return kDefaultTable[static_cast<std::size_t>(color)];
    // Reached by numbers past the table's 16 entries and by negative ones without a case above.
    return WindowRgb(ps, foreground);
}

QColor ToQColor(LONG rgb) {
    // Takes red from the third byte, green from the second and blue from the lowest: 0x800000
    // gives (128, 0, 0).
    return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

// Runs draw(painter, surfaceHeight) with the space's clip set.
template <typename F> bool Draw(PresentationSpace& ps, F&& draw) {
    // Without a painter nothing has begun, so the early return must not call EndDraw.
    QPainter* painter = ps.widget->BeginDraw();
    if (!painter)
        return false;
    // The save and restore pair keeps the clip, pen, font and composition mode of one call from
    // leaking into the next.
    painter->save();
    if (ps.clip.isValid())
        painter->setClipRect(ps.clip);
    draw(*painter, ps.widget->SurfaceHeight());
    painter->restore();
    ps.widget->EndDraw();
    return true;
}

// Flips the y axis. With height 100, RECTL {10, 20, 50, 60} becomes x 10, y 40, 40 wide and 40
// high: rows 40 to 79, where row 79 is window row 20. No "- 1" is needed because yTop is
// exclusive.
QRect ToQt(const RECTL& r, int height) {
    return QRect(r.xLeft, height - r.yTop, r.xRight - r.xLeft, r.yTop - r.yBottom);
}

HPS OpenSpace(HWND hwnd, bool fromBeginPaint, PRECTL bounds) {
    PmWidget* widget = WidgetOf(hwnd);
    if (!widget)
        return 0;
    SWP swp;
    WinQueryWindowPos(hwnd, &swp);
    // Must come before SurfaceHeight is read below, since the flipping of coordinates depends on
    // that height.
    widget->EnsureSurface(swp.cx, swp.cy);
    auto ps = std::make_unique<PresentationSpace>();
    ps->hwnd = hwnd;
    ps->widget = widget;
    ps->thread = Self();
    ps->fromBeginPaint = fromBeginPaint;
    int height = widget->SurfaceHeight();
    if (fromBeginPaint) {
        // One rectangle around the whole invalid region, so the clip can include parts that were
        // not invalid.
        QRect invalid = widget->TakeInvalid().boundingRect();
        ps->clip = invalid.isValid() ? invalid : QRect(0, 0, 0, 0);
        if (bounds) {
            // The reverse of ToQt: with height 100, x 10, y 40, 40 by 40 gives {10, 20, 50, 60}.
            // The far edges are computed as start plus size because QRect's right() and bottom()
            // name the last pixel, one less than the exclusive edge.
            if (invalid.isValid())
                *bounds = RECTL{invalid.left(), height - (invalid.top() + invalid.height()),
                                invalid.left() + invalid.width(), height - invalid.top()};
            else
                *bounds = RECTL{};
        }
    }
    std::lock_guard guard(g_spacesLock);
    return g_spaces.Add(std::move(ps));
}

BOOL CloseSpace(HPS hps, bool fromBeginPaint) {
    // Declared outside the locked block so that the record, with its font and thread reference, is
    // destroyed after the lock is released.
    std::unique_ptr<PresentationSpace> ps;
    {
        std::lock_guard guard(g_spacesLock);
        PresentationSpace* found = g_spaces.Find(hps);
        // A failed check leaves the space open and in the table.
        if (!found || found->thread != Self() || found->fromBeginPaint != fromBeginPaint)
            return FALSE;
        ps = g_spaces.Remove(hps);
    }
    // Whatever was drawn has already been handed to Qt to show.
    return TRUE;
}

} // namespace

// The caller's own HPS is ignored; a new space is always opened. It returns 0 when the window has
// no widget.
HPS WinBeginPaint(HWND hwnd, HPS, PRECTL updateRect) {
    return OpenSpace(hwnd, true, updateRect);
}

BOOL WinEndPaint(HPS hps) {
    return CloseSpace(hps, true);
}

// The space gets no clip, so drawing can reach the whole surface.
HPS WinGetPS(HWND hwnd) {
    return OpenSpace(hwnd, false, nullptr);
}

BOOL WinReleasePS(HPS hps) {
    return CloseSpace(hps, false);
}

namespace {

// Lives on the caller's stack, which works because RunOnWindowThread comes back only with the
// task's result.
struct InvalidateRequest {
    HWND hwnd;
    const RECTL* rect;
};

// Calls WinInvalidateRect again, now on the window's thread, where OtherThreadsWindow is false and
// the direct path runs.
MRESULT InvalidateTask(void* context) {
    auto* r = static_cast<InvalidateRequest*>(context);
    return MRFROMLONG(WinInvalidateRect(r->hwnd, r->rect, FALSE));
}

MRESULT UpdateTask(void* context) {
    return MRFROMLONG(WinUpdateWindow(*static_cast<HWND*>(context)));
}

// Whether the window's widget belongs to another thread.
bool OtherThreadsWindow(HWND hwnd) {
    // The lock is dropped on return, before callers hand work to the other thread; the task takes
    // this same lock and would be blocked if the waiting caller still held it.
    std::lock_guard guard(Pm().lock);
    Window* w = FindWindow(hwnd);
    return w && w->widget && w->thread != Self();
}

} // namespace

BOOL WinInvalidateRect(HWND hwnd, const RECTL* rect, BOOL) {
    if (OtherThreadsWindow(hwnd)) {
        InvalidateRequest request{hwnd, rect};
        return LONGFROMMR(RunOnWindowThread(hwnd, InvalidateTask, &request));
    }
    PmWidget* widget = WidgetOf(hwnd);
    // A window without a widget has nothing to repaint, so the call succeeds if the window exists
    // at all.
    if (!widget)
        return WinIsWindow(0, hwnd);
    int height = widget->SurfaceHeight();
    // No rectangle means the whole widget.
    widget->Invalidate(rect ? ToQt(*rect, height) : widget->rect());
    return TRUE;
}

BOOL WinUpdateWindow(HWND hwnd) {
    if (OtherThreadsWindow(hwnd))
        return LONGFROMMR(RunOnWindowThread(hwnd, UpdateTask, &hwnd));
    PmWidget* widget = WidgetOf(hwnd);
    if (!widget)
        return WinIsWindow(0, hwnd);
    widget->PaintNow();
    return TRUE;
}

bool PaintingHeld(HWND hwnd) {
    std::lock_guard guard(Pm().lock);
    // Climbs from the window through its parents, so holding one window holds everything beneath
    // it. The walk ends at a parent that is not a real window.
    for (Window* w = FindWindow(hwnd); w; w = FindWindow(w->parent))
        if (w->updatesHeld)
            return true;
    return false;
}

namespace {

// Lists a window before its children, depth first. The caller must hold Pm().lock, under which the
// child lists are looked up.
void CollectTree(HWND hwnd, std::vector<HWND>& out) {
    out.push_back(hwnd);
    if (std::vector<HWND>* children = ChildListOf(hwnd))
        for (HWND child : *children)
            CollectTree(child, out);
}

} // namespace

BOOL WinEnableWindowUpdate(HWND hwnd, BOOL enable) {
    std::vector<HWND> tree;
    {
        std::lock_guard guard(Pm().lock);
        Window* w = FindWindow(hwnd);
        if (!w)
            return FALSE;
        // A flag, not a count: one enable undoes any number of disables.
        bool wasHeld = std::exchange(w->updatesHeld, !enable);
        // Only the change from held to enabled goes on to repaint.
        if (!enable || !wasHeld)
            return TRUE;
        CollectTree(hwnd, tree);
    }
    // Works on the copied handles with the lock released, so repainting does not run under the
    // window table's lock.
    for (HWND h : tree)
        RepaintWidget(h);
    return TRUE;
}

BOOL WinFillRect(HPS hps, const RECTL* rect, LONG color) {
    PresentationSpace* ps = Space(hps);
    if (!ps || !rect)
        return FALSE;
    // Passing false makes CLR_DEFAULT mean the window's background here, not its text colour.
    QColor fill = ToQColor(ToRgb(*ps, color, false));
    return Draw(*ps, [&](QPainter& p, int height) { p.fillRect(ToQt(*rect, height), fill); });
}

BOOL WinInvertRect(HPS hps, const RECTL* rect) {
    PresentationSpace* ps = Space(hps);
    if (!ps || !rect)
        return FALSE;
    return Draw(*ps, [&](QPainter& p, int height) {
        // XOR with white flips every colour bit, 0x123456 to 0xEDCBA9, so inverting the same
        // rectangle twice restores it.
        p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        p.fillRect(ToQt(*rect, height), Qt::white);
    });
}

BOOL GpiCreateLogColorTable(HPS hps, ULONG options, LONG format, LONG, LONG, const LONG*) {
    PresentationSpace* ps = Space(hps);
    if (!ps)
        return FALSE;
    // Only the mode is kept; the table arguments are ignored. RGB is tested first and so wins over
    // LCOL_RESET, and other formats leave the mode as it was.
    if (format == LCOLF_RGB)
        ps->rgb = true;
    else if ((options & LCOL_RESET) || format == LCOLF_DEFAULT)
        ps->rgb = false;
    return TRUE;
}

BOOL GpiSetColor(HPS hps, LONG color) {
    PresentationSpace* ps = Space(hps);
    if (!ps)
        return FALSE;
    ps->color = color;
    return TRUE;
}

LONG GpiQueryRGBColor(HPS hps, ULONG, LONG color) {
    PresentationSpace* ps = Space(hps);
    // Failure is -1, which cannot be mistaken for black, 0.
    return ps ? ToRgb(*ps, color, true) : -1;
}

BOOL GpiMove(HPS hps, const POINTL* point) {
    PresentationSpace* ps = Space(hps);
    if (!ps || !point)
        return FALSE;
    ps->position = *point;
    return TRUE;
}

LONG GpiLine(HPS hps, const POINTL* point) {
    PresentationSpace* ps = Space(hps);
    if (!ps || !point)
        return GPI_ERROR;
    QColor pen = ToQColor(ToRgb(*ps, ps->color, true));
    POINTL from = ps->position;
    Draw(*ps, [&](QPainter& p, int height) {
        p.setPen(pen);
        // A point names a pixel, not an edge, hence the "- 1" that ToQt does without: with height
        // 100, y 0 is row 99.
        p.drawLine(from.x, height - 1 - from.y, point->x, height - 1 - point->y);
    });
    // The position moves on even when nothing could be drawn, so a chain of lines keeps its shape.
    ps->position = *point;
    return GPI_OK;
}

LONG GpiBox(HPS hps, LONG control, const POINTL* corner, LONG, LONG) {
    PresentationSpace* ps = Space(hps);
    if (!ps || !corner)
        return GPI_ERROR;
    QColor color = ToQColor(ToRgb(*ps, ps->color, true));
    // The corners may come in either order. The current position is left where it was.
    LONG left = std::min(ps->position.x, corner->x), right = std::max(ps->position.x, corner->x);
    LONG bottom = std::min(ps->position.y, corner->y), top = std::max(ps->position.y, corner->y);
    Draw(*ps, [&](QPainter& p, int height) {
        // Both corners are part of the box. With height 100, (10, 10) and (19, 14) give x 10, y
        // 85, 10 wide and 5 high.
        QRect box(left, height - 1 - top, right - left + 1, top - bottom + 1);
        if (control & DRO_FILL)
            p.fillRect(box, color);
        if (control & DRO_OUTLINE) {
            p.setPen(color);
            // A one-pixel outline drawn by drawRect reaches one pixel past the rectangle's width
            // and height, so the box is shrunk to keep the outline on the edge of the filled area.
            p.drawRect(box.adjusted(0, 0, -1, -1));
        }
    });
    return GPI_OK;
}

BOOL GpiQueryFontMetrics(HPS hps, LONG size, PFONTMETRICS metrics) {
    PresentationSpace* ps = Space(hps);
    if (!ps || !metrics || size <= 0)
        return FALSE;
    QFontMetrics fm(FontOf(*ps));
    // Filled in full locally, then cut to the caller's size, so a caller with a shorter structure
    // gets just its leading fields.
    FONTMETRICS m;
    QByteArray family = FontOf(*ps).family().toUtf8();
    CopyTextCut(family.constData(), m.szFamilyname, sizeof m.szFamilyname);
    CopyTextCut(family.constData(), m.szFacename, sizeof m.szFacename);
    m.lMaxAscender = fm.ascent();
    m.lMaxDescender = fm.descent();
    m.lLowerCaseAscent = fm.xHeight();
    m.lLowerCaseDescent = fm.descent();
    m.lXHeight = fm.xHeight();
    m.lMaxBaselineExt = fm.height();
    m.lExternalLeading = fm.leading();
    m.lInternalLeading = std::max(0, fm.height() - FontOf(*ps).pixelSize());
    m.lEmHeight = fm.height() - m.lInternalLeading;
    m.lAveCharWidth = fm.averageCharWidth();
    m.lMaxCharInc = fm.maxWidth();
    m.lEmInc = fm.horizontalAdvance(QChar('M'));
    m.sNominalPointSize = static_cast<SHORT>(FontOf(*ps).pointSize() * 10);
    std::memcpy(metrics, &m, std::min<std::size_t>(sizeof m, static_cast<std::size_t>(size)));
    return TRUE;
}

BOOL GpiQueryTextBox(HPS hps, LONG count, PCSZ text, LONG pointCount, PPOINTL points) {
    PresentationSpace* ps = Space(hps);
    // No text is accepted with a count of 0, and no points with a pointCount of 0.
    if (!ps || count < 0 || (count > 0 && !text) || pointCount < 0 || pointCount > TXTBOX_COUNT ||
        (pointCount > 0 && !points))
        return FALSE;
    QFontMetrics fm(FontOf(*ps));
    QString shown =
        count ? TextToQString(std::string_view(text, static_cast<std::size_t>(count))) : QString();
    LONG width = fm.horizontalAdvance(shown);
    LONG top = fm.ascent();
    LONG bottom = -fm.descent();
    // Corners relative to the start of the baseline, y upwards, then the point where the next text
    // would begin. Width 30, ascent 12 and descent 4 give (0, 12), (0, -4), (30, 12), (30, -4),
    // (30, 0).
    const std::array<POINTL, TXTBOX_COUNT> box = {POINTL{0, top}, POINTL{0, bottom},
                                                  POINTL{width, top}, POINTL{width, bottom},
                                                  POINTL{width, 0}};
    for (LONG i = 0; i < pointCount; ++i)
        points[i] = box[static_cast<std::size_t>(i)];
    return TRUE;
}

namespace {

// "~x" marks a mnemonic; Qt marks it with "&", so a literal "&" doubles.
QString MnemonicText(const QString& text) {
    QString out;
    for (int i = 0; i < text.size(); ++i) {
        // "~Save & Exit" becomes "&Save && Exit"; a "~" at the very end marks nothing and stays as
        // it is.
        if (text[i] == '&')
            out += "&&";
        else if (text[i] == '~' && i + 1 < text.size())
            out += '&';
        else
            out += text[i];
    }
    return out;
}

// Bytes of the first line that fits `width`, whole words, as DT_WORDBREAK
// draws one line per call. A single word too wide is drawn whole.
std::size_t FittingBytes(std::string_view text, const QFontMetrics& fm, int width) {
    std::size_t newline = text.find('\n');
    // The newline counts as used, so the caller's next call starts after it.
    if (newline != std::string_view::npos)
        text = text.substr(0, newline + 1);
    if (fm.horizontalAdvance(TextToQString(text)) <= width)
        return text.size();
    std::size_t fit = 0;
    // Runs one past the last byte so that the end of the text closes a word too.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != ' ')
            continue;
        if (fm.horizontalAdvance(TextToQString(text.substr(0, i))) > width)
            break;
        // Spaces after the last fitting word are used up without being measured: if "one two" fits
        // but "one two three" does not, the result is 8.
        fit = i;
        while (fit < text.size() && text[fit] == ' ')
            ++fit;
    }
    // Not even the first word fits. Taking it whole, with one space, means text that is not empty
    // never yields 0, so a caller's loop moves on.
    if (fit == 0) {
        std::size_t space = text.find(' ');
        fit = space == std::string_view::npos ? text.size() : space + 1;
    }
    return fit;
}

} // namespace

LONG WinDrawText(HPS hps, LONG count, PCSZ text, PRECTL rect, LONG foreground, LONG background,
                 ULONG flags) {
    PresentationSpace* ps = Space(hps);
    if (!ps || !text || !rect)
        return 0;
    // A negative count means the text ends at its NUL.
    std::string_view bytes = count < 0 ? std::string_view(text)
                                       : std::string_view(text, static_cast<std::size_t>(count));
    QFontMetrics fm(FontOf(*ps));
    std::size_t drawn = bytes.size();
    if (flags & DT_WORDBREAK)
        drawn = FittingBytes(bytes, fm, rect->xRight - rect->xLeft);
    std::string_view line = bytes.substr(0, drawn);
    // Line ends are not shown but stay counted in `drawn`, which is what the caller advances by.
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.remove_suffix(1);
    QString shown = TextToQString(line);
    int qtFlags = Qt::TextSingleLine;
    if (flags & DT_MNEMONIC) {
        shown = MnemonicText(shown);
        qtFlags |= Qt::TextShowMnemonic;
    }
    qtFlags |= (flags & DT_CENTER)  ? Qt::AlignHCenter
               : (flags & DT_RIGHT) ? Qt::AlignRight
                                    : Qt::AlignLeft;
    qtFlags |= (flags & DT_VCENTER)  ? Qt::AlignVCenter
               : (flags & DT_BOTTOM) ? Qt::AlignBottom
                                     : Qt::AlignTop;
    int height = ps->widget->SurfaceHeight();
    QRect box = ToQt(*rect, height);
    // Only measures: the rectangle is replaced by the text's extent in window coordinates, and
    // neither the erasing nor the text is drawn.
    if (flags & DT_QUERYEXTENT) {
        QRect extent = fm.boundingRect(box, qtFlags, shown);
        *rect = RECTL{extent.left(), height - (extent.top() + extent.height()),
                      extent.left() + extent.width(), height - extent.top()};
        return static_cast<LONG>(drawn);
    }
    QColor pen = ToQColor(ToRgb(*ps, foreground, true));
    if (flags & DT_HALFTONE)
        pen = QColor(0x80, 0x80, 0x80);
    QColor fill = ToQColor(ToRgb(*ps, background, false));
    // A copy, so that underline and strikeout do not stick to the font kept in the space.
    QFont font = FontOf(*ps);
    font.setUnderline((flags & DT_UNDERSCORE) != 0);
    font.setStrikeOut((flags & DT_STRIKEOUT) != 0);
    Draw(*ps, [&](QPainter& p, int) {
        if (flags & DT_ERASERECT)
            p.fillRect(box, fill);
        p.setFont(font);
        p.setPen(pen);
        p.drawText(box, qtFlags, shown);
    });
    return static_cast<LONG>(drawn);
}

bool DrawOnSpace(HPS hps, const std::function<void(QPainter&, int)>& draw) {
    PresentationSpace* ps = Space(hps);
    return ps && Draw(*ps, draw);
}

bool CopyOntoSpace(HPS hps, const QImage& source, const QRect& from, const POINTL& at) {
    PresentationSpace* ps = Space(hps);
    if (!ps)
        return false;
    // `at` is the lower left corner while Qt wants the top: with height 100, y 20 and a part 30
    // high, the top row is 50.
    QPoint topLeft(at.x, ps->widget->SurfaceHeight() - (at.y + from.height()));
    // The clip is passed along because this path does not go through Draw, which would have set
    // it.
    return ps->widget->CopyIn(source, from, topLeft, ps->clip);
}

QImage SpaceSurface(HPS hps) {
    PresentationSpace* ps = Space(hps);
    if (!ps)
        return QImage();
    // A window its children cover whole is never asked to paint by the
    // window system; one read from (a control showing its parent beneath
    // it) paints what it owes first.
    if (ps->thread == Self())
        ps->widget->PaintNow();
    // A deep copy, so later drawing in the window does not alter the picture returned.
    return ps->widget->Surface().copy();
}
