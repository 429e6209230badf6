// EnsureDirectory on DosCreateDir and the shell's folder settings.
#include "core/ensure_directory.h"

#include "core/message_box.h"
#include "core/path_helpers.h"
#include "core/text_helpers.h"
#include "platform/dos/files.h"
#include "platform/shell/objects.h"

#include <cstdio>

// Makes a missing directory from a copy of the path without its trailing backslashes, and shows a
// message box when that fails.
BOOL EnsureDirectory(PCSZ path) {
    char work[261];
    CopyText(work, path);
    StripTrailingBackslashes(work);
    if (PathExists(work))
        return 1;
    if (DosCreateDir(work, nullptr) != NO_ERROR) {
        char message[300];
        std::snprintf(message, sizeof message, "%c%s%c directory was not created.", '"', work, '"');
        ShowMessageBox(HWND_DESKTOP, message, ERROR_CAPTION, MessageBoxKind::Error);
        return 0;
    }
    // Reached only for a directory just made, so one that already existed keeps its view settings.
    // Without a shell object the settings are skipped and the result is still 1.
    if (HOBJECT folder = WinQueryObject(work))
        WinSetObjectData(folder, "ALWAYSSORT=YES;ICONVIEW=NONFLOWED,MINI");
    return 1;
}
