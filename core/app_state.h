// AppState: the one record of program-wide state, with static lifetime.
// Flags (0 or 1) and counters are atomic words; window handles are atomic
// handles (0 = none); texts that threads share are SharedText, handed over
// whole. Each group of fields names the threads that write it; any thread
// may read any field.
#pragma once

#include "core/shared_text.h"
#include "platform/os2def.h"

#include <atomic>

struct AppState {
    // --- written by the main thread while it starts up, before any worker
    //     runs; cleared by it at shutdown ---
    // Windows and resources, made by the main window except the first two.
    std::atomic<HWND> mainFrame{0};
    std::atomic<HWND> mainClient{0};
    std::atomic<HWND> popupMenu{0};
    std::atomic<HWND> playlistBox{0};
    std::atomic<HWND> pathStore{0};
    std::atomic<HWND> titleStore{0};
    std::atomic<HWND> recallStore{0};
    std::atomic<HWND> elapsedTimeWindow{0};
    std::atomic<HWND> totalTimeWindow{0};
    std::atomic<HWND> songInfoWindow{0};
    std::atomic<HWND> volumeSpin{0};
    std::atomic<HWND> volumeEntry{0};
    std::atomic<HWND> spiralWindow{0};
    std::atomic<HWND> controlBar{0};
    std::atomic<HPOINTER> refusePointer{0};
    // System values in pixels.
    std::atomic<LONG> menuHeight{0};
    std::atomic<LONG> sizeBorderWidth{0};
    std::atomic<LONG> screenWidth{0};
    std::atomic<LONG> screenHeight{0};
    // Paths: plain arrays, every copy into them cut to size.
    char programPath[260]{};
    char programDir[260]{};  // ends in a backslash, or empty
    char profilePath[260]{}; // programDir + "Tarvine.ini"
    char ripDir[260]{};      // programDir + "Rip\"
    char ripTempDir[260]{};  // ripDir + "tmp\"
    char startSong[260]{};
    std::atomic<ULONG> startSongGiven{0};

    // --- written by the main thread at any time: start-up, settings, the
    //     engine session, commands and shutdown ---
    char enginePath[261]{};       // read by the main thread only; a restart may locate it anew
    SharedText<261> playlistPath; // the current playlist file, empty for none
    std::atomic<ULONG> engineStarted{0};
    std::atomic<ULONG> engineSessionId{0};
    std::atomic<LONG> nextPosition{0};
    SharedText<20> savedVolume;
    std::atomic<ULONG> quitting{0};
    std::atomic<ULONG> listReadDelay{0};
    std::atomic<ULONG> startupDone{0};

    // --- written by the play threads (StreamPlayThread, FilePlayThread) and
    //     by the main thread's play commands, clock, status poll and volume
    //     control ---
    std::atomic<ULONG> switchEntry{0}; // the window-list entry (HSWITCH) of mainFrame
    std::atomic<ULONG> playStarting{0};
    std::atomic<ULONG> noAutoAdvance{1};
    std::atomic<ULONG> streamConnected{0};
    std::atomic<ULONG> elapsedSeconds{0};
    SharedText<12> elapsedTimeText{"00:00"};
    SharedText<12> totalTimeText{"00:00"};
    SharedText<261> lastTrackTitle{"0"};
    SharedText<261> nowPlaying;
    SharedText<260> streamTitle{"0"};
    std::atomic<ULONG> volumeApplied{0};
    std::atomic<LONG> volumeSyncSteps{0};
    SharedText<20> volumeReply;

    // --- written by the list reading threads (ListReadThread) and by their
    //     starter on the main thread ---
    std::atomic<ULONG> firstListLoaded{0};
    // List reads started and not yet through their file, and whether the
    // last one to end stopped before its file's end: either way the lists
    // hold only part of playlistPath's file.
    std::atomic<LONG> listReadsRunning{0};
    std::atomic<ULONG> listReadCutShort{0};
};

extern AppState appState;

// Puts every field of appState back to its initial value, field by field
// (atomics and shared texts stay valid for threads that still read them).
// For tests, between cases; the program never calls it.
void ResetAppState();
