// The list window of the multi-column list box kit ("MCLBCls"): creation
// from MCLBINFO, one list box per column kept in step for rows, selection
// and scrolling, the LM_ messages on whole rows, sorted insertion by
// column, notifications to the owner and gestures passed to itself.
#include "platform/dos/text_copy.h"
#include "platform/mclb/mclb_internal.h"

#include "platform/pm/pmgpi.h"
#include "platform/pm/presparams.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// Window words: QWL_USER stays the user's (a subclass may keep its record
// there); the kit's record is in the slot after it.
constexpr LONG kRecordWord = 4;
// Room for two words: QWL_USER at offset 0 and the record at kRecordWord. MclbRegisterClasses has
// to reserve both, or the record would be written past the window's own words.
constexpr ULONG kWindowBytes = 8;

// mp1 indexes of the LM_ messages: whole LONGs, or SHORTs for the LIT_
// values.
LONG IndexFrom(MPARAM mp) {
    // LIT_ values come in two widths. 0xFFFFFFFE is taken as -2 directly, and 0xFFFE is
    // sign-extended to the same -2; 70,000 fits neither range and stays 70,000.
    ULONG v = LONGFROMMP(mp);
    if (v >= 0xFFFFFFFCu)
        return static_cast<LONG>(v);
    if (v >= 0xFFFC && v <= 0xFFFF)
        return static_cast<SHORT>(v);
    return static_cast<LONG>(v);
}

MRESULT MRFromIndex(LONG index) {
    return MRFROMLONG(static_cast<ULONG>(index));
}

// A row named in mp1 of a message that has no LIT_ form: any value below the
// row count is a row, so rows 65,532 to 65,535 can be named whole.
LONG RowFrom(const Mclb& m, MPARAM mp) {
    // With 65,534 rows, 0xFFFD names row 65,533; with 100 rows the same value falls through to
    // IndexFrom and becomes -3. The result can still be negative or past the end, so callers check
    // the range.
    ULONG v = LONGFROMMP(mp);
    return v < m.RowCount() ? static_cast<LONG>(v) : IndexFrom(mp);
}

// The same for messages where 0xFFFF stands for LIT_NONE or LIT_FIRST.
LONG RowOrNone(const Mclb& m, MPARAM mp) {
    // Tested before the row count, so 0xFFFF means none even in a list of 70,000 rows, where
    // RowFrom alone would answer row 65,535.
    return LONGFROMMP(mp) == 0xFFFF ? LIT_NONE : RowFrom(m, mp);
}

// Messages the kit sends to a column name the row whole, so rows 65,532 to
// 65,535, which the list box would read as LIT_ values, are reached too.
MRESULT SendAt(HWND list, ULONG msg, LONG index, MPARAM mp2) {
    // The guard has to live across the send: WinSendMsg returns only when the list has answered,
    // and the index must be read as a whole number until then.
    ScopedWholeIndexes whole(list);
    return WinSendMsg(list, msg, MPFROMLONG(static_cast<ULONG>(index)), mp2);
}

void SetTopAt(HWND list, LONG top) {
    SendAt(list, LM_SETTOPINDEX, top, nullptr);
}

LONG Send(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    return static_cast<LONG>(LONGFROMMR(WinSendMsg(hwnd, msg, mp1, mp2)));
}

MPARAM PointFrom(HWND from, HWND to, MPARAM mp) {
    // The casts to SHORT keep the sign: a pointer 5 pixels left of the window arrives as 0xFFFB
    // and must become -5, not 65,531, before it is mapped.
    POINTL p{static_cast<SHORT>(SHORT1FROMMP(mp)), static_cast<SHORT>(SHORT2FROMMP(mp))};
    WinMapWindowPoints(from, to, &p, 1);
    return MPFROM2SHORT(static_cast<USHORT>(p.x), static_cast<USHORT>(p.y));
}

POINTL PointOf(MPARAM mp) {
    return POINTL{static_cast<SHORT>(SHORT1FROMMP(mp)), static_cast<SHORT>(SHORT2FROMMP(mp))};
}

