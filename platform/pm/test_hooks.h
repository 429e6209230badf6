// What the layer reports to a test desktop when one is linked in. The test
// desktop's library sets the table as it starts (at its static
// initialisation); the program never links that library, so the table stays
// empty there and each report is one test of a null pointer.
#pragma once

#include "platform/pm/pmdef.h"

struct PmTestHooks {
    // A menu posted WM_COMMAND, WM_SYSCOMMAND or WM_HELP for item id to its
    // owner; pointer: chosen with the mouse.
    void (*menuCommandPosted)(HWND owner, ULONG msg, USHORT id, bool pointer){nullptr};
};

// Installs the table (it must outlive every later call); null removes it.
void PmSetTestHooks(const PmTestHooks* hooks);
// The table installed, or null when no test desktop is linked in.
const PmTestHooks* PmTestHooksInstalled();
