// "~Item Info ": the tag editor for the selected playlist entry, and the
// entry following what the editor did to its file.
#pragma once

#include "platform/pm/pmdef.h"

// FALSE (nothing done, the caller refuses) when no file exists at the
// selected entry's path; else runs the tag editor over the main frame and
// removes the entry of a deleted file, or gives the entry of an applied
// tag the file's (new) path and name.
BOOL ShowItemInfo(HWND client);
