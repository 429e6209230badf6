// Dialogs: the template registry, loading a template as a frame with its
// controls, the modal loop, the default dialog procedure and the calls that
// reach controls by id. A test desktop, when one is linked in, acts in the
// modal loop once the dialog has settled.
#include "platform/pm/dialog.h"
#include "platform/pm/dialog_internal.h"

#include "platform/pm/controls.h"
#include "platform/pm/fonts.h"
#include "platform/pm/frame.h"
#include "platform/pm/pm_internal.h"
#include "platform/pm/presparams.h"
#include "platform/pm/test_hooks.h"

#include <QFontMetrics>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Builds dialog windows from registered templates, runs them modally and gives them their keyboard
// behaviour. CreateDialogWindow turns a template into a subclassed frame with controls and sends
// WM_INITDLG; WinProcessDlg shows it and dispatches messages until WinDismissDlg marks its entry
// dismissed; WinDlgBox joins these steps and destroys the window. A registry under one mutex holds
// the templates and a state for each open dialog. That mutex is not recursive, so state is copied
// out and window calls, which can re-enter these functions, are made with it released.
constexpr PCSZ kDefaultFont = "9.WarpSans";

// The entry of one dialog, kept from its creation until ForgetDialog. Dismissing only sets result
// and dismissed, so the result can still be read after the loop ends.
struct DialogState {
    ULONG id{0};
    LONG charCx{8}; // average character width of the dialog's font
    LONG charCy{16};
    // The control that Show should focus first; NULLHANDLE once it has been used, or when
    // WM_INITDLG answered that it set the focus itself.
    HWND initialFocus{0};
    ULONG result{DID_ERROR};
    bool dismissed{false};
    bool processed{false};   // a modal loop has run: it may run again
    std::uint64_t serial{0}; // creation order, for finding the newest
};

struct Dialogs {
    std::mutex lock;
    // Holds the caller's pointers, not copies, so a template must stay alive for as long as it is
    // registered.
    std::map<ULONG, const DialogTemplate*> templates;
    std::map<HWND, DialogState> open;
    std::uint64_t serial{0};
};

Dialogs& Registry() {
    // Allocated once and never freed, so the registry can still be used while static objects are
    // being destroyed at exit.
    static Dialogs* dialogs = new Dialogs;
    return *dialogs;
}

// Yields the character cell that dialog units are scaled by. Without Qt it is a fixed 8 by 16;
// otherwise both measures are kept at 1 or more, because WinMapDlgPoints divides by them.
void Units(PCSZ font, LONG& cx, LONG& cy) {
    if (!QtAvailable()) {
        cx = 8;
        cy = 16;
        return;
    }
    QFontMetrics fm(FontFromNameSize(font ? font : kDefaultFont));
    cx = std::max(fm.averageCharWidth(), 1);
    cy = std::max(fm.height(), 1);
}

// Copies the entry out, so callers work on a snapshot without holding the lock; changes to the
// copy do not reach the registry.
bool StateOf(HWND dialog, DialogState& out) {
    std::lock_guard guard(Registry().lock);
    auto it = Registry().open.find(dialog);
    if (it == Registry().open.end())
        return false;
    out = it->second;
    return true;
}

std::string ClassOf(HWND hwnd) {
    char name[64];
    LONG n = WinQueryClassName(hwnd, sizeof name, name);
    return std::string(name, static_cast<std::size_t>(std::max<LONG>(n, 0)));
}

// BS_PUSHBUTTON is 0, so the style test alone would match other classes of window too; the class
// has to be checked first.
bool IsPushButton(HWND hwnd) {
    return ClassOf(hwnd) == WC_BUTTON &&
           (WinQueryWindowULong(hwnd, QWL_STYLE) & BS_PRIMARYSTYLES) == BS_PUSHBUTTON;
}

