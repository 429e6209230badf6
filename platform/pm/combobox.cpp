// The combination box: an entry field over a list box, both its children.
// A drop-down box shows its list below the field while open; picking an
// item puts its text into the field. LM_ messages go to the list; the
// children's notifications reach the owner as CBN_ ones.
#include "platform/pm/controls.h"
#include "platform/pm/fields_internal.h"
#include "platform/pm/fonts.h"
#include "platform/pm/pm_internal.h"
#include "platform/pm/pmgpi.h"
#include "platform/pm/pmwidget.h"

#include <QFontMetrics>

#include <algorithm>
#include <string>

namespace {

// Builds one control out of an entry field and a list box, with ComboBoxWndProc as the hub between
// them and the owner. Text and EM_ messages go on to the field and LM_ messages to the list, while
// WM_CONTROL from either child comes back here and leaves as a CBN_ code under the box's own id.
// ShowList is where the list opens and closes, and the mask, the button's colour and the hit test
// follow the showing flag it sets. The children are created with no size and get their places from
// Layout at WM_SIZE. Handlers give up their hold on the shared ComboBox record before they call
// the owner, who may destroy the box.
constexpr LONG kFieldPadding = 6; // frame and padding round the field's text

// The record belongs to the box window; the children's subclass procedures reach it through their
// parent. The style is a copy taken at creation, so later changes of the window's style bits do
// not show here.
struct ComboBox : ControlData {
    HWND hwnd{0};
    HWND entry{0};
    HWND list{0};
    ULONG style{0};
    bool showing{false};
    bool quiet{false};    // selecting for WinSetWindowText: no CBN_LBSELECT
    bool pressed{false};  // button 1 went down in the open list
    bool scrolled{false}; // ... on its scroll bar: the release keeps it open
};

// A box without CBS_SIMPLE drops down, whether or not its field takes free text.
bool DropsDown(const ComboBox& cb) {
    return !(cb.style & CBS_SIMPLE);
}

// The height follows the font but never exceeds the box: a 16 pixel font gives 22, and 15 in a box
// 15 high.
LONG FieldHeight(const ComboBox& cb) {
    SWP swp;
    WinQueryWindowPos(cb.hwnd, &swp);
    LONG wanted = QFontMetrics(WindowFont(cb.hwnd)).height() + kFieldPadding;
    return std::min(wanted, swp.cy);
}

// The drop-down button: square, at the right of the field.
RECTL ButtonRect(const ComboBox& cb) {
    SWP swp;
    WinQueryWindowPos(cb.hwnd, &swp);
    // The field lies at the top, where y is largest: in a box of 120 x 150 with a field height of
    // 22 the button is 98,128,120,150. A simple box gets an empty rectangle at its right edge, so
    // Layout can use xLeft as the field's width in both cases.
    LONG h = FieldHeight(cb);
    LONG w = DropsDown(cb) ? std::min(h, swp.cx) : 0;
    return RECTL{swp.cx - w, swp.cy - h, swp.cx, swp.cy};
}

// Sent, not posted: the owner has handled the notice when this returns, and the box may be gone by
// then.
void Notify(HWND hwnd, USHORT code) {
    HWND owner = WinQueryWindow(hwnd, QW_OWNER);
    if (owner)
        WinSendMsg(owner, WM_CONTROL, MPFROM2SHORT(WinQueryWindowUShort(hwnd, QWS_ID), code),
                   MPFROMHWND(hwnd));
}

// While a drop-down list is closed, only the field's strip is the box's:
// Qt shows and delivers to what lies beneath the rest.
void UpdateMask(const ComboBox& cb) {
    PmWidget* widget = WidgetOf(cb.hwnd);
    if (!widget)
        return;
    if (!DropsDown(cb) || cb.showing)
        widget->clearMask();
    else {
        SWP swp;
        WinQueryWindowPos(cb.hwnd, &swp);
        // Qt counts from the top, so the strip starts at 0 here although it is the upper end in PM
        // coordinates. The minimum of 1 keeps the region from being empty.
        widget->setMask(
            QRegion(0, 0, std::max<LONG>(swp.cx, 1), std::max<LONG>(FieldHeight(cb), 1)));
    }
}

void Layout(const ComboBox& cb) {
    SWP swp;
    WinQueryWindowPos(cb.hwnd, &swp);
    LONG h = FieldHeight(cb);
    RECTL button = ButtonRect(cb);
    // With 120 x 150 and a field height of 22 the field gets 98 x 22 at (0,128) and the list 120 x
    // 128 at (0,0). The list is placed even while hidden, so opening it needs no new layout.
    WinSetWindowPos(cb.entry, HWND_TOP, 0, swp.cy - h, button.xLeft, h, SWP_MOVE | SWP_SIZE);
    WinSetWindowPos(cb.list, HWND_TOP, 0, 0, swp.cx, std::max<LONG>(swp.cy - h, 0),
                    SWP_MOVE | SWP_SIZE);
    UpdateMask(cb);
    WinInvalidateRect(cb.hwnd, nullptr, FALSE);
}

// Asking for the state the list already has does nothing, so callers may close it without
// checking. Opening tells the owner with CBN_SHOWLIST; closing sends no notice.
void ShowList(std::shared_ptr<ComboBox> cb, bool show) {
    if (!DropsDown(*cb) || show == cb->showing)
        return;
    HWND hwnd = cb->hwnd;
    if (show) {
        cb->showing = true;
        // Scrolls the selected row into view before the list appears; a negative index means there
        // is none.
        LONG selected = static_cast<LONG>(LONGFROMMR(WinSendMsg(
            cb->list, LM_QUERYSELECTION, MPFROMLONG(static_cast<ULONG>(LIT_FIRST)), nullptr)));
        if (selected >= 0)
            WinSendMsg(cb->list, LM_SETTOPINDEX, MPFROMLONG(static_cast<ULONG>(selected)), nullptr);
        // Needs showing set already: it lifts the mask, which would otherwise cut off the list.
        UpdateMask(*cb);
        WinShowWindow(cb->list, TRUE);
        // The open list lies over its siblings.
        WinSetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_ZORDER);
        if (PmWidget* widget = WidgetOf(hwnd))
            widget->raise();
        cb.reset();
        Notify(hwnd, CBN_SHOWLIST);
        return;
    }
    // Cleared before the list is hidden and the focus moves: a focus message that leads back here
    // then finds nothing left to close.
    cb->showing = false;
    WinShowWindow(cb->list, FALSE);
    // The keys come back to the field from a closed list.
    if (WinQueryFocus(HWND_DESKTOP) == cb->list)
        WinSetFocus(HWND_DESKTOP, cb->entry);
    UpdateMask(*cb);
    // The button has another colour while the list is open, so it must be redrawn.
    WinInvalidateRect(hwnd, nullptr, FALSE);
}