void NotifyOwner(const Mclb& m, USHORT code) {
    // The owner runs its handler inside this send and may change or even destroy the list window.
    // Callers therefore finish their work on the record first and do not touch it afterwards.
    HWND owner = WinQueryWindow(m.hwnd, QW_OWNER);
    if (owner)
        WinSendMsg(owner, WM_CONTROL, MPFROM2SHORT(WinQueryWindowUShort(m.hwnd, QWS_ID), code),
                   MPFROMHWND(m.hwnd));
}

// Walks the selection by asking for the next selected row after the last one found. The result is
// strictly ascending, which the set differences in SyncSelectionFrom depend on.
std::vector<LONG> SelectedRows(HWND list) {
    std::vector<LONG> out;
    LONG at = LIT_FIRST;
    for (;;) {
        LONG next =
            at == LIT_FIRST
                ? Send(list, LM_QUERYSELECTION, MPFROMLONG(static_cast<ULONG>(at)), nullptr)
                : static_cast<LONG>(LONGFROMMR(SendAt(list, LM_QUERYSELECTION, at, nullptr)));
        // A negative answer ends the walk, and so does one that does not advance: a list that
        // answers row 5 again when asked for what follows row 5 gives {5} instead of looping
        // forever.
        if (next < 0 || (at >= 0 && next <= at))
            break;
        out.push_back(next);
        at = next;
    }
    return out;
}

// Column `from` changed its selection: the others follow.
void SyncSelectionFrom(Mclb& m, std::size_t from) {
    if (m.columns.size() < 2)
        return;
    // Any other column still holds the selection from before the change, so it serves as the old
    // state to compare with.
    std::size_t ref = from == 0 ? 1 : 0;
    std::vector<LONG> now = SelectedRows(m.columns[from].list);
    std::vector<LONG> was = SelectedRows(m.columns[ref].list);
    std::vector<LONG> added, removed;
    // With was = {2, 5} and now = {5, 7}, added is {7} and removed is {2}; row 5 is not sent again
    // to the other columns.
    std::set_difference(now.begin(), now.end(), was.begin(), was.end(), std::back_inserter(added));
    std::set_difference(was.begin(), was.end(), now.begin(), now.end(),
                        std::back_inserter(removed));
    // Selecting rows makes the columns report LN_SELECT back to this window. While syncing is set,
    // ColumnControl just notes those reports, so they neither start another round nor reach the
    // owner.
    m.syncing = true;
    for (std::size_t c = 0; c < m.columns.size(); ++c) {
        if (c == from)
            continue;
        for (LONG i : removed)
            SendAt(m.columns[c].list, LM_SELECTITEM, i, MPFROMLONG(FALSE));
        for (LONG i : added)
            SendAt(m.columns[c].list, LM_SELECTITEM, i, MPFROMLONG(TRUE));
    }
    m.syncing = false;
}

// Column `from` may have scrolled: the others follow its top row.
void SyncTopFrom(Mclb& m, std::size_t from) {
    // m.top is the top row the columns last agreed on. When the column still shows it, this costs
    // a single query, which matters because ColumnProc calls here after each mouse movement it
    // passes on.
    LONG top = Send(m.columns[from].list, LM_QUERYTOPINDEX, nullptr, nullptr);
    if (top < 0 || top == m.top)
        return;
    m.top = top;
    m.syncing = true;
    for (std::size_t c = 0; c < m.columns.size(); ++c)
        if (c != from)
            SetTopAt(m.columns[c].list, top);
    m.syncing = false;
}

// A linear search over at most MCLB_MAXCOLUMNS entries; -1 tells ColumnProc that the window is not
// a recorded column.
LONG ColumnOfList(const Mclb& m, HWND list) {
    for (std::size_t c = 0; c < m.columns.size(); ++c)
        if (m.columns[c].list == list)
            return static_cast<LONG>(c);
    return -1;
}

