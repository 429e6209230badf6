// Column layout of the multi-column list: widths shared out by weight, the
// title area on top, and the separator drags that change two widths.
#include "platform/mclb/mclb_internal.h"

#include "platform/pm/pmgpi.h"

#include <algorithm>
#include <cstdint>

namespace {

// Shares the width of the list window among the columns by weight and lets a separator drag move
// width between two neighbours. MclbLayout derives each column's x and cx from the weights. A drag
// runs through MclbBeginTrack, MclbTrack and MclbEndTrack with its state in the Mclb, where a
// trackColumn below 0 means no drag. MclbTrack writes the new widths back as weights and calls
// MclbLayout to place the windows.
constexpr LONG kSepWidth = 4;
constexpr LONG kMinDragWidth = 2;

// A list box draws its scroll bar at its right edge; every column but the
// last reaches under its right neighbour so that only the last one's shows.
LONG HiddenStrip() {
    return WinQuerySysValue(HWND_DESKTOP, SV_CXVSCROLL) + kSepWidth;
}

LONG NextShown(const Mclb& m, LONG column) {
    for (std::size_t c = static_cast<std::size_t>(column) + 1; c < m.columns.size(); ++c)
        if (m.columns[c].shown)
            return static_cast<LONG>(c);
    return -1;
}

} // namespace

void MclbLayout(Mclb& m) {
    RECTL rect;
    if (!WinQueryWindowRect(m.hwnd, &rect))
        return;
    LONG cx = rect.xRight - rect.xLeft;
    LONG cy = rect.yTop - rect.yBottom;
    LONG titleCy = std::min(m.titleHeight, cy);
    LONG listCy = cy - titleCy;
    std::uint64_t total = 0;
    LONG shown = 0;
    for (MclbColumn& c : m.columns) {
        // A weight of 0 hides a column. If none is shown total stays 0, and the divisions by it
        // below are not reached.
        c.shown = c.weight > 0;
        total += c.weight;
        shown += c.shown ? 1 : 0;
    }
    LONG room = std::max<LONG>(cx - kSepWidth * std::max<LONG>(shown - 1, 0), 0);
    std::uint64_t sum = 0;
    LONG x = 0;
    LONG placed = 0;
    for (MclbColumn& c : m.columns) {
        if (!c.shown) {
            c.x = x;
            c.cx = 0;
            continue;
        }
        // Both edges are rounded from running sums, so the widths add up to room exactly. Three
        // equal weights in a cx of 108 leave 100: the edges 0, 33, 66 and 100 give widths 33, 33
        // and 34.
        LONG start = static_cast<LONG>(room * sum / total);
        sum += c.weight;
        LONG end = static_cast<LONG>(room * sum / total);
        c.x = x;
        c.cx = end - start;
        x += c.cx;
        if (++placed < shown)
            x += kSepWidth;
    }
    WinSetWindowPos(m.title, NULLHANDLE, 0, listCy, cx, titleCy, SWP_MOVE | SWP_SIZE | SWP_SHOW);
    WinInvalidateRect(m.title, nullptr, FALSE);
    placed = 0;
    for (MclbColumn& c : m.columns) {
        if (!c.shown) {
            WinShowWindow(c.list, FALSE);
            WinShowWindow(c.sep, FALSE);
            continue;
        }
        bool last = ++placed == shown;
        WinSetWindowPos(c.list, NULLHANDLE, c.x, 0, c.cx + (last ? 0 : HiddenStrip()), listCy,
                        SWP_MOVE | SWP_SIZE | SWP_SHOW);
        if (last)
            WinShowWindow(c.sep, FALSE);
        else
            WinSetWindowPos(c.sep, NULLHANDLE, c.x + c.cx, 0, kSepWidth, cy,
                            SWP_MOVE | SWP_SIZE | SWP_SHOW);
    }
}

void MclbBeginTrack(Mclb& m, LONG column, HWND from, POINTL point) {
    if (column < 0 || column >= static_cast<LONG>(m.columns.size()) ||
        !m.columns[static_cast<std::size_t>(column)].shown)
        return;
    LONG right = NextShown(m, column);
    if (right < 0)
        return;
    // Measured in the list's own window, because the separator moves during the drag and points
    // relative to it would shift along.
    WinMapWindowPoints(from, m.hwnd, &point, 1);
    m.trackColumn = column;
    m.trackRight = right;
    m.trackStartX = point.x;
    m.trackLeftCx = m.columns[static_cast<std::size_t>(column)].cx;
    m.trackRightCx = m.columns[static_cast<std::size_t>(right)].cx;
}

void MclbTrack(Mclb& m, HWND from, POINTL point) {
    if (m.trackColumn < 0)
        return;
    WinMapWindowPoints(from, m.hwnd, &point, 1);
    LONG both = m.trackLeftCx + m.trackRightCx;
    // The sum of the two widths stays fixed. From 50 and 30, a move of 40 to the right asks for
    // 90, is held at 78 and leaves 2; a sum under 4 lowers the limit to half of it.
    LONG low = std::min(kMinDragWidth, both / 2);
    LONG left = std::clamp<LONG>(m.trackLeftCx + point.x - m.trackStartX, low, both - low);
    MclbColumn& l = m.columns[static_cast<std::size_t>(m.trackColumn)];
    MclbColumn& r = m.columns[static_cast<std::size_t>(m.trackRight)];
    if (l.cx == left)
        return;
    l.cx = left;
    r.cx = both - left;
    // The widths in pixels become the weights, so that sizing the window
    // keeps what the user made.
    for (MclbColumn& c : m.columns)
        c.weight = c.shown ? static_cast<ULONG>(std::max<LONG>(c.cx, 1)) : 0;
    MclbLayout(m);
}

void MclbEndTrack(Mclb& m) {
    if (m.trackColumn >= 0) {
        HWND capture = WinQueryCapture(HWND_DESKTOP);
        // Capture is released just when a child of this list holds it, so another window's capture
        // is left alone.
        if (capture && WinQueryWindow(capture, QW_PARENT) == m.hwnd)
            WinSetCapture(HWND_DESKTOP, NULLHANDLE);
    }
    m.trackColumn = -1;
    m.trackRight = -1;
}
