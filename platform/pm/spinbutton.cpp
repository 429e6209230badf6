// The spin button: an entry field as its topmost child showing a value
// between limits or an item of an array, and (for a master) two arrows that
// step it. Arrow clicks and the Up and Down keys notify the owner with
// SPBN_UPARROW and SPBN_DOWNARROW; a held arrow repeats on a timer.
#include "platform/dos/text_copy.h"
#include "platform/pm/controls.h"
#include "platform/pm/fields_internal.h"
#include "platform/pm/fonts.h"
#include "platform/pm/pm_internal.h"
#include "platform/pm/pmgpi.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Runs a spin button from a state record attached to its window: creation makes the entry field,
// stepping changes the stored value and writes its text into the field, and painting draws only
// the border and the arrows. Text typed into the field becomes the value only when SPBM_QUERYVALUE
// parses it. Pressing an arrow steps once and starts a timer whose ticks step again until the
// button comes up. Code that notifies the owner works from a saved window handle, because the
// owner may do anything in answer, even destroy the window.
constexpr LONG kArrowWidth = 14;
constexpr ULONG kRepeatTimer = TID_USERMAX + 0x101; // the layer's own timer id
// The first tick comes after 400 ms; WM_TIMER then restarts the same timer at 60 ms, so a short
// click steps once and a held arrow runs at about 16 steps a second.
constexpr ULONG kFirstRepeatMs = 400;
constexpr ULONG kRepeatMs = 60;

struct SpinButton : ControlData {
    HWND hwnd{0};
    HWND entry{0};
    ULONG style{0};
    LONG lower{0};
    LONG upper{0};
    LONG value{0}; // the number, or the index into `array`
    std::vector<std::string> array;
    // Decides how value is read: SPBM_SETARRAY turns it on, and setting limits turns it off and
    // empties the array.
    bool useArray{false};
    int held{0}; // +1 or -1 while an arrow is held down
};

LONG Border(const SpinButton& sb) {
    return (sb.style & SPBS_NOBORDER) ? 0 : 1;
}

LONG ArrowsWidth(const SpinButton& sb) {
    return (sb.style & SPBS_MASTER) ? kArrowWidth : 0;
}

void Notify(HWND hwnd, USHORT code) {
    HWND owner = WinQueryWindow(hwnd, QW_OWNER);
    if (owner)
        WinSendMsg(owner, WM_CONTROL, MPFROM2SHORT(WinQueryWindowUShort(hwnd, QWS_ID), code),
                   MPFROMHWND(hwnd));
}

std::string ValueText(const SpinButton& sb) {
    // An index outside the array, as with an empty one, gives an empty text.
    if (sb.useArray)
        return sb.value >= 0 && sb.value < static_cast<LONG>(sb.array.size())
                   ? sb.array[static_cast<std::size_t>(sb.value)]
                   : std::string();
    // The digits are made without the sign so that padding can go between the minus and the
    // number. The value is widened first, since the lowest LONG has no positive counterpart in its
    // own type.
    std::string digits = std::to_string(std::abs(static_cast<long long>(sb.value)));
    if (sb.style & SPBS_PADWITHZEROS) {
        // Pads to the digits of the longer limit, signs not counted: with limits -5 to 100 the
        // width is 3, so 7 shows as 007 and -5 as -005.
        std::size_t width =
            std::max(std::to_string(std::abs(static_cast<long long>(sb.upper))).size(),
                     std::to_string(std::abs(static_cast<long long>(sb.lower))).size());
        if (digits.size() < width)
            digits.insert(0, width - digits.size(), '0');
    }
    return sb.value < 0 ? "-" + digits : digits;
}

void ShowValue(const SpinButton& sb) {
    WinSetWindowText(sb.entry, ValueText(sb).c_str());
}

