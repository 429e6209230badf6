// The directory browser: a drive bar of letter bitmaps, a list of the
// current directory's subdirectories with ".." first, OK and Cancel; its
// title is the directory shown, and OK returns it. Menu 6203 is an empty
// menu loaded for the dialog and destroyed with it.
#include "ui/editor/directory_browse_dialog.h"

#include "core/message_box.h"
#include "core/path_helpers.h"
#include "core/text_helpers.h"
#include "platform/dos/drives.h"
#include "platform/dos/find.h"
#include "platform/pm/bitmap.h"
#include "platform/pm/controls.h"
#include "platform/pm/dialog.h"
#include "platform/pm/frame.h"
#include "platform/pm/menu.h"
#include "platform/pm/pmgpi.h"
#include "platform/pm/pmwin.h"
#include "platform/pm/presparams.h"
#include "platform/pm/resources.h"
#include "platform/pm/windowstore.h"
#include "playlist/add_directory.h"
#include "playlist/drive_letters.h"
#include "resources/mp3dlg.h"
#include "ui/controls/grab_pointer.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <new>
#include <string>
#include <utility>

namespace {

// The dialog works directly on the process's current disk and directory: a drive item or an
// entered list line changes them, and ListCurrentDirectory then reads them back into g_current,
// the list and the title. OK returns the title, not the highlighted line. RunDirectoryBrowseDialog
// hands the caller's buffer to Init, which keeps it in g_result until End fills it. The menus and
// the template must be registered before the dialog opens. Whichever button ends it, the last
// directory entered stays current.
constexpr ULONG kGrey = 0xCCCCCC;
constexpr ULONG kWhite = 0xFFFFFF;
constexpr ULONG kBufferSize = 32768;

// The list box is not in the template; Init creates it and LayOut gives it its size.
const DialogItem kItems[] = {
    {WC_BUTTON, "OK", ID_BROWSE_OK, 3, 2, 33, 12, WS_VISIBLE | BS_PUSHBUTTON},
    {WC_BUTTON, "Cancel", ID_BROWSE_CANCEL, 41, 2, 40, 12, WS_VISIBLE | BS_PUSHBUTTON | BS_DEFAULT},
    {WC_STATIC, "Directory Browse", ID_BROWSE_CAPTION, 87, 4, 69, 8,
     WS_VISIBLE | SS_TEXT | DT_LEFT | DT_VCENTER},
};

const MenuTemplate kEmptyMenu{nullptr, 0};

const MenuTemplateItem kDriveBarItems[] = {
    {static_cast<USHORT>(ID_BROWSE_PLACEHOLDER), "", MIS_TEXT},
};
const MenuTemplate kDriveBar{kDriveBarItems, std::size(kDriveBarItems)};

const DialogTemplate kTemplate{ID_BROWSE_DIALOG,
                               "Directory Browse",
                               187,
                               114,
                               181,
                               85,
                               WS_CLIPSIBLINGS | WS_SAVEBITS,
                               FCF_TITLEBAR | FCF_SYSMENU | FCF_MAXBUTTON | FCF_SIZEBORDER,
                               nullptr,
                               kItems,
                               std::size(kItems)};

// Kept between openings in a run; the dialog is modal, one at a time.
PSZ g_result = nullptr;
HWND g_emptyMenu = NULLHANDLE;
std::string g_current; // "C:\SONGS" or "C:\"

void ShowError(HWND dialog, PCSZ text) {
    ShowMessageBox(dialog, text, "Tarvine - Error", MessageBoxKind::Error);
}

// Removes at most one separator, so "C:\" becomes "C:". Callers that then add a backslash treat a
// root and a subdirectory alike.
std::string WithoutFinalBackslash(std::string text) {
    if (!text.empty() && (text.back() == '\\' || text.back() == '/'))
        text.pop_back();
    return text;
}

void SetBackground(HWND hwnd, ULONG rgb) {
    WinSetPresParam(hwnd, PP_BACKGROUNDCOLOR, sizeof rgb, &rgb);
}

void ListCurrentDirectory(HWND dialog) {
    ULONG drive = 3;
    ULONG map = 0;
    if (DosQueryCurrentDisk(&drive, &map) != NO_ERROR)
        drive = 3;
    char directory[CCHMAXPATH] = {};
    ULONG length = sizeof directory;
    bool dirKnown =
        DosQueryCurrentDir(drive, reinterpret_cast<PBYTE>(directory), &length) == NO_ERROR;
    // DosQueryCurrentDir gives the path without drive and leading backslash. Drive 3 with "SONGS"
    // makes "C:\SONGS"; an empty path, for the root or after a failure, makes "C:\".
    g_current = std::string(1, static_cast<char>('A' + drive - 1)) + ":\\" + directory;

    std::unique_ptr<char[]> buffer(new (std::nothrow) char[kBufferSize]);
    if (!buffer) {
        ShowError(dialog, "Could not allocate memory.");
        return;
    }
    HWND list = WinWindowFromID(dialog, ID_BROWSE_LIST);
    // Stops the list from redrawing for each insertion; it must be switched on again below.
    WinEnableWindowUpdate(list, FALSE);
    WinSendMsg(list, LM_DELETEALL, nullptr, nullptr);
    WinSendMsg(list, LM_INSERTITEM, MPFROMSHORT(0), MPFROMP(const_cast<PSZ>("..")));
    HDIR handle = HDIR_CREATE;
    // The count goes both ways: the number of entries wanted on the way in, the number found on
    // the way out. It is therefore set to 100 again before each DosFindNext.
    ULONG count = 100;
    APIRET rc = DosFindFirst("*.*", &handle, FILE_DIRECTORY, buffer.get(), kBufferSize, &count,
                             FIL_STANDARD);
    while (rc == NO_ERROR) {
        std::size_t offset = 0;
        for (ULONG i = 0; i < count; ++i) {
            const auto* entry = reinterpret_cast<const FILEFINDBUF3*>(buffer.get() + offset);
            std::string name = entry->achName;
            // FILE_DIRECTORY in the search adds directories to the ordinary files instead of
            // selecting them, so files are dropped here. The ".." entry was already inserted by
            // hand.
            if ((entry->attrFile & FILE_DIRECTORY) && name != "." && name != "..")
                WinSendMsg(list, LM_INSERTITEM,
                           MPFROMSHORT(static_cast<USHORT>(static_cast<SHORT>(LIT_SORTASCENDING))),
                           MPFROMP(name.data()));
            // Entries vary in length. Each gives the distance to the next one, and 0 marks the
            // last of the batch.
            if (!entry->oNextEntryOffset)
                break;
            offset += entry->oNextEntryOffset;
        }
        count = 100;
        rc = DosFindNext(handle, buffer.get(), kBufferSize, &count);
    }
    // The handle changes only when DosFindFirst opened a search; otherwise there is nothing to
    // close.
    if (handle != HDIR_CREATE)
        DosFindClose(handle);
    WinEnableWindowUpdate(list, TRUE);
    WinSetWindowText(dialog, WithoutFinalBackslash(g_current).c_str());
    // Reported only now, when the list is complete and redrawing again.
    if (!dirKnown)
        ShowError(dialog, "DosQueryCurrentDir.");
    WinSendMsg(list, LM_SELECTITEM, MPFROMSHORT(0), MPFROMSHORT(TRUE));
}

// A message with the path when it does not exist; true when it does.
bool CheckPath(HWND dialog, const std::string& path) {
    if (PathExists(path.c_str()))
        return true;
    ShowError(dialog, WithoutFinalBackslash(path).c_str());
    return false;
}

// Menus 6203 and 6204 for the dialog; 6204 becomes its menu bar and gets a
// bitmap item per drive from C: on.
void LoadMenus(HWND dialog) {
    HWND empty = WinLoadMenu(HWND_OBJECT, NULLHANDLE, ID_BROWSE_MENU);
    WinSetOwner(empty, dialog);
    SetBackground(empty, kGrey);
    g_emptyMenu = empty;
    HWND bar = WinLoadMenu(dialog, NULLHANDLE, ID_BROWSE_DRIVES);
    WinSetWindowBits(bar, QWL_STYLE, MS_ACTIONBAR | MS_TITLEBUTTON, MS_ACTIONBAR | MS_TITLEBUTTON);
    SetBackground(bar, kGrey);
    ULONG drive = 0;
    ULONG map = 0;
    DosQueryCurrentDisk(&drive, &map);
    LONG side = WinQuerySysValue(HWND_DESKTOP, SV_CYMENU);
    // Bit 0 of the map is A:, so n = 3 tests bit 2 for C:. The same n serves as bitmap id and as
    // item id, which is how Command gets the drive number.
    for (ULONG n = 3; n <= 26; ++n) {
        if (!(map & (1u << (n - 1))))
            continue;
        MENUITEM letter;
        letter.afStyle = MIS_BITMAP;
        letter.id = static_cast<USHORT>(n);
        letter.hItem = GpiLoadBitmap(NULLHANDLE, 0, n, side, side);
        WinSendMsg(bar, MM_INSERTITEM, MPFROMP(&letter), nullptr);
    }
    // Makes the frame take the new menu bar into its arrangement.
    WinSendMsg(dialog, WM_UPDATEFRAME, MPFROMLONG(FCF_MENU), nullptr);
}

void CenterOverOwner(HWND dialog) {
    SWP own;
    SWP pos;
    WinQueryWindowPos(dialog, &pos);
    HWND owner = WinQueryWindow(dialog, QW_OWNER);
    LONG cx = WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN);
    LONG cy = WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN);
    // The middle of the screen is the fallback when there is no owner or its position cannot be
    // read.
    LONG x = (cx - pos.cx) / 2;
    LONG y = (cy - pos.cy) / 2;
    if (owner && WinQueryWindowPos(owner, &own)) {
        POINTL centre{own.cx / 2, own.cy / 2};
        WinMapWindowPoints(WinQueryWindow(owner, QW_PARENT), HWND_DESKTOP, &centre, 0);
        // Takes the middle of the owner to screen coordinates. An owner of 400 x 300 at (100, 200)
        // gives (300, 350), so a dialog of 200 x 100 goes to (200, 300).
        WinMapWindowPoints(owner, HWND_DESKTOP, &centre, 1);
        x = centre.x - pos.cx / 2;
        y = centre.y - pos.cy / 2;
    }
    // Keeps the dialog on the screen. The outer max wins when it is larger than the screen, so its
    // lower left corner stays visible.
    x = std::max<LONG>(0, std::min<LONG>(x, cx - pos.cx));
    y = std::max<LONG>(0, std::min<LONG>(y, cy - pos.cy));
    WinSetWindowPos(dialog, HWND_TOP, x, y, 0, 0, SWP_MOVE | SWP_SHOW | SWP_ACTIVATE | SWP_ZORDER);
}

