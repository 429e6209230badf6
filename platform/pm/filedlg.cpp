// The standard file dialog: a dialog template of the layer, filled from
// DosFindFirst listings of the directory being shown, and the default file
// dialog procedure that navigates, filters by the mask and forms the full
// OS/2 path on OK. The directory shown is the dialog's own: the layer's
// current drive and directories are left as they were.
#include "platform/pm/filedlg.h"

#include "platform/dos/drives.h"
#include "platform/dos/files.h"
#include "platform/dos/find.h"
#include "platform/pm/controls.h"
#include "platform/pm/dialog_internal.h"
#include "platform/pm/frame.h"
#include "platform/pm/pm_internal.h"
#include "platform/pm/pmgpi.h"
#include "platform/pm/pmwin.h"
#include "platform/pm/test_hooks.h"
#include "platform/pm/widgets.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace {

// Builds a dialog template from a copy of kItems, creates the window and runs it modally. At
// WM_INITDLG the dialog procedure files a Run under the dialog's handle, and later control and
// command messages look it up again. A change of directory or mask ends in Refresh, which reads
// the disk and refills both lists; a name ends in Accept, which writes the path and return codes
// straight into the caller's FILEDLG. A call from another thread is first handed to the Qt thread.
constexpr ULONG kLabel = SS_TEXT | DT_LEFT | DT_VCENTER | WS_VISIBLE;
constexpr ULONG kList = WS_VISIBLE | WS_TABSTOP;

// Labels first, the drive box last: it opens over the lists below it.
const DialogItem kItems[] = {
    {WC_STATIC, "File name:", DID_FILENAME_TXT, 8, 168, 120, 8, kLabel},
    {WC_STATIC, "", DID_PATH_TXT, 8, 142, 280, 8, kLabel},
    {WC_STATIC, "Drive:", DID_DRIVE_TXT, 8, 130, 60, 8, kLabel},
    {WC_STATIC, "Directory:", DID_DIRECTORY_TXT, 8, 106, 136, 8, kLabel},
    {WC_STATIC, "File:", DID_FILES_TXT, 152, 106, 136, 8, kLabel},
    {WC_ENTRYFIELD, "", DID_FILENAME_ED, 8, 156, 280, 10,
     WS_VISIBLE | WS_TABSTOP | ES_MARGIN | ES_AUTOSCROLL},
    {WC_LISTBOX, "", DID_DIRECTORY_LB, 8, 28, 136, 76, kList},
    {WC_LISTBOX, "", DID_FILES_LB, 152, 28, 136, 76, kList},
    {WC_BUTTON, "OK", DID_OK, 8, 6, 50, 14, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON | BS_DEFAULT},
    {WC_BUTTON, "Cancel", DID_CANCEL, 64, 6, 50, 14, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON},
    {WC_BUTTON, "Help", DID_HELP_PB, 120, 6, 50, 14,
     WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON | BS_HELP},
    {WC_COMBOBOX, "", DID_DRIVE_CB, 8, 66, 136, 64, WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST},
};

// The state of one open file dialog.
struct Run {
    // The caller's record, not owned: results are written into it directly, so it has to outlive
    // the dialog.
    FILEDLG* record{nullptr};
    std::string directory; // full OS/2 path, a backslash only at a root
    // "*" also stands for no mask: Accept then leaves the name field empty on entering a directory
    // instead of showing the mask there.
    std::string mask{"*"};
    bool filling{false}; // selections made while filling notify nothing
};

// Guards the map, not the Run objects in it. It is not recursive, so it must not be held while
// sending window messages, whose handlers may come back to RunOf.
std::mutex g_lock;
std::map<HWND, std::shared_ptr<Run>> g_runs;

// Hands out a shared pointer, so a handler keeps its Run alive even if WM_DESTROY erases the map
// entry meanwhile. Null before WM_INITDLG has filed a Run and after the entry is erased.
std::shared_ptr<Run> RunOf(HWND dialog) {
    std::lock_guard guard(g_lock);
    auto it = g_runs.find(dialog);
    return it == g_runs.end() ? nullptr : it->second;
}

bool HasWildcards(const std::string& s) {
    return s.find_first_of("*?") != std::string::npos;
}

