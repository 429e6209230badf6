// Menu check marks through MM_QUERYITEMATTR and MM_SETITEMATTR.
#include "core/menu_check.h"

#include "platform/pm/menu.h"
#include "platform/pm/pmwin.h"

// Turns a menu item's own check-mark bit into a plain 1 or 0, and back.
BOOL IsMenuItemChecked(HWND menu, USHORT id) {
    ULONG attributes = LONGFROMMR(
        WinSendMsg(menu, MM_QUERYITEMATTR, MPFROM2SHORT(id, TRUE), MPFROMSHORT(MIA_CHECKED)));
    return (attributes & MIA_CHECKED) ? 1 : 0;
}

void SetMenuItemChecked(HWND menu, USHORT id, BOOL checked) {
    // The first short is the mask, so other attributes of the item stay as they are.
    WinSendMsg(menu, MM_SETITEMATTR, MPFROM2SHORT(id, TRUE),
               MPFROM2SHORT(MIA_CHECKED, checked ? MIA_CHECKED : 0));
}
