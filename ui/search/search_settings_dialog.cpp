// The search settings dialog: fills the column list and the buttons from
// the settings, checks Tagdata when a tag column is chosen, and writes the
// settings back on OK.
#include "ui/search/search_settings_dialog.h"

#include "core/window_helpers.h"
#include "platform/pm/controls.h"
#include "platform/pm/dialog.h"
#include "platform/pm/frame.h"
#include "platform/pm/menu.h"
#include "platform/pm/pmwin.h"
#include "playlist/search_state.h"
#include "resources/mp3dlg.h"
#include "ui/controls/grab_pointer.h"
#include "ui/editor/title_bar_room.h"

#include <array>
#include <string>

namespace {

// Item i is column i + 1 of the search list.
constexpr std::array<PCSZ, 9> kColumnNames = {"Song",  "Location", "Size",  "Title",  "Artist",
                                              "Album", "Year",     "Genre", "Comment"};

// The answer is negative when no item is selected, and both callers test for that before they use
// it as an index.
LONG SelectedColumnItem(HWND dialog) {
    return LONGFROMMR(WinSendDlgItemMsg(dialog, ID_SORT_COLUMN_LIST, LM_QUERYSELECTION,
                                        MPFROMSHORT(static_cast<USHORT>(LIT_FIRST)), nullptr));
}

// Runs before the dialog is seen, so that it opens showing the stored settings. Nothing is written
// back here; Accept does that.
MRESULT Init(HWND dialog) {
    for (PCSZ name : kColumnNames)
        WinSendDlgItemMsg(dialog, ID_SORT_COLUMN_LIST, LM_INSERTITEM,
                          MPFROMSHORT(static_cast<USHORT>(LIT_END)), MPFROMP(name));
    USHORT column = SearchSortColumn.load();
    // A stored column outside 1 to 9 falls back to Song, so the index below stays inside the list:
    // 0 and 10 both become 1, which selects item 0.
    if (column < 1 || column > kColumnNames.size())
        column = 1;
    WinSendDlgItemMsg(dialog, ID_SORT_COLUMN_LIST, LM_SELECTITEM,
                      MPFROMSHORT(static_cast<USHORT>(column - 1)), MPFROMSHORT(TRUE));
    // Exactly 1 means ascending, and any other stored value checks the descending button.
    WinCheckButton(dialog, SearchSortAscending.load() == 1 ? ID_SORT_ASCENDING : ID_SORT_DESCENDING,
                   1);
    WinCheckButton(dialog, ID_CONCATENATE, SearchConcatenate.load() ? 1 : 0);
    // Set after the column is selected: an LN_SELECT from that selection runs ColumnChosen, whose
    // check must not outlast the stored setting.
    WinCheckButton(dialog, ID_TAGDATA, ReadTagsInSearch.load() ? 1 : 0);

    // The template's boxes reach up to where this desktop's title bar is.
    MakeRoomForTitleBar(dialog, ID_SORT_ORDER_GROUP);
    CenterInParent(dialog);
    TrimDialogSystemMenu(dialog);
    GRAB(WinWindowFromID(dialog, FID_TITLEBAR));
    return MRFROMLONG(FALSE);
}

// A tag column can only order rows that carry tag data.
void ColumnChosen(HWND dialog) {
    LONG item = SelectedColumnItem(dialog);
    if (item < 0)
        return;
    // The names are compared as text, so they must match kColumnNames. Ten bytes hold the longest
    // one, the eight letters of Location, with its zero. The box is only ever checked here: going
    // back to Song leaves Tagdata as it is, and the user may still clear it before OK.
    std::string name = ListItemText(WinWindowFromID(dialog, ID_SORT_COLUMN_LIST), item, 10);
    if (name != "Song" && name != "Location")
        WinCheckButton(dialog, ID_TAGDATA, 1);
}

// The buttons are read while the dialog still exists, and the settings are stored before it is
// dismissed, so the caller finds the new values as soon as the modal run returns. Item 3, Title,
// is stored as column 4, and no selection is stored as column 1.
void Accept(HWND dialog) {
    LONG item = SelectedColumnItem(dialog);
    SearchSortColumn = static_cast<USHORT>(item < 0 ? 1 : item + 1);
    SearchSortAscending = WinQueryButtonCheckstate(dialog, ID_SORT_ASCENDING) ? 1 : 0;
    SearchConcatenate = WinQueryButtonCheckstate(dialog, ID_CONCATENATE) ? 1 : 0;
    ReadTagsInSearch = WinQueryButtonCheckstate(dialog, ID_TAGDATA) ? 1 : 0;
    WinDismissDlg(dialog, DID_OK);
}

} // namespace

MRESULT EXPENTRY SearchSettingsDialog(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_INITDLG: return Init(dialog);
    case WM_CONTROL:
        if (SHORT1FROMMP(mp1) == ID_SORT_COLUMN_LIST && SHORT2FROMMP(mp1) == LN_SELECT)
            ColumnChosen(dialog);
        return nullptr;
    case WM_COMMAND:
        switch (SHORT1FROMMP(mp1)) {
        case DID_OK: Accept(dialog); return nullptr;
        case DID_CANCEL: WinDismissDlg(dialog, DID_CANCEL); return nullptr;
        // Other commands stop here, because WinDefDlgProc would answer a WM_COMMAND by dismissing
        // the dialog.
        default: return nullptr;
        }
    default: return WinDefDlgProc(dialog, msg, mp1, mp2);
    }
}

ULONG RunSearchSettingsDialog(HWND owner) {
    // The null module handle takes the template from the program's own resources.
    return WinDlgBox(HWND_DESKTOP, owner, SearchSettingsDialog, NULLHANDLE,
                     ID_SEARCH_SETTINGS_DIALOG, nullptr);
}
