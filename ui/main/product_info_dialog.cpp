// Dialog 7000, "Product Information": its template and its procedure.
#include "ui/main/product_info_dialog.h"

#include "core/app_state.h"
#include "core/window_helpers.h"
#include "platform/dos/clock.h"
#include "platform/pm/controls.h"
#include "platform/pm/dialog.h"
#include "platform/pm/frame.h"
#include "platform/pm/menu.h"
#include "platform/pm/pmgpi.h"
#include "platform/pm/pmwin.h"
#include "resources/mp3dlg.h"

#include <iterator>

namespace {

constexpr LONG kProductBlue = 0x00009B; // (0, 0, 155)

const DialogItem kItems[] = {
    {WC_BUTTON, "OK", DID_OK, 4, 16, 40, 12, BS_PUSHBUTTON}, // hidden
    {WC_STATIC, "Desktop jukebox", ID_PRODUCT_NOTICE_BOX, 4, 4, 212, 57, WS_VISIBLE | SS_GROUPBOX,
     "8.Helv", kProductBlue},
    {WC_STATIC, "Tarvine", ID_PRODUCT_NAME, 40, 23, 139, 28,
     WS_VISIBLE | SS_TEXT | DT_CENTER | DT_BOTTOM, "24.Tms Rmn Bold", kProductBlue},
    {WC_STATIC, "#10", ID_ICON_PROGRAM, 10, 28, 20, 16, WS_VISIBLE | SS_ICON},
    {WC_STATIC, "#12", ID_ICON_CLICK_HERE, 182, 12, 20, 16, WS_VISIBLE | SS_ICON},
    // The version box overlaps the notice's last six units: it comes first so
    // that it lies above the notice and is never covered by it.
    {WC_STATIC, "Ver 0.8R", ID_PRODUCT_VERSION, 115, 12, 57, 8, WS_VISIBLE | SS_TEXT | DT_BOTTOM,
     "8.Helv", kProductBlue},
    {WC_STATIC, "Click to continue", ID_PRODUCT_NOTICE, 11, 11, 110, 8,
     WS_VISIBLE | SS_TEXT | DT_VCENTER, "8.Helv", 0x000000},
};

const DialogTemplate kTemplate{ID_PRODUCT_INFO_DIALOG,
                               "Product Information",
                               178,
                               160,
                               219,
                               62,
                               WS_VISIBLE | WS_CLIPSIBLINGS | WS_SAVEBITS | FS_DLGBORDER,
                               FCF_TITLEBAR | FCF_SYSMENU,
                               nullptr,
                               kItems,
                               std::size(kItems)};

// Move and Close stay in the system menu.
void CenterOnScreen(HWND dialog) {
    LONG screenWidth = appState.screenWidth.load();
    LONG screenHeight = appState.screenHeight.load();
    if (screenWidth <= 0 || screenHeight <= 0) { // not read yet
        screenWidth = WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN);
        screenHeight = WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN);
    }
    SWP pos;
    WinQueryWindowPos(dialog, &pos);
    WinSetWindowPos(dialog, 0, (screenWidth - pos.cx) / 2, (screenHeight - pos.cy) / 2, 0, 0,
                    SWP_MOVE);
}

// Every way of closing: while the program still starts, the dialog stays two
// seconds, holding start-up up; afterwards it closes at once.
MRESULT Close(HWND dialog) {
    WinSetFocus(HWND_DESKTOP, dialog);
    if (appState.startupDone.load() == 0)
        DosSleep(2000);
    WinDismissDlg(dialog, DID_OK);
    return nullptr;
}

} // namespace

void RegisterProductInfoDialog() {
    PmRegisterDialog(ID_PRODUCT_INFO_DIALOG, &kTemplate);
}

MRESULT EXPENTRY ProductInfoDialog(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_INITDLG:
        TrimDialogSystemMenu(dialog);
        CenterOnScreen(dialog);
        if (appState.startupDone.load() == 0)
            WinPostMsg(dialog, WM_COMMAND, MPFROMSHORT(0), nullptr);
        return nullptr;
    case WM_COMMAND:
    case WM_BUTTON1DOWN:
    case WM_BUTTON2DOWN:
    case WM_CHAR: return Close(dialog);
    default: return WinDefDlgProc(dialog, msg, mp1, mp2);
    }
}

ULONG RunProductInfoDialog(HWND owner) {
    if (!PmFindDialog(ID_PRODUCT_INFO_DIALOG))
        RegisterProductInfoDialog();
    return WinDlgBox(HWND_DESKTOP, owner, ProductInfoDialog, 0, ID_PRODUCT_INFO_DIALOG, nullptr);
}
