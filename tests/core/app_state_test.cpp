// ResetAppState: every field back to the value the program starts with.
#include "core/app_state.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Each field first gets a value other than its start value, then ResetAppState runs once and each
// field is read back. Without the first step, a field that the reset leaves out could still hold
// its start value and pass.
TEST(AppState, ResetGivesBackTheStartValuesOfEveryField) {
    AppState& s = appState;
    // The lists hold pointers because a braced list copies its elements and atomics cannot be
    // copied. The 7 is only a stored number here; no window call ever receives it.
    for (std::atomic<HWND>* window :
         {&s.mainFrame, &s.mainClient, &s.popupMenu, &s.playlistBox, &s.pathStore, &s.titleStore,
          &s.recallStore, &s.elapsedTimeWindow, &s.totalTimeWindow, &s.songInfoWindow,
          &s.volumeSpin, &s.volumeEntry, &s.spiralWindow, &s.controlBar})
        *window = 7;
    s.refusePointer = 7;
    for (std::atomic<LONG>* number :
         {&s.menuHeight, &s.sizeBorderWidth, &s.screenWidth, &s.screenHeight, &s.nextPosition,
          &s.volumeSyncSteps, &s.listReadsRunning})
        *number = 7;
    // These are plain char arrays, so strcpy needs room for five bytes: four characters and the
    // terminating zero.
    for (char* path : {s.programPath, s.programDir, s.profilePath, s.ripDir, s.ripTempDir,
                       s.startSong, s.enginePath})
        std::strcpy(path, "C:\\x");
    // noAutoAdvance is set here with the others but is missing from the zero check below, because
    // its start value is 1.
    for (std::atomic<ULONG>* flag :
         {&s.startSongGiven, &s.engineStarted, &s.engineSessionId, &s.quitting, &s.listReadDelay,
          &s.startupDone, &s.switchEntry, &s.playStarting, &s.noAutoAdvance, &s.streamConnected,
          &s.elapsedSeconds, &s.volumeApplied, &s.firstListLoaded, &s.listReadCutShort})
        *flag = 7;
    // None of these texts equals a start value, which may be "", "0" or "00:00", so a text that is
    // not reset shows up.
    s.playlistPath.Set("C:\\x.lst");
    s.savedVolume.Set("7");
    s.elapsedTimeText.Set("07:07");
    s.totalTimeText.Set("07:07");
    s.lastTrackTitle.Set("x");
    s.nowPlaying.Set("x");
    s.streamTitle.Set("x");
    s.volumeReply.Set("7");

    ResetAppState();

    for (const std::atomic<HWND>* window :
         {&s.mainFrame, &s.mainClient, &s.popupMenu, &s.playlistBox, &s.pathStore, &s.titleStore,
          &s.recallStore, &s.elapsedTimeWindow, &s.totalTimeWindow, &s.songInfoWindow,
          &s.volumeSpin, &s.volumeEntry, &s.spiralWindow, &s.controlBar})
        EXPECT_EQ(window->load(), 0u);
    EXPECT_EQ(s.refusePointer.load(), 0u);
    for (const std::atomic<LONG>* number :
         {&s.menuHeight, &s.sizeBorderWidth, &s.screenWidth, &s.screenHeight, &s.nextPosition,
          &s.volumeSyncSteps, &s.listReadsRunning})
        EXPECT_EQ(number->load(), 0);
    for (const char* path : {s.programPath, s.programDir, s.profilePath, s.ripDir, s.ripTempDir,
                             s.startSong, s.enginePath})
        EXPECT_STREQ(path, "");
    for (const std::atomic<ULONG>* flag :
         {&s.startSongGiven, &s.engineStarted, &s.engineSessionId, &s.quitting, &s.listReadDelay,
          &s.startupDone, &s.switchEntry, &s.playStarting, &s.streamConnected, &s.elapsedSeconds,
          &s.volumeApplied, &s.firstListLoaded, &s.listReadCutShort})
        EXPECT_EQ(flag->load(), 0u);
    // A program that starts has played nothing: no advance to a next song.
    EXPECT_EQ(s.noAutoAdvance.load(), 1u);
    // These four texts do not start empty: both times start as "00:00" and both titles as "0". The
    // other four texts must come back empty.
    EXPECT_EQ(s.elapsedTimeText.Get(), "00:00");
    EXPECT_EQ(s.totalTimeText.Get(), "00:00");
    EXPECT_EQ(s.lastTrackTitle.Get(), "0");
    EXPECT_EQ(s.streamTitle.Get(), "0");
    for (const std::string& text :
         {s.playlistPath.Get(), s.savedVolume.Get(), s.nowPlaying.Get(), s.volumeReply.Get()})
        EXPECT_EQ(text, "");
}

} // namespace
