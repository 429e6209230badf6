// Entry fields with a context menu: Cut, Copy, Paste, Delete and Select All
// on the context-menu click, enabled by the field's selection, its text
// and the clipboard. Editable fields use menu 1198, read-only ones 1298
// (only Copy and Select All).
#pragma once

#include "platform/pm/pmdef.h"

// Subclass the entry field `id` of the dialog; its previous procedure is
// kept in its QWL_USER word. FALSE when the dialog has no such window.
BOOL AttachEditFieldMenu(HWND dialog, ULONG id);
BOOL AttachReadOnlyFieldMenu(HWND dialog, ULONG id);