// The column lists: the list box with the kit laid over it, which keeps the
// other columns in step after input and hands gestures to the list window.
MRESULT EXPENTRY ColumnProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    Mclb* m = MclbOfPart(hwnd);
    LONG column = m ? ColumnOfList(*m, hwnd) : -1;
    // Without a record, or for a list it does not name, the window behaves as a plain list box.
    if (column < 0)
        return ListBoxWndProc(hwnd, msg, mp1, mp2);
    // Copied out of the record now, because the record may be gone once the list box has handled
    // the message.
    PFNWP previous = m->columns[static_cast<std::size_t>(column)].listProc;
    switch (msg) {
    case WM_BEGINDRAG:
    case WM_ENDDRAG:
    // The list window expects points in its own coordinates, so the column's point is mapped
    // before the message is passed on; the answer goes back to the column's caller.
    case WM_CONTEXTMENU: return WinSendMsg(m->hwnd, msg, PointFrom(hwnd, m->hwnd, mp1), mp2);
    case WM_MOUSEMOVE:
        // A separator drag takes the movement away from the list box, which would otherwise treat
        // it as its own mouse input.
        if (m->trackColumn >= 0) {
            MclbTrack(*m, hwnd, PointOf(mp1));
            return MRFROMLONG(TRUE);
        }
        // A drag of rows holds the capture on the list window.
        if (WinQueryCapture(HWND_DESKTOP) == m->hwnd)
            return WinSendMsg(m->hwnd, msg, PointFrom(hwnd, m->hwnd, mp1), mp2);
        break;
    case WM_BUTTON1UP:
        if (m->trackColumn >= 0) {
            MclbEndTrack(*m);
            return MRFROMLONG(TRUE);
        }
        break;
    case WM_BUTTON1DOWN:
        if (m->trackColumn >= 0)
            MclbEndTrack(*m); // the release was missed
        break;
    default: break;
    }
    // Handling the message can notify the owner, which may destroy the list window. The handle is
    // kept so that the record is looked up afresh below instead of using m again.
    HWND mclb = m->hwnd;
    MRESULT result = previous(hwnd, msg, mp1, mp2);
    switch (msg) {
    case WM_CHAR:
    case WM_VSCROLL:
    case WM_BUTTON1DOWN:
    case WM_BUTTON1UP:
    case WM_MOUSEMOVE:
        // Keys, the scroll bar and mouse input can scroll the column from within the list box
        // procedure, so its top row is compared after the call. Nothing is done while the kit
        // itself is moving the columns.
        if (Mclb* again = MclbOf(mclb); again && !again->syncing)
            SyncTopFrom(*again, static_cast<std::size_t>(column));
        break;
    default: break;
    }
    return result;
}

// Negative values, MCLB_DEFAULTCOLOR among them, select the fallback; others are cut to their 24
// colour bits.
LONG ColorOr(LONG color, LONG fallback) {
    return color < 0 ? fallback : (color & 0xFFFFFF);
}

void SetColor(HWND hwnd, ULONG id, LONG rgb) {
    WinSetPresParam(hwnd, id, sizeof rgb, &rgb);
}

// The length includes the closing zero. A null or empty font sets nothing, so the window keeps its
// default.
void SetFont(HWND hwnd, PCSZ font) {
    if (font && *font)
        WinSetPresParam(hwnd, PP_FONTNAMESIZE, static_cast<ULONG>(std::strlen(font) + 1),
                        const_cast<char*>(font));
}

// The height of the tallest line in the title's current font plus 4 pixels: an extent of 18 gives
// 22. It stays at 16 when no presentation space or metrics can be had.
LONG TitleHeightOf(HWND title) {
    LONG height = 16;
    if (HPS hps = WinGetPS(title)) {
        FONTMETRICS fm;
        if (GpiQueryFontMetrics(hps, sizeof fm, &fm) && fm.lMaxBaselineExt > 0)
            height = fm.lMaxBaselineExt + 4;
        WinReleasePS(hps);
    }
    return height;
}

