// The main window's two subclasses: the frame keeps a minimum tracking size
// that shows the whole bar; the playlist shows the wait or hand pointer and
// plays an MP3 file dropped on it from a file manager.
#pragma once

#include "platform/pm/pmdef.h"

// Subclass the frame; its previous procedure goes into its QWL_USER word.
void SubclassMainFrame(HWND frame);
// Subclass the playlist; its previous procedure goes into its QWL_USER word.
void SubclassPlaylist(HWND list);

// The smallest frame height the user can drag to for a bar of barHeight.
LONG MinimumFrameHeight(LONG barHeight, LONG sizeBorderWidth);
