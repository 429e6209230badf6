// The settings profile "Tarvine.ini": the recall list (keys "0" to "8"),
// "Random" (the check mark of IDM_RANDOM), "Zapp" (enginePath), "Mp3List"
// (playlistPath) and "Volume". Read once at start, written once at the end;
// the profile is open only inside each call, and failures are silent.
#pragma once

#include "platform/pm/pmdef.h"

// Reads the profile into the recall list, the Random check mark,
// enginePath, playlistPath and savedVolume, and shows the volume with "%"
// in volumeEntry. owner only gives the windowing connection.
void LoadSettings(HWND owner, PCSZ profilePath, PCSZ appName);
// Writes the same settings back; "Volume" is volumeReply, or savedVolume
// when the engine never reported one.
void SaveSettings(HWND owner, PCSZ profilePath, PCSZ appName);