// A root already ends in a backslash: "C:\" and "A.LST" give "C:\A.LST", while "C:\LISTS" and
// "A.LST" give "C:\LISTS\A.LST".
std::string Join(const std::string& directory, const std::string& name) {
    if (!directory.empty() && directory.back() == '\\')
        return directory + name;
    return directory + "\\" + name;
}

// A failed query counts as no directory too, so Accept takes a path that does not exist for a file
// name.
bool IsDirectory(const std::string& path) {
    FILESTATUS3 info{};
    return DosQueryPathInfo(path.c_str(), FIL_STANDARD, &info, sizeof info) == NO_ERROR &&
           (info.attrFile & FILE_DIRECTORY);
}

// Names listed for a path with a wildcard name, "." left out.
std::vector<std::string> Listing(const std::string& pattern, ULONG attributes) {
    std::vector<std::string> names;
    // Asks DosFindFirst for a new search handle. If the value is still HDIR_CREATE after the loop,
    // no search was opened and there is nothing to close.
    HDIR handle = HDIR_CREATE;
    // Aligned because the entries are read in place through FILEFINDBUF3 pointers.
    alignas(FILEFINDBUF3) char buffer[16384];
    ULONG count = 64;
    APIRET rc = DosFindFirst(pattern.c_str(), &handle, attributes, buffer, sizeof buffer, &count,
                             FIL_STANDARD);
    while (rc == NO_ERROR && count > 0) {
        // One call can return several entries. Each offset counts in bytes from its own entry, and
        // 0 marks the last one.
        for (ULONG offset = 0;;) {
            const auto* entry = reinterpret_cast<const FILEFINDBUF3*>(buffer + offset);
            std::string name(entry->achName, entry->cchName);
            if (name != ".")
                names.push_back(std::move(name));
            if (!entry->oNextEntryOffset)
                break;
            offset += entry->oNextEntryOffset;
        }
        // The call replaces count with the number of entries it found, so the limit is set again
        // before each further call.
        count = 64;
        rc = DosFindNext(handle, buffer, sizeof buffer, &count);
    }
    if (rc != ERROR_NO_MORE_FILES && handle != HDIR_CREATE)
        DosFindClose(handle);
    // Sorted without regard to case, ".." first.
    std::vector<std::pair<std::string, std::string>> keyed;
    keyed.reserve(names.size());
    for (std::string& name : names) {
        // An empty key sorts ".." before all other names. Names that differ only in case have
        // equal keys, and the pair's second part, the name as found, then decides their order.
        std::string key = name == ".." ? std::string() : name;
        // tolower is undefined for negative values, which a plain char above 127 may have; hence
        // the cast to unsigned char.
        for (char& c : key)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        keyed.emplace_back(std::move(key), std::move(name));
    }
    std::sort(keyed.begin(), keyed.end());
    names.clear();
    for (auto& entry : keyed)
        names.push_back(std::move(entry.second));
    return names;
}

// Replaces the whole content of a list. Appending with LIT_END keeps the order that Listing sorted
// the names into.
void FillList(HWND dialog, ULONG id, const std::vector<std::string>& names) {
    WinSendDlgItemMsg(dialog, id, LM_DELETEALL, nullptr, nullptr);
    for (const std::string& name : names)
        WinSendDlgItemMsg(dialog, id, LM_INSERTITEM, MPFROMLONG(static_cast<ULONG>(LIT_END)),
                          MPFROMP(name.c_str()));
}

// Shows the run's directory and mask afresh. The name field is left alone; callers that want it
// changed do so themselves.
void Refresh(HWND dialog, Run& run) {
    run.filling = true;
    // Directories are listed with "*" whatever the mask is, so a mask such as "*.lst" does not
    // hide the way to other directories.
    FillList(dialog, DID_DIRECTORY_LB,
             Listing(Join(run.directory, "*"), FILE_DIRECTORY | MUST_HAVE_DIRECTORY));
    FillList(dialog, DID_FILES_LB, Listing(Join(run.directory, run.mask), FILE_NORMAL));
    WinSetDlgItemText(dialog, DID_PATH_TXT, run.directory.c_str());
    // The drive box shows the directory's drive.
    HWND drives = WinWindowFromID(dialog, DID_DRIVE_CB);
    LONG count =
        static_cast<LONG>(LONGFROMMR(WinSendMsg(drives, LM_QUERYITEMCOUNT, nullptr, nullptr)));
    // Items are matched by drive letter alone, "C:" against "C:\LISTS". When no item matches, the
    // box keeps the selection it had.
    for (LONG i = 0; i < count; ++i) {
        char text[8] = {};
        WinSendMsg(drives, LM_QUERYITEMTEXT, MPFROM2SHORT(static_cast<USHORT>(i), sizeof text),
                   text);
        if (!run.directory.empty() && text[0] == run.directory[0]) {
            WinSendMsg(drives, LM_SELECTITEM, MPFROMLONG(static_cast<ULONG>(i)), MPFROMLONG(TRUE));
            break;
        }
    }
    run.filling = false;
}

