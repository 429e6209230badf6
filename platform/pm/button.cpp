// Buttons: push buttons, check boxes (two and three states) and radio
// buttons, drawn by the layer; clicked by the mouse, the space bar or
// BM_CLICK; auto radio buttons clear the others of their group.
#include "platform/pm/controls.h"
#include "platform/pm/fonts.h"
#include "platform/pm/frame.h"
#include "platform/pm/gfx_internal.h"
#include "platform/pm/pm_internal.h"
#include "platform/pm/pmgpi.h"
#include "platform/pm/widgets.h"

#include <string>
#include <vector>

namespace {

// Runs the button window class: ButtonWndProc turns messages into changes of a Button record kept
// for the window, and Button_Paint draws from that record and the window's style and text. A mouse
// release, the space bar and BM_CLICK meet in Click, which sends BM_SETCHECK for the automatic
// kinds and then tells the owner. The record is attached at WM_CREATE and dropped at WM_DESTROY; a
// message that finds no record goes to the default procedure.
struct Button : ControlData {
    ULONG check{0}; // 0, 1, 2 (indeterminate)
    bool hilite{false};
    bool pressed{false}; // button 1 went down on it
};

// The masked value is a kind number, to be compared whole and not tested bit by bit.
ULONG Kind(HWND hwnd) {
    return WinQueryWindowULong(hwnd, QWL_STYLE) & BS_PRIMARYSTYLES;
}

bool IsRadio(ULONG kind) {
    return kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON;
}

// Copies the text under the lock, so painting can go on without holding it. An unknown handle
// gives an empty string.
std::string TextOf(HWND hwnd) {
    std::lock_guard guard(Pm().lock);
    Window* w = FindWindow(hwnd);
    return w ? w->text : std::string();
}

void Line(HPS hps, LONG x1, LONG y1, LONG x2, LONG y2, LONG color) {
    GpiSetColor(hps, color);
    POINTL a{x1, y1}, b{x2, y2};
    GpiMove(hps, &a);
    GpiLine(hps, &b);
}

// A raised (or, pressed, sunken) PM edge inside rect.
void Edge(HPS hps, const RECTL& r, bool sunken) {
    // Raised means white at the left and top and grey at the right and bottom; sunken swaps the
    // two. The rectangle's right and top are exclusive, hence the - 1 in the lines below.
    LONG light = sunken ? 0x808080 : 0xFFFFFF, dark = sunken ? 0xFFFFFF : 0x808080;
    Line(hps, r.xLeft, r.yBottom, r.xLeft, r.yTop - 1, light);
    Line(hps, r.xLeft, r.yTop - 1, r.xRight - 1, r.yTop - 1, light);
    Line(hps, r.xRight - 1, r.yTop - 1, r.xRight - 1, r.yBottom, dark);
    Line(hps, r.xRight - 1, r.yBottom, r.xLeft, r.yBottom, dark);
}

void Button_Paint(HWND hwnd, const Button& b) {
    HPS hps = WinBeginPaint(hwnd, NULLHANDLE, nullptr);
    if (!hps)
        return;
    // Switches the space to RGB values, so the colours below are literal and not table indexes.
    GpiCreateLogColorTable(hps, 0, LCOLF_RGB, 0, 0, nullptr);
    RECTL rect;
    WinQueryWindowRect(hwnd, &rect);
    ULONG style = WinQueryWindowULong(hwnd, QWL_STYLE);
    LONG fore = WindowColor(hwnd, PP_FOREGROUNDCOLOR, 0x000000);
    LONG back = WindowColor(hwnd, PP_BACKGROUNDCOLOR, 0xCCCCCC);
    ULONG textFlags = DT_MNEMONIC | DT_VCENTER | ((style & WS_DISABLED) ? DT_HALFTONE : 0);
    std::string text = TextOf(hwnd);
    WinFillRect(hps, &rect, back);
    ULONG kind = style & BS_PRIMARYSTYLES;
    if (kind == BS_PUSHBUTTON || kind == BS_USERBUTTON) {
        RECTL face = rect;
        if (style & BS_DEFAULT) {
            // A default button gets a black outline one pixel wide, and its face shrinks to lie
            // inside: in 80 x 24 the box runs from (0,0) to (79,23) and the face is 1,1,79,23.
            POINTL a{0, 0}, c{rect.xRight - 1, rect.yTop - 1};
            GpiSetColor(hps, 0x000000);
            GpiMove(hps, &a);
            GpiBox(hps, DRO_OUTLINE, &c, 0, 0);
            face = RECTL{1, 1, rect.xRight - 1, rect.yTop - 1};
        }
        if (!(style & BS_NOBORDER))
            Edge(hps, face, b.hilite);
        RECTL label = face;
        // A pressed face moves its label one pixel right and down; y grows upwards, so down is
        // minus.
        if (b.hilite) {
            label.xLeft += 1;
            label.yBottom -= 1;
            label.xRight += 1;
            label.yTop -= 1;
        }
        // BS_BITMAP and BS_ICON: "#250" names the picture of the face.
        if (!DrawButtonImage(hps, style, text, face, b.hilite))
            WinDrawText(hps, -1, text.c_str(), &label, fore, back, textFlags | DT_CENTER);
    } else {
        // The mark is at most 12 pixels square and centred vertically: a height of 20 gives box 12
        // and bottom 4, so the mark is 0,4,12,16 and the dot inside it 3,7,9,13.
        LONG box = std::min<LONG>(rect.yTop - 2, 12);
        LONG bottom = (rect.yTop - box) / 2;
        RECTL mark{0, bottom, box, bottom + box};
        WinFillRect(hps, &mark, 0xFFFFFF);
        Edge(hps, mark, true);
        if (b.check) {
            RECTL dot{3, bottom + 3, box - 3, bottom + box - 3};
            WinFillRect(hps, &dot, b.check == 2 ? 0x808080 : fore);
        }
        RECTL label{box + 4, 0, rect.xRight, rect.yTop};
        WinDrawText(hps, -1, text.c_str(), &label, fore, back, textFlags);
    }
    WinEndPaint(hps);
}

// Radio buttons of hwnd's group: its siblings between WS_GROUP marks, in
// z-order from the top (the order dialog templates create them in).
std::vector<HWND> GroupOf(HWND hwnd) {
    std::vector<HWND> siblings;
    // Takes siblings of all kinds; callers pick out the radio buttons themselves.
    for (HWND h = WinQueryWindow(WinQueryWindow(hwnd, QW_PARENT), QW_TOP); h;
         h = WinQueryWindow(h, QW_NEXT))
        siblings.push_back(h);
    std::vector<HWND> group;
    bool found = false;
    for (HWND h : siblings) {
        // A WS_GROUP sibling opens a new group. With A(group) B C(group) D, asking for B stops at
        // C and gives A B; asking for D throws A B away at C and gives C D.
        bool starts = WinQueryWindowULong(h, QWL_STYLE) & WS_GROUP;
        if (starts && !group.empty()) {
            if (found)
                break;
            group.clear();
        }
        group.push_back(h);
        found = found || h == hwnd;
    }
    // A window not found among its siblings forms a group of its own.
    if (!found)
        return {hwnd};
    return group;
}

// A disabled button ignores the click. The kinds that are not automatic keep their check state
// here; their owner is just told of the click.
void Click(HWND hwnd) {
    auto b = ControlOf<Button>(hwnd);
    if (!b || !WinIsWindowEnabled(hwnd))
        return;
    ULONG style = WinQueryWindowULong(hwnd, QWL_STYLE);
    ULONG kind = style & BS_PRIMARYSTYLES;
    HWND owner = WinQueryWindow(hwnd, QW_OWNER);
    USHORT id = WinQueryWindowUShort(hwnd, QWS_ID);
    if (kind == BS_AUTOCHECKBOX)
        WinSendMsg(hwnd, BM_SETCHECK, MPFROMSHORT(b->check ? 0 : 1), nullptr);
    else if (kind == BS_AUTO3STATE)
        WinSendMsg(hwnd, BM_SETCHECK, MPFROMSHORT(static_cast<USHORT>((b->check + 1) % 3)),
                   nullptr);
    else if (kind == BS_AUTORADIOBUTTON) {
        // The others are cleared before this one is set, so the group does not show two marks on
        // the way.
        for (HWND other : GroupOf(hwnd))
            if (other != hwnd && Kind(other) == BS_AUTORADIOBUTTON)
                WinSendMsg(other, BM_SETCHECK, MPFROMSHORT(0), nullptr);
        WinSendMsg(hwnd, BM_SETCHECK, MPFROMSHORT(1), nullptr);
    }
    // The owner's handler may destroy the button, so the record is let go first and the rest uses
    // values read above.
    b.reset();
    if (kind == BS_PUSHBUTTON || kind == BS_USERBUTTON) {
        ULONG msg = (style & BS_SYSCOMMAND) ? WM_SYSCOMMAND
                    : (style & BS_HELP)     ? WM_HELP
                                            : WM_COMMAND;
        // Posted, so the owner acts after this click has returned; BS_SYSCOMMAND wins when BS_HELP
        // is set too.
        WinPostMsg(owner, msg, MPFROMSHORT(id), MPFROM2SHORT(CMDSRC_PUSHBUTTON, TRUE));
    } else {
        WinSendMsg(owner, WM_CONTROL, MPFROM2SHORT(id, BN_CLICKED), MPFROMHWND(hwnd));
    }
}

} // namespace

