// The tag editor: filling the fields from the file's tag, the Year filter,
// the commands, and Apply, which writes the tag and then carries out a move
// as a copy followed by a delete (or a plain rename when the new path names
// the same file).
#include "ui/editor/tag_editor_dialog.h"

#include "core/app_state.h"
#include "core/message_box.h"
#include "core/path_helpers.h"
#include "core/text_helpers.h"
#include "core/window_helpers.h"
#include "platform/dos/files.h"
#include "platform/pm/controls.h"
#include "platform/pm/dialog.h"
#include "platform/pm/fields.h"
#include "platform/pm/frame.h"
#include "platform/pm/menu.h"
#include "platform/pm/pmgpi.h"
#include "platform/pm/pmwin.h"
#include "platform/pm/pointer.h"
#include "platform/pm/presparams.h"
#include "resources/mp3dlg.h"
#include "resources/program_resources.h"
#include "tags/genre_table.h"
#include "tags/song_texts.h"
#include "tags/tag_reader.h"
#include "tags/tag_writer.h"
#include "ui/controls/field_menu.h"
#include "ui/controls/grab_pointer.h"
#include "ui/editor/move_rename_dialog.h"
#include "ui/editor/title_bar_room.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

// Lets the user edit one MP3 file's tag and rename, move or delete the file. Init copies the
// caller's path into the shared work area, remembers the caller's buffer in QWL_USER and fills the
// fields. Apart from Delete and Apply, the commands change only what the dialog shows and the work
// area, never the file; a move is merely a new path in ID_TAG_FILE until Apply. Apply writes the
// tag at the old path first and moves the file afterwards. The outcome goes back as the dismissal
// code and, for a changed path, through the caller's buffer.
TagEditorWorkArea tagEditorWorkArea;
HWND tagEditorWindow = NULLHANDLE;