// Drives count from 1 for A:, so 3 gives "C:\". DosQueryCurrentDir reports the path without drive
// and leading backslash: "LISTS\OLD" makes "C:\LISTS\OLD". If the query fails, the root of the
// drive is returned.
std::string CurrentDirectoryOf(ULONG drive) {
    BYTE buffer[CCHMAXPATH] = {};
    ULONG length = sizeof buffer;
    std::string path = std::string(1, static_cast<char>('A' + drive - 1)) + ":\\";
    if (DosQueryCurrentDir(drive, buffer, &length) == NO_ERROR)
        path += reinterpret_cast<const char*>(buffer);
    return path;
}

// Directory, mask and field text from the record's initial file.
// The field's text selected whole: what the user types next replaces it.
void SetFieldText(HWND dialog, const std::string& text) {
    WinSetDlgItemText(dialog, DID_FILENAME_ED, text.c_str());
    // The end of the selection is the text limit that Start sets, so it covers the longest text a
    // user can type.
    WinSendDlgItemMsg(dialog, DID_FILENAME_ED, EM_SETSEL, MPFROM2SHORT(0, CCHMAXPATH), nullptr);
}

// Begins with the current directory and lets the initial file override it. The drive box has to be
// filled before Refresh, which selects the directory's drive in it.
void Start(HWND dialog, Run& run) {
    ULONG drive = 3, map = 0;
    DosQueryCurrentDisk(&drive, &map);
    run.directory = CurrentDirectoryOf(drive);
    // strnlen stops at the end of the array, so a record whose szFullFile is filled to the last
    // byte without a terminator is not read past its end.
    std::string initial(run.record->szFullFile,
                        strnlen(run.record->szFullFile, sizeof run.record->szFullFile));
    std::string field;
    std::string full;
    // With an empty or unusable initial file the dialog shows the current directory, the mask "*"
    // and an empty name field.
    if (!initial.empty() && FullOs2Path(initial, full) == NO_ERROR) {
        if (IsDirectory(full)) {
            run.directory = full;
        } else {
            std::size_t cut = full.find_last_of('\\');
            // In "C:\LISTS\*.lst" the last backslash is at 8, leaving "C:\LISTS". In "C:\A.LST" it
            // is at 2, and three characters are kept, because "C:" without its backslash would not
            // name the root.
            std::string directory = full.substr(0, cut == 2 ? 3 : cut);
            std::string name = full.substr(cut + 1);
            // If the directory does not exist, the current one stays, but the name or mask is
            // still taken over.
            if (IsDirectory(directory))
                run.directory = directory;
            if (HasWildcards(name))
                run.mask = name;
            field = name;
        }
    }
    for (int letter = 0; letter < 26; ++letter)
        if (map & (1u << letter)) {
            char text[3] = {static_cast<char>('A' + letter), ':', '\0'};
            WinSendDlgItemMsg(dialog, DID_DRIVE_CB, LM_INSERTITEM,
                              MPFROMLONG(static_cast<ULONG>(LIT_END)), MPFROMP(text));
        }
    WinSendDlgItemMsg(dialog, DID_FILENAME_ED, EM_SETTEXTLIMIT, MPFROMSHORT(CCHMAXPATH), nullptr);
    // A Save As dialog lists the files only when asked to.
    if ((run.record->fl & FDS_SAVEAS_DIALOG) && !(run.record->fl & FDS_ENABLEFILELB))
        WinEnableControl(dialog, DID_FILES_LB, FALSE);
    SetFieldText(dialog, field);
    Refresh(dialog, run);
}

