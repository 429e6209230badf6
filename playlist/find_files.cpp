// FindFilesThread and its starter: a drive walked from its root, each
// directory listed once for its subdirectories and once for its MP3 files,
// one entry per call. The title bar follows the walk in drive-relative paths
// ("C:", "C:music\rock"); the listings use the same directories from the
// drive's root, so other threads may change the current directories.
#include "playlist/find_files.h"

#include "core/message_box.h"
#include "core/text_helpers.h"
#include "platform/dos/drives.h"
#include "platform/dos/files.h"
#include "platform/dos/find.h"
#include "platform/dos/thread.h"
#include "platform/pm/controls.h"
#include "platform/pm/frame.h"
#include "platform/pm/pmwin.h"
#include "playlist/search_state.h"
#include "playlist/search_thread_start.h"
#include "resources/mp3dlg.h"
#include "tags/song_texts.h"

#include <cctype>
#include <cstring>
#include <memory>
#include <new>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

constexpr ULONG kStackSize = 32768;

bool EndsInColon(const std::string& path) {
    return !path.empty() && path.back() == ':';
}

// "C:" + "music" gives "C:music", "C:music" + "rock" gives "C:music\rock".
std::string ChildPath(const std::string& directory, PCSZ name) {
    return EndsInColon(directory) ? directory + name : directory + '\\' + name;
}

// "C:\" + "music" gives "C:\music", "C:\music" + "rock" gives "C:\music\rock".
std::string RootedChildPath(const std::string& directory, PCSZ name) {
    return !directory.empty() && directory.back() == '\\' ? directory + name
                                                          : directory + '\\' + name;
}

// The directory from its drive's root, as the current directories are now;
// a path that cannot be resolved stays as it is (its listings then fail).
std::string RootedPath(const std::string& path) {
    std::string rooted;
    return FullOs2Path(path, rooted) == NO_ERROR ? rooted : path;
}

// One listing entry at a time into entry; false at the end or on failure.
bool FindFirstOne(const std::string& fileSpec, ULONG attributes, HDIR& handle,
                  FILEFINDBUF3& entry) {
    handle = HDIR_CREATE;
    ULONG count = 1;
    return DosFindFirst(fileSpec.c_str(), &handle, attributes, &entry, sizeof entry, &count,
                        FIL_STANDARD) == NO_ERROR &&
           count == 1;
}

bool FindNextOne(HDIR handle, FILEFINDBUF3& entry) {
    ULONG count = 1;
    return DosFindNext(handle, &entry, sizeof entry, &count) == NO_ERROR && count == 1;
}

bool IsPlainSubdirectory(const FILEFINDBUF3& entry) {
    return entry.attrFile == FILE_DIRECTORY && std::strcmp(entry.achName, ".") != 0 &&
           std::strcmp(entry.achName, "..") != 0;
}

// A directory of the walk whose subdirectory listing is still open: shown
// is the drive-relative path the title bar shows, path the one listed.
struct OpenDirectory {
    std::string shown;
    std::string path;
    HDIR handle{HDIR_CREATE};
    FILEFINDBUF3 entry{};
    bool hasEntry{false};
};

// The file pass of one directory: every matching normal file becomes a row.
ULONG SearchFiles(const FindFilesRequest& request, const std::string& shown,
                  const std::string& path) {
    if (SearchStop.load())
        return 0;
    WinSetWindowText(request.titleBar, ChildPath(shown, request.mask).c_str());
    HDIR handle = HDIR_CREATE;
    FILEFINDBUF3 entry{};
    bool more = FindFirstOne(RootedChildPath(path, request.mask), FILE_NORMAL, handle, entry);
    if (!more)
        return 0;
    ULONG inserted = 0;
    MPARAM where = MPFROM2SHORT(
        static_cast<SHORT>(request.sortAscending ? LIT_SORTASCENDING : LIT_SORTDESCENDING),
        request.sortColumn);
    while (more && !SearchStop.load()) {
        WinSetWindowText(request.titleBar, ChildPath(shown, entry.achName).c_str());
        std::string file = RootedChildPath(path, entry.achName);
        std::string row = BuildSearchRow(file.c_str(), LocationForm::DriveSearch, request.readTags);
        LONG index = LONGFROMMR(WinSendMsg(request.listWindow, LM_INSERTITEM, where,
                                           MPFROMP(const_cast<char*>(row.c_str()))));
        if (index >= 0)
            ++inserted;
        more = FindNextOne(handle, entry);
    }
    DosFindClose(handle);
    return inserted;
}

// Opens the subdirectory listing of a directory ("C:\*.*", "C:\music\*.*");
// false when it cannot be started, and the directory is skipped whole.
bool OpenSubdirectories(OpenDirectory& directory) {
    directory.hasEntry = FindFirstOne(RootedChildPath(directory.path, "*.*"), FILE_DIRECTORY,
                                      directory.handle, directory.entry);
    return directory.hasEntry;
}

