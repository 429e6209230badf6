// The search window: opening, the client procedure with its menus' enabling
// rules, the drive, list and settings commands, the close refused while a
// search or reading runs, and the DriveInfoThread that fills the drive menus.
#include "ui/search/search_window.h"

#include "core/app_state.h"
#include "core/control_font.h"
#include "core/message_box.h"
#include "core/path_helpers.h"
#include "core/text_helpers.h"
#include "core/window_helpers.h"
#include "core/worker_thread.h"
#include "platform/dos/beep.h"
#include "platform/dos/clock.h"
#include "platform/dos/drives.h"
#include "platform/dos/files.h"
#include "platform/mclb/mclb.h"
#include "platform/pm/bitmap.h"
#include "platform/pm/controls.h"
#include "platform/pm/frame.h"
#include "platform/pm/menu.h"
#include "platform/pm/pmgpi.h"
#include "platform/pm/pmwin.h"
#include "platform/pm/pointer.h"
#include "platform/pm/presparams.h"
#include "player/playback.h"
#include "playlist/drive_letters.h"
#include "playlist/find_files.h"
#include "playlist/search_list_read.h"
#include "playlist/search_list_save.h"
#include "playlist/search_state.h"
#include "resources/mp3dlg.h"
#include "ui/controls/grab_pointer.h"
#include "ui/controls/hover_menu.h"
#include "ui/search/list_file_dialogs.h"
#include "ui/search/row_drag.h"
#include "ui/search/search_settings_dialog.h"

#include <atomic>
#include <cstdio>
#include <initializer_list>
#include <memory>
#include <new>
#include <string>