// Lists the children from the top of the Z-order down. This order is what Tab, groups and
// mnemonics follow, so the stacking chosen in CreateDialogWindow decides how the keyboard moves.
std::vector<HWND> ChildrenOf(HWND dialog) {
    std::vector<HWND> children;
    for (HWND h = WinQueryWindow(dialog, QW_TOP); h; h = WinQueryWindow(h, QW_NEXT))
        children.push_back(h);
    return children;
}

// A control that can take the focus by Tab: WS_TABSTOP, shown, enabled.
bool TabStop(HWND hwnd) {
    ULONG style = WinQueryWindowULong(hwnd, QWL_STYLE);
    return (style & WS_TABSTOP) && (style & WS_VISIBLE) && !(style & WS_DISABLED);
}

HWND FirstTabStop(HWND dialog) {
    for (HWND h : ChildrenOf(dialog))
        if (TabStop(h))
            return h;
    return NULLHANDLE;
}

// The child of the dialog that holds the focus (the focus may sit in a
// part of it, as in a spin button's field), or NULLHANDLE.
HWND FocusChild(HWND dialog) {
    // Climbs from the focus window until the parent is the dialog. When the dialog itself has the
    // focus, or another window tree does, the climb ends at the desktop and finds nothing.
    HWND h = WinQueryFocus(HWND_DESKTOP);
    while (h && h != HWND_DESKTOP && h != HWND_OBJECT) {
        HWND parent = WinQueryWindow(h, QW_PARENT);
        if (parent == dialog)
            return h;
        h = parent;
    }
    return NULLHANDLE;
}

void MoveFocus(HWND dialog, bool forward) {
    std::vector<HWND> children = ChildrenOf(dialog);
    if (!forward)
        std::reverse(children.begin(), children.end());
    HWND current = FocusChild(dialog);
    auto at = std::find(children.begin(), children.end(), current);
    // With no focused child the start is the last index, so the first step wraps to index 0. With
    // no children the subtraction wraps around, but the loop below then never runs.
    std::size_t start = at == children.end() ? children.size() - 1
                                             : static_cast<std::size_t>(at - children.begin());
    // The last step comes back to the starting control, so a lone tab stop receives the focus
    // again.
    for (std::size_t step = 1; step <= children.size(); ++step) {
        HWND h = children[(start + step) % children.size()];
        if (TabStop(h)) {
            WinSetFocus(HWND_DESKTOP, h);
            return;
        }
    }
}

// The focus child's group: its siblings between WS_GROUP marks, in order.
std::vector<HWND> GroupAround(HWND dialog, HWND member) {
    std::vector<HWND> group;
    bool found = false;
    for (HWND h : ChildrenOf(dialog)) {
        if ((WinQueryWindowULong(h, QWL_STYLE) & WS_GROUP) && !group.empty()) {
            if (found)
                break;
            group.clear();
        }
        group.push_back(h);
        found = found || h == member;
    }
    return found ? group : std::vector<HWND>{};
}

// Cursor keys move within the group; an automatic radio button reached is
// checked, as a click would.
bool MoveInGroup(HWND dialog, bool forward) {
    HWND current = FocusChild(dialog);
    std::vector<HWND> group = GroupAround(dialog, current);
    // Also covers the case of no focused child, whose group is empty. The FALSE answer tells the
    // caller that the key was not used.
    if (group.size() < 2)
        return false;
    if (!forward)
        std::reverse(group.begin(), group.end());
    std::size_t at =
        static_cast<std::size_t>(std::find(group.begin(), group.end(), current) - group.begin());
    // Starts at 1 and stops short of the full size, so the current control is never chosen again;
    // the modulo wraps from the end of the group to its start.
    for (std::size_t step = 1; step < group.size(); ++step) {
        HWND h = group[(at + step) % group.size()];
        ULONG style = WinQueryWindowULong(h, QWL_STYLE);
        if (!(style & WS_VISIBLE) || (style & WS_DISABLED) || ClassOf(h) == WC_STATIC)
            continue;
        WinSetFocus(HWND_DESKTOP, h);
        if (ClassOf(h) == WC_BUTTON && (style & BS_PRIMARYSTYLES) == BS_AUTORADIOBUTTON)
            WinSendMsg(h, BM_CLICK, nullptr, nullptr);
        return true;
    }
    return false;
}

