// Dialog template 810, "Search Settings": the sort column list and the
// direction in the "Sort Order" box, the Tagdata and Concatenate check
// boxes in a box of their own, OK and Cancel.
#include "platform/pm/controls.h"
#include "platform/pm/dialog.h"
#include "platform/pm/frame.h"
#include "resources/mp3dlg.h"
#include "resources/program_resources.h"

#include <iterator>

namespace {

// Describes the search settings dialog as constant data. The item table feeds the template, and
// one function registers the template's address under the dialog's id. Both tables have static
// storage, so that address stays valid for the whole run.
constexpr LONG kWhite = 0xFFFFFF;

// Order and WS_GROUP decide the keyboard behaviour. Ascending opens a group and Descending,
// without the flag, joins it, so the two auto radio buttons exclude each other; a WS_GROUP on
// Descending would break that. Positions count up from the bottom edge: Ascending at 24 stands
// above Descending at 12.
const DialogItem kItems[] = {
    {WC_LISTBOX, "", ID_SORT_COLUMN_LIST, 19, 38, 54, 57, WS_VISIBLE | WS_TABSTOP | WS_GROUP,
     "9.WarpSans Bold", -1, kWhite},
    {WC_BUTTON, "Ascending", ID_SORT_ASCENDING, 20, 24, 62, 10,
     WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON},
    {WC_BUTTON, "Descending", ID_SORT_DESCENDING, 20, 12, 63, 10, WS_VISIBLE | BS_AUTORADIOBUTTON},
    {WC_BUTTON, "Tagdata", ID_TAGDATA, 106, 49, 57, 10,
     WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTOCHECKBOX},
    {WC_BUTTON, "Concatenate", ID_CONCATENATE, 106, 34, 64, 10,
     WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTOCHECKBOX},
    {WC_BUTTON, "OK", DID_OK, 96, 6, 40, 14,
     WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_PUSHBUTTON | BS_DEFAULT},
    {WC_BUTTON, "Cancel", DID_CANCEL, 142, 6, 37, 14, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON},
    {WC_STATIC, "Sort Order", ID_SORT_ORDER_GROUP, 6, 6, 81, 101, WS_VISIBLE | SS_GROUPBOX},
    {WC_STATIC, "", ID_SEARCH_FLAGS_GROUP, 96, 28, 81, 79, WS_VISIBLE | WS_DISABLED | SS_GROUPBOX},
};

// The item count comes from std::size, so a row added to kItems is taken in without another change
// here.
const DialogTemplate kTemplate{ID_SEARCH_SETTINGS_DIALOG,
                               "Search Settings",
                               167,
                               106,
                               186,
                               111,
                               WS_CLIPSIBLINGS | WS_SAVEBITS,
                               FCF_TITLEBAR | FCF_SYSMENU | FCF_DLGBORDER,
                               nullptr,
                               kItems,
                               std::size(kItems)};

} // namespace

void RegisterSearchSettingsTemplate() {
    PmRegisterDialog(ID_SEARCH_SETTINGS_DIALOG, &kTemplate);
}