namespace {

// Runs one search window over a multi-column list whose rows hold song, location and tag fields.
// SearchWindow creates the frame, during which the client procedure builds the list, then loads
// the popup menu and starts a worker that adds a button and a menu item for each drive found.
// Commands from either menu reach the client procedure, which starts a search, opens a dialog,
// plays a row or removes rows. SearchBusy and SearchStop tie it to the search or reading: busy
// refuses drive commands and closing, and stop asks the work to end. Closing when idle frees the
// drive bitmaps before the frame goes, and the client's WM_DESTROY releases the popup and the
// pointers.
constexpr char TITLE[] = "Tarvine - Search/Edit";
// The drive thread scales the letter bitmaps to the menu's height, which on
// this platform runs Qt's smooth image scaling: 16384 bytes, the original
// size, overflow there, so the thread gets room for it.
constexpr ULONG kDriveInfoStack = 262144;
// A row is read for its path into this many bytes, of which the list is
// given one less: 259 characters and the zero.
constexpr ULONG kRowTextMax = 261;
constexpr ULONG kFirstDrive = 3; // C:; A: and B: never get an item
// A drive's number, counted from A: as 1, is also its menu command id and its bitmap's resource
// id. Ids 1 to 26 are therefore taken in both menus, and Command treats every one of them as a
// drive.
constexpr ULONG kLastDrive = 26;
// The column titles, separated as the rows are.
constexpr char kTitles[] = "Song"
                           "\x02"
                           "Location"
                           "\x02"
                           "Size"
                           "\x02"
                           "Title"
                           "\x02"
                           "Artist"
                           "\x02"
                           "Album"
                           "\x02"
                           "Year"
                           "\x02"
                           "Genre"
                           "\x02"
                           "Comment";

// The window's handles, of the main thread; one search window at a time.
std::atomic<HWND> g_frame{0};
std::atomic<HWND> g_client{0};
// Loaded under HWND_OBJECT and not as a child of the frame, so Destroy has to destroy it
// separately.
std::atomic<HWND> g_popup{0};
// The row under the pointer when the context menu was last asked for. Play uses it instead of the
// selection, which the context menu leaves alone while a search runs.
std::atomic<LONG> g_contextRow{LIT_NONE};

// Loaded by SearchWindow, destroyed and set back to 0 by Destroy; 0 means there is nothing to
// release.
struct Pointers {
    HPOINTER search{0}; // 11, the smiling face of a drive search
    HPOINTER refuse{0}; // 18
    HPOINTER wait{0};   // 19
} g_pointers;

// Packs the colour as 0xRRGGBB, so 50, 50, 255 becomes 0x3232FF. Each part must lie in 0 to 255,
// or it would spill into its neighbour.
void SetColour(HWND hwnd, ULONG id, ULONG red, ULONG green, ULONG blue) {
    ULONG rgb = (red << 16) | (green << 8) | blue;
    WinSetPresParam(hwnd, id, sizeof rgb, &rgb);
}

HWND List(HWND client) {
    return WinWindowFromID(client, ID_SEARCH_LIST);
}

// Usable only once SearchWindow has stored g_frame. WM_CREATE arrives earlier, inside
// WinCreateStdWindow, so Create must not call it.
HWND MenuBar() {
    return WinWindowFromID(g_frame.load(), FID_MENU);
}

// The list allows several selected rows, and this gives the lowest one, or a negative value when
// none is selected.
LONG FirstSelected(HWND list) {
    return LONGFROMMR(
        WinSendMsg(list, LM_QUERYSELECTION, MPFROMSHORT(static_cast<USHORT>(LIT_FIRST)), nullptr));
}

// Location followed by Song of the row; empty for no row.
std::string RowPath(HWND list, LONG row) {
    if (row < 0)
        return "";
    // The path lies in the first two fields, so a row too long for the buffer normally loses only
    // its later columns. Nothing is put between the two fields: Location has to end in its own
    // backslash, as in "C:\MP3\" and "a.mp3".
    std::string text = ListItemText(list, row, kRowTextMax);
    return GetRowField(text.c_str(), 2) + GetRowField(text.c_str(), 1);
}

void ShowPointer(HPOINTER pointer) {
    WinSetPointer(HWND_DESKTOP, pointer);
}

// The refusal of a command while busy: the no-entry pointer and a beep.
void RefuseBusy() {
    ShowPointer(g_pointers.refuse);
    DosBeep(1750, 100);
}

void SetColumnWidths(HWND client) {
    const auto& widths = ReadTagsInSearch.load() ? TagColumnWidths : PlainColumnWidths;
    WinSendMsg(List(client), MCLB_SETCOLSIZES, MPFROMP(widths.data()), nullptr);
}

// Plays the row's file, or refuses when nothing exists at its path.
void PlayRow(HWND list, LONG row, bool waitPointerFirst) {
    // A negative row gives an empty path, so a double click or Play without a row ends in the same
    // refusal as a file that has gone.
    std::string path = RowPath(list, row);
    if (path.empty() || !PathExists(path.c_str())) {
        ShowPointer(g_pointers.refuse);
        // The sleep holds up this window's message handling, so no mouse move can replace the
        // pointer before the user has seen it.
        DosSleep(500);
        return;
    }
    if (waitPointerFirst)
        ShowPointer(g_pointers.wait);
    // The -1 is given as the list position because the file comes from the search list and not
    // from a playlist row.
    StartPlayback(path.c_str(), -1);
    if (!waitPointerFirst)
        ShowPointer(g_pointers.wait);
    DosSleep(1000);
}

// Runs inside WinCreateStdWindow, before g_frame and g_popup are set, so it may use only the
// client it is given.
MRESULT Create(HWND client) {
    MCLBINFO info;
    // The count, the initial widths and kTitles describe the same columns and have to change
    // together, along with the names in the settings dialog.
    info.ulColumns = PlainColumnWidths.size();
    info.pszTitles = kTitles;
    info.pszTitleFont = "";
    info.pszListFont = "";
    info.pulInitSizes = PlainColumnWidths.data();
    info.clrTitleBack = 0xFFFF00;
    info.clrTitleText = 0x000000;
    info.clrListBack = 0x000000;
    info.clrListText = 0x00FF00;
    info.chSeparator = ROW_FIELD_SEPARATOR;
    // The 100 by 100 size is provisional: WM_SIZE stretches the list over the whole client area.
    HWND list = WinCreateWindow(client, MCLB_CLASS, nullptr,
                                WS_VISIBLE | WS_TABSTOP | LS_MULTIPLESEL | LS_HORZSCROLL, 0, 0, 100,
                                100, client, HWND_TOP, ID_SEARCH_LIST, &info, nullptr);
    if (!list)
        return MRFROMLONG(TRUE); // no list, no window
    // The handler reports context menus and asks about drops through WM_CONTROL, which Control
    // answers. Without it the list has neither row dragging nor this window's context menu.
    InstallRowDragHandler(list, NULLHANDLE);
    g_client = client;
    g_contextRow = LIT_NONE;
    // Close leaves SearchStop at 1, so it is cleared here for the new window. Concatenate also
    // starts off with each window, whatever the last one had.
    SearchStop = 0;
    SearchConcatenate = 0;
    return MRFROMLONG(FALSE);
}

void Enable(USHORT id, bool enabled) {
    // Both menus get the change, so callers need not know which of them holds the item. TRUE
    // extends the search to submenus, and the mask limits the change to the disabled bit.
    for (HWND menu : {g_popup.load(), MenuBar()})
        WinSendMsg(menu, MM_SETITEMATTR, MPFROM2SHORT(id, TRUE),
                   MPFROM2SHORT(MIA_DISABLED, enabled ? 0 : MIA_DISABLED));
}

// Works out the items' state each time a menu is about to open, so nothing has to update them when
// rows, selection or SearchBusy change. Menus with other ids, such as the drive submenu, are left
// alone.
void InitMenu(HWND client, USHORT menuId) {
    if (menuId != ID_FIND_POPUP && menuId != ID_FIND_MENUBAR && menuId != FID_MENU &&
        menuId != IDM_FIND_OPTIONS)
        return;
    HWND list = List(client);
    bool busy = SearchBusy.load() != 0;
    bool rows = ListItemCount(list) > 0;
    bool selected = FirstSelected(list) >= 0;
    for (ULONG id : {IDM_FIND_LOAD_LIST, IDM_FIND_SETTINGS, IDM_FIND_BAR_SETTINGS})
        Enable(static_cast<USHORT>(id), !busy);
    for (ULONG id :
         {IDM_FIND_SAVE_LIST, IDM_FIND_BAR_SAVE_LIST, IDM_FIND_REMOVE, IDM_FIND_BAR_REMOVE})
        Enable(static_cast<USHORT>(id), rows && !busy);
    for (ULONG id : {IDM_FIND_REMOVE, IDM_FIND_BAR_REMOVE, IDM_FIND_PLAY})
        Enable(static_cast<USHORT>(id), selected);
}

MRESULT ContextMenu(HWND client, LONG row) {
    g_contextRow = row;
    // While a search or reading runs the selection stays as it is. Otherwise the row is selected,
    // and LIT_NONE, sent when the pointer is past the last row, clears the selection.
    if (!SearchBusy.load())
        WinSendMsg(List(client), LM_SELECTITEM, MPFROMLONG(static_cast<ULONG>(row)),
                   MPFROMSHORT(TRUE));
    // The message position is in desktop coordinates, which fits the popup's parent, HWND_DESKTOP.
    // The menu is placed with Load List under the pointer and kept within the screen.
    POINTL at{};
    WinQueryMsgPos(WinQueryAnchorBlock(client), &at);
    WinPopupMenu(HWND_DESKTOP, client, g_popup.load(), at.x, at.y, IDM_FIND_LOAD_LIST,
                 PU_POSITIONONITEM | PU_HCONSTRAIN | PU_VCONSTRAIN | PU_MOUSEBUTTON1 | PU_KEYBOARD);
    return MRFROMLONG(1);
}

MRESULT Control(HWND client, MPARAM mp1, MPARAM mp2) {
    if (SHORT1FROMMP(mp1) != ID_SEARCH_LIST)
        return nullptr;
    HWND list = List(client);
    switch (SHORT2FROMMP(mp1)) {
    // With several rows selected, the double click or Enter plays the first of them.
    case LN_ENTER: PlayRow(list, FirstSelected(list), false); return nullptr;
    case LN_DRAG_CONTEXTMENU: return ContextMenu(client, static_cast<LONG>(LONGFROMMP(mp2)));
    case LN_DRAG_QUERYDROP:
        // Rows move within this list only.
        return HWNDFROMMP(mp2) == list ? MRFROM2SHORT(1, ROW_DROP_MOVE) : MRFROMLONG(0);
    default: return nullptr;
    }
}

void DriveCommand(HWND client, USHORT drive) {
    ShowPointer(g_pointers.search);
    WinInvalidateRect(MenuBar(), nullptr, TRUE);
    // Drive 3 gives 'C' and the root "C:\".
    char letter = static_cast<char>('A' + drive - 1);
    char root[4] = {letter, ':', '\\', 0};
    char one[2] = {letter, 0};
    // Stored before the drive is tested, so the save dialog offers this letter even when the
    // search cannot start.
    LastSearchDrive.Set(one);
    // A drive whose root cannot be reached, for instance one without a medium, ends the command
    // without a message.
    if (!PathExists(root))
        return;
    if (DosSetDefaultDisk(drive) != NO_ERROR) {
        ShowMessageBox(client, "ERROR_INVALID_DRIVE", ERROR_CAPTION, MessageBoxKind::Error);
        return;
    }
    StartFindFiles(client, root);
}

void RemoveSelected(HWND client) {
    HWND list = List(client);
    WinEnableWindowUpdate(list, FALSE);
    ShowPointer(g_pointers.wait);
    // Each deletion moves the later rows up, so the first selected row is asked for again every
    // time. With rows 2 and 5 selected, row 2 goes, the other is now row 4 and goes next, and then
    // the negative answer ends the loop.
    for (LONG row = FirstSelected(list); row >= 0; row = FirstSelected(list))
        WinSendMsg(list, LM_DELETEITEM, MPFROMLONG(static_cast<ULONG>(row)), nullptr);
    WinEnableWindowUpdate(list, TRUE);
}

// Takes the commands of the menu bar, its drive buttons and the popup. Most actions have one id in
// each menu, and both lead to the same case.
MRESULT Command(HWND client, USHORT id) {
    bool drive = id >= 1 && id <= kLastDrive;
    // Only drive commands end here while busy, since a second search must not start over a running
    // one. The others go on to the switch, because Stop and the end-of-listing command have to
    // work while SearchBusy is set.
    if (SearchBusy.load()) {
        RefuseBusy();
        if (drive)
            return nullptr;
    }
    if (drive) {
        DriveCommand(client, id);
        return nullptr;
    }
    switch (id) {
    case IDM_FIND_SAVE_LIST:
    case IDM_FIND_BAR_SAVE_LIST:
        SetSearchDirectory(SearchStartDirectory.Get().c_str());
        SaveSearchListAs(client);
        break;
    case IDM_FIND_LOAD_LIST:
        SetSearchDirectory(SearchStartDirectory.Get().c_str());
        OpenSearchListDialog(client);
        break;
    case IDM_FIND_REMOVE:
    case IDM_FIND_BAR_REMOVE: RemoveSelected(client); break;
    case IDM_FIND_SETTINGS:
    case IDM_FIND_BAR_SETTINGS:
        // Modal, so the settings are already stored when the widths are set again; a changed
        // Tagdata shows or hides the tag columns at once.
        RunSearchSettingsDialog(g_frame.load());
        SetColumnWidths(client);
        break;
    case IDM_FIND_PLAY: PlayRow(List(client), g_contextRow.load(), true); break;
    case IDM_FIND_STOP:
    case IDM_FIND_BAR_STOP:
        // Stop is set only while something runs, so that no old request is left waiting for the
        // next search.
        if (SearchBusy.load())
            SearchStop = 1;
        break;
    case IDM_FIND_LISTED:
        // The box comes first, so SearchBusy stays set and new searches and closing are refused
        // until the user has answered it.
        ShowMessageBox(g_frame.load(), "Listing Completed.", INFORMATION_CAPTION,
                       MessageBoxKind::Information);
        SearchBusy = 0;
        SearchStop = 0;
        break;
    default: break;
    }
    return nullptr;
}

// The drive buttons' bitmaps go with the window.
void DeleteDriveBitmaps() {
    // Runs while the frame still exists, because the handles can only be had from the bar's items.
    // Drives without a button fail the query and are skipped, and the style test keeps a text
    // item's handle from being deleted as a bitmap.
    HWND bar = MenuBar();
    for (ULONG drive = kFirstDrive; drive <= kLastDrive; ++drive) {
        MENUITEM item;
        if (WinSendMsg(bar, MM_QUERYITEM, MPFROM2SHORT(static_cast<USHORT>(drive), FALSE), &item) &&
            (item.afStyle & MIS_BITMAP) && item.hItem)
            GpiDeleteBitmap(item.hItem);
    }
}

void Close(HWND client) {
    // Set before the busy test, so a refused close still asks the running work to stop. The user
    // has to close the window again once it has ended.
    SearchStop = 1;
    ShowPointer(g_pointers.wait);
    if (SearchBusy.load()) {
        // The search or reading ends at its next entry; the window stays.
        RefuseBusy();
        return;
    }
    // The popup's automatic opening is switched off while the menu still exists; destroying the
    // frame below leads to Destroy, which removes it.
    AUTOMENU1OFF(g_popup.load());
    WinSendMsg(List(client), LM_DELETEALL, nullptr, nullptr);
    HWND frame = WinQueryWindow(client, QW_PARENT);
    WinShowWindow(frame, FALSE);
    DeleteDriveBitmaps();
    WinDestroyWindow(frame);
}

// Serves both WM_DESTROY and a failed creation, so it must cope with handles that were never set.
// Each handle is zeroed as it is released, which makes a second call harmless.
void Destroy() {
    if (HWND popup = g_popup.exchange(0))
        WinDestroyWindow(popup);
    for (HPOINTER* pointer : {&g_pointers.search, &g_pointers.refuse, &g_pointers.wait}) {
        if (*pointer)
            WinDestroyPointer(*pointer);
        *pointer = 0;
    }
    g_client = 0;
    g_frame = 0;
}

void StyleMenu(HWND menu) {
    SetColour(menu, PP_MENUBACKGROUNDCOLOR, 204, 204, 204);
    SetColour(menu, PP_MENUDISABLEDBGNDCOLOR, 204, 204, 204);
    SetColour(menu, PP_MENUDISABLEDFGNDCOLOR, 255, 0, 0);
}

HWND Submenu(HWND menu, USHORT id) {
    MENUITEM item;
    // TRUE looks into nested menus as well. A missing item gives a null handle, and so does one
    // without a submenu.
    if (!WinSendMsg(menu, MM_QUERYITEM, MPFROM2SHORT(id, TRUE), &item))
        return NULLHANDLE;
    return item.hwndSubMenu;
}

void StyleWindow(HWND frame, HWND client) {
    HWND popup = g_popup.load();
    HWND bar = WinWindowFromID(frame, FID_MENU);
    for (HWND menu : {popup, Submenu(popup, IDM_FIND_DRIVE), bar, Submenu(bar, IDM_FIND_OPTIONS)})
        StyleMenu(menu);
    SetControlFont(popup);
    SetControlFont(Submenu(popup, IDM_FIND_DRIVE));
    HWND list = List(client);
    SetColour(list, PP_BACKGROUNDCOLOR, 0, 0, 0);
    SetColour(list, PP_FOREGROUNDCOLOR, 0, 255, 0);
    SetColour(list, PP_HILITEFOREGROUNDCOLOR, 255, 255, 255);
    SetColour(list, PP_HILITEBACKGROUNDCOLOR, 50, 50, 255);
    SetControlFont(list);
}

} // namespace