// The control whose text marks `key` with a tilde: a button is pressed, a
// label passes the focus to the next tab stop after it.
bool Mnemonic(HWND dialog, char key) {
    // Only the first tilde of a text counts, and case is ignored: "~Open" answers to both o and O.
    // Hidden and disabled controls are passed over, so a later control with the same letter can
    // still match.
    std::vector<HWND> children = ChildrenOf(dialog);
    auto lower = [](char c) {
        return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    };
    for (std::size_t i = 0; i < children.size(); ++i) {
        HWND h = children[i];
        char buffer[256] = {};
        std::string text(buffer, static_cast<std::size_t>(std::max<LONG>(
                                     WinQueryWindowText(h, sizeof buffer, buffer), 0)));
        std::size_t tilde = text.find('~');
        if (tilde == std::string::npos || tilde + 1 >= text.size() ||
            lower(text[tilde + 1]) != lower(key))
            continue;
        ULONG style = WinQueryWindowULong(h, QWL_STYLE);
        if (!(style & WS_VISIBLE) || (style & WS_DISABLED))
            continue;
        if (ClassOf(h) == WC_BUTTON) {
            WinSetFocus(HWND_DESKTOP, h);
            WinSendMsg(h, BM_CLICK, nullptr, nullptr);
            return true;
        }
        // A label with no tab stop after it does not end the search; the outer loop goes on to the
        // remaining controls.
        for (std::size_t j = i + 1; j < children.size(); ++j)
            if (TabStop(children[j])) {
                WinSetFocus(HWND_DESKTOP, children[j]);
                return true;
            }
    }
    return false;
}

// A focused push button wins over the one marked BS_DEFAULT. If there is neither, the dialog is
// posted the DID_OK command, which WinDefDlgProc turns into a dismissal.
void PressEnter(HWND dialog) {
    HWND focus = FocusChild(dialog);
    HWND button = focus && IsPushButton(focus) ? focus : NULLHANDLE;
    if (!button)
        for (HWND h : ChildrenOf(dialog))
            if (IsPushButton(h) && (WinQueryWindowULong(h, QWL_STYLE) & BS_DEFAULT)) {
                button = h;
                break;
            }
    if (button)
        WinSendMsg(button, BM_CLICK, nullptr, nullptr); // a disabled button does nothing
    else
        WinPostMsg(dialog, WM_COMMAND, MPFROMSHORT(DID_OK), MPFROM2SHORT(CMDSRC_OTHER, FALSE));
}

void SetFont(HWND hwnd, PCSZ font) {
    // The length passed includes the terminating zero.
    WinSetPresParam(hwnd, PP_FONTNAMESIZE, static_cast<ULONG>(std::strlen(font) + 1),
                    const_cast<char*>(font));
}

void SetColor(HWND hwnd, ULONG id, LONG rgb) {
    // A negative colour means the template sets none, and the control keeps what it has.
    if (rgb >= 0)
        WinSetPresParam(hwnd, id, sizeof rgb, &rgb);
}

bool IsGroupBox(const DialogItem& item) {
    // Drops SS_AUTOSIZE before comparing, so 0x42 still counts as a group box (0x02). The class
    // must match as well, since the same bits mean other things in other classes.
    return item.className && std::strcmp(item.className, WC_STATIC) == 0 &&
           (item.style & 0x7F & ~SS_AUTOSIZE) == SS_GROUPBOX;
}

HWND CreateItem(HWND dialog, const DialogItem& item, HWND behind, LONG cx, LONG cy) {
    // Horizontal units are quarters of the character width and vertical units eighths of its
    // height: with an 8 by 16 cell, x = 10 and y = 10 both become 20 pixels. The division comes
    // last, so truncation happens once.
    HWND hwnd =
        WinCreateWindow(dialog, item.className, item.text ? item.text : "", item.style,
                        item.x * cx / 4, item.y * cy / 8, item.cx * cx / 4, item.cy * cy / 8,
                        dialog, behind, item.id, const_cast<void*>(item.ctlData), nullptr);
    if (!hwnd)
        return NULLHANDLE;
    if (item.font)
        SetFont(hwnd, item.font);
    SetColor(hwnd, PP_FOREGROUNDCOLOR, item.foreground);
    SetColor(hwnd, PP_BACKGROUNDCOLOR, item.background);
    return hwnd;
}