void Place(HWND dialog, const FILEDLG& record) {
    SWP me;
    WinQueryWindowPos(dialog, &me);
    // Without FDS_CENTER the record's own x and y are used as they are.
    if (!(record.fl & FDS_CENTER)) {
        WinSetWindowPos(dialog, NULLHANDLE, record.x, record.y, 0, 0, SWP_MOVE);
        return;
    }
    LONG dx = 0, dy = 0;
    DesktopSize(dx, dy);
    // The dialog is centred over the whole desktop unless a visible owner gives a smaller
    // rectangle.
    RECTL over{0, 0, dx, dy};
    HWND owner = WinQueryWindow(dialog, QW_OWNER);
    if (owner && WinIsWindowVisible(owner)) {
        SWP o;
        WinQueryWindowPos(owner, &o);
        POINTL origin{0, 0};
        // WinQueryWindowPos gives a position relative to the parent, so the owner's own origin is
        // mapped to get desktop coordinates for a nested owner as well.
        WinMapWindowPoints(owner, HWND_DESKTOP, &origin, 1);
        over = RECTL{origin.x, origin.y, origin.x + o.cx, origin.y + o.cy};
    }
    // Equal margins on both sides: over an owner from x 100 to 500 a dialog 300 wide goes to (100
    // + 500 - 300) / 2 = 150, leaving 50 left and right.
    WinSetWindowPos(dialog, NULLHANDLE, (over.xLeft + over.xRight - me.cx) / 2,
                    (over.yBottom + over.yTop - me.cy) / 2, 0, 0, SWP_MOVE);
}

// Expects a full path already checked or formed by the caller; the mask stays in force in the new
// directory.
void ChangeDirectory(HWND dialog, Run& run, const std::string& directory) {
    run.directory = directory;
    Refresh(dialog, run);
}

