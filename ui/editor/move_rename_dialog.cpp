// The move-rename dialog: the target directory (changed only through
// Browse), the target file name (typed, or built from the tag editor's
// Artist and Title), and OK, which cleans the name and stores both.
#include "ui/editor/move_rename_dialog.h"

#include "core/path_helpers.h"
#include "core/text_helpers.h"
#include "core/window_helpers.h"
#include "platform/pm/dialog.h"
#include "platform/pm/fields.h"
#include "platform/pm/frame.h"
#include "platform/pm/menu.h"
#include "platform/pm/pmwin.h"
#include "resources/mp3dlg.h"
#include "resources/program_resources.h"
#include "ui/controls/field_menu.h"
#include "ui/controls/grab_pointer.h"
#include "ui/editor/directory_browse_dialog.h"
#include "ui/editor/tag_editor_dialog.h"
#include "ui/editor/title_bar_room.h"

#include <cstring>
#include <string>

namespace {

// Room for ".mp3" behind the name within the path limit.
constexpr std::size_t kNameMax = CCHMAXPATH - 1 - 4;

// The tag editor and this dialog share this one object. What Confirm stores here is read by the
// tag editor once the dialog has closed, and the stored directory is shown again at the next
// opening.
TagEditorWorkArea& work = tagEditorWorkArea;

std::string FieldText(HWND dialog, ULONG id) {
    char text[CCHMAXPATH] = {};
    WinQueryDlgItemText(dialog, id, sizeof text, text);
    return text;
}

// CollapseSpaces shortens the characters in place, which the string's own size does not follow.
// Without the resize, a ".mp3" appended later would land behind the old end, after the terminating
// zero.
std::string Collapsed(std::string text) {
    CollapseSpaces(text.data());
    text.resize(std::strlen(text.c_str()));
    return text;
}

MRESULT Init(HWND dialog) {
    std::string artist = FieldText(tagEditorWindow, ID_TAG_ARTIST);
    std::string title = FieldText(tagEditorWindow, ID_TAG_TITLE);
    // One text alone is enough for ArtistTitle, so the button is disabled only when both are
    // empty.
    if (artist.empty() && title.empty())
        WinEnableControl(dialog, ID_MOVE_ARTIST_TITLE, FALSE);
    WinSendDlgItemMsg(dialog, ID_MOVE_DIRECTORY, EM_SETTEXTLIMIT, MPFROMSHORT(CCHMAXPATH), nullptr);
    WinSetDlgItemText(dialog, ID_MOVE_DIRECTORY, work.targetDirectory);
    AttachReadOnlyFieldMenu(dialog, ID_MOVE_DIRECTORY);
    WinSendDlgItemMsg(dialog, ID_MOVE_FILENAME, EM_SETTEXTLIMIT, MPFROMSHORT(CCHMAXPATH), nullptr);
    WinSetDlgItemText(dialog, ID_MOVE_FILENAME, FileNameOfPath(work.sourcePath).c_str());
    AttachEditFieldMenu(dialog, ID_MOVE_FILENAME);
    MakeRoomForTitleBar(dialog, ID_MOVE_DIRECTORY_GROUP);
    TrimDialogSystemMenu(dialog);
    GRAB(WinWindowFromID(dialog, FID_TITLEBAR));
    return nullptr;
}

// "Artist - Title.mp3" from the tag editor's fields as they stand.
void ArtistTitle(HWND dialog) {
    std::string artist = FieldText(tagEditorWindow, ID_TAG_ARTIST);
    std::string title = FieldText(tagEditorWindow, ID_TAG_TITLE);
    std::string name = artist.empty() ? title : title.empty() ? artist : artist + " - " + title;
    WinSetDlgItemText(dialog, ID_MOVE_FILENAME, (Collapsed(name) + ".mp3").c_str());
}

void Browse(HWND dialog) {
    char chosen[CCHMAXPATH] = {};
    bool picked = RunDirectoryBrowseDialog(dialog, chosen) == DID_OK;
    // Cancelling the browser empties the field rather than keeping the old directory. An empty
    // directory stands for that of the source file when the tag editor builds the path.
    WinSetDlgItemText(dialog, ID_MOVE_DIRECTORY, picked ? chosen : "");
}

void Confirm(HWND dialog) {
    CopyText(work.targetDirectory, FieldText(dialog, ID_MOVE_DIRECTORY).c_str());
    std::string name = BaseNameOfPath(FieldText(dialog, ID_MOVE_FILENAME).c_str());
    // Blanking comes before collapsing, so that spaces it leaves side by side are merged too. The
    // cut comes last: at most 255 characters remain, which with ".mp3" make 259 and with the zero
    // fill the 260 bytes of targetFileName.
    BlankFileNameChars(name.data());
    name = Collapsed(name).substr(0, kNameMax);
    // An empty name is stored as ".mp3" alone, four characters, which the tag editor takes as no
    // name chosen.
    CopyText(work.targetFileName, (name + ".mp3").c_str());
    WinDismissDlg(dialog, DID_OK);
}

} // namespace

MRESULT EXPENTRY MoveRenameDialog(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_INITDLG: return Init(dialog);
    case WM_COMMAND:
        switch (SHORT1FROMMP(mp1)) {
        case ID_MOVE_ARTIST_TITLE: ArtistTitle(dialog); break;
        case ID_MOVE_BROWSE: Browse(dialog); break;
        case DID_OK: Confirm(dialog); break;
        case DID_CANCEL: WinDismissDlg(dialog, DID_CANCEL); break;
        default: break;
        }
        // Commands end here because WinDefDlgProc would dismiss the dialog on any of them, and the
        // Artist-Title and Browse buttons have to leave it open.
        return nullptr;
    default: return WinDefDlgProc(dialog, msg, mp1, mp2);
    }
}

ULONG RunMoveRenameDialog(HWND owner) {
    // The dialog is registered on first need; WinDlgBox below looks it up by its id.
    if (!PmFindDialog(ID_MOVE_RENAME_DIALOG))
        RegisterEditorDialogs();
    return WinDlgBox(HWND_DESKTOP, owner, MoveRenameDialog, NULLHANDLE, ID_MOVE_RENAME_DIALOG,
                     nullptr);
}