// Shows the dialog and puts the focus where WM_INITDLG left it to the layer.
void Show(HWND dialog) {
    DialogState state;
    if (!StateOf(dialog, state))
        return;
    WinShowWindow(dialog, TRUE);
    HWND focus = state.initialFocus;
    // The remembered control may have been destroyed or moved elsewhere since WM_INITDLG. In that
    // case a focus already inside the dialog is left alone, and otherwise the first tab stop gets
    // it.
    if (!WinIsWindow(0, focus) || !WinIsChild(focus, dialog))
        focus = FocusChild(dialog) ? NULLHANDLE : FirstTabStop(dialog);
    if (focus)
        WinSetFocus(HWND_DESKTOP, focus);
    else if (!FocusChild(dialog))
        WinSetFocus(HWND_DESKTOP, dialog);
    // The entry is looked up again because setting the focus may have run code that closed the
    // dialog. Clearing the field keeps a later Show from pulling the focus back to the first
    // control.
    std::lock_guard guard(Registry().lock);
    if (auto it = Registry().open.find(dialog); it != Registry().open.end())
        it->second.initialFocus = NULLHANDLE;
}

// A dialog without an entry counts as dismissed, so the modal loop also ends when the window is
// destroyed during a message.
bool Dismissed(HWND dialog) {
    DialogState state;
    return !StateOf(dialog, state) || state.dismissed;
}

} // namespace

// Erasing a missing entry does nothing, so the destroy path and WinDlgBox may both call this for
// the same dialog.
void ForgetDialog(HWND dialog) {
    std::lock_guard guard(Registry().lock);
    Registry().open.erase(dialog);
}

// Registering an id again replaces its template, and a null template removes the id.
void PmRegisterDialog(ULONG id, const DialogTemplate* dialog) {
    std::lock_guard guard(Registry().lock);
    if (dialog)
        Registry().templates[id] = dialog;
    else
        Registry().templates.erase(id);
}

const DialogTemplate* PmFindDialog(ULONG id) {
    std::lock_guard guard(Registry().lock);
    auto it = Registry().templates.find(id);
    return it == Registry().templates.end() ? nullptr : it->second;
}

