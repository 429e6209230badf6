// SearchListReadThread and its starter: a list file read in lines of at most
// 260 characters (longer ones skipped whole); MP3 file lines (streams
// skipped) become search rows with the Location as written (a Linux path's
// in its drive form), the frame's title following the reading.
#include "playlist/search_list_read.h"

#include "core/app_state.h"
#include "core/message_box.h"
#include "core/path_helpers.h"
#include "core/text_helpers.h"
#include "core/text_lines.h"
#include "platform/dos/files.h"
#include "platform/dos/thread.h"
#include "platform/pm/controls.h"
#include "platform/pm/dialog.h"
#include "platform/pm/pmwin.h"
#include "platform/pm/pointer.h"
#include "playlist/list_entries.h"
#include "playlist/search_state.h"
#include "playlist/search_thread_start.h"
#include "resources/mp3dlg.h"
#include "tags/song_texts.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <utility>

namespace {

constexpr std::size_t kLineMax = 260;
constexpr ULONG kStackSize = 32768;

// What the reading thread is handed and owns.
struct SearchListRequest {
    CHAR path[CCHMAXPATH]{};
    HWND searchWindow{NULLHANDLE};
};

bool IsSearchFileEntry(PCSZ line) {
    return !IsStreamAddress(line) && IsMp3Path(line);
}

// Inserts the row by the sort setting in force now; false when the list refused it.
bool InsertSorted(HWND list, const std::string& row) {
    MPARAM where = MPFROM2SHORT(
        static_cast<SHORT>(SearchSortAscending.load() ? LIT_SORTASCENDING : LIT_SORTDESCENDING),
        SearchSortColumn.load());
    LONG index =
        LONGFROMMR(WinSendMsg(list, LM_INSERTITEM, where, MPFROMP(const_cast<char*>(row.c_str()))));
    return index >= 0;
}

// Reads the lines into the list while no stop is asked; returns the rows.
// No further than length characters, the file's length at the start.
ULONG ReadRows(std::FILE* file, std::uint64_t length, ListFileForm form, HWND frame, HWND list) {
    ULONG count = 0;
    std::string line;
    TextLineReader reader(file, &length);
    while (!SearchStop.load()) {
        LineRead read = ReadTextLine(reader, line, kLineMax);
        if (read == LineRead::End)
            break;
        std::string entry = ListLineEntry(form, read, line);
        if (!IsSearchFileEntry(entry.c_str()))
            continue;
        std::string row =
            BuildSearchRow(entry.c_str(), LocationForm::PlaylistFile, ReadTagsInSearch.load());
        WinSetWindowText(frame, BaseNameOfPath(entry.c_str()).c_str());
        if (InsertSorted(list, row))
            ++count;
    }
    return count;
}

} // namespace

void SearchListReadThread(ULONG parameter) {
    std::unique_ptr<SearchListRequest> request(
        static_cast<SearchListRequest*>(TakeThreadBlock(parameter)));
    if (!request)
        return;
    HAB hab = WinInitialize(0);
    HMQ hmq = WinCreateMsgQueue(hab, 0);
    WinSetPointer(HWND_DESKTOP, WinLoadPointer(HWND_DESKTOP, NULLHANDLE, ID_POINTER_WAIT));
    HWND frame = WinQueryWindow(request->searchWindow, QW_PARENT);
    HWND list = WinWindowFromID(request->searchWindow, ID_SEARCH_LIST);
    if (std::FILE* file = FileOpen(request->path, "r")) {
        if (!SearchConcatenate.load())
            WinSendMsg(list, LM_DELETEALL, nullptr, nullptr);
        std::uint64_t length = 0;
        if (!QueryFileSize64(request->path, length))
            length = UINT64_MAX;
        ULONG count = ReadRows(file, length, ListFileFormOf(request->path), frame, list);
        std::fclose(file);
        std::string title =
            std::string(request->path) + " - " + GroupThousands(count) + " Entries Listed";
        WinSetWindowText(frame, title.c_str());
    } else {
        ShowMessageBox(frame, "Failed to open file.", "Tarvine - Error", MessageBoxKind::Error);
    }
    WinPostMsg(frame, WM_COMMAND, MPFROMSHORT(IDM_FIND_LISTED), nullptr);
    if (hmq)
        WinDestroyMsgQueue(hmq);
    WinTerminate(hab);
}

BOOL StartSearchListRead(HWND searchWindow, PCSZ path) {
    std::unique_ptr<SearchListRequest> request(new (std::nothrow) SearchListRequest);
    if (request) {
        CopyText(request->path, path);
        request->searchWindow = searchWindow;
    }
    return StartSearchThread(searchWindow, std::move(request), SearchListReadThread, kStackSize,
                             "Error start read file thread.");
}
