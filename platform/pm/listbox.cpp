// The list box: items in blocks of its own (insertions anywhere stay cheap),
// only the visible rows drawn, nothing laid out per item, so 100,000
// insertions stay linear, sorted ones included. Plain,
// hidden or owner-drawn (WM_MEASUREITEM, WM_DRAWITEM), single or multiple
// selection, LN_ notifications to the owner, its own vertical scroll bar.
#include "platform/dos/text_copy.h"
#include "platform/pm/chunked_vector.h"
#include "platform/pm/controls.h"
#include "platform/pm/fonts.h"
#include "platform/pm/pm_internal.h"
#include "platform/pm/pmgpi.h"
#include "platform/pm/pmwidget.h"
#include "platform/pm/shared_rows.h"

#include <QFontMetrics>
#include <QPointer>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Runs a list box window: WM_CREATE attaches a ListBox state to the window, and later messages
// look it up, decode their index and work on it. Rows come either from the list's own items or
// from rows shared with other lists; a direct change of a sharing list usually makes it copy its
// field first. After a change of the rows, ItemInserted, ItemDeleted or ItemsCleared corrects the
// selection and invalidates what moved, and painting follows from that. Owner notifications are
// sent synchronously, so the state is held by shared_ptr while the owner's code runs.
constexpr LONG kScrollBarWidth = 14;
constexpr LONG kTextMargin = 2;

// The selected flag counts for multiple selection; a single selection is kept as an index in
// ListBox.
struct ListBoxItem {
    std::string text;
    ULONG handle{0};
    bool selected{false};
};

struct ListBox : ControlData {
    HWND hwnd{0};
    ULONG style{0};
    ChunkedVector<ListBoxItem> items;
    // Set: the items are field `field` of these rows, and `items` is empty.
    std::shared_ptr<SharedListRows> shared;
    // Also the number of this list's bit in a shared row's selection mask, hence below 64.
    std::size_t field{0};
    bool wholeIndexes{false}; // mp1 indexes are read whole (ScopedWholeIndexes)
    // Item drawn in the first row; row rectangles and mouse hits are worked out relative to it.
    LONG top{0};
    LONG selected{LIT_NONE}; // single selection; multiple keeps flags on items
    // Item the keys move from in a multiple selection list, where moving does not select.
    LONG cursor{0};
    // In pixels; GeometryOfSize reads anything below 1 as 1.
    LONG itemHeight{0};
    // The scroll bar as last asked to be drawn: an insertion that leaves
    // its thumb where it was does not redraw it.
    LONG barThumb{-1};
    LONG barOffset{-1};
    // The window's size as last painted or sized (-1: not yet): an insertion
    // reads it instead of asking the window, since any change of the size
    // invalidates the whole list anyway.
    LONG knownCx{-1};
    LONG knownCy{-1};
    bool dragging{false}; // the scroll bar's thumb
    // Pixels from the thumb's top edge to where it was grabbed, so it does not jump under the
    // pointer.
    LONG dragOffset{0};

    // Signed, so that it compares directly with indexes that may be negative LIT_ values.
    LONG Count() const { return static_cast<LONG>(shared ? shared->rows.size() : items.size()); }
    bool Empty() const { return Count() == 0; }
    bool Multiple() const { return (style & (LS_MULTIPLESEL | LS_EXTENDEDSEL)) != 0; }
    bool Valid(LONG i) const { return i >= 0 && i < Count(); }

    // Item i, which must be valid.
    std::string_view Text(LONG i) const {
        // The view returned does not own its characters: it is good only as long as the item or
        // shared row stays unchanged.
        auto at = static_cast<std::size_t>(i);
        if (shared)
            return SharedRowField(shared->rows[at].text, shared->separator, field);
        return items[at].text;
    }
    // A shared row has a single handle, which belongs to field 0; lists showing other fields
    // report 0.
    ULONG Handle(LONG i) const {
        auto at = static_cast<std::size_t>(i);
        if (shared)
            return field == 0 ? shared->rows[at].handle : 0;
        return items[at].handle;
    }
    // A shared row keeps one bit per field, so a mask of binary 101 means selected in the lists of
    // fields 0 and 2 but not in that of field 1.
    bool Flagged(LONG i) const {
        auto at = static_cast<std::size_t>(i);
        if (shared)
            return (shared->rows[at].selected >> field) & 1u;
        return items[at].selected;
    }
    void SetFlagged(LONG i, bool on) {
        auto at = static_cast<std::size_t>(i);
        if (!shared) {
            items[at].selected = on;
            return;
        }
        // The one must be 64 bits wide, since field can be as high as 63.
        std::uint64_t bit = std::uint64_t{1} << field;
        std::uint64_t& flags = shared->rows[at].selected;
        flags = on ? (flags | bit) : (flags & ~bit);
    }
};

// A list that follows shared rows takes its own copy of its field before its
// items are changed directly.
void OwnItems(ListBox& lb) {
    if (!lb.shared)
        return;
    // Built apart from lb because Count, Text, Handle and Flagged read the shared rows for as long
    // as lb.shared is set.
    ChunkedVector<ListBoxItem> own;
    for (LONG i = 0; i < lb.Count(); ++i)
        own.insert(own.size(), ListBoxItem{std::string(lb.Text(i)), lb.Handle(i), lb.Flagged(i)});
    // From here on SharedRowInserted passes this list over, even if the rows still have it in
    // their lists.
    lb.shared.reset();
    lb.items = std::move(own);
}

// mp1 indexes: MPFROMLONG(-1) and MPFROMSHORT(-1) both mean LIT_ values.
LONG IndexFrom(MPARAM mp) {
    // Values 0xFFFC to 0xFFFF are narrowed to SHORT to restore the sign: 0xFFFE becomes -2, just
    // as 0xFFFFFFFE does. Anything else is a plain index.
    ULONG v = LONGFROMMP(mp);
    if (v >= 0xFFFFFFFCu)
        return static_cast<LONG>(v);
    if (v >= 0xFFFC && v <= 0xFFFF)
        return static_cast<SHORT>(v);
    return static_cast<LONG>(v);
}

