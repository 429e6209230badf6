// The "Tarvine" client: creates the player bar's children, lays them out on
// every position change, paints the bar's grey strip, moves the frame when
// the client is dragged, hands commands and the pop-up menu to their own
// files, closes, and saves the run's state when the platform asks for it at
// the end.
#include "ui/main/main_window.h"

#include "core/app_state.h"
#include "core/find_window.h"
#include "core/settings.h"
#include "engine/engine_session.h"
#include "engine/player_command.h"
#include "platform/dos/clock.h"
#include "platform/pm/controls.h"
#include "platform/pm/fields.h"
#include "platform/pm/frame.h"
#include "platform/pm/menu.h"
#include "platform/pm/pmgpi.h"
#include "platform/pm/pmwin.h"
#include "platform/pm/pointer.h"
#include "platform/pm/windowstore.h"
#include "playlist/list_save.h"
#include "resources/mp3dlg.h"
#include "ui/controls/hover_menu.h"
#include "ui/controls/spiral.h"
#include "ui/controls/three_d.h"
#include "ui/main/main_commands.h"
#include "ui/main/main_subclass.h"
#include "ui/main/popup_menu.h"
#include "ui/main/random_play.h"
#include "ui/main/status_display.h"
#include "ui/search/list_file_dialogs.h"

#include <array>
#include <atomic>
#include <ctime>

namespace {

constexpr ULONG kBitmapButton = WS_VISIBLE | BS_PUSHBUTTON | BS_BITMAP | BS_NOPOINTERFOCUS;

// The pointers loaded at creation, destroyed with the window.
struct LoadedPointers {
    HPOINTER search{0};
    HPOINTER refuse{0};
    HPOINTER hand{0};
    HPOINTER wait{0};
};
LoadedPointers g_pointers;

std::atomic<LONG> g_barHeight{0};

// A child of the client (or of the bar), owned by the client.
HWND MakeChild(HWND parent, HWND client, PCSZ className, PCSZ text, ULONG style, LONG x, LONG y,
               LONG cx, LONG cy, ULONG id, HWND behind = HWND_TOP) {
    return WinCreateWindow(parent, className, text, style, x, y, cx, cy, client, behind, id,
                           nullptr, nullptr);
}

void CreateChildren(HWND client) {
    // The playlist and its hidden parallel stores, then the bar.
    appState.playlistBox =
        MakeChild(client, client, WC_LISTBOX, "", WS_VISIBLE | LS_OWNERDRAW | LS_NOADJUSTPOS, 5,
                  250, 950, 300, ID_PLAYLIST);
    appState.pathStore = MakeChild(client, client, WC_LISTBOX, "", LS_NOADJUSTPOS, 0, 0, 0, 0,
                                   ID_PATH_STORE, HWND_BOTTOM);
    appState.titleStore = MakeChild(client, client, WC_LISTBOX, "", LS_NOADJUSTPOS, 0, 0, 0, 0,
                                    ID_TITLE_STORE, HWND_BOTTOM);
    appState.recallStore = MakeChild(client, client, WC_LISTBOX, "", LS_NOADJUSTPOS, 0, 0, 0, 0,
                                     ID_RECALL_STORE, HWND_BOTTOM);
    HWND bar = MakeChild(client, client, WC_3DFRAME, "", WS_VISIBLE, 0, 0, 0, 0, ID_CONTROL_BAR);
    appState.controlBar = bar;

    // The bar's and the client's other children, in the order of the bar.
    appState.elapsedTimeWindow =
        MakeChild(bar, client, WC_3DTEXT, "00:00", WS_VISIBLE | DT_RIGHT | DT_VCENTER, 10, 5, 40,
                  20, ID_ELAPSED_TIME);
    appState.totalTimeWindow =
        MakeChild(bar, client, WC_3DTEXT, "00:00", WS_VISIBLE | DT_RIGHT | DT_VCENTER, 60, 5, 40,
                  20, ID_TOTAL_TIME);
    appState.volumeSpin = MakeChild(client, client, WC_SPINBUTTON, "",
                                    WS_VISIBLE | SPBS_MASTER | SPBS_JUSTLEFT | SPBS_READONLY, 110,
                                    5, 50, 20, ID_VOLUME_SPIN);
    struct Button {
        PCSZ text;
        ULONG id;
        ULONG extraStyle;
    };
    static constexpr std::array<Button, 5> kButtons{{
        {"#250", IDB_STOP, 0},
        {"#251", IDB_NEXT, BS_AUTOSIZE},
        {"#252", IDB_LOAD_LIST, BS_AUTOSIZE},
        {"#253", IDB_MINIMIZE, BS_AUTOSIZE},
        {"#254", IDB_EXIT, BS_AUTOSIZE},
    }};
    LONG x = 170;
    for (const Button& button : kButtons) {
        MakeChild(client, client, WC_BUTTON, button.text, kBitmapButton | button.extraStyle, x, 5,
                  20, 20, button.id);
        x += 20;
    }
    appState.spiralWindow =
        MakeChild(client, client, WC_SPIRAL, nullptr, WS_VISIBLE, 280, 5, 22, 22, ID_SPIRAL);
    appState.songInfoWindow = MakeChild(bar, client, WC_3DTEXT, "", WS_VISIBLE | DT_VCENTER, 310, 5,
                                        150, 20, ID_SONG_INFO);
}

MRESULT Create(HWND client) {
    SeedRandomPlay(static_cast<ULONG>(std::time(nullptr)) | 1u);
    appState.mainClient = client;
    appState.mainFrame = WinQueryWindow(client, QW_PARENT);
    CreateChildren(client);
    SubclassPlaylist(appState.playlistBox.load());
    appState.volumeEntry = WinQueryWindow(appState.volumeSpin.load(), QW_TOP);

    HWND menu = WinLoadMenu(HWND_OBJECT, NULLHANDLE, ID_MAIN_MENU);
    WinSetOwner(menu, client);
    appState.popupMenu = menu;
    AUTOMENUON(menu);

    g_pointers.search = WinLoadPointer(HWND_DESKTOP, NULLHANDLE, ID_POINTER_SEARCH);
    g_pointers.refuse = WinLoadPointer(HWND_DESKTOP, NULLHANDLE, ID_POINTER_REFUSE);
    g_pointers.hand = WinLoadPointer(HWND_DESKTOP, NULLHANDLE, ID_POINTER_HAND);
    g_pointers.wait = WinLoadPointer(HWND_DESKTOP, NULLHANDLE, ID_POINTER_WAIT);
    appState.refusePointer = g_pointers.refuse;

    appState.nowPlaying.Clear();
    return MRFROMLONG(FALSE);
}

// The bar along the bottom, the title display across it, the playlist above.
// The layer has no switch for window updating: the children are placed
// directly and the client is redrawn whole at the end, as switching updating
// back on would.
void LayOut(HWND client) {
    FONTMETRICS metrics;
    if (HPS hps = WinGetPS(client)) {
        GpiQueryFontMetrics(hps, sizeof metrics, &metrics);
        WinReleasePS(hps);
    }
    LONG barHeight = 2 * metrics.lMaxBaselineExt;
    g_barHeight = barHeight;

    RECTL rect;
    WinQueryWindowRect(client, &rect);
    WinSetWindowPos(appState.controlBar.load(), HWND_BOTTOM, rect.xLeft, rect.yBottom, rect.xRight,
                    barHeight, SWP_MOVE | SWP_SIZE | SWP_ZORDER | SWP_SHOW);
    WinSetWindowPos(appState.songInfoWindow.load(), HWND_TOP, 310, 5, rect.xRight - 320, 20,
                    SWP_MOVE | SWP_SIZE | SWP_ZORDER | SWP_SHOW);
    WinSetWindowPos(appState.playlistBox.load(), HWND_TOP, rect.xLeft, rect.yBottom + barHeight,
                    rect.xRight, rect.yTop - barHeight,
                    SWP_MOVE | SWP_SIZE | SWP_ZORDER | SWP_SHOW);
    WinInvalidateRect(client, nullptr, TRUE);
}

void Paint(HWND client) {
    HPS hps = WinBeginPaint(client, NULLHANDLE, nullptr);
    if (!hps)
        return;
    SWP bar;
    WinQueryWindowPos(appState.controlBar.load(), &bar);
    RECTL strip{0, 0, bar.cx, bar.cy};
    WinFillRect(hps, &strip, CLR_PALEGRAY);
    WinEndPaint(hps);
    // The bar and its displays show the client's picture beneath them: they
    // take the new one.
    WinInvalidateRect(appState.controlBar.load(), nullptr, TRUE);
}

// The end of the run: close the search window, tell the engine to quit,
// store the window's place and write the settings. Runs once: a session's
// end and the frame's destruction both ask for it.
void SaveApplication(HWND client) {
    if (appState.quitting.exchange(1) == 1)
        return;
    appState.listReadDelay = 1;
    if (FindWindowByClass("Find File", WC_TARVINE, 1))
        DosSleep(500);
    char reply[ENGINE_REPLY_MAX + 1];
    SendPlayerCommand(CMD_QUIT, reply, sizeof reply);
    DosSleep(500);
    WinStoreWindowPos("Tarvine", "Main", appState.mainFrame.load());
    OfferToSavePlaylist();
    SaveSettings(client, appState.profilePath, "Tarvine");
}

void DestroyPointers() {
    for (HPOINTER* pointer :
         {&g_pointers.search, &g_pointers.refuse, &g_pointers.hand, &g_pointers.wait}) {
        if (*pointer)
            WinDestroyPointer(*pointer);
        *pointer = 0;
    }
    appState.refusePointer = 0;
}

} // namespace

