// Direct manipulation: drag information blocks, string handles and the
// DM_ conversation. Files dropped from a file manager (text/uri-list)
// arrive as DM_DRAGOVER and DM_DROP with one DRM_OS2FILE item per file,
// its directory (OS/2 path, ending in '\') as container name and its file
// name as source name. Inside the program, WM_BEGINDRAG (pointer button 2
// pressed and moved) starts a drag the source runs with DrgDrag.
#pragma once

#include "platform/pm/pmdef.h"

using HSTR = ULONG;

inline constexpr ULONG DM_DRAGLEAVE = 0x032D;
inline constexpr ULONG DM_DRAGOVER = 0x032E;
inline constexpr ULONG DM_DROP = 0x032F;
inline constexpr ULONG DM_DROPHELP = 0x0330;
inline constexpr ULONG DM_ENDCONVERSATION = 0x0331;

// DM_DRAGOVER replies: MRFROM2SHORT(DOR_, DO_).
inline constexpr USHORT DOR_NODROP = 0x0000;
inline constexpr USHORT DOR_DROP = 0x0001;
inline constexpr USHORT DOR_NODROPOP = 0x0002;
inline constexpr USHORT DOR_NEVERDROP = 0x0003;

inline constexpr USHORT DO_COPYABLE = 0x0001;
inline constexpr USHORT DO_MOVEABLE = 0x0002;
inline constexpr USHORT DO_LINKABLE = 0x0004;
inline constexpr USHORT DO_COPY = 0x0010;
inline constexpr USHORT DO_LINK = 0x0018;
inline constexpr USHORT DO_MOVE = 0x0020;
inline constexpr USHORT DO_DEFAULT = 0xBFFE;
inline constexpr USHORT DO_UNKNOWN = 0xBFFF;

inline constexpr PCSZ DRT_UNKNOWN = "Unknown";
inline constexpr PCSZ DRT_TEXT = "Plain Text";
inline constexpr PCSZ DRM_OS2FILE = "DRM_OS2FILE";
inline constexpr PCSZ DRF_UNKNOWN = "DRF_UNKNOWN";
inline constexpr PCSZ DRF_TEXT = "DRF_TEXT";

struct DRAGITEM {
    HWND hwndItem{0};
    ULONG ulItemID{0};
    HSTR hstrType{0};
    HSTR hstrRMF{0};
    HSTR hstrContainerName{0};
    HSTR hstrSourceName{0};
    HSTR hstrTargetName{0};
    SHORT cxOffset{0};
    SHORT cyOffset{0};
    USHORT fsControl{0};
    USHORT fsSupportedOps{0};
};
using PDRAGITEM = DRAGITEM*;

struct DRAGINFO {
    ULONG cbDraginfo{sizeof(DRAGINFO)};
    USHORT cbDragitem{sizeof(DRAGITEM)};
    USHORT usOperation{DO_DEFAULT};
    HWND hwndSource{0};
    SHORT xDrop{0}; // desktop coordinates of the pointer
    SHORT yDrop{0};
    USHORT cditem{0};
    USHORT usReserved{0};
};
using PDRAGINFO = DRAGINFO*;

struct DRAGIMAGE {
    USHORT cb{sizeof(DRAGIMAGE)};
    USHORT cptl{0};
    ULONG hImage{0};
    ULONG fl{0};
    SHORT cxOffset{0};
    SHORT cyOffset{0};
};
using PDRAGIMAGE = DRAGIMAGE*;

// A block with room for `items` items; freed when every holder has called
// DrgFreeDraginfo and no drag uses it. Stale pointers fail safely.
PDRAGINFO DrgAllocDraginfo(ULONG items);
BOOL DrgAccessDraginfo(PDRAGINFO info);
BOOL DrgFreeDraginfo(PDRAGINFO info);
ULONG DrgQueryDragitemCount(PDRAGINFO info);
PDRAGITEM DrgQueryDragitemPtr(PDRAGINFO info, ULONG index);
BOOL DrgSetDragitem(PDRAGINFO info, PDRAGITEM item, ULONG size, ULONG index);

HSTR DrgAddStrHandle(PCSZ text);
BOOL DrgDeleteStrHandle(HSTR handle);
BOOL DrgDeleteDraginfoStrHandles(PDRAGINFO info);
// Copies the string (cut to the buffer, zero ended); returns its length.
ULONG DrgQueryStrName(HSTR handle, ULONG size, PSZ buffer);
ULONG DrgQueryStrNameLen(HSTR handle);

// Whether the item offers the rendering mechanism and format (nullptr:
// any) in its "<mechanism,format>" list, or the type in its type list.
BOOL DrgVerifyRMF(PDRAGITEM item, PCSZ mechanism, PCSZ format);
BOOL DrgVerifyType(PDRAGITEM item, PCSZ type);
BOOL DrgVerifyTrueType(PDRAGITEM item, PCSZ type);

// terminateKey for DrgDrag: the pointer button that ends the drag.
inline constexpr LONG VK_ENDDRAG_DEFAULT = VK_BUTTON2;

// Runs the drag from the source window until the pointer button is let go
// (DM_DROP to the window under it when that one accepted) or Escape.
// Returns the window dropped on, NULLHANDLE when nothing was.
HWND DrgDrag(HWND source, PDRAGINFO info, PDRAGIMAGE images, ULONG imageCount, LONG terminateKey,
             PVOID reserved);
