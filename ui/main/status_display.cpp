// The clock that ends a song when the counted time reaches the total time,
// the half-second poll of a stream's track title, the playlist's row
// drawing and the control notifications of the main client.
#include "ui/main/status_display.h"

#include "core/app_state.h"
#include "core/memory_helpers.h"
#include "core/menu_check.h"
#include "core/text_helpers.h"
#include "engine/player_command.h"
#include "platform/dos/clock.h"
#include "platform/pm/controls.h"
#include "platform/pm/fields.h"
#include "platform/pm/menu.h"
#include "platform/pm/pmgpi.h"
#include "platform/pm/pmwin.h"
#include "platform/pm/pointer.h"
#include "player/engine_start.h"
#include "player/playback.h"
#include "player/ripping.h"
#include "player/volume.h"
#include "resources/mp3dlg.h"
#include "ui/main/entry_line.h"

#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Answers the client's timer, owner-draw and control messages, and passes chosen songs on to
// playback. The clock tick counts the seconds and posts IDM_NEXT at the end of a song, while the
// status tick reaps an ended engine and refreshes the stream title. A double-click runs through
// MainControl and PlaySelected to RequestPlayback, which calls the handler held here or
// StartPlayback. Playlist rows and path store rows share one index, and both drawing and playing
// rely on that.
std::atomic<PlayRequestHandler> g_playHandler{nullptr};

// The digits of a "mm:ss" text read as one decimal number: 04:31 gives 431.
unsigned long TimeDigits(PCSZ text) {
    char copy[32];
    CopyText(copy, text);
    RemoveChars(copy, ":");
    return std::strtoul(copy, nullptr, 10);
}

void ClockTick(HWND client) {
    // Counting before the comparison means that a total of "00:00" does not end a song at its
    // first tick: the total reads as 0 and the elapsed time as 1.
    ULONG elapsed = ++appState.elapsedSeconds;
    char text[32];
    // 271 seconds become "04:31", which TimeDigits reads as 431. The two times can be compared in
    // this form because both are written as minutes and seconds.
    std::snprintf(text, sizeof text, "%02u:%02u", elapsed / 60, elapsed % 60);
    appState.elapsedTimeText.Set(text);
    WinSetWindowText(appState.elapsedTimeWindow.load(), text);

    if (TimeDigits(appState.totalTimeText.Get().c_str()) != TimeDigits(text))
        return;
    ResetPlayDisplay();
    // Posted, not sent, so this tick is finished before the client handles the command.
    if (appState.noAutoAdvance == 0)
        WinPostMsg(client, WM_COMMAND, MPFROMSHORT(IDM_NEXT), nullptr);
}

// Whether the first four characters agree, case ignored (a shorter text
// agrees only where both end together).
bool SameFirstFour(PCSZ a, PCSZ b) {
    for (int i = 0; i < 4; ++i) {
        // The cast is needed because tolower is undefined for negative char values other than EOF.
        auto ca = static_cast<unsigned char>(a[i]);
        auto cb = static_cast<unsigned char>(b[i]);
        if (std::tolower(ca) != std::tolower(cb))
            return false;
        // The characters are equal here, so both texts end together; going on would read past
        // their terminators.
        if (ca == 0)
            return true;
    }
    return true;
}

void StatusPoll(HWND client) {
    // An engine that ended is reaped here; the next start starts it again.
    if (appState.engineStarted.load())
        EngineSessionEnded();
    if (appState.streamConnected == 0)
        return;
    FollowRipTitleFile(client);
    // The flag is read again because FollowRipTitleFile has run since the first test.
    if (appState.streamConnected == 0 && appState.playStarting == 1 &&
        IsMenuItemChecked(appState.popupMenu.load(), IDM_RIP_STREAM))
        return;
    char reply[261] = {};
    SendPlayerCommand(CMD_ID3_TRACK, reply, sizeof reply);
    if (SameFirstFour(reply, appState.lastTrackTitle.Get().c_str()))
        return;
    appState.lastTrackTitle.Set(reply);
    WinSetWindowText(appState.songInfoWindow.load(), reply);
}

std::string StoreText(HWND list, LONG index, ULONG capacity) {
    std::string text(static_cast<std::size_t>(capacity) + 1, '\0');
    WinQueryLboxItemText(list, index, text.data(), capacity);
    // The buffer has one byte more than the query may fill, so a zero is left for find even when
    // the text is cut.
    text.resize(text.find('\0'));
    return text;
}

