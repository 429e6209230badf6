// Frame windows and their controls. The frame lays out its controls through
// WM_FORMATFRAME, draws its border, turns system commands into position
// changes, and moves or sizes itself on WM_TRACKFRAME: through the window
// manager where it can, else by following the pointer in the layer.
#include "platform/pm/frame.h"

#include "platform/pm/accel.h"
#include "platform/pm/fonts.h"
#include "platform/pm/gfx_internal.h"
#include "platform/pm/menu.h"
#include "platform/pm/pm_internal.h"
#include "platform/pm/pmgpi.h"
#include "platform/pm/pmwidget.h"
#include "platform/pm/pointer.h"
#include "platform/pm/widgets.h"

#include <QFontMetrics>

#include <algorithm>
#include <string>

namespace {

// Gives a frame its controls and keeps them in place: each size change runs LayOut, which asks for
// the positions by WM_FORMATFRAME so that a subclass procedure can alter them. Minimize, maximize
// and restore become WinSetWindowPos calls whose rectangle WM_ADJUSTWINDOWPOS fills in. The title
// bar and the sizing border send WM_TRACKFRAME, which just records the start in g_tracking;
// FrameTrackingPointer then moves the frame with each pointer message until a button is released.
constexpr PCSZ kFrameButtonsClass = "#Frame buttons";
// The size of LayOut's array, the bound in FormatFrame and the answer to WM_QUERYFRAMECTLCOUNT;
// the three have to agree, or a layout could write past the array.
constexpr LONG kMaxControls = 8;

// Attached to the frame window at WM_CREATE and dropped at WM_DESTROY. The flags are the FCF_
// creation flags, which later decide border width, buttons and sizing.
struct Frame : ControlData {
    ULONG flags{0};
    SWP restore; // the position before minimizing or maximizing
    // True from the first minimize or maximize until the restore, so going from maximized to
    // minimized does not overwrite the normal position.
    bool hasRestore{false};
};

// The frame being moved or sized by following the pointer.
struct Tracking {
    // 0 means that nothing is being tracked.
    HWND frame{0};
    // What is dragged: single TF_ edges or TF_MOVE. Options such as TF_GRID are read from info.fs
    // instead, which a subclass procedure may have changed.
    ULONG flags{0};
    POINTL start;
    RECTL startRect;
    TRACKINFO info;
};
Tracking g_tracking; // Qt thread only

// The widest border wins when several flags are set. The widths match those WinQuerySysValue
// reports for the sizing border, dialog frame and thin border, so they should change together.
LONG BorderWidth(ULONG flags) {
    if (flags & FCF_SIZEBORDER)
        return 4;
    if (flags & FCF_DLGBORDER)
        return 3;
    if (flags & FCF_BORDER)
        return 1;
    return 0;
}

// Also used as the height of the menu bar and as the side of the square system menu and buttons,
// so the frame's font scales them all.
LONG TitleHeight(HWND frame) {
    return QFontMetrics(WindowFont(frame)).height() + 6;
}

std::shared_ptr<Frame> FrameOf(HWND hwnd) {
    return ControlOf<Frame>(hwnd);
}

// The system menu: a one-item menu bar whose submenu holds the frame's
// commands as MIS_SYSCOMMAND items, so they arrive as WM_SYSCOMMAND and a
// program can remove them with MM_DELETEITEM (include submenus).
PFNWP g_menuProc = nullptr;

MRESULT SystemMenuProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_BUTTON1DBLCLK) { // as in PM, a double click closes the frame
        // The first click of the pair may have opened the menu, so menu mode is ended before the
        // close is requested.
        WinSendMsg(hwnd, MM_ENDMENUMODE, MPFROMSHORT(TRUE), nullptr);
        // Posted, not sent, so this procedure has returned before the frame begins to close.
        WinPostMsg(WinQueryWindow(hwnd, QW_OWNER), WM_SYSCOMMAND, MPFROMSHORT(SC_CLOSE),
                   MPFROM2SHORT(CMDSRC_MENU, TRUE));
        return MRFROMLONG(TRUE);
    }
    return g_menuProc ? g_menuProc(hwnd, msg, mp1, mp2) : WinDefWindowProc(hwnd, msg, mp1, mp2);
}

