// The clipboard: text shared with the desktop's clipboard. Texts are byte
// strings with CR LF line ends, shown to other programs as UTF-8 when valid
// and as Windows-1252 otherwise. Only the thread that runs the Qt loop
// reaches the desktop's clipboard; other threads cannot open it.
#pragma once

#include "platform/pm/pmdef.h"

#include <cstdint>

// Formats and format flags.
inline constexpr ULONG CF_TEXT = 1;
inline constexpr ULONG CF_BITMAP = 2;
inline constexpr ULONG CF_DSPTEXT = 3;
inline constexpr ULONG CFI_OWNERFREE = 0x0001;
inline constexpr ULONG CFI_OWNERDISPLAY = 0x0002;
inline constexpr ULONG CFI_HANDLE = 0x0200;
inline constexpr ULONG CFI_POINTER = 0x0400;

// Opening nests on its thread; every open needs its close. FALSE on a
// thread that cannot reach the clipboard.
BOOL WinOpenClipbrd(HAB hab);
BOOL WinCloseClipbrd(HAB hab);
// Needs the clipboard open.
BOOL WinEmptyClipbrd(HAB hab);
// CF_TEXT only: data points to zero-terminated text, which the layer copies
// (the caller keeps its memory). Needs the clipboard open.
BOOL WinSetClipbrdData(HAB hab, std::uintptr_t data, ULONG format, ULONG formatInfo);
// CF_TEXT: a pointer to the zero-terminated text, valid until the clipboard
// is closed or emptied; 0 when it holds none or is not open.
std::uintptr_t WinQueryClipbrdData(HAB hab, ULONG format);
// TRUE when the clipboard holds the format; *formatInfo gets its CFI_ flags.
BOOL WinQueryClipbrdFmtInfo(HAB hab, ULONG format, PULONG formatInfo);
