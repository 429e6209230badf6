// Dialog templates 700 (the tag editor, "ID3v1 Info - Playlist Filename - ")
// and 701 (the move-rename dialog, "Move - Rename File"), in dialog units.
#include "platform/pm/controls.h"
#include "platform/pm/dialog.h"
#include "platform/pm/fields.h"
#include "platform/pm/frame.h"
#include "platform/pm/pmgpi.h"
#include "platform/pm/pmwin.h"
#include "resources/mp3dlg.h"
#include "resources/program_resources.h"

#include <iterator>

namespace {

// Describes two dialogs as constant tables and registers them with the layer by address. Each
// template points to its item array and takes the item count from it, so a row can be added
// without touching a number. Positions count from the lower left corner, as everywhere in
// Presentation Manager, so a larger y lies higher up. The tables stay at namespace scope because
// the registration passes only pointers to them.
constexpr PCSZ kLabelFont = "8.Helv";
constexpr PCSZ kFieldFont = "9.WarpSans Bold";
constexpr LONG kGrey = 0xCCCCCC;
constexpr LONG kWhite = 0xFFFFFF;
// Lies outside 0 to 0xFFFFFF, so it cannot be mistaken for a colour; 0 would be black.
constexpr LONG kNone = -1;

// Entry-field rows add their own ES_ flags to this, and the genre box its CBS_ flag.
constexpr ULONG kField = WS_VISIBLE | WS_TABSTOP;
// BS_DEFAULT is added only to the Cancel row of each dialog, so Enter pressed in an entry field
// cancels instead of changing a file.
constexpr ULONG kButton = WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
// Labels and group boxes carry no WS_TABSTOP, so Tab passes over them.
constexpr ULONG kLabel = WS_VISIBLE | SS_TEXT | DT_VCENTER;
constexpr ULONG kGroup = WS_VISIBLE | SS_GROUPBOX;

// The row order is also the Tab order, so moving a row changes how the keyboard walks the dialog.
// The five labels of the entry fields share a right edge, 23 + 29 = 52 for Title and 14 + 38 = 52
// for Comment, five units before the fields at 57. The genre box's height of 54 includes its
// dropped list: its top is at 7 + 54 = 61, which puts the closed box beside the label at 51, and
// the open list hangs down over the buttons below.
const DialogItem kTagEditorItems[] = {
    {WC_ENTRYFIELD, "", ID_TAG_FILE, 8, 124, 301, 8,
     kField | ES_READONLY | ES_AUTOSCROLL | ES_MARGIN, kFieldFont, kNone, kGrey},
    {WC_ENTRYFIELD, "", ID_TAG_TITLE, 57, 96, 138, 8, kField | ES_AUTOSCROLL | ES_MARGIN,
     kFieldFont, kNone, kWhite},
    {WC_ENTRYFIELD, "", ID_TAG_ARTIST, 57, 81, 138, 8, kField, kFieldFont, kNone, kWhite},
    {WC_ENTRYFIELD, "", ID_TAG_ALBUM, 57, 66, 138, 8, kField, kFieldFont, kNone, kWhite},
    {WC_ENTRYFIELD, "", ID_TAG_YEAR, 57, 51, 19, 8, kField | ES_RIGHT, kFieldFont, kNone, kWhite},
    {WC_ENTRYFIELD, "", ID_TAG_COMMENT, 57, 36, 138, 8, kField, kFieldFont, kNone, kWhite},
    {WC_COMBOBOX, "", ID_TAG_GENRE, 116, 7, 81, 54, kField | CBS_DROPDOWNLIST, kFieldFont},
    {WC_BUTTON, "Delete", ID_TAG_DELETE, 229, 91, 72, 14, kButton, kLabelFont},
    {WC_BUTTON, "Move - Rename", ID_TAG_MOVE_RENAME, 229, 75, 72, 14, kButton, kLabelFont},
    {WC_BUTTON, "Apply", ID_TAG_APPLY, 229, 46, 72, 14, kButton, kLabelFont},
    {WC_BUTTON, "Undo Changes", ID_TAG_UNDO, 229, 28, 72, 14, kButton, kLabelFont},
    {WC_BUTTON, "Cancel", DID_CANCEL, 229, 9, 72, 14, kButton | BS_DEFAULT, kLabelFont},
    {WC_BUTTON, "Flag FixMe", ID_TAG_FLAG_FIXME, 13, 14, 52, 14, kButton, kLabelFont},
    {WC_BUTTON, "Use File Name for Artist Title", ID_TAG_NAME_TO_TAG, 69, 14, 129, 14, kButton,
     kLabelFont},
    {WC_STATIC, "Title", ID_TAG_TITLE_LABEL, 23, 96, 29, 8, kLabel | DT_RIGHT, kLabelFont},
    {WC_STATIC, "Artist", ID_TAG_ARTIST_LABEL, 22, 81, 30, 8, kLabel | DT_LEFT, kLabelFont},
    {WC_STATIC, "Album", ID_TAG_ALBUM_LABEL, 21, 66, 31, 8, kLabel | DT_LEFT, kLabelFont},
    {WC_STATIC, "Year", ID_TAG_YEAR_LABEL, 27, 51, 25, 8, kLabel | DT_LEFT, kLabelFont},
    {WC_STATIC, "Comment", ID_TAG_COMMENT_LABEL, 14, 36, 38, 8, kLabel | DT_LEFT, kLabelFont},
    {WC_STATIC, "Genre", ID_TAG_GENRE_LABEL, 88, 51, 24, 8, kLabel | DT_LEFT, kLabelFont},
    {WC_STATIC, "File", ID_TAG_FILE_GROUP, 220, 67, 90, 50, kGroup, kLabelFont},
    {WC_STATIC, "ID3v1-Tag", ID_TAG_GROUP, 7, 8, 202, 109, kGroup, kLabelFont},
};

// The border does not let the user resize the dialog, so each item has to fit into 318 by 138; the
// File group reaches 220 + 90 = 310 across, the file name field 124 + 8 = 132 up.
const DialogTemplate kTagEditor{ID_TAG_EDITOR_DIALOG,
                                "ID3v1 Info - Playlist Filename - ",
                                117,
                                111,
                                318,
                                138,
                                WS_CLIPSIBLINGS | WS_SAVEBITS,
                                FCF_TITLEBAR | FCF_SYSMENU | FCF_DLGBORDER,
                                nullptr,
                                kTagEditorItems,
                                std::size(kTagEditorItems)};

// The buttons stand ten units apart: OK ends at 37 + 40 = 77 and the next starts at 87, so a wider
// button means shifting those to its right.
const DialogItem kMoveRenameItems[] = {
    {WC_ENTRYFIELD, "", ID_MOVE_DIRECTORY, 13, 64, 247, 8,
     kField | ES_READONLY | ES_AUTOSCROLL | ES_MARGIN, kFieldFont, kNone, kGrey},
    {WC_ENTRYFIELD, "", ID_MOVE_FILENAME, 12, 32, 248, 8, kField | ES_AUTOSCROLL | ES_MARGIN,
     kFieldFont, kNone, kWhite},
    {WC_BUTTON, "OK", DID_OK, 37, 5, 40, 14, kButton, kLabelFont},
    {WC_BUTTON, "Artist - Title", ID_MOVE_ARTIST_TITLE, 87, 5, 72, 14, kButton, kLabelFont},
    {WC_BUTTON, "Browse", ID_MOVE_BROWSE, 169, 5, 44, 14, kButton, kLabelFont},
    {WC_BUTTON, "~Cancel", DID_CANCEL, 223, 5, 40, 14, kButton | BS_DEFAULT, kLabelFont},
    {WC_STATIC, "Target Directory", ID_MOVE_DIRECTORY_GROUP, 4, 56, 265, 28, kGroup, kLabelFont},
    {WC_STATIC, "Target Filename", ID_MOVE_FILENAME_GROUP, 4, 24, 265, 28, kGroup, kLabelFont},
};

// The group boxes set the limits here: 4 + 265 = 269 of 273 across and 56 + 28 = 84 of 87 up.
const DialogTemplate kMoveRename{ID_MOVE_RENAME_DIALOG,
                                 "Move - Rename File",
                                 122,
                                 70,
                                 273,
                                 87,
                                 WS_CLIPSIBLINGS | WS_SAVEBITS,
                                 FCF_TITLEBAR | FCF_SYSMENU | FCF_DLGBORDER,
                                 nullptr,
                                 kMoveRenameItems,
                                 std::size(kMoveRenameItems)};

} // namespace

void RegisterEditorDialogs() {
    // The same id stands inside the template, so both places have to change together.
    PmRegisterDialog(ID_TAG_EDITOR_DIALOG, &kTagEditor);
    PmRegisterDialog(ID_MOVE_RENAME_DIALOG, &kMoveRename);
}
