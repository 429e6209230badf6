// Starting playback: the play request, the short-lived threads that tell the
// engine to play a file or a stream and poll it until it runs, and the small
// routines around them (display reset, window-list title, raw info, selection).
#pragma once

#include "engine/raw_info.h"
#include "platform/os2def.h"

inline constexpr ULONG kPlayThreadStack = 32768;
inline constexpr ULONG kPlayTextMax = 259; // characters of an entry text kept

// Text shown when nothing plays, and the window-list title then.
inline constexpr char IDLE_SONG_INFO[] = "Tarvine";
inline constexpr char IDLE_WINDOW_LIST_TITLE[] = "!";

struct PlayRequest {
    char text[kPlayTextMax + 1]{};
    LONG index{-1}; // playlist row, -1 for none
};

// On the main thread: checks that playing is possible, resets the displays
// and starts StreamPlayThread or FilePlayThread for the entry.
void StartPlayback(PCSZ entry, LONG index);
// Thread bodies; the parameter is a PlayRequest* they own and free.
void StreamPlayThread(ULONG request);
void FilePlayThread(ULONG request);

void ResetPlayDisplay();
void SetWindowListTitle(PCSZ text);
RawInfo QueryRawInfo();
void DeselectAll();
