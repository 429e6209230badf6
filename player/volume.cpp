// QueryVolume, ApplySavedVolume and ShowVolume on the engine's volume commands.
#include "player/volume.h"

#include "core/app_state.h"
#include "engine/player_command.h"
#include "platform/dos/clock.h"
#include "platform/pm/pmwin.h"

#include <string>

namespace {

// Keeps the engine's latest volume answer as text in appState.volumeReply, which both the
// adjusting loop and the display read back. ApplySavedVolume compares that answer with the saved
// text as numbers and sends up or down commands until they agree. ShowVolume does nothing until
// volumeApplied is set.
constexpr ULONG kVolumeWaitMs = 10;

// One "*status volume" into volumeReply (cleared first by the caller); a
// transaction that gets no reply leaves volumeReply as it was.
bool AskVolume() {
    char reply[20] = {};
    appState.volumeReply.CopyTo(reply, sizeof reply);
    SendPlayerCommand(CMD_STATUS_VOLUME, reply, sizeof reply);
    appState.volumeReply.Set(reply);
    return reply[0] != '\0';
}

} // namespace

LONG VolumeNumber(PCSZ text) {
    LONG value = 0;
    for (; text && *text >= '0' && *text <= '9'; ++text) {
        // Digits past this limit are read but not added, so the value cannot overflow: 999999
        // followed by 9 gives 9999999, and further digits change nothing.
        if (value < 1000000)
            value = value * 10 + (*text - '0');
    }
    return value;
}

void QueryVolume() {
    appState.volumeReply.Clear();
    DosSleep(kVolumeWaitMs);
    if (AskVolume()) {
        // The second answer replaces the first; if none comes, the first one stays.
        DosSleep(kVolumeWaitMs);
        AskVolume();
    }
    DosSleep(kVolumeWaitMs);
}

void ApplySavedVolume() {
    char ignored[ENGINE_REPLY_MAX] = {};
    // The pass count lives in appState and this function zeroes it only on a match, so a call that
    // finds it at the limit sends nothing.
    while (appState.volumeSyncSteps.load() < kVolumeSyncPasses) {
        QueryVolume();
        std::string saved = appState.savedVolume.Get();
        std::string current = appState.volumeReply.Get();
        if (saved.empty() || current.empty())
            return;
        LONG target = VolumeNumber(saved.c_str());
        if (target == VolumeNumber(current.c_str())) {
            appState.volumeSyncSteps = 0;
            QueryVolume();
            return;
        }
        if (target > VolumeNumber(current.c_str())) {
            SendPlayerCommand(CMD_VOLUME_UP, ignored, sizeof ignored);
            QueryVolume();
        }
        // The reply is read afresh because the step up may have overshot: with 50 saved, a step
        // from 48 to 52 is followed by one down. An empty reply counts as 0 and causes no step
        // down.
        if (target < VolumeNumber(appState.volumeReply.Get().c_str())) {
            SendPlayerCommand(CMD_VOLUME_DOWN, ignored, sizeof ignored);
            QueryVolume();
        }
        appState.volumeSyncSteps.fetch_add(1);
    }
}

void ShowVolume() {
    if (!appState.volumeApplied.load())
        return;
    appState.volumeReply.Clear();
    DosSleep(kVolumeWaitMs);
    if (AskVolume()) {
        if (appState.volumeReply.Equals("100"))
            appState.volumeReply.Set("99");
        std::string shown = appState.volumeReply.Get() + "%";
        WinSetWindowText(appState.volumeEntry.load(), shown.c_str());
    }
    DosSleep(kVolumeWaitMs);
}
