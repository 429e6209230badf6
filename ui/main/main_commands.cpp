// WM_COMMAND at the main client: stop, next (in order or at random), the
// loaded list, the recall entries, the list commands of the Options menu,
// the product dialog, the desktop icon and the rip folder.
#include "ui/main/main_commands.h"

#include "core/app_state.h"
#include "core/find_window.h"
#include "core/menu_check.h"
#include "core/message_box.h"
#include "core/path_helpers.h"
#include "engine/player_command.h"
#include "platform/dos/clock.h"
#include "platform/pm/controls.h"
#include "platform/pm/frame.h"
#include "platform/pm/menu.h"
#include "platform/pm/pmwin.h"
#include "platform/pm/pointer.h"
#include "platform/shell/launch.h"
#include "platform/shell/objects.h"
#include "player/playback.h"
#include "player/ripping.h"
#include "playlist/add_directory.h"
#include "playlist/list_read.h"
#include "playlist/list_save.h"
#include "resources/mp3dlg.h"
#include "ui/editor/directory_browse_dialog.h"
#include "ui/search/list_file_dialogs.h"
#include "ui/main/item_info.h"
#include "ui/main/main_window.h"
#include "ui/main/product_info_dialog.h"
#include "ui/main/random_play.h"
#include "ui/main/status_display.h"
#include "ui/search/search_window.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace {

// Carries out the commands that reach the main window from its buttons, its menu and other code;
// MainCommand picks the action by id and leaves unknown ids to the default procedure. A playlist
// entry has the same index in the playlist box, the title store and the path store, so changes to
// the list go to all three. The menu's check marks are themselves the record of whether random
// play and ripping are on. Next keeps its place in nextPosition, and noAutoAdvance is raised where
// a run of songs ends or is stopped.
constexpr ULONG kEntryMax = 261;
constexpr char ERROR_CAPTION[] = "Tarvine - Error";

void Refuse() {
    WinSetPointer(HWND_DESKTOP, appState.refusePointer.load());
    // Holds the calling thread for half a second so that the refusing pointer can be seen.
    DosSleep(500);
}

LONG ItemCount(HWND box) {
    return LONGFROMMR(WinSendMsg(box, LM_QUERYITEMCOUNT, nullptr, nullptr));
}

std::string ItemText(HWND box, LONG index) {
    // The spare byte and the zero fill keep the text terminated, and a failed query yields an
    // empty string.
    char text[kEntryMax + 1]{};
    WinQueryLboxItemText(box, index, text, kEntryMax);
    return text;
}

std::string MenuText(USHORT id) {
    char text[kEntryMax + 1]{};
    WinSendMsg(appState.popupMenu.load(), MM_QUERYITEMTEXT, MPFROM2SHORT(id, kEntryMax),
               MPFROMP(text));
    return text;
}

void SetMenuText(USHORT id, PCSZ text) {
    WinSendMsg(appState.popupMenu.load(), MM_SETITEMTEXT, MPFROMSHORT(id), MPFROMP(text));
}

void Next() {
    if (appState.playStarting == 1)
        return Refuse();
    LONG n = ItemCount(appState.playlistBox.load());
    if (n == 0)
        return Refuse();
    appState.noAutoAdvance = 0;
    // A list shortened below the count starts again from the top.
    if (appState.nextPosition > n)
        appState.nextPosition = 0;
    LONG i = appState.nextPosition;
    // Scales the draw to the list's length: 10 entries and a draw of 16384 give 163840 / 32767, so
    // index 5. The product is taken in 64 bits because a long list could overflow 32. The draw
    // replaces only i; nextPosition goes on counting the songs.
    if (IsMenuItemChecked(appState.popupMenu.load(), IDM_RANDOM))
        i = static_cast<LONG>(static_cast<std::uint64_t>(n) * NextRandomPlay() / 32767u);
    // With 3 entries in order, positions 0, 1 and 2 play. The fourth call finds 3, goes back to 0,
    // turns advancing off and starts nothing; the call after that begins at the top.
    if (appState.nextPosition == n) {
        appState.noAutoAdvance = 1;
        appState.nextPosition = 0;
    } else {
        appState.nextPosition = appState.nextPosition + 1;
    }
    // Past the last entry there is nothing to start: the run ends here.
    if (i >= n) {
        appState.noAutoAdvance = 1;
        return;
    }
    RequestPlayback(ItemText(appState.pathStore.load(), i).c_str(), i);
}