MRESULT ButtonWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_CREATE) {
        SetControl(hwnd, std::make_shared<Button>());
        return MRFROMLONG(FALSE);
    }
    // Holding the record keeps it alive if a nested message destroys the window.
    auto b = ControlOf<Button>(hwnd);
    if (!b)
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    switch (msg) {
    case WM_DESTROY: SetControl(hwnd, nullptr); return nullptr;
    case WM_PAINT: Button_Paint(hwnd, *b); return nullptr;
    case WM_SETWINDOWPARAMS:
    case WM_ENABLE:
    case WM_PRESPARAMCHANGED: {
        // The default procedure goes first, so the repaint shows what it changed.
        MRESULT result = WinDefWindowProc(hwnd, msg, mp1, mp2);
        RepaintWidget(hwnd);
        return result;
    }
    case WM_BUTTON1DOWN:
    // The second press of a double click counts as a press of its own, so fast clicking loses
    // none.
    case WM_BUTTON1DBLCLK:
        if (!WinIsWindowEnabled(hwnd))
            return MRFROMLONG(TRUE);
        b->pressed = true;
        if (!(WinQueryWindowULong(hwnd, QWL_STYLE) & BS_NOPOINTERFOCUS))
            WinSetFocus(HWND_DESKTOP, hwnd);
        WinSendMsg(hwnd, BM_SETHILITE, MPFROMSHORT(TRUE), nullptr);
        return MRFROMLONG(TRUE);
    case WM_BUTTON1UP: {
        // A release counts only after a press that began on this button.
        if (!b->pressed)
            return MRFROMLONG(TRUE);
        b->pressed = false;
        WinSendMsg(hwnd, BM_SETHILITE, MPFROMSHORT(FALSE), nullptr);
        SWP pos;
        WinQueryWindowPos(hwnd, &pos);
        // The casts keep the sign: 0xFFFF becomes -1, a point left of or below the button.
        LONG x = static_cast<SHORT>(SHORT1FROMMP(mp1)), y = static_cast<SHORT>(SHORT2FROMMP(mp1));
        b.reset();
        // Released outside the button: no click.
        if (x >= 0 && y >= 0 && x < pos.cx && y < pos.cy)
            Click(hwnd);
        return MRFROMLONG(TRUE);
    }
    case WM_CHAR: {
        USHORT flags = SHORT1FROMMP(mp1);
        if (!(flags & KC_KEYUP) && (flags & KC_VIRTUALKEY) && SHORT2FROMMP(mp2) == VK_SPACE) {
            b.reset();
            Click(hwnd);
            return MRFROMLONG(TRUE);
        }
        // Other keys go up, so a dialog sees Enter, Esc and Tab.
        b.reset();
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
    case BM_CLICK:
        b.reset();
        Click(hwnd);
        return nullptr;
    case BM_QUERYCHECK: return MRFROMSHORT(static_cast<USHORT>(b->check));
    case BM_SETCHECK: {
        ULONG old = b->check;
        // A value above 2 is taken as plain checked: 5 becomes 1. The reply is the state before
        // the change.
        b->check = SHORT1FROMMP(mp1) > 2 ? 1 : SHORT1FROMMP(mp1);
        if (old != b->check)
            RepaintWidget(hwnd);
        return MRFROMSHORT(static_cast<USHORT>(old));
    }
    case BM_QUERYCHECKINDEX: {
        if (!IsRadio(Kind(hwnd)))
            return MRFROMSHORT(static_cast<USHORT>(-1));
        // Counts radio buttons only: in a group of a text, a radio button and a checked radio
        // button the answer is 1. Without a checked one it is -1.
        SHORT index = 0;
        for (HWND h : GroupOf(hwnd)) {
            if (!IsRadio(Kind(h)))
                continue;
            if (LONGFROMMR(WinSendMsg(h, BM_QUERYCHECK, nullptr, nullptr)))
                return MRFROMSHORT(static_cast<USHORT>(index));
            ++index;
        }
        return MRFROMSHORT(static_cast<USHORT>(-1));
    }
    case BM_QUERYHILITE: return MRFROMLONG(b->hilite ? TRUE : FALSE);
    case BM_SETHILITE: {
        bool old = b->hilite;
        b->hilite = SHORT1FROMMP(mp1) != 0;
        if (old != b->hilite)
            RepaintWidget(hwnd);
        return MRFROMLONG(old ? TRUE : FALSE);
    }
    case BM_SETDEFAULT: {
        // The mask limits the change to the BS_DEFAULT bit.
        WinSetWindowBits(hwnd, QWL_STYLE, SHORT1FROMMP(mp1) ? BS_DEFAULT : 0, BS_DEFAULT);
        RepaintWidget(hwnd);
        return MRFROMLONG(TRUE);
    }
    default: return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}
