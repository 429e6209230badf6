// ListReadThread and its starters: a list file read line by line, lines of
// at most 260 characters (longer ones skipped whole), each stream or MP3
// entry that a line names (Tarvine's own lines, other players' m3u and .pls
// lines) sent to the three lists.
#include "playlist/list_read.h"

#include "core/app_state.h"
#include "core/message_box.h"
#include "core/path_helpers.h"
#include "core/text_helpers.h"
#include "core/text_lines.h"
#include "core/worker_thread.h"
#include "platform/dos/beep.h"
#include "platform/dos/clock.h"
#include "platform/dos/files.h"
#include "platform/pm/controls.h"
#include "platform/pm/dialog.h"
#include "platform/pm/pmwin.h"
#include "playlist/list_entries.h"
#include "resources/mp3dlg.h"
#include "tags/song_texts.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace {

constexpr std::size_t kLineMax = 260;
constexpr ULONG kStackSize = 32768;

void InsertAtEnd(HWND list, PCSZ text) {
    WinSendMsg(list, LM_INSERTITEM, MPFROMSHORT(static_cast<SHORT>(LIT_END)),
               MPFROMP(const_cast<PSZ>(text)));
}

void InsertEntry(PCSZ text) {
    std::string title = AppendedEntryTitle(text);
    InsertAtEnd(appState.pathStore.load(), text);
    InsertAtEnd(appState.titleStore.load(), title.c_str());
    InsertAtEnd(appState.playlistBox.load(), "");
}

void EmptyLists() {
    for (HWND list :
         {appState.playlistBox.load(), appState.pathStore.load(), appState.titleStore.load()})
        WinSendMsg(list, LM_DELETEALL, nullptr, nullptr);
}

// Reads no further than the file's length at the start, so that a file that
// grows meanwhile cannot keep the reading going for ever. Returns whether
// the file was read to that end.
bool ReadLines(std::FILE* file, std::uint64_t length, ListFileForm form) {
    std::string line;
    TextLineReader reader(file, &length);
    for (LineRead read; (read = ReadTextLine(reader, line, kLineMax)) != LineRead::End;) {
        // A longer line or one with a zero byte names no entry; no piece of
        // it is taken.
        std::string entry = ListLineEntry(form, read, line);
        if (!IsPlayableEntry(entry.c_str()))
            continue;
        InsertEntry(entry.c_str());
        if (appState.streamConnected.load())
            DosSleep(1);
        if (appState.quitting.load())
            return false;
    }
    return true;
}

} // namespace

BOOL AppendPlaylistEntry(PCSZ text) {
    if (!text || !IsPlayableEntry(text))
        return FALSE;
    InsertEntry(text);
    return TRUE;
}

void ListReadThread(ULONG parameter) {
    std::unique_ptr<char[]> path = TakeWorkerRequest<char[]>(parameter);
    if (!path) {
        appState.listReadsRunning.fetch_sub(1);
        return;
    }
    WorkerAnchor anchor;
    std::FILE* file = FileOpen(path.get(), "r");
    if (!file) {
        appState.listReadsRunning.fetch_sub(1);
        DosBeep(1750, 200);
    } else {
        std::uint64_t length = 0;
        if (!QueryFileSize64(path.get(), length))
            length = UINT64_MAX;
        EmptyLists();
        if (appState.listReadDelay.load())
            DosSleep(500);
        appState.listReadCutShort = ReadLines(file, length, ListFileFormOf(path.get())) ? 0 : 1;
        appState.listReadsRunning.fetch_sub(1);
        std::fclose(file);
        DosSleep(500);
        if (appState.firstListLoaded.exchange(1) == 0)
            WinSendMsg(appState.mainClient.load(), WM_COMMAND, MPFROMSHORT(IDM_LIST_LOADED),
                       nullptr);
    }
}

BOOL StartListRead(PCSZ path) {
    std::unique_ptr<char[]> copy = WorkerTextCopy(path, kLineMax);
    if (!copy) {
        ShowMessageBox(HWND_DESKTOP, OUT_OF_MEMORY_TEXT, ERROR_CAPTION, MessageBoxKind::Error);
        return FALSE;
    }
    appState.listReadDelay = 1;
    // Counted before the thread runs, so that no save finds the lists idle
    // between the start and the thread's first line.
    appState.listReadsRunning.fetch_add(1);
    if (!StartWorkerThread(ListReadThread, std::move(copy), kStackSize)) {
        appState.listReadsRunning.fetch_sub(1);
        ShowMessageBox(HWND_DESKTOP, "Error start read file thread.", ERROR_CAPTION,
                       MessageBoxKind::Error);
        return FALSE;
    }
    return TRUE;
}

void ReadFirstPlaylist() {
    std::string path = appState.playlistPath.Get();
    if (!path.empty() && PathExists(path.c_str())) {
        StartListRead(path.c_str());
        return;
    }
    std::string example = std::string(appState.programDir) + "example.lst";
    if (PathExists(example.c_str())) {
        appState.playlistPath.Set(example);
        StartListRead(example.c_str());
        return;
    }
    appState.playlistPath.Clear();
}