// An item named where no LIT_ value has a meaning: below the count it is the
// item, so 65,532..65,535 can be named whole.
LONG ItemFrom(const ListBox& lb, MPARAM mp) {
    // With 70,000 items 0xFFFC names item 65,532; with 100 items it becomes -4, which Valid
    // rejects.
    ULONG v = LONGFROMMP(mp);
    if (lb.wholeIndexes)
        return static_cast<LONG>(v);
    return v < static_cast<ULONG>(lb.Count()) ? static_cast<LONG>(v) : IndexFrom(mp);
}

// The same where 0xFFFF stands for LIT_NONE or LIT_FIRST.
LONG ItemOrNone(const ListBox& lb, MPARAM mp) {
    // 0xFFFF gives LIT_NONE here even in a list of 70,000 items, unless whole indexes are switched
    // on.
    return LONGFROMMP(mp) == 0xFFFF && !lb.wholeIndexes ? LIT_NONE : ItemFrom(lb, mp);
}

// LM_INSERTITEM: the LIT_ values in the low half whatever the high half holds
// (a sort column may be there), other values whole.
LONG InsertIndexFrom(const ListBox& lb, MPARAM mp) {
    // For example 0x0003FFFF has the low half 0xFFFF and is read as -1, while 0x00010000 stays
    // 65,536.
    ULONG v = LONGFROMMP(mp);
    USHORT low = LOUSHORT(v);
    if (low >= static_cast<USHORT>(LIT_SORTDESCENDING) && !lb.wholeIndexes)
        return static_cast<SHORT>(low);
    return static_cast<LONG>(v);
}

// Negative LIT_ results travel as large unsigned values, -1 as 0xFFFFFFFF, so a receiver has to
// cast back to LONG.
MRESULT MRFromIndex(LONG index) {
    return MRFROMLONG(static_cast<ULONG>(index));
}

// A snapshot of the layout, to be taken again after the count, the row height or the window size
// changes.
struct Geometry {
    LONG cx{0};
    LONG cy{0};
    LONG rowHeight{1};
    LONG fullRows{0};
    bool scrollBar{false};
    LONG textWidth{0};
};

// With cy 100 and rows of 16 pixels, 6 rows fit whole and 4 pixels are left for part of a seventh;
// a scroll bar appears from 7 items on and takes its width from the text.
Geometry GeometryOfSize(const ListBox& lb, LONG cx, LONG cy) {
    Geometry g;
    g.cx = cx;
    g.cy = cy;
    g.rowHeight = std::max<LONG>(lb.itemHeight, 1);
    // At least one row, so that paging always has a step even in a window lower than a row.
    g.fullRows = std::max<LONG>(g.cy / g.rowHeight, 1);
    g.scrollBar = lb.Count() > g.fullRows;
    g.textWidth = g.cx - (g.scrollBar ? kScrollBarWidth : 0);
    return g;
}

// Asks the window for its size on each call; insertions use KnownGeometry instead.
Geometry GeometryOf(const ListBox& lb) {
    SWP swp;
    WinQueryWindowPos(lb.hwnd, &swp);
    return GeometryOfSize(lb, swp.cx, swp.cy);
}

// The geometry by the size last known, which it notes.
Geometry KnownGeometry(ListBox& lb) {
    // Only the height is tested, since both sizes are set and forgotten together.
    if (lb.knownCy < 0) {
        SWP swp;
        WinQueryWindowPos(lb.hwnd, &swp);
        lb.knownCx = swp.cx;
        lb.knownCy = swp.cy;
    }
    return GeometryOfSize(lb, lb.knownCx, lb.knownCy);
}

// Must run when the window's size changes, or insertions would go on invalidating by the old one.
void ForgetSize(ListBox& lb) {
    lb.knownCx = lb.knownCy = -1;
}

// The last top that still fills the window: 100 items with 6 full rows give 94. It is 0 when
// everything fits.
LONG MaxTop(const ListBox& lb, const Geometry& g) {
    return std::max<LONG>(lb.Count() - g.fullRows, 0);
}

// PM's y grows upwards, so rows count down from cy: with cy 100 and rows of 16, the top item
// covers 84 to 100 and the next one 68 to 84.
RECTL RowRect(const ListBox& lb, const Geometry& g, LONG index) {
    LONG row = index - lb.top;
    return RECTL{0, g.cy - (row + 1) * g.rowHeight, g.textWidth, g.cy - row * g.rowHeight};
}

bool RowVisible(const ListBox& lb, const Geometry& g, LONG index) {
    // The upper bound is inclusive to take in the partly visible row below the full ones.
    return index >= lb.top && index <= lb.top + g.fullRows;
}

// May be called with LIT_NONE: being negative, it lies above top and nothing is invalidated.
void InvalidateRow(const ListBox& lb, const Geometry& g, LONG index) {
    if (!RowVisible(lb, g, index))
        return;
    RECTL rect = RowRect(lb, g, index);
    WinInvalidateRect(lb.hwnd, &rect, FALSE);
}

// The thumb's length and its offset from the top, in pixels.
void ThumbOf(const ListBox& lb, const Geometry& g, LONG& thumb, LONG& offset) {
    // With cy 100, 6 full rows and 60 items the thumb is 100 * 6 / 60 = 10 long and can travel 90;
    // at top 27 of at most 54 its offset is 45. The minimum of 8 keeps it visible in long lists.
    LONG maxTop = MaxTop(lb, g);
    thumb = std::max<LONG>(g.cy * g.fullRows / std::max<LONG>(lb.Count(), 1), 8);
    LONG travel = std::max<LONG>(g.cy - thumb, 0);
    offset = maxTop ? travel * lb.top / maxTop : 0;
}

void InvalidateScrollBar(ListBox& lb, const Geometry& g) {
    // The pair -1, -1 stands for no bar, so a bar that appears or vanishes also counts as a change
    // and redraws the strip.
    LONG thumb = -1, offset = -1;
    if (g.scrollBar)
        ThumbOf(lb, g, thumb, offset);
    if (thumb == lb.barThumb && offset == lb.barOffset)
        return;
    lb.barThumb = thumb;
    lb.barOffset = offset;
    RECTL strip{g.cx - kScrollBarWidth, 0, g.cx, g.cy};
    WinInvalidateRect(lb.hwnd, &strip, FALSE);
}