void CreateSystemMenu(HWND frame) {
    // Created without a size; LayOut gives it one. The frame is the owner, so the menu's commands
    // arrive there.
    HWND bar = WinCreateWindow(frame, WC_MENU, "", WS_VISIBLE | MS_ACTIONBAR, 0, 0, 0, 0, frame,
                               HWND_TOP, FID_SYSMENU, nullptr, nullptr);
    // Kept under HWND_OBJECT, so the submenu is not displayed as part of the frame.
    HWND commands = WinCreateWindow(HWND_OBJECT, WC_MENU, "", 0, 0, 0, 0, 0, bar, HWND_TOP,
                                    SC_SYSMENU, nullptr, nullptr);
    if (!bar || !commands)
        return;
    struct Command {
        USHORT id;
        PCSZ text;
    };
    static constexpr Command kCommands[] = {{SC_RESTORE, "~Restore"},
                                            {SC_MOVE, "~Move"},
                                            {SC_SIZE, "~Size"},
                                            {SC_MINIMIZE, "Mi~nimize"},
                                            {SC_MAXIMIZE, "Ma~ximize"},
                                            {SC_HIDE, "~Hide"},
                                            {0, nullptr},
                                            {SC_CLOSE, "~Close"}};
    for (const Command& c : kCommands) {
        MENUITEM item;
        // An entry without text becomes a separator.
        item.afStyle = c.text ? MIS_TEXT | MIS_SYSCOMMAND : MIS_SEPARATOR;
        item.id = c.id;
        WinSendMsg(commands, MM_INSERTITEM, &item, MPFROMP(c.text ? c.text : ""));
    }
    MENUITEM top;
    top.afStyle = MIS_TEXT | MIS_SUBMENU;
    top.id = SC_SYSMENU;
    top.hwndSubMenu = commands;
    WinSendMsg(bar, MM_INSERTITEM, &top, MPFROMP("="));
    PFNWP previous = WinSubclassWindow(bar, SystemMenuProc);
    // The bars are all of class WC_MENU, so the procedure replaced on the first one serves for
    // later frames too. Saving it once also keeps SystemMenuProc from ever being stored as its own
    // predecessor.
    if (!g_menuProc)
        g_menuProc = previous;
}

void CreateControls(HWND frame, ULONG flags, PCSZ title) {
    if (flags & FCF_TITLEBAR)
        WinCreateWindow(frame, WC_TITLEBAR, title, WS_VISIBLE, 0, 0, 0, 0, frame, HWND_TOP,
                        FID_TITLEBAR, nullptr, nullptr);
    if (flags & FCF_SYSMENU)
        CreateSystemMenu(frame);
    // The accelerator table and the menu are both loaded under the frame's own window id.
    if (flags & FCF_ACCELTABLE)
        if (HACCEL accel = WinLoadAccelTable(0, 0, WinQueryWindowUShort(frame, QWS_ID)))
            WinSetAccelTable(0, accel, frame);
    if (flags & FCF_MENU) {
        WinLoadMenu(frame, 0, WinQueryWindowUShort(frame, QWS_ID));
    }
    // One window stands for both buttons; FrameButtonWndProc tells them apart by the pointer's x.
    if (flags & (FCF_MINBUTTON | FCF_MAXBUTTON))
        WinCreateWindow(frame, kFrameButtonsClass, "", WS_VISIBLE, 0, 0, 0, 0, frame, HWND_TOP,
                        FID_MINMAX, nullptr, nullptr);
}

