// Window positions kept in the system user profile (HINI_USERPROFILE of
// platform/shell) under an application and a key: WinStoreWindowPos and
// WinRestoreWindowPos of a frame.
#pragma once

#include "platform/pm/pmdef.h"

// Stores the frame's position, size and minimized or maximized state.
BOOL WinStoreWindowPos(PCSZ app, PCSZ key, HWND frame);
// Gives the frame the stored position and size (and maximizes it when it
// was stored maximized; a minimized one comes back as it was before),
// moved onto the screen when the screen has shrunk since; the frame is not
// shown. FALSE, and nothing changes, when nothing valid is stored.
BOOL WinRestoreWindowPos(PCSZ app, PCSZ key, HWND frame);
