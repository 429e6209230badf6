// The "Spiral" window: copies one 20 x 20 frame of the strip bitmap into its
// lower left corner and steps to the next frame on every TID_CLOCK tick. The
// tick counter is never reset, so a new start goes on from the last frame.
// The rest of a larger window shows what lies beneath it.
#include "ui/controls/spiral.h"

#include "platform/pm/bitmap.h"
#include "platform/pm/pmgpi.h"
#include "platform/pm/pmwin.h"
#include "resources/mp3dlg.h"

#include <algorithm>
#include <array>
#include <new>
#include <vector>

namespace {

constexpr LONG kFrameSide = 20;
constexpr ULONG kFrames = 4;

struct SpiralRecord {
    HBITMAP bitmap{0};
    RECTL target{0, 0, kFrameSide, kFrameSide};
    RECTL source{0, 0, kFrameSide, kFrameSide};
    ULONG ticks{0};
};

SpiralRecord* RecordOf(HWND hwnd) {
    return static_cast<SpiralRecord*>(WinQueryWindowPtr(hwnd, QWL_USER));
}

void Spiral_Draw(HPS hps, const SpiralRecord& r) {
    if (!r.bitmap)
        return;
    std::array<POINTL, 4> points = {
        POINTL{r.target.xLeft, r.target.yBottom}, POINTL{r.target.xRight, r.target.yTop},
        POINTL{r.source.xLeft, r.source.yBottom}, POINTL{r.source.xRight, r.source.yTop}};
    GpiWCBitBlt(hps, r.bitmap, 4, points.data(), ROP_SRCCOPY, BBO_IGNORE);
}

// Copies the part of `from`'s picture that lies under the spiral; both
// places are given in the parent's space.
void Spiral_CopyBeneath(HPS hps, const RECTL& self, HWND from, const RECTL& place) {
    RECTL common{std::max(self.xLeft, place.xLeft), std::max(self.yBottom, place.yBottom),
                 std::min(self.xRight, place.xRight), std::min(self.yTop, place.yTop)};
    if (common.xRight <= common.xLeft || common.yTop <= common.yBottom)
        return;
    HPS source = WinGetPS(from);
    if (!source)
        return;
    std::array<POINTL, 3> points = {
        POINTL{common.xLeft - self.xLeft, common.yBottom - self.yBottom},
        POINTL{common.xRight - self.xLeft, common.yTop - self.yBottom},
        POINTL{common.xLeft - place.xLeft, common.yBottom - place.yBottom}};
    GpiBitBlt(hps, source, 3, points.data(), ROP_SRCCOPY, BBO_IGNORE);
    WinReleasePS(source);
}

// PM leaves what the window does not paint as the screen had it: the
// player bar beneath. Windows of the layer each keep a picture of their own,
// so the parent's picture and those of the visible siblings below the spiral
// are copied in, lowest first (their own children are not).
void Spiral_ShowBeneath(HWND hwnd, HPS hps) {
    SWP swp;
    HWND parent = WinQueryWindow(hwnd, QW_PARENT);
    if (!WinQueryWindowPos(hwnd, &swp) || swp.cx <= 0 || swp.cy <= 0 || parent == HWND_DESKTOP)
        return;
    RECTL self{swp.x, swp.y, swp.x + swp.cx, swp.y + swp.cy};
    RECTL whole;
    if (WinQueryWindowRect(parent, &whole))
        Spiral_CopyBeneath(hps, self, parent, whole);
    std::vector<HWND> below;
    for (HWND sibling = WinQueryWindow(hwnd, QW_NEXT); sibling;
         sibling = WinQueryWindow(sibling, QW_NEXT))
        below.push_back(sibling);
    for (auto it = below.rbegin(); it != below.rend(); ++it) {
        SWP place;
        if (WinIsWindowVisible(*it) && WinQueryWindowPos(*it, &place))
            Spiral_CopyBeneath(hps, self, *it,
                               RECTL{place.x, place.y, place.x + place.cx, place.y + place.cy});
    }
}

MRESULT Spiral_Create(HWND hwnd) {
    auto* r = new (std::nothrow) SpiralRecord;
    if (!r)
        return MRFROMLONG(TRUE);
    WinSetWindowPtr(hwnd, QWL_USER, r);
    HPS hps = WinGetPS(hwnd);
    r->bitmap = GpiLoadBitmap(hps, NULLHANDLE, IDB_SPIRAL_STRIP, 0, 0);
    if (hps)
        WinReleasePS(hps);
    return nullptr;
}

void Spiral_Tick(HWND hwnd, SpiralRecord& r) {
    ULONG t = r.ticks++;
    if (t % kFrames == 0) {
        r.source.xLeft = 0;
    } else {
        r.source.xLeft += kFrameSide;
    }
    r.source.xRight = r.source.xLeft + kFrameSide;
    HPS hps = WinGetPS(hwnd);
    if (!hps)
        return;
    Spiral_Draw(hps, r);
    WinReleasePS(hps);
}

void Spiral_Paint(HWND hwnd, const SpiralRecord& r) {
    HPS hps = WinBeginPaint(hwnd, NULLHANDLE, nullptr);
    if (!hps)
        return;
    Spiral_ShowBeneath(hwnd, hps);
    Spiral_Draw(hps, r);
    WinEndPaint(hps);
}

void Spiral_Destroy(HWND hwnd) {
    SpiralRecord* r = RecordOf(hwnd);
    if (!r)
        return;
    WinSetWindowPtr(hwnd, QWL_USER, nullptr);
    if (r->bitmap)
        GpiDeleteBitmap(r->bitmap);
    delete r;
}

MRESULT EXPENTRY SpiralWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_CREATE)
        return Spiral_Create(hwnd);
    SpiralRecord* r = RecordOf(hwnd);
    if (!r)
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    switch (msg) {
    case WM_PAINT: Spiral_Paint(hwnd, *r); return nullptr;
    case WM_TIMER:
        if (SHORT1FROMMP(mp1) != TID_CLOCK)
            return WinDefWindowProc(hwnd, msg, mp1, mp2);
        Spiral_Tick(hwnd, *r);
        return nullptr;
    case WM_DESTROY: Spiral_Destroy(hwnd); return nullptr;
    default: return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

} // namespace

BOOL RegisterSpiralClass(HAB hab) {
    return WinRegisterClass(hab, WC_SPIRAL, SpiralWndProc,
                            CS_SYNCPAINT | CS_SIZEREDRAW | CS_MOVENOTIFY, 4);
}
