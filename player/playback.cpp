// StartPlayback and the file and stream play threads, with the display reset,
// the window-list title, the raw-info query and DeselectAll they use.
#include "player/playback.h"

#include "core/app_state.h"
#include "core/menu_check.h"
#include "core/message_box.h"
#include "core/path_helpers.h"
#include "core/recall_list.h"
#include "core/text_helpers.h"
#include "core/window_helpers.h"
#include "core/worker_thread.h"
#include "engine/player_command.h"
#include "platform/dos/beep.h"
#include "platform/dos/clock.h"
#include "platform/pm/controls.h"
#include "platform/pm/pmgpi.h"
#include "platform/pm/pmwin.h"
#include "platform/pm/pointer.h"
#include "platform/pm/switchlist.h"
#include "player/engine_start.h"
#include "player/sound_notice.h"
#include "player/volume.h"
#include "resources/mp3dlg.h"

#include <memory>
#include <new>
#include <string>

namespace {

// Starts a playlist entry on the engine and keeps the player's windows in step with it.
// StartPlayback checks the engine, sets playStarting and passes a PlayRequest to a worker thread,
// one kind for files and one for streams. The thread sends the play command, waits for a reply
// that shows the engine is playing, then fills in titles, clocks, volume and the recall list, or
// resets the display on failure. RunPlayThread clears playStarting at the end and posts IDM_NEXT
// if the next entry is to be tried.
constexpr char STREAM_NO_DATA[] = "Error: Radio Stream No Data";
// Each poll is followed by half a second of sleep, so a silent stream is given up after at least
// 7.5 seconds, or 10.5 if an artist reply adds its 3.
constexpr int kStreamPolls = 15;
// Counted from 0, so it is the fifth pass, after four polls and about 2 seconds of sleep.
constexpr int kStreamArtistPoll = 4;

void ShowError(PCSZ text) {
    ShowMessageBox(appState.mainClient.load(), text, ERROR_CAPTION, MessageBoxKind::Error);
}

void Refuse() {
    WinSetPointer(HWND_DESKTOP, appState.refusePointer.load());
}

// A timer belongs to a window and an id; the two windows share the id, so each needs its own stop.
void StopClocks(HAB hab) {
    WinStopTimer(hab, appState.mainClient.load(), TID_CLOCK);
    WinStopTimer(hab, appState.spiralWindow.load(), TID_CLOCK);
}

// A negative index means the entry has no row; nothing is scrolled or repainted then, so callers
// that need a repaint ask for it themselves.
void ScrollToTop(LONG index) {
    if (index < 0)
        return;
    HWND box = appState.playlistBox.load();
    WinSendMsg(box, LM_SETTOPINDEX, MPFROMLONG(static_cast<ULONG>(index)), nullptr);
    WinInvalidateRect(box, nullptr, FALSE);
}

void SetSongInfo(PCSZ text) {
    WinSetWindowText(appState.songInfoWindow.load(), text);
}

} // namespace

void SetWindowListTitle(PCSZ text) {
    HSWITCH entry = WinQuerySwitchHandle(appState.mainFrame.load(), 0);
    appState.switchEntry = entry;
    SWCNTRL record;
    if (!entry || WinQuerySwitchEntry(entry, &record) != 0)
        return;
    // An MP3 path is cut to its base name, while a stream address or message is shown as it is.
    // The record was read first so that the entry's other fields are written back unchanged.
    std::string title = IsMp3Path(text) ? BaseNameOfPath(text) : std::string(text ? text : "");
    CopyText(record.szSwtitle, title.c_str());
    WinChangeSwitchEntry(entry, &record);
}

// Leaves noAutoAdvance as it is: both thread bodies read it after calling this to decide whether
// to go on to the next entry.
void ResetPlayDisplay() {
    HAB hab = WinQueryAnchorBlock(appState.mainClient.load());
    StopClocks(hab);
    appState.streamConnected = 0;
    appState.elapsedTimeText.Set("00:00");
    appState.totalTimeText.Set("00:00");
    WinSetWindowText(appState.elapsedTimeWindow.load(), "00:00");
    WinSetWindowText(appState.totalTimeWindow.load(), "00:00");
    SetSongInfo(IDLE_SONG_INFO);
    SetWindowListTitle(IDLE_WINDOW_LIST_TITLE);
}

RawInfo QueryRawInfo() {
    // make_unique zeroes the buffer, so after a failed command ParseRawInfo gets an empty text
    // with length 0.
    auto reply = std::make_unique<char[]>(ENGINE_REPLY_MAX + 1);
    ULONG received = 0;
    if (!SendPlayerCommand(CMD_RAWINFO, reply.get(), ENGINE_REPLY_MAX + 1, &received))
        received = 0;
    return ParseRawInfo(reply.get(), received);
}