// Everything is measured from the OK button, which is never moved, so repeated calls give the same
// result. With OK at (6, 4) and 24 high, and an inner height of 256, the list starts at y = 33 and
// is 217 high, ending at 250. Only child windows are changed, so the call from WM_WINDOWPOSCHANGED
// does not trigger itself.
void LayOut(HWND dialog) {
    SWP self;
    SWP ok;
    SWP caption;
    WinQueryWindowPos(dialog, &self);
    WinQueryWindowPos(WinWindowFromID(dialog, ID_BROWSE_OK), &ok);
    HWND captionWindow = WinWindowFromID(dialog, ID_BROWSE_CAPTION);
    WinQueryWindowPos(captionWindow, &caption);
    LONG border = WinQuerySysValue(HWND_DESKTOP, SV_CYSIZEBORDER);
    LONG inner = self.cy - WinQuerySysValue(HWND_DESKTOP, SV_CYTITLEBAR) - border -
                 WinQuerySysValue(HWND_DESKTOP, SV_CYMENU);
    LONG listY = ok.y + ok.cy + 5;
    WinSetWindowPos(WinWindowFromID(dialog, ID_BROWSE_LIST), 0, ok.x, listY, self.cx - 2 * ok.x,
                    inner - (ok.y + ok.cy + 7) - ok.y, SWP_MOVE | SWP_SIZE);
    WinSetWindowPos(captionWindow, 0, 0, 0, self.cx - caption.x - 2 * border - 6, caption.cy,
                    SWP_SIZE);
}