// Rows from `index` down: an insertion or deletion moves them.
void InvalidateFrom(const ListBox& lb, const Geometry& g, LONG index) {
    // The change lies below the last partly visible row, so nothing on screen moves.
    if (index > lb.top + g.fullRows)
        return;
    // A change above the window shifts all visible rows, so the area then starts at row 0.
    LONG row = std::max<LONG>(index - lb.top, 0);
    RECTL rect{0, 0, g.cx, g.cy - row * g.rowHeight};
    WinInvalidateRect(lb.hwnd, &rect, FALSE);
}

// WinSendMsg returns only after the owner has handled the message, and the owner may change the
// list or destroy the window meanwhile. Callers therefore hold a shared_ptr or use nothing of the
// list afterwards.
void Notify(HWND hwnd, USHORT code) {
    HWND owner = WinQueryWindow(hwnd, QW_OWNER);
    if (!owner)
        return;
    WinSendMsg(owner, WM_CONTROL, MPFROM2SHORT(WinQueryWindowUShort(hwnd, QWS_ID), code),
               MPFROMHWND(hwnd));
}

LONG FontRowHeight(HWND hwnd) {
    // Never below 1, because heights are divided by it.
    return std::max(QFontMetrics(WindowFont(hwnd)).height(), 1);
}

void MeasureRows(ListBox& lb) {
    // The font's height is set first and stays if an owner-drawn list gets no height from its
    // owner.
    lb.itemHeight = FontRowHeight(lb.hwnd);
    if (lb.style & LS_OWNERDRAW) {
        HWND owner = WinQueryWindow(lb.hwnd, QW_OWNER);
        ULONG measured = LONGFROMMR(WinSendMsg(owner, WM_MEASUREITEM,
                                               MPFROMSHORT(WinQueryWindowUShort(lb.hwnd, QWS_ID)),
                                               MPFROMSHORT(0)));
        // The height is the low half of the answer; 0 counts as no answer.
        if (SHORT1FROMMP(MPFROMLONG(measured)) > 0)
            lb.itemHeight = SHORT1FROMMP(MPFROMLONG(measured));
    }
}

