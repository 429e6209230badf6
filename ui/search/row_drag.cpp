// The row drag handler: finds rows from the pointer (owner-drawn and
// multi-column lists included), runs a drag with the mouse captured,
// shows where a drop would go, scrolls on its timer and moves, copies or
// discards the row at the drop.
#include "ui/search/row_drag.h"

#include "core/app_state.h"
#include "core/window_helpers.h"
#include "platform/dos/beep.h"
#include "platform/pm/controls.h"
#include "platform/pm/pmgpi.h"
#include "platform/pm/pmwin.h"
#include "platform/pm/pointer.h"
#include "resources/mp3dlg.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <utility>

namespace {

constexpr PCSZ kMultiColumnClass = "MCLBCls";
constexpr PCSZ kListBoxClass = "#7";
// The layer's list box draws its first row from its top pixel: a point on
// the top edge (yTop - 1) lies in the top row.
constexpr LONG kTopMargin = 1;

// Slots of RowDragState::pointers, in the record's order.
enum PointerSlot {
    kMovePointer,
    kCopyPointer,
    kNoDropPointer,
    kDiscardPointer,
    kUpPointer,
    kDownPointer
};
constexpr std::array<ULONG, 6> kPointerIds = {ID_POINTER_DRAG_MOVE,   ID_POINTER_DRAG_COPY,
                                              ID_POINTER_DRAG_NODROP, ID_POINTER_DRAG_DISCARD,
                                              ID_POINTER_DRAG_UP,     ID_POINTER_DRAG_DOWN};

RowDragState* StateOf(HWND hwnd) {
    return static_cast<RowDragState*>(WinQueryWindowPtr(hwnd, QWL_USER));
}

bool HasClass(HWND hwnd, PCSZ name) {
    char buffer[32] = "";
    return WinQueryClassName(hwnd, sizeof buffer, buffer) > 0 && std::strcmp(buffer, name) == 0;
}

LONG SendLong(HWND hwnd, ULONG msg, MPARAM mp1 = nullptr, MPARAM mp2 = nullptr) {
    return static_cast<LONG>(LONGFROMMR(WinSendMsg(hwnd, msg, mp1, mp2)));
}

// Rows go whole; LIT_END and LIT_NONE as whole LONGs (0xFFFF in the low half).
MPARAM RowParam(LONG row) {
    return MPFROMLONG(static_cast<ULONG>(row));
}

POINTL ToDesktop(HWND hwnd, MPARAM where) {
    POINTL p{static_cast<SHORT>(SHORT1FROMMP(where)), static_cast<SHORT>(SHORT2FROMMP(where))};
    WinMapWindowPoints(hwnd, HWND_DESKTOP, &p, 1);
    return p;
}

// Height of one row of the geometry window: the owner's answer for an
// owner-drawn list, else a blank's height in the list's font; 0 unknown.
LONG RowHeight(HWND geometry) {
    if (WinQueryWindowULong(geometry, QWL_STYLE) & LS_OWNERDRAW) {
        HWND owner = WinQueryWindow(geometry, QW_OWNER);
        MRESULT measured =
            WinSendMsg(owner, WM_MEASUREITEM, MPFROMSHORT(WinQueryWindowUShort(geometry, QWS_ID)),
                       MPFROMSHORT(0));
        return static_cast<SHORT>(SHORT1FROMMR(measured));
    }
    HPS hps = WinGetPS(geometry);
    if (!hps)
        return 0;
    POINTL box[TXTBOX_COUNT];
    BOOL ok = GpiQueryTextBox(hps, 1, " ", TXTBOX_COUNT, box);
    WinReleasePS(hps);
    return ok ? box[TXTBOX_TOPLEFT].y - box[TXTBOX_BOTTOMLEFT].y : 0;
}

// The row of `list` under the desktop point, counted from its top index;
// in drop form the lower half of a row counts as the row after it.
// LIT_NONE when the list's geometry is unknown.
LONG RowFromPoint(HWND list, POINTL desktop, bool dropForm) {
    HWND geometry = HasClass(list, kMultiColumnClass) ? WinWindowFromID(list, 1) : list;
    LONG height = geometry ? RowHeight(geometry) : 0;
    RECTL rect;
    if (height <= 0 || !WinQueryWindowRect(geometry, &rect))
        return LIT_NONE;
    POINTL p = desktop;
    WinMapWindowPoints(HWND_DESKTOP, geometry, &p, 1);
    LONG top = std::max<LONG>(SendLong(list, LM_QUERYTOPINDEX), 0);
    LONG offset = rect.yTop - kTopMargin - p.y;
    LONG row = top + offset / height;
    if (dropForm && offset % height > height / 2)
        ++row;
    return row;
}

// The row under the point, or LIT_NONE for an empty list or beyond its end.
LONG ExistingRow(HWND list, POINTL desktop) {
    LONG count = ListItemCount(list);
    LONG row = RowFromPoint(list, desktop, false);
    return count > 0 && row >= 0 && row < count ? row : LIT_NONE;
}

LONG MenuHeight() {
    LONG height = appState.menuHeight.load();
    return height > 0 ? height : WinQuerySysValue(HWND_DESKTOP, SV_CYMENU);
}

void StopDrag(HWND hwnd, RowDragState& state) {
    state.dragging = FALSE;
    if (WinQueryCapture(HWND_DESKTOP) == hwnd)
        WinSetCapture(HWND_DESKTOP, NULLHANDLE);
    WinStopTimer(WinQueryAnchorBlock(hwnd), hwnd, TID_ROW_DRAG);
}

// Sets the hit kind (and with an accepting list the target and the mode)
// for the pointer at the desktop point.
void HitTest(HWND hwnd, RowDragState& state, POINTL desktop) {
    state.hitKind = ROW_HIT_NODROP;
    if (!WinIsWindow(0, state.target))
        state.target = hwnd;
    HWND under = WinWindowFromPoint(HWND_DESKTOP, &desktop, TRUE);
    if (under && HasClass(under, kListBoxClass)) {
        HWND candidate = under;
        HWND owner = WinQueryWindow(under, QW_OWNER);
        if (owner && HasClass(owner, kMultiColumnClass))
            candidate = owner;
        MRESULT answer =
            WinSendMsg(WinQueryWindow(candidate, QW_OWNER), WM_CONTROL,
                       MPFROM2SHORT(WinQueryWindowUShort(candidate, QWS_ID), LN_DRAG_QUERYDROP),
                       MPFROMHWND(hwnd));
        USHORT mode = SHORT2FROMMR(answer);
        // A mode the handler does not know refuses the row.
        if (SHORT1FROMMR(answer) && mode <= ROW_DROP_DISCARD) {
            state.target = candidate;
            state.hitKind = ROW_HIT_LIST;
            state.dropMode = mode;
        }
        return;
    }
    RECTL rect;
    if (!WinQueryWindowRect(state.target, &rect))
        return;
    WinMapWindowPoints(state.target, HWND_DESKTOP, reinterpret_cast<PPOINTL>(&rect), 2);
    if (desktop.x < rect.xLeft || desktop.x > rect.xRight)
        return;
    LONG zone = MenuHeight();
    if (desktop.y >= rect.yTop && desktop.y < rect.yTop + zone)
        state.hitKind = ROW_HIT_ABOVE;
    else if (desktop.y < rect.yBottom && desktop.y >= rect.yBottom - zone)
        state.hitKind = ROW_HIT_BELOW;
}

void ShowPointer(RowDragState& state) {
    for (std::size_t i = 0; i < state.pointers.size(); ++i)
        if (!state.pointers[i])
            state.pointers[i] = WinLoadPointer(HWND_DESKTOP, state.pointerModule, kPointerIds[i]);
    PointerSlot slot = kNoDropPointer;
    switch (state.hitKind) {
    case ROW_HIT_LIST:
        slot = state.dropMode == ROW_DROP_COPY      ? kCopyPointer
               : state.dropMode == ROW_DROP_DISCARD ? kDiscardPointer
                                                    : kMovePointer;
        break;
    case ROW_HIT_ABOVE: slot = kUpPointer; break;
    case ROW_HIT_BELOW: slot = kDownPointer; break;
    default: break;
    }
    if (HPOINTER pointer = state.pointers[slot])
        WinSetPointer(HWND_DESKTOP, pointer);
}

MRESULT ContextMenu(HWND hwnd, MPARAM where) {
    LONG row = ExistingRow(hwnd, ToDesktop(hwnd, where));
    return WinSendMsg(WinQueryWindow(hwnd, QW_OWNER), WM_CONTROL,
                      MPFROM2SHORT(WinQueryWindowUShort(hwnd, QWS_ID), LN_DRAG_CONTEXTMENU),
                      RowParam(row));
}

MRESULT BeginDrag(HWND hwnd, RowDragState& state, MPARAM where) {
    if (state.dragging) {
        StopDrag(hwnd, state);
        return MRFROMLONG(TRUE);
    }
    LONG row = ExistingRow(hwnd, ToDesktop(hwnd, where));
    if (row == LIT_NONE) {
        DosBeep(440, 50);
        return MRFROMLONG(TRUE);
    }
    WinSendMsg(hwnd, LM_SELECTITEM, MPFROMSHORT(static_cast<USHORT>(LIT_NONE)), MPFROMLONG(FALSE));
    WinSendMsg(hwnd, LM_SELECTITEM, RowParam(row), MPFROMLONG(TRUE));
    state.dragging = TRUE;
    // Each drag aims at its own list until the pointer finds another.
    state.target = hwnd;
    WinSetCapture(HWND_DESKTOP, hwnd);
    state.hitKind = ROW_HIT_LIST;
    WinStartTimer(
        WinQueryAnchorBlock(hwnd), hwnd, TID_ROW_DRAG,
        static_cast<ULONG>(std::max<LONG>(WinQuerySysValue(HWND_DESKTOP, SV_SCROLLRATE), 1)));
    return MRFROMLONG(TRUE);
}

void Scroll(const RowDragState& state) {
    LONG top = SendLong(state.target, LM_QUERYTOPINDEX);
    if (top == LIT_NONE)
        return;
    if (state.hitKind == ROW_HIT_ABOVE && top > 0)
        WinPostMsg(state.target, LM_SETTOPINDEX, RowParam(top - 1), nullptr);
    else if (state.hitKind == ROW_HIT_BELOW)
        WinPostMsg(state.target, LM_SETTOPINDEX, RowParam(top + 1), nullptr);
}

void Drop(HWND hwnd, RowDragState& state, MPARAM where) {
    StopDrag(hwnd, state);
    POINTL desktop = ToDesktop(hwnd, where);
    HitTest(hwnd, state, desktop);
    if (state.hitKind != ROW_HIT_LIST)
        return;
    HWND target = state.target;
    USHORT mode = state.dropMode;
    bool sameList = target == hwnd;
    LONG n = ListItemCount(hwnd);
    LONG m = ListItemCount(target);
    LONG p = RowFromPoint(target, desktop, true);
    LONG s = SendLong(hwnd, LM_QUERYSELECTION, MPFROMSHORT(static_cast<USHORT>(LIT_FIRST)));
    if (p < 0 || s < 0 || s >= n)
        return;
    if (mode == ROW_DROP_MOVE && sameList && (s == std::min(p, n - 1) || s + 1 == p)) {
        DosBeep(700, 50);
        return;
    }
    std::string text = ListItemText(hwnd, s);
    ULONG handle = LONGFROMMR(WinSendMsg(hwnd, LM_QUERYITEMHANDLE, RowParam(s), nullptr));
    LONG at = p > m - 1 ? LIT_END : p;

    WinEnableWindowUpdate(hwnd, FALSE);
    WinEnableWindowUpdate(target, FALSE);
    LONG inserted = LIT_NONE;
    bool placed = true;
    if (mode != ROW_DROP_DISCARD) {
        inserted = SendLong(target, LM_INSERTITEM, RowParam(at), const_cast<char*>(text.c_str()));
        // A row that could not be inserted stays where it was.
        placed = inserted >= 0;
        if (placed)
            WinSendMsg(target, LM_SETITEMHANDLE, RowParam(inserted), MPFROMLONG(handle));
    }
    if (placed && (mode == ROW_DROP_MOVE || mode == ROW_DROP_DISCARD)) {
        LONG now = SendLong(hwnd, LM_QUERYSELECTION, MPFROMSHORT(static_cast<USHORT>(LIT_FIRST)));
        if (now >= 0) {
            WinSendMsg(hwnd, LM_DELETEITEM, RowParam(now), nullptr);
            if (sameList && mode == ROW_DROP_MOVE && now < inserted)
                --inserted;
        }
    }
    if (placed && mode != ROW_DROP_DISCARD) {
        WinSendMsg(target, LM_SELECTITEM, MPFROMSHORT(static_cast<USHORT>(LIT_NONE)),
                   MPFROMLONG(FALSE));
        WinSendMsg(target, LM_SELECTITEM, RowParam(inserted), MPFROMLONG(TRUE));
    }
    WinEnableWindowUpdate(hwnd, TRUE);
    WinEnableWindowUpdate(target, TRUE);
}

} // namespace

