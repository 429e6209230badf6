// The title area ("MCLBFrm") with the column titles in the title colours,
// and the column separators ("MCLBSep") that the user drags with button 1.
#include "platform/mclb/mclb_internal.h"

#include "platform/pm/pmgpi.h"
#include "platform/pm/pointer.h"
#include "platform/pm/presparams.h"

namespace {

// Paints the title area and the separators and turns button 1 messages into column drags. A press
// on a separator starts a drag through MclbBeginTrack and captures the pointer; moves and the
// release then go through Tracked to MclbTrack and MclbEndTrack. Both window procedures find their
// list with MclbOfPart, and the drag state lives in that Mclb, so title area and separators see
// the same drag.
constexpr LONG kTitleMargin = 3;

LONG ColorOf(HWND hwnd, ULONG id, LONG fallback) {
    LONG rgb = 0;
    if (WinQueryPresParam(hwnd, id, 0, nullptr, sizeof rgb, &rgb, 0) == sizeof rgb)
        return rgb & 0xFFFFFF;
    return fallback;
}

POINTL PointOf(MPARAM mp) {
    // Each half is cast to SHORT to keep its sign: 0xFFFB becomes -5. With the pointer captured,
    // points left of or below the window are negative.
    return POINTL{static_cast<SHORT>(SHORT1FROMMP(mp)), static_cast<SHORT>(SHORT2FROMMP(mp))};
}

void PaintTitles(HWND hwnd) {
    RECTL update;
    HPS hps = WinBeginPaint(hwnd, NULLHANDLE, &update);
    if (!hps)
        return;
    // Switches the space to RGB values; without it the colours below would be taken as colour
    // indices.
    GpiCreateLogColorTable(hps, 0, LCOLF_RGB, 0, 0, nullptr);
    LONG back = ColorOf(hwnd, PP_BACKGROUNDCOLOR, 0xCCCCCC);
    LONG fore = ColorOf(hwnd, PP_FOREGROUNDCOLOR, 0x000000);
    RECTL all;
    WinQueryWindowRect(hwnd, &all);
    WinFillRect(hps, &all, back);
    if (Mclb* m = MclbOfPart(hwnd))
        for (const MclbColumn& c : m->columns) {
            // A column no wider than the margin would give an empty or reversed text rectangle.
            if (!c.shown || c.cx <= kTitleMargin)
                continue;
            RECTL text{c.x + kTitleMargin, all.yBottom, c.x + c.cx, all.yTop};
            WinDrawText(hps, -1, c.title.c_str(), &text, fore, back, DT_LEFT | DT_VCENTER);
        }
    WinEndPaint(hps);
}

void PaintSeparator(HWND hwnd) {
    RECTL update;
    HPS hps = WinBeginPaint(hwnd, NULLHANDLE, &update);
    if (!hps)
        return;
    GpiCreateLogColorTable(hps, 0, LCOLF_RGB, 0, 0, nullptr);
    RECTL all;
    WinQueryWindowRect(hwnd, &all);
    WinFillRect(hps, &all, 0xC0C0C0);
    RECTL light{all.xLeft, all.yBottom, all.xLeft + 1, all.yTop};
    WinFillRect(hps, &light, 0xFFFFFF);
    RECTL dark{all.xRight - 1, all.yBottom, all.xRight, all.yTop};
    WinFillRect(hps, &dark, 0x606060);
    WinEndPaint(hps);
}

// Pointer movement and release over the title area or a separator while a
// separator is dragged.
bool Tracked(HWND hwnd, ULONG msg, MPARAM mp1) {
    Mclb* m = MclbOfPart(hwnd);
    // False without a running drag, which lets MclbTitleProc pass the message on to
    // WinDefWindowProc.
    if (!m || m->trackColumn < 0)
        return false;
    if (msg == WM_MOUSEMOVE)
        MclbTrack(*m, hwnd, PointOf(mp1));
    else
        MclbEndTrack(*m);
    return true;
}

} // namespace

MRESULT EXPENTRY MclbTitleProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_PAINT: PaintTitles(hwnd); return nullptr;
    case WM_PRESPARAMCHANGED: WinInvalidateRect(hwnd, nullptr, FALSE); return nullptr;
    case WM_MOUSEMOVE:
    case WM_BUTTON1UP:
        if (Tracked(hwnd, msg, mp1))
            return MRFROMLONG(TRUE);
        break;
    default: break;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

MRESULT EXPENTRY MclbSepProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_PAINT: PaintSeparator(hwnd); return nullptr;
    case WM_BUTTON1DOWN:
        if (Mclb* m = MclbOfPart(hwnd)) {
            // MclbBeginTrack leaves trackColumn alone when it refuses a column, so an old drag has
            // to be cleared first or the test below would capture for it.
            MclbEndTrack(*m);
            MclbBeginTrack(*m, static_cast<LONG>(WinQueryWindowUShort(hwnd, QWS_ID) - MCLB_SEPID),
                           hwnd, PointOf(mp1));
            // Held until the release, so the pointer may leave the list.
            if (m->trackColumn >= 0)
                WinSetCapture(HWND_DESKTOP, hwnd);
        }
        return MRFROMLONG(TRUE);
    case WM_MOUSEMOVE:
        Tracked(hwnd, msg, mp1);
        WinSetPointer(HWND_DESKTOP, WinQuerySysPointer(HWND_DESKTOP, SPTR_SIZEWE, FALSE));
        return MRFROMLONG(TRUE);
    case WM_BUTTON1UP: Tracked(hwnd, msg, mp1); return MRFROMLONG(TRUE);
    default: break;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}
