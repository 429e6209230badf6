// Start-up: windowing connection, single-instance check, window classes, the
// hidden main window and its window-list entry, paths and settings, the
// product dialog, the window's place, the engine, the working directories,
// showing the window and the status timer; then the message loop and the
// shutdown on the main thread.
#include "core/startup.h"

#include "core/app_state.h"
#include "core/ensure_directory.h"
#include "core/find_window.h"
#include "core/locate_engine.h"
#include "core/main_window_styles.h"
#include "core/menu_check.h"
#include "core/path_helpers.h"
#include "core/settings.h"
#include "core/text_helpers.h"
#include "core/window_message_box.h"
#include "platform/dos/drives.h"
#include "platform/pm/accel.h"
#include "platform/pm/frame.h"
#include "platform/pm/pmwin.h"
#include "platform/pm/switchlist.h"
#include "platform/pm/windowstore.h"
#include "player/engine_start.h"
#include "playlist/list_read.h"
#include "resources/mp3dlg.h"
#include "resources/program_resources.h"
#include "ui/controls/spiral.h"
#include "ui/controls/three_d.h"
#include "ui/main/main_subclass.h"
#include "ui/main/main_window.h"
#include "ui/main/product_info_dialog.h"

#include <string>

namespace {

constexpr PCSZ kAppName = "Tarvine";

void ReadSystemValues() {
    appState.menuHeight = WinQuerySysValue(HWND_DESKTOP, SV_CYMENU);
    appState.sizeBorderWidth = WinQuerySysValue(HWND_DESKTOP, SV_CXSIZEBORDER);
    appState.screenHeight = WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN);
    appState.screenWidth = WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN);
}

BOOL RegisterClasses(HAB hab) {
    BOOL main = WinRegisterClass(hab, WC_TARVINE, MainWindow, CS_SIZEREDRAW | CS_SAVEBITS, 0);
    BOOL spiral = RegisterSpiralClass(hab);
    BOOL threeD = Register3DControls(hab);
    return main && spiral && threeD;
}

HWND CreateMainFrame() {
    ULONG flags = FCF_SIZEBORDER | FCF_ICON;
    HWND client = NULLHANDLE;
    HWND frame = WinCreateStdWindow(HWND_DESKTOP, 0, &flags, WC_TARVINE, "", 0, NULLHANDLE,
                                    ID_MAIN_FRAME, &client);
    appState.mainFrame = frame;
    appState.mainClient = client;
    return frame;
}

void AddWindowListEntry(HWND frame) {
    SWCNTRL entry;
    entry.hwnd = frame;
    TID thread = 0;
    WinQueryWindowProcess(frame, &entry.idProcess, &thread);
    entry.uchVisibility = SWL_VISIBLE;
    entry.fbJump = SWL_JUMPABLE;
    CopyText(entry.szSwtitle, kAppName);
    appState.switchEntry = WinAddSwitchEntry(&entry);
}

// The program's path is kept whole, with its drive: a path given without one
// would otherwise name another file once the current drive changes. The
// shell gives a Linux path: an absolute one names its drive through the
// drive map, a relative one lies below the current directory.
std::string ProgramPathOf(PCSZ argument) {
    if (argument[0] == '/')
        return DriveFormOfHostPath(argument);
    std::string full;
    return FullOs2Path(argument, full) == NO_ERROR ? full : std::string(argument);
}

void SetPaths(int argc, char** argv) {
    if (argc > 1)
        CopyText(appState.programPath, ProgramPathOf(argv[1]).c_str());
    CopyText(appState.programDir, DirectoryOfPath(appState.programPath).c_str());
    CopyText(appState.profilePath, (std::string(appState.programDir) + "Tarvine.ini").c_str());
}

// The stored place, or a thin bar three menu heights from the lower left
// corner, half the screen wide.
void PlaceFrame(HWND frame) {
    if (WinRestoreWindowPos(kAppName, "Main", frame))
        return;
    LONG menuHeight = appState.menuHeight.load();
    WinSetWindowPos(frame, HWND_TOP, 3 * menuHeight, 3 * menuHeight,
                    appState.screenWidth.load() / 2, 2 * menuHeight,
                    SWP_MOVE | SWP_SIZE | SWP_ZORDER);
}

