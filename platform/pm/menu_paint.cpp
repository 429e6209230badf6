// Layout and painting of menu windows: pop-ups stack their items with room
// for check marks and submenu arrows; menu bars set them in a row. Colours
// come from the menu presentation parameters, grey with red disabled text
// unless a window asks otherwise.
#include "platform/pm/fonts.h"
#include "platform/pm/menu_internal.h"
#include "platform/pm/pmbitmap.h"
#include "platform/pm/pmgpi.h"
#include "platform/pm/texts.h"

#include <QFontMetrics>

#include <algorithm>

namespace {

// Kept free on all four sides of a pop-up, so the one-pixel edge that PaintMenu draws last does
// not cut into an item. Menu bars have no such border.
constexpr LONG kBorder = 2;
constexpr LONG kCheckArea = 16; // left of a pop-up item's text
constexpr LONG kArrowArea = 16; // right of it
constexpr LONG kBarPadding = 8; // each side of a bar item's text
constexpr LONG kSeparatorHeight = 6;
constexpr LONG kTabGap = 16; // between a text and the part after its tab

// The text as shown: without the mnemonic mark, split at the first tab.
void SplitText(const std::string& text, QString& left, QString& right) {
    std::string shown;
    // A "~" in the last place marks no letter and stays. "~Open\tF3" gives left "Open" and right
    // "F3".
    for (std::size_t i = 0; i < text.size(); ++i)
        if (text[i] != '~' || i + 1 == text.size())
            shown += text[i];
    std::size_t tab = shown.find('\t');
    left = TextToQString(shown.substr(0, tab));
    right = tab == std::string::npos ? QString() : TextToQString(shown.substr(tab + 1));
}

constexpr LONG kBitmapPadding = 2; // around a bitmap item's picture

// The size of a bitmap item's picture; a square of the row for none.
void BitmapSize(const MENUITEM& mi, LONG rowHeight, LONG& cx, LONG& cy) {
    BITMAPINFOHEADER info;
    // An item without a handle, or whose handle cannot be queried, still gets a size, so layout
    // and painting need no special case: a row of 20 gives a 16 by 16 square.
    if (mi.hItem && GpiQueryBitmapParameters(mi.hItem, &info)) {
        cx = info.cx;
        cy = info.cy;
        return;
    }
    cx = cy = rowHeight - 2 * kBitmapPadding;
}

// Used for pop-ups only; in a bar every item has the bar's height. A tall picture stretches its
// own row: 30 high in a row of 20 gives 34.
LONG RowHeightOf(const MenuItemRecord& r, LONG rowHeight) {
    if (r.item.afStyle & MIS_SEPARATOR)
        return kSeparatorHeight;
    if (r.item.afStyle & MIS_BITMAP) {
        LONG cx = 0, cy = 0;
        BitmapSize(r.item, rowHeight, cx, cy);
        return std::max(rowHeight, cy + 2 * kBitmapPadding);
    }
    return rowHeight;
}

// The width without the margins of text items, which LayOutMenu adds. A picture's padding is
// already in it.
LONG ItemWidth(const MenuItemRecord& r, const QFontMetrics& fm, LONG rowHeight) {
    if (r.item.afStyle & MIS_SEPARATOR)
        return 0;
    if (r.item.afStyle & MIS_BITMAP) {
        LONG cx = 0, cy = 0;
        BitmapSize(r.item, rowHeight, cx, cy);
        return cx + 2 * kBitmapPadding;
    }
    QString left, right;
    SplitText(r.text, left, right);
    LONG width = fm.horizontalAdvance(left);
    // Measures the two parts as DrawItem places them, at opposite ends of one column: parts 40 and
    // 30 wide need 40 + 16 + 30 = 86.
    if (!right.isEmpty())
        width += kTabGap + fm.horizontalAdvance(right);
    return width;
}

struct Colors {
    LONG foreground, background, hiliteForeground, hiliteBackground, disabledForeground,
        disabledBackground;
};

Colors ColorsOf(HWND hwnd) {
    Colors c;
    c.foreground = WindowColor(hwnd, PP_MENUFOREGROUNDCOLOR, 0x000000);
    c.background = WindowColor(hwnd, PP_MENUBACKGROUNDCOLOR, 0xCCCCCC);
    c.hiliteForeground = WindowColor(hwnd, PP_MENUHILITEFGNDCOLOR, 0xFFFFFF);
    c.hiliteBackground = WindowColor(hwnd, PP_MENUHILITEBGNDCOLOR, 0x808080);
    c.disabledForeground = WindowColor(hwnd, PP_MENUDISABLEDFGNDCOLOR, 0xFF0000);
    // Falls back to the background found above, so a window that sets only its menu background
    // gets it behind disabled items too. This line must therefore follow that one.
    c.disabledBackground = WindowColor(hwnd, PP_MENUDISABLEDBGNDCOLOR, c.background);
    return c;
}

void Line(HPS hps, LONG x1, LONG y1, LONG x2, LONG y2, LONG color) {
    GpiSetColor(hps, color);
    POINTL a{x1, y1};
    POINTL b{x2, y2};
    GpiMove(hps, &a);
    GpiLine(hps, &b);
}

// A check mark in the square left of the text, centred on the row.
void DrawCheck(HPS hps, const RECTL& r, LONG color) {
    LONG cy = (r.yBottom + r.yTop) / 2;
    LONG x = r.xLeft + 4;
    // Two strokes, drawn twice one pixel apart for thickness. They end 13 pixels from the row's
    // left edge, inside kCheckArea.
    for (LONG t = 0; t < 2; ++t) {
        Line(hps, x, cy + t, x + 3, cy - 3 + t, color);
        Line(hps, x + 3, cy - 3 + t, x + 9, cy + 3 + t, color);
    }
}

// A right-pointing triangle at the right end of the row.
void DrawArrow(HPS hps, const RECTL& r, LONG color) {
    LONG cy = (r.yBottom + r.yTop) / 2;
    LONG x = r.xRight - kArrowArea + 5;
    // Five upright lines, each two pixels shorter than the last: 9 pixels at the left down to 1 at
    // the tip.
    for (LONG i = 0; i < 5; ++i)
        Line(hps, x + i, cy - 4 + i, x + i, cy + 4 - i, color);
}

void DrawItem(HPS hps, const MenuItemRecord& r, const RECTL& rect, bool bar, const Colors& c) {
    const MENUITEM& mi = r.item;
    if (mi.afStyle & MIS_SEPARATOR) {
        WinFillRect(hps, &rect, c.background);
        LONG y = (rect.yBottom + rect.yTop) / 2;
        // y grows upwards, so the white line at y - 1 lies just below the grey one and the pair
        // looks engraved.
        Line(hps, rect.xLeft + 2, y, rect.xRight - 3, y, 0x808080);
        Line(hps, rect.xLeft + 2, y - 1, rect.xRight - 3, y - 1, 0xFFFFFF);
        return;
    }
    bool disabled = mi.afAttribute & MIA_DISABLED;
    bool hilited = mi.afAttribute & MIA_HILITED;
    // The two choices rank the states differently. A highlighted disabled item takes the highlight
    // background but keeps the disabled text colour, so it shows both states.
    LONG background = hilited ? c.hiliteBackground : disabled ? c.disabledBackground : c.background;
    LONG foreground = disabled ? c.disabledForeground : hilited ? c.hiliteForeground : c.foreground;
    WinFillRect(hps, &rect, background);
    if (mi.afAttribute & MIA_FRAMED) {
        GpiSetColor(hps, foreground);
        POINTL a{rect.xLeft, rect.yBottom};
        // The rectangle's right and top edges lie outside it while a box includes its corners,
        // hence the - 1.
        POINTL b{rect.xRight - 1, rect.yTop - 1};
        GpiMove(hps, &a);
        GpiBox(hps, DRO_OUTLINE, &b, 0, 0);
    }
    // Only this copy is narrowed. The check mark and arrow take the full row, since they measure
    // from its edges.
    RECTL text = rect;
    if (bar) {
        text.xLeft += kBarPadding;
        text.xRight -= kBarPadding;
    } else {
        text.xLeft += kCheckArea;
        text.xRight -= kArrowArea;
        if (mi.afAttribute & MIA_CHECKED)
            DrawCheck(hps, rect, foreground);
        if (mi.afStyle & MIS_SUBMENU)
            DrawArrow(hps, rect, foreground);
    }
    if (mi.afStyle & MIS_BITMAP) {
        // The picture centred in its cell (bars) or in the text column.
        LONG cx = 0, cy = 0;
        // The row's height stands in for the rowHeight used in layout. For an item without a
        // picture both give the same square, since such a row is not stretched.
        BitmapSize(mi, rect.yTop - rect.yBottom, cx, cy);
        LONG left = bar ? rect.xLeft : text.xLeft;
        // In a pop-up the width is the picture plus its padding, so centring puts it 2 pixels into
        // the text column, in line with the texts rather than in the middle of the menu.
        LONG width = bar ? rect.xRight - rect.xLeft : cx + 2 * kBitmapPadding;
        POINTL at{left + (width - cx) / 2, rect.yBottom + (rect.yTop - rect.yBottom - cy) / 2};
        WinDrawBitmap(hps, mi.hItem, nullptr, &at, foreground, background,
                      disabled ? DBM_HALFTONE : DBM_NORMAL);
        return;
    }
    // Splits the raw text instead of calling SplitText, because DT_MNEMONIC needs the "~" to find
    // the letter to underline.
    std::string left = r.text;
    std::string right;
    if (std::size_t tab = left.find('\t'); tab != std::string::npos) {
        right = left.substr(tab + 1);
        left.resize(tab);
    }
    WinDrawText(hps, -1, left.c_str(), &text, foreground, background, DT_VCENTER | DT_MNEMONIC);
    if (!right.empty())
        WinDrawText(hps, -1, right.c_str(), &text, foreground, background, DT_VCENTER | DT_RIGHT);
}

} // namespace