// WM_FORMATFRAME: fills one SWP per frame control; returns how many.
ULONG FormatFrame(HWND frame, SWP* swps, RECTL* clientRect) {
    auto data = FrameOf(frame);
    ULONG flags = data ? data->flags : 0;
    SWP pos;
    WinQueryWindowPos(frame, &pos);
    LONG border = BorderWidth(flags);
    LONG title = TitleHeight(frame);
    // Window coordinates start at the lower left, so yTop is the upper edge and the rows below are
    // taken off from there downwards.
    RECTL inside{border, border, pos.cx - border, pos.cy - border};
    ULONG n = 0;
    // Adds a control to the list, or nothing if the frame does not have it, so the callers need
    // not test for a title bar or client. Sizes are held at 0 or more for a frame smaller than its
    // border and title.
    auto place = [&](ULONG id, LONG x, LONG y, LONG cx, LONG cy) {
        HWND control = WinWindowFromID(frame, id);
        if (!control || n >= kMaxControls)
            return;
        SWP& s = swps[n++];
        s = SWP{};
        s.hwnd = control;
        // SWP_NOADJUST keeps the control from being asked to adjust the position computed here.
        s.fl = SWP_MOVE | SWP_SIZE | SWP_NOADJUST;
        s.x = x;
        s.y = y;
        s.cx = std::max<LONG>(cx, 0);
        s.cy = std::max<LONG>(cy, 0);
    };
    bool hasTitle = WinWindowFromID(frame, FID_TITLEBAR) || WinWindowFromID(frame, FID_SYSMENU) ||
                    WinWindowFromID(frame, FID_MINMAX);
    // With a frame of 400 by 300, border 4 and title 20, the inside runs from 4 to 396 and from 4
    // to 296, and the title row starts at y 276. The system menu takes x 4 to 24, two buttons 356
    // to 396 and the title bar the 332 between. A menu bar goes to y 256, leaving the client 392
    // by 252.
    LONG top = inside.yTop - (hasTitle ? title : 0);
    LONG left = inside.xLeft, right = inside.xRight;
    if (WinWindowFromID(frame, FID_SYSMENU)) {
        place(FID_SYSMENU, left, top, title, title);
        left += title;
    }
    if (WinWindowFromID(frame, FID_MINMAX)) {
        LONG buttons = (flags & FCF_MINBUTTON ? 1 : 0) + (flags & FCF_MAXBUTTON ? 1 : 0);
        place(FID_MINMAX, right - buttons * title, top, buttons * title, title);
        right -= buttons * title;
    }
    // Placed after the system menu and the buttons, because it gets the width they leave.
    place(FID_TITLEBAR, left, top, right - left, title);
    if (WinWindowFromID(frame, FID_MENU)) {
        place(FID_MENU, inside.xLeft, top - title, inside.xRight - inside.xLeft, title);
        top -= title;
    }
    RECTL client{inside.xLeft, inside.yBottom, inside.xRight, top};
    place(FID_CLIENT, client.xLeft, client.yBottom, client.xRight - client.xLeft,
          client.yTop - client.yBottom);
    if (clientRect)
        *clientRect = client;
    return n;
}

// The layout is asked for by message instead of calling FormatFrame directly, so a procedure
// subclassing the frame can move or add controls. Such a procedure may return too high a count,
// hence the bound when the array is read.
void LayOut(HWND frame) {
    SWP swps[kMaxControls];
    ULONG count = LONGFROMMR(WinSendMsg(frame, WM_FORMATFRAME, swps, nullptr));
    for (ULONG i = 0; i < std::min<ULONG>(count, kMaxControls); ++i)
        WinSetWindowPos(swps[i].hwnd, swps[i].hwndInsertBehind, swps[i].x, swps[i].y, swps[i].cx,
                        swps[i].cy, swps[i].fl);
}

void PaintFrame(HWND frame) {
    HPS hps = WinBeginPaint(frame, NULLHANDLE, nullptr);
    if (!hps)
        return;
    // Switches the space to RGB, so that the numbers below are taken as 0xRRGGBB colours and not
    // as indexes.
    GpiCreateLogColorTable(hps, 0, LCOLF_RGB, 0, 0, nullptr);
    RECTL rect;
    WinQueryWindowRect(frame, &rect);
    WinFillRect(hps, &rect, 0xCCCCCC);
    // A raised edge: light above and left, dark below and right.
    POINTL p{0, 0};
    // The four lines form one path from the lower left corner: each GpiLine starts where the last
    // one ended, so their order matters. Right and top are exclusive, hence the - 1.
    GpiSetColor(hps, 0x808080);
    GpiMove(hps, &p);
    p = POINTL{rect.xRight - 1, 0};
    GpiLine(hps, &p);
    p = POINTL{rect.xRight - 1, rect.yTop - 1};
    GpiLine(hps, &p);
    GpiSetColor(hps, 0xFFFFFF);
    p = POINTL{0, rect.yTop - 1};
    GpiLine(hps, &p);
    p = POINTL{0, 0};
    GpiLine(hps, &p);
    WinEndPaint(hps);
}

// Desktop-coordinate rectangle of a window.
RECTL DesktopRect(HWND hwnd) {
    SWP swp;
    WinQueryWindowPos(hwnd, &swp);
    POINTL origin{0, 0};
    // The window's own origin is mapped, as the position in swp is relative to its parent and
    // would be wrong for a nested window.
    WinMapWindowPoints(hwnd, HWND_DESKTOP, &origin, 1);
    return RECTL{origin.x, origin.y, origin.x + swp.cx, origin.y + swp.cy};
}