std::string SelectedText(const ComboBox& cb) {
    LONG index = static_cast<LONG>(LONGFROMMR(WinSendMsg(
        cb.list, LM_QUERYSELECTION, MPFROMLONG(static_cast<ULONG>(LIT_FIRST)), nullptr)));
    if (index < 0)
        return std::string();
    LONG length = static_cast<LONG>(LONGFROMMR(WinSendMsg(
        cb.list, LM_QUERYITEMTEXTLENGTH, MPFROMLONG(static_cast<ULONG>(index)), nullptr)));
    // One byte more than the text, for the terminating zero: length 5 gives 6. The upper limit
    // keeps the size within the 16 bits of the message, and a negative length leaves a single
    // byte.
    std::string text(static_cast<std::size_t>(std::clamp<LONG>(length, 0, 0xFFFE)) + 1, '\0');
    ULONG got = LONGFROMMR(WinSendMsg(
        cb.list, LM_QUERYITEMTEXT,
        MPFROM2SHORT(static_cast<USHORT>(index), static_cast<USHORT>(text.size())), text.data()));
    // Cuts the buffer to the count the list reports, which drops the spare bytes.
    text.resize(got);
    return text;
}

void ListNotified(std::shared_ptr<ComboBox> cb, USHORT code) {
    HWND hwnd = cb->hwnd;
    switch (code) {
    case LN_SELECT: {
        // The selection is only following a text the field already has, so neither the field nor
        // the owner needs to hear of it.
        if (cb->quiet)
            return;
        // The field is filled first, so an owner that reads it on CBN_LBSELECT gets the new item.
        WinSetWindowText(cb->entry, SelectedText(*cb).c_str());
        cb.reset();
        Notify(hwnd, CBN_LBSELECT);
        return;
    }
    case LN_ENTER:
        ShowList(cb, false);
        cb.reset();
        Notify(hwnd, CBN_ENTER);
        return;
    case LN_SCROLL:
        // Read by DropListProc at the button's release, to tell scrolling from picking a row.
        cb->scrolled = true;
        cb.reset();
        Notify(hwnd, CBN_LBSCROLL);
        return;
    default: return;
    }
}