void Stop() {
    // Segment count and flag change before the engine is told to stop, so code that reads them
    // meanwhile already sees the run as ended.
    ripState.ripSegmentCount = 0;
    appState.noAutoAdvance = 1;
    char reply[ENGINE_REPLY_MAX + 1];
    SendPlayerCommand(CMD_STOP, reply, sizeof reply);
    // The engine records across a stop; ripping ends here.
    if (IsMenuItemChecked(appState.popupMenu.load(), IDM_RIP_STREAM))
        SendPlayerCommand(CMD_WRITE_TO_DISK_OFF, reply, sizeof reply);
    appState.playStarting = 0;
    ResetPlayDisplay();
    SetMenuText(IDM_RIP_STREAM, "Rip S~tream");
    // Cleared only after the test above, which needs the mark to know whether recording has to be
    // switched off.
    SetMenuItemChecked(appState.popupMenu.load(), IDM_RIP_STREAM, FALSE);
    appState.lastTrackTitle.Clear();
    SetWindowListTitle(IDLE_WINDOW_LIST_TITLE);
}

void ToggleRipping(HWND client) {
    HWND menu = appState.popupMenu.load();
    // The check mark decides the direction: set, this call ends the ripping; clear, it begins one.
    if (IsMenuItemChecked(menu, IDM_RIP_STREAM)) {
        ripState.ripSegmentCount = 0;
        char reply[ENGINE_REPLY_MAX + 1];
        SendPlayerCommand(CMD_WRITE_TO_DISK_OFF, reply, sizeof reply);
        SetMenuText(IDM_RIP_STREAM, "Rip S~tream");
        SetMenuItemChecked(menu, IDM_RIP_STREAM, FALSE);
        appState.lastTrackTitle.Clear();
        return;
    }
    RipStream(client);
    // Stopped at once for lack of disk space: ripping stays off.
    if (ripState.ripSegmentCount == 0)
        return;
    SetMenuText(IDM_RIP_STREAM, "S~top Ripping");
    SetMenuItemChecked(menu, IDM_RIP_STREAM, TRUE);
}

void Recall(USHORT id) {
    std::string text = MenuText(id);
    // Anything under five characters is too short to hold a song and is ignored.
    if (text.size() < 5)
        return;
    // The song is what follows the first space: "1 C:\A.MP3" gives "C:\A.MP3". Without a space
    // find returns npos, the added 1 wraps to 0 and the whole text is taken.
    std::string song = text.substr(text.find(' ') + 1);
    appState.noAutoAdvance = 0;
    // The index -1 marks a song that is not played from a row of the playlist.
    if (IsPlayableTarget(song.c_str()))
        RequestPlayback(song.c_str(), -1);
}

void RemoveSelected(HWND client) {
    LONG s = LONGFROMMR(WinSendMsg(appState.playlistBox.load(), LM_QUERYSELECTION,
                                   MPFROMSHORT(LIT_FIRST), nullptr));
    // With nothing selected the list box answers a negative index.
    if (s < 0)
        return;
    // The index was read once, before any deletion, and the same one goes to all three boxes so
    // that their rows keep matching. nextPosition is not adjusted here; Next copes with one beyond
    // the shortened list.
    for (HWND box :
         {appState.playlistBox.load(), appState.titleStore.load(), appState.pathStore.load()})
        WinPostMsg(box, LM_DELETEITEM, MPFROMLONG(static_cast<ULONG>(s)), nullptr);
    WinInvalidateRect(client, nullptr, TRUE);
}

void NewList() {
    // The offer to save has to come while the boxes still hold the old list.
    OfferToSavePlaylist();
    for (HWND box :
         {appState.playlistBox.load(), appState.pathStore.load(), appState.titleStore.load()})
        WinSendMsg(box, LM_DELETEALL, nullptr, nullptr);
    // An empty path means that no list file is loaded; the tag editor then adds no list name to
    // its caption.
    appState.playlistPath.Set("");
}

void ListLoaded(HWND client) {
    // A song given at the start takes precedence over the list's first entry. It is requested
    // after two seconds, during which this thread waits.
    if (appState.startSongGiven == 1) {
        DosSleep(2000);
        appState.noAutoAdvance = 0;
        RequestPlayback(appState.startSong, -1);
        return;
    }
    // Sent and not posted, so Next has run by the time this returns.
    WinSendMsg(client, WM_COMMAND, MPFROMSHORT(IDM_NEXT), nullptr);
}