bool IsMenuBar(HWND hwnd) {
    return (WinQueryWindowULong(hwnd, QWL_STYLE) & MS_ACTIONBAR) != 0;
}

MenuLayout LayOutMenu(HWND hwnd, const Menu& menu) {
    QFontMetrics fm(WindowFont(hwnd));
    LONG rowHeight = fm.height() + 4;
    MenuLayout out;
    // One rectangle per item at the same index; PaintMenu relies on this.
    out.rects.resize(menu.items.size());
    if (IsMenuBar(hwnd)) {
        RECTL window;
        WinQueryWindowRect(hwnd, &window);
        out.cx = window.xRight;
        // A bar whose window has no height yet reports the height it would like.
        out.cy = window.yTop > 0 ? window.yTop : rowHeight + 2;
        // Items from the left; from a button separator on, at the right end.
        std::size_t split = menu.items.size();
        for (std::size_t i = 0; i < menu.items.size(); ++i)
            if (menu.items[i].item.afStyle & MIS_BUTTONSEPARATOR) {
                // The first such separator starts the right-hand group and belongs to it. Without
                // one, split stays at the item count and the second loop below does nothing.
                split = i;
                break;
            }
        auto width = [&](std::size_t i) {
            const MenuItemRecord& r = menu.items[i];
            if (r.item.afStyle & MIS_SEPARATOR)
                return LONG{kSeparatorHeight};
            // Adds the margins that DrawItem takes off again: a text 40 wide gets a cell of 56.
            return ItemWidth(r, fm, out.cy) + ((r.item.afStyle & MIS_BITMAP) ? 0 : 2 * kBarPadding);
        };
        LONG x = 0;
        for (std::size_t i = 0; i < split; ++i) {
            LONG w = width(i);
            out.rects[i] = RECTL{x, 0, x + w, out.cy};
            x += w;
        }
        LONG right = out.cx;
        // Runs from the last item back to split, so the group keeps its order while filling from
        // the right edge. In a bar 400 wide, last widths 30 and 50 give 320 to 350 and 350 to 400.
        for (std::size_t i = menu.items.size(); i-- > split;) {
            LONG w = width(i);
            out.rects[i] = RECTL{right - w, 0, right, out.cy};
            right -= w;
        }
        return out;
    }
    LONG textWidth = 0;
    LONG height = 0;
    for (const MenuItemRecord& r : menu.items) {
        // The widest item sets one text column for the whole menu, which lines up the parts after
        // the tabs.
        textWidth = std::max(textWidth, ItemWidth(r, fm, rowHeight));
        height += RowHeightOf(r, rowHeight);
    }
    // DrawItem must take off the same areas. With a text width of 86, cx is 122, the rows run from
    // 2 to 120 and the text from 18 to 104, again 86.
    out.cx = 2 * kBorder + kCheckArea + textWidth + kArrowArea;
    out.cy = 2 * kBorder + height;
    // The first item goes on top, so rows are handed out downwards from the upper border. Heights
    // 20 and 6 give cy 30 and rows 8 to 28 and 2 to 8.
    LONG top = out.cy - kBorder;
    for (std::size_t i = 0; i < menu.items.size(); ++i) {
        LONG h = RowHeightOf(menu.items[i], rowHeight);
        out.rects[i] = RECTL{kBorder, top - h, out.cx - kBorder, top};
        top -= h;
    }
    return out;
}

