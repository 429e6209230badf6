// The program's one AppState, constant-initialised before any code runs, and
// its reset for tests.
#include "core/app_state.h"

#include <cstring>

// Holds the one appState and puts it back to its start values between tests. ResetAppState copies
// field by field from a second AppState that nobody changes, and the Reset overloads choose how: a
// store for atomics, Set for shared texts, a plain copy for arrays. The start values thus stand
// only in the struct's own initialisers. constinit makes the build fail if one of them ever needs
// code at run time.
constinit AppState appState;

namespace {

// Each store is atomic by itself, but the reset as a whole is not: a thread reading meanwhile can
// see some fields old and others new.
template <typename T> void Reset(std::atomic<T>& field, const std::atomic<T>& initial) {
    field.store(initial.load());
}

template <std::size_t N> void Reset(SharedText<N>& field, const SharedText<N>& initial) {
    field.Set(initial.Get());
}

// Taking both arrays by reference makes the compiler check that their sizes match. The copy covers
// all N bytes without any locking, so no other thread may use the array meanwhile.
template <std::size_t N> void Reset(char (&field)[N], const char (&initial)[N]) {
    std::memcpy(field, initial, N);
}

} // namespace

void ResetAppState() {
    // Built on the first call and kept, so later resets reuse it.
    static const AppState initial;
    AppState& s = appState;
    // Only the stored handles go back to 0; no window is destroyed here.
    Reset(s.mainFrame, initial.mainFrame);
    Reset(s.mainClient, initial.mainClient);
    Reset(s.popupMenu, initial.popupMenu);
    Reset(s.playlistBox, initial.playlistBox);
    Reset(s.pathStore, initial.pathStore);
    Reset(s.titleStore, initial.titleStore);
    Reset(s.recallStore, initial.recallStore);
    Reset(s.elapsedTimeWindow, initial.elapsedTimeWindow);
    Reset(s.totalTimeWindow, initial.totalTimeWindow);
    Reset(s.songInfoWindow, initial.songInfoWindow);
    Reset(s.volumeSpin, initial.volumeSpin);
    Reset(s.volumeEntry, initial.volumeEntry);
    Reset(s.spiralWindow, initial.spiralWindow);
    Reset(s.controlBar, initial.controlBar);
    Reset(s.refusePointer, initial.refusePointer);
    Reset(s.menuHeight, initial.menuHeight);
    Reset(s.sizeBorderWidth, initial.sizeBorderWidth);
    Reset(s.screenWidth, initial.screenWidth);
    Reset(s.screenHeight, initial.screenHeight);
    Reset(s.programPath, initial.programPath);
    Reset(s.programDir, initial.programDir);
    Reset(s.profilePath, initial.profilePath);
    Reset(s.ripDir, initial.ripDir);
    Reset(s.ripTempDir, initial.ripTempDir);
    Reset(s.startSong, initial.startSong);
    Reset(s.startSongGiven, initial.startSongGiven);

    Reset(s.enginePath, initial.enginePath);
    Reset(s.playlistPath, initial.playlistPath);
    Reset(s.engineStarted, initial.engineStarted);
    Reset(s.engineSessionId, initial.engineSessionId);
    Reset(s.nextPosition, initial.nextPosition);
    Reset(s.savedVolume, initial.savedVolume);
    Reset(s.quitting, initial.quitting);
    Reset(s.listReadDelay, initial.listReadDelay);
    Reset(s.startupDone, initial.startupDone);

    Reset(s.switchEntry, initial.switchEntry);
    Reset(s.playStarting, initial.playStarting);
    // Goes back to 1, not 0. The texts below likewise return to "00:00" or "0" where the struct
    // says so, which is why the fields are not simply zeroed.
    Reset(s.noAutoAdvance, initial.noAutoAdvance);
    Reset(s.streamConnected, initial.streamConnected);
    Reset(s.elapsedSeconds, initial.elapsedSeconds);
    Reset(s.elapsedTimeText, initial.elapsedTimeText);
    Reset(s.totalTimeText, initial.totalTimeText);
    Reset(s.lastTrackTitle, initial.lastTrackTitle);
    Reset(s.nowPlaying, initial.nowPlaying);
    Reset(s.streamTitle, initial.streamTitle);
    Reset(s.volumeApplied, initial.volumeApplied);
    Reset(s.volumeSyncSteps, initial.volumeSyncSteps);
    Reset(s.volumeReply, initial.volumeReply);

    // The calls follow the order of the struct. A field added there needs a line here too, or its
    // value carries over into the next test.
    Reset(s.firstListLoaded, initial.firstListLoaded);
    Reset(s.listReadsRunning, initial.listReadsRunning);
    Reset(s.listReadCutShort, initial.listReadCutShort);
}
