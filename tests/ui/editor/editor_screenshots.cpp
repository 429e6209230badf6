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
#include "ui/editor/tag_editor_dialog.h"

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

std::string g_out;
int g_failures = 0;

void Save(HWND hwnd, const char* name) {
    std::string path = g_out + "/" + name;
    if (TestSaveWindowPng(hwnd, path)) {
        std::printf("%s\n", path.c_str());
    } else {
        std::fprintf(stderr, "ui_editor_screenshots: could not save %s\n", path.c_str());
        ++g_failures;
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: ui_editor_screenshots <output folder>\n");
        return 2;
    }
    g_out = argv[1];
    std::filesystem::create_directories(g_out);
    std::string base = std::filesystem::temp_directory_path().string() + "/tarvine-shots-XXXXXX";
    if (!mkdtemp(base.data()))
        return 1;
    for (const char* sub : {"/home", "/config", "/runtime", "/music"})
        std::filesystem::create_directories(base + sub);
    std::filesystem::permissions(base + "/runtime", std::filesystem::perms::owner_all);
    setenv("HOME", (base + "/home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (base + "/config").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (base + "/runtime").c_str(), 1);

    HAB hab = WinInitialize(0);
    HMQ hmq = WinCreateMsgQueue(hab, 0);
    RegisterProgramResources();
    UseWindowMessageBoxes();
    TestScriptMessageBoxes(true);
    SetDriveMap({{'C', "/", "", ""}, {'D', base + "/music", "", ""}});
    std::ofstream(base + "/music/Some Band - Some Song.mp3", std::ios::binary)
        << std::string(4194304, '\0');
    char path[CCHMAXPATH] = "D:\\Some Band - Some Song.mp3";
    WriteEditorTag(path, "Some Song", "Some Band", "Greatest Hits", "2004", "Live at home", "Rock");
    appState.playlistPath.Set("D:\\Favourites.lst");

    TestQueueDialogAction(ID_TAG_EDITOR_DIALOG, [](HWND dialog) {
        Save(dialog, "tag_editor.png");
        TestPressDialogButton(dialog, ID_TAG_MOVE_RENAME);
    });
    TestQueueDialogAction(ID_MOVE_RENAME_DIALOG, [](HWND move) {
        Save(move, "move_rename.png");
        TestPressDialogButton(move, DID_CANCEL);
    });
    TestQueueDialogAction(ID_TAG_EDITOR_DIALOG,
                          [](HWND dialog) { TestPressDialogButton(dialog, DID_CANCEL); });
    RunTagEditorDialog(HWND_DESKTOP, path);

    WinDestroyMsgQueue(hmq);
    WinTerminate(hab);
    std::error_code ignored;
    std::filesystem::remove_all(base, ignored);
    return g_failures == 0 ? 0 : 1;
}
