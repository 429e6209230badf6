// The engine's session: started once as an invisible background child that
// ends with the program, and stopped when the main window closes.
#pragma once

#include "platform/os2def.h"

// Starts the program as the engine session and makes it unselectable; sets
// appState.engineSessionId. Returns 1, or 0 after showing the box
// "DosStartSession - vorn.exe" when the program cannot be started.
// parameters may be null.
BOOL StartEngineSession(PCSZ programPath, PCSZ parameters);

// Asks the system to stop every child session; 1 when the request was accepted.
BOOL StopEngineSessions();