// Parses the field's text as a value; FALSE when it is none.
bool ParseText(const SpinButton& sb, const std::string& text, LONG& value) {
    // An array item must match exactly, case and blanks included. Of equal items the first one
    // wins, so the value becomes the lowest index.
    if (sb.useArray) {
        for (std::size_t i = 0; i < sb.array.size(); ++i)
            if (sb.array[i] == text) {
                value = static_cast<LONG>(i);
                return true;
            }
        return false;
    }
    // Eleven characters are enough for -2147483648, and the cap keeps strtoll far from
    // overflowing.
    if (text.empty() || text.size() > 11)
        return false;
    char* end = nullptr;
    long long v = std::strtoll(text.c_str(), &end, 10);
    // strtoll stops at the first character it cannot use, so 12a or a lone minus leaves end short
    // of the terminator and is refused. The limits are checked before the value is narrowed to
    // LONG.
    if (*end != '\0' || v < sb.lower || v > sb.upper)
        return false;
    value = static_cast<LONG>(v);
    return true;
}

std::string EntryText(HWND entry) {
    LONG length = WinQueryWindowTextLength(entry);
    // One character more than the length leaves room for the terminator; the string is then cut to
    // the count actually copied.
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    text.resize(static_cast<std::size_t>(WinQueryWindowText(entry, length + 1, text.data())));
    return text;
}

// Steps the value, wrapping round at the limits; the field shows a changed
// value, and keeps whatever it shows while the value stays (limits 0..0).
void Step(SpinButton& sb, LONG steps) {
    // An array is stepped as the range 0 to size - 1. When it is empty, high becomes -1 and the
    // step does nothing.
    LONG low = sb.useArray ? 0 : sb.lower;
    LONG high = sb.useArray ? static_cast<LONG>(sb.array.size()) - 1 : sb.upper;
    if (high < low)
        return;
    // Counted from the lower limit, in long long so that the full LONG range fits. With limits 1
    // to 5 the span is 5: one up from 5 gives (5 - 1 + 1) % 5 = 0, which is 1 again.
    long long span = static_cast<long long>(high) - low + 1;
    long long offset = (static_cast<long long>(sb.value) - low + steps) % span;
    // The remainder keeps the sign of the dividend: one down from 1 in the range 1 to 5 gives -1,
    // corrected here to 4, which is the value 5.
    if (offset < 0)
        offset += span;
    LONG now = static_cast<LONG>(low + offset);
    if (now == sb.value)
        return;
    sb.value = now;
    ShowValue(sb);
}

// A step by the user: the value moves, then the owner hears of it.
void UserStep(std::shared_ptr<SpinButton> sb, int direction) {
    Step(*sb, direction);
    HWND hwnd = sb->hwnd;
    // Let go before the owner is called, so that nothing here touches the state if the owner
    // destroys the spin button while it handles the message.
    sb.reset();
    // Sent even when Step left the value alone, so an owner can use limits of 0 to 0 and do the
    // stepping itself.
    Notify(hwnd, direction > 0 ? SPBN_UPARROW : SPBN_DOWNARROW);
}

void Layout(const SpinButton& sb) {
    SWP swp;
    WinQueryWindowPos(sb.hwnd, &swp);
    LONG border = Border(sb);
    // The field gets what the border and arrows leave over, cut off at 0 for a window smaller than
    // those.
    WinSetWindowPos(sb.entry, HWND_TOP, border, border,
                    std::max<LONG>(swp.cx - ArrowsWidth(sb) - 2 * border, 0),
                    std::max<LONG>(swp.cy - 2 * border, 0), SWP_MOVE | SWP_SIZE);
}

// The arrows' rectangles: up in the upper half, down in the lower.
RECTL ArrowRect(const SpinButton& sb, bool up) {
    SWP swp;
    WinQueryWindowPos(sb.hwnd, &swp);
    LONG border = Border(sb);
    // For a bordered master 100 wide this is 100 - 1 - 14 = 85, and the arrows span 85 to 99.
    // Without SPBS_MASTER the width is 0 and both rectangles are empty.
    LONG left = swp.cx - border - ArrowsWidth(sb);
    LONG middle = swp.cy / 2;
    return up ? RECTL{left, middle, swp.cx - border, swp.cy - border}
              : RECTL{left, border, swp.cx - border, middle};
}

