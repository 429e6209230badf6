// The engine's volume: asking for it, showing it in the volume entry and
// stepping the engine towards the volume saved in the profile.
#pragma once

#include "platform/os2def.h"

// Passes ApplySavedVolume makes at most before giving up.
inline constexpr LONG kVolumeSyncPasses = 20;

// Fills appState.volumeReply with the engine's volume, or leaves it empty.
void QueryVolume();
// Steps the engine up and down until its volume equals appState.savedVolume,
// at most kVolumeSyncPasses passes. For the playback threads.
void ApplySavedVolume();
// Shows the engine's volume followed by "%" in volumeEntry once the saved
// volume has been applied; "100" shows (and is kept) as "99".
void ShowVolume();
// The leading digits of a volume text as a number; 0 for none.
LONG VolumeNumber(PCSZ text);