MRESULT EXPENTRY RowDragHandler(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    RowDragState* state = StateOf(hwnd);
    if (!state || !state->previousProc)
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    switch (msg) {
    case WM_CONTEXTMENU: return ContextMenu(hwnd, mp1);
    case WM_BEGINDRAG: return BeginDrag(hwnd, *state, mp1);
    case WM_MOUSEMOVE:
        if (!state->dragging)
            break;
        HitTest(hwnd, *state, ToDesktop(hwnd, mp1));
        ShowPointer(*state);
        return MRFROMLONG(1);
    case WM_TIMER:
        if (!state->dragging || SHORT1FROMMP(mp1) != TID_ROW_DRAG)
            break;
        Scroll(*state);
        return nullptr;
    case WM_ENDDRAG:
        if (!state->dragging)
            return nullptr;
        Drop(hwnd, *state, mp1);
        return MRFROMLONG(TRUE);
    case WM_DESTROY: {
        for (HPOINTER& pointer : state->pointers)
            if (pointer)
                WinDestroyPointer(std::exchange(pointer, NULLHANDLE));
        if (state->dragging)
            StopDrag(hwnd, *state);
        // The word goes back to what it held before the handler came.
        WinSetWindowPtr(hwnd, QWL_USER, state->previousWord);
        MRESULT result = state->previousProc(hwnd, msg, mp1, mp2);
        delete state;
        return result;
    }
    default: break;
    }
    return state->previousProc(hwnd, msg, mp1, mp2);
}

BOOL InstallRowDragHandler(HWND list, HMODULE pointerModule) {
    if (!WinIsWindow(0, list))
        return FALSE;
    if (reinterpret_cast<PFNWP>(WinQueryWindowPtr(list, QWP_PFNWP)) == RowDragHandler)
        return TRUE;
    auto* state = new (std::nothrow) RowDragState{};
    if (!state)
        return FALSE;
    state->previousWord = WinQueryWindowPtr(list, QWL_USER);
    state->pointerModule = pointerModule;
    state->target = list;
    if (!WinSetWindowPtr(list, QWL_USER, state)) {
        delete state;
        return FALSE;
    }
    PFNWP previous = WinSubclassWindow(list, RowDragHandler);
    if (!previous) {
        WinSetWindowPtr(list, QWL_USER, state->previousWord);
        delete state;
        return FALSE;
    }
    state->previousProc = previous;
    return TRUE;
}