void DrawArrow(HPS hps, const RECTL& box, bool up, bool pressed) {
    WinFillRect(hps, &box, pressed ? 0x999999 : 0xCCCCCC);
    GpiSetColor(hps, pressed ? 0xFFFFFF : 0x808080);
    POINTL corner{box.xLeft, box.yBottom};
    GpiMove(hps, &corner);
    POINTL opposite{box.xRight - 1, box.yTop - 1};
    GpiBox(hps, DRO_OUTLINE, &opposite, 0, 0);
    // A solid triangle, one line per row.
    LONG cx = (box.xLeft + box.xRight) / 2;
    // Between 1 and 4 rows, depending on the height: a box 12 high would allow 12 / 2 - 1 = 5 and
    // gets 4.
    LONG rows = std::max<LONG>(std::min<LONG>((box.yTop - box.yBottom) / 2 - 1, 4), 1);
    LONG base = (box.yBottom + box.yTop) / 2 + (up ? -rows / 2 : rows / 2);
    GpiSetColor(hps, 0x000000);
    for (LONG r = 0; r < rows; ++r) {
        LONG y = up ? base + r : base - r;
        // The row at the base is the widest and the last is a single point: with 4 rows the half
        // widths are 3, 2, 1 and 0. The up arrow grows upward from its base, the down arrow
        // downward.
        LONG half = rows - 1 - r;
        POINTL from{cx - half, y};
        POINTL to{cx + half, y};
        GpiMove(hps, &from);
        GpiLine(hps, &to);
    }
}

void SpinButton_Paint(const SpinButton& sb) {
    RECTL update;
    HPS hps = WinBeginPaint(sb.hwnd, NULLHANDLE, &update);
    if (!hps)
        return;
    // Switches the presentation space to RGB, so the colours that follow are 0xRRGGBB values and
    // not table indices.
    GpiCreateLogColorTable(hps, 0, LCOLF_RGB, 0, 0, nullptr);
    RECTL all;
    WinQueryWindowRect(sb.hwnd, &all);
    WinFillRect(hps, &all, 0xCCCCCC);
    if (Border(sb)) {
        GpiSetColor(hps, WindowColor(sb.hwnd, PP_BORDERCOLOR, 0x808080));
        POINTL corner{0, 0};
        GpiMove(hps, &corner);
        POINTL opposite{all.xRight - 1, all.yTop - 1};
        GpiBox(hps, DRO_OUTLINE, &opposite, 0, 0);
    }
    if (sb.style & SPBS_MASTER) {
        DrawArrow(hps, ArrowRect(sb, true), true, sb.held > 0);
        DrawArrow(hps, ArrowRect(sb, false), false, sb.held < 0);
    }
    WinEndPaint(hps);
}

// Only digits and a leading minus reach a numeric field.
MRESULT EXPENTRY NumericFieldProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_CHAR) {
        USHORT flags = SHORT1FROMMP(mp1);
        USHORT c = SHORT1FROMMP(mp2);
        // Counts only a key press that yields a printable character without Ctrl or Alt, so
        // Backspace, cursor keys and shortcuts still reach the entry field. The space is let into
        // the test although it is a virtual key, and is then refused.
        bool typed = (flags & KC_CHAR) && !(flags & (KC_KEYUP | KC_CTRL | KC_ALT)) && c >= 0x20 &&
                     !((flags & KC_VIRTUALKEY) && SHORT2FROMMP(mp2) != VK_SPACE);
        // A minus passes at any position; text such as 5-3 is turned down later by ParseText.
        if (typed && !std::isdigit(c) && c != '-') {
            WinAlarm(HWND_DESKTOP, WA_WARNING);
            return MRFROMLONG(TRUE);
        }
    }
    return EntryFieldWndProc(hwnd, msg, mp1, mp2);
}