void PlaySelected(LONG selected) {
    if (appState.playStarting == 1 ||
        IsMenuItemChecked(appState.popupMenu.load(), IDM_RIP_STREAM)) {
        // The sleep holds this thread for a quarter of a second, so the next mouse move cannot
        // replace the refusing pointer at once.
        WinSetPointer(HWND_DESKTOP, appState.refusePointer.load());
        DosSleep(250);
        return;
    }
    if (selected < 0)
        return;
    HWND paths = appState.pathStore.load();
    auto length = static_cast<LONG>(LONGFROMMR(WinSendMsg(
        paths, LM_QUERYITEMTEXTLENGTH, MPFROMLONG(static_cast<ULONG>(selected)), nullptr)));
    if (length < 0)
        return;
    // One byte is added for the terminator: a path of 12 characters needs 13. If the allocation
    // fails, the function leaves before any playback state has changed.
    auto* copy = static_cast<char*>(AllocOrWarn(static_cast<std::size_t>(length) + 1));
    if (!copy)
        return;
    WinQueryLboxItemText(paths, selected, copy, static_cast<ULONG>(length) + 1);
    ripState.ripSegmentCount = 0;
    // Holds off the IDM_NEXT of ClockTick while the old song's display is reset. It is cleared
    // again before the new song is requested, so that this one can advance at its end.
    appState.noAutoAdvance = 1;
    HWND menu = appState.popupMenu.load();
    WinSendMsg(menu, MM_SETITEMTEXT, MPFROMSHORT(IDM_RIP_STREAM), MPFROMP("Rip S~tream"));
    SetMenuItemChecked(menu, IDM_RIP_STREAM, FALSE);
    ResetPlayDisplay();
    appState.noAutoAdvance = 0;
    RequestPlayback(copy, selected);
    // The path is freed as soon as the request returns, so a handler that needs it later must make
    // its own copy.
    FreeIfSet(copy);
}

} // namespace

void SetPlayRequestHandler(PlayRequestHandler handler) {
    g_playHandler = handler;
}

void RequestPlayback(PCSZ path, LONG index) {
    // The handler is loaded once, so the pointer tested is the one called even if it is replaced
    // in between.
    if (PlayRequestHandler handler = g_playHandler.load())
        handler(path, index);
    else
        StartPlayback(path, index);
}

MRESULT MainTimer(HWND client, MPARAM mp1) {
    switch (SHORT1FROMMP(mp1)) {
    case TID_CLOCK: ClockTick(client); break;
    case TID_STATUS: StatusPoll(client); break;
    default: break;
    }
    return nullptr;
}

MRESULT MainDrawItem(HWND, MPARAM mp1, MPARAM mp2) {
    if (SHORT1FROMMP(mp1) != ID_PLAYLIST)
        return MRFROMLONG(FALSE);
    auto* item = static_cast<POWNERITEM>(PVOIDFROMMP(mp2));
    LONG background = CLR_BLACK;
    if (item->fsState) {
        background = CLR_BLUE;
        // Clearing fsState here and fsStateOld below tells the list box that the selection is
        // already drawn; otherwise it would add its own highlighting. The background must be
        // chosen before this.
        item->fsState = 0;
    }
    std::string line;
    LONG foreground = CLR_RED;
    if (EntryLine(item->idItem, line)) {
        std::string path = StoreText(appState.pathStore.load(), item->idItem, 260);
        // The comparison is exact, including case, so the playing song's row turns white only if
        // its stored path equals nowPlaying.
        foreground = path == appState.nowPlaying.Get() ? CLR_WHITE : CLR_GREEN;
    }
    WinDrawText(item->hps, -1, line.c_str(), &item->rclItem, foreground, background,
                DT_LEFT | DT_VCENTER | DT_ERASERECT);
    item->fsStateOld = 0;
    return MRFROMLONG(TRUE);
}

MRESULT MainMeasureItem(HWND client) {
    // Zeroed so that the row height is 0, not a stray value, when no presentation space is
    // available.
    FONTMETRICS metrics{};
    if (HPS hps = WinGetPS(client)) {
        GpiQueryFontMetrics(hps, sizeof metrics, &metrics);
        WinReleasePS(hps);
    }
    return MRFROMLONG(metrics.lMaxBaselineExt);
}

MRESULT MainControl(HWND, MPARAM mp1, MPARAM) {
    LONG selected = LONGFROMMR(WinSendMsg(appState.playlistBox.load(), LM_QUERYSELECTION,
                                          MPFROMSHORT(static_cast<SHORT>(LIT_FIRST)), nullptr));
    char reply[ENGINE_REPLY_MAX + 1];
    switch (SHORT1FROMMP(mp1)) {
    case ID_PLAYLIST:
        if (SHORT2FROMMP(mp1) == LN_ENTER)
            PlaySelected(selected);
        break;
    case ID_VOLUME_SPIN:
        if (SHORT2FROMMP(mp1) == SPBN_UPARROW) {
            // The command goes out before ShowVolume, so that the display follows the change. The
            // reply is not used.
            SendPlayerCommand(CMD_VOLUME_UP, reply, sizeof reply);
            ShowVolume();
        } else if (SHORT2FROMMP(mp1) == SPBN_DOWNARROW) {
            SendPlayerCommand(CMD_VOLUME_DOWN, reply, sizeof reply);
            ShowVolume();
        }
        break;
    default: break;
    }
    return nullptr;
}