void PaintMenu(HWND hwnd, const Menu& menu) {
    HPS hps = WinBeginPaint(hwnd, NULLHANDLE, nullptr);
    if (!hps)
        return;
    // Switches the presentation space to RGB values. It must come before any drawing, as the
    // colours here are RGB numbers and not table indexes.
    GpiCreateLogColorTable(hps, 0, LCOLF_RGB, 0, 0, nullptr);
    Colors c = ColorsOf(hwnd);
    RECTL window;
    WinQueryWindowRect(hwnd, &window);
    // Covers what no item paints: a pop-up's border and the free stretch of a bar.
    WinFillRect(hps, &window, c.background);
    bool bar = IsMenuBar(hwnd);
    MenuLayout layout = LayOutMenu(hwnd, menu);
    for (std::size_t i = 0; i < menu.items.size(); ++i)
        DrawItem(hps, menu.items[i], layout.rects[i], bar, c);
    if (!bar && window.xRight > 1 && window.yTop > 1) {
        // A raised border: light on the top and left, dark on the bottom and right.
        LONG r = window.xRight - 1, t = window.yTop - 1;
        // The dark lines come after the light ones, so the corners they share, upper right and
        // lower left, end up dark.
        Line(hps, 0, 0, 0, t, 0xFFFFFF);
        Line(hps, 0, t, r, t, 0xFFFFFF);
        Line(hps, r, t, r, 0, 0x404040);
        Line(hps, r, 0, 0, 0, 0x404040);
    }
    WinEndPaint(hps);
}