// Fills in the defaults for a drag. Returning FALSE makes TrackFrame give up, which is how a
// subclass procedure can forbid moving or sizing.
MRESULT QueryTrackInfo(HWND frame, ULONG flags, TRACKINFO* info) {
    if (!info)
        return MRFROMLONG(FALSE);
    auto data = FrameOf(frame);
    LONG border = BorderWidth(data ? data->flags : 0);
    LONG cx = 0, cy = 0;
    DesktopSize(cx, cy);
    *info = TRACKINFO{};
    info->cxBorder = info->cyBorder = border;
    info->cxGrid = info->cyGrid = 1;
    info->rclTrack = DesktopRect(frame);
    info->rclBoundary = RECTL{0, 0, cx, cy};
    // Leaves room for three title-height squares and one title row inside the border: with border
    // 4 and title 20 that is 68 by 28.
    info->ptlMinTrackSize =
        POINTL{2 * border + 3 * TitleHeight(frame), 2 * border + TitleHeight(frame)};
    info->ptlMaxTrackSize = POINTL{cx, cy};
    info->fs = flags;
    return MRFROMLONG(TRUE);
}

// The edges (TF_) of the sizing border under the point of a mouse message;
// 0 off the border or for a frame without one.
ULONG SizingEdges(HWND frame, MPARAM where) {
    auto data = FrameOf(frame);
    if (!data || !(data->flags & FCF_SIZEBORDER))
        return 0;
    SWP pos;
    WinQueryWindowPos(frame, &pos);
    // The coordinates are signed 16-bit halves; the casts keep positions left of or below the
    // frame negative.
    LONG x = static_cast<SHORT>(SHORT1FROMMP(where)), y = static_cast<SHORT>(SHORT2FROMMP(where));
    // Wider than the drawn border, to make the corners easier to hit. With a border of 4 the grip
    // is 12, so a press at (2, 9) gives both TF_LEFT and TF_BOTTOM, although y 9 lies above the
    // bottom border.
    LONG grip = BorderWidth(data->flags) + 8;
    ULONG edges = 0;
    if (x < grip)
        edges |= TF_LEFT;
    if (x >= pos.cx - grip)
        edges |= TF_RIGHT;
    if (y < grip)
        edges |= TF_BOTTOM;
    if (y >= pos.cy - grip)
        edges |= TF_TOP;
    return edges;
}

// Returns at once: the movement itself happens later, in FrameTrackingPointer.
MRESULT TrackFrame(HWND frame, ULONG flags) {
    Tracking t;
    t.frame = frame;
    t.flags = flags;
    WinQueryPointerPos(HWND_DESKTOP, &t.start);
    // Sent as a message so the frame's procedure can change the limits or refuse. g_tracking is
    // not set until it agrees, so a refusal leaves nothing to undo.
    if (!LONGFROMMR(WinSendMsg(frame, WM_QUERYTRACKINFO, MPFROMLONG(flags), &t.info)))
        return MRFROMLONG(FALSE);
    t.startRect = t.info.rclTrack;
    // The layer follows the pointer itself, with or without a window
    // manager, within the track info's limits: a move handed to openbox
    // through Qt started from a wrong point and threw the frame off screen.
    g_tracking = t;
    return MRFROMLONG(TRUE);
}

} // namespace