// Builds the parts from the record; false when it is refused or a part
// cannot be made.
bool Create(HWND hwnd, const MCLBINFO* info, const CREATESTRUCT* cs) {
    // The size must match exactly and the column count be 1 to 64. These checks come before
    // anything is allocated, so a refusal here leaves nothing to undo.
    if (!info || info->cbSize != sizeof(MCLBINFO) || info->ulColumns == 0 ||
        info->ulColumns > MCLB_MAXCOLUMNS)
        return false;
    auto* m = new (std::nothrow) Mclb;
    if (!m)
        return false;
    m->hwnd = hwnd;
    m->separator = info->chSeparator;
    m->store = std::make_shared<SharedListRows>();
    m->store->separator = m->separator;
    m->columns.resize(info->ulColumns);
    // Missing titles come out empty and extra ones are not read. A pulInitSizes array must hold
    // ulColumns entries, as the loop reads one for each column.
    std::string_view titles = info->pszTitles ? info->pszTitles : "";
    for (std::size_t c = 0; c < m->columns.size(); ++c) {
        m->columns[c].title = std::string(MclbField(titles, m->separator, c));
        m->columns[c].weight = info->pulInitSizes ? info->pulInitSizes[c] : 1;
    }
    // Stored before any part is created, for two reasons: the parts find the record through their
    // parent, and when a later step fails, Destroy finds here what was already made.
    WinSetWindowPtr(hwnd, kRecordWord, m);

    ULONG style = cs ? cs->flStyle : 0;
    // Just the selection and horizontal scroll styles are handed down to the columns; other list
    // box styles given to the list window have no effect on them.
    ULONG listStyle = WS_VISIBLE | (style & (LS_MULTIPLESEL | LS_EXTENDEDSEL | LS_HORZSCROLL));
    // The list window is owner as well as parent of the parts, which is how the columns'
    // WM_CONTROL messages reach ColumnControl. Sizes start at 0 because MclbLayout places
    // everything at the end.
    m->title = WinCreateWindow(hwnd, MCLB_TITLECLASS, "", WS_VISIBLE, 0, 0, 0, 0, hwnd, HWND_TOP,
                               MCLB_TITLEID, nullptr, nullptr);
    if (!m->title)
        return false;
    SetColor(m->title, PP_BACKGROUNDCOLOR, ColorOr(info->clrTitleBack, 0xCCCCCC));
    SetColor(m->title, PP_FOREGROUNDCOLOR, ColorOr(info->clrTitleText, 0x000000));
    SetFont(m->title, info->pszTitleFont);
    // Lists in column order, each created above the one before, so that a
    // column covers the scroll bar of the column on its left.
    for (std::size_t c = 0; c < m->columns.size(); ++c) {
        HWND list = WinCreateWindow(hwnd, WC_LISTBOX, "", listStyle, 0, 0, 0, 0, hwnd, HWND_TOP,
                                    static_cast<ULONG>(c + 1), nullptr, nullptr);
        if (!list)
            return false;
        // Unlike the title, a list without a given colour gets no presentation parameter at all
        // and keeps the list box's own default.
        if (info->clrListBack >= 0)
            SetColor(list, PP_BACKGROUNDCOLOR, info->clrListBack & 0xFFFFFF);
        if (info->clrListText >= 0)
            SetColor(list, PP_FOREGROUNDCOLOR, info->clrListText & 0xFFFFFF);
        SetFont(list, info->pszListFont);
        // Recorded before the subclassing, because ColumnProc recognises a column by this handle.
        // The window id c + 1 given above is what ColumnControl turns back into the column index.
        m->columns[c].list = list;
        ListBoxShareRows(list, m->store, c);
        m->columns[c].listProc = WinSubclassWindow(list, ColumnProc);
        if (!m->columns[c].listProc)
            return false;
    }
    // Made after the lists and placed at the top, so the separators start out above all of them;
    // they are created without WS_VISIBLE.
    for (std::size_t c = 0; c < m->columns.size(); ++c) {
        m->columns[c].sep = WinCreateWindow(hwnd, MCLB_SEPCLASS, "", 0, 0, 0, 0, 0, hwnd, HWND_TOP,
                                            MCLB_SEPID + static_cast<ULONG>(c), nullptr, nullptr);
        if (!m->columns[c].sep)
            return false;
    }
    // Measured after SetFont has given the title its font, and before the layout.
    m->titleHeight = TitleHeightOf(m->title);
    MclbLayout(*m);
    return true;
}

// Also cleans up after a Create that failed halfway: handles still 0 are skipped, and a second
// call finds no record and returns.
void Destroy(HWND hwnd) {
    Mclb* m = MclbOf(hwnd);
    if (!m)
        return;
    // The parts go while the record still answers for them.
    for (MclbColumn& c : m->columns) {
        if (c.sep)
            WinDestroyWindow(c.sep);
        if (c.list)
            WinDestroyWindow(c.list);
    }
    if (m->title)
        WinDestroyWindow(m->title);
    // The slot is cleared before the record is freed, so a message that still arrives finds
    // nullptr and gets default handling.
    WinSetWindowPtr(hwnd, kRecordWord, nullptr);
    delete m;
}