// Splits "C:\*.mp3" at its last "\" or ":" (never the first character) into
// the start directory and the pattern.
void SplitSearchSpec(std::string_view searchSpec, std::string& directory, std::string& pattern) {
    std::size_t cut =
        searchSpec.size() > 1 ? searchSpec.find_last_of("\\:") : std::string_view::npos;
    if (cut == 0 || cut == std::string_view::npos) {
        directory.assign(".");
        pattern.assign(searchSpec);
        return;
    }
    std::size_t directoryEnd = searchSpec[cut] == ':' ? cut + 1 : cut;
    directory.assign(searchSpec.substr(0, directoryEnd));
    pattern.assign(searchSpec.substr(cut + 1));
}

} // namespace

ULONG SearchDirectory(const FindFilesRequest& request, PCSZ path) {
    if (!path)
        return 0;
    ULONG inserted = 0;
    // The walk's own stack of directories: the top is searched, its parents
    // wait with their subdirectory listings open at the next entry.
    std::vector<OpenDirectory> walk;
    // Directories already entered: a link back to one of them (a directory
    // linked to "." or to a parent) is not searched again, so such a link
    // neither repeats rows nor multiplies the walk.
    std::set<FILEIDENTITY> entered;
    auto enter = [&](std::string shown, std::string rooted) {
        OpenDirectory directory;
        directory.shown = std::move(shown);
        directory.path = std::move(rooted);
        if (!request.recurse) {
            inserted += SearchFiles(request, directory.shown, directory.path);
            return;
        }
        FILEIDENTITY identity;
        if (QueryFileIdentity(directory.path.c_str(), identity) == NO_ERROR &&
            !entered.insert(identity).second)
            return;
        if (OpenSubdirectories(directory))
            walk.push_back(std::move(directory));
    };
    // The start is taken from its drive's root once; every path below is
    // built from that.
    enter(path, RootedPath(path));
    while (!walk.empty()) {
        OpenDirectory& top = walk.back();
        if (top.hasEntry && !SearchStop.load()) {
            bool descend = IsPlainSubdirectory(top.entry);
            std::string shown, rooted;
            if (descend) {
                shown = ChildPath(top.shown, top.entry.achName);
                rooted = RootedChildPath(top.path, top.entry.achName);
            }
            top.hasEntry = FindNextOne(top.handle, top.entry);
            if (descend)
                enter(std::move(shown), std::move(rooted)); // may move the walk's records
            continue;
        }
        DosFindClose(top.handle);
        OpenDirectory finished = std::move(top);
        walk.pop_back();
        inserted += SearchFiles(request, finished.shown, finished.path);
    }
    return inserted;
}

BOOL SetSearchDirectory(PCSZ path) {
    if (!path || !path[0])
        return TRUE;
    if (path[1] == ':') {
        ULONG drive =
            static_cast<ULONG>(std::toupper(static_cast<unsigned char>(path[0])) - 'A' + 1);
        DosSetDefaultDisk(drive);
        if (path[2])
            DosSetCurrentDir(path + 2);
        return TRUE;
    }
    DosSetCurrentDir(path);
    return TRUE;
}

void FindFilesThread(ULONG parameter) {
    std::unique_ptr<FindFilesRequest> request(
        static_cast<FindFilesRequest*>(TakeThreadBlock(parameter)));
    if (!request)
        return;
    HAB hab = WinInitialize(0);
    HMQ hmq = WinCreateMsgQueue(hab, 0);
    SetSearchDirectory(request->statusText);
    if (!SearchConcatenate.load())
        WinSendMsg(request->listWindow, LM_DELETEALL, nullptr, nullptr);
    std::string start, pattern;
    SplitSearchSpec(request->searchSpec, start, pattern);
    CopyText(request->mask, pattern.c_str());
    ULONG found = SearchDirectory(*request, start.c_str());
    // The count is shown before the window hears of the end, so a window
    // idle again never has its title overwritten by a finished search.
    std::string status =
        std::string(request->statusText) + " - " + GroupThousands(found) + " MP3 files found.";
    CopyText(request->statusText, status.c_str());
    WinSetWindowText(request->titleBar, request->statusText);
    WinPostMsg(request->notifyWindow, WM_COMMAND, MPFROMSHORT(IDM_FIND_LISTED), nullptr);
    if (hmq)
        WinDestroyMsgQueue(hmq);
    WinTerminate(hab);
}

BOOL StartFindFiles(HWND searchWindow, PCSZ startPath) {
    std::unique_ptr<FindFilesRequest> request(new (std::nothrow) FindFilesRequest);
    if (!request) {
        ShowMessageBox(searchWindow, "Out of Memory !", "Tarvine - Error", MessageBoxKind::Error);
        return FALSE;
    }
    request->readTags = ReadTagsInSearch.load() ? 1 : 0;
    request->recurse = 1;
    request->sortColumn = SearchSortColumn.load();
    request->sortAscending = SearchSortAscending.load() ? 1 : 0;
    CopyText(request->mask, "*.mp3");
    CopyText(request->statusText, startPath);
    CopyText(request->searchSpec, (std::string(request->statusText) + request->mask).c_str());
    request->titleBar = WinWindowFromID(WinQueryWindow(searchWindow, QW_PARENT), FID_TITLEBAR);
    request->listWindow = WinWindowFromID(searchWindow, ID_SEARCH_LIST);
    request->notifyWindow = searchWindow;

    return StartSearchThread(searchWindow, std::move(request), FindFilesThread, kStackSize,
                             "Error start FindFiles thread.");
}