void DeselectAll() {
    HWND box = appState.playlistBox.load();
    // Bounded by the rows the list holds, so a list that keeps a selection
    // cannot hold the thread forever.
    LONG rows = ListItemCount(box);
    // Each pass clears the first selected row, so the next one becomes first. The extra pass is
    // the one that finds none: with 3 rows selected, three passes clear and the fourth stops.
    for (LONG pass = 0; pass <= rows; ++pass) {
        auto row = static_cast<LONG>(LONGFROMMR(WinSendMsg(
            box, LM_QUERYSELECTION, MPFROMSHORT(static_cast<USHORT>(LIT_FIRST)), nullptr)));
        if (row < 0)
            break;
        WinSendMsg(box, LM_SELECTITEM, MPFROMLONG(static_cast<ULONG>(row)), MPFROMLONG(FALSE));
    }
}

void StartPlayback(PCSZ entry, LONG index) {
    if (appState.engineStarted.load() && EngineSessionEnded())
        RestartEngineSession(appState.mainFrame.load());
    // Covers a failed restart as well: RestartEngineSession clears engineStarted and sets it again
    // only once the engine has been started.
    if (!appState.engineStarted.load()) {
        ShowError("No response from vorn.exe.");
        return;
    }
    // While the rip menu item is checked only streams may start; a file is refused with a beep,
    // and what is playing is not touched.
    if (!IsStreamAddress(entry) && IsMenuItemChecked(appState.popupMenu.load(), IDM_RIP_STREAM)) {
        Refuse();
        DosBeep(1750, 200);
        DosSleep(500);
        return;
    }
    // Set before the thread exists, because the thread clears it when done; set later, it could
    // stay at 1 after a quick finish. The failure exits below clear it themselves.
    appState.playStarting = 1;
    ResetPlayDisplay();

    std::unique_ptr<PlayRequest> request(new (std::nothrow) PlayRequest);
    if (!request) {
        ShowError(OUT_OF_MEMORY_TEXT);
        appState.playStarting = 0;
        return;
    }
    CopyText(request->text, entry);
    request->index = index;
    PFNTHREAD body = IsStreamAddress(entry) ? StreamPlayThread : FilePlayThread;
    if (!StartWorkerThread(body, std::move(request), kPlayThreadStack)) {
        ShowError("Error starting play thread.");
        appState.playStarting = 0;
    }
}

// Each body returns whether the next entry is to be tried.
static bool StreamPlayThreadBody(const PlayRequest& request, HAB hab) {
    const char* address = request.text;
    appState.elapsedSeconds = 0;
    ScrollToTop(request.index);
    SetSongInfo((std::string("Connecting - ") + address).c_str());
    appState.nowPlaying.Set(address);
    WinInvalidateRect(appState.playlistBox.load(), nullptr, FALSE);
    SetWindowListTitle(address);

    std::string command = CMD_SHOUT;
    // The engine gets only the first "#"-separated part: "station#News" sends "station". Splitting
    // a copy leaves request.text whole for the recall list.
    std::string target = address;
    if (PSZ first = NthToken(target.data(), "#", 1))
        command += first;
    char ignored[ENGINE_REPLY_MAX] = {};
    SendPlayerCommand(command.c_str(), ignored, sizeof ignored);

    char status[261] = {};
    for (int poll = 0; poll < kStreamPolls; ++poll) {
        if (poll == kStreamArtistPoll) {
            char artist[261] = {};
            SendPlayerCommand(CMD_ID3_ARTIST, artist, sizeof artist);
            if (artist[0])
                DosSleep(3000);
        }
        // An empty status means no data yet. The sleep comes before the test, so even a prompt
        // answer is followed by half a second of settling.
        SendPlayerCommand(CMD_STATUS_INFO, status, sizeof status);
        DosSleep(500);
        if (status[0])
            break;
    }

    if (status[0]) {
        // A stream starts only the spiral window's timer; the main window's one-second clock is
        // started for files alone.
        WinStartTimer(hab, appState.spiralWindow.load(), TID_CLOCK, 50);
        appState.streamTitle.Clear();
        char title[260] = {};
        SendPlayerCommand(CMD_ID3_ARTIST, title, sizeof title);
        appState.streamTitle.Set(title);
        DosSleep(50);
        SetSongInfo(title);
        SetWindowListTitle(title);
        // Done once per engine run: RestartEngineSession clears volumeApplied, so the first song
        // after a restart gets the saved volume again.
        if (!appState.volumeApplied.load()) {
            ApplySavedVolume();
            appState.volumeApplied = 1;
            TellIfEngineIsSilent();
        }
        appState.streamConnected = 1;
        // While this is set, a failed start in either body returns false, so no IDM_NEXT is
        // posted.
        appState.noAutoAdvance = 1;
        AddToRecall(address);
    } else {
        Refuse();
        DosSleep(1);
        DeselectAll();
        Refuse();
        DosSleep(1);
        ScrollToTop(request.index);
        DosSleep(1);
        Refuse();
        DosSleep(1000);
        // The reset must come before the error text, since it writes the idle texts into the same
        // two places.
        ResetPlayDisplay();
        SetSongInfo(STREAM_NO_DATA);
        SetWindowListTitle(STREAM_NO_DATA);
        return !appState.noAutoAdvance.load();
    }
    return false;
}

