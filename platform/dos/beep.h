// DosBeep: a tone of the given frequency and duration through the audio
// output when there is one; the call waits the duration on the layer's clock
// either way. Every beep is logged so tests can read it.
#pragma once

#include "platform/os2def.h"

#include <cstdint>
#include <vector>

// frequency in Hz, 37 to 32767 (else ERROR_INVALID_FREQUENCY); duration in ms.
APIRET DosBeep(ULONG frequency, ULONG duration);

struct BeepRecord {
    ULONG frequency { 0 };
    ULONG duration { 0 };
    std::uint64_t clockMs { 0 };  // clock time when the beep started
};

std::vector<BeepRecord> BeepLog();
void ClearBeepLog();
// Tests switch the tone off; the log and the wait stay.
void SetBeepSoundEnabled(bool enabled);