// Returns true when the pointer message was used for tracking. The position is worked out in
// steps: offset, grid, edges, size limits, boundary.
bool FrameTrackingPointer(const POINTL& desktop, ULONG msg) {
    if (!g_tracking.frame)
        return false;
    // The frame can be destroyed in the middle of a drag; tracking then ends and the message goes
    // its normal way.
    if (!WinIsWindow(0, g_tracking.frame)) {
        g_tracking = Tracking{};
        return false;
    }
    const Tracking& t = g_tracking;
    // Measured from the start of the drag, not from the last message, so rounding to the grid and
    // clamping do not add up over time.
    LONG dx = desktop.x - t.start.x, dy = desktop.y - t.start.y;
    // Integer division drops the remainder towards zero: on a grid of 8, an offset of 13 becomes 8
    // and -13 becomes -8.
    if ((t.info.fs & TF_GRID) && t.info.cxGrid > 1)
        dx = dx / t.info.cxGrid * t.info.cxGrid;
    if ((t.info.fs & TF_GRID) && t.info.cyGrid > 1)
        dy = dy / t.info.cyGrid * t.info.cyGrid;
    RECTL r = t.startRect;
    // TF_MOVE is all four edge bits together, so a move shifts every side by the same offset and
    // keeps the size. This is also why the test for moving compares with the full value.
    if (t.flags & TF_LEFT)
        r.xLeft += dx;
    if (t.flags & TF_RIGHT)
        r.xRight += dx;
    if (t.flags & TF_BOTTOM)
        r.yBottom += dy;
    if (t.flags & TF_TOP)
        r.yTop += dy;
    // The tracking limits bound sizing; a move keeps the size it has.
    bool moving = (t.flags & TF_MOVE) == TF_MOVE;
    LONG cx = r.xRight - r.xLeft, cy = r.yTop - r.yBottom;
    if (!moving) {
        // std::clamp requires the minimum not to exceed the maximum, so a procedure that changes
        // the track info has to keep them in that order.
        cx = std::clamp(cx, t.info.ptlMinTrackSize.x, t.info.ptlMaxTrackSize.x);
        cy = std::clamp(cy, t.info.ptlMinTrackSize.y, t.info.ptlMaxTrackSize.y);
    }
    // When the left or bottom edge is dragged, the opposite edge stays put. Dragging the left edge
    // of a frame from 100 to 300 by 180 leaves a width of 20; clamped to 68, the left edge becomes
    // 300 - 68 = 232.
    if (t.flags & TF_LEFT)
        r.xLeft = r.xRight - cx;
    if (t.flags & TF_BOTTOM)
        r.yBottom = r.yTop - cy;
    r.xRight = r.xLeft + cx;
    r.yTop = r.yBottom + cy;
    // Kept wholly inside the boundary when the frame asks for it.
    if (t.info.fs & TF_ALLINBOUNDARY) {
        const RECTL& b = t.info.rclBoundary;
        // The shift that brings the frame back inside: a right edge at 1040 with the boundary at
        // 1024 gives -16. The left and bottom sides are tested first, so they win for a frame
        // larger than the boundary.
        LONG shiftX = r.xLeft < b.xLeft     ? b.xLeft - r.xLeft
                      : r.xRight > b.xRight ? b.xRight - r.xRight
                                            : 0;
        LONG shiftY = r.yBottom < b.yBottom ? b.yBottom - r.yBottom
                      : r.yTop > b.yTop     ? b.yTop - r.yTop
                                            : 0;
        // A move is pushed back as a whole; sizing cuts the rectangle at the boundary instead.
        if (moving) {
            r.xLeft += shiftX;
            r.yBottom += shiftY;
        } else {
            r.xLeft = std::max(r.xLeft, b.xLeft);
            r.yBottom = std::max(r.yBottom, b.yBottom);
            cx = std::min(r.xLeft + cx, b.xRight) - r.xLeft;
            cy = std::min(r.yBottom + cy, b.yTop) - r.yBottom;
        }
    }
    // Copied out first, because t refers to g_tracking, which the next step may clear.
    HWND frame = t.frame;
    // Tracking ends before the last move is made, so messages caused by that move no longer find a
    // drag in progress. The release position is still applied.
    if (msg == WM_BUTTON1UP || msg == WM_BUTTON2UP)
        g_tracking = Tracking{};
    WinSetWindowPos(frame, NULLHANDLE, r.xLeft, r.yBottom, cx, cy, SWP_MOVE | SWP_SIZE);
    return true;
}

HWND WinCreateStdWindow(HWND parent, ULONG frameStyle, PULONG createFlags, PCSZ clientClass,
                        PCSZ title, ULONG clientStyle, HMODULE module, ULONG id, HWND* client) {
    if (client)
        *client = NULLHANDLE;
    FRAMECDATA data;
    data.flCreateFlags = createFlags ? *createFlags : 0;
    data.idResources = static_cast<USHORT>(id);
    LONG x = 0, y = 0, cx = 0, cy = 0;
    // Three quarters of the desktop, centred: on 1024 by 768 the frame is 768 by 576 at (128, 96).
    if (data.flCreateFlags & FCF_SHELLPOSITION) {
        LONG dx = 0, dy = 0;
        DesktopSize(dx, dy);
        x = dx / 8;
        y = dy / 8;
        cx = dx * 3 / 4;
        cy = dy * 3 / 4;
    }
    // Created hidden whatever the style says; it is shown at the end, once the client exists and
    // the controls are in place.
    HWND frame = WinCreateWindow(parent, WC_FRAME, title, frameStyle & ~WS_VISIBLE, x, y, cx, cy,
                                 NULLHANDLE, HWND_TOP, id, &data, nullptr);
    if (!frame)
        return NULLHANDLE;
    if (clientClass && *clientClass) {
        // The client shows with its frame, whatever its style says.
        HWND c = WinCreateWindow(frame, clientClass, nullptr, clientStyle | WS_VISIBLE, 0, 0, 0, 0,
                                 frame, HWND_BOTTOM, FID_CLIENT, nullptr, nullptr);
        if (!c) {
            // Destroying the frame takes the controls already created with it, so a failed call
            // leaves no half-built window behind.
            WinDestroyWindow(frame);
            return NULLHANDLE;
        }
        if (client)
            *client = c;
    }
    // The client was created without a size, after the frame's own creation, so the layout has to
    // be run again here.
    LayOut(frame);
    StdWindowCreated(frame, data.flCreateFlags, module, id);
    if (frameStyle & WS_VISIBLE)
        WinShowWindow(frame, TRUE);
    return frame;
}