// Up and Down step the selection; Alt+Down and F4 open or close the list.
MRESULT ComboBox_Char(std::shared_ptr<ComboBox> cb, MPARAM mp1, MPARAM mp2) {
    USHORT flags = SHORT1FROMMP(mp1);
    USHORT vk = (flags & KC_VIRTUALKEY) ? SHORT2FROMMP(mp2) : 0;
    // Keys handled here act when pressed, but their release is swallowed as well, so it does not
    // reach the default procedure alone.
    bool down = !(flags & KC_KEYUP);
    if ((vk == VK_DOWN && (flags & KC_ALT)) || vk == VK_F4) {
        if (down)
            ShowList(cb, !cb->showing);
        return MRFROMLONG(TRUE);
    }
    if (vk == VK_UP || vk == VK_DOWN) {
        if (down) {
            LONG count = static_cast<LONG>(
                LONGFROMMR(WinSendMsg(cb->list, LM_QUERYITEMCOUNT, nullptr, nullptr)));
            LONG selected = static_cast<LONG>(LONGFROMMR(WinSendMsg(
                cb->list, LM_QUERYSELECTION, MPFROMLONG(static_cast<ULONG>(LIT_FIRST)), nullptr)));
            // With 5 items and row 4 selected, Down gives 5, clamped to 4, which equals the
            // selection, so nothing is sent. With no selection either key picks row 0.
            LONG next = std::clamp<LONG>(selected < 0 ? 0 : selected + (vk == VK_UP ? -1 : 1), 0,
                                         count - 1);
            if (count > 0 && next != selected) {
                HWND list = cb->list;
                cb.reset();
                WinSendMsg(list, LM_SELECTITEM, MPFROMLONG(static_cast<ULONG>(next)),
                           MPFROMLONG(TRUE));
            }
        }
        return MRFROMLONG(TRUE);
    }
    // Esc and Enter belong to the box only while its list is open; otherwise they go to the
    // default procedure below.
    if (cb->showing && (vk == VK_ESC || vk == VK_NEWLINE || vk == VK_ENTER)) {
        if (down)
            ShowList(cb, false);
        return MRFROMLONG(TRUE);
    }
    HWND hwnd = cb->hwnd;
    cb.reset();
    return WinDefWindowProc(hwnd, WM_CHAR, mp1, mp2);
}

// A field without free text opens and closes the list when clicked.
MRESULT EXPENTRY PickFieldProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_BUTTON1DOWN || msg == WM_BUTTON1DBLCLK) {
        HWND combo = WinQueryWindow(hwnd, QW_PARENT);
        if (WinQueryFocus(HWND_DESKTOP) != hwnd)
            WinSetFocus(HWND_DESKTOP, hwnd);
        // Asked after the focus has moved, since that can itself close the list.
        BOOL showing = LONGFROMMR(WinSendMsg(combo, CBM_ISLISTSHOWING, nullptr, nullptr));
        WinSendMsg(combo, CBM_SHOWLIST, MPFROMSHORT(showing ? FALSE : TRUE), nullptr);
        return MRFROMLONG(TRUE);
    }
    return EntryFieldWndProc(hwnd, msg, mp1, mp2);
}