void StartEngine(HWND frame) {
    if (!PathExists(appState.enginePath))
        LocateEngine(frame);
    if (PathExists(appState.enginePath) && StartEngineSession(appState.enginePath, nullptr))
        appState.engineStarted = 1;
}

void MakeWorkingDirectories() {
    CopyText(appState.ripDir, (std::string(appState.programDir) + "Rip\\").c_str());
    EnsureDirectory(appState.ripDir);
    CopyText(appState.ripTempDir, (std::string(appState.ripDir) + "tmp\\").c_str());
    EnsureDirectory(appState.ripTempDir);
}

void TakeStartSong(int argc, char** argv) {
    if (argc > 2 && IsMp3Path(argv[2])) {
        CopyText(appState.startSong, DriveFormOfHostPath(argv[2]).c_str());
        appState.startSongGiven = 1;
    }
}

void RunMessageLoop(HAB hab) {
    QMSG qmsg;
    while (WinGetMsg(hab, &qmsg, NULLHANDLE, 0, 0))
        WinDispatchMsg(hab, &qmsg);
}

// Removes the window-list entry and destroys the frame; the client saves
// first (a session's end may have had it save already).
void DestroyMainFrame(HWND frame) {
    if (ULONG entry = appState.switchEntry.exchange(0))
        WinRemoveSwitchEntry(entry);
    WinSendMsg(frame, WM_SAVEAPPLICATION, nullptr, nullptr);
    WinDestroyWindow(frame);
    appState.mainFrame = 0;
    appState.mainClient = 0;
}

} // namespace

int RunTarvine(int argc, char** argv) {
    HAB hab = WinInitialize(0);
    HMQ hmq = WinCreateMsgQueue(hab, 0);
    if (!hab || !hmq) {
        WinTerminate(hab);
        return 0;
    }
    UseWindowMessageBoxes();
    RegisterProgramResources();
    RegisterProductInfoDialog();
    ReadSystemValues();

    if (FindWindowByClass(nullptr, WC_TARVINE, 0)) {
        WinDestroyMsgQueue(hmq);
        WinTerminate(hab);
        return 0;
    }

    RegisterClasses(hab);
    HWND frame = CreateMainFrame();
    if (!frame) {
        WinDestroyMsgQueue(hmq);
        WinTerminate(hab);
        return 0;
    }
    SubclassMainFrame(frame);
    AddWindowListEntry(frame);
    WinSetWindowText(appState.songInfoWindow.load(), kAppName);
    SetPaths(argc, argv);
    if (!PathExists(appState.profilePath))
        SetMenuItemChecked(appState.popupMenu.load(), IDM_RANDOM, TRUE);
    LoadSettings(frame, appState.profilePath, kAppName);
    RunProductInfoDialog(HWND_DESKTOP);
    PlaceFrame(frame);
    HACCEL accel = WinLoadAccelTable(hab, NULLHANDLE, ID_MAIN_FRAME);
    WinSetAccelTable(hab, accel, frame);
    ApplyMainWindowStyles();
    StartEngine(frame);
    MakeWorkingDirectories();
    ReadFirstPlaylist();
    WinSetWindowPos(frame, HWND_TOP, 0, 0, 0, 0, SWP_SHOW | SWP_ACTIVATE | SWP_ZORDER);
    WinSetFocus(HWND_DESKTOP, frame);
    TakeStartSong(argc, argv);
    WinStartTimer(hab, appState.mainClient.load(), TID_STATUS, 500);
    appState.startupDone = 1;

    RunMessageLoop(hab);

    DestroyMainFrame(frame);
    if (accel)
        WinDestroyAccelTable(accel);
    WinDestroyMsgQueue(hmq);
    WinTerminate(hab);
    return 0;
}
