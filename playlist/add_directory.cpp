// AddDirectoryThread: the directory's normal "*.mp3" files, in the order the
// file system lists them, appended behind the entries already in the list.
#include "playlist/add_directory.h"

#include "core/message_box.h"
#include "platform/dos/drives.h"
#include "platform/dos/find.h"
#include "platform/dos/thread.h"
#include "platform/pm/pmwin.h"
#include "playlist/list_read.h"
#include "playlist/thread_text.h"

#include <cstddef>
#include <memory>
#include <new>
#include <string>

namespace {

constexpr ULONG kBufferSize = 32768;
constexpr ULONG kEntriesPerCall = 100;

void AppendFound(const std::string& directory, const char* buffer, ULONG count) {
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
    std::unique_ptr<char[]> directory = TakeThreadText(parameter);
    if (!directory)
        return;
    HAB hab = WinInitialize(0);
    HMQ hmq = WinCreateMsgQueue(hab, 0);
    DosSetCurrentDir(directory.get());
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[kBufferSize]);
    if (!buffer) {
        ShowMessageBox(HWND_DESKTOP, "Could not allocate memory.", "Tarvine - Error",
                       MessageBoxKind::Error);
    } else {
        std::string prefix(directory.get());
        HDIR handle = HDIR_CREATE;
        ULONG count = kEntriesPerCall;
        APIRET rc = DosFindFirst("*.mp3", &handle, FILE_NORMAL, buffer.get(), kBufferSize, &count,
                                 FIL_STANDARD);
        if (rc == NO_ERROR) {
            do {
                AppendFound(prefix, buffer.get(), count);
                count = kEntriesPerCall;
            } while (DosFindNext(handle, buffer.get(), kBufferSize, &count) == NO_ERROR);
            DosFindClose(handle);
        }
    }
    if (hmq)
        WinDestroyMsgQueue(hmq);
    WinTerminate(hab);
}

BOOL StartAddDirectory(PCSZ directory) {
    ULONG parked = ParkThreadText(directory, 260);
    if (!parked) {
        ShowMessageBox(HWND_DESKTOP, "Out of Memory !", "Tarvine - Error", MessageBoxKind::Error);
        return FALSE;
    }
    TID thread = 0;
    if (DosCreateThread(&thread, AddDirectoryThread, parked, CREATE_READY, 32768) != NO_ERROR) {
        TakeThreadText(parked);
        ShowMessageBox(HWND_DESKTOP, "Error start read file thread.", "Tarvine - Error",
                       MessageBoxKind::Error);
        return FALSE;
    }
    return TRUE;
}
