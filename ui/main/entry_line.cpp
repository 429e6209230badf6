// The numbered line of a main-playlist entry, from the path and title
// stores, with the lazy switch of the title to the tag's text.
#include "ui/main/entry_line.h"

#include "core/app_state.h"
#include "core/path_helpers.h"
#include "core/window_helpers.h"
#include "platform/pm/controls.h"
#include "platform/pm/pmwin.h"
#include "tags/song_texts.h"

namespace {

// How much of an entry each store is read for: a title up to a whole
// path's length, a path with ten characters to spare.
constexpr ULONG kTitleReadLength = CCHMAXPATH;
constexpr ULONG kPathReadLength = CCHMAXPATH + 10;

} // namespace

BOOL EntryLine(LONG index, std::string& line) {
    HWND paths = appState.pathStore.load();
    HWND titles = appState.titleStore.load();
    std::string path = ListItemText(paths, index, kPathReadLength);
    std::string title = ListItemText(titles, index, kTitleReadLength);

    std::string tagTitle;
    if (IsMp3Path(title.c_str()) && TagTitle(path.c_str(), tagTitle)) {
        // In place: an insertion index can read as a LIT_ value.
        WinSendMsg(titles, LM_SETITEMTEXT, MPFROMLONG(static_cast<ULONG>(index)),
                   MPFROMP(tagTitle.c_str()));
        title = ListItemText(titles, index, kTitleReadLength);
    }
    BOOL available = !IsMp3Path(title.c_str()) || PathExists(path.c_str());
    line = std::to_string(index + 1) + ". " + title;
    return available;
}