// The list of a drop-down box closes when a row is clicked or the focus
// leaves the box.
MRESULT EXPENTRY DropListProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    HWND combo = WinQueryWindow(hwnd, QW_PARENT);
    if (msg == WM_BUTTON1DOWN)
        if (std::shared_ptr<ComboBox> cb = ControlOf<ComboBox>(combo)) {
            // Noted before the list box handles the press: a scroll notice sent from within that
            // call sets scrolled, and clearing it afterwards would lose it.
            cb->pressed = true;
            cb->scrolled = false;
        }
    MRESULT result = ListBoxWndProc(hwnd, msg, mp1, mp2);
    if (msg == WM_BUTTON1UP) {
        // Looked up again, because handling the message may have destroyed the box. The exchange
        // uses up the press, so a release without one in the list closes nothing.
        std::shared_ptr<ComboBox> cb = ControlOf<ComboBox>(combo);
        if (cb && std::exchange(cb->pressed, false) && !cb->scrolled)
            ShowList(cb, false);
    } else if (msg == WM_SETFOCUS && !LONGFROMMP(mp2)) {
        // The list is losing the focus; it stays open if the field is what gets it.
        std::shared_ptr<ComboBox> cb = ControlOf<ComboBox>(combo);
        if (cb && WinQueryFocus(HWND_DESKTOP) != cb->entry)
            ShowList(cb, false);
    }
    return result;
}

// Sets the field's text; in a box without free text the item of that text,
// when there is one, becomes the selection.
MRESULT ComboBox_SetParams(std::shared_ptr<ComboBox> cb, MPARAM mp1, MPARAM mp2) {
    MRESULT result = WinSendMsg(cb->entry, WM_SETWINDOWPARAMS, mp1, mp2);
    const auto* params = static_cast<const WNDPARAMS*>(mp1);
    if (!params || !(params->fsStatus & WPM_TEXT) || !(cb->style & CBS_DROPDOWNLIST))
        return result;
    // The text ends at cchText or at its zero, whichever comes first: "abcdef" with 3 gives "abc".
    // A null pointer counts as empty text.
    std::string text =
        params->pszText ? std::string(params->pszText).substr(0, params->cchText) : "";
    // Without LSS_PREFIX or LSS_SUBSTRING the search wants the whole text.
    LONG match = static_cast<LONG>(LONGFROMMR(WinSendMsg(
        cb->list, LM_SEARCHSTRING, MPFROM2SHORT(LSS_CASESENSITIVE, static_cast<USHORT>(LIT_FIRST)),
        MPFROMP(text.c_str()))));
    // Set round the call because the list's LN_SELECT arrives before WinSendMsg returns. A
    // negative match goes along with FALSE, so no item is selected for it.
    cb->quiet = true;
    WinSendMsg(cb->list, LM_SELECTITEM, MPFROMLONG(static_cast<ULONG>(match)),
               MPFROMLONG(match >= 0 ? TRUE : FALSE));
    cb->quiet = false;
    return result;
}