namespace {

constexpr ULONG kWhite = 0xFFFFFF;
constexpr std::size_t kPathMax = CCHMAXPATH - 1; // characters, the zero not counted

TagEditorWorkArea& work = tagEditorWorkArea;
// The Year field's procedure from before the subclassing, to which YearFieldFilter hands on
// whatever it lets through.
PFNWP g_yearProc = nullptr;

void ShowError(HWND dialog, const std::string& text) {
    ShowMessageBox(dialog, text.c_str(), ERROR_CAPTION, MessageBoxKind::Error);
}

void PrepareField(HWND dialog, ULONG id, USHORT limit) {
    WinSendDlgItemMsg(dialog, id, EM_SETTEXTLIMIT, MPFROMSHORT(limit), nullptr);
    WinSetDlgItemText(dialog, id, "");
    AttachEditFieldMenu(dialog, id);
}

void FillGenres(HWND dialog) {
    HWND genre = WinWindowFromID(dialog, ID_TAG_GENRE);
    for (PCSZ name : GenreTable) {
        // Sorted insertion keeps the alphabetically first name at index 0, so the selection made
        // after each insertion ends on the first genre of the finished list. It stands until
        // FillFromFile finds a genre in the tag.
        WinSendMsg(genre, LM_INSERTITEM,
                   MPFROMSHORT(static_cast<USHORT>(static_cast<SHORT>(LIT_SORTASCENDING))),
                   MPFROMP(name));
        WinSendMsg(genre, LM_SELECTITEM, MPFROMSHORT(0), MPFROMSHORT(TRUE));
    }
}

// The fields the tag holds get its texts; the others keep theirs.
void FillFromFile(HWND dialog) {
    // Without a readable tag the fields stay as they are, so a caller that wants them empty has to
    // blank them first, as Init and Undo do.
    std::optional<TagFields> tag = ReadTagFields(work.sourcePath);
    if (!tag)
        return;
    auto put = [&](ULONG id, const std::optional<std::string>& text) {
        if (text)
            WinSetDlgItemText(dialog, id, WithSpacesCollapsed(text->c_str()).c_str());
    };
    put(ID_TAG_TITLE, tag->title);
    put(ID_TAG_ARTIST, tag->artist);
    put(ID_TAG_ALBUM, tag->album);
    put(ID_TAG_YEAR, tag->year);
    put(ID_TAG_COMMENT, tag->comment);
    // Genre is stored as a number and shown by name; a number without a name leaves the field
    // untouched.
    if (tag->genreNumber)
        if (PCSZ name = GenreNameOfNumber(tag->genreNumber->c_str()))
            WinSetDlgItemText(dialog, ID_TAG_GENRE, name);
}

// The template's Year field is narrower than four digits of this desktop's
// bold font; it grows to the right, short of the Genre label.
void FitYearField(HWND dialog) {
    HWND year = WinWindowFromID(dialog, ID_TAG_YEAR);
    HPS hps = WinGetPS(year);
    POINTL box[TXTBOX_COUNT] = {};
    BOOL measured = GpiQueryTextBox(hps, 4, "8888", TXTBOX_COUNT, box);
    // Released before the checks below, so that an early return does not keep the presentation
    // space.
    WinReleasePS(hps);
    SWP field, label;
    if (!measured || !WinQueryWindowPos(year, &field) ||
        !WinQueryWindowPos(WinWindowFromID(dialog, ID_TAG_GENRE_LABEL), &label))
        return;
    constexpr LONG kRoom = 6; // the field's insets and the caret
    // The concatenation point's x is the width of "8888". With a width of 32, the field at 50 and
    // the label at 86, the text wants 38 but only 34 fit before the label, so 34 is taken. A field
    // that is already wide enough is never narrowed.
    LONG wanted = std::min(box[TXTBOX_CONCAT].x + kRoom, label.x - 2 - field.x);
    if (wanted > field.cx)
        WinSetWindowPos(year, NULLHANDLE, 0, 0, wanted, field.cy, SWP_SIZE);
}

MRESULT Init(HWND dialog, MPARAM mp2) {
    tagEditorWindow = dialog;
    auto buffer = static_cast<PSZ>(PVOIDFROMMP(mp2));
    // Applied fetches this pointer to hand the new path back, so the caller's buffer has to
    // outlive the dialog.
    WinSetWindowPtr(dialog, QWL_USER, buffer);
    // The work area's own copy is what the commands use as the file's present place; it does not
    // change while the dialog is open.
    CopyText(work.sourcePath, buffer);

    g_yearProc = WinSubclassWindow(WinWindowFromID(dialog, ID_TAG_YEAR), YearFieldFilter);
    WinSendDlgItemMsg(dialog, ID_TAG_FILE, EM_SETTEXTLIMIT, MPFROMSHORT(CCHMAXPATH), nullptr);
    WinSetDlgItemText(dialog, ID_TAG_FILE, work.sourcePath);
    AttachReadOnlyFieldMenu(dialog, ID_TAG_FILE);
    for (ULONG id : {ID_TAG_TITLE, ID_TAG_ARTIST, ID_TAG_ALBUM})
        PrepareField(dialog, id, 40);
    PrepareField(dialog, ID_TAG_YEAR, 4);
    PrepareField(dialog, ID_TAG_COMMENT, 40);
    FillGenres(dialog);

    FitYearField(dialog);
    MakeRoomForTitleBar(dialog, ID_TAG_FILE);
    // Centring follows the growth by MakeRoomForTitleBar, since a later change of height would put
    // the dialog off centre again.
    CenterInParent(dialog);
    TrimDialogSystemMenu(dialog);
    GRAB(WinWindowFromID(dialog, FID_TITLEBAR));

    // This has to follow PrepareField and FillGenres, which blank the texts and select a genre and
    // would otherwise overwrite what the tag supplied.
    FillFromFile(dialog);
    WinSetDlgItemText(dialog, ID_TAG_FILE_GROUP,
                      SizeColumnText(work.sourcePath, SizeTextForm::Editor).c_str());
    ULONG white = kWhite;
    WinSetPresParam(WinWindowFromID(dialog, ID_TAG_GENRE), PP_BACKGROUNDCOLOR, sizeof white,
                    &white);
    // With a playlist loaded, its file name is appended to the caption the template gives; without
    // one the caption stays as it is.
    std::string list = appState.playlistPath.Get();
    if (!list.empty()) {
        char title[CCHMAXPATH * 2] = {};
        WinQueryWindowText(dialog, sizeof title, title);
        WinSetWindowText(dialog, (title + FileNameOfPath(list.c_str())).c_str());
    }
    return nullptr;
}

void NameToTag(HWND dialog) {
    // The name comes from the field and not from sourcePath, so a name just chosen in the
    // move-rename dialog counts. The pieces reach the tag only with Apply.
    std::string name = BaseNameOfPath(DialogItemText(dialog, ID_TAG_FILE).c_str());
    CopyText(work.nameArtist, NamePiece(name, 1).c_str());
    CopyText(work.nameTitle, NamePiece(name, 2).c_str());
    WinSetDlgItemText(dialog, ID_TAG_ARTIST, work.nameArtist);
    WinSetDlgItemText(dialog, ID_TAG_TITLE, work.nameTitle);
}

void Undo(HWND dialog) {
    // Blanking comes first because FillFromFile skips texts the tag lacks; what the user typed
    // there would otherwise survive the undo.
    for (ULONG id :
         {ID_TAG_TITLE, ID_TAG_ARTIST, ID_TAG_ALBUM, ID_TAG_YEAR, ID_TAG_COMMENT, ID_TAG_GENRE})
        WinSetDlgItemText(dialog, id, "");
    FillFromFile(dialog);
    // Putting the source path back also drops a move or rename chosen but not yet applied.
    WinSetDlgItemText(dialog, ID_TAG_FILE, work.sourcePath);
}

// The new path from the move-rename dialog's choice, both parts taken from
// the source path where the choice leaves them open. A path too long for
// the system is refused whole, never cut into another name.
void MoveRename(HWND dialog) {
    if (RunMoveRenameDialog(dialog) != DID_OK)
        return;
    std::string directory =
        work.targetDirectory[0] ? work.targetDirectory : DirectoryOfPath(work.sourcePath);
    // The stored name ends in ".mp3", so four characters mean an empty name and the source's is
    // kept, while "a.mp3" with five is a real choice.
    std::string name = std::strlen(work.targetFileName) > 4 ? work.targetFileName
                                                            : FileNameOfPath(work.sourcePath);
    std::string path = directory + name;
    // Directory and name may each be close to 259 characters, so their sum has to be checked
    // although both parts fit on their own.
    if (path.size() > kPathMax) {
        ShowError(dialog, "Error: Path too long");
        return;
    }
    // Only the field changes here. Apply compares it with sourcePath to see whether there is a
    // file to move.
    WinSetDlgItemText(dialog, ID_TAG_FILE, path.c_str());
}

void Delete(HWND dialog) {
    if (ShowMessageBox(dialog, "Are You Sure?", "Delete File",
                       MessageBoxKind::QuestionWithCancel) != MBID_YES)
        return;
    // The file deleted is the one at sourcePath, whatever path the field shows by now. On failure
    // the dialog stays open and the caller gets no deletion code.
    if (DosDelete(work.sourcePath) == NO_ERROR)
        WinDismissDlg(dialog, DID_FILE_DELETED);
    else
        ShowError(dialog, "Could not delete file. \nIs it still playing ?");
}

std::string DosCopyMessage(APIRET rc) {
    PCSZ name = nullptr;
    switch (rc) {
    case 2: name = "ERROR_FILE_NOT_FOUND"; break;
    case 3: name = "ERROR_PATH_NOT_FOUND"; break;
    case 5: name = "ERROR_ACCESS_DENIED"; break;
    case 26: name = "ERROR_NOT_DOS_DISK"; break;
    case 32: name = "ERROR_SHARING_VIOLATION"; break;
    case 36: name = "ERROR_SHARING_BUFFER_EXCEEDED"; break;
    case 87: name = "ERROR_INVALID_PARAMETER"; break;
    case 108: name = "ERROR_DRIVE_LOCKED"; break;
    case 112: name = "ERROR_DISK_FULL"; break;
    case 206: name = "ERROR_FILENAME_EXCED_RANGE"; break;
    case 267: name = "ERROR_DIRECTORY"; break;
    case 282: name = "ERROR_EAS_NOT_SUPPORTED"; break;
    case 283: name = "ERROR_NEED_EAS_FOUND"; break;
    // Codes without a name in this table are shown as their number.
    default: return "DosCopy error: return code = " + std::to_string(rc);
    }
    return std::string("DosCopy error: ") + name;
}

// Renames the source to a fresh name beside it and back, which fails while
// the file is held open. False (with the message shown) when it is in use.
bool ProveNotInUse(HWND dialog) {
    std::string temp = FileTempName(nullptr, "_");
    if (temp.empty()) {
        ShowError(dialog, "Error: Creating temporary name");
        return false;
    }
    // Only the temporary file's base name is used, put into the source's directory:
    // "D:\Music\a.mp3" and the base "_1" give "D:\Music\_1.mp3". The renames thus stay on one
    // drive and need no copying.
    std::string probe = DirectoryOfPath(work.sourcePath) + BaseNameOfPath(temp.c_str()) + ".mp3";
    bool movable = FileRename(work.sourcePath, probe.c_str()) == 0;
    // The way back is tried only if the first rename worked. If it fails, the file keeps the probe
    // name, and the message below tells the user which.
    bool back = movable && FileRename(probe.c_str(), work.sourcePath) == 0;
    // The temporary file is removed before the results are judged, so that it goes on every path
    // from here.
    FileRemove(temp.c_str());
    if (!movable) {
        ShowError(dialog, "Error accessing source file. \nIs it still playing ?");
        return false;
    }
    if (!back) {
        ShowError(dialog, "Error: The file was left as " + probe);
        return false;
    }
    return true;
}

// True when both paths exist and are one file (another letter case on a
// file system that ignores it, another drive letter over the same place).
bool NameTheSameFile(PCSZ a, PCSZ b) {
    FILEIDENTITY first, second;
    // A target that does not exist yet makes the second query fail and the answer false. A change
    // to a fresh name, even in the same directory, is therefore carried out by copy and delete.
    return QueryFileIdentity(a, first) == NO_ERROR && QueryFileIdentity(b, second) == NO_ERROR &&
           first == second;
}

void ShowWaitPointer() {
    // The static keeps one pointer for the whole run, loaded at the first use.
    static const HPOINTER wait = WinLoadPointer(HWND_DESKTOP, NULLHANDLE, ID_POINTER_WAIT);
    WinSetPointer(HWND_DESKTOP, wait);
}

void Applied(HWND dialog) {
    auto buffer = static_cast<PSZ>(WinQueryWindowPtr(dialog, QWL_USER));
    // The buffer gets the new path before the dialog is dismissed, since the caller reads it as
    // soon as WinDlgBox returns. The copy is bounded by CCHMAXPATH, which is why the buffer has to
    // be that large.
    if (buffer)
        CopyText(buffer, CCHMAXPATH, work.editedPath);
    WinDismissDlg(dialog, DID_TAG_APPLIED);
}

void Apply(HWND dialog) {
    CopyText(work.editedPath, DialogItemText(dialog, ID_TAG_FILE).c_str());
    // The tag is written at the old path before any move, so that the copy made below already
    // carries it. If writing fails, the file is not moved and the dialog stays open.
    if (!WriteEditorTag(work.sourcePath, DialogItemText(dialog, ID_TAG_TITLE).c_str(),
                        DialogItemText(dialog, ID_TAG_ARTIST).c_str(),
                        DialogItemText(dialog, ID_TAG_ALBUM).c_str(),
                        DialogItemText(dialog, ID_TAG_YEAR).c_str(),
                        DialogItemText(dialog, ID_TAG_COMMENT).c_str(),
                        DialogItemText(dialog, ID_TAG_GENRE).c_str())) {
        ShowError(dialog, "Error: Updating MP3 Tag");
        return;
    }
    // The comparison minds letter case: "a.mp3" changed to "A.mp3" counts as a new path and goes
    // on to the rename below. With the path unchanged the caller's buffer is already right.
    if (std::strcmp(work.editedPath, work.sourcePath) == 0) {
        WinDismissDlg(dialog, DID_TAG_APPLIED);
        return;
    }
    // Checked before the question about overwriting, so that the user is not asked about a move
    // that cannot be finished while the file is held open.
    if (!ProveNotInUse(dialog))
        return;
    // Copying a file onto itself and deleting the source would lose it.
    if (NameTheSameFile(work.sourcePath, work.editedPath)) {
        if (FileRename(work.sourcePath, work.editedPath) != 0) {
            ShowError(dialog, "Error: Renaming MP3 File");
            return;
        }
        return Applied(dialog);
    }
    // The same file has been dealt with above, so whatever exists at the new path here is another
    // file, and it is replaced only on a Yes.
    if (PathExists(work.editedPath) &&
        ShowMessageBox(dialog, "Target File Exists! Overwrite ?", "Tarvine",
                       MessageBoxKind::Question) != MBID_YES)
        return;
    ShowWaitPointer();
    // DCPY_EXISTING lets the copy replace the target agreed to above. An error returns before the
    // delete, so the source remains.
    if (APIRET rc = DosCopy(work.sourcePath, work.editedPath, DCPY_EXISTING)) {
        ShowError(dialog, DosCopyMessage(rc));
        return;
    }
    // If the delete fails, both files exist; the dialog stays open and the caller's buffer keeps
    // the old path.
    if (APIRET rc = DosDelete(work.sourcePath)) {
        ShowError(dialog, "DosDelete error: return code = " + std::to_string(rc));
        return;
    }
    Applied(dialog);
}

MRESULT Command(HWND dialog, USHORT id) {
    switch (id) {
    // Cancel answers 0 instead of DID_CANCEL, the value callers of RunTagEditorDialog read as
    // nothing changed.
    case DID_CANCEL: WinDismissDlg(dialog, 0); break;
    case ID_TAG_FLAG_FIXME: WinSetDlgItemText(dialog, ID_TAG_COMMENT, "Fix Me"); break;
    case ID_TAG_NAME_TO_TAG: NameToTag(dialog); break;
    case ID_TAG_UNDO: Undo(dialog); break;
    case ID_TAG_MOVE_RENAME: MoveRename(dialog); break;
    case ID_TAG_DELETE: Delete(dialog); break;
    case ID_TAG_APPLY: Apply(dialog); break;
    default: break;
    }
    // Handled here and not passed to WinDefDlgProc, which would dismiss the dialog on any command,
    // even after an Apply that failed.
    return nullptr;
}

bool IsEditingKey(USHORT virtualKey) {
    switch (virtualKey) {
    case VK_BACKSPACE:
    case VK_TAB:
    case VK_BACKTAB:
    case VK_NEWLINE:
    case VK_ESC:
    case VK_DELETE:
    case VK_ENTER: return true;
    default: return false;
    }
}

} // namespace