// Spaces around the name are dropped, so a field holding nothing but spaces counts as empty in
// Accept.
std::string FieldText(HWND dialog) {
    char text[CCHMAXPATH + 1] = {};
    WinQueryDlgItemText(dialog, DID_FILENAME_ED, sizeof text, text);
    std::string s(text);
    while (!s.empty() && s.front() == ' ')
        s.erase(s.begin());
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

// A drive prefix is enough: "D:A.LST" counts as well as "\LISTS" or "/LISTS". Such text is not
// joined to the directory shown; resolving it is left to FullOs2Path.
bool Absolute(const std::string& s) {
    return (s.size() >= 2 && s[1] == ':') || (!s.empty() && (s[0] == '\\' || s[0] == '/'));
}

// OK: a mask filters, a directory is entered, a name ends the dialog.
void Accept(HWND dialog, Run& run) {
    std::string text = FieldText(dialog);
    if (text.empty()) {
        WinAlarm(HWND_DESKTOP, WA_WARNING);
        return;
    }
    std::string candidate = Absolute(text) ? text : Join(run.directory, text);
    std::string full;
    if (FullOs2Path(candidate, full) != NO_ERROR) {
        WinAlarm(HWND_DESKTOP, WA_ERROR);
        return;
    }
    // Tested before IsDirectory, since a mask names no single entry. With "D:\DATA\*.TXT" the
    // dialog moves to "D:\DATA" and filters by "*.TXT"; if that directory does not exist, the mask
    // is applied to the one already shown.
    if (HasWildcards(text)) {
        std::size_t cut = full.find_last_of('\\');
        std::string directory = full.substr(0, cut == 2 ? 3 : cut);
        if (IsDirectory(directory))
            run.directory = directory;
        run.mask = full.substr(cut + 1);
        SetFieldText(dialog, run.mask);
        Refresh(dialog, run);
        return;
    }
    if (IsDirectory(full)) {
        // The directory's name must leave the field, or the next OK would try to enter it again
        // below the new directory. The mask in force takes its place.
        SetFieldText(dialog, run.mask == "*" ? "" : run.mask);
        ChangeDirectory(dialog, run, full);
        return;
    }
    // The length must stay below the array's size to leave room for the terminator. The dialog
    // remains open, and a later success overwrites lSRC.
    if (full.size() >= sizeof run.record->szFullFile) {
        run.record->lSRC = FDS_ERR_PATH_TOO_LONG;
        WinAlarm(HWND_DESKTOP, WA_ERROR);
        return;
    }
    // A path that is no directory is accepted whether or not the file exists. The record is
    // complete before the dialog is dismissed, so WinFileDlg finds lReturn already set.
    std::memcpy(run.record->szFullFile, full.c_str(), full.size() + 1);
    run.record->lReturn = static_cast<LONG>(DID_OK);
    run.record->lSRC = FDS_SUCCESSFUL;
    WinDismissDlg(dialog, DID_OK);
}

std::string ItemText(HWND dialog, ULONG id, LONG index) {
    char text[CCHMAXPATH] = {};
    WinSendDlgItemMsg(dialog, id, LM_QUERYITEMTEXT,
                      MPFROM2SHORT(static_cast<USHORT>(index), sizeof text), text);
    return text;
}

// The cast to SHORT gives the result its sign back: with nothing selected the list box answers
// 0xFFFF, which becomes -1, and callers test for an index below 0.
LONG Selection(HWND dialog, ULONG id) {
    return static_cast<SHORT>(SHORT1FROMMR(WinSendDlgItemMsg(
        dialog, id, LM_QUERYSELECTION, MPFROMLONG(static_cast<ULONG>(LIT_FIRST)), nullptr)));
}

MRESULT Control(HWND dialog, Run& run, USHORT id, USHORT code) {
    if (run.filling)
        return nullptr;
    switch (id) {
    case DID_DRIVE_CB: {
        if (code != CBN_LBSELECT)
            break;
        char text[8] = {};
        WinQueryDlgItemText(dialog, DID_DRIVE_CB, sizeof text, text);
        // Choosing the drive already shown does nothing, so the directory is not reset. Another
        // drive opens at its own current directory: 'D' - 'A' + 1 is drive 4.
        if (text[0] >= 'A' && text[0] <= 'Z' && text[0] != run.directory[0])
            ChangeDirectory(dialog, run, CurrentDirectoryOf(static_cast<ULONG>(text[0] - 'A' + 1)));
        break;
    }
    case DID_DIRECTORY_LB: {
        // Merely selecting a directory changes nothing; it has to be entered by a double click or
        // the Enter key.
        if (code != LN_ENTER)
            break;
        LONG index = Selection(dialog, DID_DIRECTORY_LB);
        if (index < 0)
            break;
        std::string name = ItemText(dialog, DID_DIRECTORY_LB, index);
        std::string full;
        // The entry may be "..", so the joined path is resolved by FullOs2Path before it becomes
        // the directory shown.
        if (FullOs2Path(Join(run.directory, name), full) == NO_ERROR)
            ChangeDirectory(dialog, run, full);
        break;
    }
    case DID_FILES_LB: {
        LONG index = Selection(dialog, DID_FILES_LB);
        if (index < 0 || (code != LN_SELECT && code != LN_ENTER))
            break;
        WinSetDlgItemText(dialog, DID_FILENAME_ED, ItemText(dialog, DID_FILES_LB, index).c_str());
        // The field is filled first because Accept takes the name from there, not from the list.
        if (code == LN_ENTER)
            Accept(dialog, run);
        break;
    }
    default: break;
    }
    return nullptr;
}

} // namespace

MRESULT WinDefFileDlgProc(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_INITDLG: {
        auto* record = static_cast<FILEDLG*>(WinQueryWindowPtr(dialog, QWL_USER));
        if (!record)
            return WinDefDlgProc(dialog, msg, mp1, mp2);
        auto run = std::make_shared<Run>();
        run->record = record;
        {
            // The lock is released before Start, whose messages to the controls can bring
            // WM_CONTROL back here and into RunOf; holding it would deadlock.
            std::lock_guard guard(g_lock);
            g_runs[dialog] = run;
        }
        Start(dialog, *run);
        Place(dialog, *record);
        return MRFROMLONG(FALSE);
    }
    case WM_CONTROL:
        if (auto run = RunOf(dialog))
            return Control(dialog, *run, SHORT1FROMMP(mp1), SHORT2FROMMP(mp1));
        return nullptr;
    case WM_COMMAND: {
        auto run = RunOf(dialog);
        if (!run)
            return WinDefDlgProc(dialog, msg, mp1, mp2);
        switch (SHORT1FROMMP(mp1)) {
        case DID_OK: Accept(dialog, *run); return nullptr;
        case DID_CANCEL:
            // Only the return code is set; szFullFile keeps what the caller put there.
            run->record->lReturn = static_cast<LONG>(DID_CANCEL);
            WinDismissDlg(dialog, DID_CANCEL);
            return nullptr;
        // Other commands are absorbed, as PM's WinDefDlgProc would end the dialog on them.
        default: return nullptr;
        }
    }
    case WM_DESTROY: {
        std::lock_guard guard(g_lock);
        g_runs.erase(dialog);
        break;
    }
    default: break;
    }
    return WinDefDlgProc(dialog, msg, mp1, mp2);
}