// LM_INSERTITEM: mp1 low half an index, LIT_END, or LIT_SORTASCENDING /
// LIT_SORTDESCENDING with the sort column (1..n) in the high half. The row
// goes into the store the columns share; each column then only moves its
// selection and redraws.
LONG InsertRow(Mclb& m, MPARAM mp1, PCSZ text) {
    // 0x0002FFFE, for example, has LIT_SORTASCENDING in its low half and 2 in its high half: sort
    // ascending by the second column. A plain index is taken from the whole value, provided its
    // low half is none of the three LIT_ values.
    ULONG v = LONGFROMMP(mp1);
    USHORT low = LOUSHORT(v);
    USHORT high = HIUSHORT(v);
    std::string row = MclbNormalRow(text ? text : "", m.separator, m.columns.size());
    LONG count = static_cast<LONG>(m.RowCount());
    LONG index;
    if (low == static_cast<USHORT>(LIT_SORTASCENDING) ||
        low == static_cast<USHORT>(LIT_SORTDESCENDING)) {
        // A bare LIT_ value (high half 0, or all ones from a whole LONG)
        // sorts by the first column.
        std::size_t column = (high == 0 || high == 0xFFFF) ? 1 : high;
        if (column > m.columns.size())
            return LIT_ERROR;
        // The binary search needs keys made for this column and rows already in this column's
        // order and direction. An equal field goes behind the existing ones, so rows with equal
        // fields keep their order of insertion.
        MclbKeyRows(*m.store, column - 1);
        index = static_cast<LONG>(
            MclbSortedKeyPosition(*m.store, column - 1, MclbField(row, m.separator, column - 1),
                                  low == static_cast<USHORT>(LIT_SORTASCENDING)));
    } else if (low == 0xFFFF) {
        index = count;
    } else {
        index = static_cast<LONG>(v);
        // An index equal to the count is accepted and appends, just as LIT_END does.
        if (index < 0 || index > count)
            return LIT_ERROR;
    }
    SharedListRow shared{std::move(row)};
    // Keyed even when the position was given by number: MclbKeyRows skips its work when the store
    // is already keyed for the wanted column, so a row without its key would mislead a later
    // sorted insertion.
    MclbKeyRow(*m.store, shared);
    try {
        m.store->rows.insert(static_cast<std::size_t>(index), std::move(shared));
    } catch (const std::bad_alloc&) {
        return LIT_MEMERROR;
    }
    // The columns are told once the row is really in the store; after a failed insertion they hear
    // nothing.
    SharedRowInserted(*m.store, index);
    return index;
}

// Answers the number of rows left, so deleting one of 10 rows gives 9. Negative indexes, such as
// LIT_ values that came through RowFrom, are refused.
LONG DeleteRow(Mclb& m, LONG index) {
    if (index < 0 || index >= static_cast<LONG>(m.RowCount()))
        return LIT_ERROR;
    m.store->rows.erase(static_cast<std::size_t>(index));
    for (const MclbColumn& c : m.columns)
        ListBoxSharedRowDeleted(c.list, index);
    // Losing a row can move the top row, so it is read back from the first column; a negative
    // answer becomes 0.
    m.top = std::max<LONG>(Send(m.columns[0].list, LM_QUERYTOPINDEX, nullptr, nullptr), 0);
    return static_cast<LONG>(m.RowCount());
}

// Every column follows the emptied store again, also one changed directly.
void DeleteAll(Mclb& m) {
    m.store->rows.clear();
    for (std::size_t c = 0; c < m.columns.size(); ++c)
        ListBoxShareRows(m.columns[c].list, m.store, c);
    m.top = 0;
}

// The text is normalised and keyed again, since an old key would misplace later sorted insertions.
// The row keeps its position even if its new text would sort elsewhere.
bool SetRowText(Mclb& m, LONG index, PCSZ text) {
    if (index < 0 || index >= static_cast<LONG>(m.RowCount()))
        return false;
    SharedListRow& row = m.store->rows[static_cast<std::size_t>(index)];
    row.text = MclbNormalRow(text ? text : "", m.separator, m.columns.size());
    MclbKeyRow(*m.store, row);
    for (const MclbColumn& c : m.columns)
        ListBoxSharedRowChanged(c.list, index);
    return true;
}

