// "3DF" and "3DT": the etched frame of the control bar and the bevelled text
// displays on it. Each keeps a private record in the window word at byte 12;
// a 3DT shows its text through a static child window and hands its text
// messages to it.
#include "ui/controls/three_d.h"

#include "platform/pm/bitmap.h"
#include "platform/pm/controls.h"
#include "platform/pm/pmgpi.h"
#include "platform/pm/pmwin.h"
#include "platform/pm/presparams.h"
#include "platform/pm/syscolors.h"
#include "resources/mp3dlg.h"

#include <array>
#include <cstring>
#include <new>

namespace {

// Each window procedure finds its state through RecordOf: WM_CREATE allocates the record and
// stores it in the window word, WM_SIZE recomputes the points held in it, WM_PAINT draws from
// those points, and WM_DESTROY clears the word and frees the record. Painting first copies the
// parent's picture and then strokes the edges over it. For a 3DT, colours travel from the window's
// presentation parameters through LookUpColor into the record, and from there to the text window
// and the bevel. Messages that find no record fall back to default handling or do nothing.
constexpr ULONG kWindowBytes = 16;
// The offset must stay inside the kWindowBytes requested at registration, with room for the
// pointer behind it.
constexpr LONG kRecordWord = 12;
constexpr LONG kWhite = 0xFFFFFF;
// CS_HITTEST has WM_HITTEST sent to the procedures, which answer HT_TRANSPARENT. CS_SIZEREDRAW
// repaints the whole window after a size change, which is why WM_SIZE only recomputes points and
// invalidates nothing.
constexpr ULONG kClassStyle = CS_PARENTCLIP | CS_SYNCPAINT | CS_HITTEST | CS_SIZEREDRAW;
constexpr char kDefaultFont[] = "8.Helv";

struct FrameRecord {
    RECTL rect;
    POINTL a, b, c, d; // the white box a..b, the shadow box c..d
};

// The record owns textWindow, which Text_Destroy destroys with it; owner is only remembered for
// forwarding WM_CONTROL. The two edge colours are derived from raised and border by Text_SetEdges
// and must be recomputed when border changes.
struct TextRecord {
    HWND textWindow{NULLHANDLE};
    HWND owner{NULLHANDLE};
    POINTL bevel[5];
    LONG upperLeft{0};
    LONG lowerRight{kWhite};
    bool raised{false};
    LONG foreground{0};
    LONG background{0};
    LONG border{0};
};

// Nothing checks the type, so each procedure must name the record its own class stored. The result
// is null before WM_CREATE has stored a record and after WM_DESTROY.
template <typename Record> Record* RecordOf(HWND hwnd) {
    return static_cast<Record*>(WinQueryWindowPtr(hwnd, kRecordWord));
}

MRESULT Result(LONG value) {
    return MRFROMLONG(static_cast<ULONG>(value));
}

// Both classes leave their inside unpainted, so that it shows what the
// parent drew there. Windows of the layer each keep a picture of their own,
// so the parent's picture under the window is copied in first (the layer
// has the parent paint what it still owes before its picture is read).
void ShowParentBeneath(HWND hwnd, HPS hps) {
    SWP swp;
    HWND parent = WinQueryWindow(hwnd, QW_PARENT);
    if (!WinQueryWindowPos(hwnd, &swp) || swp.cx <= 0 || swp.cy <= 0 || parent == HWND_DESKTOP)
        return;
    HPS parentSpace = WinGetPS(parent);
    if (!parentSpace)
        return;
    // Target lower left, target upper right, source lower left: with no fourth point the copy is
    // not scaled. A 50 x 20 window at (10, 4) takes the parent's pixels from (10, 4) on.
    std::array<POINTL, 3> points = {POINTL{0, 0}, POINTL{swp.cx, swp.cy}, POINTL{swp.x, swp.y}};
    GpiBitBlt(hps, parentSpace, 3, points.data(), ROP_SRCCOPY, BBO_IGNORE);
    WinReleasePS(parentSpace);
}

// ---- 3DF ----

void Frame_SetPoints(FrameRecord& r, const RECTL& rect) {
    // Two boxes of equal size, one pixel apart diagonally, give the etched look. For 100 x 30 the
    // white box runs from (1, 0) to (99, 28) and the shadow box from (0, 1) to (98, 29), so
    // together they reach every side of the window.
    r.rect = rect;
    r.a = {rect.xLeft + 1, rect.yBottom};
    r.b = {rect.xRight - 1, rect.yTop - 2};
    r.c = {rect.xLeft, rect.yBottom + 1};
    r.d = {rect.xRight - 2, rect.yTop - 1};
}

MRESULT Frame_Create(HWND hwnd, const CREATESTRUCT* create) {
    auto* r = new (std::nothrow) FrameRecord;
    if (!r)
        return Result(TRUE); // refuse the creation
    Frame_SetPoints(*r, RECTL{0, 0, create ? create->cx : 0, create ? create->cy : 0});
    WinSetWindowPtr(hwnd, kRecordWord, r);
    return nullptr;
}

void Frame_Paint(HWND hwnd, const FrameRecord& r) {
    HPS hps = WinBeginPaint(hwnd, NULLHANDLE, nullptr);
    if (!hps)
        return;
    ShowParentBeneath(hwnd, hps);
    // Switches the space to RGB values; without it GpiSetColor would take the numbers below as
    // colour indices.
    GpiCreateLogColorTable(hps, 0, LCOLF_RGB, 0, 0, nullptr);
    GpiSetColor(hps, kWhite);
    GpiMove(hps, &r.a);
    GpiBox(hps, DRO_OUTLINE, &r.b, 0, 0);
    // The shadow box is drawn second and so wins the pixels where the two outlines cross.
    GpiSetColor(hps, WinQuerySysColor(HWND_DESKTOP, SYSCLR_SHADOW, 0));
    GpiMove(hps, &r.c);
    GpiBox(hps, DRO_OUTLINE, &r.d, 0, 0);
    WinEndPaint(hps);
}

MRESULT Frame_QueryParams(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    auto* params = static_cast<WNDPARAMS*>(mp1);
    // Only a request for exactly one item is answered here, with length 0, since the frame has
    // neither text nor control data. Combined flags go to the default procedure.
    if (params && params->fsStatus == WPM_CCHTEXT) {
        params->cchText = 0;
        return nullptr;
    }
    if (params && params->fsStatus == WPM_CBCTLDATA) {
        params->cbCtlData = 0;
        return nullptr;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

MRESULT EXPENTRY FrameWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_CREATE: return Frame_Create(hwnd, static_cast<const CREATESTRUCT*>(mp2));
    case WM_SIZE: {
        if (auto* r = RecordOf<FrameRecord>(hwnd)) {
            RECTL rect;
            WinQueryWindowRect(hwnd, &rect);
            Frame_SetPoints(*r, rect);
        }
        return nullptr;
    }
    case WM_PAINT: {
        if (auto* r = RecordOf<FrameRecord>(hwnd))
            Frame_Paint(hwnd, *r);
        else
            WinDefWindowProc(hwnd, msg, mp1, mp2);
        return nullptr;
    }
    case WM_QUERYWINDOWPARAMS: return Frame_QueryParams(hwnd, msg, mp1, mp2);
    case WM_HITTEST: return Result(HT_TRANSPARENT);
    case WM_ERASEBACKGROUND: return Result(TRUE);
    case WM_DESTROY:
        delete RecordOf<FrameRecord>(hwnd);
        WinSetWindowPtr(hwnd, kRecordWord, nullptr);
        return nullptr;
    default: return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

// ---- 3DT ----

// An index colour as RGB: system colours from the theme, others through a
// presentation space of the window; the index itself when neither knows it.
LONG IndexToRgb(HWND hwnd, LONG index) {
    // The span from -50 to -10 holds the SYSCLR_ indices. A negative answer counts as a failure,
    // as RGB values here are never negative.
    if (index >= -50 && index <= -10) {
        LONG rgb = WinQuerySysColor(HWND_DESKTOP, index, 0);
        return rgb >= 0 ? rgb : index;
    }
    HPS hps = WinGetPS(hwnd);
    if (!hps)
        return index;
    LONG rgb = GpiQueryRGBColor(hps, 0, index);
    WinReleasePS(hps);
    return rgb >= 0 ? rgb : index;
}

// The window's own colour for the RGB parameter or its index form, else the
// default colour index as RGB.
LONG LookUpColor(HWND hwnd, ULONG rgbId, ULONG indexId, LONG defaultIndex) {
    ULONG found = 0;
    LONG value = 0;
    // QPF_NOINHERIT keeps a parent's colours out. `found` tells which of the two forms was set; a
    // value of any other length counts as not set.
    if (WinQueryPresParam(hwnd, rgbId, indexId, &found, sizeof value, &value, QPF_NOINHERIT) ==
        sizeof value) {
        if (found == rgbId)
            return value & 0xFFFFFF;
        return IndexToRgb(hwnd, value);
    }
    return IndexToRgb(hwnd, defaultIndex);
}

// Light falls from the upper left: a raised text has white left and top edges and border-coloured
// right and bottom ones, a sunken text the reverse.
void Text_SetEdges(TextRecord& r) {
    r.upperLeft = r.raised ? kWhite : r.border;
    r.lowerRight = r.raised ? r.border : kWhite;
}

// The bevel is a closed path from the lower left corner clockwise, on the outermost pixels. For
// 100 x 20 its corners are (0, 0), (0, 19), (99, 19) and (99, 0), and the text window gets 96 x 18
// pixels at (2, 1), so it never covers the bevel.
void Text_Layout(TextRecord& r, const RECTL& rect) {
    r.bevel[0] = {rect.xLeft, rect.yBottom};
    r.bevel[1] = {rect.xLeft, rect.yTop - 1};
    r.bevel[2] = {rect.xRight - 1, rect.yTop - 1};
    r.bevel[3] = {rect.xRight - 1, rect.yBottom};
    r.bevel[4] = {rect.xLeft, rect.yBottom};
    WinSetWindowPos(r.textWindow, HWND_BOTTOM, rect.xLeft + 2, rect.yBottom + 1,
                    rect.xRight - rect.xLeft - 4, rect.yTop - rect.yBottom - 2,
                    SWP_MOVE | SWP_SIZE | SWP_ZORDER | SWP_SHOW);
}

void Text_GiveColor(const TextRecord& r, ULONG id, LONG rgb) {
    WinSetPresParam(r.textWindow, id, sizeof rgb, &rgb);
}

MRESULT Text_Create(HWND hwnd, MPARAM controlData, const CREATESTRUCT* create) {
    if (!create)
        return Result(TRUE);
    auto* r = new (std::nothrow) TextRecord;
    if (!r)
        return Result(TRUE);
    // Stored before the text window and the font are set up, because both steps can send messages
    // to this window that need the record.
    WinSetWindowPtr(hwnd, kRecordWord, r);
    r->owner = create->hwndOwner;
    r->raised = (create->flStyle & TDS_RAISED) != 0;
    // This window is parent and owner of the text window, so the child's notifications arrive here
    // first. TDS_RAISED is taken out because it has a meaning only for the 3DT. The size stays
    // zero until Text_Layout.
    r->textWindow = WinCreateWindow(
        hwnd, WC_STATIC, create->pszText, (create->flStyle & ~TDS_RAISED) | WS_VISIBLE | SS_TEXT, 0,
        0, 0, 0, hwnd, HWND_BOTTOM, ID_3DT_TEXT, controlData, create->pPresParams);
    if (!r->textWindow) {
        delete r;
        WinSetWindowPtr(hwnd, kRecordWord, nullptr);
        return Result(TRUE);
    }
    r->foreground =
        LookUpColor(hwnd, PP_FOREGROUNDCOLOR, PP_FOREGROUNDCOLORINDEX, SYSCLR_OUTPUTTEXT);
    r->background =
        LookUpColor(hwnd, PP_BACKGROUNDCOLOR, PP_BACKGROUNDCOLORINDEX, SYSCLR_FIELDBACKGROUND);
    r->border = LookUpColor(hwnd, PP_BORDERCOLOR, PP_BORDERCOLORINDEX, SYSCLR_BUTTONDARK);
    Text_GiveColor(*r, PP_FOREGROUNDCOLOR, r->foreground);
    Text_GiveColor(*r, PP_BACKGROUNDCOLOR, r->background);
    // Only fontFound matters: the two-byte buffer just serves to ask whether the window has a font
    // of its own.
    ULONG fontFound = 0;
    char ownFont[2];
    WinQueryPresParam(hwnd, PP_FONTNAMESIZE, 0, &fontFound, sizeof ownFont, ownFont, QPF_NOINHERIT);
    if (!fontFound) {
        char font[sizeof kDefaultFont];
        std::memcpy(font, kDefaultFont, sizeof font);
        WinSetPresParam(hwnd, PP_FONTNAMESIZE, sizeof font, font);
    }
    // Needs the border colour looked up above.
    Text_SetEdges(*r);
    Text_Layout(*r, RECTL{0, 0, create->cx, create->cy});
    return nullptr;
}

void Text_Paint(HWND hwnd, const TextRecord& r) {
    HPS hps = WinBeginPaint(hwnd, NULLHANDLE, nullptr);
    if (!hps)
        return;
    ShowParentBeneath(hwnd, hps);
    GpiCreateLogColorTable(hps, 0, LCOLF_RGB, 0, 0, nullptr);
    // One stroke covers the left and top edges, the next the right and bottom. The second also
    // takes the two corners they share.
    GpiSetColor(hps, r.upperLeft);
    GpiMove(hps, &r.bevel[0]);
    GpiLine(hps, &r.bevel[1]);
    GpiLine(hps, &r.bevel[2]);
    GpiSetColor(hps, r.lowerRight);
    GpiMove(hps, &r.bevel[2]);
    GpiLine(hps, &r.bevel[3]);
    GpiLine(hps, &r.bevel[4]);
    WinEndPaint(hps);
}

void Text_PresParamChanged(HWND hwnd, TextRecord& r, ULONG id) {
    if (id == 0) {
        r.foreground =
            LookUpColor(hwnd, PP_FOREGROUNDCOLOR, PP_FOREGROUNDCOLORINDEX, SYSCLR_OUTPUTTEXT);
        r.background =
            LookUpColor(hwnd, PP_BACKGROUNDCOLOR, PP_BACKGROUNDCOLORINDEX, SYSCLR_BACKGROUND);
        r.border = LookUpColor(hwnd, PP_BORDERCOLOR, PP_BORDERCOLORINDEX, SYSCLR_BUTTONDARK);
        return;
    }
    // Ids up to this one are colours. Highlight and disabled colours match no branch below and
    // only cause a repaint.
    if (id > PP_BORDERCOLORINDEX)
        return; // fonts and the rest: the text window inherits them itself
    if (id == PP_FOREGROUNDCOLOR || id == PP_FOREGROUNDCOLORINDEX) {
        r.foreground =
            LookUpColor(hwnd, PP_FOREGROUNDCOLOR, PP_FOREGROUNDCOLORINDEX, SYSCLR_OUTPUTTEXT);
        Text_GiveColor(r, PP_FOREGROUNDCOLOR, r.foreground);
    } else if (id == PP_BACKGROUNDCOLOR || id == PP_BACKGROUNDCOLORINDEX) {
        r.background =
            LookUpColor(hwnd, PP_BACKGROUNDCOLOR, PP_BACKGROUNDCOLORINDEX, SYSCLR_BACKGROUND);
        Text_GiveColor(r, PP_BACKGROUNDCOLOR, r.background);
    } else if (id == PP_BORDERCOLOR || id == PP_BORDERCOLORINDEX) {
        r.border = LookUpColor(hwnd, PP_BORDERCOLOR, PP_BORDERCOLORINDEX, SYSCLR_BUTTONDARK);
    }
    Text_SetEdges(r);
    WinInvalidateRect(hwnd, nullptr, FALSE);
}

void Text_Destroy(HWND hwnd) {
    TextRecord* r = RecordOf<TextRecord>(hwnd);
    if (!r)
        return;
    // The word is cleared first, so a message sent here while the text window is destroyed finds
    // no record.
    WinSetWindowPtr(hwnd, kRecordWord, nullptr);
    WinDestroyWindow(r->textWindow);
    delete r;
}

MRESULT EXPENTRY TextWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_CREATE)
        return Text_Create(hwnd, mp1, static_cast<const CREATESTRUCT*>(mp2));
    TextRecord* r = RecordOf<TextRecord>(hwnd);
    if (!r)
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    switch (msg) {
    case WM_SIZE: {
        RECTL rect;
        WinQueryWindowRect(hwnd, &rect);
        Text_Layout(*r, rect);
        return nullptr;
    }
    // The text lives in the child, so setting or querying the 3DT's text really acts on the text
    // window.
    case WM_SETWINDOWPARAMS:
    case WM_QUERYWINDOWPARAMS: return WinSendMsg(r->textWindow, msg, mp1, mp2);
    case WM_CONTROL: return WinSendMsg(r->owner, msg, mp1, mp2);
    case WM_PAINT: Text_Paint(hwnd, *r); return nullptr;
    case WM_PRESPARAMCHANGED: Text_PresParamChanged(hwnd, *r, LONGFROMMP(mp1)); return nullptr;
    case WM_HITTEST: return Result(HT_TRANSPARENT);
    case WM_ERASEBACKGROUND: return Result(TRUE);
    case WM_DESTROY: Text_Destroy(hwnd); return nullptr;
    default: return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

} // namespace

BOOL Register3DControls(HAB hab) {
    // The second class is registered even when the first fails.
    BOOL frame = WinRegisterClass(hab, WC_3DFRAME, FrameWndProc, kClassStyle, kWindowBytes);
    BOOL text = WinRegisterClass(hab, WC_3DTEXT, TextWndProc, kClassStyle, kWindowBytes);
    return frame && text ? TRUE : FALSE;
}