namespace {

// Carries the arguments to the Qt thread and the result back. It lives on the stack of the calling
// thread, which therefore has to wait in RunOnThread until the task has finished.
struct FileDlgCall {
    HWND parent;
    HWND owner;
    PFILEDLG record;
    HWND result{NULLHANDLE};
};

MRESULT FileDlgTask(void* context) {
    auto* call = static_cast<FileDlgCall*>(context);
    // Now on the Qt thread, WinFileDlg passes its thread test and runs the dialog itself.
    call->result = WinFileDlg(call->parent, call->owner, call->record);
    return nullptr;
}

} // namespace

HWND WinFileDlg(HWND parent, HWND owner, PFILEDLG record) {
    if (!record)
        return NULLHANDLE;
    // Shown by the Qt thread for other threads, as message boxes are.
    std::shared_ptr<ThreadState> qt = QtThread();
    if (qt && qt != Self()) {
        FileDlgCall call{parent, owner, record};
        RunOnThread(qt, FileDlgTask, &call);
        return call.result;
    }
    if (record->cbSize != sizeof(FILEDLG)) {
        record->lSRC = FDS_ERR_INVALID_VERSION;
        return NULLHANDLE;
    }
    // A copy, because the Help button and the OK text vary per call while kItems is shared.
    std::vector<DialogItem> items(std::begin(kItems), std::end(kItems));
    if (!(record->fl & FDS_HELPBUTTON))
        std::erase_if(items, [](const DialogItem& item) { return item.id == DID_HELP_PB; });
    for (DialogItem& item : items)
        if (item.id == DID_OK && record->pszOKButton)
            item.text = record->pszOKButton;
    PCSZ title = record->pszTitle                   ? record->pszTitle
                 : (record->fl & FDS_SAVEAS_DIALOG) ? "Save As"
                                                    : "Open";
    DialogTemplate dialog{DID_FILE_DIALOG,
                          title,
                          0,
                          0,
                          296,
                          192,
                          WS_CLIPSIBLINGS | WS_SAVEBITS,
                          FCF_TITLEBAR | FCF_SYSMENU | FCF_DLGBORDER,
                          nullptr,
                          items.data(),
                          static_cast<ULONG>(items.size())};
    // 0 marks a result not yet set. A hook procedure may end the dialog without WinDefFileDlgProc,
    // and lReturn is then derived from the value WinProcessDlg returns.
    record->lReturn = 0;
    record->lSRC = FDS_SUCCESSFUL;
    const PmTestHooks* hooks = PmTestHooksInstalled();
    ULONG logged = 0;
    if (hooks && hooks->fileDialogOpened) {
        std::string initialFile(record->szFullFile, strnlen(record->szFullFile, CCHMAXPATH));
        logged = hooks->fileDialogOpened(title, record->pszOKButton ? record->pszOKButton : "OK",
                                         initialFile.c_str(), record->fl);
    }
    HWND hwnd = CreateDialogWindow(parent, owner,
                                   record->pfnDlgProc ? record->pfnDlgProc : WinDefFileDlgProc,
                                   &dialog, record, record);
    if (!hwnd)
        return NULLHANDLE;
    ULONG result = WinProcessDlg(hwnd);
    if (record->lReturn == 0)
        record->lReturn = static_cast<LONG>(result == DID_OK ? DID_OK : DID_CANCEL);
    WinDestroyWindow(hwnd);
    ForgetDialog(hwnd);
    {
        std::lock_guard guard(g_lock);
        // Repeats the erase of WM_DESTROY for a hook procedure that does not pass that message on;
        // a stale Run could otherwise be found under a reused handle.
        g_runs.erase(hwnd);
    }
    if (hooks && hooks->fileDialogEnded) {
        // The value returned by fileDialogOpened is handed back here, so the hooks can pair the
        // end of a dialog with its opening.
        std::string fullFile(record->szFullFile, strnlen(record->szFullFile, CCHMAXPATH));
        hooks->fileDialogEnded(logged, record->lReturn, fullFile.c_str());
    }
    return hwnd;
}
