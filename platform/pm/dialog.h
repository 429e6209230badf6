// Dialogs: templates as C++ tables in dialog units, registered by id, loaded
// as a frame with the controls as its children, run modally with a loop that
// serves sent messages and input like every loop of the layer.
//
// Dialog units come from the dialog's font (its template font, else the
// layer's "9.WarpSans"): one unit across is a quarter of the font's average
// character width, one unit up an eighth of its height, as on PM. Positions
// and sizes are counted from the lower left of the dialog's parent (the
// dialog) or of the frame (the controls), in pixels x * cxChar / 4 and
// y * cyChar / 8, truncated.
#pragma once

#include "platform/pm/pmdef.h"

using PSHORT = SHORT*;

// Dialog results and the ids of the usual buttons.
inline constexpr ULONG DID_OK = 1;
inline constexpr ULONG DID_CANCEL = 2;
inline constexpr ULONG DID_ERROR = 0xFFFF;

// One control of a template. className: a WC_ name or a registered class.
// A font ("8.Helv") and colours (0xRRGGBB, -1 for none) become the control's
// presentation parameters; ctlData is passed to WinCreateWindow.
struct DialogItem {
    PCSZ className{nullptr};
    PCSZ text{nullptr};
    ULONG id{0};
    LONG x{0};
    LONG y{0};
    LONG cx{0};
    LONG cy{0};
    ULONG style{0};
    PCSZ font{nullptr};
    LONG foreground{-1};
    LONG background{-1};
    const void* ctlData{nullptr};
};

// A dialog: its frame (WS_ style such as WS_VISIBLE, WS_CLIPSIBLINGS,
// WS_SAVEBITS; FCF_ frame flags such as FCF_TITLEBAR, FCF_SYSMENU,
// FCF_DLGBORDER, FCF_SIZEBORDER, FCF_MAXBUTTON), the whole frame's position
// and size in dialog units, its font (nullptr: the layer's) and controls.
// The first control lies on top; tab order and radio groups follow that
// order. Group boxes are kept beneath the other controls, which they frame,
// so a WS_GROUP mark belongs on the first control of a group, not on its box.
struct DialogTemplate {
    ULONG id{0};
    PCSZ title{nullptr};
    LONG x{0};
    LONG y{0};
    LONG cx{0};
    LONG cy{0};
    ULONG style{0};
    ULONG frameFlags{0};
    PCSZ font{nullptr};
    const DialogItem* items{nullptr};
    ULONG count{0};
};

// Registering an id again replaces the earlier entry. The table is referred
// to, not copied: it must outlive its use (static tables do).
void PmRegisterDialog(ULONG id, const DialogTemplate* dialog);
const DialogTemplate* PmFindDialog(ULONG id);

// Creates the dialog (invisible unless its style has WS_VISIBLE), with
// dialogProc as the frame's procedure, and sends it WM_INITDLG (mp1: the
// control that gets the focus, mp2: createParams). A procedure returning
// TRUE keeps the focus where it put it. dialogProc nullptr: WinDefDlgProc.
// NULLHANDLE when no template has the id or creation fails.
HWND WinLoadDlg(HWND parent, HWND owner, PFNWP dialogProc, HMODULE module, ULONG id,
                PVOID createParams);
HWND WinCreateDlg(HWND parent, HWND owner, PFNWP dialogProc, const DialogTemplate* dialog,
                  PVOID createParams);
// Shows the dialog and runs its modal loop until WinDismissDlg; the owner is
// disabled meanwhile. Returns the result (DID_ERROR for a stale handle).
// The dialog stays, hidden, for the caller to read and destroy.
ULONG WinProcessDlg(HWND dialog);
// WinLoadDlg, WinProcessDlg and WinDestroyWindow; DID_ERROR when the dialog
// cannot be made.
ULONG WinDlgBox(HWND parent, HWND owner, PFNWP dialogProc, HMODULE module, ULONG id,
                PVOID createParams);
// Ends the modal loop with the result and hides the dialog.
BOOL WinDismissDlg(HWND dialog, ULONG result);
// The dialog's default behaviour: Enter presses the focused push button,
// else the default one (BS_DEFAULT), else posts WM_COMMAND DID_OK; Esc and
// WM_CLOSE post WM_COMMAND DID_CANCEL; Tab and Backtab move the focus among
// the WS_TABSTOP controls, cursor keys within the WS_GROUP group (checking
// automatic radio buttons); a "~x" mnemonic presses its button or moves to
// the tab stop after its label; WM_COMMAND dismisses with its command; the
// rest is the frame's.
MRESULT WinDefDlgProc(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2);

// Dialog units of the dialog to pixels (calcWindowCoords TRUE) or back.
BOOL WinMapDlgPoints(HWND dialog, PPOINTL points, ULONG count, BOOL calcWindowCoords);

// Controls by id.
MRESULT WinSendDlgItemMsg(HWND dialog, ULONG id, ULONG msg, MPARAM mp1, MPARAM mp2);
BOOL WinSetDlgItemText(HWND dialog, ULONG id, PCSZ text);
// Length copied, without the zero; 0 for no such control.
ULONG WinQueryDlgItemText(HWND dialog, ULONG id, LONG bufferSize, PSZ buffer);
// The control's text as a number; FALSE when it is not one or out of range.
BOOL WinQueryDlgItemShort(HWND dialog, ULONG id, PSHORT result, BOOL isSigned);
BOOL WinSetDlgItemShort(HWND dialog, ULONG id, USHORT value, BOOL isSigned);
BOOL WinEnableControl(HWND dialog, ULONG id, BOOL enable);
// BM_QUERYCHECK and BM_SETCHECK on a button of the dialog; WinCheckButton
// returns the previous state.
ULONG WinQueryButtonCheckstate(HWND dialog, ULONG id);
ULONG WinCheckButton(HWND dialog, ULONG id, ULONG state);