// Selects or deselects a row (LIT_NONE with FALSE: every row) in every
// column; the owner hears LN_SELECT once when anything changed.
bool SelectRow(Mclb& m, MPARAM mp1, MPARAM mp2) {
    // Turns the LN_SELECT reports of the columns into one flag, so a change across five columns is
    // still one notification. The flag is cleared first because SyncSelectionFrom can leave it
    // set.
    m.syncing = true;
    m.selectionNoted = false;
    bool ok = false;
    // LIT_NONE, or a row (those from 65,532 on named whole).
    LONG index = RowOrNone(m, mp1);
    for (std::size_t c = 0; c < m.columns.size(); ++c) {
        BOOL done = static_cast<BOOL>(
            LONGFROMMR(index == LIT_NONE ? WinSendMsg(m.columns[c].list, LM_SELECTITEM, mp1, mp2)
                                         : SendAt(m.columns[c].list, LM_SELECTITEM, index, mp2)));
        // The columns are in step, so the first one's answer stands for the row.
        if (c == 0)
            ok = done != FALSE;
    }
    // The state is back to normal before the owner is told, so its handler may select or scroll
    // again without its changes being mistaken for the kit's own.
    m.syncing = false;
    bool changed = m.selectionNoted;
    m.selectionNoted = false;
    if (changed)
        NotifyOwner(m, LN_SELECT);
    return ok;
}

// The size counts the closing zero: a row of 10 characters and a buffer of 5 give 4 characters and
// an answer of 4. A missing row, buffer or size answers 0 and writes nothing.
MRESULT QueryRowText(const Mclb& m, std::size_t index, std::size_t size, char* buffer) {
    if (index >= m.RowCount() || !buffer || size == 0)
        return MRFROMLONG(0);
    return MRFROMLONG(static_cast<ULONG>(CopyTextCut(m.RowText(index), buffer, size)));
}

// Column lists follow the colours and the font given to the list window.
void PassPresParam(const Mclb& m, ULONG id) {
    switch (id) {
    case PP_FOREGROUNDCOLOR:
    case PP_BACKGROUNDCOLOR:
    case PP_HILITEFOREGROUNDCOLOR:
    case PP_HILITEBACKGROUNDCOLOR:
    case PP_FONTNAMESIZE: break;
    default: return;
    }
    char value[256];
    ULONG found = 0;
    // QPF_NOINHERIT limits this to values set on the list window itself. When the parameter is
    // absent, the columns are left as they are.
    ULONG size = WinQueryPresParam(m.hwnd, id, 0, &found, sizeof value, value, QPF_NOINHERIT);
    if (size == 0)
        return;
    for (const MclbColumn& c : m.columns)
        WinSetPresParam(c.list, id, size, value);
}

MRESULT ColumnControl(Mclb& m, MPARAM mp1) {
    USHORT id = SHORT1FROMMP(mp1);
    USHORT code = SHORT2FROMMP(mp1);
    // Column ids run from 1 to at most 64, so the ids of the title area and the separators, from
    // 0x7F00 on, are turned away here.
    if (id < 1 || id > m.columns.size())
        return nullptr;
    std::size_t column = id - 1u;
    if (m.syncing) {
        if (code == LN_SELECT)
            m.selectionNoted = true;
        return nullptr;
    }
    switch (code) {
    case LN_SELECT:
        // The other columns follow before the owner hears of it: LM_QUERYSELECTION is answered by
        // the first column, so an owner asking from its handler after a click in the third column
        // gets the new selection.
        SyncSelectionFrom(m, column);
        NotifyOwner(m, LN_SELECT);
        break;
    case LN_SCROLL:
        SyncTopFrom(m, column);
        NotifyOwner(m, LN_SCROLL);
        break;
    // Other codes need no syncing and are passed on under the list window's own id.
    default: NotifyOwner(m, code); break;
    }
    return nullptr;
}

void PaintBackground(HWND hwnd) {
    RECTL update;
    HPS hps = WinBeginPaint(hwnd, NULLHANDLE, &update);
    if (!hps)
        return;
    // Switches the presentation space to RGB values; without it the fill colour below would be
    // read as a colour index.
    GpiCreateLogColorTable(hps, 0, LCOLF_RGB, 0, 0, nullptr);
    LONG rgb = 0xFFFFFF;
    // Parts of the window no child covers get the first column's background, so they match the
    // lists; white is used when it has none of the expected size.
    if (Mclb* m = MclbOf(hwnd))
        if (WinQueryPresParam(m->columns[0].list, PP_BACKGROUNDCOLOR, 0, nullptr, sizeof rgb, &rgb,
                              0) != sizeof rgb)
            rgb = 0xFFFFFF;
    WinFillRect(hps, &update, rgb & 0xFFFFFF);
    WinEndPaint(hps);
}