void ComboBox_Paint(const ComboBox& cb) {
    RECTL update;
    HPS hps = WinBeginPaint(cb.hwnd, NULLHANDLE, &update);
    if (!hps)
        return;
    GpiCreateLogColorTable(hps, 0, LCOLF_RGB, 0, 0, nullptr);
    RECTL all;
    WinQueryWindowRect(cb.hwnd, &all);
    WinFillRect(hps, &all, WindowColor(cb.hwnd, PP_BACKGROUNDCOLOR, 0xFFFFFF));
    if (DropsDown(cb)) {
        RECTL b = ButtonRect(cb);
        WinFillRect(hps, &b, cb.showing ? 0x999999 : 0xCCCCCC);
        GpiSetColor(hps, 0x808080);
        POINTL corner{b.xLeft, b.yBottom};
        GpiMove(hps, &corner);
        POINTL opposite{b.xRight - 1, b.yTop - 1};
        GpiBox(hps, DRO_OUTLINE, &opposite, 0, 0);
        // A downward triangle, one line per row.
        LONG cx = (b.xLeft + b.xRight) / 2;
        // For the button 98,128,120,150 this gives 5 rows with the top at 141: the first line runs
        // from x 105 to 113, the last is the point (109,137).
        LONG rows = std::max<LONG>(std::min<LONG>((b.yTop - b.yBottom) / 3, 5), 1);
        LONG top = (b.yBottom + b.yTop) / 2 + rows / 2;
        GpiSetColor(hps, 0x000000);
        for (LONG r = 0; r < rows; ++r) {
            LONG half = rows - 1 - r;
            POINTL from{cx - half, top - r};
            POINTL to{cx + half, top - r};
            GpiMove(hps, &from);
            GpiLine(hps, &to);
        }
    }
    WinEndPaint(hps);
}

MRESULT ComboBox_Create(HWND hwnd, const CREATESTRUCT* create) {
    auto cb = std::make_shared<ComboBox>();
    cb->hwnd = hwnd;
    cb->style = WinQueryWindowULong(hwnd, QWL_STYLE);
    // Attached before the children exist, so messages to the box during their creation find it.
    // Until their handles are stored, their notifications match neither child and are dropped.
    SetControl(hwnd, cb);
    ULONG fieldStyle =
        WS_VISIBLE | ES_MARGIN | ES_AUTOSCROLL | ((cb->style & CBS_DROPDOWNLIST) ? ES_READONLY : 0);
    // The box is both parent and owner, so the list's notifications come here. Both children have
    // id 0 and are told apart by handle.
    cb->list = WinCreateWindow(hwnd, WC_LISTBOX, "", DropsDown(*cb) ? 0 : WS_VISIBLE, 0, 0, 0, 0,
                               hwnd, HWND_BOTTOM, 0, nullptr, nullptr);
    cb->entry =
        WinCreateWindow(hwnd, WC_ENTRYFIELD, create && create->pszText ? create->pszText : "",
                        fieldStyle, 0, 0, 0, 0, hwnd, HWND_TOP, 0, nullptr, nullptr);
    // TRUE from WM_CREATE makes the creation of the box fail.
    if (!cb->list || !cb->entry)
        return MRFROMLONG(TRUE);
    // Without free text a click in the field must toggle the list, so the field's procedure is
    // wrapped.
    if (cb->style & CBS_DROPDOWNLIST)
        WinSubclassWindow(cb->entry, PickFieldProc);
    if (DropsDown(*cb))
        WinSubclassWindow(cb->list, DropListProc);
    return MRFROMLONG(FALSE);
}

// True for the strip at the top: y from 128 up in a box 150 high with a field height of 22.
bool InField(const ComboBox& cb, LONG y) {
    SWP swp;
    WinQueryWindowPos(cb.hwnd, &swp);
    return y >= swp.cy - FieldHeight(cb);
}

} // namespace

// Gives the centre of the drop-down button in the box's own coordinates. It fails for a window
// without a ComboBox record, a null pointer or a simple box, which has no button.
BOOL ComboButtonPoint(HWND combo, POINTL* point) {
    std::shared_ptr<ComboBox> cb = ControlOf<ComboBox>(combo);
    if (!cb || !point || !DropsDown(*cb))
        return FALSE;
    RECTL b = ButtonRect(*cb);
    *point = POINTL{(b.xLeft + b.xRight) / 2, (b.yBottom + b.yTop) / 2};
    return TRUE;
}

// Gives NULLHANDLE for a window that is no combination box, or no longer one.
HWND ComboListOf(HWND combo) {
    std::shared_ptr<ComboBox> cb = ControlOf<ComboBox>(combo);
    return cb ? cb->list : NULLHANDLE;
}

