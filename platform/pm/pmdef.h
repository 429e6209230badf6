// Types, constants and parameter packing of the Presentation Manager layer:
// message parameters, window procedures, queue messages, positions, and the
// message, style and flag numbers Tarvine reads and writes.
#pragma once

#include "platform/os2def.h"

#include <cstdint>

#define EXPENTRY

// Message parameters and results are pointer-sized.
using MPARAM = void*;
using MRESULT = void*;
using PFNWP = MRESULT (*)(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// Defines the vocabulary that windows and their procedures exchange: special handles, the records
// passed in messages, and the numbers for messages, styles and flags. Small values travel inside
// pointer-sized parameters: the MPFROM and MRFROM functions pack them and the FROMMP and FROMMR
// functions take them apart, and both sides must agree on the layout of each message. Numeric
// values pass through ULONG, while pointers have a pair of their own that keeps them whole.
inline constexpr HWND NULLHANDLE = 0;

// Special window handles, never the value of a real window.
inline constexpr HWND HWND_DESKTOP = 1;
inline constexpr HWND HWND_OBJECT = 2;
// This and HWND_BOTTOM name places in the stacking order and are given where a sibling to insert
// behind is expected.
inline constexpr HWND HWND_TOP = 3;
inline constexpr HWND HWND_BOTTOM = 4;

// Packing and unpacking of message parameters and results.
inline constexpr ULONG MAKEULONG(USHORT low, USHORT high) {
    // The casts come before the shift because a USHORT would otherwise be promoted to int, and
    // 0x8000 shifted by 16 does not fit there. MAKEULONG(0x5678, 0x1234) is 0x12345678.
    return static_cast<ULONG>(low) | (static_cast<ULONG>(high) << 16);
}
inline constexpr USHORT MAKEUSHORT(UCHAR low, UCHAR high) {
    // The low byte comes first: MAKEUSHORT(0x34, 0x12) is 0x1234.
    return static_cast<USHORT>(low | (high << 8));
}
inline constexpr USHORT LOUSHORT(ULONG l) {
    // Undoes the low half of MAKEULONG: 0x12345678 gives 0x5678.
    return static_cast<USHORT>(l & 0xFFFF);
}
inline constexpr USHORT HIUSHORT(ULONG l) {
    // The other half: 0x12345678 gives 0x1234.
    return static_cast<USHORT>(l >> 16);
}

inline MPARAM MPFROMLONG(ULONG l) {
    // Widened without a sign, so -1 passed as a LONG arrives as the largest ULONG and not as an
    // all-ones pointer; the reader must cast back to LONG.
    return reinterpret_cast<MPARAM>(static_cast<std::uintptr_t>(l));
}
inline MPARAM MPFROMP(const void* p) {
    // Drops const because a parameter cannot carry it. The receiver has to know from the message
    // whether it may write through the pointer.
    return const_cast<void*>(p);
}
inline MPARAM MPFROMHWND(HWND h) {
    return MPFROMLONG(h);
}
inline MPARAM MPFROMSHORT(USHORT s) {
    return MPFROMLONG(s);
}
inline MPARAM MPFROM2SHORT(USHORT s1, USHORT s2) {
    // s1 lands in the low half, where SHORT1FROMMP finds it, and s2 in the high half for
    // SHORT2FROMMP.
    return MPFROMLONG(MAKEULONG(s1, s2));
}
inline MPARAM MPFROMSH2CH(USHORT s, UCHAR c1, UCHAR c2) {
    // The layout of mp1 in WM_CHAR: flags 0x0001, repeat 2 and scan code 0x1E pack to 0x1E020001.
    return MPFROMLONG(MAKEULONG(s, MAKEUSHORT(c1, c2)));
}

inline ULONG LONGFROMMP(MPARAM mp) {
    // Keeps only what fits a ULONG, so a pointer must be read with PVOIDFROMMP instead.
    return static_cast<ULONG>(reinterpret_cast<std::uintptr_t>(mp));
}
inline PVOID PVOIDFROMMP(MPARAM mp) {
    return mp;
}
inline HWND HWNDFROMMP(MPARAM mp) {
    return LONGFROMMP(mp);
}
inline USHORT SHORT1FROMMP(MPARAM mp) {
    // The result is unsigned: a coordinate of -5 comes out as 65531 until it is cast to SHORT.
    return LOUSHORT(LONGFROMMP(mp));
}
inline USHORT SHORT2FROMMP(MPARAM mp) {
    return HIUSHORT(LONGFROMMP(mp));
}
inline UCHAR CHAR4FROMMP(MPARAM mp) {
    // The topmost of the four bytes, such as the scan code of WM_CHAR: 0x1E020001 gives 0x1E.
    return static_cast<UCHAR>(LONGFROMMP(mp) >> 24);
}

inline MRESULT MRFROMLONG(ULONG l) {
    // Results share the layout of parameters, so the MR functions simply forward to their MP
    // counterparts.
    return MPFROMLONG(l);
}
inline MRESULT MRFROMSHORT(USHORT s) {
    return MPFROMLONG(s);
}
inline MRESULT MRFROM2SHORT(USHORT s1, USHORT s2) {
    return MPFROMLONG(MAKEULONG(s1, s2));
}
inline ULONG LONGFROMMR(MRESULT mr) {
    // Unsigned as well; negative results need a cast to LONG before they are compared.
    return LONGFROMMP(mr);
}
inline USHORT SHORT1FROMMR(MRESULT mr) {
    return SHORT1FROMMP(mr);
}
inline USHORT SHORT2FROMMR(MRESULT mr) {
    return SHORT2FROMMP(mr);
}

// Starts at the origin, which for window coordinates is the lower left corner, with y growing
// upwards.
struct POINTL {
    LONG x{0};
    LONG y{0};
};
using PPOINTL = POINTL*;

// Rectangles are inclusive-exclusive: xLeft..xRight-1, yBottom..yTop-1.
struct RECTL {
    // Width is xRight - xLeft and height yTop - yBottom, with nothing added: {10, 20, 50, 60} is
    // 40 by 40. The all-zero default is an empty rectangle.
    LONG xLeft{0};
    LONG yBottom{0};
    LONG xRight{0};
    LONG yTop{0};
};
using PRECTL = RECTL*;

struct QMSG {
    HWND hwnd{0};
    ULONG msg{0};
    MPARAM mp1{nullptr};
    MPARAM mp2{nullptr};
    // Wraps after about 49.7 days, so two times should be compared by their unsigned difference,
    // not by which is larger.
    ULONG time{0}; // low 32 bits of the layer clock, milliseconds
    POINTL ptl;
    ULONG reserved{0};
};
using PQMSG = QMSG*;

struct SWP {
    ULONG fl{0};
    // Height stands before width and y before x, here and in CREATESTRUCT; an initializer list
    // without names must follow that order.
    LONG cy{0};
    LONG cx{0};
    LONG y{0};
    LONG x{0};
    // The sibling this window goes behind, or HWND_TOP or HWND_BOTTOM.
    HWND hwndInsertBehind{0};
    HWND hwnd{0};
    ULONG ulReserved1{0};
    ULONG ulReserved2{0};
};
using PSWP = SWP*;

// mp2 of WM_CREATE.
struct CREATESTRUCT {
    PVOID pPresParams{nullptr};
    // Data for the control being created, whose layout depends on its class.
    PVOID pCtlData{nullptr};
    ULONG id{0};
    HWND hwndInsertBehind{0};
    HWND hwndOwner{0};
    LONG cy{0};
    LONG cx{0};
    LONG y{0};
    LONG x{0};
    ULONG flStyle{0};
    // Null unless the creator supplies a text, so it has to be checked before use.
    PCSZ pszText{nullptr};
    PCSZ pszClass{nullptr};
    HWND hwndParent{0};
};

// mp1 of WM_SETWINDOWPARAMS and WM_QUERYWINDOWPARAMS.
struct WNDPARAMS {
    // WPM_ bits that say which of the fields below a message is about.
    ULONG fsStatus{0};
    // For a WPM_TEXT query this goes in as the size of the buffer, with room for the NUL, and
    // comes back as the number of bytes copied.
    ULONG cchText{0};
    PSZ pszText{nullptr};
    ULONG cbPresParams{0};
    PVOID pPresParams{nullptr};
    ULONG cbCtlData{0};
    PVOID pCtlData{nullptr};
};

inline constexpr ULONG WPM_TEXT = 0x0001;
// Asks for the length alone, so a caller can size its buffer before asking for the text.
inline constexpr ULONG WPM_CCHTEXT = 0x0008;
inline constexpr ULONG WPM_CBCTLDATA = 0x0010;

// Window messages.
inline constexpr ULONG WM_NULL = 0x0000;
inline constexpr ULONG WM_CREATE = 0x0001;
inline constexpr ULONG WM_DESTROY = 0x0002;
inline constexpr ULONG WM_ENABLE = 0x0004;
inline constexpr ULONG WM_SHOW = 0x0005;
inline constexpr ULONG WM_MOVE = 0x0006;
inline constexpr ULONG WM_SIZE = 0x0007;
inline constexpr ULONG WM_ADJUSTWINDOWPOS = 0x0008;
inline constexpr ULONG WM_SETWINDOWPARAMS = 0x000A;
inline constexpr ULONG WM_QUERYWINDOWPARAMS = 0x000B;
inline constexpr ULONG WM_HITTEST = 0x000C;
inline constexpr ULONG WM_ACTIVATE = 0x000D;
inline constexpr ULONG WM_SETFOCUS = 0x000F;
inline constexpr ULONG WM_COMMAND = 0x0020;
inline constexpr ULONG WM_SYSCOMMAND = 0x0021;
inline constexpr ULONG WM_HELP = 0x0022;
inline constexpr ULONG WM_PAINT = 0x0023;
inline constexpr ULONG WM_TIMER = 0x0024;
inline constexpr ULONG WM_CLOSE = 0x0029;
// Ends a thread's message loop instead of being handled by a window.
inline constexpr ULONG WM_QUIT = 0x002A;
inline constexpr ULONG WM_PRESPARAMCHANGED = 0x002F;
inline constexpr ULONG WM_CONTROL = 0x0030;
inline constexpr ULONG WM_VSCROLL = 0x0031;
inline constexpr ULONG WM_HSCROLL = 0x0032;
inline constexpr ULONG WM_INITMENU = 0x0033;
inline constexpr ULONG WM_MENUSELECT = 0x0034;
inline constexpr ULONG WM_MENUEND = 0x0035;
inline constexpr ULONG WM_DRAWITEM = 0x0036;
inline constexpr ULONG WM_MEASUREITEM = 0x0037;
inline constexpr ULONG WM_CONTROLPOINTER = 0x0038;
inline constexpr ULONG WM_INITDLG = 0x003B;
inline constexpr ULONG WM_SAVEAPPLICATION = 0x003E;
inline constexpr ULONG WM_FORMATFRAME = 0x0041;
inline constexpr ULONG WM_UPDATEFRAME = 0x0042;
inline constexpr ULONG WM_TRACKFRAME = 0x0045;
inline constexpr ULONG WM_SETICON = 0x0047;
inline constexpr ULONG WM_QUERYICON = 0x0048;
inline constexpr ULONG WM_QUERYTRACKINFO = 0x004C;
inline constexpr ULONG WM_ERASEBACKGROUND = 0x004F;
inline constexpr ULONG WM_WINDOWPOSCHANGED = 0x0055;
inline constexpr ULONG WM_MOUSEMOVE = 0x0070;
// Each button has three numbers in a row, down, up and double click, and the next button's follow
// 3 higher: 0x0071, 0x0074, 0x0077.
inline constexpr ULONG WM_BUTTON1DOWN = 0x0071;
inline constexpr ULONG WM_BUTTON1UP = 0x0072;
inline constexpr ULONG WM_BUTTON1DBLCLK = 0x0073;
inline constexpr ULONG WM_BUTTON2DOWN = 0x0074;
inline constexpr ULONG WM_BUTTON2UP = 0x0075;
inline constexpr ULONG WM_BUTTON2DBLCLK = 0x0076;
inline constexpr ULONG WM_BUTTON3DOWN = 0x0077;
inline constexpr ULONG WM_BUTTON3UP = 0x0078;
inline constexpr ULONG WM_BUTTON3DBLCLK = 0x0079;
inline constexpr ULONG WM_CHAR = 0x007A;
inline constexpr ULONG WM_BEGINDRAG = 0x0420;
inline constexpr ULONG WM_ENDDRAG = 0x0421;
inline constexpr ULONG WM_CONTEXTMENU = 0x0424;
// Applications number their own messages from here up, which keeps them clear of those above.
inline constexpr ULONG WM_USER = 0x1000;

// Window styles.
inline constexpr ULONG WS_VISIBLE = 0x80000000;
// The styles in this group use only the upper 16 bits; the lower 16 are left to each window class
// for styles of its own.
inline constexpr ULONG WS_DISABLED = 0x40000000;
inline constexpr ULONG WS_CLIPSIBLINGS = 0x10000000;
inline constexpr ULONG WS_SAVEBITS = 0x04000000;
inline constexpr ULONG WS_MINIMIZED = 0x01000000;
inline constexpr ULONG WS_MAXIMIZED = 0x00800000;
inline constexpr ULONG WS_TABSTOP = 0x00020000;
inline constexpr ULONG WS_GROUP = 0x00010000;

// Class styles.
inline constexpr ULONG CS_MOVENOTIFY = 0x00000001;
inline constexpr ULONG CS_SIZEREDRAW = 0x00000004;
inline constexpr ULONG CS_HITTEST = 0x00000008;
inline constexpr ULONG CS_FRAME = 0x00000020;
inline constexpr ULONG CS_CLIPCHILDREN = 0x20000000;
// Same bit as WS_CLIPSIBLINGS, as CS_SAVEBITS is the same as WS_SAVEBITS. Other class bits have no
// such twin here, so class and window styles must not be mixed.
inline constexpr ULONG CS_CLIPSIBLINGS = 0x10000000;
inline constexpr ULONG CS_PARENTCLIP = 0x08000000;
inline constexpr ULONG CS_SAVEBITS = 0x04000000;
inline constexpr ULONG CS_SYNCPAINT = 0x02000000;

// Window words: QWL_USER and class words at offsets from 0, the window's
// own values at negative indices.
inline constexpr LONG QWL_USER = 0;
inline constexpr LONG QWS_ID = -1;
inline constexpr LONG QWL_STYLE = -2;
// The slot of the window procedure. A procedure's address can be wider than a ULONG, so it has to
// be handled as a pointer.
inline constexpr LONG QWP_PFNWP = -3;
inline constexpr LONG QWL_HMQ = -4;

// WinQueryWindow relations.
inline constexpr LONG QW_NEXT = 0;
// These are plain numbers that name one relation each, not bits to combine.
inline constexpr LONG QW_PREV = 1;
inline constexpr LONG QW_TOP = 2;
inline constexpr LONG QW_BOTTOM = 3;
inline constexpr LONG QW_OWNER = 4;
inline constexpr LONG QW_PARENT = 5;
inline constexpr LONG QW_NEXTTOP = 6;
inline constexpr LONG QW_PREVTOP = 7;
inline constexpr LONG QW_FRAMEOWNER = 8;

// WinSetWindowPos flags.
inline constexpr ULONG SWP_SIZE = 0x0001;
// Bits that combine: size, move and show together are 0x000B. A position or size in an SWP counts
// only where its bit is set.
inline constexpr ULONG SWP_MOVE = 0x0002;
inline constexpr ULONG SWP_ZORDER = 0x0004;
inline constexpr ULONG SWP_SHOW = 0x0008;
inline constexpr ULONG SWP_HIDE = 0x0010;
inline constexpr ULONG SWP_NOREDRAW = 0x0020;
inline constexpr ULONG SWP_NOADJUST = 0x0040;
inline constexpr ULONG SWP_ACTIVATE = 0x0080;
inline constexpr ULONG SWP_DEACTIVATE = 0x0100;
inline constexpr ULONG SWP_MINIMIZE = 0x0400;
inline constexpr ULONG SWP_MAXIMIZE = 0x0800;
inline constexpr ULONG SWP_RESTORE = 0x1000;

// WinPeekMsg options.
inline constexpr ULONG PM_NOREMOVE = 0x0000;
// PM_NOREMOVE is 0 and cannot be tested as a bit; test this one instead.
inline constexpr ULONG PM_REMOVE = 0x0001;

// Largest timer id an application may use; the layer's own lie above.
inline constexpr ULONG TID_USERMAX = 0x7FFF;

// Built-in window classes, by their "#n" names.
inline constexpr PCSZ WC_FRAME = "#1";
// These are strings, so classes are matched by their text and not by comparing pointers. The
// numbers have gaps and cannot be counted through.
inline constexpr PCSZ WC_COMBOBOX = "#2";
inline constexpr PCSZ WC_BUTTON = "#3";
inline constexpr PCSZ WC_MENU = "#4";
inline constexpr PCSZ WC_STATIC = "#5";
inline constexpr PCSZ WC_ENTRYFIELD = "#6";
inline constexpr PCSZ WC_LISTBOX = "#7";
inline constexpr PCSZ WC_TITLEBAR = "#9";
inline constexpr PCSZ WC_SPINBUTTON = "#32";

// WM_HITTEST results.
inline constexpr LONG HT_NORMAL = 0;
// Negative results travel as unsigned values in an MRESULT, so cast LONGFROMMR's answer to LONG
// before comparing it with this.
inline constexpr LONG HT_TRANSPARENT = -1;
inline constexpr LONG HT_DISCARD = -2;

// WM_CHAR: mp1 = flags (SHORT1), repeat (CHAR3), scan code (CHAR4);
// mp2 = character (SHORT1), virtual key (SHORT2). Mouse messages carry the
// KC_ shift states in SHORT2 of mp2.
inline constexpr USHORT KC_CHAR = 0x0001;
// The virtual key in mp2 means something only when this bit is set, just as the character does
// with KC_CHAR. Several bits can be set at once: shift with ctrl is 0x0018.
inline constexpr USHORT KC_VIRTUALKEY = 0x0002;
inline constexpr USHORT KC_SCANCODE = 0x0004;
inline constexpr USHORT KC_SHIFT = 0x0008;
inline constexpr USHORT KC_CTRL = 0x0010;
inline constexpr USHORT KC_ALT = 0x0020;
// Set when the key is released; a handler that does not test it would act twice for each stroke.
inline constexpr USHORT KC_KEYUP = 0x0040;
inline constexpr USHORT KC_PREVDOWN = 0x0080;

// Virtual keys are numbers of this layer, not character codes: VK_SPACE is 0x10, while the space
// character is 0x20.
inline constexpr USHORT VK_BUTTON2 = 0x02;
inline constexpr USHORT VK_BACKSPACE = 0x05;
inline constexpr USHORT VK_TAB = 0x06;
inline constexpr USHORT VK_BACKTAB = 0x07;
inline constexpr USHORT VK_NEWLINE = 0x08;
inline constexpr USHORT VK_SHIFT = 0x09;
inline constexpr USHORT VK_CTRL = 0x0A;
inline constexpr USHORT VK_ALT = 0x0B;
inline constexpr USHORT VK_ALTGRAF = 0x0C;
inline constexpr USHORT VK_PAUSE = 0x0D;
inline constexpr USHORT VK_CAPSLOCK = 0x0E;
inline constexpr USHORT VK_ESC = 0x0F;
inline constexpr USHORT VK_SPACE = 0x10;
inline constexpr USHORT VK_PAGEUP = 0x11;
inline constexpr USHORT VK_PAGEDOWN = 0x12;
inline constexpr USHORT VK_END = 0x13;
inline constexpr USHORT VK_HOME = 0x14;
inline constexpr USHORT VK_LEFT = 0x15;
inline constexpr USHORT VK_UP = 0x16;
inline constexpr USHORT VK_RIGHT = 0x17;
inline constexpr USHORT VK_DOWN = 0x18;
inline constexpr USHORT VK_PRINTSCRN = 0x19;
inline constexpr USHORT VK_INSERT = 0x1A;
inline constexpr USHORT VK_DELETE = 0x1B;
inline constexpr USHORT VK_SCRLLOCK = 0x1C;
inline constexpr USHORT VK_NUMLOCK = 0x1D;
inline constexpr USHORT VK_ENTER = 0x1E;
// The function keys run without a gap, so key n is VK_F1 + n - 1: F12 is 0x20 + 11, or 0x2B.
inline constexpr USHORT VK_F1 = 0x20;
inline constexpr USHORT VK_F2 = 0x21;
inline constexpr USHORT VK_F3 = 0x22;
inline constexpr USHORT VK_F4 = 0x23;
inline constexpr USHORT VK_F5 = 0x24;
inline constexpr USHORT VK_F6 = 0x25;
inline constexpr USHORT VK_F7 = 0x26;
inline constexpr USHORT VK_F8 = 0x27;
inline constexpr USHORT VK_F9 = 0x28;
inline constexpr USHORT VK_F10 = 0x29;
inline constexpr USHORT VK_F11 = 0x2A;
inline constexpr USHORT VK_F12 = 0x2B;
