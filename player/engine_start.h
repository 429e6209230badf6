// Starting the engine for Tarvine: the session start that tells the user
// when it fails, the watch for an engine that ended during the run, and its
// restart.
#pragma once

#include "platform/os2def.h"

// Starts the program as the engine session (OpenEngineSession) and sets
// appState.engineSessionId. Returns 1, or 0 after showing the box
// "DosStartSession - vorn.exe" when the program cannot be started.
// parameters may be null.
BOOL StartEngineSession(PCSZ programPath, PCSZ parameters);

// Whether the engine session started last has ended on its own (killed,
// crashed); asking reaps an ended engine. Stays 1 until the next start.
BOOL EngineSessionEnded();

// Starts the engine again as start-up does (asking for vorn.exe with
// `owner` when enginePath names no file) and waits until it serves its
// pipe, up to ENGINE_PIPE_WAIT_MS; engineStarted tells the outcome. The
// volume the user last had is applied again at the next start of a song.
void RestartEngineSession(HWND owner);
