// AddDirectoryThread: the directory's normal "*.mp3" files, in the order the
// file system lists them, appended behind the entries already in the list.
#include "playlist/add_directory.h"

#include "core/message_box.h"
#include "core/worker_thread.h"
#include "platform/dos/drives.h"
#include "platform/dos/find.h"
#include "platform/pm/pmwin.h"
#include "playlist/list_read.h"

#include <cstddef>
#include <memory>
#include <new>
#include <string>

namespace {

// Lists a directory in batches into one heap buffer and appends a playlist entry for each record
// found. StartAddDirectory copies the caller's text and hands it to the thread, which owns it from
// then on. The thread makes that directory current before it searches, because the search pattern
// carries no path; the same text is then put in front of each name.
constexpr ULONG kBufferSize = 32768;
constexpr ULONG kEntriesPerCall = 100;

void AppendFound(const std::string& directory, const char* buffer, ULONG count) {
    // Records vary in length, and each holds the byte distance to the next, with 0 in the last.
    // Distances of 40, 44 and 0 put the records at 0, 40 and 84.
    std::size_t offset = 0;
    for (ULONG i = 0; i < count; ++i) {
        const auto* entry = reinterpret_cast<const FILEFINDBUF3*>(buffer + offset);
        AppendPlaylistEntry((directory + entry->achName).c_str());
        if (!entry->oNextEntryOffset)
            break;
        offset += entry->oNextEntryOffset;
    }
}

} // namespace

void AddDirectoryThread(ULONG parameter) {
    std::unique_ptr<char[]> directory = TakeWorkerRequest<char[]>(parameter);
    if (!directory)
        return;
    WorkerAnchor anchor;
    DosSetCurrentDir(directory.get());
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[kBufferSize]);
    if (!buffer) {
        ShowMessageBox(HWND_DESKTOP, "Could not allocate memory.", ERROR_CAPTION,
                       MessageBoxKind::Error);
    } else {
        std::string prefix(directory.get());
        // HDIR_CREATE asks for a search handle of its own, which is closed below only if the first
        // call succeeded.
        HDIR handle = HDIR_CREATE;
        ULONG count = kEntriesPerCall;
        APIRET rc = DosFindFirst("*.mp3", &handle, FILE_NORMAL, buffer.get(), kBufferSize, &count,
                                 FIL_STANDARD);
        if (rc == NO_ERROR) {
            do {
                AppendFound(prefix, buffer.get(), count);
                // The call overwrites count with the number of entries returned, so it is set back
                // to the maximum before each further call; otherwise a short batch would limit the
                // next one.
                count = kEntriesPerCall;
            } while (DosFindNext(handle, buffer.get(), kBufferSize, &count) == NO_ERROR);
            DosFindClose(handle);
        }
    }
}

BOOL StartAddDirectory(PCSZ directory) {
    std::unique_ptr<char[]> copy = WorkerTextCopy(directory, 260);
    if (!copy) {
        ShowMessageBox(HWND_DESKTOP, OUT_OF_MEMORY_TEXT, ERROR_CAPTION, MessageBoxKind::Error);
        return FALSE;
    }
    if (!StartWorkerThread(AddDirectoryThread, std::move(copy), 32768)) {
        ShowMessageBox(HWND_DESKTOP, "Error start read file thread.", ERROR_CAPTION,
                       MessageBoxKind::Error);
        return FALSE;
    }
    return TRUE;
}