MRESULT SpinButton_Create(HWND hwnd, const CREATESTRUCT* create) {
    auto sb = std::make_shared<SpinButton>();
    sb->hwnd = hwnd;
    sb->style = WinQueryWindowULong(hwnd, QWL_STYLE);
    // Attached before the field is created, because SpinButtonWndProc gives messages to the
    // default procedure as long as no state is set.
    SetControl(hwnd, sb);
    // SPBS_JUSTCENTER serves as the mask here, and the result is compared as a whole; anything but
    // centre or right means left.
    ULONG just = sb->style & SPBS_JUSTCENTER;
    ULONG fieldStyle = WS_VISIBLE | ES_AUTOSCROLL |
                       (just == SPBS_JUSTCENTER  ? ES_CENTER
                        : just == SPBS_JUSTRIGHT ? ES_RIGHT
                                                 : ES_LEFT) |
                       ((sb->style & SPBS_READONLY) ? ES_READONLY : 0);
    LONG cx = create ? create->cx : 0;
    LONG cy = create ? create->cy : 0;
    LONG border = Border(*sb);
    sb->entry =
        WinCreateWindow(hwnd, WC_ENTRYFIELD, ValueText(*sb).c_str(), fieldStyle, border, border,
                        std::max<LONG>(cx - ArrowsWidth(*sb) - 2 * border, 0),
                        std::max<LONG>(cy - 2 * border, 0), hwnd, HWND_TOP, 0, nullptr, nullptr);
    // TRUE in answer to WM_CREATE makes the window's creation fail, so a spin button never exists
    // without its field.
    if (!sb->entry)
        return MRFROMLONG(TRUE);
    if (sb->style & SPBS_NUMERICONLY)
        WinSubclassWindow(sb->entry, NumericFieldProc);
    return MRFROMLONG(FALSE);
}

MRESULT SpinButton_Char(std::shared_ptr<SpinButton> sb, MPARAM mp1, MPARAM mp2) {
    USHORT flags = SHORT1FROMMP(mp1);
    USHORT vk = SHORT2FROMMP(mp2);
    if ((flags & KC_VIRTUALKEY) && (vk == VK_UP || vk == VK_DOWN)) {
        // Releasing the key ends the spin as releasing an arrow does; each press, repeats
        // included, is one step.
        if (flags & KC_KEYUP) {
            HWND hwnd = sb->hwnd;
            sb.reset();
            Notify(hwnd, SPBN_ENDSPIN);
        } else {
            UserStep(std::move(sb), vk == VK_UP ? 1 : -1);
        }
        return MRFROMLONG(TRUE);
    }
    HWND hwnd = sb->hwnd;
    sb.reset();
    return WinDefWindowProc(hwnd, WM_CHAR, mp1, mp2);
}

// The right and top edges are outside, so a point on the line where the two arrows meet belongs to
// the upper one only.
bool Inside(const RECTL& r, LONG x, LONG y) {
    return x >= r.xLeft && x < r.xRight && y >= r.yBottom && y < r.yTop;
}

MRESULT SpinButton_ButtonDown(std::shared_ptr<SpinButton> sb, LONG x, LONG y) {
    if (!(sb->style & SPBS_MASTER))
        return MRFROMLONG(TRUE);
    int direction = Inside(ArrowRect(*sb, true), x, y)    ? 1
                    : Inside(ArrowRect(*sb, false), x, y) ? -1
                                                          : 0;
    if (!direction)
        return MRFROMLONG(TRUE);
    // The held direction and the timer are set before UserStep, which gives up the state and calls
    // the owner: a button release handled during that call must find something to stop.
    sb->held = direction;
    WinInvalidateRect(sb->hwnd, nullptr, FALSE);
    WinStartTimer(WinQueryAnchorBlock(sb->hwnd), sb->hwnd, kRepeatTimer, kFirstRepeatMs);
    UserStep(std::move(sb), direction);
    return MRFROMLONG(TRUE);
}

void StopSpinning(std::shared_ptr<SpinButton> sb) {
    // A release without a held arrow sends nothing, so the owner gets no SPBN_ENDSPIN for a click
    // beside the arrows.
    if (!sb->held)
        return;
    sb->held = 0;
    HWND hwnd = sb->hwnd;
    WinStopTimer(WinQueryAnchorBlock(hwnd), hwnd, kRepeatTimer);
    WinInvalidateRect(hwnd, nullptr, FALSE);
    sb.reset();
    Notify(hwnd, SPBN_ENDSPIN);
}