MRESULT EXPENTRY YearFieldFilter(HWND field, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_CHAR) {
        USHORT flags = SHORT1FROMMP(mp1);
        // Only key presses that carry a character are judged. Releases and keys without a
        // character go straight to the field's own procedure.
        if (!(flags & KC_KEYUP) && (flags & KC_CHAR)) {
            USHORT character = SHORT1FROMMP(mp2);
            UCHAR scan = CHAR4FROMMP(mp1);
            // One of the three conditions is enough: '7' passes as a digit, Backspace as an
            // editing key, and an 'x' meets none. The four scan codes count only while Shift is
            // held.
            bool passes =
                ((flags & KC_VIRTUALKEY) && IsEditingKey(SHORT2FROMMP(mp2))) ||
                ((flags & KC_SHIFT) && (scan == 71 || scan == 75 || scan == 77 || scan == 79)) ||
                (character >= '0' && character <= '9');
            if (!passes) {
                WinAlarm(HWND_DESKTOP, WA_WARNING);
                // TRUE reports the key as processed; the field's own procedure never sees it, so
                // the text stays unchanged.
                return MRFROMLONG(TRUE);
            }
        }
    }
    // The default procedure serves for messages that arrive before Init has stored the old one.
    return g_yearProc ? g_yearProc(field, msg, mp1, mp2) : WinDefWindowProc(field, msg, mp1, mp2);
}

MRESULT EXPENTRY TagEditorDialog(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_INITDLG: return Init(dialog, mp2);
    case WM_COMMAND: return Command(dialog, SHORT1FROMMP(mp1));
    default: return WinDefDlgProc(dialog, msg, mp1, mp2);
    }
}

ULONG RunTagEditorDialog(HWND owner, PSZ path) {
    if (!path)
        return 0;
    if (!PmFindDialog(ID_TAG_EDITOR_DIALOG))
        RegisterEditorDialogs();
    ULONG result =
        WinDlgBox(HWND_DESKTOP, owner, TagEditorDialog, NULLHANDLE, ID_TAG_EDITOR_DIALOG, path);
    // DID_ERROR means that the dialog could not be run. It becomes 0, so callers need not tell it
    // from a cancel.
    return result == DID_ERROR ? 0 : result;
}
