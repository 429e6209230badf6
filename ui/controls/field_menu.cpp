// The entry-field context menus. One menu window per kind, loaded the first
// time a field of that kind asks and kept for the run; each opening is a
// hover menu (the field-menu instance) from WM_INITMENU to WM_MENUEND.
#include "ui/controls/field_menu.h"

#include "platform/pm/clipboard.h"
#include "platform/pm/fields.h"
#include "platform/pm/menu.h"
#include "platform/pm/pmwin.h"
#include "platform/pm/presparams.h"
#include "resources/mp3dlg.h"
#include "ui/controls/hover_menu.h"
#include "ui/controls/pointing_hand.h"

namespace {

// Select All covers any text a field can hold.
constexpr USHORT kSelectAllLast = 32000;

constexpr ULONG kMenuGrey = 0xCCCCCC;
constexpr ULONG kDisabledRed = 0xFF0000;

struct FieldKind {
    ULONG menuId;
    USHORT cut, copy, paste, clear, selectAll;
    bool editable;
    PFNWP proc;
    HWND menu{NULLHANDLE};
};

MRESULT EXPENTRY EditFieldProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT EXPENTRY ReadOnlyFieldProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

FieldKind g_edit{ID_EDIT_FIELD_MENU, IDM_EDIT_CUT,        IDM_EDIT_COPY, IDM_EDIT_PASTE,
                 IDM_EDIT_DELETE,    IDM_EDIT_SELECT_ALL, true,          EditFieldProc};
FieldKind g_readOnly{ID_READONLY_FIELD_MENU,
                     IDM_READONLY_CUT,
                     IDM_READONLY_COPY,
                     IDM_READONLY_PASTE,
                     IDM_READONLY_DELETE,
                     IDM_READONLY_SELECT_ALL,
                     false,
                     ReadOnlyFieldProc};

bool IsFieldProc(PFNWP proc) {
    return proc == EditFieldProc || proc == ReadOnlyFieldProc;
}

PFNWP Previous(HWND field) {
    auto proc = reinterpret_cast<PFNWP>(WinQueryWindowPtr(field, QWL_USER));
    return proc ? proc : EntryFieldWndProc;
}

// Paste is offered when the clipboard holds text, or when it cannot be
// asked. The clipboard is opened only for the question.
bool ClipboardOffersText(HWND field) {
    HAB hab = WinQueryAnchorBlock(field);
    if (!WinOpenClipbrd(hab))
        return true;
    ULONG info = 0;
    bool text = WinQueryClipbrdFmtInfo(hab, CF_TEXT, &info) != FALSE;
    WinCloseClipbrd(hab);
    return text;
}

void EnableItem(HWND menu, USHORT id, bool enabled) {
    WinSendMsg(menu, MM_SETITEMATTR, MPFROM2SHORT(id, FALSE),
               MPFROM2SHORT(MIA_DISABLED, enabled ? 0 : MIA_DISABLED));
}

void SetItemStates(const FieldKind& kind, HWND field, HWND menu) {
    MRESULT sel = WinSendMsg(field, EM_QUERYSEL, 0, 0);
    bool selection = SHORT1FROMMR(sel) != SHORT2FROMMR(sel);
    bool text = WinQueryWindowTextLength(field) > 0;
    EnableItem(menu, kind.cut, kind.editable && selection);
    EnableItem(menu, kind.copy, selection);
    EnableItem(menu, kind.paste, kind.editable && ClipboardOffersText(field));
    EnableItem(menu, kind.clear, kind.editable && selection);
    EnableItem(menu, kind.selectAll, text);
}

void SetMenuColour(HWND menu, ULONG id, ULONG rgb) {
    WinSetPresParam(menu, id, sizeof rgb, &rgb);
}

// Opens the kind's menu at the pointer, "Select ~All" under it.
void ShowFieldMenu(FieldKind& kind, HWND field, LONG x, LONG y) {
    if (!WinIsWindow(NULLHANDLE, kind.menu)) {
        kind.menu = WinLoadMenu(HWND_OBJECT, NULLHANDLE, kind.menuId);
        if (!kind.menu)
            return;
        WinSetOwner(kind.menu, field);
    }
    // A menu whose end never reached its field (the field went first)
    // must not keep the instance from this one.
    HWND hovering = FieldMenuHoverMenu();
    if (hovering && hovering != kind.menu)
        FieldMenuHoverOff(hovering);
    if (!FieldMenuHoverMenu())
        FieldMenuHoverOn(kind.menu);
    SetMenuColour(kind.menu, PP_MENUBACKGROUNDCOLOR, kMenuGrey);
    SetMenuColour(kind.menu, PP_MENUDISABLEDBGNDCOLOR, kMenuGrey);
    SetMenuColour(kind.menu, PP_MENUDISABLEDFGNDCOLOR, kDisabledRed);
    WinPopupMenu(field, field, kind.menu, x, y, kind.selectAll,
                 PU_POSITIONONITEM | PU_HCONSTRAIN | PU_VCONSTRAIN | PU_MOUSEBUTTON1 | PU_KEYBOARD);
}

void RunCommand(const FieldKind& kind, HWND field, USHORT id) {
    if (id == kind.cut)
        WinSendMsg(field, EM_CUT, 0, 0);
    else if (id == kind.copy)
        WinSendMsg(field, EM_COPY, 0, 0);
    else if (id == kind.paste)
        WinSendMsg(field, EM_PASTE, 0, 0);
    else if (id == kind.clear)
        WinSendMsg(field, EM_CLEAR, 0, 0);
    else if (id == kind.selectAll)
        WinSendMsg(field, EM_SETSEL, MPFROM2SHORT(0, kSelectAllLast), 0);
}

MRESULT FieldProc(FieldKind& kind, HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_COMMAND: RunCommand(kind, hwnd, SHORT1FROMMP(mp1)); break;
    case WM_INITMENU:
        if (HWNDFROMMP(mp2) == kind.menu)
            SetItemStates(kind, hwnd, kind.menu);
        break;
    case WM_MENUEND: FieldMenuHoverOff(HWNDFROMMP(mp2)); break;
    case WM_CONTROLPOINTER:
        if (HPOINTER hand = PointingHand())
            return MRFROMLONG(hand);
        return mp2;
    case WM_BUTTON2DOWN: WinSetFocus(HWND_DESKTOP, hwnd); break;
    case WM_CONTEXTMENU:
        ShowFieldMenu(kind, hwnd, static_cast<SHORT>(SHORT1FROMMP(mp1)),
                      static_cast<SHORT>(SHORT2FROMMP(mp1)));
        return MRFROMLONG(TRUE);
    default: break;
    }
    return Previous(hwnd)(hwnd, msg, mp1, mp2);
}

MRESULT EXPENTRY EditFieldProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    return FieldProc(g_edit, hwnd, msg, mp1, mp2);
}

MRESULT EXPENTRY ReadOnlyFieldProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    return FieldProc(g_readOnly, hwnd, msg, mp1, mp2);
}

BOOL AttachFieldMenu(const FieldKind& kind, HWND dialog, ULONG id) {
    HWND field = WinWindowFromID(dialog, id);
    if (!field)
        return FALSE;
    PFNWP before = WinSubclassWindow(field, kind.proc);
    if (!before)
        return FALSE;
    // A field attached again keeps the procedure it had before the first
    // attachment: ours never becomes its own previous.
    if (!IsFieldProc(before))
        WinSetWindowPtr(field, QWL_USER, reinterpret_cast<PVOID>(before));
    PointingHand();
    return TRUE;
}

} // namespace

BOOL AttachEditFieldMenu(HWND dialog, ULONG id) {
    return AttachFieldMenu(g_edit, dialog, id);
}

BOOL AttachReadOnlyFieldMenu(HWND dialog, ULONG id) {
    return AttachFieldMenu(g_readOnly, dialog, id);
}