MRESULT Init(HWND dialog, MPARAM mp2) {
    g_result = static_cast<PSZ>(PVOIDFROMMP(mp2));
    // Only the stored size lasts; CenterOverOwner replaces the position below.
    WinRestoreWindowPos("Tarvine", "Browse", dialog);
    HWND list = WinCreateWindow(dialog, WC_LISTBOX, "", WS_VISIBLE | LS_HORZSCROLL | LS_NOADJUSTPOS,
                                0, 0, 0, 0, dialog, HWND_TOP, ID_BROWSE_LIST, nullptr, nullptr);
    SetBackground(list, kWhite);
    LoadMenus(dialog);
    ListCurrentDirectory(dialog);
    LayOut(dialog);
    CenterOverOwner(dialog);
    HWND systemMenu = WinWindowFromID(dialog, FID_SYSMENU);
    for (USHORT command : {SC_RESTORE, SC_MINIMIZE, SC_HIDE})
        WinSendMsg(systemMenu, MM_DELETEITEM, MPFROM2SHORT(command, TRUE), nullptr);
    GRAB(WinWindowFromID(dialog, FID_TITLEBAR));
    WinSetFocus(HWND_DESKTOP, list);
    // TRUE tells the dialog manager that the focus has already been set.
    return MRFROMLONG(TRUE);
}

// The buffer must hold CCHMAXPATH characters. Without one, the caller still gets the result code.
void End(HWND dialog, std::string text, ULONG result) {
    if (g_result)
        CopyText(g_result, CCHMAXPATH, text.c_str());
    WinDismissDlg(dialog, result);
}

