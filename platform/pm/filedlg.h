// The standard file dialog: the layer's own PM-style dialog with a drive
// box, a directory list, a file list filtered by a mask and the file-name
// field DID_FILENAME_ED, run modally by WinFileDlg. A hook procedure gets
// the dialog's messages first and passes them on to WinDefFileDlgProc.
#pragma once

#include "platform/pm/pmdef.h"

// FILEDLG.fl
inline constexpr ULONG FDS_CENTER = 0x00000001;
inline constexpr ULONG FDS_CUSTOM = 0x00000002; // not supported: the layer's dialog is used
inline constexpr ULONG FDS_FILTERUNION = 0x00000004;
inline constexpr ULONG FDS_HELPBUTTON = 0x00000008;
inline constexpr ULONG FDS_APPLYBUTTON = 0x00000010;
inline constexpr ULONG FDS_PRELOAD_VOLINFO = 0x00000020;
inline constexpr ULONG FDS_MODELESS = 0x00000040; // not supported: always modal
inline constexpr ULONG FDS_INCLUDE_EAS = 0x00000080;
inline constexpr ULONG FDS_OPEN_DIALOG = 0x00000100;
inline constexpr ULONG FDS_SAVEAS_DIALOG = 0x00000200;
inline constexpr ULONG FDS_MULTIPLESEL = 0x00000400;
inline constexpr ULONG FDS_ENABLEFILELB = 0x00000800;

// FILEDLG.lSRC
inline constexpr LONG FDS_SUCCESSFUL = 0;
inline constexpr LONG FDS_ERR_DEALLOCATE_MEMORY = 1;
inline constexpr LONG FDS_ERR_INVALID_PATHFILE = 18;
inline constexpr LONG FDS_ERR_PATH_TOO_LONG = 24;
inline constexpr LONG FDS_ERR_INVALID_VERSION = 26;

// Ids of the dialog and its controls.
inline constexpr ULONG DID_FILE_DIALOG = 256;
inline constexpr ULONG DID_FILENAME_TXT = 257;
inline constexpr ULONG DID_FILENAME_ED = 258;
inline constexpr ULONG DID_DRIVE_TXT = 259;
inline constexpr ULONG DID_DRIVE_CB = 260;
inline constexpr ULONG DID_DIRECTORY_TXT = 263;
inline constexpr ULONG DID_DIRECTORY_LB = 264;
inline constexpr ULONG DID_FILES_TXT = 265;
inline constexpr ULONG DID_FILES_LB = 266;
inline constexpr ULONG DID_HELP_PB = 267;
inline constexpr ULONG DID_PATH_TXT = 271; // the directory being shown

using APSZ = PSZ*;

struct FILEDLG {
    ULONG cbSize{sizeof(FILEDLG)};
    ULONG fl{0};
    ULONG ulUser{0};
    LONG lReturn{0}; // DID_OK or DID_CANCEL when the dialog ends
    LONG lSRC{0};
    PSZ pszTitle{nullptr};    // nullptr: "Open" or "Save As"
    PSZ pszOKButton{nullptr}; // nullptr: "OK"
    PFNWP pfnDlgProc{nullptr};
    PSZ pszIType{nullptr};
    APSZ papszITypeList{nullptr}; // ignored
    PSZ pszIDrive{nullptr};
    APSZ papszIDriveList{nullptr}; // ignored
    HMODULE hMod{0};
    // In: the initial directory and name or mask ("C:\LISTS\*.lst");
    // out: the full path chosen (unchanged on Cancel).
    CHAR szFullFile[CCHMAXPATH]{};
    APSZ papszFQFilename{nullptr};
    ULONG ulFQFCount{0};
    USHORT usDlgId{0};
    SHORT x{0}; // position without FDS_CENTER, in the parent's space
    SHORT y{0};
    SHORT sEAType{0};
};
using PFILEDLG = FILEDLG*;

// Runs the dialog modally; the record is kept in the dialog's QWL_USER for
// the hook. Returns the dialog's (now destroyed) handle when it ran, with
// lReturn DID_OK or DID_CANCEL; NULLHANDLE when it could not run (lSRC says
// why).
HWND WinFileDlg(HWND parent, HWND owner, PFILEDLG fileDialog);
// OK with a name: the full OS/2 path into szFullFile and the dialog ends
// with DID_OK; a name with '*' or '?' becomes the mask; a directory's name
// changes to it. A directory list entry entered changes to it, a file list
// entry selected is put into the field. Cancel ends with DID_CANCEL.
MRESULT WinDefFileDlgProc(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2);