MRESULT SpinButton_QueryValue(SpinButton& sb, MPARAM mp1, MPARAM mp2) {
    USHORT size = SHORT1FROMMP(mp2);
    USHORT how = SHORT2FROMMP(mp2);
    // Starts as the stored value, which ParseText leaves in place when the text is no valid value.
    LONG parsed = sb.value;
    bool valid = ParseText(sb, EntryText(sb.entry), parsed);
    // Valid text becomes the stored value. Invalid text is overwritten with the stored value under
    // SPBQ_ALWAYSUPDATE and stays in the field under the other modes.
    if (how != SPBQ_DONOTUPDATE) {
        if (valid)
            sb.value = parsed;
        else if (how == SPBQ_ALWAYSUPDATE)
            ShowValue(sb);
    }
    // A buffer size of 0 asks for the number, and mp1 must then point to a LONG; any other size
    // asks for text, cut to fit the buffer.
    if (mp1 && size == 0) {
        *static_cast<LONG*>(mp1) = how == SPBQ_DONOTUPDATE && valid ? parsed : sb.value;
    } else if (mp1) {
        CopyTextCut(ValueText(sb), static_cast<char*>(mp1), size);
    }
    // Tells whether the field held a valid value, not whether anything was written to mp1.
    return MRFROMLONG(valid ? TRUE : FALSE);
}

MRESULT SpinButton_SetLimits(SpinButton& sb, LONG upper, LONG lower) {
    // Crossed limits are refused before any state changes; std::clamp also requires lower not to
    // exceed upper.
    if (lower > upper)
        return MRFROMLONG(FALSE);
    sb.useArray = false;
    sb.array.clear();
    sb.upper = upper;
    sb.lower = lower;
    // A stored 50 under new limits 0 to 20 becomes 20 and is shown; a value already inside leaves
    // the field alone.
    LONG value = std::clamp(sb.value, lower, upper);
    if (value != sb.value) {
        sb.value = value;
        ShowValue(sb);
    }
    return MRFROMLONG(TRUE);
}

} // namespace

// Gives the middle of an arrow in the spin button's own coordinates, the same ones
// SpinButton_ButtonDown tests. FALSE when the window is no spin button or has no arrows.
BOOL SpinArrowPoint(HWND spin, BOOL up, POINTL* point) {
    std::shared_ptr<SpinButton> sb = ControlOf<SpinButton>(spin);
    if (!sb || !point || !(sb->style & SPBS_MASTER))
        return FALSE;
    RECTL r = ArrowRect(*sb, up != FALSE);
    *point = POINTL{(r.xLeft + r.xRight) / 2, (r.yBottom + r.yTop) / 2};
    return TRUE;
}