// Returns 1 once the window is shown and 0 when it could not be created. The owner is used only
// for its anchor block: the frame is a child of the desktop.
BOOL SearchWindow(HWND owner, PCSZ startDirectory) {
    std::string start = startDirectory ? startDirectory : "";
    // One trailing backslash is dropped, so "C:\MUSIC\" is stored as "C:\MUSIC" and "C:\" as "C:".
    // A null directory is stored as an empty string.
    if (!start.empty() && start.back() == '\\')
        start.pop_back();
    SearchStartDirectory.Set(start.c_str());

    HAB hab = WinQueryAnchorBlock(owner);
    // The bitmaps and window classes must be registered before the frame, the list and the drive
    // thread ask for them.
    RegisterDriveLetterBitmaps();
    MclbRegisterClasses(hab);
    WinRegisterClass(hab, WC_FIND_FILE, SearchWindowProc, CS_SAVEBITS | CS_SIZEREDRAW, 0);
    g_pointers.search = WinLoadPointer(HWND_DESKTOP, NULLHANDLE, ID_POINTER_SEARCH);
    g_pointers.refuse = WinLoadPointer(HWND_DESKTOP, NULLHANDLE, ID_POINTER_REFUSE);
    g_pointers.wait = WinLoadPointer(HWND_DESKTOP, NULLHANDLE, ID_POINTER_WAIT);

    ULONG flags = FCF_TITLEBAR | FCF_SYSMENU | FCF_MENU | FCF_SIZEBORDER | FCF_MAXBUTTON;
    HWND client = NULLHANDLE;
    HWND frame = WinCreateStdWindow(HWND_DESKTOP, 0, &flags, WC_FIND_FILE, TITLE, 0, NULLHANDLE,
                                    ID_FIND_MENUBAR, &client);
    if (!frame || !client) {
        // A frame without its client is destroyed here, and Destroy then releases the pointers
        // loaded above.
        if (frame)
            WinDestroyWindow(frame);
        Destroy();
        return 0;
    }
    g_frame = frame;
    GRAB(WinWindowFromID(frame, FID_TITLEBAR));

    // Stored before the drive thread starts, since that thread reads the menu height as the side
    // of its square bitmaps. Row dragging uses it too, as the depth of its scroll zones.
    appState.menuHeight = WinQuerySysValue(HWND_DESKTOP, SV_CYMENU);
    appState.screenHeight = WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN);
    appState.screenWidth = WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN);

    HWND popup = WinLoadMenu(HWND_OBJECT, NULLHANDLE, ID_FIND_POPUP);
    WinSetOwner(popup, client);
    g_popup = popup;
    AUTOMENU1ON(popup);
    HWND bar = WinWindowFromID(frame, FID_MENU);
    WinSetWindowBits(bar, QWL_STYLE, MS_ACTIONBAR | MS_TITLEBUTTON, MS_ACTIONBAR | MS_TITLEBUTTON);

    // The thread receives the handles in a request of its own and does not read the globals, which
    // may be cleared if the window closes while it works.
    StartWorkerThread(
        DriveInfoThread,
        std::unique_ptr<DriveInfoRequest>(new (std::nothrow) DriveInfoRequest{frame, popup}),
        kDriveInfoStack);

    HWND systemMenu = WinWindowFromID(frame, FID_SYSMENU);
    // The frame has only a maximize button, and the system menu is brought into line with that.
    for (USHORT command : {SC_MINIMIZE, SC_HIDE})
        WinSendMsg(systemMenu, MM_DELETEITEM, MPFROM2SHORT(command, TRUE), nullptr);

    // Sized to two thirds of the screen, 682 by 512 on one of 1024 by 768, and only then centred,
    // since the centre depends on the size. Colours and fonts are set before the window is shown.
    WinSetWindowPos(frame, HWND_TOP, 0, 0, appState.screenWidth * 2 / 3,
                    appState.screenHeight * 2 / 3, SWP_SIZE);
    CenterInParent(frame);
    StyleWindow(frame, client);
    WinShowWindow(frame, TRUE);
    WinSetFocus(HWND_DESKTOP, frame);
    return 1;
}

