// Saves the tag editor and the move-rename dialog as PNG files, opened on a
// tagged song in a temporary folder shown as drive D::
// ui_editor_screenshots <output folder>. Run by scripts/screenshots.
#include "core/app_state.h"
#include "core/window_message_box.h"
#include "platform/dos/drives.h"
#include "platform/pm/dialog.h"
#include "platform/pm/pmwin.h"
#include "platform/pm/testdesk.h"
#include "platform/pm/testdesk_dialog.h"
#include "resources/mp3dlg.h"
#include "resources/program_resources.h"
#include "tags/tag_writer.h"
#include "tests/support/screenshot_run.h"
#include "ui/editor/tag_editor_dialog.h"

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {} // namespace

// Runs one scripted pass. All dialog actions must be queued before RunTagEditorDialog, which is
// modal and returns only once the editor is dismissed.
int main(int argc, char** argv) {
    std::string base = StartScreenshotRun("ui_editor_screenshots", argc, argv, {"/music"});
    if (base.empty())
        return 2;

    HAB hab = WinInitialize(0);
    HMQ hmq = WinCreateMsgQueue(hab, 0);
    RegisterProgramResources();
    UseWindowMessageBoxes();
    TestScriptMessageBoxes(true);
    SetDriveMap({{'C', "/", "", ""}, {'D', base + "/music", "", ""}});
    // A 4 MiB file of zero bytes stands as the song. The stream is a temporary, so it is flushed
    // and closed at the end of this statement and WriteEditorTag meets the complete file.
    std::ofstream(base + "/music/Some Band - Some Song.mp3", std::ios::binary)
        << std::string(4194304, '\0');
    char path[CCHMAXPATH] = "D:\\Some Band - Some Song.mp3";
    WriteEditorTag(path, "Some Song", "Some Band", "Greatest Hits", "2004", "Live at home", "Rock");
    appState.playlistPath.Set("D:\\Favourites.lst");

    // The editor has two queued actions that run in order: this one opens the nested dialog, and
    // the one queued last cancels the editor. The move-rename action runs in between, in the
    // nested dialog's own loop.
    TestQueueDialogAction(ID_TAG_EDITOR_DIALOG, [](HWND dialog) {
        SaveScreenshot(dialog, "tag_editor.png");
        TestPressDialogButton(dialog, ID_TAG_MOVE_RENAME);
    });
    TestQueueDialogAction(ID_MOVE_RENAME_DIALOG, [](HWND move) {
        SaveScreenshot(move, "move_rename.png");
        TestPressDialogButton(move, DID_CANCEL);
    });
    TestQueueDialogAction(ID_TAG_EDITOR_DIALOG,
                          [](HWND dialog) { TestPressDialogButton(dialog, DID_CANCEL); });
    RunTagEditorDialog(HWND_DESKTOP, path);

    WinDestroyMsgQueue(hmq);
    WinTerminate(hab);
    std::error_code ignored;
    // With an error_code argument a failed removal does not throw, so leftovers cannot change the
    // exit code.
    std::filesystem::remove_all(base, ignored);
    return ScreenshotExitCode();
}