void ProgramIcon() {
    std::string id = "<WP_Tarvine>";
    // The fixed OBJECTID lets CO_REPLACEIFEXISTS replace an icon made earlier instead of adding a
    // second. ASSOCFILTER associates *.MP3 files with the program object.
    std::string setup = std::string("PROGTYPE=PM;EXENAME=") + appState.programPath +
                        ";OBJECTID=" + id + ";ASSOCFILTER=*.MP3;STARTUPDIR=";
    if (ShowMessageBox(HWND_DESKTOP, "Create Desktop Icon ?", "Tarvine",
                       MessageBoxKind::Question) != MBID_YES)
        return;
    if (!WinCreateObject("WPProgram", "Tarvine", setup.c_str(), "<WP_DESKTOP>", CO_REPLACEIFEXISTS))
        ShowMessageBox(HWND_DESKTOP, "WinCreateObject error:", ERROR_CAPTION,
                       MessageBoxKind::Error);
}

void NewMp3s(HWND client) {
    char dir[kEntryMax]{};
    // A copy is taken because the backslashes are stripped in place and ripDir has to keep its
    // text. The last byte is never written, so the zero fill ends even a cut path.
    std::strncpy(dir, appState.ripDir, sizeof dir - 1);
    StripTrailingBackslashes(dir);
    if (!OpenFolderInFileManager(dir))
        ShowMessageBox(client, (std::string("Error accessing: ") + dir).c_str(), ERROR_CAPTION,
                       MessageBoxKind::Error);
}

} // namespace

MRESULT MainCommand(HWND client, MPARAM mp1, MPARAM mp2) {
    USHORT id = SHORT1FROMMP(mp1);
    switch (id) {
    case IDB_STOP:
    case IDM_STOP: Stop(); break;
    case IDB_NEXT:
    case IDM_NEXT: Next(); break;
    case IDB_LOAD_LIST:
    case IDM_LOAD_LIST:
        // The offer comes before the dialog, which may replace the list, and nextPosition goes
        // back to 0 so that Next begins at the top.
        OfferToSavePlaylist();
        OpenPlaylistDialog(client);
        appState.nextPosition = 0;
        break;
    case IDB_MINIMIZE:
    case IDM_MINIMIZE:
        WinSetWindowPos(appState.mainFrame.load(), 0, 0, 0, 0, 0, SWP_MINIMIZE);
        // Minimizing alone could leave the focus here, so the next top-level window is made
        // active.
        WinSetActiveWindow(HWND_DESKTOP, WinQueryWindow(client, QW_NEXTTOP));
        break;
    case IDB_EXIT:
    // Posted, so that this command has returned before the window starts to close.
    case IDM_EXIT: WinPostMsg(client, WM_CLOSE, nullptr, nullptr); break;
    case IDM_LIST_LOADED: ListLoaded(client); break;
    case IDM_RANDOM:
        SetMenuItemChecked(appState.popupMenu.load(), IDM_RANDOM,
                           !IsMenuItemChecked(appState.popupMenu.load(), IDM_RANDOM));
        break;
    case IDM_ADD_DIR: BrowseAndAddDirectory(client); break;
    case IDM_NEW_LIST: NewList(); break;
    case IDM_SAVE_LIST: SavePlaylistAs(client); break;
    case IDM_REMOVE_ITEM: RemoveSelected(client); break;
    case IDM_PRODUCT_INFO: RunProductInfoDialog(client); break;
    case IDM_PROGRAM_ICON: ProgramIcon(); break;
    case IDM_NEW_MP3S: NewMp3s(client); break;
    case IDM_SEARCH_EDIT:
        // A search window that is already there is left as it is, and no second one is opened.
        if (!FindWindowByClass(WC_FIND_FILE, WC_TARVINE, 0))
            SearchWindow(client, appState.programDir);
        break;
    case IDM_RIP_STREAM: ToggleRipping(client); break;
    case IDM_ITEM_INFO:
        // FALSE means that no entry is selected or that its path names no existing file.
        if (!ShowItemInfo(client))
            Refuse();
        break;
    default:
        // The recall ids are tested as one range, so they have to stay consecutive, with no other
        // command's id between them.
        if (id >= IDM_RECALL_1 && id <= IDM_RECALL_9) {
            Recall(id);
            break;
        }
        return WinDefWindowProc(client, WM_COMMAND, mp1, mp2);
    }
    return nullptr;
}