// Orders texts without regard to case, byte by byte; when one is the beginning of the other the
// shorter comes first, so "ab" precedes "ABC".
int CompareText(std::string_view a, std::string_view b) {
    std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        // std::tolower needs the unsigned value: bytes above 0x7F may be negative as char.
        int ca = std::tolower(static_cast<unsigned char>(a[i]));
        int cb = std::tolower(static_cast<unsigned char>(b[i]));
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// This and ItemDeleted are called after the rows have changed, because they work out the scroll
// bar from the new count.
void ItemInserted(ListBox& lb, LONG index);
void ItemDeleted(ListBox& lb, LONG index);
void ItemsCleared(ListBox& lb);

// Returns the new item's index, LIT_ERROR for a bad index, LIT_MEMERROR.
LONG ListBox_InsertItem(ListBox& lb, LONG index, PCSZ text) {
    // Other lists on the same rows do not see this item: the list leaves the shared rows first.
    OwnItems(lb);
    std::string_view value = text ? std::string_view(text) : std::string_view();
    if (index == LIT_SORTASCENDING || index == LIT_SORTDESCENDING) {
        bool ascending = index == LIT_SORTASCENDING;
        // Behind the items of an equal text, by binary search.
        std::size_t low = 0, high = lb.items.size();
        // The list must already be sorted in the same order. Inserting "b" ascending into a, b, b,
        // c: mid 2 is equal, so low becomes 3; mid 3 is greater, so high becomes 3, and the new
        // item goes to index 3, behind its equals.
        while (low < high) {
            std::size_t mid = low + (high - low) / 2;
            int c = CompareText(value, lb.items[mid].text);
            if (ascending ? c < 0 : c > 0)
                high = mid;
            else
                low = mid + 1;
        }
        index = static_cast<LONG>(low);
    } else if (index == LIT_END) {
        index = lb.Count();
    } else if (index < 0 || index > lb.Count()) {
        return LIT_ERROR;
    }
    // A failed allocation returns before ItemInserted, so the selection is not shifted for an item
    // that was not added.
    try {
        lb.items.insert(static_cast<std::size_t>(index), ListBoxItem{std::string(value), 0, false});
    } catch (const std::bad_alloc&) {
        return LIT_MEMERROR;
    }
    ItemInserted(lb, index);
    return index;
}

// Returns the number of items left, or LIT_ERROR. The index is checked before OwnItems, so a bad
// one does not detach the list from its shared rows.
LONG ListBox_DeleteItem(ListBox& lb, LONG index) {
    if (!lb.Valid(index))
        return LIT_ERROR;
    OwnItems(lb);
    lb.items.erase(static_cast<std::size_t>(index));
    ItemDeleted(lb, index);
    return lb.Count();
}

void ListBox_DeleteAll(ListBox& lb) {
    // Only the link is dropped: the shared rows stay as they are for the other lists, and no copy
    // is made just to be cleared.
    lb.shared.reset();
    lb.items.clear();
    ItemsCleared(lb);
}

// What an insertion at `index` moves: the single selection, the rows below.
void ItemInserted(ListBox& lb, LONG index) {
    // With item 5 selected, an insertion at 5 or above it moves the selection to 6. LIT_NONE is
    // negative and so stays. Multiple selection needs nothing here, as its flags move with the
    // items.
    if (lb.selected >= index)
        ++lb.selected;
    // The remembered size spares a window query for each of many insertions.
    Geometry g = KnownGeometry(lb);
    InvalidateFrom(lb, g, index);
    InvalidateScrollBar(lb, g);
}

void ItemDeleted(ListBox& lb, LONG index) {
    // Deleting the selected item leaves no selection rather than passing it to a neighbour, and
    // the owner is not notified.
    if (lb.selected == index)
        lb.selected = LIT_NONE;
    else if (lb.selected > index)
        --lb.selected;
    Geometry g = GeometryOf(lb);
    // A shorter list may not reach as far: with 6 full rows and top 54, going from 60 to 59 items
    // lowers top to 53.
    lb.top = std::min(lb.top, MaxTop(lb, g));
    // The inner maximum gives clamp a valid range when the last item goes; the cursor is then 0.
    lb.cursor = std::clamp<LONG>(lb.cursor, 0, std::max<LONG>(lb.Count() - 1, 0));
    InvalidateFrom(lb, g, index);
    InvalidateScrollBar(lb, g);
}

// The caller has already emptied or replaced the rows; this resets what pointed into them.
void ItemsCleared(ListBox& lb) {
    lb.top = 0;
    lb.selected = LIT_NONE;
    lb.cursor = 0;
    WinInvalidateRect(lb.hwnd, nullptr, FALSE);
}

void ListBox_SetTop(ListBox& lb, LONG index) {
    Geometry g = GeometryOf(lb);
    // Clamping here lets callers pass plain sums such as top - 1 or top + fullRows without
    // checking the ends.
    LONG top = std::clamp<LONG>(index, 0, MaxTop(lb, g));
    if (top == lb.top)
        return;
    lb.top = top;
    WinInvalidateRect(lb.hwnd, nullptr, FALSE);
}

// Returns whether the selection changed.
bool ListBox_Select(ListBox& lb, LONG index, bool select) {
    Geometry g = GeometryOf(lb);
    // LIT_NONE can only deselect, and it then clears both kinds of selection.
    if (index == LIT_NONE) {
        if (select)
            return false;
        bool changed = lb.selected != LIT_NONE;
        for (LONG i = 0; i < lb.Count(); ++i)
            if (lb.Flagged(i)) {
                lb.SetFlagged(i, false);
                InvalidateRow(lb, g, i);
                changed = true;
            }
        // The single selection has no flag on its item, so the loop did not redraw its row.
        InvalidateRow(lb, g, lb.selected);
        lb.selected = LIT_NONE;
        return changed;
    }
    if (!lb.Valid(index))
        return false;
    // The cursor follows even when the selection turns out to be unchanged, so later keys start
    // from this item.
    lb.cursor = index;
    if (lb.Multiple()) {
        if (lb.Flagged(index) == select)
            return false;
        lb.SetFlagged(index, select);
        InvalidateRow(lb, g, index);
        return true;
    }
    // Deselecting counts only for the selected item: with 3 selected, deselecting 5 keeps 3, while
    // deselecting 3 gives LIT_NONE.
    LONG now = select ? index : (lb.selected == index ? LIT_NONE : lb.selected);
    if (now == lb.selected)
        return false;
    // Both the old and the new row need drawing; either may be LIT_NONE or out of sight.
    InvalidateRow(lb, g, lb.selected);
    lb.selected = now;
    InvalidateRow(lb, g, now);
    return true;
}

bool IsSelected(const ListBox& lb, LONG index) {
    if (!lb.Valid(index))
        return false;
    return lb.Multiple() ? lb.Flagged(index) : lb.selected == index;
}

LONG ListBox_QuerySelection(const ListBox& lb, LONG after) {
    // A single selection is reported only for LIT_FIRST, so a caller that passes each result back
    // in stops after one item.
    if (!lb.Multiple())
        return after == LIT_FIRST ? lb.selected : LIT_NONE;
    // Starts behind `after`: with 2 and 5 selected, LIT_FIRST finds 2, 2 finds 5, and 5 finds
    // LIT_NONE.
    for (LONG i = std::max<LONG>(after + 1, 0); i < lb.Count(); ++i)
        if (lb.Flagged(i))
            return i;
    return LIT_NONE;
}

bool Matches(std::string_view item, std::string_view wanted, USHORT flags) {
    auto lower = [](std::string_view s) {
        std::string out(s);
        for (char& c : out)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return out;
    };
    std::string a = (flags & LSS_CASESENSITIVE) ? std::string(item) : lower(item);
    std::string b = (flags & LSS_CASESENSITIVE) ? std::string(wanted) : lower(wanted);
    // Substring goes before prefix when both flags are set; with neither, the whole text must
    // match.
    if (flags & LSS_SUBSTRING)
        return a.find(b) != std::string::npos;
    // An item shorter than the wanted text fails here, as compare takes only the characters there
    // are.
    if (flags & LSS_PREFIX)
        return a.compare(0, b.size(), b) == 0;
    return a == b;
}

// Searches after `start`, wrapping round; LIT_NONE when nothing matches.
LONG ListBox_Search(const ListBox& lb, USHORT flags, LONG start, PCSZ text) {
    if (!text || lb.Empty())
        return LIT_NONE;
    LONG n = lb.Count();
    // The start item itself is tried last: with 5 items and start 3 the order is 4, 0, 1, 2, 3. A
    // start that is no item begins at 0.
    LONG first = start == LIT_FIRST || !lb.Valid(start) ? 0 : start + 1;
    for (LONG k = 0; k < n; ++k) {
        LONG i = (first + k) % n;
        if (Matches(lb.Text(i), text, flags))
            return i;
    }
    return LIT_NONE;
}

LONG ColorOf(HWND hwnd, ULONG id, LONG fallback) {
    LONG rgb = 0;
    // Only a parameter of exactly one LONG is taken as a colour; the mask leaves the 24 bits of
    // RGB.
    if (WinQueryPresParam(hwnd, id, 0, nullptr, sizeof rgb, &rgb, 0) == sizeof rgb)
        return rgb & 0xFFFFFF;
    return fallback;
}

void DrawScrollBar(HPS hps, const ListBox& lb, const Geometry& g) {
    RECTL strip{g.cx - kScrollBarWidth, 0, g.cx, g.cy};
    WinFillRect(hps, &strip, 0xDDDDDD);
    LONG thumb = 0, offset = 0;
    ThumbOf(lb, g, thumb, offset);
    // Turns the offset from the top into PM coordinates: with cy 100, offset 45 and thumb 10 the
    // box runs from y 45 to y 55.
    RECTL box{strip.xLeft + 2, g.cy - offset - thumb, strip.xRight - 2, g.cy - offset};
    WinFillRect(hps, &box, 0x888888);
}

// Holds the window's painter open across a paint, so its many fills and
// texts share one painter and one screen update.
class ScopedDrawing {
  public:
    explicit ScopedDrawing(HWND hwnd) : widget_(WidgetOf(hwnd)) {
        if (widget_)
            widget_->BeginDraw();
    }
    ~ScopedDrawing() {
        // QPointer is null once the widget has been deleted, so EndDraw is not called on a
        // destroyed window.
        if (widget_)
            widget_->EndDraw();
    }
    // A copy would call EndDraw a second time for one BeginDraw.
    ScopedDrawing(const ScopedDrawing&) = delete;
    ScopedDrawing& operator=(const ScopedDrawing&) = delete;

  private:
    QPointer<PmWidget> widget_; // an owner may destroy the window while drawing
};

void ListBox_Paint(ListBox& lb) {
    RECTL update;
    HPS hps = WinBeginPaint(lb.hwnd, NULLHANDLE, &update);
    if (!hps)
        return;
    ScopedDrawing drawing(lb.hwnd);
    // Makes the space read colours as RGB values, which the fills and texts below pass.
    GpiCreateLogColorTable(hps, 0, LCOLF_RGB, 0, 0, nullptr);
    Geometry g = GeometryOf(lb);
    // Refreshes the size that KnownGeometry uses for insertions.
    lb.knownCx = g.cx;
    lb.knownCy = g.cy;
    LONG fore = ColorOf(lb.hwnd, PP_FOREGROUNDCOLOR, 0x000000);
    LONG back = ColorOf(lb.hwnd, PP_BACKGROUNDCOLOR, 0xFFFFFF);
    LONG hiFore = ColorOf(lb.hwnd, PP_HILITEFOREGROUNDCOLOR, 0xFFFFFF);
    LONG hiBack = ColorOf(lb.hwnd, PP_HILITEBACKGROUNDCOLOR, 0x000080);
    RECTL area{0, 0, g.textWidth, g.cy};
    WinFillRect(hps, &area, back);
    HWND owner = WinQueryWindow(lb.hwnd, QW_OWNER);
    USHORT id = WinQueryWindowUShort(lb.hwnd, QWS_ID);
    // The count is read afresh for each row because an owner drawing its items may change the
    // list; the last row may be cut off at the bottom.
    for (LONG i = lb.top; i < lb.Count() && i <= lb.top + g.fullRows; ++i) {
        RECTL rect = RowRect(lb, g, i);
        // Rows wholly above or below the update rectangle are skipped, which also saves a message
        // to the owner for each.
        if (rect.yTop <= update.yBottom || rect.yBottom >= update.yTop)
            continue;
        bool selected = IsSelected(lb, i);

        if (lb.style & LS_OWNERDRAW) {
            OWNERITEM oi;
            oi.hwnd = lb.hwnd;
            oi.hps = hps;
            // Both states start equal. An owner that draws the highlight itself clears fsState; if
            // it is still set afterwards, the row is inverted here.
            oi.fsState = oi.fsStateOld = selected ? TRUE : FALSE;
            oi.rclItem = rect;
            oi.idItem = i;
            oi.hItem = lb.Handle(i);
            // The owner may destroy the window while drawing; this reference keeps lb valid for
            // the rest of the loop.
            std::shared_ptr<ListBox> alive = ControlOf<ListBox>(lb.hwnd);
            // The owner draws with the default colour table's indices.
            GpiCreateLogColorTable(hps, LCOL_RESET, LCOLF_DEFAULT, 0, 0, nullptr);
            BOOL drawn = LONGFROMMR(WinSendMsg(owner, WM_DRAWITEM, MPFROMSHORT(id), &oi));
            // Back to RGB, also for the case that the owner drew nothing and the text is drawn
            // below.
            GpiCreateLogColorTable(hps, 0, LCOLF_RGB, 0, 0, nullptr);
            if (drawn) {
                if (oi.fsState)
                    WinInvertRect(hps, &rect);
                continue;
            }
            // Text(i) needs a valid item, so the count is checked again after the owner has run.
            if (lb.Count() <= i)
                break; // the owner changed the list while drawing
        }
        WinFillRect(hps, &rect, selected ? hiBack : back);
        RECTL text = rect;
        text.xLeft += kTextMargin;
        // The copy supplies the terminating zero that c_str promises; a view of one field of a
        // shared row has none at its end.
        std::string shown(lb.Text(i));
        WinDrawText(hps, -1, shown.c_str(), &text, selected ? hiFore : fore,
                    selected ? hiBack : back, DT_LEFT | DT_VCENTER);
    }
    if (g.scrollBar)
        DrawScrollBar(hps, lb, g);
    // If the update stayed left of the strip, the bar was not repainted and the noted thumb is
    // left alone.
    if (update.xRight > g.cx - kScrollBarWidth) {
        // The strip was drawn: what it shows now.
        lb.barThumb = lb.barOffset = -1;
        if (g.scrollBar)
            ThumbOf(lb, g, lb.barThumb, lb.barOffset);
    }
    WinEndPaint(hps);
}

// Moves the single selection (or the cursor) by a key; returns the index.
LONG KeyTarget(const ListBox& lb, const Geometry& g, USHORT vk) {
    // A single selection list moves from its selected item, or from 0 when there is none; a
    // multiple one from the cursor.
    LONG from = lb.Multiple() ? lb.cursor : (lb.selected == LIT_NONE ? 0 : lb.selected);
    switch (vk) {
    // From item 0 this is -1, the same value as LIT_NONE; ListBox_Char lets VK_UP pass for that
    // reason and clamps it to 0.
    case VK_UP: return from - 1;
    // With nothing selected the first Down selects item 0 instead of skipping to item 1.
    case VK_DOWN: return lb.selected == LIT_NONE && !lb.Multiple() ? 0 : from + 1;
    case VK_PAGEUP: return from - g.fullRows;
    case VK_PAGEDOWN: return from + g.fullRows;
    case VK_HOME: return 0;
    case VK_END: return lb.Count() - 1;
    default: return LIT_NONE;
    }
}

// Scrolls no further than needed: with 6 full rows, item 20 below the window gives top 15, so it
// becomes the last full row.
void EnsureVisible(ListBox& lb, LONG index) {
    Geometry g = GeometryOf(lb);
    if (index < lb.top)
        ListBox_SetTop(lb, index);
    else if (index >= lb.top + g.fullRows)
        ListBox_SetTop(lb, index - g.fullRows + 1);
}

MRESULT ListBox_Char(std::shared_ptr<ListBox> lb, MPARAM mp1, MPARAM mp2) {
    USHORT flags = SHORT1FROMMP(mp1);
    // A FALSE result sends the key on to the default procedure; an empty list uses no keys at all,
    // not even Enter.
    if ((flags & KC_KEYUP) || !(flags & KC_VIRTUALKEY) || lb->Empty())
        return MRFROMLONG(FALSE);
    USHORT vk = SHORT2FROMMP(mp2);
    if (vk == VK_NEWLINE || vk == VK_ENTER) {
        Notify(lb->hwnd, LN_ENTER);
        return MRFROMLONG(TRUE);
    }
    Geometry g = GeometryOf(*lb);
    LONG target = KeyTarget(*lb, g, vk);
    if (target == LIT_NONE && vk != VK_UP)
        return MRFROMLONG(FALSE);
    // Safe bounds for clamp, since an empty list has already returned.
    target = std::clamp<LONG>(target, 0, lb->Count() - 1);
    EnsureVisible(*lb, target);
    // Keys only move the cursor here: no item is selected and the owner hears nothing.
    if (lb->Multiple()) {
        lb->cursor = target;
        return MRFROMLONG(TRUE);
    }
    if (ListBox_Select(*lb, target, true))
        Notify(lb->hwnd, LN_SELECT);
    return MRFROMLONG(TRUE);
}

MRESULT ListBox_ButtonDown(std::shared_ptr<ListBox> lb, LONG x, LONG y, bool doubleClick) {
    Geometry g = GeometryOf(*lb);
    // Clicks in the strip never select. Above the thumb they page up, below it they page down, and
    // on it a drag begins.
    if (g.scrollBar && x >= g.textWidth) {
        // The same arithmetic as in ThumbOf; the two must agree, or clicks would miss the thumb
        // that is drawn.
        LONG thumb = std::max<LONG>(g.cy * g.fullRows / std::max<LONG>(lb->Count(), 1), 8);
        LONG travel = std::max<LONG>(g.cy - thumb, 1);
        LONG maxTop = MaxTop(*lb, g);
        LONG offset = maxTop ? (g.cy - thumb) * lb->top / maxTop : 0;
        // Flips y to count from the top: with cy 100, y 99 gives 0.
        LONG fromTop = g.cy - 1 - y;
        if (fromTop < offset)
            ListBox_SetTop(*lb, lb->top - g.fullRows);
        else if (fromTop >= offset + thumb)
            ListBox_SetTop(*lb, lb->top + g.fullRows);
        else {
            // WM_MOUSEMOVE now scrolls through ListBox_Drag until WM_BUTTON1UP clears this.
            lb->dragging = true;
            lb->dragOffset = fromTop - offset;
        }
        (void)travel;
        Notify(lb->hwnd, LN_SCROLL);
        return MRFROMLONG(TRUE);
    }
    // With cy 100 and rows of 16, y 60 lies 39 pixels down, and 39 / 16 = 2 picks the third
    // visible row.
    LONG index = lb->top + (g.cy - 1 - y) / g.rowHeight;
    // Clicks below the last item are used up but change nothing.
    if (!lb->Valid(index))
        return MRFROMLONG(TRUE);
    if (doubleClick) {
        Notify(lb->hwnd, LN_ENTER);
        return MRFROMLONG(TRUE);
    }
    // A click toggles an item of a multiple selection; in a single one it selects and cannot
    // deselect.
    bool changed = ListBox_Select(*lb, index, lb->Multiple() ? !IsSelected(*lb, index) : true);
    HWND hwnd = lb->hwnd;
    // Only the window handle is needed from here on, so this reference goes before the owner's
    // code runs.
    lb.reset();
    if (changed)
        Notify(hwnd, LN_SELECT);
    return MRFROMLONG(TRUE);
}

void ListBox_Drag(ListBox& lb, LONG y) {
    Geometry g = GeometryOf(lb);
    LONG thumb = std::max<LONG>(g.cy * g.fullRows / std::max<LONG>(lb.Count(), 1), 8);
    // At least 1, because it is the divisor below.
    LONG travel = std::max<LONG>(g.cy - thumb, 1);
    LONG offset = std::clamp<LONG>(g.cy - 1 - y - lb.dragOffset, 0, travel);
    // The reverse of ThumbOf: with 60 items, 6 full rows and cy 100, an offset of 45 out of 90
    // gives top 54 * 45 / 90 = 27.
    ListBox_SetTop(lb, MaxTop(lb, g) * offset / travel);
}

MRESULT ListBox_Scroll(ListBox& lb, USHORT command) {
    Geometry g = GeometryOf(lb);
    LONG before = lb.top;
    switch (command) {
    case SB_LINEUP: ListBox_SetTop(lb, lb.top - 1); break;
    case SB_LINEDOWN: ListBox_SetTop(lb, lb.top + 1); break;
    case SB_PAGEUP: ListBox_SetTop(lb, lb.top - g.fullRows); break;
    case SB_PAGEDOWN: ListBox_SetTop(lb, lb.top + g.fullRows); break;
    default: break;
    }
    // At either end of the list top does not move, and the owner is not told.
    if (lb.top != before)
        Notify(lb.hwnd, LN_SCROLL);
    return nullptr;
}

} // namespace