// Takes the play time as the sign of success: after a 2-second wait, an empty reply means that the
// engine is not playing the file.
static bool FilePlayThreadBody(const PlayRequest& request, HAB hab) {
    const char* path = request.text;
    appState.elapsedSeconds = 0;
    appState.streamConnected = 0;
    appState.lastTrackTitle.Clear();
    appState.totalTimeText.Clear();

    char ignored[ENGINE_REPLY_MAX] = {};
    SendPlayerCommand((std::string(CMD_SHOUT) + path).c_str(), ignored, sizeof ignored);
    SetSongInfo(FileNameOfPath(path).c_str());
    appState.nowPlaying.Set(path);
    SetWindowListTitle(path);
    ScrollToTop(request.index);
    // Also without a row to scroll to, the list shows the new song playing.
    WinInvalidateRect(appState.playlistBox.load(), nullptr, FALSE);
    DosSleep(2000);

    char total[12] = {};
    SendPlayerCommand(CMD_PLAYTIME, total, sizeof total);
    appState.totalTimeText.Set(total);
    if (!total[0]) {
        Refuse();
        DosSleep(1000);
    }
    WinSetWindowText(appState.totalTimeWindow.load(), total);
    // Started before the play time is judged; on failure ResetPlayDisplay below stops both again.
    if (!appState.noAutoAdvance.load()) {
        WinStartTimer(hab, appState.mainClient.load(), TID_CLOCK, 1000);
        WinStartTimer(hab, appState.spiralWindow.load(), TID_CLOCK, 50);
    }

    if (total[0]) {
        if (!appState.volumeApplied.load()) {
            ApplySavedVolume();
            appState.volumeApplied = 1;
            TellIfEngineIsSilent();
        }
        DosSleep(250);
        RawInfo info = QueryRawInfo();
        // One retry after a quarter of a second; the second answer is used even if it is still
        // incomplete.
        if (!RawInfoIsComplete(info)) {
            DosSleep(250);
            info = QueryRawInfo();
        }
        std::string list = info.field[RAWINFO_INFO_LIST];
        // Shows the second comma-separated part of the info list, "b" of "a,b,c", for a second
        // before the title replaces it.
        PSZ second = NthToken(list.data(), ",", 2);
        SetSongInfo(WithSpacesCollapsed(second).c_str());
        DosSleep(1000);
        const std::string& title = info.field[RAWINFO_TITLE];
        std::string shown = title.empty() ? FileNameOfPath(path) : title;
        SetSongInfo(WithSpacesCollapsed(shown.c_str()).c_str());
        AddToRecall(path);
        return false;
    }
    ResetPlayDisplay();
    return !appState.noAutoAdvance.load();
}

// Each thread holds its windowing connection while it works and clears
// playStarting only after letting go of it. The next entry is asked for
// after that: the main window refuses "next" while a start is under way.
template <bool (*Body)(const PlayRequest&, HAB)> static void RunPlayThread(ULONG number) {
    // Takes ownership of the request, which is freed when this function returns. If there is none
    // the body is skipped, but playStarting is still cleared.
    std::unique_ptr<PlayRequest> request = TakeWorkerRequest<PlayRequest>(number);
    bool tryNext = false;
    if (request) {
        WorkerAnchor anchor;
        tryNext = Body(*request, anchor.hab());
    }
    appState.playStarting = 0;
    // Posted, not sent, so this thread can end without waiting for the main window to start the
    // next entry.
    if (tryNext)
        WinPostMsg(appState.mainClient.load(), WM_COMMAND, MPFROMSHORT(IDM_NEXT), nullptr);
}

void StreamPlayThread(ULONG request) {
    RunPlayThread<StreamPlayThreadBody>(request);
}
void FilePlayThread(ULONG request) {
    RunPlayThread<FilePlayThreadBody>(request);
}
