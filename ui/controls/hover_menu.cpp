// Hover menus: the pointer alone selects. Each instance subclasses a menu
// and its submenus with its own procedure; a mouse move over an item other
// than the one it selected last selects that item and, down through the
// submenus it opens, each first item. The id selected last outlives the
// menu's openings and closings.
#include "ui/controls/hover_menu.h"

#include "platform/pm/menu.h"
#include "platform/pm/pmwin.h"
#include "ui/controls/pointing_hand.h"

namespace {

// Deeper than any menu of the program; guards against a menu that holds
// itself.
constexpr int kMaxDepth = 16;

struct HoverInstance {
    PFNWP proc{nullptr};     // this instance's hover procedure
    bool pointingHand{true}; // WM_CONTROLPOINTER: the pointing hand
    PFNWP previous{nullptr}; // the menus' procedure before; set while on
    HWND menu{NULLHANDLE};   // the menu switched on for
    USHORT lastSelected{static_cast<USHORT>(MIT_NONE)};
};

MRESULT EXPENTRY MainHoverProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT EXPENTRY SearchHoverProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT EXPENTRY FieldHoverProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

HoverInstance g_main{MainHoverProc, true};
HoverInstance g_search{SearchHoverProc, true};
HoverInstance g_field{FieldHoverProc, false};

// On while the menu it was switched on for lives: a menu destroyed without
// being switched off does not keep the instance from the next one.
bool IsOn(const HoverInstance& in) {
    return in.previous && WinIsWindow(NULLHANDLE, in.menu);
}

// The procedure after ours; the menu class's own when the instance was
// switched off under a subclass stacked on ours.
PFNWP Previous(const HoverInstance& in) {
    return in.previous ? in.previous : MenuWndProc;
}

HWND SubmenuAt(HWND menu, SHORT position) {
    USHORT id = SHORT1FROMMR(WinSendMsg(menu, MM_ITEMIDFROMPOSITION, MPFROMSHORT(position), 0));
    if (static_cast<SHORT>(id) == MIT_ERROR)
        return NULLHANDLE;
    MENUITEM item;
    if (!LONGFROMMR(WinSendMsg(menu, MM_QUERYITEM, MPFROM2SHORT(id, FALSE), &item)))
        return NULLHANDLE;
    return (item.afStyle & MIS_SUBMENU) ? item.hwndSubMenu : NULLHANDLE;
}

// Subclasses the menu and every submenu below it; returns the menu's
// procedure before.
PFNWP SubclassTree(HWND menu, PFNWP proc, int depth) {
    PFNWP before = WinSubclassWindow(menu, proc);
    if (!before || before == proc || depth >= kMaxDepth)
        return before;
    SHORT count = static_cast<SHORT>(SHORT1FROMMR(WinSendMsg(menu, MM_QUERYITEMCOUNT, 0, 0)));
    for (SHORT position = 0; position < count; ++position)
        if (HWND sub = SubmenuAt(menu, position))
            SubclassTree(sub, proc, depth + 1);
    return before;
}

// Gives every menu of the tree that still runs our procedure the previous
// one back.
void RestoreTree(HWND menu, PFNWP proc, PFNWP previous, int depth) {
    if (depth > kMaxDepth || !WinIsWindow(NULLHANDLE, menu))
        return;
    if (reinterpret_cast<PFNWP>(WinQueryWindowPtr(menu, QWP_PFNWP)) == proc)
        WinSubclassWindow(menu, previous);
    SHORT count = static_cast<SHORT>(SHORT1FROMMR(WinSendMsg(menu, MM_QUERYITEMCOUNT, 0, 0)));
    for (SHORT position = 0; position < count; ++position)
        if (HWND sub = SubmenuAt(menu, position))
            RestoreTree(sub, proc, previous, depth + 1);
}

void SwitchOn(HoverInstance& in, HWND menu) {
    if (IsOn(in))
        return; // one menu per instance
    PFNWP before = SubclassTree(menu, in.proc, 0);
    if (!before || before == in.proc)
        return;
    in.previous = before;
    in.menu = menu;
    PointingHand();
}

void SwitchOff(HoverInstance& in) {
    if (!in.previous)
        return;
    RestoreTree(in.menu, in.proc, in.previous, 0);
    in.previous = nullptr;
    in.menu = NULLHANDLE;
}

void SelectItem(HWND menu, USHORT id) {
    WinSendMsg(menu, MM_SELECTITEM, MPFROM2SHORT(id, FALSE), MPFROM2SHORT(0, FALSE));
}

// The item's submenus open one below the other, each with its first item
// selected.
void SelectFirstItemsBelow(const MENUITEM& item) {
    HWND sub = (item.afStyle & MIS_SUBMENU) ? item.hwndSubMenu : NULLHANDLE;
    for (int depth = 0; sub && depth < kMaxDepth; ++depth) {
        USHORT first = SHORT1FROMMR(WinSendMsg(sub, MM_ITEMIDFROMPOSITION, MPFROMSHORT(0), 0));
        if (static_cast<SHORT>(first) == MIT_ERROR)
            return;
        SelectItem(sub, first);
        MENUITEM child;
        if (!LONGFROMMR(WinSendMsg(sub, MM_QUERYITEM, MPFROM2SHORT(first, FALSE), &child)))
            return;
        sub = (child.afStyle & MIS_SUBMENU) ? child.hwndSubMenu : NULLHANDLE;
    }
}

bool Inside(const RECTL& r, LONG x, LONG y) {
    return x >= r.xLeft && x < r.xRight && y >= r.yBottom && y < r.yTop;
}

// TRUE when the move selected an item and is used up.
bool HoverMouseMove(HoverInstance& in, HWND menu, LONG x, LONG y) {
    SHORT count = static_cast<SHORT>(SHORT1FROMMR(WinSendMsg(menu, MM_QUERYITEMCOUNT, 0, 0)));
    for (SHORT position = 0; position < count; ++position) {
        USHORT id = SHORT1FROMMR(WinSendMsg(menu, MM_ITEMIDFROMPOSITION, MPFROMSHORT(position), 0));
        if (static_cast<SHORT>(id) == MIT_ERROR)
            continue;
        RECTL rect;
        if (!LONGFROMMR(WinSendMsg(menu, MM_QUERYITEMRECT, MPFROM2SHORT(id, FALSE), &rect)) ||
            !Inside(rect, x, y))
            continue;
        MENUITEM item;
        if (!LONGFROMMR(WinSendMsg(menu, MM_QUERYITEM, MPFROM2SHORT(id, FALSE), &item)))
            continue;
        // Separators share id 0 and are nothing to select.
        if ((item.afStyle & MIS_SEPARATOR) || item.id == in.lastSelected)
            continue;
        SelectItem(menu, item.id);
        SelectFirstItemsBelow(item);
        in.lastSelected = item.id;
        return true;
    }
    return false;
}

MRESULT HoverProc(HoverInstance& in, HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_CONTROLPOINTER:
        if (in.pointingHand)
            if (HPOINTER hand = PointingHand())
                return MRFROMLONG(hand);
        break;
    case WM_MOUSEMOVE:
        if (HoverMouseMove(in, hwnd, static_cast<SHORT>(SHORT1FROMMP(mp1)),
                           static_cast<SHORT>(SHORT2FROMMP(mp1))))
            return MRFROMLONG(0);
        break;
    default: break;
    }
    return Previous(in)(hwnd, msg, mp1, mp2);
}

MRESULT EXPENTRY MainHoverProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    return HoverProc(g_main, hwnd, msg, mp1, mp2);
}

MRESULT EXPENTRY SearchHoverProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    return HoverProc(g_search, hwnd, msg, mp1, mp2);
}

MRESULT EXPENTRY FieldHoverProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    return HoverProc(g_field, hwnd, msg, mp1, mp2);
}

} // namespace

void AUTOMENUON(HWND menu) {
    SwitchOn(g_main, menu);
}

HWND AUTOMENUOFF(HWND menu) {
    SwitchOff(g_main);
    return menu;
}

void AUTOMENU1ON(HWND menu) {
    SwitchOn(g_search, menu);
}

HWND AUTOMENU1OFF(HWND menu) {
    SwitchOff(g_search);
    return menu;
}

void FieldMenuHoverOn(HWND menu) {
    SwitchOn(g_field, menu);
}

void FieldMenuHoverOff(HWND menu) {
    if (g_field.menu == menu)
        SwitchOff(g_field);
}

HWND FieldMenuHoverMenu() {
    return IsOn(g_field) ? g_field.menu : NULLHANDLE;
}