HWND CreateDialogWindow(HWND parent, HWND owner, PFNWP dialogProc, const DialogTemplate* dialog,
                        PVOID createParams, PVOID userWord) {
    // A null template, such as PmFindDialog returns for an unknown id, ends here, as does a
    // calling thread without a message queue.
    if (!dialog || !Self()->hmq)
        return NULLHANDLE;
    LONG cx = 8, cy = 16;
    Units(dialog->font, cx, cy);
    FRAMECDATA data;
    data.flCreateFlags = dialog->frameFlags;
    // The border bits sit in the low half of the style, which is masked off when the frame is
    // created, so they are carried over as frame creation flags. WS_VISIBLE is held back as well,
    // until WM_INITDLG has run.
    if (dialog->style & FS_DLGBORDER)
        data.flCreateFlags |= FCF_DLGBORDER;
    if (dialog->style & FS_SIZEBORDER)
        data.flCreateFlags |= FCF_SIZEBORDER;
    if (dialog->style & FS_BORDER)
        data.flCreateFlags |= FCF_BORDER;
    data.idResources = static_cast<USHORT>(dialog->id);
    // Created empty and then sized, so the frame lays out its controls.
    HWND frame = WinCreateWindow(
        parent ? parent : HWND_DESKTOP, WC_FRAME, dialog->title ? dialog->title : "",
        dialog->style & ~(WS_VISIBLE | 0xFFFF), 0, 0, 0, 0,
        WinIsWindow(0, owner) ? owner : NULLHANDLE, HWND_TOP, dialog->id, &data, nullptr);
    if (!frame)
        return NULLHANDLE;
    if (dialog->font)
        SetFont(frame, dialog->font);
    {
        std::lock_guard guard(Registry().lock);
        DialogState& state = Registry().open[frame];
        // Resets every field, in case an entry was left behind under the same handle value.
        state = DialogState{};
        state.id = dialog->id;
        state.charCx = cx;
        state.charCy = cy;
        state.serial = ++Registry().serial;
    }
    WinSetWindowPos(frame, NULLHANDLE, dialog->x * cx / 4, dialog->y * cy / 8, dialog->cx * cx / 4,
                    dialog->cy * cy / 8, SWP_MOVE | SWP_SIZE);
    // Group boxes first and at the bottom, so they lie beneath what they
    // frame; the other controls above them in the template's order.
    bool ok = true;
    for (ULONG i = 0; ok && i < dialog->count; ++i)
        if (IsGroupBox(dialog->items[i]))
            ok = CreateItem(frame, dialog->items[i], HWND_BOTTOM, cx, cy) != NULLHANDLE;
    // Each control is placed behind the one made before it, so walking down from the top gives the
    // template's order, with the group boxes last.
    HWND previous = HWND_TOP;
    for (ULONG i = 0; ok && i < dialog->count; ++i) {
        if (IsGroupBox(dialog->items[i]))
            continue;
        HWND made = CreateItem(frame, dialog->items[i], previous, cx, cy);
        ok = made != NULLHANDLE;
        previous = made;
    }
    // The dialog procedure is not attached yet, so WinDefDlgProc will not see this destruction and
    // the entry has to be dropped here.
    if (!ok) {
        WinDestroyWindow(frame);
        ForgetDialog(frame);
        return NULLHANDLE;
    }
    // The user word is stored and the procedure attached before WM_INITDLG, so the procedure
    // receives that message and can already read the word. Messages sent while the controls were
    // being made do not reach it.
    WinSetWindowPtr(frame, QWL_USER, userWord);
    WinSubclassWindow(frame, dialogProc ? dialogProc : WinDefDlgProc);
    HWND focus = FirstTabStop(frame);
    // A nonzero answer means the procedure placed the focus itself, so none is remembered for
    // Show.
    bool keep = LONGFROMMR(WinSendMsg(frame, WM_INITDLG, MPFROMHWND(focus), createParams)) != 0;
    // The procedure may have destroyed the dialog during WM_INITDLG; the handle must not be used
    // any further then.
    if (!WinIsWindow(0, frame)) {
        ForgetDialog(frame);
        return NULLHANDLE;
    }
    {
        std::lock_guard guard(Registry().lock);
        if (auto it = Registry().open.find(frame); it != Registry().open.end())
            it->second.initialFocus = keep ? NULLHANDLE : focus;
    }
    if ((dialog->style & WS_VISIBLE) && !Dismissed(frame))
        Show(frame);
    return frame;
}

HWND WinCreateDlg(HWND parent, HWND owner, PFNWP dialogProc, const DialogTemplate* dialog,
                  PVOID createParams) {
    return CreateDialogWindow(parent, owner, dialogProc, dialog, createParams, nullptr);
}

HWND WinLoadDlg(HWND parent, HWND owner, PFNWP dialogProc, HMODULE, ULONG id, PVOID createParams) {
    return WinCreateDlg(parent, owner, dialogProc, PmFindDialog(id), createParams);
}