MRESULT Command(HWND dialog, USHORT id) {
    if (id >= 3 && id <= 26) {
        WinInvalidateRect(WinWindowFromID(dialog, FID_MENU), nullptr, TRUE);
        std::string root = std::string(1, static_cast<char>('A' + id - 1)) + ":\\";
        // The root only serves to test the drive. What gets listed is the current directory that
        // the system keeps for that drive.
        if (CheckPath(dialog, root) && DosSetDefaultDisk(id) == NO_ERROR)
            ListCurrentDirectory(dialog);
    } else if (id == ID_BROWSE_OK) {
        char title[CCHMAXPATH] = {};
        WinQueryWindowText(dialog, sizeof title, title);
        // The result ends in one backslash in either case: "C:" becomes "C:\" and "C:\SONGS"
        // becomes "C:\SONGS\".
        End(dialog, WithoutFinalBackslash(title) + "\\", 1);
    } else if (id == ID_BROWSE_CANCEL || id == DID_CANCEL) {
        End(dialog, "", 2);
    }
    return nullptr;
}

void ListNotice(HWND dialog, USHORT code) {
    HWND list = WinWindowFromID(dialog, ID_BROWSE_LIST);
    LONG index = LONGFROMMR(
        WinSendMsg(list, LM_QUERYSELECTION, MPFROMSHORT(static_cast<USHORT>(LIT_FIRST)), nullptr));
    if (index < 0)
        return;
    char name[CCHMAXPATH] = {};
    WinSendMsg(list, LM_QUERYITEMTEXT, MPFROM2SHORT(static_cast<USHORT>(index), 260),
               MPFROMP(name));
    // Index 0 is taken to be "..", for which the directory shown is checked instead of its parent.
    std::string working = index == 0 ? g_current : WithoutFinalBackslash(g_current) + "\\" + name;
    if (code != LN_ENTER)
        return;
    if (!CheckPath(dialog, working))
        return;
    // The bare name is relative to the current directory, so that must still be the one listed.
    // The outcome is not tested: the new listing shows whatever directory is current afterwards.
    DosSetCurrentDir(name);
    ListCurrentDirectory(dialog);
}

} // namespace

void RegisterDirectoryBrowseDialog() {
    RegisterDriveLetterBitmaps();
    PmRegisterMenu(ID_BROWSE_MENU, &kEmptyMenu);
    PmRegisterMenu(ID_BROWSE_DRIVES, &kDriveBar);
    PmRegisterDialog(ID_BROWSE_DIALOG, &kTemplate);
}

MRESULT EXPENTRY DirectoryBrowseDialog(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_INITDLG: return Init(dialog, mp2);
    // Not passed on, because WinDefDlgProc would dismiss the dialog on any command, a drive letter
    // included.
    case WM_COMMAND: return Command(dialog, SHORT1FROMMP(mp1));
    case WM_CONTROL:
        if (SHORT1FROMMP(mp1) == ID_BROWSE_LIST)
            ListNotice(dialog, SHORT2FROMMP(mp1));
        break;
    case WM_WINDOWPOSCHANGED: {
        MRESULT result = WinDefDlgProc(dialog, msg, mp1, mp2);
        // The dialog can be moved or sized before Init has created the list, and then there is
        // nothing to lay out.
        if (WinWindowFromID(dialog, ID_BROWSE_LIST))
            LayOut(dialog);
        return result;
    }
    case WM_SAVEAPPLICATION: WinStoreWindowPos("Tarvine", "Browse", dialog); break;
    case WM_DESTROY:
        // The menu was loaded under HWND_OBJECT, not as a child of the dialog, so it is destroyed
        // explicitly. Clearing the handle first makes a second pass harmless.
        if (g_emptyMenu)
            WinDestroyWindow(std::exchange(g_emptyMenu, NULLHANDLE));
        break;
    default: break;
    }
    return WinDefDlgProc(dialog, msg, mp1, mp2);
}

ULONG RunDirectoryBrowseDialog(HWND owner, PSZ result) {
    if (!PmFindDialog(ID_BROWSE_DIALOG))
        RegisterDirectoryBrowseDialog();
    // Emptied first, so the caller finds an empty string even if the dialog never opens.
    if (result)
        result[0] = '\0';
    ULONG answer =
        WinDlgBox(HWND_DESKTOP, owner, DirectoryBrowseDialog, 0, ID_BROWSE_DIALOG, result);
    // The pointer must not outlive the caller's buffer.
    g_result = nullptr;
    return answer;
}

void BrowseAndAddDirectory(HWND owner) {
    char directory[CCHMAXPATH] = {};
    // Only OK answers 1. The directory is passed on with its final backslash.
    if (RunDirectoryBrowseDialog(owner, directory) == 1 && directory[0])
        StartAddDirectory(directory);
}
