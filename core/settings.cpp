// LoadSettings and SaveSettings on the profile calls of the shell.
#include "core/settings.h"

#include "core/app_state.h"
#include "core/menu_check.h"
#include "core/recall_list.h"
#include "core/window_helpers.h"
#include "platform/pm/controls.h"
#include "platform/pm/pmwin.h"
#include "platform/shell/prf.h"
#include "resources/mp3dlg.h"

#include <cstdio>
#include <string>

namespace {

// Closes the profile when the call ends.
struct ProfileGuard {
    // A failed open leaves 0 here, and the destructor then closes nothing.
    HINI hini{0};
    ~ProfileGuard() {
        if (hini)
            PrfCloseProfile(hini);
    }
};

// Makes the one-digit key of a list position. The index must stay within 0 to 9, since a single
// character is written for it.
void KeyName(LONG index, char (&key)[4]) {
    key[0] = static_cast<char>('0' + index);
    key[1] = '\0';
}

} // namespace

// AddToRecall does nothing while recallStore is null, so the recall list must be set in appState
// before this runs.
void LoadSettings(HWND owner, PCSZ profilePath, PCSZ appName) {
    ProfileGuard profile{PrfOpenProfile(WinQueryAnchorBlock(owner), profilePath)};
    if (!profile.hini)
        return;

    // Oldest first, so that "0" ends on top.
    for (LONG i = kRecallEntries - 1; i >= 0; --i) {
        char key[4];
        KeyName(i, key);
        char entry[261] = {};
        PrfQueryProfileString(profile.hini, appName, key, "", entry, sizeof entry);
        AddToRecall(entry);
    }

    // Only a stored 1 acts, and only to set the mark, so the mark RunTarvine sets when there is no
    // profile yet stays on.
    if (PrfQueryProfileInt(profile.hini, appName, "Random", 0) == 1)
        SetMenuItemChecked(appState.popupMenu.load(), IDM_RANDOM, TRUE);

    char path[261] = {};
    PrfQueryProfileString(profile.hini, appName, "Zapp", "", path, sizeof path);
    std::snprintf(appState.enginePath, sizeof appState.enginePath, "%s", path);
    // Emptied so that a failed query cannot pass the engine path on as the playlist path.
    path[0] = '\0';
    PrfQueryProfileString(profile.hini, appName, "Mp3List", "", path, sizeof path);
    appState.playlistPath.Set(path);

    char volume[20] = {};
    PrfQueryProfileString(profile.hini, appName, "Volume", "", volume, sizeof volume);
    appState.savedVolume.Set(volume);
    // A stored 80 shows as "80%", while savedVolume keeps the bare number for SaveSettings.
    std::string shown = std::string(volume) + "%";
    WinSetWindowText(appState.volumeEntry.load(), shown.c_str());
}

void SaveSettings(HWND owner, PCSZ profilePath, PCSZ appName) {
    ProfileGuard profile{PrfOpenProfile(WinQueryAnchorBlock(owner), profilePath)};
    if (!profile.hini)
        return;

    HWND store = appState.recallStore.load();
    // Position i goes to key i; LoadSettings reads the keys from 8 down to 0, which restores the
    // same order.
    for (LONG i = 0; i < kRecallEntries; ++i) {
        char key[4];
        KeyName(i, key);
        std::string entry = ListItemText(store, i, 261);
        PrfWriteProfileString(profile.hini, appName, key, entry.c_str());
    }

    BOOL random = IsMenuItemChecked(appState.popupMenu.load(), IDM_RANDOM);
    PrfWriteProfileString(profile.hini, appName, "Random", random ? "1" : "0");

    PrfWriteProfileString(profile.hini, appName, "Zapp", appState.enginePath);
    PrfWriteProfileString(profile.hini, appName, "Mp3List", appState.playlistPath.Get().c_str());

    // Without this, a run in which volumeReply stayed empty would overwrite the stored volume with
    // nothing.
    if (appState.volumeReply.Get().empty())
        appState.volumeReply.Set(appState.savedVolume.Get());
    PrfWriteProfileString(profile.hini, appName, "Volume", appState.volumeReply.Get().c_str());
}