MRESULT EXPENTRY MclbWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_CREATE) {
        if (Create(hwnd, static_cast<const MCLBINFO*>(mp1), static_cast<const CREATESTRUCT*>(mp2)))
            return MRFROMLONG(FALSE);
        // Frees whatever Create had finished; if it was refused before storing a record, this does
        // nothing. The TRUE that follows makes the window creation fail.
        Destroy(hwnd);
        return MRFROMLONG(TRUE);
    }
    Mclb* m = MclbOf(hwnd);
    if (!m)
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    switch (msg) {
    case WM_DESTROY: Destroy(hwnd); return nullptr;
    case WM_SIZE: MclbLayout(*m); return nullptr;
    case WM_PAINT: PaintBackground(hwnd); return nullptr;
    case WM_PRESPARAMCHANGED: PassPresParam(*m, LONGFROMMP(mp1)); return nullptr;
    case WM_SETFOCUS:
        // A nonzero mp2 means the focus is arriving. It is handed to the first column, which then
        // takes the keyboard input.
        if (SHORT1FROMMP(mp2))
            WinSetFocus(HWND_DESKTOP, m->columns[0].list);
        return nullptr;
    case WM_CONTROL: return ColumnControl(*m, mp1);
    case WM_MOUSEMOVE:
        if (m->trackColumn >= 0) {
            MclbTrack(*m, hwnd, PointOf(mp1));
            return MRFROMLONG(TRUE);
        }
        break;
    case WM_BUTTON1UP:
        if (m->trackColumn >= 0) {
            MclbEndTrack(*m);
            return MRFROMLONG(TRUE);
        }
        break;
    case WM_BEGINDRAG:
    case WM_ENDDRAG:
    // Gestures from the columns arrive here through ColumnProc, where a subclass of the list
    // window can handle them first; otherwise they are answered as not handled.
    case WM_CONTEXTMENU: return MRFROMLONG(FALSE);

    case LM_QUERYITEMCOUNT: return MRFROMLONG(static_cast<ULONG>(m->RowCount()));
    case LM_INSERTITEM: return MRFromIndex(InsertRow(*m, mp1, static_cast<PCSZ>(mp2)));
    case LM_DELETEITEM: return MRFromIndex(DeleteRow(*m, RowFrom(*m, mp1)));
    case LM_DELETEALL: DeleteAll(*m); return MRFROMLONG(TRUE);
    case LM_SETITEMTEXT:
        return MRFROMLONG(SetRowText(*m, RowFrom(*m, mp1), static_cast<PCSZ>(mp2)) ? TRUE : FALSE);
    case LM_QUERYITEMTEXT:
        // Row and buffer size are 16-bit halves of mp1, so rows above 65,535 are reached through
        // MCLB_QUERYROWTEXT, which takes both whole.
        return QueryRowText(*m, SHORT1FROMMP(mp1), SHORT2FROMMP(mp1), static_cast<char*>(mp2));
    case MCLB_QUERYROWTEXT: {
        const auto* text = static_cast<const MCLBTEXT*>(mp2);
        if (!text)
            return MRFROMLONG(0);
        return QueryRowText(*m, LONGFROMMP(mp1), text->cbBuffer, text->pchBuffer);
    }
    case LM_QUERYITEMTEXTLENGTH: {
        LONG index = RowFrom(*m, mp1);
        if (index < 0 || index >= static_cast<LONG>(m->RowCount()))
            return MRFromIndex(LIT_ERROR);
        return MRFROMLONG(static_cast<ULONG>(m->RowText(static_cast<std::size_t>(index)).size()));
    }
    case LM_SELECTITEM: return MRFROMLONG(SelectRow(*m, mp1, mp2) ? TRUE : FALSE);
    case LM_QUERYSELECTION: {
        LONG after = RowOrNone(*m, mp1);
        // LIT_FIRST and LIT_NONE are both -1, so either 16-bit or whole form of it starts the
        // search; other values ask for the next selected row after that one.
        if (after == LIT_FIRST)
            return WinSendMsg(m->columns[0].list, msg, mp1, mp2);
        return SendAt(m->columns[0].list, msg, after, mp2);
    }
    case LM_SETITEMHANDLE:
    case LM_QUERYITEMHANDLE: {
        // Item handles are kept in the first column alone; setting and querying both go there, so
        // they agree.
        LONG index = RowFrom(*m, mp1);
        if (index < 0)
            return MRFROMLONG(0);
        return SendAt(m->columns[0].list, msg, index, mp2);
    }
    case LM_QUERYTOPINDEX:
    case LM_SEARCHSTRING: return WinSendMsg(m->columns[0].list, msg, mp1, mp2);
    case LM_SETTOPINDEX: {
        LONG top = RowFrom(*m, mp1);
        if (top < 0 || top >= static_cast<LONG>(m->RowCount()))
            return MRFROMLONG(FALSE);
        // Scrolling asked for by message stays silent: the columns' LN_SCROLL reports are dropped
        // while syncing is set, and the owner is not notified.
        m->syncing = true;
        for (MclbColumn& c : m->columns)
            SetTopAt(c.list, top);
        m->syncing = false;
        // Read back instead of storing the requested row, so that SyncTopFrom compares with the
        // row the first column actually shows.
        m->top = std::max<LONG>(Send(m->columns[0].list, LM_QUERYTOPINDEX, nullptr, nullptr), 0);
        return MRFROMLONG(TRUE);
    }
    case LM_SETITEMHEIGHT: {
        MRESULT result = nullptr;
        // A new item height can shift what the columns show, so they are changed with reports held
        // back and the top row is read again. The first column's answer is returned.
        m->syncing = true;
        for (std::size_t c = 0; c < m->columns.size(); ++c) {
            MRESULT r = WinSendMsg(m->columns[c].list, msg, mp1, mp2);
            if (c == 0)
                result = r;
        }
        m->syncing = false;
        m->top = std::max<LONG>(Send(m->columns[0].list, LM_QUERYTOPINDEX, nullptr, nullptr), 0);
        return result;
    }
    case MCLB_SETCOLSIZES: {
        const auto* weights = static_cast<const ULONG*>(mp1);
        if (!weights)
            return MRFROMLONG(FALSE);
        // Reads one ULONG for each column, so the caller's array must be at least that long; the
        // values are copied and the array is not needed afterwards.
        for (std::size_t c = 0; c < m->columns.size(); ++c)
            m->columns[c].weight = weights[c];
        MclbLayout(*m);
        return MRFROMLONG(TRUE);
    }
    case MCLB_QUERYCOLSIZES: {
        auto* widths = static_cast<ULONG*>(mp1);
        if (!widths)
            return MRFROMLONG(FALSE);
        for (std::size_t c = 0; c < m->columns.size(); ++c)
            widths[c] = m->columns[c].shown ? static_cast<ULONG>(m->columns[c].cx) : 0;
        return MRFROMLONG(TRUE);
    }
    default: break;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

} // namespace

// The class name is checked before the window word is read, because in a window of another class
// that offset may hold something else. A subclassed list window keeps its class name and is still
// recognised.
Mclb* MclbOf(HWND hwnd) {
    char name[16];
    if (WinQueryClassName(hwnd, sizeof name, name) <= 0 || std::strcmp(name, MCLB_CLASS) != 0)
        return nullptr;
    return static_cast<Mclb*>(WinQueryWindowPtr(hwnd, kRecordWord));
}

// Looks one level up, so it works for direct children of the list window.
Mclb* MclbOfPart(HWND part) {
    return MclbOf(WinQueryWindow(part, QW_PARENT));
}

// The title and separator classes reserve no window words; their windows reach the record through
// the parent. Registration stops at the first class that fails.
BOOL MclbRegisterClasses(HAB hab) {
    return WinRegisterClass(hab, MCLB_CLASS, MclbWndProc, CS_SIZEREDRAW, kWindowBytes) &&
           WinRegisterClass(hab, MCLB_TITLECLASS, MclbTitleProc, CS_SIZEREDRAW, 0) &&
           WinRegisterClass(hab, MCLB_SEPCLASS, MclbSepProc, 0, 0);
}
