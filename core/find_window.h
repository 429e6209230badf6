// The search of the top-level windows (this process's and, through the
// layer, this user's other processes' on the display) by the class of their
// client: the single-instance check, and raising or closing the search window.
#pragma once

#include "platform/pm/pmdef.h"

// Returns 1 when a top-level window whose client has the wanted class (the
// own class when wanted is null: a self-search) was found, else 0. Each one
// found gets the focus and, before that: a self-search beeps and tells the
// user that another instance runs; else closeFlag 1 sends it WM_CLOSE, and
// closeFlag 0 shows it and beeps.
BOOL FindWindowByClass(PCSZ wantedClass, PCSZ ownClass, BOOL closeFlag);