ULONG WinProcessDlg(HWND dialog) {
    DialogState state;
    {
        // Dismissed in WM_INITDLG: no loop. Dismissed by an earlier loop:
        // this one runs anew.
        std::lock_guard guard(Registry().lock);
        auto it = Registry().open.find(dialog);
        if (it == Registry().open.end())
            return DID_ERROR;
        // Only a second run clears the dismissal. On the first run it can only stem from before
        // the loop, and the loop is then skipped and the result returned at once.
        if (it->second.processed)
            it->second.dismissed = false;
        it->second.processed = true;
        state = it->second;
    }
    HWND owner = WinQueryWindow(dialog, QW_OWNER);
    // An owner that was already disabled, for instance by an outer modal dialog, is not enabled
    // again at the end.
    bool ownerWasEnabled = owner && WinIsWindowEnabled(owner);
    HWND focusBefore = WinQueryFocus(HWND_DESKTOP);
    if (!state.dismissed) {
        if (ownerWasEnabled)
            WinEnableWindow(owner, FALSE);
        Show(dialog);
    }
    HAB hab = WinQueryAnchorBlock(NULLHANDLE);
    QMSG qmsg;
    bool quit = false;
    bool fellBack = false;
    const PmTestHooks* hooks = PmTestHooksInstalled();
    while (!Dismissed(dialog)) {
        // A scripted user acts once the dialog has settled.
        if (!WinPeekMsg(hab, &qmsg, NULLHANDLE, 0, 0, PM_NOREMOVE) && hooks &&
            hooks->dialogSettled && hooks->dialogSettled(dialog, state.id, &fellBack))
            continue;
        if (!WinGetMsg(hab, &qmsg, NULLHANDLE, 0, 0)) {
            quit = true; // the application is ending: pass WM_QUIT on
            WinDismissDlg(dialog, DID_CANCEL);
            break;
        }
        WinDispatchMsg(hab, &qmsg);
    }
    ULONG result = DID_ERROR;
    if (StateOf(dialog, state))
        result = state.result;
    // The owner is enabled before the focus goes back, so the focus is not handed to a window that
    // is still disabled. A former focus inside the dialog is not restored.
    if (ownerWasEnabled && WinIsWindow(0, owner))
        WinEnableWindow(owner, TRUE);
    if (focusBefore && WinIsWindow(0, focusBefore) && !WinIsChild(focusBefore, dialog))
        WinSetFocus(HWND_DESKTOP, focusBefore);
    // WinGetMsg has consumed WM_QUIT, so it is posted again for the loop outside this one, which
    // would otherwise keep running.
    if (quit)
        WinPostMsg(NULLHANDLE, WM_QUIT, nullptr, nullptr);
    return result;
}

namespace {

// Carries the arguments and the result across threads. It lives on the stack of the waiting
// caller, so it is valid only until RunOnThread returns.
struct DlgBoxCall {
    HWND parent;
    HWND owner;
    PFNWP dialogProc;
    HMODULE module;
    ULONG id;
    PVOID createParams;
    ULONG result{DID_ERROR};
};

MRESULT DlgBoxTask(void* context) {
    auto* call = static_cast<DlgBoxCall*>(context);
    // Now running on the Qt thread, WinDlgBox finds itself on the right thread and takes its
    // direct path instead of handing over again.
    call->result = WinDlgBox(call->parent, call->owner, call->dialogProc, call->module, call->id,
                             call->createParams);
    return nullptr;
}

} // namespace

ULONG WinDlgBox(HWND parent, HWND owner, PFNWP dialogProc, HMODULE module, ULONG id,
                PVOID createParams) {
    // Only the Qt thread's windows are shown: another thread's box is run
    // there, as message boxes are, while the caller waits serving its inbox.
    std::shared_ptr<ThreadState> qt = QtThread();
    if (qt && qt != Self()) {
        DlgBoxCall call{parent, owner, dialogProc, module, id, createParams};
        RunOnThread(qt, DlgBoxTask, &call);
        return call.result;
    }
    HWND dialog = WinLoadDlg(parent, owner, dialogProc, module, id, createParams);
    if (!dialog)
        return DID_ERROR;
    ULONG result = WinProcessDlg(dialog);
    WinDestroyWindow(dialog);
    ForgetDialog(dialog); // also when the procedure kept WM_DESTROY to itself
    return result;
}