MRESULT EXPENTRY SearchWindowProc(HWND client, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_CREATE: return Create(client);
    case WM_SIZE:
        WinSetWindowPos(List(client), HWND_TOP, 0, 0, SHORT1FROMMP(mp2), SHORT2FROMMP(mp2),
                        SWP_MOVE | SWP_SIZE);
        return nullptr;
    // Each activation applies the widths again, so they follow the current Tagdata setting.
    case WM_ACTIVATE: SetColumnWidths(client); return nullptr;
    case WM_INITMENU: InitMenu(client, SHORT1FROMMP(mp1)); return nullptr;
    case WM_CONTROL: return Control(client, mp1, mp2);
    case WM_COMMAND: return Command(client, SHORT1FROMMP(mp1));
    // Not passed on: the default procedure would post WM_QUIT, while Close may have to keep the
    // window open.
    case WM_CLOSE: Close(client); return nullptr;
    case WM_DESTROY: Destroy(); return WinDefWindowProc(client, msg, mp1, mp2);
    default: return WinDefWindowProc(client, msg, mp1, mp2);
    }
}

// Fills the bar and the drive submenu from a worker thread, so the window opens without waiting
// for slow drives. The window may close while it runs, so a bitmap is left with the bar only if
// the bar still exists.
void DriveInfoThread(ULONG number) {
    std::unique_ptr<DriveInfoRequest> request = TakeWorkerRequest<DriveInfoRequest>(number);
    if (!request)
        return;
    WorkerAnchor anchor;
    // Looked up once, before the loop; the bar's buttons and this submenu are then filled side by
    // side.
    HWND drives = Submenu(request->popup, IDM_FIND_DRIVE);
    HWND bar = WinWindowFromID(request->frame, FID_MENU);
    ULONG current = 0, map = 0;
    DosQueryCurrentDisk(&current, &map);
    LONG side = appState.menuHeight.load();
    SHORT k = 0;
    for (ULONG n = kFirstDrive; n <= kLastDrive; ++n) {
        // Bit n - 1 of the map stands for drive n, so C: is bit 2, the value 4.
        if (!(map & (1u << (n - 1))))
            continue;
        DosSleep(10);
        DosSleep(10);
        MENUITEM button;
        // Counts the buttons added, not the drives passed, so missing letters leave no gap: with
        // C: and E: present, the buttons with ids 3 and 5 get positions 0 and 1.
        button.iPosition = k++;
        button.afStyle = MIS_BITMAP;
        button.id = static_cast<USHORT>(n);
        button.hItem = GpiLoadBitmap(NULLHANDLE, NULLHANDLE, n, side, side);
        auto at =
            static_cast<SHORT>(SHORT1FROMMR(WinSendMsg(bar, MM_INSERTITEM, &button, nullptr)));
        // Once inserted, the bitmap stays with the menu item until DeleteDriveBitmaps removes it
        // at closing. If the item was refused or the bar is gone, nobody else would delete it.
        if ((at == MIT_ERROR || !WinIsWindow(anchor.hab(), bar)) && button.hItem)
            GpiDeleteBitmap(button.hItem); // the window went meanwhile
        // A drive whose label cannot be read (no medium) shows its letter alone.
        FSINFO info{};
        if (DosQueryFSInfo(n, FSIL_VOLSER, &info, sizeof info) != NO_ERROR)
            info.vol.szVolLabel[0] = 0;
        // Ends the label within its array, so that the %s below cannot read past it.
        info.vol.szVolLabel[sizeof info.vol.szVolLabel - 1] = 0;
        char text[20];
        std::snprintf(text, sizeof text, "%c: %s", static_cast<char>('A' + n - 1),
                      info.vol.szVolLabel);
        MENUITEM item;
        item.iPosition = MIT_END;
        item.afStyle = MIS_TEXT;
        // The same id as the drive's button, so both choices reach Command as the same drive.
        item.id = static_cast<USHORT>(n);
        WinSendMsg(drives, MM_INSERTITEM, &item, MPFROMP(text));
    }
}

// Keeps its value after the menu has closed, so rows removed or moved since then may have made it
// out of date. LIT_NONE until the first context menu of a window.
LONG SearchContextRow() {
    return g_contextRow.load();
}

// 0 before the window is opened and again after it is destroyed, so callers have to check it.
HWND SearchPopupMenu() {
    return g_popup.load();
}
