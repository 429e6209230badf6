// The static control: text, group box, rectangles and frames, drawn by the
// layer. Keeps its text in the window record, as every window does.
#include "platform/pm/controls.h"
#include "platform/pm/gfx_internal.h"
#include "platform/pm/pm_internal.h"
#include "platform/pm/pmgpi.h"
#include "platform/pm/presparams.h"
#include "platform/pm/widgets.h"

#include <string>

namespace {

// Paints a static control according to the kind held in the low bits of its style, and leaves
// nearly all other messages to the default procedure. Text, colours and style are read afresh for
// each paint, so nothing is cached here that could go stale. Hit tests answer HT_TRANSPARENT,
// which lets the mouse reach the window behind.
constexpr LONG kDialogBackground = 0xCCCCCC;

// Returns a copy made under the lock, so the caller can draw without holding it; an unknown window
// gives an empty text.
std::string TextOf(HWND hwnd) {
    std::lock_guard guard(Pm().lock);
    Window* w = FindWindow(hwnd);
    return w ? w->text : std::string();
}

LONG ColorOf(HWND hwnd, ULONG id, LONG fallback) {
    LONG rgb = 0;
    // A parameter counts only when exactly one LONG comes back; the mask then drops whatever lies
    // above the 24 colour bits.
    if (WinQueryPresParam(hwnd, id, 0, nullptr, sizeof rgb, &rgb, 0) == sizeof rgb)
        return rgb & 0xFFFFFF;
    return fallback;
}

void Static_Paint(HWND hwnd) {
    RECTL update;
    HPS hps = WinBeginPaint(hwnd, NULLHANDLE, &update);
    if (!hps)
        return;
    GpiCreateLogColorTable(hps, 0, LCOLF_RGB, 0, 0, nullptr);
    RECTL rect;
    WinQueryWindowRect(hwnd, &rect);
    ULONG style = WinQueryWindowULong(hwnd, QWL_STYLE);
    LONG foreground = ColorOf(hwnd, PP_FOREGROUNDCOLOR, 0x000000);
    LONG background = ColorOf(hwnd, PP_BACKGROUNDCOLOR, kDialogBackground);
    std::string text = TextOf(hwnd);
    // SS_AUTOSIZE is taken out because it shares these bits with the kind and would keep every
    // case from matching.
    switch (style & 0x7F & ~SS_AUTOSIZE) {
    case SS_TEXT: {
        WinFillRect(hps, &rect, background);
        // The DT_ alignment flags travel in the same style word as the kind.
        ULONG flags = style & (DT_CENTER | DT_RIGHT | DT_VCENTER | DT_BOTTOM | DT_WORDBREAK |
                               DT_MNEMONIC | DT_HALFTONE);
        if (!(flags & DT_WORDBREAK)) {
            WinDrawText(hps, -1, text.c_str(), &rect, foreground, background, flags);
            break;
        }
        // Word-broken text: one line per call, as many lines as fit.
        FONTMETRICS fm;
        GpiQueryFontMetrics(hps, sizeof fm, &fm);
        RECTL line = rect;
        // Each call draws one line and returns how many characters it used. With a rectangle 40
        // high and a line height of 16 the tops are 40, 24 and 8, and -8 ends the loop.
        for (std::size_t done = 0; done < text.size() && line.yTop > rect.yBottom;) {
            // DT_VCENTER is left out, since the rectangle reaches down to the bottom and each line
            // would be centred in all the space remaining.
            LONG n = WinDrawText(hps, static_cast<LONG>(text.size() - done), text.c_str() + done,
                                 &line, foreground, background, flags & ~DT_VCENTER);
            // Without progress the loop would never end.
            if (n <= 0)
                break;
            done += static_cast<std::size_t>(n);
            line.yTop -= fm.lMaxBaselineExt;
        }
        break;
    }
    case SS_GROUPBOX: {
        WinFillRect(hps, &rect, background);
        FONTMETRICS fm;
        GpiQueryFontMetrics(hps, sizeof fm, &fm);
        // Half a line below the top, so the frame's upper edge runs through the middle of the
        // label.
        LONG top = rect.yTop - fm.lMaxBaselineExt / 2 - 1;
        GpiSetColor(hps, 0x808080);
        POINTL corner{rect.xLeft, rect.yBottom};
        GpiMove(hps, &corner);
        POINTL opposite{rect.xRight - 1, top};
        GpiBox(hps, DRO_OUTLINE, &opposite, 0, 0);
        if (!text.empty()) {
            RECTL label{rect.xLeft + 6, rect.yTop - fm.lMaxBaselineExt, rect.xRight - 6, rect.yTop};
            // This call only measures, shrinking label to the text. The second call draws it in a
            // box 2 pixels wider on each side and erases the frame line behind it.
            WinDrawText(hps, -1, text.c_str(), &label, foreground, background,
                        DT_QUERYEXTENT | DT_MNEMONIC);
            label.xLeft -= 2;
            label.xRight += 2;
            WinDrawText(hps, -1, text.c_str(), &label, foreground, background,
                        DT_CENTER | DT_ERASERECT | DT_MNEMONIC);
        }
        break;
    }
    case SS_ICON:
    case SS_BITMAP:
        // "#10": icon (or bitmap) 10 of the program.
        WinFillRect(hps, &rect, background);
        DrawNamedImage(hps, (style & 0x7F & ~SS_AUTOSIZE) == SS_BITMAP, text, rect, 0, true);
        break;
    case SS_FGNDRECT: WinFillRect(hps, &rect, foreground); break;
    case SS_BKGNDRECT: WinFillRect(hps, &rect, background); break;
    case SS_HALFTONERECT: WinFillRect(hps, &rect, 0x808080); break;
    case SS_FGNDFRAME:
    case SS_BKGNDFRAME:
    case SS_HALFTONEFRAME: {
        GpiSetColor(hps, (style & 0x7F) == SS_FGNDFRAME    ? foreground
                         : (style & 0x7F) == SS_BKGNDFRAME ? background
                                                           : 0x808080);
        POINTL origin{0, 0};
        GpiMove(hps, &origin);
        POINTL corner{rect.xRight - 1, rect.yTop - 1};
        GpiBox(hps, DRO_OUTLINE, &corner, 0, 0);
        break;
    }
    default: break;
    }
    WinEndPaint(hps);
}

} // namespace

MRESULT StaticWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_PAINT: Static_Paint(hwnd); return nullptr;
    case WM_SETWINDOWPARAMS: {
        // A display set to the text it shows (a clock, a title polled each
        // half second) is not drawn again.
        std::string before = TextOf(hwnd);
        MRESULT result = WinDefWindowProc(hwnd, msg, mp1, mp2);
        // The text is compared as stored after the default procedure ran, so a message that sets
        // something else causes no repaint either.
        if (TextOf(hwnd) != before)
            RepaintWidget(hwnd);
        return result;
    }
    case WM_HITTEST: return MRFROMLONG(static_cast<ULONG>(HT_TRANSPARENT));
    default: return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}