MRESULT ComboBoxWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_CREATE)
        return ComboBox_Create(hwnd, static_cast<const CREATESTRUCT*>(mp2));
    std::shared_ptr<ComboBox> cb = ControlOf<ComboBox>(hwnd);
    if (!cb)
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    // The test relies on the LM_ numbers lying between these two; a list message numbered outside
    // them would not reach the list.
    if (msg >= LM_QUERYITEMCOUNT && msg <= LM_INSERTMULTITEMS) {
        HWND list = cb->list;
        cb.reset();
        return WinSendMsg(list, msg, mp1, mp2);
    }
    switch (msg) {
    case WM_DESTROY: SetControl(hwnd, nullptr); return nullptr;
    case WM_PAINT: ComboBox_Paint(*cb); return nullptr;
    case WM_SIZE:
    case WM_PRESPARAMCHANGED: Layout(*cb); return nullptr;
    case WM_HITTEST:
        // Below the closed field the box is not there.
        if (DropsDown(*cb) && !cb->showing && !InField(*cb, static_cast<SHORT>(SHORT2FROMMP(mp1))))
            return MRFROMLONG(static_cast<ULONG>(HT_TRANSPARENT));
        return MRFROMLONG(static_cast<ULONG>(HT_NORMAL));
    case WM_BUTTON1DOWN:
        // The children take the clicks on themselves, so in the field's strip this is the
        // drop-down button.
        if (InField(*cb, static_cast<SHORT>(SHORT2FROMMP(mp1)))) {
            if (WinQueryFocus(HWND_DESKTOP) != cb->entry)
                WinSetFocus(HWND_DESKTOP, cb->entry);
            ShowList(cb, !cb->showing);
        }
        return MRFROMLONG(TRUE);
    case WM_CHAR: return ComboBox_Char(std::move(cb), mp1, mp2);
    case WM_CONTROL: {
        HWND from = HWNDFROMMP(mp2);
        USHORT code = SHORT2FROMMP(mp1);
        if (from == cb->list) {
            ListNotified(std::move(cb), code);
        } else if (from == cb->entry) {
            cb.reset();
            // The list closes when the focus leaves the field, except when it goes to the list
            // itself. The list is looked up by handle, as the record has been released.
            if (code == EN_KILLFOCUS && WinQueryFocus(HWND_DESKTOP) != ComboListOf(hwnd))
                WinSendMsg(hwnd, CBM_SHOWLIST, MPFROMSHORT(FALSE), nullptr);
            if (code == EN_CHANGE)
                Notify(hwnd, CBN_EFCHANGE);
            else if (code == EN_SCROLL)
                Notify(hwnd, CBN_EFSCROLL);
            else if (code == EN_MEMERROR)
                Notify(hwnd, CBN_MEMERROR);
        }
        return nullptr;
    }
    case WM_SETWINDOWPARAMS: return ComboBox_SetParams(std::move(cb), mp1, mp2);
    // The box has no text of its own to report: its text is the field's.
    case WM_QUERYWINDOWPARAMS: return WinSendMsg(cb->entry, msg, mp1, mp2);
    case CBM_SHOWLIST: ShowList(std::move(cb), SHORT1FROMMP(mp1) != 0); return MRFROMLONG(TRUE);
    case CBM_ISLISTSHOWING: return MRFROMLONG(cb->showing ? TRUE : FALSE);
    case CBM_HILITE: return MRFROMLONG(TRUE);
    case EM_QUERYCHANGED:
    case EM_QUERYSEL:
    case EM_SETSEL:
    case EM_SETTEXTLIMIT:
    case EM_CUT:
    case EM_COPY:
    case EM_CLEAR:
    case EM_PASTE:
    case EM_QUERYREADONLY:
    case EM_SETREADONLY:
    case EM_SETINSERTMODE: return WinSendMsg(cb->entry, msg, mp1, mp2);
    default: return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}