MRESULT ListBoxWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_CREATE) {
        auto lb = std::make_shared<ListBox>();
        lb->hwnd = hwnd;
        // Read once at creation; a style changed later is not noticed.
        lb->style = WinQueryWindowULong(hwnd, QWL_STYLE);
        // Attached before measuring, because WM_MEASUREITEM runs the owner's code, which may
        // already send messages to this list.
        SetControl(hwnd, lb);
        MeasureRows(*lb);
        return MRFROMLONG(FALSE);
    }
    // This reference keeps the state alive to the end of the message, even if a nested WM_DESTROY
    // detaches it from the window.
    std::shared_ptr<ListBox> lb = ControlOf<ListBox>(hwnd);
    if (!lb)
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    switch (msg) {
    case WM_DESTROY: SetControl(hwnd, nullptr); return nullptr;
    case WM_PAINT: ListBox_Paint(*lb); return nullptr;
    case WM_SIZE:
        ForgetSize(*lb);
        WinInvalidateRect(hwnd, nullptr, FALSE);
        return nullptr;
    case WM_PRESPARAMCHANGED:
        // An owner-drawn list keeps the height its owner gave.
        if (LONGFROMMP(mp1) == PP_FONTNAMESIZE && !(lb->style & LS_OWNERDRAW))
            lb->itemHeight = FontRowHeight(hwnd);
        WinInvalidateRect(hwnd, nullptr, FALSE);
        return nullptr;
    case WM_BUTTON1DOWN:
        WinSetFocus(HWND_DESKTOP, hwnd);
        // Cast to SHORT to bring back the sign of coordinates outside the window.
        return ListBox_ButtonDown(lb, static_cast<SHORT>(SHORT1FROMMP(mp1)),
                                  static_cast<SHORT>(SHORT2FROMMP(mp1)), false);
    case WM_BUTTON1DBLCLK:
        return ListBox_ButtonDown(lb, static_cast<SHORT>(SHORT1FROMMP(mp1)),
                                  static_cast<SHORT>(SHORT2FROMMP(mp1)), true);
    case WM_MOUSEMOVE:
        if (lb->dragging)
            ListBox_Drag(*lb, static_cast<SHORT>(SHORT2FROMMP(mp1)));
        // Passed on even during a drag, so the default handling still sets the pointer.
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    case WM_BUTTON1UP: lb->dragging = false; return MRFROMLONG(TRUE);
    case WM_CHAR:
        // Keys the list does not use go up, so a dialog sees Esc and Tab.
        if (MRESULT used = ListBox_Char(lb, mp1, mp2))
            return used;
        // The state is let go before the key travels on to code outside the list.
        lb.reset();
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    case WM_VSCROLL: return ListBox_Scroll(*lb, SHORT2FROMMP(mp2));

    case LM_QUERYITEMCOUNT: return MRFROMLONG(static_cast<ULONG>(lb->Count()));
    case LM_INSERTITEM:
        return MRFromIndex(
            ListBox_InsertItem(*lb, InsertIndexFrom(*lb, mp1), static_cast<PCSZ>(mp2)));
    case LM_INSERTMULTITEMS: {
        auto* info = static_cast<PLBOXINFO>(mp1);
        auto* texts = static_cast<PCSZ*>(mp2);
        if (!info || !texts)
            return MRFROMLONG(0);
        LONG index = info->lItemIndex;
        ULONG inserted = 0;
        for (ULONG k = 0; k < info->ulItemCount; ++k) {
            LONG at = ListBox_InsertItem(*lb, index, texts[k]);
            // A LIT_ error is negative; the items before it stay, and the result says how many
            // there are.
            if (at < 0)
                break;
            ++inserted;
            // A real index moves on to keep the order given: three texts at 4 land at 4, 5 and 6.
            // Negative LIT_ values stay, so that each text is sorted in or appended by itself.
            if (index >= 0)
                index = at + 1;
        }
        return MRFROMLONG(inserted);
    }
    case LM_DELETEITEM: return MRFromIndex(ListBox_DeleteItem(*lb, ItemFrom(*lb, mp1)));
    case LM_DELETEALL: ListBox_DeleteAll(*lb); return MRFROMLONG(TRUE);
    case LM_SETITEMTEXT: {
        LONG index = ItemFrom(*lb, mp1);
        if (!lb->Valid(index))
            return MRFROMLONG(FALSE);
        // Only after the index check, so a failed call leaves a sharing list as it is.
        OwnItems(*lb);
        lb->items[static_cast<std::size_t>(index)].text = mp2 ? static_cast<PCSZ>(mp2) : "";
        InvalidateRow(*lb, GeometryOf(*lb), index);
        return MRFROMLONG(TRUE);
    }
    case LM_QUERYITEMTEXTLENGTH: {
        LONG index = ItemFrom(*lb, mp1);
        if (!lb->Valid(index))
            return MRFromIndex(LIT_ERROR);
        return MRFROMLONG(static_cast<ULONG>(lb->Text(index).size()));
    }
    case LM_QUERYITEMTEXT: {
        LONG index = SHORT1FROMMP(mp1); // 0..65535: this message packs index and size
        std::size_t size = SHORT2FROMMP(mp1);
        auto* buffer = static_cast<char*>(mp2);
        // Size counts the buffer's bytes; 0 leaves no room for even a terminator.
        if (!lb->Valid(index) || !buffer || size == 0)
            return MRFROMLONG(0);
        return MRFROMLONG(static_cast<ULONG>(CopyTextCut(lb->Text(index), buffer, size)));
    }
    case LM_QUERYITEMTEXTBYINDEX: {
        auto* info = static_cast<const LISTITEMTEXT*>(mp2);
        if (!info || !info->pchBuffer || info->cbBuffer == 0)
            return MRFROMLONG(0);
        // Taken whole with no LIT_ reading, so every item can be reached, unlike with
        // LM_QUERYITEMTEXT.
        auto index = static_cast<LONG>(LONGFROMMP(mp1));
        if (!lb->Valid(index)) {
            // Leaves an empty string, so a caller that ignores the result does not read old
            // contents.
            info->pchBuffer[0] = '\0';
            return MRFROMLONG(0);
        }
        return MRFROMLONG(
            static_cast<ULONG>(CopyTextCut(lb->Text(index), info->pchBuffer, info->cbBuffer)));
    }
    case LM_SETITEMHANDLE: {
        LONG index = ItemFrom(*lb, mp1);
        if (!lb->Valid(index))
            return MRFROMLONG(FALSE);
        // Field 0 owns the row's handle, so it is written into the shared row without detaching; a
        // list of another field has to copy its items first.
        if (lb->shared && lb->field == 0)
            lb->shared->rows[static_cast<std::size_t>(index)].handle = LONGFROMMP(mp2);
        else {
            OwnItems(*lb);
            lb->items[static_cast<std::size_t>(index)].handle = LONGFROMMP(mp2);
        }
        return MRFROMLONG(TRUE);
    }
    case LM_QUERYITEMHANDLE: {
        LONG index = ItemFrom(*lb, mp1);
        // A bad index gives 0, which looks the same as an item without a handle.
        return MRFROMLONG(lb->Valid(index) ? lb->Handle(index) : 0);
    }
    case LM_SELECTITEM: {
        LONG index = ItemOrNone(*lb, mp1);
        bool changed = ListBox_Select(*lb, index, LONGFROMMP(mp2) != 0);
        // TRUE means the index was acceptable, not that the selection changed; it is worked out
        // before lb is released.
        bool ok = index == LIT_NONE || lb->Valid(index);
        lb.reset();
        if (changed)
            Notify(hwnd, LN_SELECT);
        return MRFROMLONG(ok ? TRUE : FALSE);
    }
    case LM_QUERYSELECTION: return MRFromIndex(ListBox_QuerySelection(*lb, ItemOrNone(*lb, mp1)));
    case LM_SEARCHSTRING:
        // The cast turns 0xFFFF into -1, which starts the search at item 0.
        return MRFromIndex(ListBox_Search(
            *lb, SHORT1FROMMP(mp1), static_cast<SHORT>(SHORT2FROMMP(mp1)), static_cast<PCSZ>(mp2)));
    case LM_SETITEMHEIGHT: {
        LONG height = static_cast<LONG>(LONGFROMMP(mp1));
        // Refused heights leave the old one in place.
        if (height <= 0 || height > 1000)
            return MRFROMLONG(FALSE);
        lb->itemHeight = height;
        WinInvalidateRect(hwnd, nullptr, FALSE);
        return MRFROMLONG(TRUE);
    }
    case LM_QUERYTOPINDEX: return MRFromIndex(lb->Empty() ? LIT_NONE : lb->top);
    case LM_SETTOPINDEX: {
        LONG index = ItemFrom(*lb, mp1);
        if (!lb->Valid(index))
            return MRFROMLONG(FALSE);
        // A valid index may still be clamped: with 60 items and 6 full rows, 58 gives top 54, and
        // the answer is TRUE all the same.
        ListBox_SetTop(*lb, index);
        return MRFROMLONG(TRUE);
    }
    default: return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

LONG WinQueryLboxItemText(HWND list, LONG index, PCH buffer, ULONG size) {
    if (!buffer || size == 0)
        return 0;
    // Stays an empty string if the window does not handle the message.
    buffer[0] = '\0';
    // May live on the stack because WinSendMsg returns only after the message has been handled.
    LISTITEMTEXT text{size, buffer};
    return static_cast<LONG>(LONGFROMMR(
        WinSendMsg(list, LM_QUERYITEMTEXTBYINDEX, MPFROMLONG(static_cast<ULONG>(index)), &text)));
}

// For "a;b;c" with ';', index 1 gives "b" and index 3 an empty view; a missing field thus looks
// like an empty one. The view points into `text`.
std::string_view SharedRowField(std::string_view text, char separator, std::size_t index) {
    std::size_t start = 0;
    for (std::size_t k = 0; k < index; ++k) {
        std::size_t at = text.find(separator, start);
        if (at == std::string_view::npos)
            return {};
        start = at + 1;
    }
    std::size_t end = text.find(separator, start);
    return text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
}

BOOL ListBoxShareRows(HWND list, std::shared_ptr<SharedListRows> rows, std::size_t field) {
    std::shared_ptr<ListBox> lb = ControlOf<ListBox>(list);
    // Each row has 64 selection bits, one per field.
    if (!lb || !rows || field >= 64)
        return FALSE;
    // Keeps the rule that a sharing list has no items of its own.
    lb->items.clear();
    std::vector<std::weak_ptr<ControlData>>& lists = rows->lists;
    // Drops lists that are gone and this one's earlier entry, so that an insertion is not reported
    // to it twice. The entries are weak because the lists own the rows; strong ones would keep
    // both alive for good.
    std::erase_if(lists, [&](const std::weak_ptr<ControlData>& list) {
        std::shared_ptr<ControlData> held = list.lock();
        return !held || held == lb;
    });
    lists.push_back(lb);
    lb->shared = std::move(rows);
    lb->field = field;
    // Old positions mean nothing in the new rows, so top, selection and cursor start over.
    ItemsCleared(*lb);
    return TRUE;
}

// Call it after the row is in `rows`, as the lists read the new count.
void SharedRowInserted(SharedListRows& rows, LONG index) {
    for (const std::weak_ptr<ControlData>& list : rows.lists)
        if (std::shared_ptr<ControlData> held = list.lock()) {
            auto& lb = static_cast<ListBox&>(*held); // only list boxes are held here
            // A list that has since copied its items or moved to other rows may still be entered
            // here and must not be shifted.
            if (lb.shared.get() == &rows)
                ItemInserted(lb, index);
        }
}

namespace {

// Null also for a list that has taken its own copy, so news about shared rows cannot disturb its
// selection.
std::shared_ptr<ListBox> SharingList(HWND list) {
    std::shared_ptr<ListBox> lb = ControlOf<ListBox>(list);
    return lb && lb->shared ? lb : nullptr;
}

} // namespace

// Tells one list only, so it has to be called for each list on the rows, after the row has been
// removed.
void ListBoxSharedRowDeleted(HWND list, LONG index) {
    if (std::shared_ptr<ListBox> lb = SharingList(list))
        ItemDeleted(*lb, index);
}

void ListBoxSharedRowChanged(HWND list, LONG index) {
    if (std::shared_ptr<ListBox> lb = SharingList(list))
        InvalidateRow(*lb, GeometryOf(*lb), index);
}

ScopedWholeIndexes::ScopedWholeIndexes(HWND list) : list_(list) {
    if (std::shared_ptr<ListBox> lb = ControlOf<ListBox>(list)) {
        // Remembering the old value lets these scopes nest: the inner one ends without switching
        // off the outer one.
        was_ = lb->wholeIndexes;
        lb->wholeIndexes = true;
    }
}

// Looks the list up again, since the window may have been destroyed within the scope.
ScopedWholeIndexes::~ScopedWholeIndexes() {
    if (std::shared_ptr<ListBox> lb = ControlOf<ListBox>(list_))
        lb->wholeIndexes = was_;
}