// Ends the loop but does not destroy the window: it records the result, hides the dialog and
// leaves the rest to its creator. FALSE means the dialog has no entry.
BOOL WinDismissDlg(HWND dialog, ULONG result) {
    {
        std::lock_guard guard(Registry().lock);
        auto it = Registry().open.find(dialog);
        if (it == Registry().open.end())
            return FALSE;
        it->second.result = result;
        it->second.dismissed = true;
    }
    WinShowWindow(dialog, FALSE);
    // Wakes the loop when another thread ends the dialog.
    WinPostMsg(dialog, WM_NULL, nullptr, nullptr);
    return TRUE;
}

MRESULT WinDefDlgProc(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_INITDLG: return MRFROMLONG(FALSE);
    // The command id becomes the dialog's result, so a button with the id DID_OK makes the modal
    // loop return DID_OK.
    case WM_COMMAND: WinDismissDlg(dialog, SHORT1FROMMP(mp1)); return nullptr;
    // Turned into a cancel command, so the dialog procedure sees closing and cancelling alike.
    // WinDefWindowProc would post WM_QUIT instead.
    case WM_CLOSE:
        WinPostMsg(dialog, WM_COMMAND, MPFROMSHORT(DID_CANCEL), MPFROM2SHORT(CMDSRC_OTHER, FALSE));
        return nullptr;
    case WM_CHAR: {
        USHORT flags = SHORT1FROMMP(mp1);
        if (flags & KC_KEYUP)
            return MRFROMLONG(FALSE);
        USHORT character = SHORT1FROMMP(mp2);
        // Plain printable ASCII is tried as a mnemonic first; space, control combinations and
        // characters from 0x80 up are not. A key that matches nothing can still act through its
        // virtual key below.
        if ((flags & KC_CHAR) && character > ' ' && character < 0x80 && !(flags & KC_CTRL) &&
            Mnemonic(dialog, static_cast<char>(character)))
            return MRFROMLONG(TRUE);
        if (!(flags & KC_VIRTUALKEY))
            return MRFROMLONG(FALSE);
        switch (SHORT2FROMMP(mp2)) {
        case VK_ESC:
            WinPostMsg(dialog, WM_COMMAND, MPFROMSHORT(DID_CANCEL),
                       MPFROM2SHORT(CMDSRC_OTHER, FALSE));
            return MRFROMLONG(TRUE);
        case VK_NEWLINE:
        case VK_ENTER: PressEnter(dialog); return MRFROMLONG(TRUE);
        case VK_TAB: MoveFocus(dialog, !(flags & KC_SHIFT)); return MRFROMLONG(TRUE);
        case VK_BACKTAB: MoveFocus(dialog, false); return MRFROMLONG(TRUE);
        case VK_UP:
        case VK_LEFT: return MRFROMLONG(MoveInGroup(dialog, false));
        case VK_DOWN:
        case VK_RIGHT: return MRFROMLONG(MoveInGroup(dialog, true));
        default: return MRFROMLONG(FALSE);
        }
    }
    case WM_DESTROY: ForgetDialog(dialog); return FrameWndProc(dialog, msg, mp1, mp2);
    default: return FrameWndProc(dialog, msg, mp1, mp2);
    }
}

BOOL WinMapDlgPoints(HWND dialog, PPOINTL points, ULONG count, BOOL calcWindowCoords) {
    DialogState state;
    if (!points || !StateOf(dialog, state))
        return FALSE;
    for (ULONG i = 0; i < count; ++i) {
        if (calcWindowCoords) {
            points[i].x = points[i].x * state.charCx / 4;
            points[i].y = points[i].y * state.charCy / 8;
        } else {
            // Inverse of the scaling above, but truncation can lose a unit: with a width of 7, 5
            // units give 8 pixels, and 8 pixels give back 4 units.
            points[i].x = points[i].x * 4 / state.charCx;
            points[i].y = points[i].y * 8 / state.charCy;
        }
    }
    return TRUE;
}

