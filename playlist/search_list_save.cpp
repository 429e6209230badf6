// The search list written as a playlist: each row's Location followed by its
// Song, read from the whole row text, so deep paths are written whole.
#include "playlist/search_list_save.h"

#include "core/message_box.h"
#include "core/path_helpers.h"
#include "core/text_helpers.h"
#include "platform/pm/pmwin.h"
#include "playlist/list_lines.h"
#include "playlist/search_state.h"
#include "resources/mp3dlg.h"

#include <string>
#include <vector>

BOOL SaveSearchListFile(HWND searchWindow, PCSZ path) {
    HWND list = WinWindowFromID(searchWindow, ID_SEARCH_LIST);
    LONG count = ListItemCount(list);
    std::vector<std::string> lines;
    lines.reserve(count > 0 ? static_cast<std::size_t>(count) : 0);
    for (LONG i = 0; i < count; ++i) {
        std::string row = ListItemText(list, i);
        lines.push_back(GetRowField(row.c_str(), 2) + GetRowField(row.c_str(), 1));
    }
    if (!WriteLinesWhole(path, lines)) {
        ShowMessageBox(searchWindow, "Error allocating file.", "Tarvine - Error",
                       MessageBoxKind::Error);
        return FALSE;
    }
    return TRUE;
}