MRESULT SpinButtonWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_CREATE)
        return SpinButton_Create(hwnd, static_cast<const CREATESTRUCT*>(mp2));
    // This reference keeps the state alive while a message is handled, even if WM_DESTROY detaches
    // it from the window meanwhile.
    std::shared_ptr<SpinButton> sb = ControlOf<SpinButton>(hwnd);
    if (!sb)
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    switch (msg) {
    case WM_DESTROY:
        WinStopTimer(WinQueryAnchorBlock(hwnd), hwnd, kRepeatTimer);
        SetControl(hwnd, nullptr);
        return nullptr;
    case WM_PAINT: SpinButton_Paint(*sb); return nullptr;
    case WM_SIZE:
        Layout(*sb);
        WinInvalidateRect(hwnd, nullptr, FALSE);
        return nullptr;
    case WM_CHAR: return SpinButton_Char(std::move(sb), mp1, mp2);
    case WM_SETFOCUS:
        // The keys go to the field.
        if (LONGFROMMP(mp2))
            WinSetFocus(HWND_DESKTOP, sb->entry);
        return nullptr;
    case WM_BUTTON1DOWN:
        // The casts to SHORT keep the sign, so a point left of or below the window does not turn
        // into a large positive one.
        return SpinButton_ButtonDown(std::move(sb), static_cast<SHORT>(SHORT1FROMMP(mp1)),
                                     static_cast<SHORT>(SHORT2FROMMP(mp1)));
    case WM_BUTTON1UP: StopSpinning(std::move(sb)); return MRFROMLONG(TRUE);
    case WM_TIMER:
        if (LONGFROMMP(mp1) != kRepeatTimer)
            return WinDefWindowProc(hwnd, msg, mp1, mp2);
        // A tick may already be waiting when the arrow is released; it must not step once more.
        if (!sb->held) {
            WinStopTimer(WinQueryAnchorBlock(hwnd), hwnd, kRepeatTimer);
            return nullptr;
        }
        // Restarted ahead of the step, since the owner may destroy the window when it is notified.
        WinStartTimer(WinQueryAnchorBlock(hwnd), hwnd, kRepeatTimer, kRepeatMs);
        UserStep(sb, sb->held);
        return nullptr;
    case WM_CONTROL:
        if (HWNDFROMMP(mp2) == sb->entry) {
            USHORT code = SHORT2FROMMP(mp1);
            USHORT mapped = code == EN_CHANGE      ? SPBN_CHANGE
                            : code == EN_SETFOCUS  ? SPBN_SETFOCUS
                            : code == EN_KILLFOCUS ? SPBN_KILLFOCUS
                                                   : 0;
            // Codes of the field without a counterpart here stay 0 and are dropped.
            sb.reset();
            if (mapped)
                Notify(hwnd, mapped);
        }
        return nullptr;
    case WM_SETWINDOWPARAMS:
    case WM_QUERYWINDOWPARAMS:
        // The spin button's text is its field's.
        return WinSendMsg(sb->entry, msg, mp1, mp2);

    case SPBM_SETLIMITS:
    case SPBM_OVERRIDESETLIMITS:
        return SpinButton_SetLimits(*sb, static_cast<LONG>(LONGFROMMP(mp1)),
                                    static_cast<LONG>(LONGFROMMP(mp2)));
    case SPBM_QUERYLIMITS:
        if (mp1)
            *static_cast<LONG*>(mp1) = sb->upper;
        if (mp2)
            *static_cast<LONG*>(mp2) = sb->lower;
        return MRFROMLONG(TRUE);
    case SPBM_SETCURRENTVALUE: {
        LONG v = static_cast<LONG>(LONGFROMMP(mp1));
        bool valid = sb->useArray ? v >= 0 && v < static_cast<LONG>(sb->array.size())
                                  : v >= sb->lower && v <= sb->upper;
        if (!valid)
            return MRFROMLONG(FALSE);
        sb->value = v;
        ShowValue(*sb);
        return MRFROMLONG(TRUE);
    }
    case SPBM_QUERYVALUE: return SpinButton_QueryValue(*sb, mp1, mp2);
    case SPBM_SPINUP:
    case SPBM_SPINDOWN: {
        // The count arrives unsigned; capping it keeps both the cast and the negation for
        // SPBM_SPINDOWN in range.
        LONG steps = static_cast<LONG>(std::min<ULONG>(LONGFROMMP(mp1), 0x7FFFFFFF));
        Step(*sb, msg == SPBM_SPINUP ? steps : -steps);
        return MRFROMLONG(TRUE);
    }
    case SPBM_SETARRAY: {
        auto* items = static_cast<PCSZ*>(mp1);
        ULONG count = LONGFROMMP(mp2);
        // A null pointer is accepted only with a count of 0, which leaves an empty array: the
        // field goes blank and steps do nothing.
        if (count && !items)
            return MRFROMLONG(FALSE);
        sb->array.clear();
        // The strings are copied, so the caller's array need not outlive the message; a null item
        // becomes an empty string.
        for (ULONG i = 0; i < count; ++i)
            sb->array.emplace_back(items[i] ? items[i] : "");
        sb->useArray = true;
        sb->value = 0;
        ShowValue(*sb);
        return MRFROMLONG(TRUE);
    }
    case SPBM_SETTEXTLIMIT: return WinSendMsg(sb->entry, EM_SETTEXTLIMIT, mp1, nullptr);
    default: return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}
