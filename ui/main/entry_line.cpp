// The numbered line of a main-playlist entry, from the path and title
// stores, with the lazy switch of the title to the tag's text.
#include "ui/main/entry_line.h"

#include "core/app_state.h"
#include "core/path_helpers.h"
#include "core/window_helpers.h"
#include "platform/pm/controls.h"
#include "platform/pm/pmwin.h"
#include "tags/song_texts.h"

BOOL EntryLine(LONG index, std::string& line) {
    HWND paths = appState.pathStore.load();
    HWND titles = appState.titleStore.load();
    std::string path = ListItemText(paths, index, 270);
    std::string title = ListItemText(titles, index, 260);

    std::string tagTitle;
    if (IsMp3Path(title.c_str()) && TagTitle(path.c_str(), tagTitle)) {
        // In place: an insertion index can read as a LIT_ value.
        WinSendMsg(titles, LM_SETITEMTEXT, MPFROMLONG(static_cast<ULONG>(index)),
                   MPFROMP(tagTitle.c_str()));
        title = ListItemText(titles, index, 260);
    }
    BOOL available = !IsMp3Path(title.c_str()) || PathExists(path.c_str());
    line = std::to_string(index + 1) + ". " + title;
    return available;
}
