// The test desktop's hands for entry fields, spin buttons, combination
// boxes and the clipboard.
#include "platform/pm/testdesk_controls.h"

#include "platform/pm/clipboard.h"
#include "platform/pm/controls.h"
#include "platform/pm/fields_internal.h"
#include "platform/pm/fonts.h"
#include "platform/pm/pmwin.h"
#include "platform/pm/testdesk.h"

#include <QFontMetrics>

#include <string>

// Works entry fields, spin buttons and combination boxes through the key and click calls of
// testdesk.h, and uses window messages only to read or scroll a combination box's list. The
// clipboard calls skip that input path: each opens the clipboard, does its work and closes it
// again, and reports failure when it cannot be opened. Selecting bytes 2 to 5 presses Home, Right
// twice, then Shift+Right three times.
bool TestSelectText(HWND entry, LONG first, LONG last) {
    if (!TestPressKey(entry, VK_HOME))
        return false;
    for (LONG i = 0; i < first; ++i)
        TestPressKey(entry, VK_RIGHT);
    for (LONG i = first; i < last; ++i)
        TestPressKey(entry, VK_RIGHT, KC_SHIFT);
    return true;
}

bool TestClickSpinArrow(HWND spin, bool up) {
    POINTL p;
    return SpinArrowPoint(spin, up ? TRUE : FALSE, &p) && TestClick(spin, p.x, p.y);
}

bool TestClickComboButton(HWND combo) {
    POINTL p;
    return ComboButtonPoint(combo, &p) && TestClick(combo, p.x, p.y);
}

HWND TestComboList(HWND combo) {
    return ComboListOf(combo);
}

bool TestPickComboItem(HWND combo, LONG index) {
    HWND list = ComboListOf(combo);
    LONG count =
        static_cast<LONG>(LONGFROMMR(WinSendMsg(list, LM_QUERYITEMCOUNT, nullptr, nullptr)));
    if (!list || index < 0 || index >= count)
        return false;
    // The button toggles the list, so clicking it while the list shows would close it.
    if (!LONGFROMMR(WinSendMsg(combo, CBM_ISLISTSHOWING, nullptr, nullptr)) &&
        !TestClickComboButton(combo))
        return false;
    WinSendMsg(list, LM_SETTOPINDEX, MPFROMLONG(static_cast<ULONG>(index)), nullptr);
    // Near the end of the list the top row may not be the one asked for, so the real one is read
    // back.
    LONG top = static_cast<LONG>(LONGFROMMR(WinSendMsg(list, LM_QUERYTOPINDEX, nullptr, nullptr)));
    LONG rowHeight = std::max(QFontMetrics(WindowFont(list)).height(), 1);
    SWP swp;
    WinQueryWindowPos(list, &swp);
    // Window y grows upwards from the bottom edge, so rows count down from cy - 1 and half a row
    // aims at the middle. With cy 100, rows of 16, index 5 and top 3: 99 - 32 - 8 = 59. A negative
    // y lies below the list and fails.
    LONG y = swp.cy - 1 - (index - top) * rowHeight - rowHeight / 2;
    return y >= 0 && TestClick(list, 4, y);
}

std::optional<std::string> TestClipboardText() {
    HAB hab = WinQueryAnchorBlock(NULLHANDLE);
    if (!WinOpenClipbrd(hab))
        return std::nullopt;
    std::optional<std::string> text;
    // The bytes are read up to their terminating zero and copied before the clipboard is closed.
    if (auto data = WinQueryClipbrdData(hab, CF_TEXT))
        text = std::string(reinterpret_cast<const char*>(data));
    WinCloseClipbrd(hab);
    return text;
}

bool TestSetClipboardText(std::string_view text) {
    HAB hab = WinQueryAnchorBlock(NULLHANDLE);
    if (!WinOpenClipbrd(hab))
        return false;
    // A string_view need not end in a zero, so a terminated copy is made; it lives past the close
    // below.
    std::string copy(text);
    bool done = WinEmptyClipbrd(hab) &&
                WinSetClipbrdData(hab, reinterpret_cast<std::uintptr_t>(copy.c_str()), CF_TEXT,
                                  CFI_POINTER);
    WinCloseClipbrd(hab);
    return done;
}

bool TestEmptyClipboard() {
    HAB hab = WinQueryAnchorBlock(NULLHANDLE);
    if (!WinOpenClipbrd(hab))
        return false;
    bool done = WinEmptyClipbrd(hab);
    WinCloseClipbrd(hab);
    return done;
}
