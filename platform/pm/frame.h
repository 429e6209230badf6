// Frame windows: WinCreateStdWindow with its FCF_ flags, the frame controls
// (title bar, system menu, minimize/maximize, client) as windows of their
// own, laid out through WM_FORMATFRAME, moved and sized through
// WM_TRACKFRAME and WM_QUERYTRACKINFO.
#pragma once

#include "platform/pm/pmdef.h"

inline constexpr ULONG FCF_TITLEBAR = 0x00000001;
inline constexpr ULONG FCF_SYSMENU = 0x00000002;
inline constexpr ULONG FCF_MENU = 0x00000004;
inline constexpr ULONG FCF_SIZEBORDER = 0x00000008;
inline constexpr ULONG FCF_MINBUTTON = 0x00000010;
inline constexpr ULONG FCF_MAXBUTTON = 0x00000020;
inline constexpr ULONG FCF_MINMAX = 0x00000030;
inline constexpr ULONG FCF_VERTSCROLL = 0x00000040;
inline constexpr ULONG FCF_HORZSCROLL = 0x00000080;
inline constexpr ULONG FCF_DLGBORDER = 0x00000100;
inline constexpr ULONG FCF_BORDER = 0x00000200;
inline constexpr ULONG FCF_SHELLPOSITION = 0x00000400;
inline constexpr ULONG FCF_TASKLIST = 0x00000800;
inline constexpr ULONG FCF_NOBYTEALIGN = 0x00001000;
inline constexpr ULONG FCF_NOMOVEWITHOWNER = 0x00002000;
inline constexpr ULONG FCF_ICON = 0x00004000;
inline constexpr ULONG FCF_ACCELTABLE = 0x00008000;
inline constexpr ULONG FCF_SYSMODAL = 0x00010000;
inline constexpr ULONG FCF_AUTOICON = 0x40000000;
inline constexpr ULONG FCF_STANDARD = 0x0000CC3F;

inline constexpr ULONG FS_ICON = 0x00000001;
inline constexpr ULONG FS_ACCELTABLE = 0x00000002;
inline constexpr ULONG FS_SHELLPOSITION = 0x00000004;
inline constexpr ULONG FS_TASKLIST = 0x00000008;
inline constexpr ULONG FS_DLGBORDER = 0x00000080;
inline constexpr ULONG FS_BORDER = 0x00000100;
inline constexpr ULONG FS_SIZEBORDER = 0x00000800;

inline constexpr ULONG FID_SYSMENU = 0x8002;
inline constexpr ULONG FID_TITLEBAR = 0x8003;
inline constexpr ULONG FID_MINMAX = 0x8004;
inline constexpr ULONG FID_MENU = 0x8005;
inline constexpr ULONG FID_VERTSCROLL = 0x8006;
inline constexpr ULONG FID_HORZSCROLL = 0x8007;
inline constexpr ULONG FID_CLIENT = 0x8008;

// WM_SYSCOMMAND commands (SHORT1 of mp1).
inline constexpr USHORT SC_SIZE = 0x8000;
inline constexpr USHORT SC_MOVE = 0x8001;
inline constexpr USHORT SC_MINIMIZE = 0x8002;
inline constexpr USHORT SC_MAXIMIZE = 0x8003;
inline constexpr USHORT SC_CLOSE = 0x8004;
inline constexpr USHORT SC_RESTORE = 0x8008;
inline constexpr USHORT SC_HIDE = 0x8011;
inline constexpr USHORT SC_SYSMENU = 0x8007;

// WM_SYSCOMMAND and WM_COMMAND sources (SHORT1 of mp2).
inline constexpr USHORT CMDSRC_PUSHBUTTON = 1;
inline constexpr USHORT CMDSRC_MENU = 2;
inline constexpr USHORT CMDSRC_ACCELERATOR = 3;
inline constexpr USHORT CMDSRC_OTHER = 0;

// WM_TRACKFRAME (mp1) and TRACKINFO.fs.
inline constexpr ULONG TF_LEFT = 0x0001;
inline constexpr ULONG TF_TOP = 0x0002;
inline constexpr ULONG TF_RIGHT = 0x0004;
inline constexpr ULONG TF_BOTTOM = 0x0008;
inline constexpr ULONG TF_MOVE = 0x000F;
inline constexpr ULONG TF_SETPOINTERPOS = 0x0010;
inline constexpr ULONG TF_GRID = 0x0020;
inline constexpr ULONG TF_STANDARD = 0x0040;
inline constexpr ULONG TF_ALLINBOUNDARY = 0x0080;
inline constexpr ULONG TF_VALIDATETRACKRECT = 0x0100;
inline constexpr ULONG TF_PARTINBOUNDARY = 0x0200;

inline constexpr ULONG WM_QUERYFRAMECTLCOUNT = 0x0059;

// mp2 of WM_QUERYTRACKINFO: the frame fills it; a subclass may change the
// limits (ptlMinTrackSize, ptlMaxTrackSize) or the boundary.
struct TRACKINFO {
    LONG cxBorder{0};
    LONG cyBorder{0};
    LONG cxGrid{0};
    LONG cyGrid{0};
    LONG cxKeyboard{0};
    LONG cyKeyboard{0};
    RECTL rclTrack;
    RECTL rclBoundary;
    POINTL ptlMinTrackSize;
    POINTL ptlMaxTrackSize;
    ULONG fs{0};
};
using PTRACKINFO = TRACKINFO*;

// Control data of WC_FRAME (pCtlData of WinCreateWindow).
struct FRAMECDATA {
    USHORT cb{sizeof(FRAMECDATA)};
    ULONG flCreateFlags{0};
    USHORT hmodResources{0};
    USHORT idResources{0};
};

// Creates a frame with the controls the flags ask for and, when clientClass
// is given, a client window FID_CLIENT. Returns the frame, NULLHANDLE on
// failure; *client gets the client.
HWND WinCreateStdWindow(HWND parent, ULONG frameStyle, PULONG createFlags, PCSZ clientClass,
                        PCSZ title, ULONG clientStyle, HMODULE module, ULONG id, HWND* client);

MRESULT FrameWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT TitleBarWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT FrameButtonWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