MRESULT FrameWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_CREATE: {
        auto data = std::make_shared<Frame>();
        if (auto* cdata = static_cast<const FRAMECDATA*>(mp1))
            data->flags = cdata->flCreateFlags;
        // Attached before the controls are created, because a layout run during their creation
        // reads the flags through FrameOf.
        SetControl(hwnd, data);
        auto* create = static_cast<const CREATESTRUCT*>(mp2);
        CreateControls(hwnd, data->flags, create ? create->pszText : "");
        return MRFROMLONG(FALSE);
    }
    case WM_QUERYFRAMECTLCOUNT: return MRFROMLONG(kMaxControls);
    case WM_FORMATFRAME:
        return MRFROMLONG(FormatFrame(hwnd, static_cast<SWP*>(mp1), static_cast<RECTL*>(mp2)));
    case WM_SIZE:
    case WM_UPDATEFRAME: LayOut(hwnd); return nullptr;
    case WM_ACTIVATE: {
        // The client learns of activation too, as in PM.
        if (HWND client = WinWindowFromID(hwnd, FID_CLIENT))
            WinSendMsg(client, msg, mp1, mp2);
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
    case WM_COMMAND:
    case WM_HELP:
    case WM_INITMENU:
    case WM_MENUSELECT:
    case WM_MENUEND:
    case WM_SAVEAPPLICATION: {
        // What the frame's controls report goes on to the client.
        HWND client = WinWindowFromID(hwnd, FID_CLIENT);
        if (client)
            return WinSendMsg(client, msg, mp1, mp2);
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
    case WM_PAINT: PaintFrame(hwnd); return nullptr;
    case WM_SETWINDOWPARAMS: {
        // The default procedure stores the new text first; the title bar then receives the same
        // parameters and the widget is brought up to date.
        MRESULT result = WinDefWindowProc(hwnd, msg, mp1, mp2);
        auto* params = static_cast<const WNDPARAMS*>(mp1);
        if (params && (params->fsStatus & WPM_TEXT)) {
            if (HWND title = WinWindowFromID(hwnd, FID_TITLEBAR))
                WinSendMsg(title, msg, mp1, mp2);
            SyncWidget(hwnd);
            FrameTextChanged(hwnd);
        }
        return result;
    }
    case WM_SETICON: return FrameSetIcon(hwnd, LONGFROMMP(mp1));
    case WM_QUERYICON: return FrameQueryIcon(hwnd);
    case WM_CLOSE: {
        // Closing goes to the client, whose default posts WM_QUIT.
        HWND client = WinWindowFromID(hwnd, FID_CLIENT);
        if (client)
            return WinSendMsg(client, WM_CLOSE, mp1, mp2);
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
    case WM_SYSCOMMAND:
        switch (SHORT1FROMMP(mp1)) {
        case SC_CLOSE: {
            HWND client = WinWindowFromID(hwnd, FID_CLIENT);
            // Posted, so the menu or button that issued the command finishes first. A frame
            // without a client gets the WM_CLOSE itself.
            WinPostMsg(client ? client : hwnd, WM_CLOSE, nullptr, nullptr);
            return nullptr;
        }
        // The zeros are placeholders: WinSetWindowPos is given just the flag, and
        // WM_ADJUSTWINDOWPOS below supplies the rectangle for maximize and restore.
        case SC_MINIMIZE: WinSetWindowPos(hwnd, 0, 0, 0, 0, 0, SWP_MINIMIZE); return nullptr;
        case SC_MAXIMIZE: WinSetWindowPos(hwnd, 0, 0, 0, 0, 0, SWP_MAXIMIZE); return nullptr;
        case SC_RESTORE: WinSetWindowPos(hwnd, 0, 0, 0, 0, 0, SWP_RESTORE); return nullptr;
        case SC_MOVE: return WinSendMsg(hwnd, WM_TRACKFRAME, MPFROMSHORT(TF_MOVE), nullptr);
        case SC_HIDE: WinShowWindow(hwnd, FALSE); return nullptr;
        default: return nullptr;
        }
    case WM_ADJUSTWINDOWPOS: {
        auto* swp = static_cast<SWP*>(mp1);
        auto data = FrameOf(hwnd);
        if (!swp || !data)
            return nullptr;
        if (swp->fl & (SWP_MAXIMIZE | SWP_MINIMIZE)) {
            // The position is saved on leaving the normal state and not again, so maximize
            // followed by minimize still restores the original rectangle.
            if (!data->hasRestore)
                WinQueryWindowPos(hwnd, &data->restore);
            data->hasRestore = true;
            // Maximizing fills the desktop from (0, 0) and keeps the requested flags and z-order.
            // Minimizing changes no coordinates here; it just saves them.
            if (swp->fl & SWP_MAXIMIZE) {
                LONG cx = 0, cy = 0;
                DesktopSize(cx, cy);
                *swp = SWP{swp->fl | SWP_MOVE | SWP_SIZE, cy,   cx, 0, 0,
                           swp->hwndInsertBehind,         hwnd, 0,  0};
            }
        } else if ((swp->fl & SWP_RESTORE) && data->hasRestore) {
            // Move and size flags are added so that the saved rectangle takes effect. A restore
            // without a saved position is passed through unchanged.
            swp->fl |= SWP_MOVE | SWP_SIZE;
            swp->x = data->restore.x;
            swp->y = data->restore.y;
            swp->cx = data->restore.cx;
            swp->cy = data->restore.cy;
            data->hasRestore = false;
        }
        return nullptr;
    }
    case WM_QUERYTRACKINFO:
        return QueryTrackInfo(hwnd, LONGFROMMP(mp1), static_cast<TRACKINFO*>(mp2));
    case WM_TRACKFRAME: return TrackFrame(hwnd, LONGFROMMP(mp1) & 0xFFFF);
    case WM_BUTTON1DOWN: {
        // On the sizing border: size from the edges under the pointer.
        if (ULONG edges = SizingEdges(hwnd, mp1))
            WinSendMsg(hwnd, WM_TRACKFRAME, MPFROMSHORT(static_cast<USHORT>(edges)), nullptr);
        return MRFROMLONG(TRUE);
    }
    case WM_MOUSEMOVE: {
        // The sizing border shows which way it sizes.
        ULONG edges = SizingEdges(hwnd, mp1);
        if (!edges)
            return WinDefWindowProc(hwnd, msg, mp1, mp2);
        bool left = edges & TF_LEFT, right = edges & TF_RIGHT;
        bool top = edges & TF_TOP, bottom = edges & TF_BOTTOM;
        // Corners are tested before single edges, since at a corner the edge tests would hold as
        // well and give a pointer for one direction.
        LONG pointer = (left && top) || (right && bottom)   ? SPTR_SIZENWSE
                       : (right && top) || (left && bottom) ? SPTR_SIZENESW
                       : (left || right)                    ? SPTR_SIZEWE
                                                            : SPTR_SIZENS;
        WinSetPointer(HWND_DESKTOP, WinQuerySysPointer(HWND_DESKTOP, pointer, FALSE));
        return MRFROMLONG(TRUE);
    }
    case WM_DESTROY: {
        auto data = FrameOf(hwnd);
        // The table was loaded for this frame in CreateControls, so it is released with it, while
        // the window can still be asked for its handle.
        if (data && (data->flags & FCF_ACCELTABLE))
            WinDestroyAccelTable(WinQueryAccelTable(0, hwnd));
        FrameDestroyed(hwnd);
        SetControl(hwnd, nullptr);
        return nullptr;
    }
    default: return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

MRESULT TitleBarWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_PAINT: {
        HPS hps = WinBeginPaint(hwnd, NULLHANDLE, nullptr);
        GpiCreateLogColorTable(hps, 0, LCOLF_RGB, 0, 0, nullptr);
        RECTL rect;
        WinQueryWindowRect(hwnd, &rect);
        LONG back = WindowColor(hwnd, PP_ACTIVECOLOR, 0x000080);
        LONG fore = WindowColor(hwnd, PP_ACTIVETEXTFGNDCOLOR, 0xFFFFFF);
        WinFillRect(hps, &rect, back);
        std::string text;
        {
            // The text is copied under the lock, and the drawing is done after releasing it.
            std::lock_guard guard(Pm().lock);
            if (Window* w = FindWindow(hwnd))
                text = w->text;
        }
        WinDrawText(hps, -1, text.c_str(), &rect, fore, back, DT_CENTER | DT_VCENTER);
        WinEndPaint(hps);
        return nullptr;
    }
    case WM_SETWINDOWPARAMS: {
        MRESULT result = WinDefWindowProc(hwnd, msg, mp1, mp2);
        // The text shown may have changed, so the bar is drawn again after the default procedure
        // has stored it.
        RepaintWidget(hwnd);
        return result;
    }
    case WM_BUTTON1DOWN:
        // The owner is the frame, so dragging the title bar moves the frame and not the bar.
        WinSendMsg(WinQueryWindow(hwnd, QW_OWNER), WM_TRACKFRAME, MPFROMSHORT(TF_MOVE), nullptr);
        return MRFROMLONG(TRUE);
    case WM_BUTTON1DBLCLK: {
        HWND frame = WinQueryWindow(hwnd, QW_OWNER);
        // A double click toggles: a maximized frame is restored, another one is maximized.
        bool maximized = WinQueryWindowULong(frame, QWL_STYLE) & WS_MAXIMIZED;
        WinPostMsg(frame, WM_SYSCOMMAND, MPFROMSHORT(maximized ? SC_RESTORE : SC_MAXIMIZE),
                   MPFROM2SHORT(CMDSRC_OTHER, TRUE));
        return MRFROMLONG(TRUE);
    }
    default: return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

// FID_MINMAX: the buttons minimize and maximize.
MRESULT FrameButtonWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    USHORT id = WinQueryWindowUShort(hwnd, QWS_ID);
    HWND frame = WinQueryWindow(hwnd, QW_OWNER);
    switch (msg) {
    case WM_PAINT: {
        HPS hps = WinBeginPaint(hwnd, NULLHANDLE, nullptr);
        GpiCreateLogColorTable(hps, 0, LCOLF_RGB, 0, 0, nullptr);
        RECTL rect;
        WinQueryWindowRect(hwnd, &rect);
        WinFillRect(hps, &rect, 0xCCCCCC);
        LONG size = rect.yTop;
        // The buttons are squares as high as the window. FormatFrame makes the window one title
        // height wide per button, so a width of 40 at height 20 draws two boxes.
        for (LONG left = 0; left + size <= rect.xRight; left += size) {
            POINTL a{left + 2, 2};
            POINTL b{left + size - 3, size - 3};
            GpiSetColor(hps, 0x000000);
            GpiMove(hps, &a);
            GpiBox(hps, DRO_OUTLINE, &b, 0, 0);
        }
        WinEndPaint(hps);
        return nullptr;
    }
    case WM_BUTTON1UP: {
        if (id != FID_MINMAX)
            return MRFROMLONG(TRUE);
        auto data = ControlOf<Frame>(frame);
        ULONG flags = data ? data->flags : 0;
        SWP pos;
        WinQueryWindowPos(hwnd, &pos);
        LONG x = static_cast<SHORT>(SHORT1FROMMP(mp1));
        bool both = (flags & FCF_MINBUTTON) && (flags & FCF_MAXBUTTON);
        // With both buttons the left half minimizes: in a window 40 wide, x 19 minimizes and x 20
        // maximizes or restores. With a single button, the whole width belongs to it.
        bool minimize = (flags & FCF_MINBUTTON) && (!both || x < pos.cx / 2);
        bool maximized = WinQueryWindowULong(frame, QWL_STYLE) & WS_MAXIMIZED;
        USHORT command = minimize ? SC_MINIMIZE : maximized ? SC_RESTORE : SC_MAXIMIZE;
        WinPostMsg(frame, WM_SYSCOMMAND, MPFROMSHORT(command), MPFROM2SHORT(CMDSRC_MENU, TRUE));
        return MRFROMLONG(TRUE);
    }
    // The press is absorbed; the command is issued on release.
    case WM_BUTTON1DOWN: return MRFROMLONG(TRUE);
    default: return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}