LONG MainBarHeight() {
    return g_barHeight.load();
}

MRESULT EXPENTRY MainWindow(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_CREATE: return Create(hwnd);
    case WM_WINDOWPOSCHANGED: LayOut(hwnd); return WinDefWindowProc(hwnd, msg, mp1, mp2);
    case WM_PAINT: Paint(hwnd); return nullptr;
    case WM_ERASEBACKGROUND: return MRFROMLONG(TRUE);
    case WM_BUTTON1DOWN:
        WinSendMsg(appState.mainFrame.load(), WM_TRACKFRAME, MPFROMSHORT(TF_MOVE | TF_STANDARD),
                   nullptr);
        return nullptr;
    case WM_COMMAND: return MainCommand(hwnd, mp1, mp2);
    case WM_BUTTON2DOWN: return MainPopupMenu(hwnd);
    case WM_TIMER: return MainTimer(hwnd, mp1);
    case WM_DRAWITEM: return MainDrawItem(hwnd, mp1, mp2);
    case WM_MEASUREITEM: return MainMeasureItem(hwnd);
    case WM_CONTROL: return MainControl(hwnd, mp1, mp2);
    case WM_CLOSE:
        StopEngineSessions();
        WinPostMsg(hwnd, WM_QUIT, nullptr, nullptr);
        return nullptr;
    case WM_SAVEAPPLICATION: SaveApplication(hwnd); return nullptr;
    case WM_DESTROY: DestroyPointers(); return nullptr;
    case WM_QUIT: return nullptr;
    default: return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}