MRESULT WinSendDlgItemMsg(HWND dialog, ULONG id, ULONG msg, MPARAM mp1, MPARAM mp2) {
    HWND item = WinWindowFromID(dialog, id);
    // A missing control answers null, which reads the same as a zero result from a control that
    // exists.
    return item ? WinSendMsg(item, msg, mp1, mp2) : nullptr;
}

BOOL WinSetDlgItemText(HWND dialog, ULONG id, PCSZ text) {
    HWND item = WinWindowFromID(dialog, id);
    return item ? WinSetWindowText(item, text) : FALSE;
}

ULONG WinQueryDlgItemText(HWND dialog, ULONG id, LONG bufferSize, PSZ buffer) {
    HWND item = WinWindowFromID(dialog, id);
    if (!item) {
        // Leaves the caller with an empty string instead of stale buffer contents when the control
        // does not exist.
        if (buffer && bufferSize > 0)
            buffer[0] = '\0';
        return 0;
    }
    return static_cast<ULONG>(std::max<LONG>(WinQueryWindowText(item, bufferSize, buffer), 0));
}

BOOL WinQueryDlgItemShort(HWND dialog, ULONG id, PSHORT result, BOOL isSigned) {
    char text[32];
    ULONG n = WinQueryDlgItemText(dialog, id, sizeof text, text);
    if (!result || !WinWindowFromID(dialog, id))
        return FALSE;
    std::string_view s(text, n);
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    if (!s.empty() && s.front() == '+')
        s.remove_prefix(1);
    long value = 0;
    auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
    // The whole text must be a number: " +42 " gives 42, while "12x" and an empty field fail and
    // leave the result untouched.
    if (s.empty() || error != std::errc() || end != s.data() + s.size())
        return FALSE;
    // Unsigned values share the SHORT result, so 40000 is accepted and stored as -25536; the
    // caller gets it back by converting to USHORT.
    if (isSigned ? (value < -32768 || value > 32767) : (value < 0 || value > 65535))
        return FALSE;
    *result = static_cast<SHORT>(value);
    return TRUE;
}

BOOL WinSetDlgItemShort(HWND dialog, ULONG id, USHORT value, BOOL isSigned) {
    // The same bits print differently: 65535 is shown as "-1" when signed and as "65535"
    // otherwise.
    std::string text = isSigned ? std::to_string(static_cast<SHORT>(value)) : std::to_string(value);
    return WinSetDlgItemText(dialog, id, text.c_str());
}

BOOL WinEnableControl(HWND dialog, ULONG id, BOOL enable) {
    HWND item = WinWindowFromID(dialog, id);
    return item ? WinEnableWindow(item, enable) : FALSE;
}

ULONG WinQueryButtonCheckstate(HWND dialog, ULONG id) {
    return SHORT1FROMMR(WinSendDlgItemMsg(dialog, id, BM_QUERYCHECK, nullptr, nullptr));
}

ULONG WinCheckButton(HWND dialog, ULONG id, ULONG state) {
    return SHORT1FROMMR(WinSendDlgItemMsg(dialog, id, BM_SETCHECK,
                                          MPFROMSHORT(static_cast<USHORT>(state)), nullptr));
}

std::vector<std::pair<HWND, ULONG>> PmOpenDialogs() {
    struct Open {
        std::uint64_t serial;
        HWND dialog;
        ULONG id;
    };
    std::vector<Open> found;
    {
        std::lock_guard guard(Registry().lock);
        for (const auto& [hwnd, state] : Registry().open)
            if (!state.dismissed)
                found.push_back(Open{state.serial, hwnd, state.id});
    }
    // The window checks run on the copied list after the lock is released, and drop entries whose
    // window is already gone.
    std::erase_if(found, [](const Open& entry) { return !WinIsWindow(0, entry.dialog); });
    // The serial grows with each creation, so the newest dialog comes first.
    std::sort(found.begin(), found.end(),
              [](const Open& a, const Open& b) { return a.serial > b.serial; });
    std::vector<std::pair<HWND, ULONG>> dialogs;
    for (const Open& entry : found)
        dialogs.emplace_back(entry.dialog, entry.id);
    return dialogs;
}
