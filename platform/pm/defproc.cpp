// The default window procedure: the behaviour every chain ends in for
// messages its procedures leave alone.
#include "platform/dos/text_copy.h"
#include "platform/pm/gfx_internal.h"
#include "platform/pm/pm_internal.h"
#include "platform/pm/pmgpi.h"

#include <algorithm>
#include <cstring>

namespace {

// Gives a window the behaviour it has when its own procedure passes a message on. WinDefWindowProc
// picks the answer by message and hands window parameters and position changes to the helpers
// here. The helpers look the window up under the lock of Pm(), and PositionChanged releases it
// before sending anything, since the receiving procedure may need the lock itself.
MRESULT SetParams(HWND hwnd, const WNDPARAMS* params) {
    if (!params)
        return MRFROMLONG(FALSE);
    if (params->fsStatus & WPM_TEXT) {
        std::lock_guard guard(Pm().lock);
        Window* w = FindWindow(hwnd);
        if (!w)
            return MRFROMLONG(FALSE);
        // cchText is an upper bound, cut to the string's real length: "Hello" with 3 stores "Hel",
        // with 10 all five characters. A null pszText empties the text.
        w->text.assign(params->pszText ? params->pszText : "",
                       params->pszText
                           ? std::min<std::size_t>(params->cchText, std::strlen(params->pszText))
                           : 0);
    }
    return MRFROMLONG(TRUE);
}

MRESULT QueryParams(HWND hwnd, WNDPARAMS* params) {
    if (!params)
        return MRFROMLONG(FALSE);
    // The lock stays held through the answer because the text is passed as a view into the
    // window's own string.
    std::lock_guard guard(Pm().lock);
    Window* w = FindWindow(hwnd);
    return w ? AnswerTextParams(w->text, params) : MRFROMLONG(FALSE);
}

// WM_WINDOWPOSCHANGED: mp1 holds the new and the old position; the default
// turns a change into WM_SIZE, WM_MOVE (for CS_MOVENOTIFY) and WM_SHOW.
void PositionChanged(HWND hwnd, const SWP* swp) {
    if (!swp)
        return;
    const SWP& now = swp[0];
    const SWP& before = swp[1];
    bool moveNotify = false;
    {
        std::lock_guard guard(Pm().lock);
        Window* w = FindWindow(hwnd);
        if (!w)
            return;
        moveNotify = (w->windowClass->style & CS_MOVENOTIFY) != 0;
    }
    // The flag alone is not enough: a resize from 100x50 to 100x50 sends nothing, while 100x50 to
    // 100x80 sends WM_SIZE with the old size first.
    if ((now.fl & SWP_SIZE) && (now.cx != before.cx || now.cy != before.cy))
        WinSendMsg(hwnd, WM_SIZE,
                   MPFROM2SHORT(static_cast<USHORT>(before.cx), static_cast<USHORT>(before.cy)),
                   MPFROM2SHORT(static_cast<USHORT>(now.cx), static_cast<USHORT>(now.cy)));
    if (moveNotify && (now.fl & SWP_MOVE) && (now.x != before.x || now.y != before.y))
        WinSendMsg(hwnd, WM_MOVE, nullptr, nullptr);
    if (now.fl & (SWP_SHOW | SWP_HIDE))
        WinSendMsg(hwnd, WM_SHOW, MPFROMLONG((now.fl & SWP_SHOW) ? TRUE : FALSE), nullptr);
}

} // namespace

MRESULT AnswerTextParams(std::string_view text, WNDPARAMS* params) {
    if (!params)
        return MRFROMLONG(FALSE);
    // On input cchText is the buffer size, on return the copied length. WPM_TEXT wins when both
    // flags are set; WPM_CCHTEXT alone reports the full length without needing a buffer.
    if (params->fsStatus & WPM_TEXT) {
        if (!params->pszText || params->cchText == 0)
            return MRFROMLONG(FALSE);
        params->cchText = static_cast<ULONG>(CopyTextCut(text, params->pszText, params->cchText));
    } else if (params->fsStatus & WPM_CCHTEXT) {
        params->cchText = static_cast<ULONG>(text.size());
    }
    return MRFROMLONG(TRUE);
}

MRESULT WinDefWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_CLOSE: WinPostMsg(hwnd, WM_QUIT, nullptr, nullptr); return nullptr;
    case WM_SETWINDOWPARAMS: return SetParams(hwnd, static_cast<const WNDPARAMS*>(mp1));
    case WM_QUERYWINDOWPARAMS: return QueryParams(hwnd, static_cast<WNDPARAMS*>(mp1));
    case WM_WINDOWPOSCHANGED: PositionChanged(hwnd, static_cast<const SWP*>(mp1)); return nullptr;
    case WM_CONTROLPOINTER: return mp2;
    case WM_MOUSEMOVE: return DefaultMouseMove(hwnd);
    case WM_MENUSELECT: return MRFROMLONG(TRUE); // post the command of a chosen item
    case WM_CHAR: {
        // Keys a window leaves alone go up to its parent.
        HWND parent = WinQueryWindow(hwnd, QW_PARENT);
        if (parent == HWND_DESKTOP || parent == HWND_OBJECT || !parent)
            return MRFROMLONG(FALSE);
        return WinSendMsg(parent, msg, mp1, mp2);
    }
    // The begin and end pair marks the area as painted; without it the window would keep being
    // asked to paint.
    case WM_PAINT: WinEndPaint(WinBeginPaint(hwnd, NULLHANDLE, nullptr)); return nullptr;
    default: return nullptr;
    }
}
